<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>Agent</name>
    <message>
        <source>Review</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snooze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unexpected argument &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The history couldn&apos;t be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since Yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space is getting low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is available. Review shows what grew recently.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} grew {1} since yesterday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} grew {1} since {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review shows what changed and what it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# thing} other {# things}} grew by 10 GB or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The largest is {0}, up {1} since yesterday.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The largest is {0}, up {1} since {2}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There may not be room for {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It needs about {0} free to install, and {1} is available. Review shows what you can clear.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} was removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It left {0} behind in {1, plural, one {# place} other {# places}}. Review shows what&apos;s there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It left {0} behind, including a background item whose app is gone. Review shows what&apos;s there.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} TB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, CPU {1}, Memory {2} used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · CPU {1} · Memory {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU {0}, Memory {1} used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU {0} · Memory {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space couldn&apos;t be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of {1} used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} since {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On {0}, {1} was available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} more available than on {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} less available than on {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Open {1} to try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring for the first time…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first comparison comes tomorrow.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing changed by 100 MB or more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measured {0} in caches, developer tools, AI models and backups.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its size isn&apos;t known yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs about {0}. Not enough room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs about {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs about {0}. There&apos;s room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A {0} download. Installing needs about twice that free (an estimate).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first reading takes a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure is normal. The system keeps spare memory busy as a cache, so a high number is fine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU, memory, network, power and what each app uses, in {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space is getting low.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open System Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Make Room…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show What Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2. %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1} (try &apos;&apos;{0} --help&apos;&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The measurement couldn&apos;t start. It will try again at {0}.</source>
        <extracomment>The daily measurement of the space caches and tools take could not be started; {0} is a time of day.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is tight: the system is moving memory to swap. Quitting apps you aren&apos;t using would help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is tight: apps are waiting for memory now and then. Quitting apps you aren&apos;t using would help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is very tight: the system is moving memory to swap, which slows everything down. Quitting apps you aren&apos;t using would help most.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is very tight: apps keep waiting for memory to be freed. Quitting apps you aren&apos;t using would help most.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} can&apos;t tell whether it is already running in this session, so it doesn&apos;t start: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: {1} [OPTION]...
