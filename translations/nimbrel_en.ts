<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>CommandLine</name>
    <message>
        <source>clean the ticked folders and the directory list, then end
(first argument only; what the login start runs)</source>
        <translation>clean the ticked folders and the directory list, then end
(first argument only; what the login start runs)</translation>
    </message>
    <message>
        <source>open the help topics window alone</source>
        <translation>open the help topics window alone</translation>
    </message>
    <message>
        <source>list every file a clean run would delete now, deleting nothing
(kilobytes, a tab and the path, one line each)</source>
        <translation>list every file a clean run would delete now, deleting nothing
(kilobytes, a tab and the path, one line each)</translation>
    </message>
    <message>
        <source>list the files of the stored file types in the folders PATH
(their own files too), or on the fixed drives as the Scan page
does; in the same form, deleting nothing, folder by folder
as the walk goes</source>
        <translation>list the files of the stored file types in the folders PATH
(their own files too), or on the fixed drives as the Scan page
does; in the same form, deleting nothing, folder by folder
as the walk goes</translation>
    </message>
    <message>
        <source>with --preview or --scan: end each line with a NUL, not a
newline, and leave the path&apos;s bytes as they are</source>
        <translation>with --preview or --scan: end each line with a NUL, not a
newline, and leave the path&apos;s bytes as they are</translation>
    </message>
    <message>
        <source>with --preview or --scan: write one JSON array of objects
with &quot;path&quot; and &quot;kilobytes&quot; (and the preview&apos;s &quot;target&quot;)</source>
        <translation>with --preview or --scan: write one JSON array of objects
with &quot;path&quot; and &quot;kilobytes&quot; (and the preview&apos;s &quot;target&quot;)</translation>
    </message>
    <message>
        <source>%1 and %2 cannot be combined</source>
        <translation>%1 and %2 cannot be combined</translation>
    </message>
    <message>
        <source>unexpected operand &apos;%1&apos; with %2</source>
        <translation>unexpected operand &apos;%1&apos; with %2</translation>
    </message>
    <message>
        <source>%1 needs --preview or --scan</source>
        <translation>%1 needs --preview or --scan</translation>
    </message>
    <message>
        <source>Usage: %1 [auto]
       %1 --preview [-0 | --json]
       %1 --scan [-0 | --json] [PATH...]
Frees disk space: empties the folders you choose and finds junk files by name.
Without arguments it opens its window. --preview and --scan need no display and
open no window.
</source>
        <translation>Usage: %1 [auto]
       %1 --preview [-0 | --json]
       %1 --scan [-0 | --json] [PATH...]
Frees disk space: empties the folders you choose and finds junk files by name.
Without arguments it opens its window. --preview and --scan need no display and
open no window.
</translation>
    </message>
    <message>
        <source>In a line, a backslash in a path is written \\, a newline \n, a tab \t, and
any other control byte or a byte that is not UTF-8 \xHH (as printf %b reads
them back), so that each line names one file. In JSON, such a byte is
\udcHH (os.fsencode in Python gives the bytes back).
</source>
        <translation>In a line, a backslash in a path is written \\, a newline \n, a tab \t, and
any other control byte or a byte that is not UTF-8 \xHH (as printf %b reads
them back), so that each line names one file. In JSON, such a byte is
\udcHH (os.fsencode in Python gives the bytes back).
</translation>
    </message>
    <message>
        <source>Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</source>
        <translation>Settings are kept in $XDG_CONFIG_HOME/nimbrel/ (~/.config/nimbrel/).
</translation>
    </message>
    <message numerus="yes">
        <source>%n files, %1KB would be cleaned</source>
        <translation>
            <numerusform>%n file, %1KB would be cleaned</numerusform>
            <numerusform>%n files, %1KB would be cleaned</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Found: %1KB in %n files</source>
        <translation>
            <numerusform>Found: %1KB in %n file</numerusform>
            <numerusform>Found: %1KB in %n files</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>; %n folders could not be read</source>
        <translation>
            <numerusform>; %n folder could not be read</numerusform>
            <numerusform>; %n folders could not be read</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Try &apos;%1 --help&apos; for more information.</source>
        <translation>Try &apos;%1 --help&apos; for more information.</translation>
    </message>
    <message>
        <source>show this help and end</source>
        <translation>show this help and end</translation>
    </message>
    <message>
        <source>show the name and version and end</source>
        <translation>show the name and version and end</translation>
    </message>
    <message>
        <source>Usage: ./Setup.exe      (in the distribution folder: install Nimbrel)
       NBUnInst.exe     (remove Nimbrel again)
