// Writes the starting inputs of every fuzz program with the project's own writers (and, for the
// kernel's files and ps, what this machine's kernel and ps write): `fuzz-seeds <folder>` fills
// <folder>/<program>/ with one file per seed.
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/values/JournalLine.h"
#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperWire.h"
#include "node-model/SnapshotFile.h"
#include "node-model/tests/Fixtures.h"
#include "platform/files/BulkAttributes.h"
#include "platform/plist/PropertyList.h"
#include "scanner/DirectoryReader.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Set once by main before any writer runs; seed() builds every path from it.
fs::path output;

// Writes one seed, replacing a file of the same name from an earlier run. Binary mode and the
// explicit size keep NUL bytes, which many seeds use as separators. A failed write ends the
// program with status 1, so a partial set of seeds does not pass as success.
void seed(const std::string& program, const std::string& name, const std::string& bytes) {
    fs::create_directories(output / program);
    std::ofstream out(output / program / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "fuzz-seeds: cannot write " << (output / program / name) << "\n";
        std::exit(1);
    }
}

// Reads to the end of the stream instead of asking for the file's size, because files in /proc
// report a size of 0. A file that cannot be opened gives an empty string, which systemFiles()
// relies on for files that a kernel may not offer. The limit (1 MiB unless given) cuts the result
// after the whole file has been read.
std::string readAll(const fs::path& path, std::size_t limit = 1 << 20) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

// ---- the scan snapshot ----

void snapshots() {
    // The snapshot writer takes a path and not a buffer, so each sample goes through a scratch
    // file. Both passes use the same path, so each sample is read back before the next one is
    // written.
    support::testing::TempFolder folder("pardle-fuzz-seeds");
    for (bool freeable : {true, false}) {
        const std::string path = folder.file("sample.scan");
        if (!node_model::SnapshotFile::write(node_model::testing::sampleScan(freeable), path)) std::exit(1);
        seed("fuzz-snapshot", freeable ? "sample-freeable" : "sample", readAll(path));
    }
}

// ---- the cleanup journal ----

void journals() {
    using namespace cleanup;
    using Event = JournalLine::Event;
    // One fixed date for every line, so the journal seeds do not change with the time of the run.
    const support::Date date{800000000};
    std::vector<JournalLine> lines;
    // Appends a line and returns a reference to it, to be filled in the same statement. The
    // reference must not be kept: the next call may grow the vector and move its lines.
    auto line = [&](Event event) -> JournalLine& { return lines.emplace_back(JournalLine::make(event, date)); };

    // The lines follow the order of a real run, and each one fills the member that belongs to its
    // event.
    line(Event::started).start = JournalLine::Start{CleanupKind::cleanup, "review", 3, 4096, std::string("Caches")};
    PendingMove moving{"/home/u/.cache/a",
                       "~/.cache/a",
                       "caches.user",
                       4096,
                       4000,
                       FileIdentity(2049, 77, FileKind::directory, 1700000000),
                       std::nullopt};
    // The move is announced before it is recorded as done: the trashed line that follows repeats
    // its path, rule, sizes and identity and adds the place in the trash.
    line(Event::moving).moving = moving;
    line(Event::trashed).trashed = TrashedItem{"/home/u/.cache/a",
                                               "~/.cache/a",
                                               "/home/u/.local/share/Trash/files/a",
                                               "caches.user",
                                               4096,
                                               4000,
                                               FileIdentity(2049, 77, FileKind::directory, 1700000000),
                                               std::nullopt};
    // A name that is not UTF-8 keeps its bytes beside its text.
    line(Event::trashed).trashed = TrashedItem{"/tmp/caf\xE9.txt",
                                               "/tmp/caf\xE9.txt",
                                               "/tmp/.Trash-0/files/caf\xE9.txt",
                                               "temp.files",
                                               10,
                                               10,
                                               FileIdentity(2049, 78),
                                               true};
    line(Event::skipped).skipped = SkippedItem{"/home/u/.cache/b",      "~/.cache/b",          "caches.user", 12,
                                               CleanupProblem::changed, std::string("changed")};
    CommandOutcome command;
    command.path = "/home/u/miniconda3";
    command.logicalPath = "~/miniconda3";
    command.ruleID = "developer.conda";
    command.title = "Clean conda";
    command.argv = {"conda", "clean", "--all", "--yes"};
    command.exitCode = 0;
    command.bytesBefore = 1000;
    command.bytesAfter = 10;
    command.outputTail = "done\n";
    command.measured = true;
    line(Event::command).command = command;
    // Putting back is written in the same two steps, the intent and then the outcome, with the
    // same pair of paths in both.
    line(Event::puttingBack).puttingBack =
        JournalLine::PendingPutBack{"/home/u/.local/share/Trash/files/a", "/home/u/.cache/a"};
    line(Event::putBack).restore = JournalLine::Restore{"/home/u/.local/share/Trash/files/a", "/home/u/.cache/a",
                                                        PutBackOutcome::restored, std::nullopt};
    line(Event::emptiedTrash).emptied = JournalLine::Emptied{2, 8192, 0};
    line(Event::finished).finish = JournalLine::Finish{false};

    // Each line becomes a seed of its own and also part of the whole run, so the fuzzer starts
    // from single events as well as from a sequence to fold. A line that cannot be encoded stops
    // the program, as a sample without it would be incomplete.
    std::string journal;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto bytes = encodeJournalLine(lines[i]);
        if (!bytes) std::exit(1);
        seed("fuzz-journal", "line-" + std::to_string(i), *bytes + "\n");
        journal += *bytes + "\n";
    }
    seed("fuzz-journal", "run", journal);
    // A run cut short in the middle of a line.
    seed("fuzz-journal", "cut", journal.substr(0, journal.size() / 2));
}

