<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>CommandLine</name>
    <message>
        <source>clean the ticked folders and the directory list, then end
(first argument only; what the login start runs)</source>
        <translation>nettoyer les dossiers cochés et la liste des dossiers, puis
terminer (premier argument seulement ; ce que lance le
démarrage à l&apos;ouverture de session)</translation>
    </message>
    <message>
        <source>open the help topics window alone</source>
        <translation>ouvrir seulement la fenêtre des rubriques d&apos;aide</translation>
    </message>
    <message>
        <source>list every file a clean run would delete now, deleting nothing
(kilobytes, a tab and the path, one line each)</source>
        <translation>lister chaque fichier qu&apos;un nettoyage supprimerait maintenant,
sans rien supprimer (kilo-octets, une tabulation et le
chemin, une ligne chacun)</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be combined</source>
        <translation>%1 et %2 ne peuvent pas être combinés</translation>
    </message>
    <message>
        <source>unexpected operand &apos;%1&apos; with %2</source>
        <translation>opérande inattendu « %1 » avec %2</translation>
    </message>
    <message>
        <source>Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</source>
        <translation>Les réglages sont dans $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>aucun affichage trouvé (ni DISPLAY ni WAYLAND_DISPLAY n&apos;est défini). Lancez-le dans une session de bureau, ou exécutez « Nimbrel auto » pour un nettoyage sans surveillance.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>option inconnue « %1 »</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Saisissez « %1 --help » pour plus d&apos;informations.</translation>
    </message>
    <message>
        <source>show this help and end</source>
        <translation>afficher cette aide et terminer</translation>
    </message>
    <message>
        <source>show the name and version and end</source>
        <translation>afficher le nom et la version et terminer</translation>
    </message>
    <message>
        <source>Usage: ./Setup.exe      (in the distribution folder: install Nimbrel)
       NBUnInst.exe     (remove Nimbrel again)
Started under the file name Setup.exe, in any letter case, it installs Nimbrel
from the folder it is started in; under any other name it removes it.
</source>
        <translation>Usage : ./Setup.exe      (dans le dossier de distribution : installe Nimbrel)
        NBUnInst.exe     (désinstalle Nimbrel)
Lancé sous le nom de fichier Setup.exe, quelle qu&apos;en soit la casse, il installe
Nimbrel depuis le dossier d&apos;où il est lancé ; sous tout autre nom, il le
désinstalle.
</translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session.</source>
        <translation>aucun affichage trouvé (ni DISPLAY ni WAYLAND_DISPLAY n&apos;est défini). Lancez-le dans une session de bureau.</translation>
    </message>
    <message numerus="yes">
        <source>%n files, %1KB would be cleaned</source>
        <translation>
            <numerusform>%n fichier, %1 Ko seraient nettoyés</numerusform>
            <numerusform>%n fichiers, %1 Ko seraient nettoyés</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n folders could not be read</source>
        <translation>
            <numerusform>&#xa0;; %n dossier n&apos;a pas pu être lu</numerusform>
            <numerusform>&#xa0;; %n dossiers n&apos;ont pas pu être lus</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>aucun affichage trouvé (la plateforme « %1 » de Qt n&apos;a pas d&apos;écran). Lancez-le dans une session de bureau, ou exécutez « Nimbrel auto » pour un nettoyage sans surveillance.</translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session.</source>
        <translation>aucun affichage trouvé (la plateforme « %1 » de Qt n&apos;a pas d&apos;écran). Lancez-le dans une session de bureau.</translation>
    </message>
    <message>
        <source>list the files of the stored file types in the folders PATH
(their own files too), or on the fixed drives as the Scan page
does; in the same form, deleting nothing, folder by folder
as the walk goes</source>
        <translation>lister les fichiers des types enregistrés dans les dossiers
PATH (leurs propres fichiers aussi), ou sur les disques fixes
comme la page « Analyser » ; sous la même forme, sans rien
supprimer, dossier par dossier au fil du parcours</translation>
    </message>
    <message>
        <source>with --preview or --scan: end each line with a NUL, not a
