// The pages of device backups, Messages, Mail and installers over homes made in code (their
// property lists written by libplist on the disk), analysed with the shipped catalog or a small
// one: the file walk and the orders every page shares, backups split at six months by their own
// date or their folder's, attachments sorted by kind with only the largest listed, Mail's saved
// attachments and mailboxes with the catalog's notices, and installers with device software
// images offered one by one.

#include <gtest/gtest.h>

#include "app/hubs/tests/OwnFilesFixtures.h"
#include "support/Paths.h"

namespace app::own_files::apple_data_tests {
namespace {

// Every age in these tests is counted back from this fixed moment, so the six-month split and the
// expected dates come out the same on any day the tests run.
const support::Date now = support::Date::fromUnix(1'805'112'000);  // 2027-03-15 12:00 UTC
// The second value says whether the app has Full Disk Access. The two constants differ in nothing
// else, so a page that changes between them does so because of access.
const AppleDataInputs withAccess{{}, true, now, {}};
const AppleDataInputs withoutAccess{{}, false, now, {}};

// Makes a catalog rule with just what the pages read: an id, a group, paths and a removal method.
// The safety is fixed at caveat, which the device software rows are later expected to show.
rules::Rule rule(std::string id, std::string group, std::vector<std::string> paths,
                 rules::RuleRemoval::Method method = rules::RuleRemoval::Method::trash) {
    // The id is moved away here, so the title below has to be built from made.id; reading id after
    // this line would give an unspecified string.
    auto made = rules::testing::makeRule(std::move(id), std::move(paths), rules::Rule::Safety::caveat, method);
    made.group = std::move(group);
    made.title = made.id + " title";
    return made;
}

// ---- shared rows ----

TEST(OwnFilesRows, RegularFilesWalkFoldersLastSiblingFirst) {
    Home h;
    // Built as an ordinary file and then turned into a symlink, so its kind is the one thing that
    // can keep it out of the result.
    Entry link = rules::testing::file("top/link", 10);
    link.kind = node_model::NodeKind::symlink;
    // The entries mix files and subfolders on purpose: a.txt comes second here but first in the
    // result, while b and c keep the order in which they were given.
    h.analyse({rules::testing::file("top/sub/b", 1), rules::testing::file("top/a.txt", 1), link,
               rules::testing::file("top/sub/c", 1), rules::testing::file("top/s2/y", 1)},
              now);
    const auto builder = h.builder();
    std::vector<std::string> names;
    for (const NodeID file : builder.regularFiles(h.node("top"))) names.push_back(h.document->scan.tree.name(file));
    // The folder's own file first; of the two subfolders the later one is walked first; no link.
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "y", "b", "c"}));
    // Starting from a file gives an empty list, not the file itself, so a caller that may hold a
    // single file has to deal with that case.
    EXPECT_TRUE(builder.regularFiles(h.node("top/a.txt")).empty());
}

// Pages rely on both halves of this: rows of equal size must not change places between two builds
// of a page, and a page may ask for a group without first checking that it has members.
TEST(OwnFilesRows, LargestFirstIsStableAndGroupsAreNeverEmpty) {
    std::vector<HubRow> rows(3);
    rows[0].id = "first five";
    rows[0].bytes = 5;
    rows[1].id = "nine";
    rows[1].bytes = 9;
    rows[2].id = "second five";
    rows[2].bytes = 5;
    HubRow::sortLargestFirst(rows);
    // The two rows of 5 bytes keep their first order behind the 9; an unstable sort could swap
    // them.
    EXPECT_EQ(ids(rows), (std::vector<std::string>{"nine", "first five", "second five"}));

    // With no rows there is no group at all, rather than a heading with nothing under it.
    EXPECT_FALSE(HubBuilder::pageGroup("group:none", "None", {}));
    std::vector<HubRow> two(2);
    two[0].bytes = 3;
    two[1].bytes = 4;
    const auto group = HubBuilder::pageGroup("group:two", "Two", two);
    ASSERT_TRUE(group);
    // The group's size is added up from its rows, 3 + 4 = 7, and its detail is their count.
    EXPECT_EQ(group->bytes, 7u);
    EXPECT_EQ(group->detail, "2 items");
    EXPECT_EQ(group->children->size(), 2u);
    // A group is a heading: removal, safety and date belong to the rows inside it.
    EXPECT_FALSE(group->removal || group->safety || group->date);
}