The panel item of {0}: shows the free space of the system disk (and, if you like, the
processor and memory load) in the panel, keeps the daily history of how space is used,
warns when space runs low or grows fast, and notices applications that were removed and
left files behind. It starts with your session once {0}&apos;s settings turn it on, and only
one copy runs per session.

  -h, --help       show this help and exit
  -V, --version    show the version and exit
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: no display to show the panel item on: neither DISPLAY nor WAYLAND_DISPLAY is set (pardle-scan scans a folder without one)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Applications</name>
    <message>
        <source>Its Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>May hold your own work.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not measured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Team ID {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The panel app recorded it when it was removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its removal wasn&apos;t recorded, so its files are matched by name only. Look at each one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was found in the data folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Where</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Signed by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its files in the data folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checked. {0, plural, one {# item} other {# items}} chosen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To remove this app, quit it, then drag it to the Trash in Files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system protects its own apps; they can&apos;t be removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# App} other {# Apps}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} in the apps, and {1} in their files in the data folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Behind by {0, plural, one {# App} other {# Apps}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} in files of apps that aren&apos;t on this computer any more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looking again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring what the last scan didn&apos;t include…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review what the selected app left behind before anything moves (Ctrl+Return)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review the app and its files in the data folders before anything moves (Ctrl+Return)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flatpak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AppImage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Part of the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} in the data folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Matched by name only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not recorded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its removal wasn&apos;t recorded: its files are named after an app that isn&apos;t on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} or {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} or elsewhere in your home folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This page lists Flatpak apps and AppImages; programs installed from packages are the package manager&apos;s.
None were found in {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved {0, plural, one {# item} other {# items}} to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without Full Disk Access, other apps&apos; containers can&apos;t be measured or moved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding apps and their files in the data folders…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing Left Behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No files of apps that are gone were found in the data folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Apps Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Look for apps and their files again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed by Flatpak</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Uninstall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move everything this uninstall put in the Trash back where it was</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop after the current item. What&apos;s done stays done, and Put Back still works for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force Quit…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask the app to quit, as Ctrl+Q does</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs an Administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finding everything it keeps, and checking each item…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force Quit %1?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unsaved changes in %1 will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Force Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It stays where it is: it needs an administrator, and the helper can&apos;t vouch for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left alone: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flatpak removes {0} itself; that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking {0}…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove What {0} Left Behind?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall {0}?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move {0}&apos;s Files to the Trash?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing is checked. Check what you want to move to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} goes to the Trash. You can put it back until you empty the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing checked can move right now, for the reasons below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of it is installed for all users, so you&apos;ll be asked for an administrator&apos;s name and password. Put Back works for it from this app, not from Files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What may hold your own work stays unless you check it ({0}).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its removal wasn&apos;t recorded, so its files are matched by name only. Nothing starts checked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s installed for all users, so moving it needs an administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs an administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keeps other apps&apos; containers closed without Full Disk Access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not measured</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}, {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It hasn&apos;t quit. It may be asking you to save something; look for its window first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It has to quit before anything moves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving {0, plural, one {# chosen item} other {# chosen items}} needs an administrator&apos;s permission. The helper is a small part of {1} that does it; the system will ask you to let {1} run in the background. Without it, those stay where they are and the rest still moves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Up Helper…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing else of {0} was found in the data folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for an administrator&apos;s name and password…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit {0} to continue.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Putting Back…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalling {0}…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Was Uninstalled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing Was Moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything Was Put Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back {0, plural, one {# Item} other {# Items}} of {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped After {0, plural, one {# Item} other {# Items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Is in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved {0, plural, one {# Item} other {# Items}} to the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is in the Trash. Empty the Trash to free the space; until then, Put Back returns everything.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is still in the Trash. Empty the Trash to free the space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kept {0, plural, one {# item} other {# items}} you didn&apos;t check.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log couldn&apos;t be written, so the uninstall stopped. What moved is in the Trash, and Cleanup History lists it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is still installed: Flatpak didn&apos;t remove it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches and Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings and Saved Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Data and Sign-Ins</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plug-Ins and Drivers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data the App Keeps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Elsewhere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Similar Names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They&apos;re stopped as they move, so nothing starts them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you install the app again, it starts with its default settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you install the app again, you&apos;ll need to sign in again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other apps that use a plug-in or driver stop finding it, so these start unchecked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These can hold your own work, such as notes, messages, projects or scripts. They start unchecked: check one only if you don&apos;t need what&apos;s in it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew&apos;s data or the app&apos;s package names these. They can hold your own files, so they start unchecked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only a similar name ties these to the app. Look at each one before you include it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Named after the app&apos;s ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Named after a helper inside the app ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A group the app shares with its helpers ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system records it as the container of {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew lists it for this app ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew lists it for this app ({0}), but it may be another app&apos;s too</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed with the app by its package ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A background item of the app ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A crash report of the app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Named after the app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed by a package that installed another app too ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A name like the app&apos;s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A background item whose program is gone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No app on this computer has the ID {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A menu entry that opens the app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A menu entry whose program is gone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not signed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The App Store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flatpak removes {0} itself with “{1}”; that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flatpak removed {0} with “{1}”; that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ByteCount</name>
    <message>
        <source>Zero KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>KB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>EB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# byte} other {# bytes}}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Cleanup</name>
    <message>
        <source>Clean Up…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete Snapshots…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Files…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checked. {0, plural, one {# item} other {# items}} ready.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup stopped. Moved {0, plural, one {# item} other {# items}} to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup finished. Moved {0, plural, one {# item} other {# items}} to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put back {0, plural, one {# item} other {# items}}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emptied the Trash: {0, plural, one {# item} other {# items}}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chosen by you</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} moved to the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put back {0, plural, one {# item} other {# items}} of {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker reclaimed {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Freed {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to free</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup Stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup Finished</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved {0, plural, one {# item} other {# items}}, {1}, to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools&apos; own commands freed {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools&apos; own commands had nothing to free.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item wasn&apos;t} other {# items weren&apos;t}} reached before you stopped. They stay where they are.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty the Trash to free the space. Until then, Put Back or Edit › Undo returns everything moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The cleanup stopped because its log couldn&apos;t be written. What was moved is in the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleaning Up…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Alone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools&apos; Own Commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Cleanup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking each item again…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permanently Erase {0, plural, one {# Item} other {# Items}} in the Trash?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They take {0}. You can&apos;t undo this.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# of them was} other {# of them were}} moved there by cleanups. After emptying, they can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An administrator&apos;s name and password are needed to erase {0, plural, one {# item} other {# items}} owned by the system or another user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Owned by the system or another user, {0, plural, one {# item} other {# items}} will stay in the Trash. Set up the helper in Settings to erase what&apos;s left, or empty the Trash in Files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some Items Stayed in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} couldn&apos;t be erased. They may be locked, or belong to another user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs an Administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moves to the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each tool cleans its own files, which is safer than removing them by hand. That part can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Commands that need an administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Out While Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit an app to include its items. Quitting asks it to close normally, as Ctrl+Q does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An Administrator Is Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing Can Be Removed Right Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up {0, plural, one {# Item} other {# Items}}?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move {0, plural, one {# Item} other {# Items}} to the Trash?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything chosen belongs to the system or another user. Set up the helper to move it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of it needs the helper, and the rest waits for an app or was left alone, as listed below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything chosen waits for an open app to quit. Quit it below, and what it holds is included.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything chosen was left alone for the reasons below.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} goes to the Trash. You can put it back until you empty the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools&apos; own commands clean up to {0}. What a command removes can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running {0, plural, one {# command} other {# commands}} needs an administrator: the system asks for an administrator&apos;s password first. What it frees isn&apos;t counted in what you can remove alone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some of this belongs to the system or another user, so you&apos;ll be asked for an administrator&apos;s name and password. Put Back works for it from this app, not from Files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving items to the Trash doesn&apos;t free space until the Trash is emptied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for an administrator&apos;s name and password…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Up Helper…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move what&apos;s listed to the Trash and run the tools&apos; commands. What a command removes can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop after the current item. What&apos;s done stays done, and Put Back still works for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Putting Back…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move everything this cleanup put in the Trash back where it was</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empties the folder and keeps it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leaves {0, plural, one {# item} other {# items}} inside that other rules cover</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs an administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# part} other {# parts}} left alone, listed below</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Owned by the system or another user: {0, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The helper is a small part of {0} that moves these with an administrator&apos;s permission. The system will ask you to let {0} run in the background: that&apos;s the helper, and it runs only while a task you confirmed needs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow the helper in Startup Applications, then come back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You set it up once, and the system asks you to allow it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These commands change what belongs to the system. They run only after an administrator allows them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can turn the helper off in Settings › Helper.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up to {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system asks for an administrator&apos;s password when it runs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}}, {1}, checked again when it quits.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quitting…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app may be asking you to save something first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask the app to quit, as Ctrl+Q does</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only the system, the app that owns it, or you can remove {0, plural, one {# item} other {# items}}.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CleanupEngine</name>
    <message>
        <source>No Trash folder on its volume can take it: {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The put back stopped before moving it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The run stopped before moving it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The put back couldn&apos;t be recorded in the journal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its cleanup&apos;s journal is in use right now. Try again in a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The helper didn&apos;t answer in time; whether it moved the item is settled at the next launch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The log couldn&apos;t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administrator rights are needed to run it, and pkexec, which asks for them, isn&apos;t installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The administrator authorisation was refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Administrator rights weren&apos;t given.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Core</name>
    <message>
        <source>Light</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Match System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t Save the Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan stays shown, but the next launch will have to scan again ({0}).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t Store the Setting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The change applies until the app quits, but it couldn&apos;t be kept ({0}).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash Report</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scripts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Autostart entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Helper Tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plug-In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Container</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Group Container</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>User service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu entry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1} ({2}), beta</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1} ({2})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Computer: {0}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk access: on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk access: off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk access: unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} feedback ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safe to Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old Projects&apos; Build Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usually safe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Managed by the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its owner recreates it by itself when it needs it, and nothing you made is lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It can be recreated, but it takes a download, a reinstall or the tool&apos;s own command.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s your own data, or hard to recreate. Decide item by item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system manages it. It&apos;s never moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No longer there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed since the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No longer fit their rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changed in the last few minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Need an administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left where they are</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not allowed by the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Their app is open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tool isn&apos;t installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The command didn&apos;t finish</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t be moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not reached before you stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its rule doesn&apos;t remove it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the app never removes it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it&apos;s the scanned folder itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it isn&apos;t part of a removable item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its rule leaves it where it is or says to remove it by hand.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It is, or holds, a place on the list of places the app never removes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder that was scanned can&apos;t be moved from its own scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only what lies inside a removable item can be moved with it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They were removed or moved since the scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something else is at that place now, so they&apos;re left alone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They changed since the scan and no longer fit their rule. Scan again to see them as they are now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something may still be writing to them. Try again in a few minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They&apos;re marked as not to be changed. Unlock them to include them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They belong to the system or another user. The app&apos;s helper can move them with an administrator&apos;s password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They stay where they are: moving them needs an administrator, and the app&apos;s helper never moves your own files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system protects them from other apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They&apos;re on the list of places the app never removes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit the app, then clean up again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app couldn&apos;t find the tool&apos;s command on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tool reported a problem. Nothing else was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Trash didn&apos;t accept them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They stay where they are.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No longer in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something else is in the Trash under that name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something new is in its place, so it stays in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs the helper and an administrator&apos;s password to go back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t be moved back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs Full Disk Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hidden by the system&apos;s privacy protection, or removed during the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs Full Disk Access (the system asks first)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another volume is mounted here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The same folder is scanned at its usual place</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Managed by the system (search index, change log or file versions)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pre-selected in the Cleanup checklist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never removed: it&apos;s on the list of protected places.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explained only: it&apos;s never removed for you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never pre-selected: it&apos;s inside Documents or Desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never pre-selected: it needs your choice.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything else</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browsers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads and Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What&apos;s inside is moved to the Trash, where you can restore it. The folder stays.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved to the Trash, where you can restore it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}&apos;s own cleanup command ({1}), run by the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tool&apos;s own cleanup command ({0}), run by the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It removes only what nothing uses, so it frees less than the full size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done in {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done in the app that owns it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to do: the system or its owner manages it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit {0} first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit the app first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;&apos;{0}&apos;&apos; is not a folder on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>can&apos;t open &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;&apos;{0}&apos;&apos; is not a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Standard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High Contrast</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color-Blind Safe</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archives and disk images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No rule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Category</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Growth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color items by what they are: videos, images, documents, developer files…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color items by the part of your computer they belong to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color items by whether they&apos;re safe to remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color folders by how much they grew since the scan before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About the same</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New since the scan before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grew by 1 GB or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Grew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shrank</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter an administrator&apos;s name and password to change items that belong to the system or another user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Developer Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode &amp; Simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker &amp; VMs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches &amp; Toolchains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project Build Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI Models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPhone &amp; iPad Backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large &amp; Old Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders That Weren&apos;t Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Cleanup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Uninstall</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1} (try &apos;&apos;{0} --help&apos;&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is already running in this session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is already running in this session: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} can&apos;t make sure it runs only once: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} can&apos;t tell whether it is already running in this session, so it doesn&apos;t start: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It can be made or downloaded again, but what uses it needs it until then. Decide item by item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing makes it again by itself, but it&apos;s seldom needed once it&apos;s done its job.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: {0} [OPTION]... [FOLDER | ADDRESS]...
See what takes space on your disk, what each item is, and clean up into the Trash.

With no argument {1} opens its last scan, or scans the system disk. With a FOLDER it
scans that folder. An ADDRESS opens one of its pages:
  {2}://what-changed     what changed since the last scan
  {2}://system-monitor   the processes and the load of this computer
If {1} is already running, its window comes forward and is handed the folders and
addresses.

  -h, --help       show this help and exit
  -V, --version    show the version and exit

Exit status: 0 when {1} ran (or the running copy took over), 1 when it couldn&apos;t start,
2 for a wrong command line.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY is set (pardle-scan scans a folder without one)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Helper</name>
    <message>
        <source>The system didn&apos;t register the helper. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system didn&apos;t accept that administrator&apos;s name and password. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for an administrator&apos;s name and password</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>History</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>After</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalled {0}: {1, plural, one {# item} other {# items}}, {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files of {0}: {1, plural, one {# item} other {# items}}, {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalled an app: {0, plural, one {# item} other {# items}}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files of an app: {0, plural, one {# item} other {# items}}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalled {0}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed files of {0}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstalled an app, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed files of an app, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}}, {1} · {2, plural, one {# command} other {# commands}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emptied the Trash: {0, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No longer in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emptied the Trash, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} still in the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# Tool Command…} other {# Tool Commands…}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This uninstall stopped unexpectedly. Everything it moved is listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This cleanup stopped unexpectedly. Everything it moved is listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} it was moving couldn&apos;t be found again. It&apos;s most likely in the Trash; {1} finds it there at the next launch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put back {0, plural, one {# item} other {# items}} of {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items erased</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space freed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left in the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Freed {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools&apos; own commands this cleanup ran. They can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tool Commands</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What a command removes can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Cleanups Yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each cleanup and uninstall is listed here, with everything it moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Cleanup Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a cleanup to see what it did.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change in used space each day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Others</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The history couldn&apos;t be read. Quit and reopen {0} to try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Again to Compare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since Last Scan compares the two newest scans of the system disk. Every scan adds one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History Starts Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first comparison appears after the second daily measurement, about a day from now. Two scans of the system disk compare right away under Since Last Scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daily History Is Waiting</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s turned off in Settings. Turn it on under Startup Applications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Daily History Is Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn it on to see what grows on this computer, day by day. It adds available space to the panel and opens when you log in. Once a day, at low priority, it measures caches, developer tools, AI models and backups. It only reads.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn On Daily History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing Changed Much</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No change of 10 MB or more in the places compared.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>History Isn&apos;t Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used space grew by {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used space shrank by {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used space didn&apos;t change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Between the scans of {0} and {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: between the measurements of {1} and {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In the places measured, items grew by {0} and shrank by {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The other {0} changed elsewhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scans list folders of 500 MB or more, so a change to or from a smaller folder is shown as at least that much.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measured once a day in caches, developer tools, AI models and backups. Your own files and project build folders are compared under Since Last Scan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not compared: {0, plural, one {# kind of item} other {# kinds of items}} in folders that could be read only one of the two times.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>under {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} or more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It was under a scan&apos;s smallest listed size one time, so the change is at least this.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading the history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Headline</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click a bar to see what changed that day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All Days</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Hubs</name>
    <message>
        <source>Photos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Videos</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPadOS {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iOS {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not encrypted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iOS {0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPadOS {0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software {0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# more item} other {# more items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not explained yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>In ~/.cache, ~/.local/share, ~/.config, /var and /opt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine local snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# snapshot} other {# snapshots}}. The system doesn&apos;t report their size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of Developer Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package caches, build folders, containers and virtual machines, and local AI models.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of Your Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What Apple&apos;s apps and your devices keep on this computer: iPhone and iPad backups, Messages, Mail, Photos, Music and TV. Much of it is yours and can&apos;t be downloaded again, so nothing here is chosen for you. Installers and Large &amp; Old Files aren&apos;t counted here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without Full Disk Access, Messages, Mail and device backups can&apos;t be measured.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of System Data explained</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What apps and the system keep for themselves, split into named buckets. It&apos;s approximate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} in the usual System Data folders isn&apos;t explained by a rule yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This scan covers {0} only. Scan the system disk to include /var and /opt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A row&apos;s accessible text: its name, then its detail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>heading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Access…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% of Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# file} other {# files}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backups of iPhones and iPads made on this computer. A backup may be the only copy of what&apos;s on a device, so make sure the device has a recent backup in iCloud or on another disk before you remove one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No iPhone or iPad backups are stored on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not updated on this computer for six months or more, so it may not match what&apos;s on the device now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Older Than Six Months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated in the Last Six Months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without Full Disk Access, the app can&apos;t see the backups on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Attachments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan found no Messages attachments on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without Full Disk Access, the app can&apos;t see Messages attachments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attachments Mail saved when you opened them, and Mail&apos;s copy of your messages. Mail saves an attachment again the next time you open it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved Attachments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mailboxes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without Full Disk Access, the app can&apos;t see Mail&apos;s folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Installers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan found no installers or device software on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Installers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPhone &amp; iPad Software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers in Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System installers, installers in your Downloads folder, and software for updating or restoring iPhones and iPads. Most can be downloaded again if you need them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers in your Downloads folder. Most can be downloaded again if you need them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tool removes only what nothing uses: up to this size.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moves to the Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This scan couldn&apos;t read it, so its size is unknown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See exactly what happens before anything changes (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask the tools again what they store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show only files at least this large that haven&apos;t been changed or opened for this long</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimum Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Opened For</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check what you no longer need, then review it. Nothing here starts checked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} chosen: up to {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} chosen: {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plus up to {0} with the tools&apos; own commands, which can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tools&apos; own commands do this, and it can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# Year} other {# Years}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android virtual devices, the system images they start from, the SDK, Gradle and Android Studio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual Devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDK, Gradle and Android Studio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its apps, data and saved states are removed with it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not used by any virtual device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used by {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}, {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Devices that use it won&apos;t start until it&apos;s downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package managers&apos; caches, installed toolchains, and the caches of editors, AI coding tools and browser testing tools.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package managers&apos; caches, Homebrew, installed toolchains, and the caches of editors, AI coding tools and browser testing tools.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removes the images no container uses. They download again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker images no container uses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Containers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removes stopped containers and any files written inside them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stopped Docker containers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volumes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volumes hold data such as databases. Remove the ones you no longer need in Docker itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The next builds take longer while the cache fills again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker build cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# image} other {# images}}, {1} used by containers · {2} unused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# container} other {# containers}}, {1} running · {2} stopped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# volume} other {# volumes}}, {1} in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} unused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asking Docker what it stores…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker didn&apos;t answer in time, so its images and containers aren&apos;t listed. Try Refresh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account may not use Docker, so its images and containers aren&apos;t listed. An administrator can add you to the “docker” group; sign out and in again, then Refresh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker isn&apos;t running, so its images and containers aren&apos;t listed. Start Docker (its service, or Docker Desktop), then Refresh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Docker</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker Desktop keeps everything in one disk image, which this scan couldn&apos;t read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker Desktop keeps everything in one disk image, which takes {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker keeps everything in {0}, which this scan couldn&apos;t read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker keeps everything in {0}, which takes {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker&apos;s images, containers and build cache, and the virtual machines on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Containers and Virtual Machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files of {0} or more that you haven&apos;t opened or changed {1, plural, one {in the last year} other {in the last # years}}, outside app data and cloud storage folders. They may be the only copy of something you want to keep.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan found no files this large that have gone unused this long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Home folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left out: {0, plural, one {# file} other {# files}} you opened in that time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models from Ollama, LM Studio and Hugging Face, and models other apps downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama removes its own models, and it isn&apos;t running. Start Ollama (its service, or “ollama serve”), then Refresh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Ollama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama&apos;s server uses one of its two model folders, and which one can&apos;t be told, so its models aren&apos;t removed here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama Service</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Includes the layers models share.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama&apos;s system service keeps these in {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shares {0} with other models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every layer is shared with another model, so removing it frees nothing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dataset · {0, plural, one {# revision} other {# revisions}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space · {0, plural, one {# revision} other {# revisions}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model · {0, plural, one {# revision} other {# revisions}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build and dependency folders in your projects, such as node_modules, target and .venv. They come back when you build or install again. Projects untouched for three months are listed first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Touched in Three Months</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recently Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing in this project changed in three months.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unreadable</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asking the tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorting what this section holds…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asking the tools…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Disk Access Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan didn&apos;t find anything for this section on your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} in {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last Activity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last used {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last backed up {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last opened {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last changed {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Leave Out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Include</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators and their runtimes, each project&apos;s DerivedData, device support files, archives and Xcode&apos;s caches.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asking Xcode about simulators…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode isn&apos;t installed, so simulators and runtimes aren&apos;t listed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode&apos;s simulator tool didn&apos;t answer, so simulators and runtimes aren&apos;t listed. Try Refresh.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other Xcode Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulator Runtimes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runtime not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s running. Shut it down in Simulator first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything on it is deleted: its apps, their data and its settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used by {0, plural, one {# simulator} other {# simulators}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators that use it can&apos;t start until it&apos;s downloaded again in Xcode.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It comes with Xcode and is removed with it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unavailable simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up {0, plural, one {# Unavailable Simulator} other {# Unavailable Simulators}}…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators whose runtime isn&apos;t installed can&apos;t start. Review them before anything changes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode deletes these simulators and everything on them. That can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shared by all projects</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project is no longer on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DerivedData</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move DerivedData of {0, plural, one {# Removed Project} other {# Removed Projects}} to Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build data for projects that are no longer on this computer. Xcode rebuilds it if a project comes back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1} ({2})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Support Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep the archives of builds you distributed: crash reports need them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Scan Yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan your system disk to see this.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LM Studio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hugging Face</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Inspector</name>
    <message>
        <source>The local model is writing about another item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask the local model on this computer what this probably is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn on the local model in Settings to get a guess at what this is, written on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model is still getting ready on this computer. Try again in a while.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model can guess what this folder is from its name, the names of what&apos;s inside and its dates. Nothing leaves this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model can guess what this file is from its name, type and dates. Nothing leaves this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks like</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probably made by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made again by its app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explain Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written on this computer by the local model. It can be wrong.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This item has changed a lot since then.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Documents</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Developer files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can&apos;t tell</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probably</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Probably not</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Written {0}, {1}</source>
        <extracomment>The date a guess was written, then the time of day.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best guess</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writing…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Best guess written</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model is off. Turn it on in Settings to get a guess.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model isn&apos;t available on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There was too much here to describe at once. Try a folder inside it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model didn&apos;t answer for this item.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model doesn&apos;t support this computer&apos;s language yet.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The local model is busy. Try again in a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The answer didn&apos;t say clearly what this is. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The guess couldn&apos;t be written. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some items inside have stricter rules. Cleanup goes around them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What it is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If it&apos;s removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How it&apos;s removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sources</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last checked {0}. Rule {1}.</source>
        <extracomment>The date the rule was last checked, then the rule&apos;s identifier.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never removed: it&apos;s on the list of protected places.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not explained yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No rule explains this folder as a whole, so no cleanup offers it. Show Details… can still move it to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No rule explains this file, so no cleanup offers it. Show Details… can still move it to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inside {0}, which this rule explains.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review what happens before anything changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review what happens before anything moves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from Cleanup Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Cleanup Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The tray above the map collects items to review together</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1})</source>
        <extracomment>A size, then its share of the scan.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explained by rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safe to remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show what&apos;s safe on the map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Data, explained</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explained inside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of this is explained by {1, plural, one {# rule item} other {# rule items}}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show it in the Overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last opened</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview would download this file from the cloud.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rescan This Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan this folder again, for changes since the scan. Only reads.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# Row Selected} other {# Rows Selected}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press Space to include them in the review or leave them out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select an item to see what it is and whether it&apos;s safe to remove.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A sparse file: it uses less space than its length suggests.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A clone of a file counted elsewhere, so it adds nothing here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shares some space with a clone, so removing it may free less.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another name for a file counted elsewhere (a hard link), so it adds nothing here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stored in the cloud and not downloaded, so it takes almost no space here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system marked it purgeable: it removes it by itself when space runs low.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}</source>
        <extracomment>A date, then a time of day.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Owner</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not installed on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What it holds, and Move to Trash for it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share of the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Everything of this kind in one list, with the tools&apos; own ways to remove it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Evidence</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rules</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system doesn&apos;t report how much space each snapshot holds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Local Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space in the folders where the system keeps most of System Data that no rule in the catalog covers yet. It&apos;s never offered for removal. Select folders in the Overview to see what&apos;s inside them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Loading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ItemSheet</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved {0} to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleaned up “{0}”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} wasn&apos;t moved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No rule explains it, so make sure you don&apos;t need it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean up “{0}”?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}. {1} Its tool&apos;s own command removes it, and that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}. {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” removes all {1, plural, one {# of them} other {# of them}} in {2}, and that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” removes it, and that can&apos;t be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It needs an administrator: you&apos;ll be asked for an administrator&apos;s password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move “{0}” to the Trash?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}. {1} You can put it back with Undo or from Cleanup History.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · {1} · {2, plural, one {# item} other {# items}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not explained</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Protected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No rule explains it. You can still move it to the Trash if you&apos;re sure you don&apos;t need it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inside {0}: {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s part of {0}, which its tool&apos;s own command removes as a whole.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system or its owner manages it. It&apos;s never moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s the folder this scan shows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system, your own folders, synced folders, keys and settings are never moved from here.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean Up…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks before anything moves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its tool&apos;s own command removes it as a whole, from there</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By its command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One command removes all of these together: see above</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs its tool&apos;s own command, after asking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moves it to the Trash, after asking</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>By its tool</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its tool&apos;s own command removes the whole item it&apos;s part of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Managed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its owner or the system manages it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never moved from here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# smaller item not shown} other {# smaller items not shown}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share of the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put “{0}” back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moved “{0}” to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t cleaned up: nothing to move.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t moved: nothing to move.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t cleaned up: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t moved: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t cleaned up: it needs an administrator&apos;s rights.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Its command can only run as an administrator. Run it again and give an administrator&apos;s password when asked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t cleaned up: its log couldn&apos;t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” wasn&apos;t moved: its log couldn&apos;t be written.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every move is logged so that it can be put back. The log couldn&apos;t be written, so nothing was moved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Put Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move it back where it was</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs an Administrator</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed by Its Tool&apos;s Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs “{0}”, which removes all {1, plural, one {# of them} other {# of them}} in {2}. Asks for an administrator&apos;s password first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs “{0}”, which removes all {1, plural, one {# of them} other {# of them}} in {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs “{0}”. Asks for an administrator&apos;s password first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs “{0}”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks before anything runs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Longer in the Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving to the Trash…</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Map</name>
    <message>
        <source>Share of its folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items on the disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Share</source>
        <extracomment>The list&apos;s column of each item&apos;s share of its folder.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explained by</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Disk Access is off, so scans skip the folders the system protects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Disk Access is off, so {0, plural, one {# folder} other {# folders}} couldn’t be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# folder} other {# folders}} couldn’t be read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} lit up · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of it safe to remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of it is pre-selected as safe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup tray: {0, plural, one {# item} other {# items}} · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorting items into rules…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} found · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Smaller items, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# smaller item} other {# smaller items}} in {1}, {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}</source>
        <extracomment>A shape of the map, described: the item&apos;s name and size.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}
{1} · {2}</source>
        <extracomment>A shape of the map, described: its name and size, then the rule that explains it and the rule&apos;s safety.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}
{1}</source>
        <extracomment>A shape of the map, described: its name and size, then what its color stands for.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light up {0, plural, one {# item} other {# items}} on the map, {1}. None of it is pre-selected as safe.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light up {0, plural, one {# item} other {# items}} on the map, {1}, all of it safe to remove.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light up {0, plural, one {# item} other {# items}} on the map, {1}, of which {2} is safe to remove.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · {1}</source>
        <extracomment>The explanation of an item in the list: the rule that explains it and the rule&apos;s safety.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn’t read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not scanned</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk map. The list beside it shows the same items.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t compare the scan with the earlier one</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t search the names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Access…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review Safe Items…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review the lit items that are safe to remove before anything moves. Usually safe and Review first items need your choice one by one: select them, then Move to Trash… or Add to Cleanup Tray.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Take everything out of the tray. Nothing is removed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Review…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See every item in the review before anything moves</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Your Computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See what’s using space on your system disk, with an explanation for every item. The scan reads names and sizes only, never what’s inside your files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening the last scan…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Special file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <extracomment>A file&apos;s kind and its size, under its name: &quot;PNG image — 2 MB&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search results</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check the spelling or try a new search.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Results for “%1”</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Monitor</name>
    <message>
        <source>Each core&apos;s load</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2</source>
        <extracomment>A fact&apos;s accessible name: its label, then its value.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What apps and processes hold for themselves.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What the system keeps in memory for itself and can&apos;t compress or move.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compressed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory the system squeezed to make room, instead of moving it to the disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cached files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files kept in memory so they open faster. The system gives this up as soon as something needs room, so it doesn&apos;t count as used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not used for anything right now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps&apos; and processes&apos; own work.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system&apos;s kernel working for them: reading files, the network, drawing the screen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load average</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How many processes were running or waiting for a core, on average, over the last 1, 5 and 15 minutes. Below {0}, the number of cores, none had to wait long.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1} performance, {2} efficiency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cores</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Performance cores take the heavy work; efficiency cores take background work using less power.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App memory, wired and compressed together, as other system monitors count used memory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} on the disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory the system moved to the system disk when it ran short. It&apos;s part of System Data, and the system removes it by itself; restarting clears it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How hard the system is working to find memory: the system&apos;s own measure of whether there&apos;s enough.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receiving</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since this page opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection the system uses first. VPNs&apos; traffic counts once, on the connection it goes out through.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Battery</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drawing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What this whole computer draws right now, from the charger or the battery, as its battery measures it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} W</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charger</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} of new</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How much charge the battery holds now, against when it was new.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charge cycles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One cycle is a full battery&apos;s worth of charge used, over one charge or several.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power saver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system&apos;s own reading. When it&apos;s hot, the system slows the computer down a little to cool it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% CPU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps and Processes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search processes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Its Disk Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CPU</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# core} other {# cores}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show {0}&apos;s details and the apps using it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}. {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processor, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory used, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Traffic, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What this computer draws, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Battery, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer doesn&apos;t report what it draws.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, last 3 minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each of {0} cores, as busy as it is right now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1}. {2}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# row} other {# rows}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Results for “{0}”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reading processes…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>% CPU is each row&apos;s share of all {0} cores together, so the rows add up to the meter; other system monitors often count each core as 100%. Memory is each row&apos;s share: memory that several share is split between them, so the rows add up to no more than the meter.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PanelAgent</name>
    <message>
        <source>The agent isn&apos;t available.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The agent couldn&apos;t be started.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PardleHelper</name>
    <message>
        <source>the rules catalog: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not ready: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready: {0, plural, one {# rule} other {# rules}}, version {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its app&apos;s code signature didn&apos;t check out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: PardleHelper [--check-configuration]
The privileged helper of {0}. The service manager starts it as root when the application
connects to its socket; it moves items that belong to the system or to other users into the
Trash of the user who asked, after polkit has confirmed an administrator&apos;s consent, and quits
after a minute without work. It is not meant to be started by hand.

      --check-configuration  print whether the helper is ready (its rules and version) and exit:
                             0 ready, 1 not ready, 78 when its package gave it no identity
  -h, --help                 show this help and exit
  -V, --version              show the version and exit
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;&apos;{0}&apos;&apos; (try &apos;&apos;PardleHelper --help&apos;&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PardleHelper: {0}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Rules</name>
    <message>
        <source>DiffusionBee models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image models downloaded by DiffusionBee.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DiffusionBee downloads them again on first use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The owner recreates it when it is needed again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw Things models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Image models downloaded in Draw Things.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove models you no longer use in the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete models in Draw Things&apos; model manager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GPT4All models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language models downloaded in GPT4All.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove models you no longer chat with; GPT4All can download them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hugging Face datasets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Datasets prepared by the datasets library.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are downloaded and prepared again on use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hugging Face model cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models and datasets downloaded from the Hugging Face Hub.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Libraries download a model again the next time it is used, which can take long for large models.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Jan models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language models downloaded in Jan.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove models you no longer use in Jan&apos;s hub.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>llama.cpp downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models llama.cpp downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are downloaded again on use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LM Studio models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language models downloaded in LM Studio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove models you no longer use in LM Studio&apos;s model list; they can be downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language models downloaded with Ollama.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Models are several gigabytes each. Remove the ones you no longer use with ollama rm; ollama pull downloads one again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove models you no longer use with ollama rm &lt;model&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PyTorch Hub models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Model weights PyTorch downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whisper models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Speech recognition models of Whisper.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Books library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Books and audiobooks downloaded in Books.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove downloads in the Books app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What is removed is gone for good once the Trash is emptied.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple Configurator firmware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device software Apple Configurator downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configurator downloads it again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>GarageBand and Logic sounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Instruments and loops of GarageBand and Logic Pro.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove sound packs you don&apos;t use in the app&apos;s Sound Library.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove sound packs in GarageBand or Logic Pro &gt; Sound Library &gt; Manage.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPhone and iPad backups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backups of your iPhone or iPad made on this computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A backup is the only way to restore a device&apos;s data if it is not in iCloud. Keep the latest backup of each device you still use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPhone and iPad software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System software downloaded to update or restore devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finder downloads the software again when a device needs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail attachment downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attachments you opened from Mail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail saves an attachment here when you open it; the message still holds the original.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your mail, kept by Mail for offline reading.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail keeps copies of messages and attachments. Delete messages in Mail, or set an account to not download attachments.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete messages or large attachments in Mail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages attachments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos, videos and files sent and received in Messages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete conversations or large attachments in Messages, or let Messages keep messages for a limited time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete large attachments in System Settings &gt; General &gt; Storage &gt; Messages, or keep messages for 1 year in Messages &gt; Settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Music library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your music and its library.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove downloads in the Music app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your photo library.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage photos in the Photos app; never remove the library itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podcast downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Episodes downloaded in Podcasts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Episodes are downloaded again when you play them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove downloads in Podcasts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TV app media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Films and shows downloaded in the TV app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove downloads in the TV app; purchases can be downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove downloads in the TV app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adobe media cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conformed audio and previews of Adobe video apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Premiere and After Effects rebuild them when a project opens.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discord cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the Discord app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Discord downloads what it needs again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flatpak runtimes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runtimes that Flatpak apps run on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>flatpak uninstall --unused removes runtimes no installed app needs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Google Drive cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files Google Drive keeps offline.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive downloads files again when you open them; files you marked offline are downloaded again too.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slack cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the Slack app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Slack downloads what it needs again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spotify cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Music Spotify keeps for streaming.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Songs stream again; downloaded playlists are kept elsewhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Steam games</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Games installed with Steam.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall games in Steam; they can be downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall games in Steam&apos;s library.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Microsoft Teams cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of Microsoft Teams.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Teams rebuilds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>WhatsApp media</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos and videos received in WhatsApp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage storage in WhatsApp&apos;s settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Settings &gt; Storage and Data &gt; Manage Storage in WhatsApp.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom recordings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Meetings recorded with Zoom.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recordings exist only here unless you saved them elsewhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arc cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web pages and media the browser stored to load sites faster.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The browser fetches pages again as you visit them. Quit the browser first; you stay signed in, since cookies are kept elsewhere.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brave cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chrome cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chrome site storage cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chromium cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edge cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firefox cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opera cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safari cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vivaldi cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dropbox folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files synced with Dropbox.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose what stays on this computer in Dropbox&apos;s selective sync.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud storage folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files of cloud storage apps such as Dropbox and OneDrive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manage what stays offline in the cloud app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iCloud Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files in iCloud Drive kept on this Mac.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let macOS optimise storage, or remove downloads of files you don&apos;t need offline in Finder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android build cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the Android build tools.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The build tools recreate them on the next build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android NDK versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Native development kits for Android.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projects name the NDK version they build with; remove versions no project uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android SDK platforms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SDK platforms for each Android version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projects compile against these; the SDK Manager downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android Studio caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexes and caches of Android Studio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android Studio rebuilds them, re-indexing projects the next time they open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android Studio logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs of Android Studio.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only useful when diagnosing a fault.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android system images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System images that Android emulators run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each image is one Android version for one device type, a few gigabytes. The SDK Manager downloads it again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android virtual device settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file that lists an Android virtual device beside its folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android Studio lists a device by this file. It goes with the device&apos;s folder; left alone, it names a device that no longer exists.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android virtual devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emulated Android phones and tablets with their data.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each device keeps its disk, snapshots and installed apps. Removing one loses them; Android Studio can create it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bazel cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bazel&apos;s output base and repository cache.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bazel rebuilds everything on the next build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bun cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages Bun downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bun downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bundler cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gems Bundler downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bundler downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cabal packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Haskell packages cabal downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cargo git checkouts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Git dependencies Cargo fetched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cargo fetches them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cargo registry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crates Cargo downloaded and unpacked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cargo downloads them again on the next build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carthage cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dependencies Carthage downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Carthage downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiler cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled objects ccache keeps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Builds get slower until the cache fills again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Claude Code transcripts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved conversations of Claude Code, per project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing them loses the history that resuming a session needs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CocoaPods cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pods CocoaPods downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CocoaPods downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CocoaPods Pods folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pods installed for an Xcode project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pod install brings them back from the Podfile.lock.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CocoaPods spec repositories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies of CocoaPods spec repositories.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pod repo update fetches them again; the CDN is used when none is present.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colima machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Colima&apos;s Linux machines and their disks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each Colima profile is a virtual machine with its own disk. colima delete removes a profile you no longer use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run colima delete for profiles you no longer use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Composer cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PHP packages Composer downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Composer downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conda environments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python environments made with conda.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each environment holds its own packages. Remove the ones no project uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Conda package cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages conda downloaded and unpacked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Environments may share files with this cache. conda clean removes what no environment needs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the Cursor editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cursor rebuilds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cypress binaries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Versions of the Cypress test runner.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cypress install downloads a version again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dart and Flutter packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages pub downloaded for Dart and Flutter.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>flutter pub get downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deno cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modules Deno downloaded and compiled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deno fetches them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker Desktop disk image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The virtual disk holding Docker&apos;s images, containers and volumes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker Desktop keeps everything in one disk image. docker system prune removes unused images, containers and networks; the file shrinks as space is released.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker engine data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images, containers and volumes of the Docker engine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Docker engine keeps its images, containers and volumes here. docker system prune removes what no container uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Docker rootless engine data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images, containers and volumes of your own rootless Docker engine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A rootless Docker engine keeps its images, containers and volumes in your data folder. docker system prune removes what no container uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Electron downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Electron builds downloaded for projects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are downloaded again when a project installs Electron.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go build cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled packages the go command keeps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>go rebuilds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go module cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modules the go command downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>go downloads them again. Its files are read-only, so go clean -modcache removes them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dependencies and build caches Gradle downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle downloads dependencies again on the next build, which takes a while.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle daemon logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs and registries of Gradle daemons.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle starts fresh daemons when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle native libraries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Native libraries Gradle unpacked.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle unpacks them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a Gradle project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle builds it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle project caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Per-project caches of Gradle.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle recreates them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle distributions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gradle versions the wrapper downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each project&apos;s wrapper downloads its Gradle version again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hex packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Elixir packages Hex downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bottles and installers Homebrew downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew downloads them again when it needs them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software installed with Homebrew.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uninstall with brew so that its links are removed too; brew cleanup removes old versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run brew uninstall for packages you no longer use, and brew cleanup for old versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs of Homebrew builds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only useful when a build failed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ivy cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Artifacts that sbt and Ivy downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Java development kits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed Java versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps and projects may need a particular version; remove the ones none uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Java versions with the installer or package manager that installed them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JetBrains IDE caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexes and caches of JetBrains IDEs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each IDE version re-indexes projects when its cache is gone; old versions&apos; caches are left behind after upgrades.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JetBrains IDE logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs of JetBrains IDEs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kotlin daemon files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs and state of the Kotlin compile daemon.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The daemon recreates them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>libvirt disk images</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disks of virtual machines run by libvirt.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each file is the disk of one virtual machine; removing it destroys that machine&apos;s contents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lima machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lima&apos;s virtual machines.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each folder is one Lima instance with its disk. limactl delete removes one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run limactl delete for instances you no longer use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maven repository</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Artifacts Maven downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maven downloads them again; artifacts you installed locally with mvn install are lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Maven build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a Maven project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mvn package builds it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minikube cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images and binaries minikube downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>minikube downloads them again when a cluster starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next.js build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a Next.js app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>next build makes it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>node-gyp headers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Node.js headers for building native modules.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>node_modules folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages installed for a JavaScript project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npm, yarn or pnpm install brings them back from the lock file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npm cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages npm downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npm downloads packages again when a project installs them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npx cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages npx fetched to run once.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npx fetches them again the next time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>NuGet packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>.NET packages NuGet downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are restored again on the next build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Node.js versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Node.js versions installed with nvm, with their global packages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove versions you no longer use; nvm install brings one back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OrbStack data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OrbStack&apos;s containers, images and Linux machines.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OrbStack keeps its machines and Docker data in this folder. Remove unused images and machines in OrbStack.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove unused machines, images and volumes in OrbStack.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parallels virtual machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machines made with Parallels Desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each is a whole computer with its disk. Removing one loses everything inside it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pip cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python packages pip downloaded or built.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pip downloads or builds them again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playwright browsers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browsers Playwright downloaded for tests.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>npx playwright install downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pnpm store</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The store that pnpm links every project&apos;s packages from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Projects link their packages from this store. pnpm store prune removes packages no project references.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podman storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Podman&apos;s images, containers and machines.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>podman system prune removes images and containers no longer used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poetry cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages and environments of Poetry.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poetry recreates them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pre-commit environments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hook environments of pre-commit.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pre-commit installs them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Puppeteer browsers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browsers Puppeteer downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are downloaded again on install.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python versions built with pyenv, with their packages.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove versions no project uses; pyenv install builds one again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python bytecode caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled Python files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python compiles them again when modules are imported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python virtual environments</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages installed for a Python project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recreate it from the project&apos;s requirements; packages installed by hand are lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruby versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ruby versions installed with rbenv.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove versions no project uses.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rust build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a Rust project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>cargo build makes it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rust toolchains</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rust compilers installed with rustup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove toolchains no project pins; rustup installs them again on demand.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selenium drivers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drivers and browsers Selenium Manager downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulator caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the simulators.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CoreSimulator rebuilds its caches, such as the dyld shared caches, when a simulator boots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulator devices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated iPhones, iPads and watches with their installed apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each folder is one simulator device with its apps and data. Removing one loses what you installed on it; Xcode can create it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulator logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs of simulator devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only useful when diagnosing a simulator fault.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulator runtimes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System images that simulators run.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each runtime is one iOS, watchOS, tvOS or visionOS version for simulators, several gigabytes each. Remove runtimes you no longer test on in Xcode&apos;s settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove runtimes in Xcode &gt; Settings &gt; Platforms.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swift package build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a Swift package.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>swift build makes it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swift package cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package repositories Swift Package Manager fetched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>They are fetched again on the next resolve.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tart image cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Images Tart pulled from registries.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tart pulls an image again when a machine is cloned from it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Terraform plugin cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Providers Terraform downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>terraform init downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>TypeScript type cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type definitions editors fetched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editors fetch them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unity cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages and assets Unity downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unity downloads them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UTM virtual machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machines made with UTM.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>uv cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages uv downloaded and built.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>uv fetches them again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vagrant boxes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Base images Vagrant downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vagrant downloads a box again when a machine needs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VirtualBox virtual machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machines made with VirtualBox.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each folder is one machine with its disks and snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>VMware virtual machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machines made with VMware.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visual Studio Code caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of Visual Studio Code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The editor rebuilds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Visual Studio Code extensions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Extensions installed in Visual Studio Code.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removing them uninstalls every extension; settings sync can bring them back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windsurf caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of the Windsurf editor.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Windsurf rebuilds them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple&apos;s development environment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode with its SDKs takes many gigabytes. Keep the versions you build with; older betas are often left behind.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode archives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archived builds of your apps, kept for distribution and crash symbols.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each archive holds a released build and its debug symbols. Without it you can no longer symbolicate crash reports of that build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode&apos;s own caches.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode recreates its caches as needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode derived data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build products and indexes of your Xcode projects.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode keeps each project&apos;s intermediate builds and code index here. Removing a folder makes the next build of that project a clean one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iOS device logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs and crash reports copied from devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode copies device logs when a device is connected; they are only needed for diagnosing a fault.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device support files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Debug symbols copied from devices you connected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode copies the system symbols of each device version it debugs. It copies them again when a device with that version is connected, which takes a while.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode documentation cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded developer documentation.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode downloads documentation as you read it and does so again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Playground simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators that Xcode playgrounds run in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode makes these simulators again when a playground runs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SwiftUI preview data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Builds and simulators used by SwiftUI previews.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode rebuilds previews on demand.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode products</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Builds Xcode made for distribution testing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Xcode keeps products of builds made for testing here. Build again to recreate them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yarn cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages Yarn downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yarn downloads them again on the next install.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archives in Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compressed archives you downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>If you have already unpacked an archive, the archive itself is usually no longer needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers in Downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers you downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once the software is installed the installer is rarely needed again and can usually be downloaded again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large files unused for a long time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Big files that have not changed for months.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These files are large and have not been changed for a long time. Check whether you still need them before removing them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items you moved to the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty the Trash to free this space; items in it can no longer be put back afterwards.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty the Trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emptied items cannot be put back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash on other disks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items moved to the Trash from other disks.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each disk keeps its own Trash; empty the Trash to free it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded Debian packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages apt downloaded to install or update software.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apt keeps every package file it downloaded. Once installed they are only needed to reinstall the same version offline; apt-get clean removes them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package and service caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of system services and the package manager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System services keep caches under /var/cache. Most are rebuilt on demand, but some services expect their folder to exist, so review before removing and prefer each tool&apos;s own clean-up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System-wide caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches shared by all users of this Mac.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps and system services that run for every user keep caches here. They are recreated when needed; removing them needs an administrator.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data apps keep to start and work faster.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each folder here belongs to one app, which fills it with data it can fetch or compute again. Removing a cache frees its space at once; the app rebuilds what it needs, so it may be slower for a while and some may sign you out.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches of sandboxed apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches that sandboxed apps keep in their container.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps from the App Store keep their caches inside their own container. They rebuild them when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Core dumps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory images of programs that crashed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>systemd-coredump keeps the memory of crashed programs for debugging; they can be large and are rarely needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash reporter data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data the crash reporter keeps between reports.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS keeps small files here to group reports of one app. They are recreated as needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports written when a program crashed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The crash reporter keeps a report of each crash to send to the distribution. Removing them loses only that report.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System crash reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports of crashes of system processes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These reports describe crashes and panics of system processes. They are only needed when reporting a fault.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash and hang reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports macOS wrote when an app crashed or hung.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Each report describes one crash, hang or heavy resource use. They are kept to be sent to developers and are not needed otherwise.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded Fedora packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package metadata and packages dnf downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>dnf keeps repository metadata and downloaded packages. dnf clean all removes them; they are fetched again when needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Document versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier versions of documents that apps save automatically.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS keeps the versions that Browse All Versions shows and removes old ones itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An index of the fonts installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fontconfig rebuilds this index the next time an app lists fonts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File system event log</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A record of changes to files, used by backups and search.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS keeps this record for Time Machine and Spotlight and trims it itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches shared by app groups</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Caches that a family of apps shares.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps of one developer can share a group container; its Caches folder holds data they can rebuild.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Archived journal files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Older files of the system journal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>systemd-journald archives its journal files as they fill. journalctl --vacuum-time removes archived files older than the time given.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rotated system logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Older, rotated copies of the system&apos;s logs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>logrotate moves each log aside and compresses it on a schedule. The copies are only useful when looking into something that happened earlier.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System-wide logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs of services that run for every user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installers and system services write their logs here. Old logs are only useful when diagnosing a fault.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Records apps write about what they did.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs help developers find faults. Apps start new ones when they need them; removing old logs loses only that history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS installers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full installers of macOS versions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An installer is about 13 GB and stays after the upgrade it was downloaded for. You can download it again from the App Store.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded macOS updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates downloaded and waiting to be installed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Update downloads updates before it installs them. Install or dismiss the update and macOS removes the download itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Install the update, or turn off automatic downloads, in System Settings &gt; General &gt; Software Update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded Arch packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Every package version pacman has downloaded.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pacman keeps old package versions so that you can downgrade. paccache keeps the three newest versions of each package and removes the rest.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved window states</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>What apps remember about their open windows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS keeps each app&apos;s windows so that they reopen after a restart. Removing a state only means the app opens with fresh windows.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snap download cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies of downloaded snaps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>snapd keeps hard-linked copies of the snaps it downloaded. They are removed safely; installed snaps are not affected.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spotlight index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The index that makes Spotlight search fast.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spotlight keeps and rebuilds this index itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Swap and sleep image</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory the system moved to disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system writes memory to these files when RAM runs short or the computer sleeps. It manages them itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old temporary files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files programs left in the temporary folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Programs put scratch files here and should remove them. Files unchanged for a week are almost always left over; a program still running could need its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Old files in /var/tmp</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temporary files that survive restarts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>/var/tmp is for temporary files that must outlive a restart. Files unchanged for a month are rarely needed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Thumbnail cache</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Small previews of your pictures and documents.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file manager keeps thumbnails of files it has shown. They are made again as you browse.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine local snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copies of your disk that Time Machine keeps on the disk itself.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS keeps local snapshots for up to a day and removes them itself when space runs low. Their size is not reported.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS removes local snapshots when it needs the space; they can also be deleted from Pardle&apos;s snapshot card.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting a snapshot removes that point in time from Time Machine&apos;s local history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System databases</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Databases of system services.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System services keep their state here. Nothing in it may be removed by hand.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Service state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The state of installed services and the package manager.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Services and the package manager keep their databases here. Removing any of it by hand can break the system.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System and App Caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Logs and Diagnostic Reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temporary Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>macOS Installers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine Local Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Managed by the System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Containers and Virtual Machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Android</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Package Manager Caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Homebrew</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolchains and SDKs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editors and IDEs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI Coding Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser Automation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Project Dependencies</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Build Output</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local AI Models</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AI Models of Apps</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iPhone and iPad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Messages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Music, Photos, TV and Books</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Caches and Data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browser Caches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cloud Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Large and Old Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CMake build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiled output of a CMake project, with its build settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuring and building the project again with cmake makes it again; options given to cmake by hand have to be given again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The next build configures and compiles the whole project again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JavaScript build folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Built output of a JavaScript project.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project&apos;s build script (npm run build, yarn build) makes it again. A project that keeps files of its own there loses them, so look before removing it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The project&apos;s build script makes it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The history they hold is gone; new logs are written as before.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Scan</name>
    <message>
        <source>Scan finished. {0} safe to remove.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanned {0} again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Disk</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Scanner</name>
    <message>
        <source>Couldn&apos;t open {0}: {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} isn&apos;t a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} is on a network volume. Network scans are off by default.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan was cancelled.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage: pardle-scan [OPTION]... [PATH]
Scan the folder PATH (your home folder when none is given) and print how much space it takes:
allocated and logical size, the number of folders, files and links, the folders that could
not be read, and the space of the volume that holds it.

  -j, --json         print one JSON object instead of text
  -t, --threads=N    scan with N threads (default: one per processor)
  -q, --quiet        show no progress (progress is shown only on a terminal)
  -h, --help         show this help and exit
  -V, --version      show the version and exit

Exit status: 0 when the folder was scanned, 1 when it could not be, 2 for a wrong command line.
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}: {1} (try &apos;&apos;{0} --help&apos;&apos;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# byte} other {# bytes}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1, plural, one {# byte} other {# bytes}})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the number of threads must be a whole number from 1 to 1000, not &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the option &apos;&apos;{0}&apos;&apos; needs a value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown option &apos;&apos;{0}&apos;&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>one folder at a time, not {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# entry} other {# entries}}, {1, plural, one {# folder} other {# folders}}, {2}, {3} s</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanned {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  allocated  {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  logical    {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  entries    {0} (root included): {1, plural, one {# folder} other {# folders}}, {2, plural, one {# file} other {# files}}, {3, plural, one {# symlink} other {# symlinks}}, {4, plural, one {# other} other {# others}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  issues     {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The space of the volume could not be read: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  hard links counted once: {0, plural, =0 {none} one {# duplicate} other {# duplicates}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  duration   {0} s, {1, plural, one {# entry} other {# entries}} per second, {2, plural, one {# thread} other {# threads}}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Not Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Without Full Disk Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t Read ({0})</source>
        <extracomment>A tab&apos;s title with the count of its folders.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped on Purpose ({0})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your account isn&apos;t allowed to open these folders (they belong to another user or to the system), or they couldn&apos;t be read, so their sizes aren&apos;t in the scan. A scan run as their owner, or as the administrator (root), includes them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system kept these folders private, or they couldn&apos;t be read, so their sizes aren&apos;t in the scan. Full Disk Access includes most of them; some folders of other users stay private even then.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other volumes, folders already scanned at their usual place, and folders the system manages for itself. The space meter still counts them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reason</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders the Scan Didn&apos;t Read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folders</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Never</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag this icon into the Full Disk Access list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App icon, drag it into the list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow Full Disk Access</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>So the scan can see all of your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keeps some folders private, like other apps&apos; mail, messages and browser data. With Full Disk Access, the scan includes them, so the numbers add up.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Without it, the scan skips Desktop, Documents and Downloads, because the system would stop it to ask about each one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan reads names, sizes and dates, never your documents. To name a few things, it reads small files apps keep about their own data, such as a phone backup&apos;s device name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing about your files leaves your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full Disk Access is on.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Privacy &amp; Security in Settings, then Full Disk Access.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drag this icon into the list and turn it on, or click + and choose the app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Come back here. The app notices by itself, though the system may ask you to quit and reopen it first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>See What Changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space in the panel, and a daily history.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 can keep a small item in the panel that shows available space. Once a day it also measures caches, developer tools, AI models and backups, so What Changed can show what grew, and when.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It only reads. It never moves or deletes anything.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It measures in the background, at low priority.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It tells you when space is low, or when something grows by 10 GB or more in a day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show available space in the panel and keep a daily history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s added to the programs that start with your session. You can turn it off in Settings at any time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continue</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Welcome</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} gets its updates from the package manager that installed it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking asks the update server for the list of versions and sends nothing about your files. {0} never installs an update itself: the package manager that installed it does.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking asks {0} for the list of versions and sends nothing about your files. {1} never installs an update itself: the package manager that installed it does.</source>
        <extracomment>The update server&apos;s host name, then the app&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not sent by this build</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent to {0}</source>
        <extracomment>The host name of the service the reports go to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Crash and error reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Usage statistics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When something goes wrong, {0} sends {1} a report of where in its code it happened, with the app&apos;s and the system&apos;s versions and your computer&apos;s model. It also sends {2} anonymous usage statistics: which pages you open, and when a scan, a cleanup or an uninstall finishes, with how many items and how much space. File names, paths, your name and your computer&apos;s name never leave your computer.</source>
        <extracomment>The app&apos;s name, the host crash reports go to, then the host usage statistics go to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When something goes wrong, {0} sends {1} a report of where in its code it happened, with the app&apos;s and the system&apos;s versions and your computer&apos;s model. File names, paths, your name and your computer&apos;s name never leave your computer.</source>
        <extracomment>The app&apos;s name, then the host crash reports go to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When something goes wrong, {0} sends {1} anonymous usage statistics: which pages you open, and when a scan, a cleanup or an uninstall finishes, with how many items and how much space. File names, paths, your name and your computer&apos;s name never leave your computer.</source>
        <extracomment>The app&apos;s name, then the host usage statistics go to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} sends nothing: no reports and no statistics leave your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not set up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Up Helper…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for you to allow it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow it in Startup Applications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Items it moved stay in the Trash if you turn it off. Putting them back then needs it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turning Off…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The helper isn&apos;t installed. An administrator installs it with {0} from the app&apos;s source folder.</source>
        <extracomment>The install script&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The helper isn&apos;t available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some caches, logs and local snapshots belong to the system or another user. The helper is a small part of {0} that moves them to your Trash, puts them back, erases them when you empty the Trash, and deletes local snapshots, with an administrator&apos;s name and password. The system lists it as a background service; it runs only while a task you confirmed needs it, and the system remembers the password for a few minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Some caches and logs belong to the system or another user. The helper is a small part of {0} that moves them to your Trash, puts them back, erases them when you empty the Trash, with an administrator&apos;s name and password. The system lists it as a background service; it runs only while a task you confirmed needs it, and the system remembers the password for a few minutes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Once a day, at low priority, {0} measures caches, developer tools, AI models and backups, so What Changed can show what grew. It only reads, and nothing about your files leaves your computer.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The toolbar&apos;s sun and moon switch between light and dark. Match System follows the desktop.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map colors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>High Contrast fills the map&apos;s shapes with fuller colors. Color-Blind Safe uses colors that stay apart for the common kinds of color blindness.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for updates automatically</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Get beta versions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Betas come before each release, to find problems early. Cleanups still go to the Trash first.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last checked</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reports</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep a daily history</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adds an item to the panel and starts with your session.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It&apos;s turned off in your session&apos;s startup applications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Symbol only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panel item shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Also show CPU and memory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated every few seconds. Its window shows them either way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alerts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When space is low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When something grows by 10 GB or more in a day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space counts as low when less than 20 GB or 10% of the disk is available, whichever is more. Snooze keeps an alert quiet for a day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App and Update Alerts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Alerts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When an app is uninstalled</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Offers to review what it left behind. Nothing moves until you confirm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>When there isn&apos;t room for a system update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asks how big a waiting update is, once per update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The panel item isn&apos;t showing. The desktop may be hiding it, or the panel may be full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Panel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Helper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of versions couldn&apos;t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} {1} Is Available</source>
        <extracomment>The app&apos;s name, then the new version.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have {0} {1}. Install the new version with the package manager that installed {0}; nothing was downloaded.</source>
        <extracomment>The app&apos;s name, then the installed version.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Is Up to Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You have the newest version, {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t Check for Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}. Try again later.</source>
        <extracomment>The reason the check failed, then what to do.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The update server couldn&apos;t be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of versions is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of versions has no signature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The list of versions isn&apos;t signed with this app&apos;s key</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Shell</name>
    <message>
        <source>Couldn&apos;t Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan was stopped.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” isn&apos;t a folder.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” is on a network volume. Network volumes aren&apos;t scanned.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system didn&apos;t allow the app to open “{0}”.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“{0}” couldn&apos;t be opened. It may have been moved or deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Something went wrong while scanning. Try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t build the breakdown tables</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Explanations Aren&apos;t Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The app&apos;s list of what files are couldn&apos;t be read. Reinstalling the app should fix this.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan couldn&apos;t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The last scan couldn&apos;t be read and was set aside as “{0}”</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t show the item in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file manager could show “{0}”. It is in the folder {1}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t copy the path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t complete the action</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rescan This Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove from Cleanup Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add to Cleanup Tray</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanned {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# folder} other {# folders}} changed since</source>
        <extracomment>Follows &quot;Scanned 2 days ago&quot; in the status line: the folders changed since that scan.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t describe the selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t read the system&apos;s figures</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} · {1}</source>
        <extracomment>Parts of a status line, one after the other.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opening the last scan…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sorting items into rules…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Changes since then unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cleanup History</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keyboard Shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rescan Selected Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Treemap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sunburst</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show as List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size on Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Feedback…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enclosing Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} Pages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}, {1}</source>
        <extracomment>A list of names: the list so far and the next name (&quot;System Data, Developer Data&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help on the website</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>These shortcuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On the Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the shape beside</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a shape inside the folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select the enclosing folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the selected folder in the map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go to the enclosing folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving Around</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enclosing folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the disk as a list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search names</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Selected Item</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash… (opens the review first)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Details… (what a click on the map opens)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan the system disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan a folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan the selected folder again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop the scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Inspector</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Map Style</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color By</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Sizes As</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Inspector</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back to the map (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last 7 Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last 30 Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Since Last Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare the daily measurements of a week or a month, or the two newest scans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left Behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show installed apps, or what apps that are gone left behind</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the disk as a treemap, a sunburst or a list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose what the map&apos;s colors show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tools</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Monitor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the System Monitor (%1): CPU, memory, network, power and what each app uses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inspector</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open %1, to quit a process or see its threads and open files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide the inspector</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Progress</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a Folder to Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan {0}. The map shows one scan at a time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} used</source>
        <extracomment>The storage gauge, to a screen reader: the volume&apos;s name and the share of it in use.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} safe to remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# item} other {# items}} · {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Needs permission to read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty</source>
        <extracomment>The Trash holds nothing.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Emptying…</source>
        <extracomment>The button that empties the Trash, while it empties and before.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Empty…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Used</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Total</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reserved by the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light up the items that are safe to remove on the map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show past cleanups, and put items back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Erase what&apos;s in the Trash for good, after a confirmation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Locations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop scanning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Growth Since {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Color By {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Light Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch to the light appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dark Appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Switch to the dark appearance</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the inspector</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} or {1}</source>
        <extracomment>The end of a list of choices: the names before and the last one (&quot;System Data, Developer Data or What Changed&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open a tool: {0}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Snapshots</name>
    <message>
        <source>Snapshots Weren&apos;t Changed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An administrator&apos;s name and password are needed. Nothing was deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine couldn&apos;t change its snapshots, so nothing was deleted. If a backup is running, try again when it finishes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another app</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space went up by about {0}. The system may still be handing some of it back.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space didn&apos;t change: the system already counted this space as available, because it removes these snapshots by itself when it needs room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Available space hasn&apos;t changed yet. The system hands the space back in the background, and a snapshot only holds what changed after it was taken.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Snapshots Weren&apos;t Deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleted {0, plural, one {# Local Snapshot} other {# Local Snapshots}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not deleted: {0, plural, one {# snapshot} other {# snapshots}}, already removed by the system or in use by Time Machine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine Kept Its Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It still needs the ones it has.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine Removed {0, plural, one {# Snapshot} other {# Snapshots}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter an administrator&apos;s name and password to delete Time Machine&apos;s local snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Enter an administrator&apos;s name and password to remove Time Machine&apos;s old local snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# Local Snapshot} other {# Local Snapshots}} on the System Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# Local Snapshot} other {# Local Snapshots}} on {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting snapshots needs the app&apos;s helper, a small part of the app that works with an administrator&apos;s password. The system will ask you to let the app run in the background: that&apos;s the helper, and it runs only while a task you confirmed needs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting snapshots needs the app&apos;s helper, a small part of {0} that works with an administrator&apos;s password. The system will ask you to let {0} run in the background: that&apos;s the helper, and it runs only while a task you confirmed needs it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Set Up Helper…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Allow the helper in Startup Applications to delete snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open Settings…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This copy of the app isn&apos;t signed by its developer, so it can&apos;t use the helper. Disk Utility can delete snapshots: choose View › Show APFS Snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The helper isn&apos;t available in this build. Disk Utility can delete snapshots: choose View › Show APFS Snapshots.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete {0, plural, one {# Local Snapshot} other {# Local Snapshots}}?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You can&apos;t restore files from deleted snapshots. Backups on your Time Machine disk aren&apos;t affected. You&apos;ll be asked for an administrator&apos;s name and password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system already counts their space as available and removes them by itself when it needs room, so deleting them usually won&apos;t give you more usable space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine deletes as many of its local snapshots as it can, usually all of them, and keeps any it still needs. You can&apos;t restore files from them afterwards. Backups on your Time Machine disk aren&apos;t affected. You&apos;ll be asked for an administrator&apos;s name and password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system already counts their space as available and removes them by itself when it needs room, so this usually won&apos;t give you more usable space.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Waiting for an administrator&apos;s name and password…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleting {0, plural, one {# snapshot} other {# snapshots}}…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Asking Time Machine to remove old snapshots…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring available space…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Time Machine snapshots to delete them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can be deleted: {0} of {1, plural, one {# snapshot} other {# snapshots}}. The system and other apps remove their own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0, plural, one {# snapshot} other {# snapshots}} selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Taken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Made By</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Removed When Space Is Needed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listing snapshots…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Couldn&apos;t List Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system didn&apos;t list the local snapshots just now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Try Again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Local Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There are none on the system disk right now. Time Machine makes them when it backs up automatically.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system counts most of their space as available and removes them by itself when it needs room. It doesn&apos;t report how much space each one holds.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Time Machine Snapshots…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ask Time Machine to delete as many of its local snapshots as it can</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the local snapshots again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Listing snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete the selected Time Machine snapshots. You&apos;ll be asked to confirm.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Let Time Machine Remove Its Snapshots?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Snapshots</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Space</name>
    <message>
        <source>{0, plural, one {# byte} other {# bytes}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} ({1, plural, one {# byte} other {# bytes}})</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>user data</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>other volumes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>file-system overhead</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reserved by the system</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>free</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space of the volume holding {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  volume     {0} ({1}, internal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  volume     {0} ({1}, not internal)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  total      {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  used       {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  available  {0}, for important use {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  container  {0}: capacity {1}, free {2}, {3, plural, one {# volume} other {# volumes}}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  snapshots  {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  snapshots could not be listed: {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Breakdown of {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  purgeable             {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  local snapshots       {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>  scan of {0} found {1} of {2} used; not seen {3}; {4, plural, =0 {every folder could be read} one {# folder could not be read} other {# folders could not be read}}</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemMonitor</name>
    <message>
        <source>{0} {1}</source>
        <extracomment>Two sentences of a meter&apos;s detail, one after the other.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Measuring…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The first reading takes a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mostly idle</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lightly busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Working hard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There&apos;s processor time to spare.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps may respond a little slower while it lasts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Busiest: {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory couldn&apos;t be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is tight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory is very tight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Memory pressure is normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not connected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connected through {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quiet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Little is going in or out, through {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Receiving {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Through {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sending {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running hot</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On power</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On battery, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charging, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Full in about {0}.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On power.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On the {0}.</source>
        <extracomment>The power adapter&apos;s name as the system gives it (&quot;On the USB-C Power Adapter.&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Charged, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not charging, {0}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About {0} left at this rate.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0} MB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>{0}/s</source>
        <extracomment>A size per second (&quot;1.2 MB/s&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Very tight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hot: slowed to cool down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Very hot: slowed to cool down</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>launchd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Starts and looks after every other process on your Mac.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Window Server</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draws everything on your displays. More windows, displays and animation mean more work for it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spotlight</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Indexes your files so search can find them. It&apos;s busy for a while after an update or a lot of new files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backs up your Mac.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Photos library</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks after your photo library: finds people, places and things for search, and syncs iCloud Photos.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>iCloud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps iCloud Drive and apps&apos; iCloud data in sync.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Background downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads and uploads that apps hand to macOS, such as iCloud files and updates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checks for, downloads or prepares macOS updates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XProtect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apple&apos;s built-in malware protection, checking apps and files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gatekeeper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checks that the apps you open come from identified developers and haven&apos;t been changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Core Audio</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plays and records sound for every app.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System logs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps the logs macOS and apps write about what they do.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Writes a report when an app quits unexpectedly or stops responding. Reports stay on your Mac unless you share them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File changes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tells Spotlight, Time Machine and apps which files changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Purgeable space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frees purgeable space, such as caches macOS can recreate, when the disk needs room.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mounts disks and disk images, and keeps track of them.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Certificates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checks the certificates behind secure connections and signed apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keychain</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps your passwords, keys and passkeys, and syncs them with iCloud Keychain.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web content</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Web pages in Safari, and web views inside other apps. Each tab or view runs as a process of its own.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Virtual machines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Siri</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Answers Siri and runs shortcuts&apos; actions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Siri Suggestions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Learns from how you use your Mac, on your Mac, to suggest apps, contacts and actions.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>App Store downloads</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloads and updates App Store apps.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Installs apps, packages and updates.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Launch Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps track of your apps and which one opens each kind of file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reads and saves apps&apos; settings.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location Services</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Works out your Mac&apos;s location for the apps you allow.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bluetooth</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connects keyboards, mice, headphones and other Bluetooth devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wi-Fi</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Joins Wi-Fi networks and keeps the connection going.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AirDrop and Continuity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AirDrop, Handoff, Universal Clipboard and AirPlay between your devices.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Privacy permissions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remembers which apps may use your camera, microphone, files and more.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Video</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Decodes or encodes video for an app that plays, records or converts it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wallpaper</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draws your wallpaper, including the moving ones.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Widgets</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps the widgets on your desktop and in Notification Center up to date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows notifications and Notification Center.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Menu bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control Center and macOS&apos;s own items in the menu bar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dock</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Dock, Launchpad and Mission Control.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Login window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks after your login session: logging in, locking and switching users.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accounts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Looks up user accounts and the internet accounts apps use.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulators</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Simulated iPhones, iPads and other devices from Xcode. Each one runs hundreds of processes while it&apos;s booted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Building code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>JavaScript</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs a JavaScript program, such as a development server, a build tool or an app&apos;s helper.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Python</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs a Python program.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Java</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs a Java program, such as Gradle for Android Studio, or a server.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ollama</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runs local AI models. A loaded model holds on to its memory until Ollama unloads it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps may feel slower, and the computer may warm up until the work is done.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system keeps spare memory busy as a cache, so a high Used number is fine. Pressure is what matters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system didn&apos;t say how memory is used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer isn&apos;t on a network.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is slowing this computer down a little to cool it. It speeds up again once it&apos;s cooler.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This computer has no battery.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is working out the time left.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is working out when it&apos;ll be full.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On power. The system may be holding the charge to look after the battery.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power saver</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A virtual machine, such as Docker&apos;s or one running another system. It keeps its memory while it runs.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compiles software for a package manager, an editor or another developer tool.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kernel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is moving memory to swap to make room. Quitting apps you aren&apos;t using would help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps are waiting for memory now and then. Quitting apps you aren&apos;t using would help.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system is moving memory to swap, which slows things down. Quitting apps you aren&apos;t using would help most.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apps keep waiting for memory to be freed, which slows things down. Quitting apps you aren&apos;t using would help most.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Visualizer</name>
    <message>
        <source>{0}, {1}</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quick Look</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::CloseButton</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::DisclosureRow</name>
    <message>
        <source>Show more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show less</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::FinderPathBar</name>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::FormSection</name>
    <message>
        <source>heading</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>app::PopoverCloseButton</name>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
