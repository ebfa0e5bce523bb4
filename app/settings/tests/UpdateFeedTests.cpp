// The update controller of a build that names a feed: reading the feed on the channels the user
// receives, the alert's words, and checks against a feed on loopback over TLS with a certificate
// and a signing key made for the test (a newer version, none, a plain-http redirect refused, a
// feed whose signature is missing, another key's or of other bytes refused whole, an automatic
// check once a day that speaks only when it finds one), and the updater made with that controller.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTest>

#include "app/settings/UpdateFeed.h"
#include "platform/signature/testing/Ed25519TestKey.h"
#include "support/Json.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using FeedKind = UpdateCheckOutcome::Kind;

// The sockets here deliver their signals through the event loop, which needs an application
// object. It is made at the first call and lives until the process ends.
QCoreApplication& feedApplication() {
    // One application per process: the usage statistics' tests, in the same program, may have made it.
    if (auto* existing = QCoreApplication::instance()) return *existing;
    // QCoreApplication takes argc by reference and goes on using argv, so both must live as long
    // as the application; static storage gives them that.
    static int argc = 1;
    static char name[] = "update-feed-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The newest entry is not the last one, the beta carries its channel, and two entries must be
// skipped without spoiling the rest: one has a number as its build where the others have a string,
// one is no object. Were build 130 counted, a user at 125 who receives betas would be offered
// "odd" rather than told they are up to date.
const std::string sampleFeed = R"({"versions": [
    {"version": "1.2", "build": "120"},
    {"version": "1.3 beta", "build": "125", "channel": "beta"},
    {"version": "1.1", "build": "110"},
    {"version": "odd", "build": 130},
    "not an entry"
]})";