// ---- device backups ----

struct Backup {
    // Folder name below backupRoot. The page falls back to it as the title when no device name can
    // be read.
    const char* folder;
    // Written to Info.plist as the backup's own date; without a value the key is left out.
    std::optional<double> lastBackupDaysAgo;
    // Becomes the folder's modification time. Without a value the time is 0, which the page is
    // expected to treat as no date.
    std::optional<double> folderDaysAgo;
    std::optional<std::string> deviceName;
    std::uint64_t size;
    // Writes an Info.plist that can't be parsed, in place of one made from the fields above. The
    // default lets the other table rows leave it out.
    bool garbledInfo = false;
};

const std::string backupRoot = "Library/Application Support/MobileSync/Backup/";

// Puts the property lists on the disk and gives the folders and their data to the analysis as
// entries. The lists themselves are not entries, so a backup's size on the page is exactly its
// size field.
void layOut(Home& h, const std::vector<Backup>& backups) {
    std::vector<Entry> entries;
    for (const auto& b : backups) {
        const std::string folder = backupRoot + b.folder;
        // Stays empty when the backup has neither a name nor a date, and then no property list is
        // written, as for D and E in the split test.
        PlistDictionary info;
        if (b.deviceName) info.emplace("Device Name", PlistValue{*b.deviceName});
        if (b.lastBackupDaysAgo)
            info.emplace("Last Backup Date",
                         PlistValue{platform::PlistDate{now.adding(-*b.lastBackupDaysAgo * day).sinceReferenceDate}});
        // Checked first, so a garbled list wins over any name or date in the same row. The text
        // starts with the marker of a binary property list, so the failure comes from what follows
        // it and not from an unknown format.
        if (b.garbledInfo)
            writeFile(h.path(folder + "/Info.plist"), "bplist00 this is no property list");
        else if (!info.empty()) {
            // Added after the test for an empty dictionary; set any earlier, they would give every
            // backup a property list and the cases without one would be lost.
            info.emplace("Product Type", PlistValue{std::string("iPhone15,2")});
            info.emplace("Product Version", PlistValue{std::string("17.5")});
            writeFile(h.path(folder + "/Info.plist"), binaryPlist(PlistValue{info}));
            // The encryption flag sits in a second list beside Info.plist, so "Encrypted" in a
            // row's detail shows that both files were read.
            writeFile(h.path(folder + "/Manifest.plist"),
                      binaryPlist(PlistValue{PlistDictionary{{"IsEncrypted", PlistValue{true}}}}));
        }
        // The folder needs an entry of its own because its date is what the page uses when the
        // backup has none.
        entries.push_back(
            rules::testing::dir(folder, 0, b.folderDaysAgo ? unixSeconds(now.adding(-*b.folderDaysAgo * day)) : 0));
        entries.push_back(rules::testing::file(folder + "/Snapshot/data", b.size));
    }
    h.analyse(entries, now);
}

