<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>CommandLine</name>
    <message>
        <source>clean the ticked folders and the directory list, then end
(first argument only; what the login start runs)</source>
        <translation>die angekreuzten Ordner und die Ordnerliste bereinigen,
dann beenden (nur als erstes Argument; so startet es
bei der Anmeldung)</translation>
    </message>
    <message>
        <source>open the help topics window alone</source>
        <translation>nur das Fenster der Hilfethemen öffnen</translation>
    </message>
    <message>
        <source>list every file a clean run would delete now, deleting nothing
(kilobytes, a tab and the path, one line each)</source>
        <translation>jede Datei auflisten, die eine Bereinigung jetzt löschen
würde, ohne etwas zu löschen (Kilobyte, Tabulator und
Pfad, je eine Zeile)</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be combined</source>
        <translation>%1 und %2 schließen einander aus</translation>
    </message>
    <message>
        <source>unexpected operand &apos;%1&apos; with %2</source>
        <translation>unerwarteter Operand »%1« bei %2</translation>
    </message>
    <message>
        <source>Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</source>
        <translation>Die Einstellungen liegen in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt). Starten Sie es in einer Desktop-Sitzung oder führen Sie „Nimbrel auto“ für eine unbeaufsichtigte Bereinigung aus.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unbekannte Option »%1«</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>»%1 --help« liefert weitere Informationen.</translation>
    </message>
    <message>
        <source>show this help and end</source>
        <translation>diese Hilfe anzeigen und beenden</translation>
    </message>
    <message>
        <source>show the name and version and end</source>
        <translation>Name und Version anzeigen und beenden</translation>
    </message>
    <message>
        <source>Usage: ./Setup.exe      (in the distribution folder: install Nimbrel)
       NBUnInst.exe     (remove Nimbrel again)
Started under the file name Setup.exe, in any letter case, it installs Nimbrel
from the folder it is started in; under any other name it removes it.
</source>
        <translation>Aufruf: ./Setup.exe      (im Verteilungsordner: Nimbrel installieren)
        NBUnInst.exe     (Nimbrel wieder entfernen)
Unter dem Dateinamen Setup.exe gestartet, in beliebiger Schreibweise, installiert
es Nimbrel aus dem Ordner, in dem es gestartet wird; unter jedem anderen Namen
entfernt es Nimbrel.
</translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session.</source>
        <translation>keine Anzeige gefunden (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt). Starten Sie es in einer Desktop-Sitzung.</translation>
    </message>
    <message numerus="yes">
        <source>%n files, %1KB would be cleaned</source>
        <translation>
            <numerusform>%n Datei, %1 KB würden bereinigt</numerusform>
            <numerusform>%n Dateien, %1 KB würden bereinigt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n folders could not be read</source>
        <translation>
            <numerusform>; %n Ordner konnte nicht gelesen werden</numerusform>
            <numerusform>; %n Ordner konnten nicht gelesen werden</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>keine Anzeige gefunden (Qts Plattform „%1“ hat keinen Bildschirm). Starten Sie es in einer Desktop-Sitzung oder führen Sie „Nimbrel auto“ für eine unbeaufsichtigte Bereinigung aus.</translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session.</source>
        <translation>keine Anzeige gefunden (Qts Plattform „%1“ hat keinen Bildschirm). Starten Sie es in einer Desktop-Sitzung.</translation>
    </message>
    <message>
        <source>list the files of the stored file types in the folders PATH
(their own files too), or on the fixed drives as the Scan page
does; in the same form, deleting nothing, folder by folder
as the walk goes</source>
        <translation>die Dateien der gespeicherten Dateitypen in den Ordnern
PATH auflisten (auch ihre eigenen Dateien) oder, wie die
Seite „Suchen“, auf den festen Laufwerken; in derselben
Form, ohne etwas zu löschen, Ordner für Ordner, während
die Suche läuft</translation>
    </message>
    <message>
        <source>with --preview or --scan: end each line with a NUL, not a
newline, and leave the path&apos;s bytes as they are</source>
        <translation>mit --preview oder --scan: jede Zeile mit einem NUL statt
einem Zeilenumbruch beenden und die Bytes des Pfades
unverändert lassen</translation>
    </message>
    <message>
        <source>with --preview or --scan: write one JSON array of objects
with &quot;path&quot; and &quot;kilobytes&quot; (and the preview&apos;s &quot;target&quot;)</source>
        <translation>mit --preview oder --scan: ein JSON-Array von Objekten mit