TEST(UpdateFeed, TheNewestVersionOnTheChannelsTheUserReceives) {
    // The build decides what is newer, not the version. At build 118 without channels, 120 is
    // greater and 125 is a beta, so 1.2 is offered; with "beta" received, 125 wins. An empty list
    // is a good answer with nothing newer, while a body that isn't JSON, or whose "versions" is no
    // array, is a failure.
    const struct {
        std::string body;
        std::string build;
        std::set<std::string> channels;
        // The text beside the kind is the offered version for a newer one, the reason for a
        // failure, and empty when up to date.
        UpdateCheckOutcome outcome;
    } cases[] = {
        {sampleFeed, "118", {}, {FeedKind::newer, "1.2"}},
        {sampleFeed, "118", {"beta"}, {FeedKind::newer, "1.3 beta"}},
        {sampleFeed, "120", {}, {FeedKind::upToDate, ""}},
        {sampleFeed, "125", {"beta"}, {FeedKind::upToDate, ""}},
        {sampleFeed, "1.2", {}, {FeedKind::upToDate, ""}},  // a build that is no whole number is never older
        {R"({"versions": []})", "1", {}, {FeedKind::upToDate, ""}},
        {"<rss/>", "1", {}, {FeedKind::failed, "The list of versions couldn't be read"}},
        {R"({"versions": {}})", "1", {}, {FeedKind::failed, "The list of versions couldn't be read"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readUpdateFeed(c.body, c.build, c.channels), c.outcome) << c.body << " " << c.build;

    // The version in the outcome goes into the title, the running version into the text.
    const auto newer = updateCheckMessage({FeedKind::newer, "1.2"}, "Pardle", "1.1");
    EXPECT_EQ(newer.title, "Pardle 1.2 Is Available");
    EXPECT_EQ(newer.text,
              "You have Pardle 1.1. Install the new version with the package manager that installed Pardle; nothing "
              "was downloaded.");
    EXPECT_EQ(updateCheckMessage({FeedKind::upToDate, ""}, "Pardle", "1.1").title, "Pardle Is Up to Date");
    EXPECT_EQ(updateCheckMessage({FeedKind::failed, "The update server couldn't be reached"}, "Pardle", "1.1").text,
              "The update server couldn't be reached. Try again later.");
}

/// A feed on loopback over TLS at "/feed.json", signed with `signingKey` at "/feed.json.sig": it answers a
/// request for the feed with `body`, or with a redirect to plain http when `redirect` is set; one
/// for the signature with `signature` (the key's signature of `body` unless set; "not found" when
/// it is none). It counts the requests of each.
class FeedServer {
public:
    // Makes the certificate, configures TLS, connects the answers and then listens. Each step that
    // fails leaves `ok` false and returns early, so a test must assert `ok` before it uses the
    // server.
    explicit FeedServer(const std::string& folder) {
        feedApplication();
        const std::string key = folder + "/key.pem", cert = folder + "/cert.pem";
        QProcess openssl;
        // Needs the openssl program on the path. The key is written without a passphrase so that
        // it can be read back unprompted, and the alternative names cover the host that url()
        // uses, without which the client's host name check would fail.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", QString::fromStdString(key), "-out",
                       QString::fromStdString(cert), "-days", "1", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // False as well when the program can't be started or takes longer than a minute.
        ok = openssl.waitForFinished(60'000) && openssl.exitCode() == 0;
        if (!ok) return;
        const auto certificates = QSslCertificate::fromPath(QString::fromStdString(cert));
        QFile keyFile(QString::fromStdString(key));
        ok = !certificates.isEmpty() && keyFile.open(QIODevice::ReadOnly);
        if (!ok) return;
        // Kept for the client: the certificate signs itself, so a controller accepts it only when
        // it is handed over as an extra one.
        certificate = certificates.first();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        server.setSslConfiguration(configuration);
        // The handler captures `this` and the connection lasts as long as `server`, a member, so
        // the object must stay where it was made.
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections; the loop takes them until none
            // is left and null ends it.
            while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
                // A request may arrive in pieces, so each connection gathers its own bytes. The
                // handler holds the buffer, which goes away with the socket's connection.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    // The blank line ends the headers, and a GET has no body, so the request is
                    // then complete.
                    if (buffer->indexOf("\r\n\r\n") < 0) return;
                    // The space after the path makes this match the signature's address alone; any
                    // other request is answered as one for the feed.
                    const bool forSignature = buffer->startsWith("GET /feed.json.sig ");
                    // Emptied so that a connection kept open can carry the next request, such as
                    // the signature's after the feed's. The Content-Length in each answer tells
                    // the client where it ends without a close.
                    buffer->clear();
                    const auto ok = [](const std::string& text) {
                        return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                               std::to_string(text.size()) + "\r\n\r\n" + text;
                    };
                    std::string answer;
                    if (forSignature) {
                        ++signatureRequests;
                        // Two levels of optional: unset means sign `body` as it is now, so a test
                        // that changes the body still gets a matching signature; set but holding
                        // none means a 404; set to a text means that text as it stands.
                        const std::optional<std::string> text =
                            signature ? *signature
                                      : std::optional<std::string>(support::json::base64(signingKey.sign(body)) + "\n");
                        answer = text ? ok(*text) : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
                    } else {
                        ++requests;
                        answer = redirect ? "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:9/feed.json\r\n"
                                            "Content-Length: 0\r\n\r\n"
                                          : ok(body);
                    }
                    socket->write(QByteArray::fromStdString(answer));
                });
            }
        });
        // Port 0 lets the system pick a free one, so tests running side by side don't collide;
        // url() reads the chosen port and is of use only after this.
        ok = server.listen(QHostAddress::LocalHost, 0);
    }
    QUrl url() const { return QUrl(QStringLiteral("https://localhost:%1/feed.json").arg(server.serverPort())); }

    bool ok = false;
    QSslServer server;
    QSslCertificate certificate;
    platform::testing::Ed25519TestKey signingKey;
    std::string body = sampleFeed;
    /// What the signature's address answers; the key's signature of `body` when unset.
    std::optional<std::optional<std::string>> signature;
    // Like `body` and `signature`, read when a request arrives, so a test can change it between
    // two checks on the same server.
    bool redirect = false;
    int requests = 0;
    int signatureRequests = 0;
};

