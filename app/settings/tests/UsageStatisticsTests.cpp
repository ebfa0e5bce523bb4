// Usage statistics: the start gates and host rules, the rounding of durations, the scrubbing that
// keeps "$" properties, the client's own "$" set, its queue and its 30-second batches on the
// manual clock, and a batch that arrives scrubbed at a collector on loopback over TLS with a
// certificate made for the test.

#include <gmock/gmock.h>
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
#include <cmath>
#include <fstream>

#include "app/core/UsageStatistics.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using support::json::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// Writes the given keys into a property list of its own and reads it back as a bundle. The keys go
// in as raw XML, so a case can also give a key the wrong type, such as an integer for the token.
// The serial number gives each call a new file, so no case reads what an earlier one wrote.
platform::BundleInfo statisticsBundle(const std::string& keys) {
    // Static, so the folder outlives the single call and is shared by the calls that follow.
    static support::testing::TempFolder folder("pardle-usage-bundle");
    static int serial = 0;
    const std::string path = folder.path() + "/Info-" + std::to_string(++serial) + ".plist";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // file is read below.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" << keys
                        << "</dict></plist>\n";
    return platform::BundleInfo::read(path);
}

// One text entry of a property list. Nothing is escaped, so a value with an ampersand or an angle
// bracket would break the XML.
std::string text(const std::string& key, const std::string& value) {
    return "<key>" + key + "</key><string>" + value + "</string>";
}