newline, and leave the path&apos;s bytes as they are</source>
        <translation>avec --preview ou --scan : terminer chaque ligne par un NUL
au lieu d&apos;un saut de ligne et laisser les octets du chemin
tels quels</translation>
    </message>
    <message>
        <source>with --preview or --scan: write one JSON array of objects
with &quot;path&quot; and &quot;kilobytes&quot; (and the preview&apos;s &quot;target&quot;)</source>
        <translation>avec --preview ou --scan : écrire un tableau JSON d&apos;objets
avec &quot;path&quot; et &quot;kilobytes&quot; (et &quot;target&quot; pour --preview)</translation>
    </message>
    <message>
        <source>%1 needs --preview or --scan</source>
        <translation>%1 ne va qu&apos;avec --preview ou --scan</translation>
    </message>
    <message>
        <source>Usage: %1 [auto]
       %1 --preview [-0 | --json]
       %1 --scan [-0 | --json] [PATH...]
Frees disk space: empties the folders you choose and finds junk files by name.
Without arguments it opens its window. --preview and --scan need no display and
open no window.
</source>
        <translation>Usage : %1 [auto]
        %1 --preview [-0 | --json]
        %1 --scan [-0 | --json] [PATH...]
Libère de l&apos;espace disque : vide les dossiers choisis et trouve les fichiers
inutiles d&apos;après leur nom.
Sans argument, il ouvre sa fenêtre. --preview et --scan n&apos;ont besoin d&apos;aucun
affichage et n&apos;ouvrent aucune fenêtre.
</translation>
    </message>
    <message>
        <source>In a line, a backslash in a path is written \\, a newline \n, a tab \t, and
any other control byte or a byte that is not UTF-8 \xHH (as printf %b reads
them back), so that each line names one file. In JSON, such a byte is
\udcHH (os.fsencode in Python gives the bytes back).
</source>
        <translation>Dans une ligne, une barre oblique inverse du chemin s&apos;écrit \\, un saut de
ligne \n, une tabulation \t, et tout autre octet de contrôle ou octet qui n&apos;est
pas de l&apos;UTF-8 \xHH (comme printf %b les relit), pour que chaque ligne nomme
un seul fichier. En JSON, un tel octet s&apos;écrit \udcHH (os.fsencode en Python
rend les octets).
</translation>
    </message>
    <message numerus="yes">
        <source>Found: %1KB in %n files</source>
        <translation>
            <numerusform>Trouvé : %1 Ko dans %n fichier</numerusform>
            <numerusform>Trouvé : %1 Ko dans %n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <translation>%1, %2 : %3</translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n dossier</numerusform>
            <numerusform>%n dossiers</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n fichier</numerusform>
            <numerusform>%n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>aucun affichage trouvé (l&apos;affichage « %1 » ne peut pas être ouvert). Lancez-le dans une session de bureau, ou exécutez « Nimbrel auto » pour un nettoyage sans surveillance.</translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session.</source>
        <translation>aucun affichage trouvé (l&apos;affichage « %1 » ne peut pas être ouvert). Lancez-le dans une session de bureau.</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Unknown error</source>
        <translation>Erreur inconnue</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Fichier introuvable</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Nom de fichier non valide</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Trop de fichiers ouverts</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Accès au fichier refusé</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lecture au-delà de la fin du fichier</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disque plein</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>Entrée numérique non valide</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>Erreur d&apos;E/S %1</translation>
    </message>
    <message>
        <source>Failed to get data for &apos;%1&apos;</source>
        <translation>Impossible de lire les données de « %1 »</translation>
    </message>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Type de données non valide pour « %1 »</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Impossible d&apos;écrire les données de « %1 »</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Impossible d&apos;ouvrir le fichier %1</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Impossible de créer le fichier %1</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Index de liste hors limites (%1)</translation>
    </message>
    <message>
        <source>Registry file %1, line %2: %3</source>
        <translation>Fichier de registre %1, ligne %2&#xa0;: %3</translation>
    </message>
    <message>
        <source>File not open</source>
        <translation>Fichier non ouvert</translation>
    </message>
    <message>
        <source>The program&apos;s path holds a character that login launchers such as dex read differently (&quot;, $, `, \, % or a control character), so it cannot be started at login: install it into a folder whose path has none</source>
        <translation>Le chemin du programme contient un caractère que les lanceurs de connexion comme dex lisent autrement (&quot;, $, `, \, % ou un caractère de contrôle), il ne peut donc pas être lancé à la connexion&#xa0;: installez-le dans un dossier dont le chemin n&apos;en contient aucun</translation>
    </message>
    <message>
        <source>Cannot start a thread: %1</source>
        <translation>Impossible de démarrer un thread&#xa0;: %1</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Mémoire insuffisante</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Contents</source>
        <translation>Sommaire</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>Cannot open the help file %1.</source>
        <translation>Impossible d&apos;ouvrir le fichier d&apos;aide %1.</translation>
    </message>
    <message>
        <source>There is no help topic %1 in %2.</source>
        <translation>Le fichier d&apos;aide %2 n&apos;a pas de rubrique %1.</translation>
    </message>