// ---- the helper's frames and messages ----

void helperMessages() {
    using namespace helper_protocol;
    using helper_protocol::HelperWire::encode;
    // One message body with what is needed to wrap it in either form: the selector, and whether
    // the body is the reply or the request.
    struct Message {
        Selector selector;
        bool reply;
        std::string body;
    };
    const HelperFailure failure{CleanupProblem::needsAdministrator, true, std::string("not authorized")};
    // All seven selectors have a reply here, with moveForUninstall's showing the failure form.
    // Only five have a request, because hello and eraseItemsInTrash carry no request body.
    std::vector<Message> messages = {
        {Selector::moveToTrash, false, encode(MoveRequest{"/var/cache/app", NodeKind::directory, "caches.system"})},
        {Selector::moveForUninstall, false,
         encode(UninstallMoveRequest{"/opt/app", NodeKind::directory, "/opt/app", "org.example.app",
                                     std::string("TEAM")})},
        {Selector::putBack, false, encode(PutBackRequest{"/.Trash-0/files/app", "/opt/app"})},
        {Selector::deleteLocalSnapshots, false, encode(SnapshotDeletionRequest{{"2026-01-01-000000"}})},
        {Selector::thinLocalSnapshots, false, encode(ThinningRequest{1 << 30, 4})},
        {Selector::hello, true, encode(HelperReply<HelperHello>::success(HelperHello{2, "0.1.0", "1"}))},
        {Selector::moveToTrash, true,
         encode(HelperReply<MoveResult>::success(MoveResult{"/.Trash-0/files/app", FileIdentity(2049, 5)}))},
        {Selector::putBack, true, encode(HelperReply<PutBackOutcome>::success(PutBackOutcome::occupied))},
        {Selector::eraseItemsInTrash, true, encode(HelperReply<EraseResult>::success(EraseResult{3, {"/x"}}))},
        {Selector::deleteLocalSnapshots, true,
         encode(HelperReply<SnapshotDeletionResult>::success(SnapshotDeletionResult{{"a"}, {"b"}, "tail"}))},
        {Selector::thinLocalSnapshots, true,
         encode(HelperReply<ThinningResult>::success(ThinningResult{{"a", "b"}, {"a"}, "tail"}))},
        {Selector::moveForUninstall, true, encode(HelperReply<MoveResult>::failure(failure))},
    };
    std::string stream;
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Message& m = messages[i];
        // The leading byte is what the message fuzz program takes apart: the low bits hold the
        // selector and 0x80 marks a reply. A reply with selector value 2 is written as 0x82, which
        // reads back as (0x82 & 0x7F) % 7 = 2.
        seed("fuzz-helper-messages", "message-" + std::to_string(i),
             std::string(1, static_cast<char>(static_cast<int>(m.selector) | (m.reply ? 0x80 : 0))) + m.body);
        // The same body again, now inside a frame. Adding 7 * i to a reply's id keeps the ids
        // distinct without changing the remainder: selector value 2 at index 8 gives 2 + 56 = 58,
        // and 58 % 7 is 2 again.
        HelperFrame::Frame frame;
        frame.kind = m.reply ? HelperFrame::Kind::reply : HelperFrame::Kind::request;
        // A reply is read as the reply of the selector its request id names (id % 7).
        frame.requestID = m.reply ? static_cast<std::uint64_t>(m.selector) + 7 * i : i;
        // Only a request names its selector and carries an authorization, here filler bytes of the
        // full size. A reply leaves both empty.
        if (!m.reply) {
            frame.selector = std::string(selectorName(m.selector));
            frame.authorization = std::string(HelperWire::authorizationSize, '\x5A');
        }
        frame.body = m.body;
        seed("fuzz-helper-frames", "frame-" + std::to_string(i), HelperFrame::encode(frame));
        stream += HelperFrame::encode(frame);
    }
    // The hello call has no body and so no entry in the list above; its frame is added by hand and
    // ends the stream.
    HelperFrame::Frame hello;
    hello.selector = "helloWithReply:";
    stream += HelperFrame::encode(hello);
    seed("fuzz-helper-frames", "stream", stream);
}

