/*
 * Tests how application identities and launchd jobs are read from disk, compared and stored as
 * JSON. The reading tests build bundles in a temporary folder, pass them through
 * AppIdentity::read, with injected sources where owner, restriction or signature matters, and
 * compare the resulting fields. The signature tests plug in the fixture backend, whose read
 * counter shows whether it was consulted. The last test looks at the symbols of built binaries to
 * check that this backend is not linked into them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <unordered_set>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/testing/FixtureCodeSignature.h"
#include "app-evidence/tests/Fixtures.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/TempFolder.h"

namespace app_evidence {
namespace {

using fixtures::Json;
using support::testing::TempFolder;
using testing::FixtureCodeSignature;

// Sources whose effective user is the one running the test, and so the owner of the files it
// creates. A bundle read with them counts as not owned by another user.
IdentitySources ownUser() {
    IdentitySources sources;
    sources.effectiveUser = ::geteuid();
    return sources;
}

// ---- reading bundles ----

TEST(AppIdentityRead, ReadsABundleInBothPlistFormats) {
    TempFolder folder;
    // Both rounds share one folder, so each format gets its own bundle name, which
    // bundleFileName() must give back below.
    for (bool binary : {false, true}) {
        const auto bundle = folder.file(binary ? "Binary.app" : "Xml.app");
        fixtures::makeBundle(bundle,
                             {{"CFBundleIdentifier", "com.example.app"},
                              {"CFBundleDisplayName", "Example"},
                              {"CFBundleShortVersionString", ""},
                              {"CFBundleExecutable", "example"}},
                             binary);
        // The second argument asks for the signature; false leaves it unread.
        auto identity = AppIdentity::read(bundle, false, ownUser());
        ASSERT_TRUE(identity) << bundle;
        EXPECT_EQ(identity->path, bundle);
        EXPECT_EQ(identity->bundleID, "com.example.app");
        EXPECT_EQ(identity->name, "Example");
        EXPECT_EQ(identity->version, "");  // an empty version is kept
        EXPECT_EQ(identity->executableName, "example");
        EXPECT_FALSE(identity->isFromAppStore);
        EXPECT_FALSE(identity->isProtectedByMacOS);
        EXPECT_FALSE(identity->isOwnedByAnotherUser);
        EXPECT_EQ(identity->bundleFileName(), binary ? "Binary.app" : "Xml.app");
    }
}

// The display name comes first, then CFBundleName, then the file name. An empty display name or
// one of the wrong type is passed over, so 3 followed by "Bar" gives "Bar". Only the exact suffix
// ".app" is cut from a file name: "Foo.app" gives "Foo", while "Foo.APP" and "Foo.bundle" stay
// whole.
TEST(AppIdentityRead, NameFallsBackThroughTheKeysToTheFileName) {
    TempFolder folder;
    const struct {
        const char* bundle;
        Json info;
        const char* name;
    } cases[] = {
        {"A.app", {{"CFBundleIdentifier", "a.b.c"}, {"CFBundleDisplayName", ""}, {"CFBundleName", "Foo"}}, "Foo"},
        {"Foo.app", {{"CFBundleIdentifier", "a.b.c"}}, "Foo"},
        {"Foo.bundle", {{"CFBundleIdentifier", "a.b.c"}}, "Foo.bundle"},
        {"Foo.APP", {{"CFBundleIdentifier", "a.b.c"}}, "Foo.APP"},
        {"B.app", {{"CFBundleIdentifier", "a.b.c"}, {"CFBundleDisplayName", 3}, {"CFBundleName", "Bar"}}, "Bar"},
    };
    for (const auto& c : cases) {
        auto identity = AppIdentity::read(fixtures::makeBundle(folder.file(c.bundle), c.info), false);
        ASSERT_TRUE(identity) << c.bundle;
        EXPECT_EQ(identity->name, c.name) << c.bundle;
    }
}

// Each name in the loop stands for one way to fail: an identifier that is empty, absent or a
// number, a plist that is garbage, absent or a link, and a bundle that is a link, a plain file or
// not there at all.
TEST(AppIdentityRead, NoIdentityWithoutAUsableBundle) {
    TempFolder folder;
    fixtures::makeBundle(folder.file("Empty.app"), {{"CFBundleIdentifier", ""}});
    fixtures::makeBundle(folder.file("Missing.app"), {{"CFBundleName", "x"}});
    fixtures::makeBundle(folder.file("Number.app"), {{"CFBundleIdentifier", 42}});
    fixtures::writeFile(folder.file("Garbage.app/Contents/Info.plist"), "<?xml garbage");
    std::filesystem::create_directories(folder.file("NoPlist.app/Contents"));
    fixtures::makeBundle(folder.file("Real.app"), {{"CFBundleIdentifier", "com.example.real"}});
    // The target is a bundle that reads well, as the last check shows, so the refusal can only
    // come from the link itself.
    ASSERT_EQ(::symlink(folder.file("Real.app").c_str(), folder.file("Link.app").c_str()), 0);
    fixtures::writeFile(folder.file("File.app"), "");
    // An Info.plist that is a link is not read.
    std::filesystem::create_directories(folder.file("PlistLink.app/Contents"));
    ASSERT_EQ(::symlink(folder.file("Real.app/Contents/Info.plist").c_str(),
                        folder.file("PlistLink.app/Contents/Info.plist").c_str()),
              0);
    for (const char* name : {"Empty.app", "Missing.app", "Number.app", "Garbage.app", "NoPlist.app", "Link.app",
                             "File.app", "PlistLink.app", "Absent.app"})
        EXPECT_FALSE(AppIdentity::read(folder.file(name), true)) << name;
    // Shows that the same setup gives an identity when nothing is wrong, so the refusals above are
    // not caused by the fixtures or by asking for the signature.
    EXPECT_TRUE(AppIdentity::read(folder.file("Real.app"), true));
}

TEST(AppIdentityRead, HelpersAreTheNestedBundlesOfOtherIdentifiers) {
    TempFolder folder;
    const auto bundle = fixtures::makeBundle(folder.file("Foo.app"), {{"CFBundleIdentifier", "com.example.app"}});
    const auto contents = bundle + "/Contents";
    // Takes a Json value instead of a string so that Bad.app can be given a number as its
    // identifier.
    auto helper = [&](const std::string& relative, const Json& identifier) {
        fixtures::makeBundle(contents + "/" + relative, {{"CFBundleIdentifier", identifier}});
    };
    helper("Library/LoginItems/Login.app", "com.example.login");
    helper("Library/LoginItems/Agent.app", "com.example.app.agent");  // nested: the app's own
    helper("XPCServices/Service.xpc", "COM.EXAMPLE.APP");             // the app's own identifier
    helper("PlugIns/Share.appex", "com.example.share");
    helper("PlugIns/NotABundle.plugin", "com.example.plugin");  // suffix not taken
    helper("Helpers/Again.app", "com.example.login");           // found twice: listed once
    helper("Helpers/Bad.app", 7);
    // System extensions are taken from LaunchServices as well as from SystemExtensions.
    helper("Library/LaunchServices/Tool.systemextension", "com.example.tool");
    helper("Library/SystemExtensions/Ext.systemextension", "com.other.ext");
    // The search does not go on into the helper folders of a nested bundle: Inner.app lies within
    // Deep.app, which has no Info.plist itself, and Inner's identifier is absent from the expected
    // list.
    helper("Library/LoginItems/Deep.app/Contents/Library/LoginItems/Inner.app", "com.example.inner");

    auto identity = AppIdentity::read(bundle, false);
    ASSERT_TRUE(identity);
    // Ten bundles leave four identifiers: two belong to the app itself, one has a suffix that is
    // not taken, one repeats an earlier identifier, one has a number for its identifier and one
    // lies too deep.
    EXPECT_EQ(identity->helperBundleIDs, (std::vector<std::string>{"com.example.login", "com.example.share",
                                                                   "com.example.tool", "com.other.ext"}));
    // The app's own identifier comes first, followed by the helpers in the order they have above.
    EXPECT_EQ(identity->allBundleIDs(),
              (std::vector<std::string>{"com.example.app", "com.example.login", "com.example.share", "com.example.tool",
                                        "com.other.ext"}));
}

// The folder alone decides whether a job is a daemon, since these plists say nothing about it.
// Agents come before daemons, and a.plist comes before b.plist although it is written later, so
// the result does not follow the order of creation. A plist without a label gives no job, and
// c.PLIST is left out because the suffix must be in lower case.
TEST(AppIdentityRead, BundledJobsComeFromTheLaunchFolders) {
    TempFolder folder;
    const auto bundle = fixtures::makeBundle(folder.file("Foo.app"), {{"CFBundleIdentifier", "com.example.app"}});
    const auto library = bundle + "/Contents/Library";
    fixtures::writePlist(library + "/LaunchAgents/b.plist", {{"Label", "com.example.agent.b"}});
    // Written as binary while its neighbours are XML, so jobs must be readable in both formats.
    fixtures::writePlist(library + "/LaunchAgents/a.plist", {{"Label", "com.example.agent.a"}}, true);
    fixtures::writePlist(library + "/LaunchAgents/nolabel.plist", {{"Program", "/bin/true"}});
    fixtures::writePlist(library + "/LaunchAgents/c.PLIST", {{"Label", "com.example.agent.c"}});
    fixtures::writePlist(library + "/LaunchDaemons/d.plist", {{"Label", "com.example.daemon"}});
    auto identity = AppIdentity::read(bundle, false);
    ASSERT_TRUE(identity);
    const std::vector<AppIdentity::BundledJob> expected{
        {"com.example.agent.a", false}, {"com.example.agent.b", false}, {"com.example.daemon", true}};
    EXPECT_EQ(identity->bundledJobs, expected);
}

TEST(AppIdentityRead, ReceiptProtectionAndOwner) {
    TempFolder folder;
    const auto bundle = fixtures::makeBundle(folder.file("Foo.app"), {{"CFBundleIdentifier", "com.example.app"}});
    // The presence of this entry is what marks an App Store copy; an empty plain file is enough.
    fixtures::writeFile(bundle + "/Contents/_MASReceipt", "");

    IdentitySources restricted = ownUser();
    // The answer is true for the bundle's own path alone, so the check below passes only if the
    // reader asks about the bundle folder itself and not just about something inside it.
    restricted.isRestricted = [&](const std::string& path) { return path == bundle; };
    auto identity = AppIdentity::read(bundle, false, restricted);
    ASSERT_TRUE(identity);
    EXPECT_TRUE(identity->isFromAppStore);
    EXPECT_TRUE(identity->isProtectedByMacOS);
    EXPECT_FALSE(identity->isOwnedByAnotherUser);

    IdentitySources otherUser;
    // An id one above the real one makes the test's own files look foreign without changing their
    // owner. These sources also leave isRestricted at its default, with which the bundle counts as
    // unprotected.
    otherUser.effectiveUser = ::geteuid() + 1;
    identity = AppIdentity::read(bundle, false, otherUser);
    ASSERT_TRUE(identity);
    EXPECT_FALSE(identity->isProtectedByMacOS);
    EXPECT_TRUE(identity->isOwnedByAnotherUser);
}

TEST(AppIdentitySignature, ReadOnlyWhenAsked) {
    TempFolder folder;
    FixtureCodeSignature signatures;
    IdentitySources sources = ownUser();
    // Only the address is stored, so the backend has to outlive the sources; declaring it first
    // sees to that.
    sources.codeSignature = &signatures;
    const auto bundle = fixtures::makeBundle(folder.file("Foo.app"), {{"CFBundleIdentifier", "com.example.app"}});
    FixtureCodeSignature::write(bundle, R"J({"teamID": "ABCDE12345", "groups": ["group.com.example"],
        "certificates": ["Developer ID Application: Example Corp (ABCDE12345)", "Developer ID Certification Authority"],
        "valid": true, "developerID": true})J");

    auto unsigned_ = AppIdentity::read(bundle, false, sources);
    ASSERT_TRUE(unsigned_);
    // A count of zero proves that the backend was not consulted at all, not merely that its answer
    // was dropped. The check has to stand before the first read that asks for the signature.
    EXPECT_EQ(signatures.reads(), 0);
    EXPECT_FALSE(unsigned_->teamID);
    EXPECT_FALSE(unsigned_->signer);
    EXPECT_TRUE(unsigned_->groupIDs.empty());

    auto signed_ = AppIdentity::read(bundle, true, sources);
    ASSERT_TRUE(signed_);
    EXPECT_EQ(signed_->teamID, "ABCDE12345");
    // Of the two certificates the first decides the signer: "Developer ID Application: Example
    // Corp (ABCDE12345)" loses the part up to the colon and the team in parentheses, which leaves
    // "Example Corp".
    EXPECT_EQ(signed_->signer, AppIdentity::Signer::developer("Example Corp"));
    EXPECT_EQ(signed_->groupIDs, (std::vector<std::string>{"group.com.example"}));

    EXPECT_TRUE(AppIdentity::isSignedByTeam(bundle, "ABCDE12345", signatures));
    EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "ZZZZZ99999", signatures));
    // Taken after the two well-formed teams, because those may reach the backend. The next three
    // are refused on their form alone: lower-case letters, nine characters instead of ten, and a
    // trailing space.
    const int before = signatures.reads();
    EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "abcde12345", signatures));
    EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "ABCDE1234", signatures));
    EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "ABCDE12345 ", signatures));
    EXPECT_EQ(signatures.reads(), before);  // refused without touching the bundle
    EXPECT_EQ(AppIdentity::teamIdentifier(bundle, signatures), "ABCDE12345");

    // The system's signatures on this platform: unsigned.
    EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "ABCDE12345"));
    EXPECT_FALSE(AppIdentity::teamIdentifier(bundle));
    // Default facts mean no team, no groups and no signer, the same as for a bundle without a
    // signature.
    EXPECT_EQ(AppIdentity::readSignature(bundle), AppIdentity::SignatureFacts{});
}

TEST(AppIdentitySignature, PartialSigningInformation) {
    TempFolder folder;
    FixtureCodeSignature signatures;
    // The expected facts are given in the order team, groups, signer. Each sidecar lacks
    // something, and whatever is missing or malformed must come out as absent without spoiling the
    // rest.
    const struct {
        const char* json;
        AppIdentity::SignatureFacts expected;
    } cases[] = {
        {R"({})", {}},                     // ad hoc: no signer, no team
        {R"({"groups": "group.x"})", {}},  // not a list
        {R"({"groups": ["a", 1]})", {}},   // not a list of strings
        {R"({"certificates": ["Software Signing"]})", {std::nullopt, {}, AppIdentity::Signer::apple()}},
        {R"({"teamID": "ABCDE12345", "developerID": false})", {"ABCDE12345", {}, std::nullopt}},
    };
    for (const auto& c : cases) {
        const auto bundle = folder.file("Foo.app");
        // The same path is used for each case; writing truncates the old sidecar, so nothing
        // carries over from the case before. The folder holds no Info.plist, which readSignature
        // does not need.
        FixtureCodeSignature::write(bundle, c.json);
        EXPECT_EQ(AppIdentity::readSignature(bundle, signatures), c.expected) << c.json;
        // In none of the cases are "valid" and "developerID" both true, so even the last one,
        // which names the right team, is refused.
        EXPECT_FALSE(AppIdentity::isSignedByTeam(bundle, "ABCDE12345", signatures)) << c.json;
    }
}

TEST(AppIdentitySigner, FromSubjectSummary) {
    using S = AppIdentity::Signer;
    // Known summaries of Apple's own certificates are matched first and with their exact case, so
    // "software signing" is taken for a developer's name. Other summaries lose the part up to the
    // first ": " and then a closing group in parentheses: "A: B: C (X) (Y)" becomes "B: C (X) (Y)"
    // and then "B: C (X)". A parenthesis that is not closed stays, and an empty summary gives a
    // developer with an empty name.
    const struct {
        const char* summary;
        S expected;
    } cases[] = {
        {"Apple Mac OS Application Signing", S::appStore()},
        {"Apple iPhone OS Application Signing", S::appStore()},
        {"Software Signing", S::apple()},
        {"Apple Code Signing Certification Authority", S::apple()},
        {"Apple Development: Example Corp (ABCDE12345)", S::developer("Example Corp")},
        {"Developer ID Application: Example Corp (ABCDE12345)", S::developer("Example Corp")},
        {"Example Corp", S::developer("Example Corp")},
        {"Example Corp (no team", S::developer("Example Corp (no team")},
        {"A: B: C (X) (Y)", S::developer("B: C (X)")},
        {"software signing", S::developer("software signing")},
        {"", S::developer("")},
    };
    for (const auto& c : cases) EXPECT_EQ(S::fromSummary(c.summary), c.expected) << c.summary;
}

// ---- stored form ----

AppIdentity fullIdentity() {
    // The values are matched to the members by position, so a member added in the middle shifts
    // those after it. The last three are isFromAppStore, isProtectedByMacOS and
    // isOwnedByAnotherUser. Each optional is filled, so that the full JSON form shows every key.
    return AppIdentity{"/Applications/Foo.app",
                       "com.example.app",
                       "Foo",
                       "1.2",
                       "foo",
                       "ABCDE12345",
                       AppIdentity::Signer::developer("Example Corp"),
                       {"group.com.example"},
                       {"com.example.helper"},
                       {{"com.example.agent", false}, {"com.example.daemon", true}},
                       true,
                       false,
                       true};
}

TEST(AppIdentityJSON, RoundTripsAndLeavesAbsentOptionalsOut) {
    const AppIdentity full = fullIdentity();
    auto text = support::json::encode(full);
    ASSERT_TRUE(text);
    // The keys come out in alphabetical order, not in member order, which makes the text stable
    // enough to compare whole. This is the stored form, so a renamed key or a changed signer
    // layout shows up here.
    EXPECT_EQ(
        *text,
        R"({"bundleID":"com.example.app","bundledJobs":[{"isDaemon":false,"label":"com.example.agent"},)"
        R"({"isDaemon":true,"label":"com.example.daemon"}],"executableName":"foo","groupIDs":["group.com.example"],)"
        R"("helperBundleIDs":["com.example.helper"],"isFromAppStore":true,"isOwnedByAnotherUser":true,)"
        R"("isProtectedByMacOS":false,"name":"Foo","path":"/Applications/Foo.app",)"
        R"("signer":{"developer":{"_0":"Example Corp"}},"teamID":"ABCDE12345","version":"1.2"})");
    EXPECT_EQ(support::json::decode<AppIdentity>(*text).value(), full);

    // Clears the four optional fields. Each must then leave out its key entirely instead of
    // writing a null.
    AppIdentity bare = full;
    bare.version.reset();
    bare.executableName.reset();
    bare.teamID.reset();
    bare.signer.reset();
    auto bareText = support::json::encode(bare);
    ASSERT_TRUE(bareText);
    for (const char* key : {"\"version\"", "\"executableName\"", "\"teamID\"", "\"signer\""})
        EXPECT_EQ(bareText->find(key), std::string::npos) << key;
    EXPECT_EQ(support::json::decode<AppIdentity>(*bareText).value(), bare);

    // Nulls read as absent; a missing required key fails.
    auto withNulls = support::json::parse(*bareText).value();
    withNulls["signer"] = nullptr;
    withNulls["version"] = nullptr;
    EXPECT_EQ(support::json::decode<AppIdentity>(withNulls.dump()).value(), bare);
    // These nine required keys and the four optional ones above make up the thirteen fields of the
    // type.
    for (const char* key : {"path", "bundleID", "name", "groupIDs", "helperBundleIDs", "bundledJobs", "isFromAppStore",
                            "isProtectedByMacOS", "isOwnedByAnotherUser"}) {
        // Parsed anew for each key, so exactly one is missing at a time and the failure can be put
        // down to it.
        auto missing = support::json::parse(*text).value();
        missing.erase(key);
        EXPECT_FALSE(support::json::decode<AppIdentity>(missing.dump())) << key;
    }
}

TEST(AppIdentityJSON, SignerIsAOneKeyObject) {
    using S = AppIdentity::Signer;
    const struct {
        S signer;
        const char* json;
    } forms[] = {{S::developer("X"), R"({"developer":{"_0":"X"}})"},
                 {S::appStore(), R"({"appStore":{}})"},
                 {S::apple(), R"({"apple":{}})"}};
    for (const auto& f : forms) {
        EXPECT_EQ(support::json::encode(f.signer).value(), f.json);
        EXPECT_EQ(support::json::decode<S>(f.json).value(), f.signer);
    }
    // No key and two keys are the same error, even though both names in the second text are valid
    // on their own.
    for (const char* bad : {R"({})", R"({"apple":{},"appStore":{}})"}) {
        auto decoded = support::json::decode<S>(bad);
        ASSERT_FALSE(decoded) << bad;
        EXPECT_EQ(decoded.error().message, invalidNumberOfKeysMessage) << bad;
    }
    // Here the number of keys is not the complaint: a payload without "_0", a payload that is not
    // an object, an unknown signer and a top-level array. Only the failure is checked, not its
    // message.
    for (const char* bad : {R"({"developer":{}})", R"({"developer":"X"})", R"({"enterprise":{}})", R"([])"})
        EXPECT_FALSE(support::json::decode<S>(bad)) << bad;
}

TEST(AppIdentityJSON, EqualityAndHashCoverEveryField) {
    const AppIdentity base = fullIdentity();
    // One copy for each field, and each copy differs from the base in that field alone. A new
    // field needs another variant here and a higher total below, or an equality that forgot it
    // would go unnoticed.
    std::vector<AppIdentity> variants(13, base);
    variants[0].path = "/x";
    variants[1].bundleID = "x";
    variants[2].name = "x";
    variants[3].version.reset();
    variants[4].executableName = "x";
    variants[5].teamID.reset();
    variants[6].signer = AppIdentity::Signer::apple();
    variants[7].groupIDs.clear();
    variants[8].helperBundleIDs.push_back("x");
    // Changes a flag inside a list element, so the comparison has to look into each job and not
    // stop at the labels or the length.
    variants[9].bundledJobs[1].isDaemon = false;
    variants[10].isFromAppStore = false;
    variants[11].isProtectedByMacOS = true;
    variants[12].isOwnedByAnotherUser = false;
    std::unordered_set<AppIdentity> set{base};
    for (std::size_t i = 0; i < variants.size(); ++i) {
        EXPECT_NE(variants[i], base) << i;
        set.insert(variants[i]);
    }
    // Thirteen variants and the base make fourteen entries only if they all differ from one
    // another, not just each variant from the base.
    EXPECT_EQ(set.size(), 14u);
    // Two equal values built separately must share a hash, or unordered containers could not find
    // them.
    EXPECT_EQ(std::hash<AppIdentity>{}(fullIdentity()), std::hash<AppIdentity>{}(base));
    // An absent version hashes apart from an empty one.
    AppIdentity empty = base, absent = base;
    empty.version = "";
    absent.version.reset();
    EXPECT_NE(std::hash<AppIdentity>{}(empty), std::hash<AppIdentity>{}(absent));
}

// ---- launchd jobs ----

TEST(LaunchdJob, ReadsTheJobOfAPropertyList) {
    TempFolder folder;
    // The expected job lists the label, the program, the path from BundleProgram and the
    // associated identifiers. Only a non-empty string label is required. Program wins when it is a
    // string; otherwise the first of ProgramArguments is used, provided the whole list is strings,
    // so ["/bin/a", 1] gives no program. A single associated identifier becomes a list of one, and
    // a number there becomes an empty list.
    const struct {
        const char* name;
        Json plist;
        std::optional<LaunchdJob> expected;
    } cases[] = {
        {"only-arguments",
         {{"Label", "a.b.c"}, {"ProgramArguments", Json::array({"/bin/tool", "-x"})}},
         LaunchdJob{"a.b.c", "/bin/tool", std::nullopt, {}}},
        {"program-wrong-type",
         {{"Label", "a.b.c"}, {"Program", 5}, {"ProgramArguments", Json::array({"/bin/arg"})}},
         LaunchdJob{"a.b.c", "/bin/arg", std::nullopt, {}}},
        {"program-wins",
         {{"Label", "a.b.c"}, {"Program", "/bin/p"}, {"ProgramArguments", Json::array({"/bin/arg"})}},
         LaunchdJob{"a.b.c", "/bin/p", std::nullopt, {}}},
        {"empty-arguments",
         {{"Label", "a.b.c"}, {"ProgramArguments", Json::array()}},
         LaunchdJob{"a.b.c", std::nullopt, std::nullopt, {}}},
        {"mixed-arguments",
         {{"Label", "a.b.c"}, {"ProgramArguments", Json::array({"/bin/a", 1})}},
         LaunchdJob{"a.b.c", std::nullopt, std::nullopt, {}}},
        {"associated-one",
         {{"Label", "a.b.c"}, {"AssociatedBundleIdentifiers", "com.example.app"}},
         LaunchdJob{"a.b.c", std::nullopt, std::nullopt, {"com.example.app"}}},
        {"associated-list",
         {{"Label", "a.b.c"},
          {"AssociatedBundleIdentifiers", Json::array({"x.y.z", "p.q.r"})},
          {"BundleProgram", "Contents/MacOS/x"}},
         LaunchdJob{"a.b.c", std::nullopt, "Contents/MacOS/x", {"x.y.z", "p.q.r"}}},
        {"associated-number",
         {{"Label", "a.b.c"}, {"AssociatedBundleIdentifiers", 1}},
         LaunchdJob{"a.b.c", std::nullopt, std::nullopt, {}}},
        {"empty-label", {{"Label", ""}}, std::nullopt},
        {"number-label", {{"Label", 3}}, std::nullopt},
        {"no-label", {{"Program", "/bin/p"}}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = folder.file(std::string(c.name) + ".plist");
        fixtures::writePlist(path, c.plist);
        EXPECT_EQ(LaunchdJob::initFromPlist(path), c.expected) << c.name;
    }
    EXPECT_FALSE(LaunchdJob::initFromPlist(folder.file("absent.plist")));
}

TEST(LaunchdJob, BelongsToAnApplication) {
    AppIdentity app;
    app.path = "/Applications/Foo.app";
    app.bundleID = "com.example.app";
    // The empty identifier is there to show that it claims nothing: a job labelled "x.y.z" with no
    // other tie to the app still does not belong.
    app.helperBundleIDs = {"com.example.login", ""};
    AppIdentity fo = app;
    // This path is a textual prefix of "/Applications/Foo.app". A plain prefix test would hand
    // Foo's jobs to this app, so the match has to end at a folder boundary.
    fo.path = "/Applications/Fo";
    fo.bundleID = "org.other.fo";
    fo.helperBundleIDs = {};

    // A program counts when it lies below the bundle, not when it is the bundle path itself. An
    // associated identifier must equal the app's, ignoring case. A label may equal the app's or a
    // helper's identifier or continue it after a dot: "com.example.app.helper" belongs,
    // "com.example.apphelper" does not. The path from BundleProgram is not considered, as the last
    // case shows.
    const struct {
        LaunchdJob job;
        bool belongsToApp;
        bool belongsToFo;
    } cases[] = {
        {{"x.y.z", "/Applications/Foo.app/Contents/MacOS/agent", std::nullopt, {}}, true, false},
        {{"x.y.z", "/Applications/Foo.app", std::nullopt, {}}, false, false},
        {{"x.y.z", std::nullopt, std::nullopt, {"COM.EXAMPLE.APP"}}, true, false},
        {{"x.y.z", std::nullopt, std::nullopt, {"com.example.login"}}, false, false},  // associated: the bundle id only
        {{"com.example.apphelper", std::nullopt, std::nullopt, {}}, false, false},
        {{"com.example.app.helper", std::nullopt, std::nullopt, {}}, true, false},
        {{"COM.EXAMPLE.LOGIN", std::nullopt, std::nullopt, {}}, true, false},
        {{"x.y.z", std::nullopt, "/Applications/Foo.app/Contents/MacOS/agent", {}}, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.job.belongsTo(app), c.belongsToApp) << c.job.label;
        EXPECT_EQ(c.job.belongsTo(fo), c.belongsToFo) << c.job.label;
    }
}

TEST(LaunchdJob, ProgramIsMissingBelowTheRoot) {
    TempFolder folder;
    fixtures::writeFile(folder.file("usr/local/bin/tool"), "");
    // The write above has already created usr/local/bin, which the link needs. Its target does not
    // exist, so a check that followed the link would find nothing.
    ASSERT_EQ(::symlink("/nonexistent", folder.file("usr/local/bin/dangling").c_str()), 0);
    fixtures::writeFile(folder.file("file"), "");
    auto job = [](std::optional<std::string> program) {
        return LaunchdJob{"a.b.c", std::move(program), std::nullopt, {}};
    };
    // The argument is the root under which the program's path is looked up, so
    // "/usr/local/bin/tool" is sought inside the temporary folder and not on the real system.
    EXPECT_FALSE(job("/usr/local/bin/tool").programIsMissing(folder.path()));
    EXPECT_TRUE(job("/usr/local/bin/gone").programIsMissing(folder.path()));
    EXPECT_FALSE(job("/usr/local/bin/dangling").programIsMissing(folder.path()));  // a link is something
    EXPECT_FALSE(job("/file/below").programIsMissing(folder.path()));              // ENOTDIR, not ENOENT
    // A relative path or no program at all gives no definite place to look, so nothing is reported
    // as missing.
    EXPECT_FALSE(job("relative/tool").programIsMissing(folder.path()));
    EXPECT_FALSE(job(std::nullopt).programIsMissing(folder.path()));
    EXPECT_FALSE(job("/bin/sh").programIsMissing("/"));
    // With "/" as the root the path is used as it stands, so the full path into the temporary
    // folder works here.
    EXPECT_TRUE(job(folder.file("usr/missing")).programIsMissing("/"));
}

TEST(LaunchdJob, JSONForm) {
    const LaunchdJob job{"a.b.c", "/bin/p", std::nullopt, {"x.y.z"}};
    // The absent bundle program leaves no key behind, and the keys are again in alphabetical
    // order.
    EXPECT_EQ(support::json::encode(job).value(),
              R"({"associatedBundleIDs":["x.y.z"],"label":"a.b.c","program":"/bin/p"})");
    EXPECT_EQ(
        support::json::decode<LaunchdJob>(R"({"label":"a.b.c","program":"/bin/p","associatedBundleIDs":["x.y.z"]})")
            .value(),
        job);
    // The list of associated identifiers must be present even if it is empty, and so must the
    // label.
    EXPECT_FALSE(support::json::decode<LaunchdJob>(R"({"label":"a.b.c"})"));
    EXPECT_FALSE(support::json::decode<LaunchdJob>(R"({"associatedBundleIDs":[]})"));
    // The same path sits in the bundle program instead of the program, so the hash has to tell
    // which of the two fields holds it.
    EXPECT_NE(std::hash<LaunchdJob>{}(job),
              std::hash<LaunchdJob>{}(LaunchdJob{"a.b.c", std::nullopt, "/bin/p", {"x.y.z"}}));
}

// ---- the fixture backend stays out of the library programs link ----

std::optional<std::string> symbolsOf(const std::string& file) {
    platform::ProcessRequest request;
    request.executable = "/usr/bin/nm";
    // The -C option demangles the names; the searches below look for readable C++ names.
    request.arguments = {"-C", file};
    // Allows up to 256 << 20 = 268,435,456 bytes of output, as the listing of a whole archive can
    // be long.
    request.standardOutput = platform::OutputTarget::captured(256 << 20);
    auto result = platform::ProcessLauncher::run(request);
    if (!result || !result->termination.succeeded()) return std::nullopt;
    return std::move(result->standardOutput);
}

TEST(CodeSignatureBackends, TheLibraryAndTheHelperHoldNoFixtureBackend) {
    if (!platform::isExecutableFile("/usr/bin/nm")) GTEST_SKIP() << "no nm";
    auto library = symbolsOf(PARDLE_APP_EVIDENCE_ARCHIVE);
    ASSERT_TRUE(library);
    // A symbol that must be there proves that the listing is real and demangled; without it, not
    // finding the fixture would mean little.
    EXPECT_NE(library->find("app_evidence::systemCodeSignature"), std::string::npos);
    EXPECT_EQ(library->find("FixtureCodeSignature"), std::string::npos);
    // The privileged helper program, when this build has one and it is built.
    const std::string helper = PARDLE_HELPER_PROGRAM;
    // Returns with the library checks already made, so the test passes here instead of being
    // marked as skipped.
    if (helper.empty() || !platform::isExecutableFile(helper)) return;
    auto program = symbolsOf(helper);
    ASSERT_TRUE(program) << helper;
    EXPECT_EQ(program->find("FixtureCodeSignature"), std::string::npos) << helper;
    // Wider than the check before it: anything from the testing namespace counts, not only the
    // fixture class.
    EXPECT_EQ(program->find("app_evidence::testing"), std::string::npos) << helper;
}

}  // namespace
}  // namespace app_evidence