// A controller at build 118 wired to its own server, settings and clock. The order of the members
// matters: the folder comes first because the server writes its key there, and the controller
// last, so that it is destroyed before the channels and the list it points to.
struct ControllerRig {
    support::testing::TempFolder folder{"pardle-update-feed"};
    FeedServer server{folder.path()};
    platform::UserDefaults defaults = *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    UpdateChannels channels{defaults, false};
    // Time moves only when a test advances it, so the dates recorded by a check can be compared
    // exactly.
    std::shared_ptr<support::ManualClock> clock =
        std::make_shared<support::ManualClock>(support::Date::fromUnix(1'800'000'000));
    // Each outcome the controller told, with true when the user asked for the check and false when
    // it was automatic.
    std::vector<std::pair<UpdateCheckOutcome, bool>> told;
    std::unique_ptr<FeedUpdateController> controller;

    ControllerRig() {
        FeedUpdateController::Configuration configuration;
        configuration.feed = server.url();
        configuration.publicKey = server.signingKey.publicKey();
        configuration.build = "118";
        configuration.channels = &channels;
        configuration.clock = clock;
        configuration.tell = [this](const UpdateCheckOutcome& outcome, bool user) { told.emplace_back(outcome, user); };
        configuration.extraCertificates = {server.certificate.toPem().toStdString()};
        controller = std::make_unique<FeedUpdateController>(std::move(configuration));
    }
    // `count` is the total since the rig was made, not the number of new outcomes. Client and
    // server share this thread, so qWait is what lets both proceed. It also waits until the
    // controller is free, since a check asked for during another is ignored; it gives up after
    // about 30 seconds (3000 waits of 10 ms).
    bool waitForTold(std::size_t count) {
        for (int i = 0; i < 3000 && (told.size() < count || !controller->canCheckForUpdates()); ++i) QTest::qWait(10);
        return told.size() >= count;
    }
};

TEST(UpdateFeed, AUserCheckReadsTheFeedOverTlsAndRecordsTheDate) {
    ControllerRig rig;
    ASSERT_TRUE(rig.server.ok);
    int changes = 0;
    auto token = rig.controller->observe([&] { ++changes; });
    EXPECT_TRUE(rig.controller->canCheckForUpdates());
    EXPECT_FALSE(rig.controller->lastCheck());
    EXPECT_TRUE(rig.controller->automaticallyChecksForUpdates()) << "on until the user turns it off";

    rig.controller->checkForUpdates();
    EXPECT_FALSE(rig.controller->canCheckForUpdates()) << "one check at a time";
    // Ignored while the first check runs; the single request counted below shows it.
    rig.controller->checkForUpdates();
    ASSERT_TRUE(rig.waitForTold(1));
    EXPECT_EQ(rig.server.requests, 1);
    EXPECT_EQ(rig.server.signatureRequests, 1);
    EXPECT_EQ(rig.told[0], std::make_pair(UpdateCheckOutcome{FeedKind::newer, "1.2"}, true));
    EXPECT_EQ(rig.controller->lastCheck(), rig.clock->now());
    EXPECT_GE(changes, 2);

    // A beta is offered once the user receives betas; "up to date" is told to a user who asked.
    ASSERT_TRUE(rig.defaults.setBool("BetaUpdates", true));
    // The channels are read at each check, so the changed setting works without a new controller:
    // 125 is now the greatest build above 118.
    rig.controller->checkForUpdates();
    ASSERT_TRUE(rig.waitForTold(2));
    EXPECT_EQ(rig.told[1].first, (UpdateCheckOutcome{FeedKind::newer, "1.3 beta"}));
    // Build 100 is below 118. The server signs the new body by itself, since `signature` is unset.
    rig.server.body = R"({"versions": [{"version": "1.0", "build": "100"}]})";
    rig.controller->checkForUpdates();
    ASSERT_TRUE(rig.waitForTold(3));
    EXPECT_EQ(rig.told[2].first.kind, FeedKind::upToDate);

    // A redirect to plain http is not followed: the check fails, and the date stays.
    rig.clock->advance(60.0);
    // The clock has moved on by a minute, so a failed check that recorded its date would show as a
    // difference.
    const auto before = rig.controller->lastCheck();
    rig.server.redirect = true;
    rig.controller->checkForUpdates();
    ASSERT_TRUE(rig.waitForTold(4));
    EXPECT_EQ(rig.told[3].first.kind, FeedKind::failed);
    EXPECT_EQ(rig.controller->lastCheck(), before);
}

TEST(UpdateFeed, AFeedItsKeyDoesNotVerifyIsRefusedWhole) {
    ControllerRig rig;
    ASSERT_TRUE(rig.server.ok);
    ASSERT_EQ(rig.server.signingKey.publicKey().size(), 32u);
    const platform::testing::Ed25519TestKey other;
    const std::string noSignature = "The list of versions has no signature";
    const std::string wrong = "The list of versions isn't signed with this app's key";
    // A feed that offers a newer version, with what its signature's address answers.
    const std::string feed = sampleFeed;
    // Build 120 becomes 999 (five characters with the quotes), still a well-formed feed with a
    // newer version, so only the signature can give the change away.
    std::string changed = sampleFeed;
    changed.replace(changed.find("\"120\""), 5, "\"999\"");
    // Each body offers a newer version, so a feed wrongly accepted would show as newer, not
    // failed. A signature of nothing but a line break counts as none, and a line break after a
    // good one does no harm. The 4096 letters are valid base64 for 3072 bytes, where an Ed25519
    // signature has 64.
    struct Case {
        const char* name;
        std::optional<std::string> signature;  // none: "not found"
        std::string body;
        UpdateCheckOutcome outcome;
    } cases[] = {
        {"no signature", std::nullopt, feed, {FeedKind::failed, noSignature}},
        {"an empty signature", "\n", feed, {FeedKind::failed, noSignature}},
        {"another key's signature", support::json::base64(other.sign(feed)), feed, {FeedKind::failed, wrong}},
        {"the key's signature of other bytes",
         support::json::base64(rig.server.signingKey.sign(sampleFeed)),
         changed,
         {FeedKind::failed, wrong}},
        {"a signature that is not base64", "not a signature", feed, {FeedKind::failed, wrong}},
        {"a signature too large to be one", std::string(4096, 'A'), feed, {FeedKind::failed, wrong}},
        {"the key's signature of these bytes",
         support::json::base64(rig.server.signingKey.sign(feed)) + "\r\n",
         feed,
         {FeedKind::newer, "1.2"}},
    };
    std::size_t told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.body = c.body;
        // Sets the outer optional even when the case holds none, which gives the 404 and not the
        // server's own signature.
        rig.server.signature = c.signature;
        const auto before = rig.controller->lastCheck();
        rig.controller->checkForUpdates();
        ASSERT_TRUE(rig.waitForTold(++told));
        EXPECT_EQ(rig.told.back().first, c.outcome);
        // A refused feed is no check: the date stays.
        if (c.outcome.kind == FeedKind::failed) {
            EXPECT_EQ(rig.controller->lastCheck(), before);
        }
    }
    // The signature is asked for once in each case, whatever the answer.
    EXPECT_EQ(rig.server.signatureRequests, static_cast<int>(std::size(cases)));
    // The suffix goes on the path, and the query stays behind it.
    EXPECT_EQ(updateFeedSignatureAddress(QUrl(QStringLiteral("https://updates.example.org/pardle/feed.json?c=1"))),
              QUrl(QStringLiteral("https://updates.example.org/pardle/feed.json.sig?c=1")));
    // What the alert then says.
    EXPECT_EQ(updateCheckMessage({FeedKind::failed, noSignature}, "Pardle", "1.1").text,
              "The list of versions has no signature. Try again later.");
}

TEST(UpdateFeed, TheAutomaticCheckRunsOnceADayAndSpeaksOnlyOfANewerVersion) {
    ControllerRig rig;
    ASSERT_TRUE(rig.server.ok);
    rig.server.body = R"({"versions": [{"version": "1.0", "build": "100"}]})";
    rig.controller->checkIfDue();
    // An automatic check that finds nothing tells nothing, so waitForTold can't be used. The
    // signature's request shows that the check got that far, and the controller being free again
    // shows that it ended.
    for (int i = 0; i < 3000 && (rig.server.signatureRequests < 1 || !rig.controller->canCheckForUpdates()); ++i)
        QTest::qWait(10);
    EXPECT_EQ(rig.server.requests, 1);
    EXPECT_TRUE(rig.told.empty()) << "up to date: nothing to say";
    EXPECT_TRUE(rig.controller->lastCheck());

    rig.clock->advance(3600.0);
    rig.controller->checkIfDue();
    // A check that had begun would make this false at once, so there is no need to wait.
    EXPECT_TRUE(rig.controller->canCheckForUpdates()) << "not due within the day";
    // Now 3600 + 86400 = 90000 seconds since the last check, more than a day.
    rig.clock->advance(86400.0);
    rig.server.body = sampleFeed;
    rig.controller->checkIfDue();
    ASSERT_TRUE(rig.waitForTold(1));
    EXPECT_EQ(rig.told[0], std::make_pair(UpdateCheckOutcome{FeedKind::newer, "1.2"}, false));

    rig.controller->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(rig.controller->automaticallyChecksForUpdates());
    // Long overdue, so only the setting can hold the check back.
    rig.clock->advance(3 * 86400.0);
    rig.controller->checkIfDue();
    EXPECT_TRUE(rig.controller->canCheckForUpdates()) << "turned off: no automatic check";
    // The first check and the one after a day; the two calls in between and after asked the server
    // nothing.
    EXPECT_EQ(rig.server.requests, 2);
}

TEST(UpdateFeed, TheUpdaterFollowsTheControllersCheckAndDate) {
    ControllerRig rig;
    ASSERT_TRUE(rig.server.ok);
    FeedUpdateController* controller = nullptr;
    // The updater gets its controller from this function, which must use the channels it is
    // handed, not the rig's. The rig lends its server, clock and settings, and its own controller
    // stays idle. The updater is declared after the rig, so it is gone before what it refers to.
    AppUpdater updater(rig.defaults, false, true, [&](const UpdateChannels& channels) {
        FeedUpdateController::Configuration configuration;
        configuration.feed = rig.server.url();
        configuration.publicKey = rig.server.signingKey.publicKey();
        configuration.build = "118";
        configuration.channels = &channels;
        configuration.clock = rig.clock;
        configuration.extraCertificates = {rig.server.certificate.toPem().toStdString()};
        auto made = std::make_unique<FeedUpdateController>(std::move(configuration));
        controller = made.get();
        return made;
    });
    ASSERT_TRUE(updater.hasController());
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(AppUpdater::lastCheckText(updater.lastCheck()), "Never");
    // Made before the check starts so that the signal can't be missed; wait() runs the event loop
    // that carries the check, for at most 30 seconds.
    QSignalSpy dated(&updater, &AppUpdater::lastCheckChanged);
    updater.checkForUpdates();
    EXPECT_FALSE(updater.canCheckForUpdates());
    ASSERT_TRUE(dated.wait(30'000));
    EXPECT_TRUE(updater.canCheckForUpdates());
    EXPECT_EQ(updater.lastCheck(), rig.clock->now());
}

}  // namespace
}  // namespace app