</context>
<context>
    <name>Setup</name>
    <message>
        <source>Cannot copy files!</source>
        <translation>Impossible de copier les fichiers&#xa0;!</translation>
    </message>
    <message>
        <source>The uninstall entry does not list the installed files, so no file was deleted.</source>
        <translation>L&apos;entrée de désinstallation ne liste pas les fichiers installés&#xa0;; aucun fichier n&apos;a donc été supprimé.</translation>
    </message>
    <message>
        <source>The settings cannot be changed, so nothing was uninstalled.</source>
        <translation>Les paramètres ne peuvent pas être modifiés&#xa0;; rien n&apos;a donc été désinstallé.</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>%1MB</source>
        <translation>%1&#xa0;Mo</translation>
    </message>
</context>
<context>
    <name>nimbrel::ResultModel</name>
    <message>
        <source>File name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Dossier</translation>
    </message>
    <message>
        <source>Size (KB)</source>
        <translation>Taille (Ko)</translation>
    </message>
</context>
<context>
    <name>nimbrel::StatusBar</name>
    <message>
        <source>Status bar</source>
        <translation>Barre d&apos;état</translation>
    </message>
    <message>
        <source>The hint of the control under the pointer, or the scan&apos;s message</source>
        <translation>L&apos;info-bulle de l&apos;élément sous le pointeur, ou le message de l&apos;analyse</translation>
    </message>
    <message>
        <source>The total cleaned so far</source>
        <translation>Le total nettoyé jusqu&apos;ici</translation>
    </message>