/// The event loop the client and the collector run on.
QCoreApplication& application() {
    // One application per process: the update feed's tests, in the same program, may have made it.
    if (auto* existing = QCoreApplication::instance()) return *existing;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are static like the application itself.
    static int argc = 1;
    static char name[] = "usage-statistics-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// The names given here are the ones the tests later look for in scrubbed output: "robin" inside
// paths and "robins-box" as a text of its own.
crash_reports::ReportScrubber scrubber() {
    return crash_reports::ReportScrubber("/opt/Pardle.app", {"robin"}, {"robins-box"});
}

TEST(UsageStatistics, TokenHostAndStartGates) {
    struct TokenCase {
        std::string keys;
        std::optional<std::string> token;
    };
    // A token counts only as a text that begins with "pdl_" in lower case. A missing key, another
    // prefix, capitals and an integer value all read as no token.
    for (const auto& c : {TokenCase{"", std::nullopt}, TokenCase{text("UsageStatisticsToken", "pdl_abc"), "pdl_abc"},
                          TokenCase{text("UsageStatisticsToken", "phc_abc"), std::nullopt},
                          TokenCase{text("UsageStatisticsToken", "PDL_abc"), std::nullopt},
                          TokenCase{"<key>UsageStatisticsToken</key><integer>1</integer>", std::nullopt}})
        EXPECT_EQ(usageStatisticsToken(statisticsBundle(c.keys)), c.token) << c.keys;

    struct HostCase {
        std::string keys;
        std::string fallback;
        std::optional<std::string> host;
    };
    const std::string fallback = "https://collect.example.org";
    for (const auto& c : {
             HostCase{text("UsageStatisticsHost", "https://stats.example.org/in"), fallback,
                      "https://stats.example.org/in"},
             HostCase{text("UsageStatisticsHost", "http://stats.example.org"), fallback, fallback},
             HostCase{text("UsageStatisticsHost", "stats.example.org"), fallback, fallback},
             HostCase{text("UsageStatisticsHost", "HTTPS://stats.example.org"), fallback, fallback},
             HostCase{text("UsageStatisticsHost", "https:///nohost"), fallback, fallback},
             HostCase{"<key>UsageStatisticsHost</key><true/>", fallback, fallback},
             HostCase{"", fallback, fallback},
             // Our builds have no default: a token without a usable host sends nothing.
             HostCase{"", "", std::nullopt},
             HostCase{text("UsageStatisticsHost", "http://stats.example.org"), "", std::nullopt},
             HostCase{"", "http://collect.example.org", std::nullopt},
         })
        EXPECT_EQ(usageStatisticsHost(statisticsBundle(c.keys), c.fallback), c.host) << c.keys << " / " << c.fallback;
    EXPECT_EQ(defaultUsageStatisticsHost(), "");

    const std::optional<std::string> token = "pdl_abc", host = fallback;
    struct GateCase {
        std::optional<std::string> token, host;
        bool tests, fixture, allowed;
    };
    // The first row has everything in order and is allowed. Each later row spoils one condition,
    // so a gate that stopped working would show up by itself.
    for (const auto& c : {GateCase{token, host, false, false, true}, GateCase{std::nullopt, host, false, false, false},
                          GateCase{token, std::nullopt, false, false, false}, GateCase{token, host, true, false, false},
                          GateCase{token, host, false, true, false}})
        EXPECT_EQ(usageStatisticsAllowed(c.token, c.host, c.tests, c.fixture), c.allowed);
    // This test program has no bundle, so no token: statistics never start in it.
    EXPECT_FALSE(startUsageStatistics(false));
    // The other value of the argument makes no difference without a token, and the started flag
    // must stay down after both attempts.
    EXPECT_FALSE(startUsageStatistics(true));
    EXPECT_FALSE(usageStatisticsStarted());
}

TEST(UsageStatistics, SecondsToOneDecimalAndScrubbedProperties) {
    // Halves move away from zero: 12.35 gives 12.4 and -0.05 gives -0.1, while 0.04 falls to 0.
    // NaN and infinity become 0 because JSON has no number for them. The comparison is exact, so
    // the result must be the very double that the literal 12.4 stands for.
    for (auto [in, out] : std::vector<std::pair<double, double>>{
             {12.34, 12.3}, {12.35, 12.4}, {0.04, 0}, {0.05, 0.1}, {-0.05, -0.1}, {3, 3}, {NAN, 0}, {INFINITY, 0}})
        EXPECT_EQ(usageSeconds(in), out) << in;

    // "$current_url" and "where" hold the same path, so the key alone decides which of them is
    // scrubbed. "nested" has a "$" key and an array inside, to show that scrubbing goes down into
    // both.
    const Json properties = {{"$current_url", "/home/robin/Documents/plan.txt"},
                             {"where", "/home/robin/Documents/plan.txt"},
                             {"nested", {{"$inside", "robins-box"}, {"list", {"robins-box", 3}}}},
                             {"items", 42},
                             {"whole_disk", true},
                             {"seconds", 12.3}};
    const Json scrubbed = scrubUsageProperties(properties, scrubber());
    EXPECT_EQ(scrubbed["$current_url"], properties["$current_url"]);  // "$" values pass unchanged
    EXPECT_THAT(scrubbed["where"].get<std::string>(), Not(HasSubstr("robin")));
    EXPECT_THAT(scrubbed["nested"].dump(), Not(HasSubstr("robins-box")));  // no "$" rule below the top
    // Numbers and Booleans come through with their value unchanged.
    EXPECT_EQ(scrubbed["items"], 42);
    EXPECT_EQ(scrubbed["whole_disk"], true);
    EXPECT_EQ(scrubbed["seconds"], 12.3);
    // Scrubbing rewrites values but drops no top-level key.
    EXPECT_EQ(scrubbed.size(), properties.size());
    // No properties stay an empty object and don't turn into null.
    EXPECT_EQ(scrubUsageProperties(Json::object(), scrubber()), Json::object());
}

/// A client to a collector address, on a manual clock.
struct ClientRig {
    // Shared with the client, so a test moves the client's time by advancing this one.
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>(support::Date{8e8});
    // Null if make() refused the address, so tests check it before use.
    std::unique_ptr<UsageStatisticsClient> client;

    // The application is made first because Qt's network classes need one. The trusted list takes
    // certificates as PEM text, which lets the client accept a collector whose certificate no
    // authority signed.
    explicit ClientRig(const QString& host, std::vector<std::string> trusted = {}) {
        application();
        client = UsageStatisticsClient::make(
            {"pdl_test", QUrl(host), scrubber(), clock, "1.4", "debian", "12", std::move(trusted)});
    }
};

TEST(UsageStatistics, TheClientsOwnPropertiesAndItsQueue) {
    EXPECT_EQ(ClientRig("http://127.0.0.1:9").client, nullptr);  // https only
    // Without a scheme the address isn't https either, so no client is made.
    EXPECT_EQ(ClientRig("127.0.0.1:9").client, nullptr);
    // A port nothing listens on: batches fail and are dropped.
    ClientRig rig("https://127.0.0.1:9");
    ASSERT_NE(rig.client, nullptr);
    auto& client = *rig.client;

    // The fixed "$" set: no host, user or path in it.
    std::set<std::string> keys;
    for (const auto& [key, value] : client.ownProperties().items()) keys.insert(key);
    EXPECT_EQ(keys,
              (std::set<std::string>{"$lib", "$lib_version", "$app_version", "$os", "$os_version", "$session_id"}));
    EXPECT_EQ(client.ownProperties()["$app_version"], "1.4");
    EXPECT_EQ(ClientRig("https://127.0.0.1:9").client->ownProperties()["$session_id"].get<std::string>().size(), 36u);
    // A second client in the same process gets another id, so the id belongs to the client and
    // isn't a constant of the program.
    EXPECT_NE(ClientRig("https://127.0.0.1:9").client->ownProperties()["$session_id"],
              client.ownProperties()["$session_id"]);  // new for every launch

    // At most 1,000 events: the oldest make room.
    for (int i = 0; i < 1005; ++i) client.capture("e" + std::to_string(i), Json::object());
    // Five events more than the limit were captured, so an unbounded queue would hold 1,005 here.
    // The count also shows that a full queue doesn't start a batch by itself.
    EXPECT_EQ(client.queued(), UsageStatisticsClient::queueLimit);

    // Sent every 30 seconds on the clock; a failed batch is dropped, never sent again.
    client.tick();
    // No time has passed on the manual clock, so this tick sends nothing.
    EXPECT_EQ(client.queued(), 1000u);
    // 29.9 seconds are still too few; the 0.1 added below completes the 30 and the next tick
    // sends.
    rig.clock->advance(29.9);
    client.tick();
    EXPECT_EQ(client.queued(), 1000u);
    rig.clock->advance(0.1);
    // Made before the tick, so a failure reported during the tick itself is recorded as well.
    QSignalSpy finished(&client, &UsageStatisticsClient::batchFinished);
    client.tick();
    // The queue is emptied when the batch leaves, before its outcome is known.
    EXPECT_EQ(client.queued(), 0u);
    // wait() sees only signals that arrive after it starts, so one already counted has to be asked
    // for first.
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30'000));
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // Checked again after the failure: the events weren't put back.
    EXPECT_EQ(client.queued(), 0u);
}

/// A collector on loopback over TLS with a certificate made for this test; it keeps the bodies it
/// was posted and answers 200.
class Collector {
public:
    // Makes a key and a certificate with the openssl command, loads them into the server and
    // starts to listen. Each step that fails leaves ok false and ends the set-up, so a test must
    // check ok before it uses the rest.
    explicit Collector(const std::string& folder) {
        application();
        const std::string key = folder + "/key.pem", cert = folder + "/cert.pem";
        QProcess openssl;
        // "-nodes" leaves the key without a passphrase, so it can be loaded without asking for
        // one. The alternative names matter because a TLS client checks the host it called against
        // them.
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", QString::fromStdString(key), "-out",
                       QString::fromStdString(cert), "-days", "1", "-subj", "/CN=localhost", "-addext",
                       "subjectAltName=DNS:localhost,IP:127.0.0.1"});
        // The exit code means something only once the process has finished, hence this order.
        ok = openssl.waitForFinished(60'000) && openssl.exitCode() == 0;
        if (!ok) return;
        const auto certificates = QSslCertificate::fromPath(QString::fromStdString(cert));
        QFile keyFile(QString::fromStdString(key));
        ok = !certificates.isEmpty() && keyFile.open(QIODevice::ReadOnly);
        if (!ok) return;
        certificate = certificates.first();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        // QSslKey reads from the device, so the file has to be open by now.
        configuration.setPrivateKey(QSslKey(&keyFile, QSsl::Rsa));
        server.setSslConfiguration(configuration);
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, [this] {
            // One signal may stand for several waiting connections, so all of them are taken.
            while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
                // A request can arrive in pieces. Each connection collects its own, and the
                // handler's copy of the pointer keeps the buffer alive.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    const auto end = buffer->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    // Header names may come in either case, so the search runs on a lower-case
                    // copy.
                    const QByteArray head = buffer->left(end).toLower();
                    const auto at = head.indexOf("content-length:");
                    // 15 is the length of "content-length:". Without that header the body counts
                    // as empty.
                    const qsizetype length =
                        at < 0 ? 0 : head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toLongLong();
                    // The 4 is the blank line after the head. Until the whole body is there, the
                    // next readyRead tries again.
                    if (buffer->size() < end + 4 + length) return;
                    // The head is kept in its original case, so the test can compare the request
                    // line.
                    requests.push_back(buffer->left(end).toStdString());
                    bodies.push_back(buffer->mid(end + 4, length).toStdString());
                    // The client may reuse the connection, so its next request starts from an
                    // empty buffer.
                    buffer->clear();
                    // The stated length of 2 matches "{}", so the client knows where the answer
                    // ends though the connection stays open.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
                });
            }
        });
        // Port 0 lets the system pick a free port; the test asks the server which one it got.
        ok = server.listen(QHostAddress::LocalHost, 0);
    }

    bool ok = false;
    QSslServer server;
    QSslCertificate certificate;
    // An entry here and the one at the same index in bodies belong to the same request.
    std::vector<std::string> requests;
    std::vector<std::string> bodies;
};