TEST(BackupsPage, SplitAtSixMonthsByTheBackupsOwnDateOrItsFolders) {
    Home h;
    // A and G set the two dates against each other: A's folder changed yesterday but its backup is
    // 183 days old, so it is old; G's folder is a year old but its backup is 10 days old, so it is
    // recent. B and C stand at 181 and 182 days, both still recent.
    layOut(h, {
                  {"A", 183, 1, "Old Phone", 7000},
                  {"B", 181, std::nullopt, "New Pad", 6000},
                  {"C", 182, std::nullopt, "At The Cut", 5000},
                  {"D", std::nullopt, 365, std::nullopt, 4000},
                  {"E", std::nullopt, std::nullopt, std::nullopt, 3000},
                  {"F", std::nullopt, 10, std::nullopt, 2000, true},
                  {"G", 10, 365, "Backed Up Lately", 1000},
              });
    const HubPage page = h.builder().backupsPage(withAccess);
    // The old group leads although it is smaller, 7000 + 4000 = 11,000 bytes against 17,000: these
    // groups keep a fixed order and are not sorted by size.
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:old-backups", "group:recent-backups"}));
    EXPECT_EQ(page.rows[0].title, "Older Than Six Months");
    EXPECT_EQ(page.rows[1].title, "Updated in the Last Six Months");
    EXPECT_EQ(titles(*page.rows[0].children), (std::vector<std::string>{"Old Phone", "D"}));
    EXPECT_EQ(titles(*page.rows[1].children),
              (std::vector<std::string>{"New Pad", "At The Cut", "E", "F", "Backed Up Lately"}));
    EXPECT_EQ(page.rows[0].detail, "2 items");
    EXPECT_EQ(page.rows[1].bytes, 6000u + 5000 + 3000 + 2000 + 1000);

    const std::string oldNote =
        "Not updated on this computer for six months or more, so it may not match what's on the device now.";
    struct Expected {
        const char* title;
        std::optional<double> daysAgo;
        // True when the date came from the backup's own list, false when it is the folder's change
        // date or there is none.
        bool dateIsUse;
        bool noted;
        // Left empty where the detail is not checked; it does not mean that the row has none.
        std::optional<std::string> detail;
    };
    const std::string shortFolder = "~/" + backupRoot;
    const Expected expected[] = {
        {"Old Phone", 183, true, true, "iPhone15,2 \u00B7 iOS 17.5 \u00B7 Encrypted"},
        {"New Pad", 181, true, false, "iPhone15,2 \u00B7 iOS 17.5 \u00B7 Encrypted"},
        {"At The Cut", 182, true, false, {}},                  // exactly at the cut: recent
        {"D", 365, false, true, shortFolder + "D"},            // no backup date: the folder's change date
        {"E", std::nullopt, false, false, shortFolder + "E"},  // no date at all: recent
        {"F", 10, false, false, shortFolder + "F"},            // an unreadable list: name, path and folder date
        {"Backed Up Lately", 10, true, false, {}},             // its own date wins over an old folder
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.title);
        // The backups are children of the two groups, so the search has to look below the top
        // rows.
        const HubRow* row = findTitled(page.rows, e.title);
        ASSERT_TRUE(row);
        // The expected date is worked out with the same sum as in layOut, so it also shows that
        // the date survives being written to the property list and read back.
        EXPECT_EQ(row->date, e.daysAgo ? std::optional(now.adding(-*e.daysAgo * day)) : std::nullopt);
        EXPECT_EQ(row->dateIsUse, e.dateIsUse);
        // The note goes with the old group, whichever date put the backup there: D has it through
        // its folder's date, while E, with no date, does not.
        EXPECT_EQ(row->note, e.noted ? std::optional(oldNote) : std::nullopt);
        if (e.detail) {
            EXPECT_EQ(row->detail, e.detail);
        }
        EXPECT_TRUE(row->id.starts_with("item:"));
        EXPECT_EQ(row->safety, rules::Rule::Safety::review);
        ASSERT_TRUE(row->removal);
        EXPECT_EQ(row->ruleID, "apple-apps.iphone.backups");
    }
    EXPECT_EQ(page.useDate, HubPage::UseDate::backedUp);
    EXPECT_TRUE(page.offersRemoval);
    EXPECT_TRUE(page.notices.empty() && page.actions.empty());
}