</context>
<context>
    <name>nimbrel::TAddExt</name>
    <message>
        <source>New type</source>
        <translation>Nouveau type</translation>
    </message>
    <message>
        <source>Enter new file type (eg. *.PIF):</source>
        <translation>Nouveau type de fichier (p.&#xa0;ex. *.PIF)&#xa0;:</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>New file type</source>
        <translation>Nouveau type de fichier</translation>
    </message>
    <message>
        <source>A name pattern: * stands for any run of characters, ? for exactly one</source>
        <translation>Un modèle de nom&#xa0;: * remplace une suite quelconque de caractères, ? exactement un</translation>
    </message>
    <message>
        <source>Add the file type to the list</source>
        <translation>Ajouter le type de fichier à la liste</translation>
    </message>
</context>
<context>
    <name>nimbrel::TSForm</name>
    <message>
        <source>Clean</source>
        <translation>Nettoyer</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Analyser</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Infos</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source> Contact &amp;&amp; Updates </source>
        <translation> Contact &amp;&amp; mises à jour </translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>Courriel&#xa0;:</translation>
    </message>
    <message>
        <source>Click to send e-mail to author</source>
        <translation>Cliquer pour écrire à l&apos;auteur</translation>
    </message>
    <message>
        <source>Web site:</source>
        <translation>Site web&#xa0;:</translation>
    </message>
    <message>
        <source>Visite Nimbrel homepage for updates</source>
        <translation>Visiter le site de Nimbrel pour les mises à jour</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Aide</translation>
    </message>
    <message>
        <source>System directories</source>
        <translation>Dossiers système</translation>
    </message>
    <message>
        <source>Windows &amp;Temp directory</source>
        <translation>Dossier &amp;temporaire</translation>
    </message>
    <message>
        <source>Check to clean Windows TEMP directory</source>
        <translation>Cocher pour vider le dossier temporaire</translation>
    </message>
    <message>
        <source>Recent &amp;Documents </source>
        <translation>&amp;Documents récents</translation>
    </message>
    <message>
        <source>Check to clean Documents history</source>
        <translation>Cocher pour effacer l&apos;historique des documents</translation>
    </message>
    <message>
        <source>&amp;Internet Cache</source>
        <translation>&amp;Cache Internet</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cache</source>
        <translation>Cocher pour vider le cache du navigateur web</translation>
    </message>
    <message>
        <source>Internet &amp;History</source>
        <translation>&amp;Historique Internet</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer history</source>
        <translation>Cocher pour effacer l&apos;historique du navigateur web</translation>
    </message>
    <message>
        <source>Internet &amp;Cookies</source>
        <translation>Coo&amp;kies Internet</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cookies</source>
        <translation>Cocher pour supprimer les cookies du navigateur web</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>État&#xa0;:</translation>
    </message>
    <message>
        <source>Clean now!</source>
        <translation>Nettoyer&#xa0;!</translation>
    </message>
    <message>
        <source>Clean selected directories</source>
        <translation>Nettoyer les dossiers cochés</translation>
    </message>
    <message>
        <source>Clean on Windows startup</source>
        <translation>Nettoyer au démarrage</translation>
    </message>
    <message>
        <source>Check to run Nimbrel on Windows startup</source>
        <translation>Cocher pour nettoyer à chaque ouverture de session</translation>
    </message>
    <message>
        <source>User added directories</source>
        <translation>Dossiers ajoutés</translation>
    </message>
    <message>
        <source>Enter directory path to clean:</source>
        <translation>Dossier à nettoyer&#xa0;:</translation>
    </message>
    <message>
        <source>Type directory name here</source>
        <translation>Saisir ici le chemin du dossier</translation>
    </message>
    <message>
        <source>Browse directories</source>
        <translation>Parcourir les dossiers</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Ajouter</translation>
    </message>
    <message>
        <source>Add directory to list</source>
        <translation>Ajouter le dossier à la liste</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Retirer</translation>
    </message>
    <message>
        <source>Remove directory from list</source>
        <translation>Retirer le dossier de la liste</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Sauver</translation>
    </message>
    <message>
        <source>Save options</source>
        <translation>Enregistrer la liste des dossiers</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Ajouter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Nothing to clean</source>
        <translation>Rien à nettoyer</translation>
    </message>
    <message>
        <source>%1KB cleaned</source>
        <translation>%1&#xa0;Ko nettoyés</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Choisir un dossier</translation>
    </message>
    <message>
        <source>Drives:</source>
        <translation>Lecteurs&#xa0;:</translation>
    </message>
    <message>
        <source>Type of Files:</source>
        <translation>Types de fichiers&#xa0;:</translation>
    </message>
    <message>
        <source>Check drive letters you wish to scan</source>
        <translation>Cocher les lecteurs à analyser</translation>
    </message>
    <message>
        <source>Click right mouse button for menu</source>
        <translation>Clic droit pour ouvrir le menu</translation>
    </message>
    <message>
        <source> Scan </source>
        <translation> Analyser </translation>
    </message>
    <message>
        <source>Scan for selected type of files</source>
        <translation>Rechercher les types de fichiers cochés</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Tout cocher</translation>
    </message>
    <message>
        <source>Select all files for delete</source>
        <translation>Cocher tous les fichiers à supprimer</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Supprimer</translation>
    </message>
    <message>
        <source>Delete selected files</source>
        <translation>Supprimer les fichiers cochés</translation>
    </message>
    <message>
        <source>Unselect all</source>
        <translation>Décocher</translation>
    </message>
    <message>
        <source>Cleat all selection</source>
        <translation>Décocher tous les fichiers</translation>
    </message>
    <message>
        <source>Add new file type</source>
        <translation>Ajouter un type de fichier</translation>
    </message>
    <message>
        <source>Remove file type</source>
        <translation>Retirer le type de fichier</translation>
    </message>
    <message>
        <source>No drive selected!</source>
        <translation>Aucun lecteur choisi&#xa0;!</translation>
    </message>
    <message>
        <source>No file type selected!</source>
        <translation>Aucun type choisi&#xa0;!</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Analyse en cours…</translation>
    </message>
    <message numerus="yes">
        <source>%n files found</source>
        <translation>
            <numerusform>%n fichier trouvé</numerusform>
            <numerusform>%n fichiers trouvés</numerusform>
        </translation>
    </message>
    <message>
        <source>Scanning: %1</source>
        <translation>Dossiers&#xa0;: %1</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Recherche en cours…</translation>
    </message>
    <message numerus="yes">
        <source>Found: %1Kb in %n files</source>
        <translation>
            <numerusform>Trouvé&#xa0;: %1&#xa0;Ko dans %n fichier</numerusform>
            <numerusform>Trouvé&#xa0;: %1&#xa0;Ko dans %n fichiers</numerusform>
        </translation>
    </message>
    <message>
        <source>Deleted: %1KB</source>
        <translation>Supprimé&#xa0;: %1&#xa0;Ko</translation>
    </message>
    <message>
        <source>Scan stopped</source>
        <translation>Analyse interrompue</translation>
    </message>
    <message>
        <source>Nimbrel icon</source>
        <translation>Icône de Nimbrel</translation>
    </message>
    <message>
        <source>The program&apos;s icon</source>
        <translation>L&apos;icône du programme</translation>
    </message>
    <message>
        <source>Clean progress</source>
        <translation>Progression du nettoyage</translation>
    </message>
    <message>
        <source>How far the clean has got through the folders</source>
        <translation>Où en est le nettoyage des dossiers</translation>
    </message>
    <message>
        <source>Your directories</source>
        <translation>Vos dossiers</translation>
    </message>
    <message>
        <source>The directories that Clean now! empties after the system folders; Shift+F10 opens the list&apos;s menu</source>
        <translation>Les dossiers que «&#xa0;Nettoyer&#xa0;!&#xa0;» vide après les dossiers système&#xa0;; Maj+F10 ouvre le menu de la liste</translation>
    </message>
    <message>
        <source>Directory path</source>
        <translation>Chemin du dossier</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Lecteurs</translation>
    </message>
    <message>
        <source>File types</source>
        <translation>Types de fichiers</translation>
    </message>
    <message>
        <source>The name patterns the scan looks for; Shift+F10 opens the list&apos;s menu</source>
        <translation>Les modèles de noms que recherche l&apos;analyse&#xa0;; Maj+F10 ouvre le menu de la liste</translation>
    </message>
    <message>
        <source>Deletion progress</source>
        <translation>Progression de la suppression</translation>
    </message>
    <message>
        <source>How many of the ticked files are deleted</source>
        <translation>Combien des fichiers cochés sont supprimés</translation>
    </message>
    <message>
        <source>Found files</source>
        <translation>Fichiers trouvés</translation>
    </message>
    <message>
        <source>The files the scan found, with their folder and size; tick the files to delete</source>
        <translation>Les fichiers trouvés par l&apos;analyse, avec leur dossier et leur taille&#xa0;; cochez ceux à supprimer</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Ctrl+Tab and Ctrl+Shift+Tab move between the pages</source>
        <translation>Ctrl+Tab et Ctrl+Maj+Tab passent d&apos;une page à l&apos;autre</translation>
    </message>
    <message>
        <source>Empty the system folders and your own directories</source>
        <translation>Vider les dossiers système et vos propres dossiers</translation>
    </message>
    <message>
        <source>Find junk files on the drives and delete them</source>
        <translation>Trouver les fichiers inutiles sur les lecteurs et les supprimer</translation>
    </message>
    <message>
        <source>Version, links and the help</source>
        <translation>Version, liens et aide</translation>
    </message>
    <message>
        <source>Close Nimbrel</source>
        <translation>Quitter Nimbrel</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormLicense</name>
    <message>
        <source>Nimbrel 3.0 License Agreement</source>
        <translation>Nimbrel 3.0 – Contrat de licence</translation>
    </message>
    <message>
        <source>Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. </source>
        <translation>Bienvenue dans l&apos;installation de Nimbrel. Ce programme va installer Nimbrel 3.0 sur votre système.</translation>
    </message>
    <message>
        <source>Do you agree with terms of this license agreement?</source>
        <translation>Acceptez-vous les termes de ce contrat de licence&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Setup icon</source>
        <translation>Icône de l&apos;installation</translation>
    </message>
    <message>
        <source>The icon of Nimbrel&apos;s setup</source>
        <translation>L&apos;icône de l&apos;installation de Nimbrel</translation>
    </message>
    <message>
        <source>License agreement</source>
        <translation>Contrat de licence</translation>
    </message>
    <message>
        <source>The terms under which you may use Nimbrel</source>
        <translation>Les conditions dans lesquelles vous pouvez utiliser Nimbrel</translation>
    </message>
    <message>
        <source>Accept the license agreement and choose where to install Nimbrel</source>
        <translation>Accepter le contrat de licence et choisir où installer Nimbrel</translation>
    </message>
    <message>
        <source>Decline the license agreement and end setup</source>
        <translation>Refuser le contrat de licence et quitter l&apos;installation</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormSetup</name>
    <message>
        <source>Nimbrel 3.0 Setup</source>
        <translation>Installation de Nimbrel 3.0</translation>
    </message>
    <message>
        <source>Choose destination folder:</source>
        <translation>Choisissez le dossier de destination&#xa0;:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Parcourir</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installer</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Annuler</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Choisir le dossier de destination</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Dossier de destination</translation>
    </message>
    <message>
        <source>The folder Nimbrel is installed into</source>
        <translation>Le dossier où Nimbrel est installé</translation>
    </message>
    <message>
        <source>Pick the destination folder</source>
        <translation>Choisir le dossier de destination</translation>
    </message>
    <message>
        <source>Install Nimbrel into the destination folder</source>
        <translation>Installer Nimbrel dans le dossier de destination</translation>
    </message>
    <message>
        <source>End setup without installing</source>
        <translation>Quitter l&apos;installation sans installer</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormUninstall</name>
    <message>
        <source>Uninstall Nimbrel 3.0</source>
        <translation>Désinstaller Nimbrel 3.0</translation>
    </message>
    <message>
        <source>Do you wish to uninstall Nimbrel from your computer?</source>
        <translation>Voulez-vous désinstaller Nimbrel de votre ordinateur&#xa0;?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>These files could not be removed: %1</source>
        <translation>Ces fichiers n&apos;ont pas pu être supprimés&#xa0;: %1</translation>
    </message>
    <message>
        <source>Remove Nimbrel, its settings and its menu group</source>
        <translation>Supprimer Nimbrel, ses réglages et son groupe de menu</translation>
    </message>
    <message>
        <source>End without removing anything</source>
        <translation>Quitter sans rien supprimer</translation>
    </message>
</context>
</TS>