Started under the file name Setup.exe, in any letter case, it installs Nimbrel
from the folder it is started in; under any other name it removes it.
</source>
        <translation>Usage: ./Setup.exe      (in the distribution folder: install Nimbrel)
       NBUnInst.exe     (remove Nimbrel again)
Started under the file name Setup.exe, in any letter case, it installs Nimbrel
from the folder it is started in; under any other name it removes it.
</translation>
    </message>
    <message>
        <source>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session.</source>
        <translation>no display found (neither DISPLAY nor WAYLAND_DISPLAY is set). Start it in a desktop session.</translation>
    </message>
    <message>
        <source>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session.</source>
        <translation>no display found (Qt&apos;s &quot;%1&quot; platform has no screen). Start it in a desktop session.</translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <translation>%1, %2: %3</translation>
    </message>
    <message numerus="yes">
        <source>%n folders</source>
        <translation>
            <numerusform>%n folder</numerusform>
            <numerusform>%n folders</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n files</source>
        <translation>
            <numerusform>%n file</numerusform>
            <numerusform>%n files</numerusform>
        </translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</source>
        <translation>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session, or run &quot;Nimbrel auto&quot; for an unattended clean.</translation>
    </message>
    <message>
        <source>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session.</source>
        <translation>no display found (the display &quot;%1&quot; cannot be opened). Start it in a desktop session.</translation>
    </message>
</context>
<context>
    <name>Errors</name>
    <message>
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Invalid filename</source>
        <translation>Invalid filename</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Too many open files</translation>
    </message>
    <message>
        <source>File access denied</source>
        <translation>File access denied</translation>
    </message>
    <message>
        <source>Read beyond end of file</source>
        <translation>Read beyond end of file</translation>
    </message>
    <message>
        <source>Disk full</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>Invalid numeric input</source>
        <translation>Invalid numeric input</translation>
    </message>
    <message>
        <source>I/O error %1</source>
        <translation>I/O error %1</translation>
    </message>
    <message>
        <source>Failed to get data for &apos;%1&apos;</source>
        <translation>Failed to get data for &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Invalid data type for &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Failed to set data for &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Cannot open file %1</source>
        <translation>Cannot open file %1</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>Cannot create file %1</translation>
    </message>
    <message>
        <source>List index out of bounds (%1)</source>
        <translation>List index out of bounds (%1)</translation>
    </message>
    <message>
        <source>Registry file %1, line %2: %3</source>
        <translation>Registry file %1, line %2: %3</translation>
    </message>
    <message>
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>File not open</source>
        <translation>File not open</translation>
    </message>
    <message>
        <source>The program&apos;s path holds a character that login launchers such as dex read differently (&quot;, $, `, \, % or a control character), so it cannot be started at login: install it into a folder whose path has none</source>
        <translation>The program&apos;s path holds a character that login launchers such as dex read differently (&quot;, $, `, \, % or a control character), so it cannot be started at login: install it into a folder whose path has none</translation>
    </message>
    <message>
        <source>Cannot start a thread: %1</source>
        <translation>Cannot start a thread: %1</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Out of memory</translation>
    </message>
</context>
<context>
    <name>Help</name>
    <message>
        <source>Contents</source>
        <translation>Contents</translation>
    </message>
    <message>
        <source>Index</source>
        <translation>Index</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Cannot open the help file %1.</source>
        <translation>Cannot open the help file %1.</translation>
    </message>
    <message>
        <source>There is no help topic %1 in %2.</source>
        <translation>There is no help topic %1 in %2.</translation>
    </message>
</context>
<context>
    <name>Setup</name>
    <message>
        <source>Cannot copy files!</source>
        <translation>Cannot copy files!</translation>
    </message>
    <message>
        <source>The settings cannot be changed, so nothing was uninstalled.</source>
        <translation>The settings cannot be changed, so nothing was uninstalled.</translation>
    </message>
    <message>
        <source>The uninstall entry does not list the installed files, so no file was deleted.</source>
        <translation>The uninstall entry does not list the installed files, so no file was deleted.</translation>
    </message>