// Access is asked for when two things hold together: no backup was found and the app lacks access.
// One backup found is enough to drop the request.
TEST(BackupsPage, GroupsAndAccessByWhatWasFound) {
    struct Case {
        const char* what;
        std::vector<Backup> backups;
        AppleDataInputs inputs;
        std::vector<std::string> groups;
        bool asksForAccess;
    };
    const Case cases[] = {
        {"only recent backups", {{"R", 5, std::nullopt, "Phone", 10}}, withAccess, {"group:recent-backups"}, false},
        {"only old backups", {{"O", 400, std::nullopt, "Phone", 10}}, withAccess, {"group:old-backups"}, false},
        {"none, without access", {}, withoutAccess, {}, true},
        {"none, with access", {}, withAccess, {}, false},
        {"backups without access",
         {{"R", 5, std::nullopt, "Phone", 10}},
         withoutAccess,
         {"group:recent-backups"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so no folder or property list of an earlier case is left on
        // the disk.
        Home h;
        layOut(h, c.backups);
        const HubPage page = h.builder().backupsPage(c.inputs);
        EXPECT_EQ(ids(page.rows), c.groups);
        EXPECT_EQ(page.needsAccess.has_value(), c.asksForAccess);
        // The empty texts are set in every case, also when there are rows, so whether there is
        // anything to list has to be read from the rows.
        EXPECT_EQ(page.emptyTitle, "No Backups");
        EXPECT_EQ(page.emptyText, "No iPhone or iPad backups are stored on this computer.");
    }
}

// ---- Messages ----

const std::string attachments = "Library/Messages/Attachments/";

// A group's count and size cover every file, while its list stops at fifty, so the numbers must be
// taken before the list is cut.
TEST(MessagesPage, KindsCountEveryFileAndListTheFiftyLargest) {
    Home h;
    std::vector<Entry> entries;
    std::uint64_t photoBytes = 0;
    // Sizes run from 1000 to 1119, all different, so the order is fully determined. Each photo has
    // a folder of its own under one of seven parents, so the page has to gather them across the
    // whole tree.
    for (int i = 0; i < 120; ++i) {
        const std::uint64_t size = 1000 + static_cast<std::uint64_t>(i);
        photoBytes += size;
        entries.push_back(rules::testing::file(
            attachments + std::to_string(i % 7) + "/" + std::to_string(i) + "/IMG_" + std::to_string(i) + ".jpg",
            size));
    }
    for (int i = 0; i < 3; ++i)
        entries.push_back(rules::testing::file(attachments + "a/voice" + std::to_string(i) + ".mp3", 50'000));
    h.analyse(entries, now);
    const HubPage page = h.builder().messagesPage(withAccess);

    // Audio (150,000 bytes) is larger than all 120 photos (127,140 bytes) and comes first.
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:audio", "group:photos"}));
    const HubRow& audio = page.rows[0];
    const HubRow& photos = page.rows[1];
    EXPECT_EQ(audio.title, "Audio");
    EXPECT_EQ(audio.detail, "3 files");
    EXPECT_EQ(audio.bytes, 150'000u);
    EXPECT_EQ(photos.title, "Photos");
    EXPECT_EQ(photos.detail, "120 files");
    EXPECT_EQ(photos.bytes, photoBytes);
    // The fifty largest are 1119 down to 1070 bytes, that is IMG_119 to IMG_70.
    ASSERT_EQ(photos.children->size(), 50u);
    EXPECT_EQ(photos.children->front().title, "IMG_119.jpg");
    EXPECT_EQ(photos.children->back().title, "IMG_70.jpg");
    // Looks at groups and files alike: the page lists attachments and offers none for removal, and
    // sends the user to Messages through its notice instead.
    for (const HubRow* row : HubRow::flattenAll(page.rows)) EXPECT_FALSE(row->removal) << row->id;
    const HubRow& file = photos.children->front();
    // The id carries the file's node number. The path has folder 0 because 119 is 17 times 7,
    // which leaves no remainder.
    EXPECT_EQ(file.id, "file:" + std::to_string(h.node(attachments + "0/119/IMG_119.jpg").value));
    EXPECT_EQ(file.ruleID, "apple-apps.messages.attachments");
    EXPECT_TRUE(file.detail && !file.detail->empty());  // the type's description
    EXPECT_FALSE(file.safety || file.children);
    EXPECT_FALSE(page.offersRemoval);

    // The texts are compared with the shipped rule instead of being written out here, so the
    // catalog's wording can change without breaking the test. The rule must keep its instructions,
    // which are read below without a check.
    const auto rule = testing::realCatalog().rule("apple-apps.messages.attachments");
    EXPECT_EQ(page.summary, rule->explanation.shortText);
    ASSERT_EQ(page.notices.size(), 2u);
    EXPECT_EQ(page.notices[0].id, "messages-steps");
    EXPECT_EQ(page.notices[0].text, *rule->removal.instructions);
    EXPECT_EQ(page.notices[0].action, HubNotice::Action(HubNotice::OpenApp{"com.apple.MobileSMS", "Open Messages"}));
    EXPECT_EQ(page.notices[1].id, "messages-icloud");
    EXPECT_EQ(page.notices[1].text, rule->sideEffects);
    EXPECT_EQ(page.notices[1].symbol, "icloud");
}

// The files are entries without content, so the name is all there is to go by. Upper case counts
// too, as film.MP4 shows, and a name with no extension or an unknown one goes to the other kind.
TEST(MessagesPage, KindsByTheNamesExtensionOnly) {
    struct Case {
        const char* name;
        const char* group;
        // Whether the row has a type description. This is separate from the group: doc.pdf is in
        // the other kind and still has one.
        bool described;
    };
    const Case cases[] = {
        {"clip.mov", "group:videos", true},    {"film.MP4", "group:videos", true}, {"pic.png", "group:photos", true},
        {"voice.m4a", "group:audio", true},    {"doc.pdf", "group:other", true},   {"README", "group:other", false},
        {"blob.zzqqxx", "group:other", false},
    };
    Home h;
    std::vector<Entry> entries;
    for (const auto& c : cases) entries.push_back(rules::testing::file(attachments + "x/" + c.name, 100));
    h.analyse(entries, now);
    const HubPage page = h.builder().messagesPage(withAccess);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HubRow* group = findRow(page.rows, c.group);
        ASSERT_TRUE(group);
        const auto members = titles(*group->children);
        EXPECT_NE(std::find(members.begin(), members.end(), c.name), members.end());
        EXPECT_EQ(findTitled(page.rows, c.name)->detail.has_value(), c.described);
    }
    // Equal sizes: the kinds stand in their own order.
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:other", "group:videos", "group:photos", "group:audio"}));
}

TEST(MessagesPage, WithoutTheRuleOrTheFiles) {
    Home empty;
    empty.analyse({}, now);
    const HubPage noFiles = empty.builder().messagesPage(withoutAccess);
    EXPECT_TRUE(noFiles.rows.empty());
    EXPECT_EQ(noFiles.needsAccess, "Without Full Disk Access, the app can't see Messages attachments.");
    ASSERT_FALSE(noFiles.notices.empty());
    // The notices come from the rule and not from the files, so they are there on an empty page
    // too.
    EXPECT_EQ(noFiles.notices.back().id, "messages-icloud");
    EXPECT_EQ(empty.builder().messagesPage(withAccess).needsAccess, std::nullopt);

    // A catalog without the Messages rule: the bare page, even without access.
    Home other;
    // An attachment is there to be found, so the bare page below is due to the absent rule and not
    // to an empty home.
    other.analyse({rules::testing::file(attachments + "a.jpg", 10)}, now,
                  rules::testing::makeCatalog({rule("other.rule", "g", {"~/x"})}));
    const HubPage bare = other.builder().messagesPage(withoutAccess);
    EXPECT_TRUE(bare.rows.empty() && bare.notices.empty() && bare.summary.empty());
    // With no rule the page has nothing that access could reveal, so it doesn't ask for it.
    EXPECT_FALSE(bare.needsAccess);
    EXPECT_EQ(bare.emptyTitle, "No Attachments");
    EXPECT_EQ(bare.emptyText, "The last scan found no Messages attachments on this computer.");
}

// ---- Mail ----

const std::string mailDownloads = "Library/Containers/com.apple.mail/Data/Library/Mail Downloads/";

// Puts all the files in one folder, ABC-1, which the downloads rule matches as a single item.
// Sizes rise by one byte from 100, so the largest is the last one made.
std::vector<Entry> savedAttachments(int count) {
    std::vector<Entry> entries;
    for (int i = 0; i < count; ++i)
        entries.push_back(rules::testing::file(mailDownloads + "ABC-1/part" + std::to_string(i) + ".pdf",
                                               100 + static_cast<std::uint64_t>(i)));
    return entries;
}

TEST(MailPage, SavedAttachmentsListThirtyAndMailboxesFollow) {
    Home h;
    // One more than the page lists, so exactly one file, the 100-byte part0.pdf, has to drop out.
    auto entries = savedAttachments(31);
    entries.push_back(rules::testing::file("Library/Mail/V10/INBOX.mbox/1.emlx", 5000));
    h.analyse(entries, now);
    const HubPage page = h.builder().mailPage(withAccess);
    // The mailbox is larger, 5000 bytes against 3565, and still comes second: the order of these
    // groups is fixed.
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:mail-downloads", "group:mailboxes"}));
    EXPECT_EQ(page.rows[0].title, "Saved Attachments");
    EXPECT_EQ(page.rows[0].detail, "1 item");
    const HubRow& saved = page.rows[0].children->front();
    // Removal belongs to the whole folder. The files below it are there to show what is inside and
    // carry no removal of their own.
    EXPECT_TRUE(saved.removal);
    ASSERT_EQ(saved.children->size(), 30u);
    EXPECT_EQ(saved.children->front().title, "part30.pdf");
    EXPECT_EQ(saved.children->back().title, "part1.pdf");
    // Sizes are 100 to 130, so 31 times 100 plus the sum of 0 to 30, which is 465, gives 3565.
    // Adding up the thirty listed rows would give 100 less.
    EXPECT_EQ(saved.bytes, 31u * 100 + 465);  // the whole item, also the file not listed
    for (const HubRow& file : *saved.children) {
        EXPECT_TRUE(file.id.starts_with("file:"));
        EXPECT_EQ(file.ruleID, "apple-apps.mail.downloads");
        EXPECT_FALSE(file.removal);
    }
    const HubRow& mailbox = page.rows[1].children->front();
    EXPECT_EQ(mailbox.title, testing::realCatalog().rule("apple-apps.mail.mailboxes")->title);
    EXPECT_EQ(mailbox.detail, "~/Library/Mail/V10");
    EXPECT_EQ(page.rows[1].detail, "1 item");

    ASSERT_EQ(page.notices.size(), 2u);
    EXPECT_EQ(page.notices[0].id, "mail-steps");
    EXPECT_EQ(page.notices[0].action, HubNotice::Action(HubNotice::OpenApp{"com.apple.mail", "Open Mail"}));
    EXPECT_EQ(page.notices[1].id, "mail-server");
    // Unlike the other pages here, this one sets no empty texts of its own.
    EXPECT_FALSE(page.emptyTitle || page.emptyText);
    EXPECT_TRUE(page.offersRemoval);
}

TEST(MailPage, MailboxesRuleWithoutStepsAndAccess) {
    // Saved attachments only, and a mailboxes rule without steps: one group, no notices at all.
    auto downloads = rule("apple-apps.mail.downloads", "mail", {"~/" + mailDownloads + "*"});
    // Removed by hand but with no instructions, so there is nothing to make a notice from.
    auto mailboxes =
        rule("apple-apps.mail.mailboxes", "mail", {"~/Library/Mail/V*"}, rules::RuleRemoval::Method::manual);
    Home h;
    h.analyse(savedAttachments(2), now, rules::testing::makeCatalog({downloads, mailboxes}));
    const HubPage page = h.builder().mailPage(withoutAccess);
    EXPECT_EQ(ids(page.rows), (std::vector<std::string>{"group:mail-downloads"}));
    EXPECT_TRUE(page.notices.empty());
    EXPECT_FALSE(page.needsAccess);  // there are rows

    Home empty;
    empty.analyse({}, now);
    EXPECT_EQ(empty.builder().mailPage(withoutAccess).needsAccess,
              "Without Full Disk Access, the app can't see Mail's folders.");
    EXPECT_FALSE(empty.builder().mailPage(withAccess).needsAccess);
}

// ---- installers ----

rules::RuleCatalog installerCatalog() {
    auto systemInstallers =
        rule("system-data.macos.installers", "macos-installers", {"~/Applications/Install macOS *.app"});
    // An .app is a folder on the disk, so this rule has to match directories.
    systemInstallers.match.kind = rules::RuleMatchOptions::Kind::directory;
    auto updates = rule("system-data.macos.software-update-downloads", "pending-updates", {"~/Updates/*"},
                        rules::RuleRemoval::Method::manual);
    // Shown as the note on the update's row, since the app doesn't remove this item itself.
    updates.removal.instructions = "Install the update in Settings.";
    // The two iphone-ipad rules end up in one group on the page, device software, so that a folder
    // taken whole and a folder split into images can be seen side by side.
    return rules::testing::makeCatalog({
        systemInstallers,
        rule("apple-apps.iphone.software-updates", "iphone-ipad", {"~/Library/iTunes/iPhone Software Updates"}),
        rule("apple-apps.configurator.firmware-cache", "iphone-ipad", {"~/Library/Firmware"}),
        rule("downloads.folder.installers", "downloaded-files", {"~/Downloads/*.deb"}),
        updates,
    });
}

// Follows one catalog through all four groups. The firmware folder is a single item of its rule,
// yet the page splits it so that each image can be removed alone.
TEST(InstallersPage, FourGroupsWithImagesAsParts) {
    Home h;
    // This one installer has a list on the disk and so shows its version; the other has none and
    // shows its path.
    writeFile(h.path("Applications/Install macOS Sonoma.app/Contents/Info.plist"),
              binaryPlist(PlistValue{PlistDictionary{{"DTPlatformVersion", PlistValue{std::string("14.5")}}}}));
    h.analyse(
        {
            rules::testing::file("Applications/Install macOS Sonoma.app/Contents/Info.plist", 9000),
            rules::testing::file("Applications/Install macOS Old.app/Contents/x", 8000),
            rules::testing::file("Library/Firmware/iPhone15,2_17.5_21F79_Restore.ipsw", 3000, 1000),
            rules::testing::file("Library/Firmware/sub/iPad_64bit_TouchID_ASTC_17.5_21F79_Restore.IPSW", 2500),
            rules::testing::file("Library/Firmware/notes.txt", 100),
            rules::testing::file("Library/Firmware/custom.ipsw", 50),
            rules::testing::file("Library/iTunes/iPhone Software Updates/readme.txt", 60),
            rules::testing::file("Downloads/tool_1.0_amd64.deb", 400),
            rules::testing::file("Updates/052-12345/x", 70),
        },
        now, installerCatalog());
    const HubPage page = h.builder().installersPage();
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:macos-installers", "group:device-software",
                                                        "group:downloaded-installers", "group:pending-updates"}));

    const auto& installers = *page.rows[0].children;
    EXPECT_EQ(titles(installers), (std::vector<std::string>{"Install macOS Sonoma", "Install macOS Old"}));
    EXPECT_EQ(installers[0].detail, "Version 14.5");
    EXPECT_EQ(installers[1].detail, "~/Applications/Install macOS Old.app");

    const auto& software = *page.rows[1].children;
    // Takes the first item without a check, so the layout above must give each of these two rules
    // a match.
    const std::int64_t firmware =
        h.document->itemsForRule("apple-apps.configurator.firmware-cache", SizeMode::allocated)[0];
    const std::int64_t updates = h.document->itemsForRule("apple-apps.iphone.software-updates", SizeMode::allocated)[0];
    const NodeID phone = h.node("Library/Firmware/iPhone15,2_17.5_21F79_Restore.ipsw");
    const NodeID pad = h.node("Library/Firmware/sub/iPad_64bit_TouchID_ASTC_17.5_21F79_Restore.IPSW");
    const NodeID custom = h.node("Library/Firmware/custom.ipsw");
    // A part's id joins the item and the file's node, which keeps images of the same folder apart.
    auto part = [&](NodeID node) { return "part:" + std::to_string(firmware) + ":" + std::to_string(node.value); };
    // The folder without images is one row; the images are parts in walk order, no text file.
    EXPECT_EQ(ids(software),
              (std::vector<std::string>{"item:" + std::to_string(updates), part(phone), part(custom), part(pad)}));
    EXPECT_EQ(page.rows[1].detail, "4 items");
    // 5610 bytes: the updates folder whole, and from the firmware folder the images alone. The 100
    // bytes of notes.txt are not counted, because no row stands for them.
    EXPECT_EQ(page.rows[1].bytes, 60u + 3000 + 50 + 2500);
    const HubRow& phoneRow = software[1];
    EXPECT_EQ(phoneRow.title, "iPhone15,2_17.5_21F79_Restore.ipsw");
    // Version and build are read from the file name, and the device at its start decides between
    // iOS and iPadOS.
    EXPECT_EQ(phoneRow.detail, "iOS 17.5 (21F79)");
    EXPECT_EQ(phoneRow.date, support::Date::fromUnix(1000));
    EXPECT_EQ(phoneRow.bytes, 3000u);
    // The removal names the item, the node and the file name, so it covers this one image and
    // leaves the rest of the folder in place.
    EXPECT_EQ(phoneRow.removal,
              (HubRemoval{cleanup::CleanupPart{firmware, phone, "iPhone15,2_17.5_21F79_Restore.ipsw"}}));
    EXPECT_EQ(phoneRow.ruleID, "apple-apps.configurator.firmware-cache");
    EXPECT_EQ(phoneRow.safety, rules::Rule::Safety::caveat);
    // Its extension is in capitals and it lies in a subfolder, and it is still recognised as an
    // image.
    EXPECT_EQ(software[3].detail, "iPadOS 17.5 (21F79)");
    EXPECT_EQ(software[2].detail, "apple-apps.configurator.firmware-cache title");  // a name that doesn't parse

    const HubRow& downloaded = page.rows[2].children->front();
    EXPECT_EQ(downloaded.title, "tool_1.0_amd64.deb");
    EXPECT_EQ(downloaded.detail, "~/Downloads/tool_1.0_amd64.deb");
    EXPECT_EQ(page.rows[3].title, "System Updates");
    EXPECT_EQ(page.rows[3].children->front().note, "Install the update in Settings.");
    EXPECT_EQ(page.summary,
              "System installers, installers in your Downloads folder, and software for updating or restoring iPhones "
              "and iPads. Most can be downloaded again if you need them.");
}

TEST(InstallersPage, DownloadsOnlyOrNothing) {
    Home downloads;
    downloads.analyse({rules::testing::file("Downloads/tool_1.0_amd64.deb", 400),
                       rules::testing::file("Downloads/App-1.2-x86_64.AppImage", 900)},
                      now);
    const HubPage page = downloads.builder().installersPage();
    ASSERT_EQ(ids(page.rows), (std::vector<std::string>{"group:downloaded-installers"}));
    // Largest first: the 900-byte AppImage leads although it was entered after the package of 400.
    EXPECT_EQ(titles(*page.rows[0].children),
              (std::vector<std::string>{"App-1.2-x86_64.AppImage", "tool_1.0_amd64.deb"}));
    // A home without the Mac's kinds is told only of its own.
    EXPECT_EQ(page.summary, "Installers in your Downloads folder. Most can be downloaded again if you need them.");

    Home nothing;
    nothing.analyse({rules::testing::file("Documents/a.txt", 10)}, now);
    const HubPage empty = nothing.builder().installersPage();
    EXPECT_TRUE(empty.rows.empty());
    EXPECT_EQ(empty.emptyTitle, "No Installers");
    EXPECT_EQ(empty.emptyText, "The last scan found no installers or device software on this computer.");
    // The page takes no access input, so even when it is empty it has nothing to ask for.
    EXPECT_FALSE(empty.needsAccess);
    EXPECT_TRUE(empty.offersRemoval);
}

}  // namespace
}  // namespace app::own_files::apple_data_tests