// ---- property lists ----

/// The binary form of an XML property list (libplist's writer).
std::string binaryForm(const std::string& xml) {
    // root stays null when the text does not parse, so that is the check for failure.
    plist_t root = nullptr;
    plist_from_memory(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    if (!root) std::exit(1);
    char* binary = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &binary, &length);
    // The binary form is a buffer of its own, so the tree can be freed before the result is
    // checked, and neither path leaks it.
    plist_free(root);
    if (!binary) std::exit(1);
    // The length has to be passed, because the binary form holds NUL bytes and a plain C string
    // would end at the first.
    std::string bytes(binary, length);
    std::free(binary);
    return bytes;
}

void propertyLists() {
    using namespace platform;
    // Covers strings, a boolean, a negative integer, a real, data with a NUL inside, a date, an
    // array and an empty dictionary. The date has half a second on purpose: the XML form keeps
    // whole seconds, so 800000000.5 is written as 800000000.
    PlistDictionary settings{
        {"CFBundleIdentifier", PlistValue{std::string("org.example.app")}},
        {"CFBundleShortVersionString", PlistValue{std::string("1.2.3")}},
        {"LSUIElement", PlistValue{true}},
        {"Size", PlistValue{std::int64_t{-42}}},
        {"Ratio", PlistValue{0.25}},
        {"Icon", PlistValue{PlistData{std::string("\x89PNG\0\1", 6)}}},
        {"Modified", PlistValue{PlistDate{800000000.5}}},
        {"Items", PlistValue{PlistArray{PlistValue{std::string("a")}, PlistValue{PlistDictionary{}}}}},
    };
    const std::string xml = xmlPropertyList(PlistValue{settings});
    for (const char* program : {"fuzz-plist", "fuzz-property-list"}) seed(program, "settings.xml", xml);

    // The same list in the binary form.
    for (const char* program : {"fuzz-plist", "fuzz-property-list"}) seed(program, "settings.bplist", binaryForm(xml));

    // A program in its bundle with that list as its Info.plist, and one outside any bundle.
    const std::string program = std::string("/Applications/Example.app/Contents/MacOS/Example") + '\0';
    // The layout is the program's path, one NUL, then the list. The NUL is appended as a
    // character, since one inside the literal would end the string there.
    seed("fuzz-bundle-info", "bundle-xml", program + xml);
    seed("fuzz-bundle-info", "bundle-binary", program + binaryForm(xml));
    seed("fuzz-bundle-info", "no-bundle", std::string("/usr/bin/example") + '\0' + xml);

    // Pairs of key and value for the binary writer: strings (ASCII, other scripts, past the BMP,
    // ill-formed), integers and dates.
    std::string pairs;
    // Appends a key and its value, each closed by a NUL.
    const auto pair = [&](std::string_view key, std::string_view value) {
        pairs.append(key).push_back('\0');
        pairs.append(value).push_back('\0');
    };
    pair("CFBundleIdentifier", "org.example.app");
    pair("Name", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x81");
    // Ill-formed in two ways: 0xFF never occurs in UTF-8, and 0xC3 needs a continuation byte,
    // which "(" is not.
    pair("Broken", "a\xFF\xC3(b");
    pair("Size", std::string("i") + std::string("\x01\x02\x03\x04\x05\x06\x07\x88", 8));
    // The explicit length 8 matters: these bytes begin with NUL, so without it the string would be
    // empty and only the "d" would remain.
    pair("Modified", std::string("d") + std::string("\x00\x00\x00\x40\x5F\xD7\xC7\x41", 8));
    seed("fuzz-binary-plist", "pairs", pairs);
}

// ---- desktop entries ----

void desktopEntries() {
    // Name[de_CH] and Name[de] match the two languages the fuzz program asks for. The comment
    // holds escapes for a space, a tab and a backslash, and the second group repeats Name and
    // Exec, which must not replace the entry's own.
    seed("fuzz-desktop-entry", "application",
         "# An application\n[Desktop Entry]\nType=Application\nName=Files\nName[de]=Dateien\n"
         "Name[de_CH]=Dateie\nIcon=org.example.Files\nExec=files %U\nX-Flatpak=org.example.Files\n"
         "Comment=Browse\\sand\\tmore\\\\\n\n[Desktop Action new]\nName=New Window\nExec=files --new\n");
    // The same format with CRLF line ends, where a carriage return could be left at the end of a
    // value.
    seed("fuzz-desktop-entry", "autostart",
         "[Desktop Entry]\r\nType=Application\r\nName=Helper\r\nExec=helper\r\nHidden=true\r\n"
         "X-GNOME-Autostart-enabled=false\r\n");
    // Has no [Desktop Entry] group, so the key reader has to find nothing, and it gives Name twice
    // within one group.
    seed("fuzz-desktop-entry", "unit",
         "[Unit]\nDescription=Sync\n\n[Service]\nExecStart=/usr/bin/sync --daemon\nName=sync\n"
         "Name=again\n");
}

// ---- diskutil's answers ----

void diskutilAnswers() {
    // Each recorded answer is seeded in both forms, as a property list may arrive as XML or
    // binary. A fixture that libplist cannot parse stops the program in binaryForm().
    for (const auto& entry : fs::directory_iterator(PARDLE_DISKUTIL_FIXTURES)) {
        if (entry.path().extension() != ".plist") continue;
        const std::string xml = readAll(entry.path());
        seed("fuzz-diskutil", entry.path().stem().string(), xml);
        seed("fuzz-diskutil", entry.path().stem().string() + "-binary", binaryForm(xml));
    }
}

// ---- the rules catalog ----

void catalog() {
    const fs::path data = fs::path(PARDLE_SOURCE_DIR) / "rules-catalog";
    const std::string groups = readAll(data / "groups.json");
    std::vector<fs::path> rules;
    for (const auto& entry : fs::directory_iterator(data / "rules"))
        if (entry.path().extension() == ".json") rules.push_back(entry.path());
    // The order of a directory listing is unspecified; sorting makes the combined seed the same on
    // every machine.
    std::sort(rules.begin(), rules.end());
    // One seed per rule, and every rule in one.
    std::string all = groups;
    for (const fs::path& rule : rules) {
        const std::string bytes = readAll(rule);
        // The groups come first and each rule follows a NUL, a byte that JSON text does not
        // contain, so the pieces can be told apart.
        seed("fuzz-catalog", rule.stem().string(), groups + '\0' + bytes);
        all += '\0' + bytes;
    }
    seed("fuzz-catalog", "all", all);
}

// ---- the kernel's files ----

void systemFiles() {
    // The kind becomes the first byte and must be the case number of the matching reader in the
    // /proc fuzz program. It has to stay below 11, since that program takes the remainder by 11.
    auto file = [](int kind, const std::string& name, const std::string& contents) {
        seed("fuzz-proc-files", name, std::string(1, static_cast<char>(kind)) + contents);
    };
    // This file grows with the number of processors and goes in twice, so the smaller limit keeps
    // the seed to at most 2 * 16384 + 1 bytes of text.
    const std::string stat = readAll("/proc/stat", 16384);
    file(0, "stat", stat + '\0' + stat);
    // Empty on a kernel without pressure accounting. The meminfo seed then ends in an empty second
    // piece, and the pressure seed falls back to a fixed line.
    const std::string pressure = readAll("/proc/pressure/memory");
    file(1, "meminfo", readAll("/proc/meminfo") + '\0' + pressure);
    file(2, "pressure", pressure.empty() ? "some avg10=1.00 avg60=0.50 avg300=0.10 total=123\n" : pressure);
    file(3, "route", readAll("/proc/net/route"));
    file(4, "ipv6_route", readAll("/proc/net/ipv6_route"));
    file(5, "statm", readAll("/proc/self/statm"));
    file(6, "online", readAll("/sys/devices/system/cpu/online"));
    // Edge cases for the number readers: signs, fractions, a hexadecimal form, words that some
    // parsers take as numbers, and 18446744073709551616, which is one more than an unsigned 64-bit
    // integer holds.
    file(7, "numbers", "0 12 -3 +4 0.04 -3.5 18446744073709551616 inf nan 0x10\n");
    file(8, "pid-stat", readAll("/proc/self/stat"));
    // Written out because process 2 may not be visible here, for example inside a container.
    file(8, "kthread-stat", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 13 0 0\n");
    // The name may itself hold spaces and parentheses, so it ends at the last ")" of the line:
    // here it is "a) b (c". Stopping at the first one would shift every field after it.
    file(8, "odd-name-stat", "77 (a) b (c) S 1 77 77 0 -1 4194560 0 0 0 0 0 0 0 0 20 0 1 0 13 0 0\n");
    file(9, "cgroup", readAll("/proc/self/cgroup"));
    file(9, "cgroup-v1", "12:pids:/user.slice\n1:name=systemd:/user.slice/user-1000.slice/session-2.scope\n");
    file(10, "smaps_rollup", readAll("/proc/self/smaps_rollup"));

    // Two readings of a few processes of this machine, and odd ones.
    std::string table;
    // The NUL is added even when a process cannot be read, so both passes add the same number of
    // texts, some of them perhaps empty.
    for (int reading = 0; reading < 2; ++reading) {
        for (const char* pid : {"self", "1", "2"}) table += readAll(std::string("/proc/") + pid + "/stat") + '\0';
        // Identical in both passes, so this process appears with a processor time that does not
        // grow.
        table += "77 (a) b (c) S 1 77 77 0 -1 4194560 0 0 0 0 5 5 0 0 20 0 1 0 13 0 9\n";
        table += '\0';
    }
    seed("fuzz-process-table", "readings", table);
}

// ---- the folder reader's packed records ----

void directoryRecords() {
    // The records come from a real folder through the real bulk call, so their layout is the one
    // the reader meets in use.
    support::testing::TempFolder folder("pardle-fuzz-seeds");
    // 5000 bytes is not a whole number of 4096-byte blocks, so the file's length and the space it
    // takes can differ.
    folder.write("file.txt", std::string(5000, 'x'));
    // A lone 0xE9 byte is not valid UTF-8, which gives one record a name that is only bytes.
    folder.write("caf\xE9", "");
    fs::create_directory(folder.file("sub"));
    fs::create_symlink("file.txt", folder.file("link"));
    for (bool privateSize : {false, true}) {
        scanner::DirectoryReader reader(privateSize);
        // Opened anew for each setting, so that the listing starts at the first entry again.
        const int fd = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) std::exit(1);
        std::vector<std::uint8_t> buffer(scanner::DirectoryReader::bufferSize);
        // The result counts records, not bytes. The bytes used have to be added up from the
        // records themselves.
        const int count = platform::getattrlistbulk(fd, reader.attributes(), buffer.data(), buffer.size(),
                                                    platform::attr::optionExtendedCommon);
        ::close(fd);
        // The folder was just given four entries, so a count of 0 is as much a failure as a
        // negative one.
        if (count <= 0) std::exit(1);
        // Each record starts with its own length, which leads to the next: lengths of 80 and 96
        // would put the end at 176. The length is copied out with memcpy, as a byte buffer should
        // not be read through an integer pointer.
        std::size_t used = 0;
        for (int i = 0; i < count; ++i) {
            std::uint32_t length;
            std::memcpy(&length, buffer.data() + used, 4);
            used += length;
        }
        // Only the bytes the records fill are kept; the zeros in the rest of the buffer would
        // follow them as a malformed record.
        seed("fuzz-directory-records", privateSize ? "folder-private-sizes" : "folder",
             std::string(reinterpret_cast<const char*>(buffer.data()), used));
    }
}

}  // namespace

// Returns 2 for a wrong call, while a writer that fails exits with 1 from where it stands, leaving
// the seeds written so far.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz-seeds <folder>\n";
        return 2;
    }
    // Has to come before the writers, which all store through it. Their order among themselves
    // does not matter, as none reads another's seeds.
    output = argv[1];
    snapshots();
    journals();
    helperMessages();
    propertyLists();
    desktopEntries();
    diskutilAnswers();
    catalog();
    systemFiles();
    directoryRecords();
    return 0;
}