&quot;path&quot; und &quot;kilobytes&quot; schreiben (bei --preview auch &quot;target&quot;)</translation>
    </message>
    <message>
        <source>%1 needs --preview or --scan</source>
        <translation>%1 geht nur mit --preview oder --scan</translation>
    </message>
    <message>
        <source>Usage: %1 [auto]
       %1 --preview [-0 | --json]
       %1 --scan [-0 | --json] [PATH...]
Frees disk space: empties the folders you choose and finds junk files by name.
Without arguments it opens its window. --preview and --scan need no display and
open no window.
</source>
        <translation>Aufruf: %1 [auto]
        %1 --preview [-0 | --json]
        %1 --scan [-0 | --json] [PATH...]
Gibt Speicherplatz frei: leert die gewählten Ordner und findet unnötige
Dateien anhand ihres Namens.
Ohne Argumente öffnet es sein Fenster. --preview und --scan brauchen keine
Anzeige und öffnen kein Fenster.
</translation>
    </message>
    <message>
        <source>In a line, a backslash in a path is written \\, a newline \n, a tab \t, and
any other control byte or a byte that is not UTF-8 \xHH (as printf %b reads
them back), so that each line names one file. In JSON, such a byte is
\udcHH (os.fsencode in Python gives the bytes back).
</source>
        <translation>In einer Zeile steht ein Backslash im Pfad als \\, ein Zeilenumbruch als \n,
ein Tabulator als \t und jedes andere Steuerbyte oder Byte, das kein UTF-8 ist,
als \xHH (wie printf %b sie zurückliest), damit jede Zeile genau eine Datei
nennt. In JSON steht ein solches Byte als \udcHH (os.fsencode in Python gibt
die Bytes zurück).
</translation>
    </message>
    <message numerus="yes">
        <source>Found: %1KB in %n files</source>
        <translation>
            <numerusform>Gefunden: %1 KB in %n Datei</numerusform>
            <numerusform>Gefunden: %1 KB in %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <translation>%1, %2: %3</translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n Ordner</numerusform>
            <numerusform>%n Ordner</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n Datei</numerusform>
            <numerusform>%n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>keine Anzeige gefunden (die Anzeige „%1“ lässt sich nicht öffnen). Starten Sie es in einer Desktop-Sitzung oder führen Sie „Nimbrel auto“ für eine unbeaufsichtigte Bereinigung aus.</translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session.</source>
        <translation>keine Anzeige gefunden (die Anzeige „%1“ lässt sich nicht öffnen). Starten Sie es in einer Desktop-Sitzung.</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>Unknown error</source>
        <translation>Unbekannter Fehler</translation>
    </message>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Ungültiger Dateiname</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Zu viele offene Dateien</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>Zugriff auf Datei verweigert</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Lesen über das Dateiende hinaus</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Datenträger voll</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>Ungültige numerische Eingabe</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>E/A-Fehler %1</translation>
    </message>
    <message>
        <source>Failed to get data for &apos;%1&apos;</source>
        <translation>Daten für »%1« konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Ungültiger Datentyp für »%1«</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Daten für »%1« konnten nicht geschrieben werden</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Datei %1 kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Datei %1 kann nicht erstellt werden</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>Listenindex außerhalb des gültigen Bereichs (%1)</translation>
    </message>
    <message>
        <source>Registry file %1, line %2: %3</source>
        <translation>Registrierungsdatei %1, Zeile %2: %3</translation>
    </message>
    <message>
        <source>File not open</source>
        <translation>Datei nicht geöffnet</translation>
    </message>
    <message>
        <source>The program&apos;s path holds a character that login launchers such as dex read differently (&quot;, $, `, \, % or a control character), so it cannot be started at login: install it into a folder whose path has none</source>
        <translation>Der Pfad des Programms enthält ein Zeichen, das Anmeldestarter wie dex anders lesen (&quot;, $, `, \, % oder ein Steuerzeichen), daher kann es nicht bei der Anmeldung gestartet werden: Installieren Sie es in einen Ordner, dessen Pfad keines davon enthält</translation>
    </message>
    <message>
        <source>Cannot start a thread: %1</source>
        <translation>Ein Thread kann nicht gestartet werden: %1</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genügend Arbeitsspeicher</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Contents</source>
        <translation>Inhalt</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>Cannot open the help file %1.</source>
        <translation>Die Hilfedatei %1 kann nicht geöffnet werden.</translation>
    </message>
    <message>
        <source>There is no help topic %1 in %2.</source>
        <translation>Die Hilfedatei %2 hat kein Thema %1.</translation>
    </message>