</context>
<context>
    <name>Units</name>
    <message>
        <source>%1MB</source>
        <translation>%1MB</translation>
    </message>
</context>
<context>
    <name>nimbrel::ResultModel</name>
    <message>
        <source>File name</source>
        <translation>File name</translation>
    </message>
    <message>
        <source>Directory</source>
        <translation>Directory</translation>
    </message>
    <message>
        <source>Size (KB)</source>
        <translation>Size (KB)</translation>
    </message>
</context>
<context>
    <name>nimbrel::StatusBar</name>
    <message>
        <source>Status bar</source>
        <translation>Status bar</translation>
    </message>
    <message>
        <source>The hint of the control under the pointer, or the scan&apos;s message</source>
        <translation>The hint of the control under the pointer, or the scan&apos;s message</translation>
    </message>
    <message>
        <source>The total cleaned so far</source>
        <translation>The total cleaned so far</translation>
    </message>
</context>
<context>
    <name>nimbrel::TAddExt</name>
    <message>
        <source>New type</source>
        <translation>New type</translation>
    </message>
    <message>
        <source>Enter new file type (eg. *.PIF):</source>
        <translation>Enter new file type (e.g. *.old):</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>New file type</source>
        <translation>New file type</translation>
    </message>
    <message>
        <source>A name pattern: * stands for any run of characters, ? for exactly one</source>
        <translation>A name pattern: * stands for any run of characters, ? for exactly one</translation>
    </message>
    <message>
        <source>Add the file type to the list</source>
        <translation>Add the file type to the list</translation>
    </message>