TEST(UsageStatistics, ABatchArrivesScrubbedAtTheCollector) {
    support::testing::TempFolder folder("pardle-usage-collector");
    Collector collector(folder.path());
    ASSERT_TRUE(collector.ok);
    // "localhost" is one of the certificate's names. The path "/in" is there to show that the
    // client adds "batch/" to the address and doesn't replace its path.
    ClientRig rig(QStringLiteral("https://localhost:%1/in").arg(collector.server.serverPort()),
                  {collector.certificate.toPem().toStdString()});
    ASSERT_NE(rig.client, nullptr);
    auto& client = *rig.client;
    client.capture("scan_finished", Json{{"items", 12},
                                         {"seconds", usageSeconds(12.35)},
                                         {"whole_disk", false},
                                         {"note", "/home/robin/Documents/plan.txt on robins-box"}});
    client.capture("explain_asked", Json::object());
    client.screen("largeFiles");
    QSignalSpy finished(&client, &UsageStatisticsClient::batchFinished);
    // Sends at once: the manual clock hasn't moved, so a tick would still wait.
    client.flush();
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    // Three events travel in one request, in the order they were captured.
    ASSERT_EQ(collector.bodies.size(), 1u);
    EXPECT_THAT(collector.requests[0], ::testing::StartsWith("POST /in/batch/ HTTP/1.1"));
    const Json body = Json::parse(collector.bodies[0]);
    EXPECT_EQ(body["api_key"], "pdl_test");
    ASSERT_EQ(body["batch"].size(), 3u);
    const auto& scan = body["batch"][0];
    EXPECT_EQ(scan["event"], "scan_finished");
    EXPECT_EQ(scan["properties"]["items"], 12);
    EXPECT_EQ(scan["properties"]["seconds"], 12.4);
    EXPECT_EQ(scan["properties"]["$os"], "debian");
    EXPECT_TRUE(scan.contains("timestamp"));
    // Searches the whole body. "robins-box" contains "robin", so this one check covers both the
    // user's and the computer's name.
    EXPECT_THAT(collector.bodies[0], Not(HasSubstr("robin")));
    // "explain_asked" carries only the client's own set.
    auto explain = body["batch"][1]["properties"];
    EXPECT_EQ(body["batch"][1]["event"], "explain_asked");
    // Captured with no properties, so what arrives is exactly the set the client adds.
    EXPECT_EQ(explain, client.ownProperties());
    EXPECT_EQ(body["batch"][2]["event"], "$screen");
    EXPECT_EQ(body["batch"][2]["properties"]["$screen_name"], "largeFiles");

    // At quit: the closing event in a last batch, waited for.
    client.shutdown(30'000);
    // The collector runs on this same thread, so the second body can be here only if shutdown()
    // kept the event loop turning while it waited.
    ASSERT_EQ(collector.bodies.size(), 2u);
    // The flush had emptied the queue, so the closing event is first in its batch.
    EXPECT_EQ(Json::parse(collector.bodies[1])["batch"][0]["event"], "Application Closed");
}

}  // namespace
}  // namespace app