</context>
<context>
    <name>Setup</name>
    <message>
        <source>Cannot copy files!</source>
        <translation>Dateien können nicht kopiert werden!</translation>
    </message>
    <message>
        <source>The uninstall entry does not list the installed files, so no file was deleted.</source>
        <translation>Der Deinstallationseintrag nennt die installierten Dateien nicht, daher wurde keine Datei gelöscht.</translation>
    </message>
    <message>
        <source>The settings cannot be changed, so nothing was uninstalled.</source>
        <translation>Die Einstellungen können nicht geändert werden, daher wurde nichts deinstalliert.</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>%1MB</source>
        <translation>%1&#xa0;MB</translation>
    </message>
</context>
<context>
    <name>nimbrel::ResultModel</name>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Size (KB)</source>
        <translation>Größe (KB)</translation>
    </message>
</context>
<context>
    <name>nimbrel::StatusBar</name>
    <message>
        <source>Status bar</source>
        <translation>Statusleiste</translation>
    </message>
    <message>
        <source>The hint of the control under the pointer, or the scan&apos;s message</source>
        <translation>Der Hinweis zum Element unter dem Mauszeiger oder die Meldung der Suche</translation>
    </message>
    <message>
        <source>The total cleaned so far</source>
        <translation>Die bisher insgesamt bereinigte Menge</translation>
    </message>
