<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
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
</context>
</TS>