</context>
<context>
    <name>nimbrel::TSForm</name>
    <message>
        <source>Clean</source>
        <translation>Clean</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation>&amp;Exit</translation>
    </message>
    <message>
        <source> Contact &amp;&amp; Updates </source>
        <translation> Contact &amp;&amp; Updates </translation>
    </message>
    <message>
        <source>E-mail:</source>
        <translation>E-mail:</translation>
    </message>
    <message>
        <source>Click to send e-mail to author</source>
        <translation>Click to send e-mail to author</translation>
    </message>
    <message>
        <source>Web site:</source>
        <translation>Web site:</translation>
    </message>
    <message>
        <source>Visite Nimbrel homepage for updates</source>
        <translation>Visit the Nimbrel homepage for updates</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>System directories</source>
        <translation>System directories</translation>
    </message>
    <message>
        <source>Windows &amp;Temp directory</source>
        <translation>&amp;Temporary folder</translation>
    </message>
    <message>
        <source>Check to clean Windows TEMP directory</source>
        <translation>Check to empty the temporary folder</translation>
    </message>
    <message>
        <source>Recent &amp;Documents </source>
        <translation>Recent &amp;documents</translation>
    </message>
    <message>
        <source>Check to clean Documents history</source>
        <translation>Check to clear the list of recent documents</translation>
    </message>
    <message>
        <source>&amp;Internet Cache</source>
        <translation>&amp;Browser cache</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cache</source>
        <translation>Check to empty the web browser&apos;s cache</translation>
    </message>
    <message>
        <source>Internet &amp;History</source>
        <translation>Browser &amp;history</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer history</source>
        <translation>Check to clear the web browser&apos;s history</translation>
    </message>
    <message>
        <source>Internet &amp;Cookies</source>
        <translation>Browser &amp;cookies</translation>
    </message>
    <message>
        <source>Check to clean Internet Explorer cookies</source>
        <translation>Check to delete the web browser&apos;s cookies</translation>
    </message>
    <message>
        <source>Status:</source>
        <translation>Status:</translation>
    </message>
    <message>
        <source>Clean now!</source>
        <translation>Clean now!</translation>
    </message>
    <message>
        <source>Clean selected directories</source>
        <translation>Clean selected directories</translation>
    </message>
    <message>
        <source>Clean on Windows startup</source>
        <translation>Clean at login</translation>
    </message>
    <message>
        <source>Check to run Nimbrel on Windows startup</source>
        <translation>Check to clean at every login</translation>
    </message>
    <message>
        <source>User added directories</source>
        <translation>User added directories</translation>
    </message>
    <message>
        <source>Enter directory path to clean:</source>
        <translation>Enter directory path to clean:</translation>
    </message>
    <message>
        <source>Type directory name here</source>
        <translation>Type directory name here</translation>
    </message>
    <message>
        <source>Browse directories</source>
        <translation>Browse directories</translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>Add directory to list</source>
        <translation>Add directory to list</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Remove</translation>
    </message>
    <message>
        <source>Remove directory from list</source>
        <translation>Remove directory from list</translation>
    </message>
    <message>
        <source>&amp;Save</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Save options</source>
        <translation>Save the directory list</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Nothing to clean</source>
        <translation>Nothing to clean</translation>
    </message>
    <message>
        <source>%1KB cleaned</source>
        <translation>%1KB cleaned</translation>
    </message>
    <message>
        <source>Select Directory</source>
        <translation>Select Directory</translation>
    </message>
    <message>
        <source>Drives:</source>
        <translation>Drives:</translation>
    </message>
    <message>
        <source>Type of Files:</source>
        <translation>Type of Files:</translation>
    </message>
    <message>
        <source>Check drive letters you wish to scan</source>
        <translation>Check the drives you wish to scan</translation>
    </message>
    <message>
        <source>Click right mouse button for menu</source>
        <translation>Click right mouse button for menu</translation>
    </message>
    <message>
        <source> Scan </source>
        <translation> Scan </translation>
    </message>
    <message>
        <source>Scan for selected type of files</source>
        <translation>Scan for selected type of files</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Select all files for delete</source>
        <translation>Select all files for deletion</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Delete selected files</source>
        <translation>Delete selected files</translation>
    </message>
    <message>
        <source>Unselect all</source>
        <translation>Unselect all</translation>
    </message>
    <message>
        <source>Cleat all selection</source>
        <translation>Clear all selections</translation>
    </message>
    <message>
        <source>Add new file type</source>
        <translation>Add new file type</translation>
    </message>
    <message>
        <source>Remove file type</source>
        <translation>Remove file type</translation>
    </message>
    <message>
        <source>No drive selected!</source>
        <translation>No drive selected!</translation>
    </message>
    <message>
        <source>No file type selected!</source>
        <translation>No file type selected!</translation>
    </message>
    <message>
        <source>Scanning...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>Scan stopped</source>
        <translation>Scan stopped</translation>
    </message>
    <message numerus="yes">
        <source>%n files found</source>
        <translation>
            <numerusform>%n file found</numerusform>
            <numerusform>%n files found</numerusform>
        </translation>
    </message>
    <message>
        <source>Scanning: %1</source>
        <translation>Scanning: %1</translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message numerus="yes">
        <source>Found: %1Kb in %n files</source>
        <translation>
            <numerusform>Found: %1KB in %n file</numerusform>
            <numerusform>Found: %1KB in %n files</numerusform>
        </translation>
    </message>
    <message>
        <source>Deleted: %1KB</source>
        <translation>Deleted: %1KB</translation>
    </message>
    <message>
        <source>Nimbrel icon</source>
        <translation>Nimbrel icon</translation>
    </message>
    <message>
        <source>The program&apos;s icon</source>
        <translation>The program&apos;s icon</translation>
    </message>
    <message>
        <source>Clean progress</source>
        <translation>Clean progress</translation>
    </message>
    <message>
        <source>How far the clean has got through the folders</source>
        <translation>How far the clean has got through the folders</translation>
    </message>
    <message>
        <source>Your directories</source>
        <translation>Your directories</translation>
    </message>
    <message>
        <source>The directories that Clean now! empties after the system folders; Shift+F10 opens the list&apos;s menu</source>
        <translation>The directories that Clean now! empties after the system folders; Shift+F10 opens the list&apos;s menu</translation>
    </message>
    <message>
        <source>Directory path</source>
        <translation>Directory path</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Drives</source>
        <translation>Drives</translation>
    </message>
    <message>
        <source>File types</source>
        <translation>File types</translation>
    </message>
    <message>
        <source>The name patterns the scan looks for; Shift+F10 opens the list&apos;s menu</source>
        <translation>The name patterns the scan looks for; Shift+F10 opens the list&apos;s menu</translation>
    </message>
    <message>
        <source>Deletion progress</source>
        <translation>Deletion progress</translation>
    </message>
    <message>
        <source>How many of the ticked files are deleted</source>
        <translation>How many of the ticked files are deleted</translation>
    </message>
    <message>
        <source>Found files</source>
        <translation>Found files</translation>
    </message>
    <message>
        <source>The files the scan found, with their folder and size; tick the files to delete</source>
        <translation>The files the scan found, with their folder and size; tick the files to delete</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Pages</translation>
    </message>
    <message>
        <source>Ctrl+Tab and Ctrl+Shift+Tab move between the pages</source>
        <translation>Ctrl+Tab and Ctrl+Shift+Tab move between the pages</translation>
    </message>
    <message>
        <source>Empty the system folders and your own directories</source>
        <translation>Empty the system folders and your own directories</translation>
    </message>
    <message>
        <source>Find junk files on the drives and delete them</source>
        <translation>Find junk files on the drives and delete them</translation>
    </message>
    <message>
        <source>Version, links and the help</source>
        <translation>Version, links and the help</translation>
    </message>
    <message>
        <source>Close Nimbrel</source>
        <translation>Close Nimbrel</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormLicense</name>
    <message>
        <source>Nimbrel 3.0 License Agreement</source>
        <translation>Nimbrel 3.0 License Agreement</translation>
    </message>
    <message>
        <source>Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. </source>
        <translation>Welcome to Nimbrel setup. This program will install Nimbrel 3.0 on your system. </translation>
    </message>
    <message>
        <source>Do you agree with terms of this license agreement?</source>
        <translation>Do you agree with the terms of this license agreement?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Setup icon</source>
        <translation>Setup icon</translation>
    </message>
    <message>
        <source>The icon of Nimbrel&apos;s setup</source>
        <translation>The icon of Nimbrel&apos;s setup</translation>
    </message>
    <message>
        <source>License agreement</source>
        <translation>License agreement</translation>
    </message>
    <message>
        <source>The terms under which you may use Nimbrel</source>
        <translation>The terms under which you may use Nimbrel</translation>
    </message>
    <message>
        <source>Accept the license agreement and choose where to install Nimbrel</source>
        <translation>Accept the license agreement and choose where to install Nimbrel</translation>
    </message>
    <message>
        <source>Decline the license agreement and end setup</source>
        <translation>Decline the license agreement and end setup</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormSetup</name>
    <message>
        <source>Nimbrel 3.0 Setup</source>
        <translation>Nimbrel 3.0 Setup</translation>
    </message>
    <message>
        <source>Choose destination folder:</source>
        <translation>Choose destination folder:</translation>
    </message>
    <message>
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message>
        <source>Install</source>
        <translation>Install</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Select destination folder</source>
        <translation>Select destination folder</translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation>Destination folder</translation>
    </message>
    <message>
        <source>The folder Nimbrel is installed into</source>
        <translation>The folder Nimbrel is installed into</translation>
    </message>
    <message>
        <source>Pick the destination folder</source>
        <translation>Pick the destination folder</translation>
    </message>
    <message>
        <source>Install Nimbrel into the destination folder</source>
        <translation>Install Nimbrel into the destination folder</translation>
    </message>
    <message>
        <source>End setup without installing</source>
        <translation>End setup without installing</translation>
    </message>
</context>
<context>
    <name>nimbrel::setup::TFormUninstall</name>
    <message>
        <source>Uninstall Nimbrel 3.0</source>
        <translation>Uninstall Nimbrel 3.0</translation>
    </message>
    <message>
        <source>Do you wish to uninstall Nimbrel from your computer?</source>
        <translation>Do you wish to uninstall Nimbrel from your computer?</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>These files could not be removed: %1</source>
        <translation>These files could not be removed: %1</translation>
    </message>
    <message>
        <source>Remove Nimbrel, its settings and its menu group</source>
        <translation>Remove Nimbrel, its settings and its menu group</translation>
    </message>
    <message>
        <source>End without removing anything</source>
        <translation>End without removing anything</translation>
    </message>
</context>
</TS>