</context>
<context>
    <name>nimbrel::TAddExt</name>
    <message>
        <source>New type</source>
        <translation>Neuer Typ</translation>
    </message>
    <message>
        <source>Enter new file type (eg. *.PIF):</source>
        <translation>Neuer Dateityp (z.&#xa0;B. *.PIF):</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>New file type</source>
        <translation>Neuer Dateityp</translation>
    </message>
    <message>
        <source>A name pattern: * stands for any run of characters, ? for exactly one</source>
        <translation>Ein Namensmuster: * steht für beliebig viele Zeichen, ? für genau eines</translation>
    </message>
    <message>
        <source>Add the file type to the list</source>
        <translation>Den Dateityp zur Liste hinzufügen</translation>
    </message>
</context>
<context>
    <name>nimbrel::TSForm</name>
    <message>
        <source>Clean</source>
        <translation>Bereinigen</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source> Contact &amp;&amp; Updates </source>
        <translation> Kontakt &amp;&amp; Updates </translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>E-Mail:</translation>
    </message>
    <message>
        <source>Click to send e-mail to author</source>
        <translation>Klicken, um dem Autor eine E-Mail zu schreiben</translation>
    </message>
    <message>
        <source>Web site:</source>
        <translation>Website:</translation>
    </message>
    <message>
        <source>Visite Nimbrel homepage for updates</source>
        <translation>Die Website von Nimbrel besuchen, um Updates zu finden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>System directories</source>
        <translation>Systemordner</translation>
    </message>
    <message>
        <source>Windows &amp;Temp directory</source>
        <translation>&amp;Temporärer Ordner</translation>
    </message>
    <message>
        <source>Check to clean Windows TEMP directory</source>
        <translation>Ankreuzen, um den temporären Ordner zu leeren</translation>
    </message>
    <message>
        <source>Recent &amp;Documents </source>
        <translation>&amp;Letzte Dokumente</translation>
    </message>
    <message>
        <source>Check to clean Documents history</source>
        <translation>Ankreuzen, um die zuletzt verwendeten Dokumente zu vergessen</translation>
    </message>
    <message>
        <source>&amp;Internet Cache</source>
        <translation>&amp;Internet-Cache</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cache</source>
        <translation>Ankreuzen, um den Cache des Webbrowsers zu leeren</translation>
    </message>
    <message>
        <source>Internet &amp;History</source>
        <translation>Internet-&amp;Verlauf</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer history</source>
        <translation>Ankreuzen, um den Verlauf des Webbrowsers zu leeren</translation>
    </message>
    <message>
        <source>Internet &amp;Cookies</source>
        <translation>Internet-&amp;Cookies</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cookies</source>
        <translation>Ankreuzen, um die Cookies des Webbrowsers zu löschen</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Clean now!</source>
        <translation>Bereinigen!</translation>
    </message>
    <message>
        <source>Clean selected directories</source>
        <translation>Die angekreuzten Ordner bereinigen</translation>
    </message>
    <message>
        <source>Clean on Windows startup</source>
        <translation>Bei Anmeldung bereinigen</translation>
    </message>
    <message>
        <source>Check to run Nimbrel on Windows startup</source>
        <translation>Ankreuzen, um bei jeder Anmeldung zu bereinigen</translation>
    </message>
    <message>
        <source>User added directories</source>
        <translation>Eigene Ordner</translation>
    </message>
    <message>
        <source>Enter directory path to clean:</source>
        <translation>Zu bereinigender Ordner:</translation>
    </message>
    <message>
        <source>Type directory name here</source>
        <translation>Hier den Pfad des Ordners eingeben</translation>
    </message>
    <message>
        <source>Browse directories</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>Hin&amp;zu</translation>
    </message>
    <message>
        <source>Add directory to list</source>
        <translation>Ordner zur Liste hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
    <message>
        <source>Remove directory from list</source>
        <translation>Ordner aus der Liste entfernen</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Sichern</translation>
    </message>
    <message>
        <source>Save options</source>
        <translation>Ordnerliste speichern</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Nothing to clean</source>
        <translation>Nichts zu bereinigen</translation>
    </message>
    <message>
        <source>%1KB cleaned</source>
        <translation>%1&#xa0;KB bereinigt</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Ordner auswählen</translation>
    </message>
    <message>
        <source>Drives:</source>
        <translation>Laufwerke:</translation>
    </message>
    <message>
        <source>Type of Files:</source>
        <translation>Dateitypen:</translation>
    </message>
    <message>
        <source>Check drive letters you wish to scan</source>
        <translation>Die zu durchsuchenden Laufwerke ankreuzen</translation>
    </message>
    <message>
        <source>Click right mouse button for menu</source>
        <translation>Rechtsklick öffnet das Menü</translation>
    </message>
    <message>
        <source> Scan </source>
        <translation> Suchen </translation>
    </message>
    <message>
        <source>Scan for selected type of files</source>
        <translation>Nach den angekreuzten Dateitypen suchen</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Alle wählen</translation>
    </message>
    <message>
        <source>Select all files for delete</source>
        <translation>Alle Dateien zum Löschen ankreuzen</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete selected files</source>
        <translation>Die angekreuzten Dateien löschen</translation>
    </message>
    <message>
        <source>Unselect all</source>
        <translation>Keine wählen</translation>
    </message>
    <message>
        <source>Cleat all selection</source>
        <translation>Alle Häkchen entfernen</translation>
    </message>
    <message>
        <source>Add new file type</source>
        <translation>Neuen Dateityp hinzufügen</translation>
    </message>
    <message>
        <source>Remove file type</source>
        <translation>Dateityp entfernen</translation>
    </message>
    <message>
        <source>No drive selected!</source>
        <translation>Kein Laufwerk gewählt!</translation>
    </message>
    <message>
        <source>No file type selected!</source>
        <translation>Kein Dateityp gewählt!</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Suche läuft…</translation>
    </message>
    <message numerus="yes">
        <source>%n files found</source>
        <translation>
            <numerusform>%n Datei gefunden</numerusform>
            <numerusform>%n Dateien gefunden</numerusform>
        </translation>
    </message>
    <message>
        <source>Scanning: %1</source>
        <translation>Ordner: %1</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Durchsuche Ordner…</translation>
    </message>
    <message numerus="yes">
        <source>Found: %1Kb in %n files</source>
        <translation>
            <numerusform>Gefunden: %1&#xa0;KB in %n Datei</numerusform>
            <numerusform>Gefunden: %1&#xa0;KB in %n Dateien</numerusform>
        </translation>
    </message>
    <message>
        <source>Deleted: %1KB</source>
        <translation>Gelöscht: %1&#xa0;KB</translation>
    </message>
    <message>
        <source>Scan stopped</source>
        <translation>Suche abgebrochen</translation>
    </message>
    <message>
        <source>Nimbrel icon</source>
        <translation>Nimbrel-Symbol</translation>
    </message>
    <message>
        <source>The program&apos;s icon</source>
        <translation>Das Symbol des Programms</translation>
    </message>
    <message>
        <source>Clean progress</source>
        <translation>Fortschritt der Bereinigung</translation>
    </message>
    <message>
        <source>How far the clean has got through the folders</source>
        <translation>Wie weit die Bereinigung mit den Ordnern ist</translation>
    </message>
    <message>
        <source>Your directories</source>
        <translation>Eigene Ordner</translation>
    </message>
    <message>
        <source>The directories that Clean now! empties after the system folders; Shift+F10 opens the list&apos;s menu</source>
        <translation>Die Ordner, die „Bereinigen!“ nach den Systemordnern leert; Umschalt+F10 öffnet das Menü der Liste</translation>
    </message>
    <message>
        <source>Directory path</source>
        <translation>Pfad des Ordners</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Durchsuchen</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Laufwerke</translation>
    </message>
    <message>
        <source>File types</source>
        <translation>Dateitypen</translation>
    </message>
    <message>
        <source>The name patterns the scan looks for; Shift+F10 opens the list&apos;s menu</source>
        <translation>Die Namensmuster, nach denen gesucht wird; Umschalt+F10 öffnet das Menü der Liste</translation>
    </message>
    <message>
        <source>Deletion progress</source>
        <translation>Fortschritt des Löschens</translation>
    </message>
    <message>
        <source>How many of the ticked files are deleted</source>
        <translation>Wie viele der angekreuzten Dateien gelöscht sind</translation>
    </message>
    <message>
        <source>Found files</source>
        <translation>Gefundene Dateien</translation>
    </message>
    <message>
        <source>The files the scan found, with their folder and size; tick the files to delete</source>
        <translation>Die gefundenen Dateien mit Ordner und Größe; die zu löschenden Dateien ankreuzen</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Seiten</translation>
    </message>
    <message>
        <source>Ctrl+Tab and Ctrl+Shift+Tab move between the pages</source>
        <translation>Strg+Tab und Strg+Umschalt+Tab wechseln zwischen den Seiten</translation>
    </message>
    <message>
        <source>Empty the system folders and your own directories</source>
        <translation>Die Systemordner und die eigenen Ordner leeren</translation>
    </message>
    <message>
        <source>Find junk files on the drives and delete them</source>
        <translation>Unnötige Dateien auf den Laufwerken finden und löschen</translation>
    </message>
    <message>
        <source>Version, links and the help</source>
        <translation>Version, Links und die Hilfe</translation>
    </message>
    <message>
        <source>Close Nimbrel</source>
        <translation>Nimbrel beenden</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormLicense</name>
    <message>
        <source>Nimbrel 3.0 License Agreement</source>
        <translation>Nimbrel 3.0 – Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. </source>
        <translation>Willkommen bei der Installation von Nimbrel. Dieses Programm installiert Nimbrel 3.0 auf Ihrem System.</translation>
    </message>
    <message>
        <source>Do you agree with terms of this license agreement?</source>
        <translation>Stimmen Sie den Bedingungen dieser Lizenzvereinbarung zu?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Setup icon</source>
        <translation>Installationssymbol</translation>
    </message>
    <message>
        <source>The icon of Nimbrel&apos;s setup</source>
        <translation>Das Symbol der Installation von Nimbrel</translation>
    </message>
    <message>
        <source>License agreement</source>
        <translation>Lizenzvereinbarung</translation>
    </message>
    <message>
        <source>The terms under which you may use Nimbrel</source>
        <translation>Die Bedingungen, unter denen Sie Nimbrel verwenden dürfen</translation>
    </message>
    <message>
        <source>Accept the license agreement and choose where to install Nimbrel</source>
        <translation>Der Lizenzvereinbarung zustimmen und wählen, wohin Nimbrel installiert wird</translation>
    </message>
    <message>
        <source>Decline the license agreement and end setup</source>
        <translation>Die Lizenzvereinbarung ablehnen und die Installation beenden</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormSetup</name>
    <message>
        <source>Nimbrel 3.0 Setup</source>
        <translation>Nimbrel 3.0 – Installation</translation>
    </message>
    <message>
        <source>Choose destination folder:</source>
        <translation>Zielordner wählen:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Wählen…</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Installieren</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Zielordner auswählen</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>The folder Nimbrel is installed into</source>
        <translation>Der Ordner, in den Nimbrel installiert wird</translation>
    </message>
    <message>
        <source>Pick the destination folder</source>
        <translation>Den Zielordner auswählen</translation>
    </message>
    <message>
        <source>Install Nimbrel into the destination folder</source>
        <translation>Nimbrel in den Zielordner installieren</translation>
    </message>
    <message>
        <source>End setup without installing</source>
        <translation>Die Installation beenden, ohne zu installieren</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormUninstall</name>
    <message>
        <source>Uninstall Nimbrel 3.0</source>
        <translation>Nimbrel 3.0 deinstallieren</translation>
    </message>
    <message>
        <source>Do you wish to uninstall Nimbrel from your computer?</source>
        <translation>Möchten Sie Nimbrel von Ihrem Computer entfernen?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>These files could not be removed: %1</source>
        <translation>Diese Dateien konnten nicht entfernt werden: %1</translation>
    </message>
    <message>
        <source>Remove Nimbrel, its settings and its menu group</source>
        <translation>Nimbrel, seine Einstellungen und seine Menügruppe entfernen</translation>
    </message>
    <message>
        <source>End without removing anything</source>
        <translation>Beenden, ohne etwas zu entfernen</translation>
    </message>
</context>
</TS>
