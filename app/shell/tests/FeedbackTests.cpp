/*
 * Checks the text of the feedback mail, the mailto link that carries it, and the support, site and
 * help page addresses. Each test feeds small property lists through bundle(), which writes them to
 * disk and reads them back, so missing keys and keys of the wrong type go through the real reader.
 * System, model and processor are passed in as fixed strings, which keeps the expected texts
 * independent of the machine.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/core/AppAppearance.h"
#include "app/core/Feedback.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

// The keys go into the dict unescaped, so they must be well-formed plist XML. The counter gives
// each call its own file, Info-1.plist, then Info-2.plist, in one folder shared by the calls.
platform::BundleInfo bundle(const std::string& keys) {
    static support::testing::TempFolder folder;
    static int serial = 0;
    const std::string path = folder.path() + "/Info-" + std::to_string(++serial) + ".plist";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << keys
                        << "</dict></plist>\n";
    return platform::BundleInfo::read(path);
}

const std::string versions =
    "<key>CFBundleName</key><string>Pardle</string>"
    "<key>CFBundleShortVersionString</key><string>1.4</string><key>CFBundleVersion</key><string>77</string>";

Feedback::Facts facts(const std::string& extraKeys, FullDiskAccessStatus access = FullDiskAccessStatus::granted) {
    return Feedback::Facts::from(bundle(versions + extraKeys), "Debian GNU/Linux 12 (bookworm)", "ThinkPad X1",
                                 "Intel(R) Core(TM) i7-8700 CPU", access);
}

TEST(Feedback, MailBody) {
    EXPECT_EQ(facts("").mailBody(),
              "\n\n\n\u2014\nPardle 1.4 (77)\nSystem: Debian GNU/Linux 12 (bookworm)\n"
              "Computer: ThinkPad X1, Intel(R) Core(TM) i7-8700 CPU\nDisk access: on");
    EXPECT_EQ(facts("").subject(), "Pardle feedback (1.4)");

    struct Case {
        std::string keys;
        FullDiskAccessStatus access;
        std::string versionLine;
        std::string accessLine;
    };
    const Case cases[] = {
        {"<key>UpdateChannel</key><string>beta</string>", FullDiskAccessStatus::granted, "Pardle 1.4 (77), beta",
         "Disk access: on"},
        {"<key>UpdateChannel</key><string>stable</string>", FullDiskAccessStatus::denied, "Pardle 1.4 (77)",
         "Disk access: off"},
        {"<key>UpdateChannel</key><integer>1</integer>", FullDiskAccessStatus::unknown, "Pardle 1.4 (77)",
         "Disk access: unknown"},
    };
    for (const auto& c : cases) {
        const auto body = facts(c.keys, c.access).mailBody();
        // The line breaks on both sides make this a whole-line match, so a stray ", stable" after
        // "(77)" would fail.
        EXPECT_NE(body.find("\n" + c.versionLine + "\n"), std::string::npos) << body;
        EXPECT_TRUE(body.ends_with("\n" + c.accessLine)) << body;
    }

    // Missing names and versions: an empty title, and an empty pair of parentheses.
    const auto bare = Feedback::Facts::from(bundle(""), "OS", std::nullopt, "CPU", FullDiskAccessStatus::granted);
    EXPECT_EQ(bare.app, "");
    // With name, version and build all empty, "Pardle 1.4 (77)" shrinks to its two spaces and the
    // parentheses.
    EXPECT_NE(bare.mailBody().find("\u2014\n  ()\n"), std::string::npos);
    EXPECT_NE(bare.mailBody().find("\nComputer: , CPU\n"), std::string::npos);
    // Both names are present here, and the display name wins over "Pardle".
    EXPECT_EQ(appDisplayName(bundle("<key>CFBundleDisplayName</key><string>Shown</string>" + versions)), "Shown");
}

TEST(Feedback, MailURL) {
    const auto f = facts("");
    EXPECT_FALSE(feedbackMailURL("", f));
    EXPECT_FALSE(feedbackMailURL("support.example.com", f));

    const auto url = feedbackMailURL("help@example.com", f);
    ASSERT_TRUE(url);
    // Line breaks become %0A and the dash its three UTF-8 bytes, %E2%80%94.
    EXPECT_TRUE(
        url->starts_with("mailto:help@example.com?subject=Pardle%20feedback%20%281.4%29&body=%0A%0A%0A%E2%80%94%0A"))
        << *url;
    // A fact holding "&" or "#" stays inside the body, and the address cannot add fields.
    auto odd = f;
    odd.model = "A&B #1";
    EXPECT_NE(feedbackMailURL("a@b.c", odd)->find("A%26B%20%231"), std::string::npos);
    // "?" and "=" in the address are escaped while "@" stays, so the first bare "?" is the one
    // before the subject.
    EXPECT_TRUE(feedbackMailURL("a@b.c?cc=x@y.z", f)->starts_with("mailto:a@b.c%3Fcc%3Dx@y.z?subject="));
}

TEST(Feedback, SupportAddressAndHelpPage) {
    EXPECT_EQ(Feedback::supportAddress(bundle("<key>SupportEmail</key><string>help@example.com</string>")),
              "help@example.com");
    EXPECT_EQ(Feedback::supportAddress(bundle("<key>SupportEmail</key><integer>3</integer>")), "");

    struct Case {
        const char* site;
        std::optional<std::string> page;
    };
    const Case cases[] = {
        {"https://example.com", "https://example.com/docs"},
        {"https://example.com/", "https://example.com/docs"},
        {"https://example.com/product/app", "https://example.com/product/app/docs"},
        {"http://example.com", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"https:///path", std::nullopt},
        {"example.com", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(helpPageURL(c.site), c.page) << c.site;
    EXPECT_EQ(Feedback::siteAddress(bundle("<key>SiteURL</key><string>https://example.com</string>")),
              "https://example.com");
    EXPECT_FALSE(Feedback::siteAddress(bundle("<key>SiteURL</key><string>http://example.com</string>")));
    EXPECT_FALSE(Feedback::siteAddress(bundle("")));
}

}  // namespace
}  // namespace app
