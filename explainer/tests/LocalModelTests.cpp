/*
 * Runs the local model client against real sockets on this machine and checks which addresses it
 * accepts, how it judges a model list, how a streamed answer turns into drafts and an explanation,
 * and how failures are reported. A typical test scripts a FakeModelServer, points an
 * OnDeviceExplainer at its address and drives the time-out with a manual clock. Where a call
 * blocks, it runs through std::async while the test thread waits for the request, then moves the
 * clock or requests a stop. The last two tests, on partial answers and error mapping, need no
 * server.
 */
#include <gtest/gtest.h>

#include <future>

#include "explainer/OnDeviceExplainer.h"
#include "explainer/tests/FakeModelServer.h"
#include "platform/http/LoopbackHttp.h"

namespace explainer {
namespace {

using platform::fetchLoopback;
using platform::HttpError;
using platform::HttpRequest;
using platform::isLoopbackURL;
using testing::FakeModelServer;
using testing::piece;
using Step = FakeModelServer::Step;
using Kind = Explanation::Kind;
using Recreation = Explanation::Recreation;
using Reason = ExplainerFailure::Reason;

// The answer time-out given to every explainer here, in seconds; tests also advance the clock by
// it.
constexpr double minute = 60;

// Returns equal facts on each call, so a test can rebuild the expected request body from them.
ItemFacts facts() {
    ItemFacts f;
    f.path = "~/.cache/tool";
    f.isFolder = true;
    f.bytes = 2048;
    f.files = 3;
    f.app = ItemFacts::App{"com.example.tool", std::string("Tool"), true};
    return f;
}

/// A loopback port that nothing listens on.
int closedPort() {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 in the zeroed address lets the kernel choose a free port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Needed to read back the chosen port. The socket is bound but never listens, so a connection
    // to the port finds nobody.
    socklen_t length = sizeof address;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    return ntohs(address.sin_port);
}

TEST(LoopbackHttp, OnlyLoopbackAddresses) {
    const struct {
        const char* url;
        bool loopback;
    } cases[] = {
        {"http://127.0.0.1:11434/api/tags", true},
        {"http://127.8.9.10/x", true},
        {"http://[::1]:11434/api/tags", true},
        {"http://127.0.0.1", true},
        {"https://127.0.0.1:11434/", false},
        {"http://localhost:11434/", false},
        {"http://10.0.0.1:11434/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://127.0.0.1@example.com/", false},
        {"http://user@127.0.0.1/", false},
        {"http://[::2]/", false},
        {"http://[::ffff:127.0.0.1]/", false},
        {"http://127.0.0.1:80x/", false},
        {"http://127.0.0.1/a b", false},
        {"ftp://127.0.0.1/", false},
        {"http://2130706433/", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isLoopbackURL(c.url), c.loopback) << c.url;

    // Nothing is sent anywhere else: the request fails before any connection.
    auto refused = fetchLoopback(HttpRequest{"http://192.0.2.1:11434/api/tags", std::nullopt, 1024});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), HttpError::notLoopback);
    OnDeviceExplainer elsewhere(support::durationFromSeconds(minute), LocalModelSettings{"http://192.0.2.1:11434", {}});
    EXPECT_EQ(elsewhere.availability(), ExplainerAvailability::deviceNotEligible);
}

TEST(LoopbackHttp, BodiesStopAtTheirCap) {
    FakeModelServer server;
    server.on("/big", FakeModelServer::Reply{200, {Step::send(std::string(5000, 'x'))}});
    // 5000 bytes against a cap of 4096: the result is an error, not a body cut to size.
    auto small = fetchLoopback(HttpRequest{server.address() + "/big", std::nullopt, 4096});
    ASSERT_FALSE(small);
    EXPECT_EQ(small.error(), HttpError::tooLarge);
    // The cap itself is allowed: 5000 bytes fit a cap of 5000.
    auto enough = fetchLoopback(HttpRequest{server.address() + "/big", std::nullopt, 5000});
    ASSERT_TRUE(enough);
    EXPECT_EQ(enough->body.size(), 5000u);
    auto nothing =
        fetchLoopback(HttpRequest{"http://127.0.0.1:" + std::to_string(closedPort()) + "/", std::nullopt, 10});
    ASSERT_FALSE(nothing);
    EXPECT_EQ(nothing.error(), HttpError::cannotConnect);
}

TEST(LoopbackHttp, ProxySettingsOfTheEnvironmentAreNotUsed) {
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({"m"}));
    FakeModelServer proxy;  // answers every path with "not found"
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        ::setenv(name, proxy.address().c_str(), 1);
    auto response = fetchLoopback(HttpRequest{server.address() + "/api/tags", std::nullopt, 4096});
    // Removed before the first assertion: a failed ASSERT leaves the test at once, and the
    // variables would stay set for later tests in the same process.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) ::unsetenv(name);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(proxy.requests().size(), 0u);
    EXPECT_EQ(server.requestsTo("/api/tags"), 1u);
}

TEST(LocalModel, Availability) {
    // An empty list, garbage, an error status, a reset and an oversize list of 2 MiB all give
    // deviceNotEligible. Only a valid list that lacks the model of the settings gives
    // modelNotReady.
    const struct {
        const char* name;
        std::optional<FakeModelServer::Reply> tags;
        // A model name without a tag matches its latest tag: llama3 finds llama3:latest, even in
        // second place.
        std::optional<std::string> setting;
        ExplainerAvailability expected;
    } cases[] = {
        {"models listed", FakeModelServer::models({"llama3:latest", "qwen"}), std::nullopt,
         ExplainerAvailability::available},
        {"the model of the settings", FakeModelServer::models({"qwen", "llama3:latest"}), "llama3",
         ExplainerAvailability::available},
        {"the settings' model is missing", FakeModelServer::models({"qwen"}), "llama3",
         ExplainerAvailability::modelNotReady},
        {"no model", FakeModelServer::models({}), std::nullopt, ExplainerAvailability::deviceNotEligible},
        {"garbage", FakeModelServer::Reply{200, {Step::send("<html>")}}, std::nullopt,
         ExplainerAvailability::deviceNotEligible},
        {"an error status", FakeModelServer::Reply{500, {Step::send("{}")}}, std::nullopt,
         ExplainerAvailability::deviceNotEligible},
        {"a reset", FakeModelServer::Reply{200, {Step::send(R"({"models":[)"), Step::reset()}}, std::nullopt,
         ExplainerAvailability::deviceNotEligible},
        {"an oversize list", FakeModelServer::Reply{200, {Step::send(std::string(2u << 20, ' '))}}, std::nullopt,
         ExplainerAvailability::deviceNotEligible},
    };
    for (const auto& c : cases) {
        FakeModelServer server;
        if (c.tags) server.on("/api/tags", *c.tags);
        OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), c.setting});
        EXPECT_EQ(model.availability(), c.expected) << c.name;
    }
    OnDeviceExplainer nobody(support::durationFromSeconds(minute),
                             LocalModelSettings{"http://127.0.0.1:" + std::to_string(closedPort()), std::nullopt});
    EXPECT_EQ(nobody.availability(), ExplainerAvailability::deviceNotEligible);
    EXPECT_EQ(nobody.contextSize(), 4096);
}

TEST(LocalModel, AStalledModelListTimesOut) {
    FakeModelServer server;
    // The status and the start of a list arrive, so the client is in the middle of the body when
    // the server stalls.
    server.on("/api/tags", FakeModelServer::Reply{200, {Step::send(R"({"models":)"), Step::stall()}});
    support::ManualClock clock;
    OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), {}}, clock);
    auto reading = std::async(std::launch::async, [&] { return model.availability(); });
    // Once the request has arrived the deadline must already exist, so the timer count below does
    // not depend on thread timing.
    ASSERT_TRUE(server.awaitRequests("/api/tags"));
    EXPECT_EQ(clock.pendingTimerCount(), 1u);  // the deadline, set before the request
    clock.advance(OnDeviceExplainer::probeSeconds);
    EXPECT_EQ(reading.get(), ExplainerAvailability::deviceNotEligible);
    EXPECT_TRUE(server.awaitClientGone());
}

// The raw string uses the delimiter j because the text itself contains a parenthesis followed by a
// quote, which would end a plain one. Tests cut this text at fixed offsets, so a change near its
// start moves the cuts.
const std::string wholeAnswer =
    R"j({"summary":"A cache of Tool.","owner":"Tool (com.example.tool)","kind":"cache","recreation":"likely","details":"Tool keeps downloaded pieces here."})j";

TEST(LocalModel, AStreamedAnswerBecomesAnExplanation) {
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({"first:latest", "second"}));
    // The cut at 20 falls inside the summary, after "A cache ", and the one at 80 just after the
    // quote that opens the key recreation, so no piece is whole JSON by itself. The last send
    // carries two lines, so the reader must split by line breaks and not by reads.
    server.on("/api/generate", FakeModelServer::Reply{200,
                                                      {Step::send(piece(wholeAnswer.substr(0, 20))),
                                                       Step::send(piece(wholeAnswer.substr(20, 60))),
                                                       Step::send(piece(wholeAnswer.substr(80)) + piece("", true))}});
    // Half a second past a whole one: the explanation's date is expected without the fraction.
    support::ManualClock clock(support::Date{800000000.5});
    OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), {}}, clock);
    std::vector<ExplanationDraft> shown;
    auto result = model.writeExplanation(
        facts(), [&](const ExplanationDraft& d) { shown.push_back(d); }, {}, clock);
    ASSERT_TRUE(result) << toString(result.error().reason);
    // 2048 is the size from the facts, not from the model's answer.
    EXPECT_EQ(*result, (Explanation{"A cache of Tool.", "Tool (com.example.tool)", Kind::cache, Recreation::likely,
                                    "Tool keeps downloaded pieces here.", support::Date{800000000}, 2048}));
    // One draft a line at most (a draft the reader had not taken yet gives way to the newer one),
    // the last one whole.
    ASSERT_GE(shown.size(), 1u);
    ASSERT_LE(shown.size(), 4u);
    EXPECT_EQ(shown.back().details, "Tool keeps downloaded pieces here.");

    // The request: the first listed model, the instructions, the facts text and the answer's schema.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);  // the availability check, the model list of the request, the request
    EXPECT_EQ(requests[2].method, "POST");
    // This shows only that the generated body was sent unchanged; the parsed fields below check
    // what it says.
    EXPECT_EQ(requests[2].body, OnDeviceExplainer::generateRequestBody("first:latest", facts()));
    const auto body = nlohmann::json::parse(requests[2].body);
    EXPECT_EQ(body["model"], "first:latest");
    EXPECT_EQ(body["system"], OnDeviceExplainer::instructions);
    EXPECT_TRUE(body["prompt"].get<std::string>().starts_with(facts().promptText() + "\n\n"));
    EXPECT_EQ(body["stream"], true);
    EXPECT_EQ(body["options"]["num_predict"], 400);
    EXPECT_EQ(body["options"]["temperature"], 0.3);
    EXPECT_EQ(body["format"]["required"], (nlohmann::json{"summary", "kind", "recreation", "details"}));
    // One entry for each kind; adding a kind changes this number and the schema text in the next
    // test.
    EXPECT_EQ(body["format"]["properties"]["kind"]["enum"].size(), 13u);
}

TEST(LocalModel, TheRequestBodyIsByteExact) {
    ItemFacts f;
    f.path = "/x";
    const std::string body = OnDeviceExplainer::generateRequestBody("m", f);
    // Builds the text in the order in which the members are sent. The prompt's string is already
    // open when the schema follows, so substr(1) drops the opening quote of its escaped copy. The
    // schema appears twice: escaped within the prompt and as a plain object in format. Default
    // facts have 0 bytes, which read as Zero KB.
    const std::string expected =
        R"({"model":"m","system":)" + nlohmann::json(OnDeviceExplainer::instructions).dump() +
        R"(,"prompt":"Path: /x\nKind: file\nSize: Zero KB\n\nAnswer with JSON that follows this schema:\n)" +
        nlohmann::json(ItemGuess::schemaText()).dump().substr(1) + R"(,"format":)" + ItemGuess::schemaText() +
        R"(,"stream":true,"options":{"temperature":0.3,"num_predict":400,"num_ctx":4096}})";
    EXPECT_EQ(body, expected);
    EXPECT_EQ(
        ItemGuess::schemaText(),
        R"({"type":"object","description":"A plain-language guess at what one file or folder on a computer is","properties":{)"
        R"("summary":{"type":"string","description":"One plain sentence of at most 20 words: what this most likely is"},)"
        R"("owner":{"type":"string","description":"The app, tool or part of the system that most likely made it, or nothing when the facts don't say"},)"
        R"("kind":{"type":"string","enum":["cache","logs","appData","settings","documents","media","download","installer","backup","developerFiles","virtualMachine","systemFiles","unknown"],"description":"What kind of item it most likely is"},)"
        R"("recreation":{"type":"string","enum":["likely","unlikely","unclear"],"description":"Whether the app or tool that made it would make it again by itself if it were gone"},)"
        R"("details":{"type":"string","description":"Two or three plain sentences: the evidence for it and what's uncertain, without repeating the summary"}},)"
        R"("required":["summary","kind","recreation","details"]})");
    // An edit that changes the length of the instructions has to update this number.
    EXPECT_EQ(OnDeviceExplainer::instructions.size(), 1347u);
    EXPECT_EQ(OnDeviceExplainer::instructions.find("Mac"), std::string::npos);
}

TEST(LocalModel, ServerFailures) {
    // Ends after the first letter of the owner: 12 characters open the summary, 16 are its text,
    // 11 lead to the owner's value, and 1 is left.
    const std::string halfAnswer = wholeAnswer.substr(0, 40);
    // The status is sorted first: 404 means that the model is missing, 503 and 429 mean busy, and
    // 500 is a plain failure. With status 200 the stream decides: an error line, a malformed or
    // misfit answer, an early end or a passed cap gives failed.
    const struct {
        const char* name;
        // The caps are passed by a little: 10 bytes for a line without a break, and 10 for a body
        // of empty lines, which keeps each line under its own cap. The answer text goes 12 over,
        // the length of the opening {"summary":".
        FakeModelServer::Reply reply;
        // The last case is complete, valid JSON with known values, so it is turned down for what
        // it says and not for its form, and has a reason of its own: unusableAnswer.
        ExplainerFailure failure;
    } cases[] = {
        {"no such model",
         {404,
          {Step::send(R"({"error":"model 'm' not found"})"
                      "\n")}},
         ExplainerFailure::unavailable(ExplainerAvailability::modelNotReady)},
        {"busy",
         {503,
          {Step::send(R"({"error":"server busy"})"
                      "\n")}},
         ExplainerFailure::of(Reason::busy)},
        {"rate-limited", {429, {}}, ExplainerFailure::of(Reason::busy)},
        {"another status", {500, {Step::send("oops")}}, ExplainerFailure::of(Reason::failed)},
        {"an error in the stream",
         {200,
          {Step::send(piece(halfAnswer) + R"({"error":"out of memory"})"
                                          "\n")}},
         ExplainerFailure::of(Reason::failed)},
        {"garbage", {200, {Step::send("HTTP is fun\n")}}, ExplainerFailure::of(Reason::failed)},
        {"an answer that is no object",
         {200, {Step::send(piece("[1,2]") + piece("", true))}},
         ExplainerFailure::of(Reason::failed)},
        {"a kind outside its cases",
         {200, {Step::send(piece(R"({"summary":"A.","kind":"Cache",)") + piece("", true))}},
         ExplainerFailure::of(Reason::failed)},
        {"a summary that is no text",
         {200, {Step::send(piece(R"({"summary":7})") + piece("", true))}},
         ExplainerFailure::of(Reason::failed)},
        {"cut off before the end", {200, {Step::send(piece(halfAnswer))}}, ExplainerFailure::of(Reason::failed)},
        {"done before the answer is whole",
         {200, {Step::send(piece(halfAnswer) + piece("", true))}},
         ExplainerFailure::of(Reason::failed)},
        {"a reset", {200, {Step::send(piece(halfAnswer)), Step::reset()}}, ExplainerFailure::of(Reason::failed)},
        {"a line past its cap",
         {200, {Step::send(std::string(OnDeviceExplainer::maxLineBytes + 10, ' '))}},
         ExplainerFailure::of(Reason::failed)},
        {"a body past its cap",
         {200, {Step::send(std::string(OnDeviceExplainer::maxAnswerBytes + 10, '\n'))}},
         ExplainerFailure::of(Reason::failed)},
        {"an answer text past its cap",
         {200, {Step::send(piece(R"({"summary":")" + std::string(OnDeviceExplainer::maxTextBytes, 'a')))}},
         ExplainerFailure::of(Reason::failed)},
        {"nothing usable",
         {200,
          {Step::send(
              piece(
                  R"({"summary":"It is junk.","kind":"cache","recreation":"likely","details":"You can delete it."})") +
              piece("", true))}},
         ExplainerFailure::of(Reason::unusableAnswer)},
    };
    for (const auto& c : cases) {
        FakeModelServer server;
        // The list is valid and holds the model of the settings, so the call gets past the
        // availability check and the failure comes from the generate reply.
        server.on("/api/tags", FakeModelServer::models({"m"}));
        server.on("/api/generate", c.reply);
        support::ManualClock clock;
        OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), "m"}, clock);
        auto result = model.writeExplanation(facts(), {}, {}, clock);
        ASSERT_FALSE(result) << c.name;
        EXPECT_EQ(result.error(), c.failure) << c.name;
    }
}

TEST(LocalModel, NoRequestWhenUnavailable) {
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({}));
    OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), {}});
    auto result = model.writeExplanation(facts(), {});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), ExplainerFailure::unavailable(ExplainerAvailability::deviceNotEligible));
    // The availability check comes first, so the facts are not sent at all.
    EXPECT_EQ(server.requestsTo("/api/generate"), 0u);
}

TEST(LocalModel, AStalledAnswerEndsBusyAfterTheTimeOut) {
    // Stalls once before any text and once after a first draft. The result must be the same, so a
    // partial answer is not returned as if it were finished.
    for (bool draftsFirst : {false, true}) {
        FakeModelServer server;
        server.on("/api/tags", FakeModelServer::models({"m"}));
        std::vector<Step> steps;
        if (draftsFirst) steps.push_back(Step::send(piece(R"({"summary":"A cache)")));
        steps.push_back(Step::stall());
        server.on("/api/generate", FakeModelServer::Reply{200, steps});
        support::ManualClock clock;
        OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), "m"}, clock);
        std::atomic<int> shown{0};
        std::promise<void> firstShown;
        auto call = std::async(std::launch::async, [&] {
            return model.writeExplanation(
                facts(),
                [&](const ExplanationDraft&) {
                    // Only the first draft fulfils the promise: a second set_value would throw.
                    if (++shown == 1) firstShown.set_value();
                },
                {}, clock);
        });
        ASSERT_TRUE(server.awaitRequests("/api/generate"));
        if (draftsFirst) firstShown.get_future().wait();
        // Makes sure that the time-out is already waiting on the clock before the clock moves.
        ASSERT_TRUE(clock.awaitWaiters(1));
        // 59 of the 60 seconds: the call must still be running, which a wait of 0 seconds asks
        // without blocking.
        clock.advance(minute - 1);
        EXPECT_EQ(call.wait_for(std::chrono::seconds(0)), std::future_status::timeout) << "not before the time-out";
        clock.advance(1);
        auto result = call.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ExplainerFailure::of(Reason::busy))
            << "busy, never failed, whatever the producer does";
        EXPECT_TRUE(server.awaitClientGone()) << "the producer's request was cancelled";
        EXPECT_EQ(shown, draftsFirst ? 1 : 0);
    }
}

TEST(LocalModel, AnAnswerGrowingACharacterALineKeepsOneDraftAndIsReadInBoundedTime) {
    // 20,000 lines, each adding one character to the details, then the end; the reader takes the
    // first draft and nothing more until the producer has read it all. (On a busy machine the
    // producer may read it all before the reader takes its first draft, which is then the last.)
    constexpr int lines = 20'000;
    std::string body = piece(R"({"summary":"A cache of Tool.","kind":"cache","recreation":"likely","details":")");
    for (int i = 0; i < lines; ++i) body += piece("a");
    body += piece(R"("})") + piece("", true);
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({"m"}));
    // The stall after the end keeps the server's side open, so the connection closes only when the
    // client has finished with it.
    server.on("/api/generate", FakeModelServer::Reply{200, {Step::send(body), Step::stall()}});
    support::ManualClock clock;
    OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), "m"}, clock);
    DraftStream stream = model.explain(facts());
    // Blocks until a draft is there. No further next() follows until the answer has been read in
    // full, so later drafts have to replace one another.
    auto first = stream.next();
    ASSERT_TRUE(std::holds_alternative<ExplanationDraft>(first));
    // The wait gives up after 20 seconds, so reading that gets much slower as the answer grows
    // makes the test fail here.
    ASSERT_TRUE(server.awaitClientGone()) << "the producer read the whole answer";
    std::vector<ExplanationDraft> rest;
    for (auto item = stream.next(); std::holds_alternative<ExplanationDraft>(item); item = stream.next())
        rest.push_back(std::get<ExplanationDraft>(item));
    ASSERT_LE(rest.size(), 1u) << "only the newest draft waited, not one copy a line";
    const ExplanationDraft& newest = rest.empty() ? std::get<ExplanationDraft>(first) : rest[0];
    EXPECT_EQ(newest.details, std::string(lines, 'a'));
}

TEST(LocalModel, ADrippingAnswerEndsBusyAtTheTimeOut) {
    // An answer that never stops arriving, a few bytes at a time, as lines and as one endless line.
    for (bool endless : {false, true}) {
        SCOPED_TRACE(endless ? "one endless line" : "lines");
        FakeModelServer server;
        server.on("/api/tags", FakeModelServer::models({"m"}));
        std::vector<Step> steps{Step::send(piece(R"({"summary":"A)"))};
        // Without a line break the letters form one line that never ends; piece("a") makes each a
        // line of its own. Either way data keeps arriving, so a limit on silence would not trip,
        // and a limit on the whole answer has to end the call.
        steps.push_back(Step::drip(endless ? std::string("a") : piece("a")));
        server.on("/api/generate", FakeModelServer::Reply{200, steps});
        support::ManualClock clock;
        OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), "m"}, clock);
        auto call = std::async(std::launch::async, [&] { return model.writeExplanation(facts(), {}, {}, clock); });
        ASSERT_TRUE(server.awaitRequests("/api/generate"));
        ASSERT_TRUE(clock.awaitWaiters(1));
        clock.advance(minute);
        auto result = call.get();
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), ExplainerFailure::of(Reason::busy));
        // The server is still running, so the drip can only have ended because the client's side
        // went away.
        EXPECT_TRUE(server.awaitClientGone()) << "the request was cancelled";
    }
}

TEST(LocalModel, CancellingTheCallerCancelsTheRequest) {
    FakeModelServer server;
    server.on("/api/tags", FakeModelServer::models({"m"}));
    server.on("/api/generate", FakeModelServer::Reply{200, {Step::stall()}});
    support::ManualClock clock;
    OnDeviceExplainer model(support::durationFromSeconds(minute), LocalModelSettings{server.address(), "m"}, clock);
    std::stop_source stop;
    auto call =
        std::async(std::launch::async, [&] { return model.writeExplanation(facts(), {}, stop.get_token(), clock); });
    ASSERT_TRUE(server.awaitRequests("/api/generate"));
    // Comes after the request has reached the server, so it interrupts a call in progress and not
    // one about to start.
    stop.request_stop();
    // The clock never moves in this test, so the stop alone lets this return.
    auto result = call.get();
    ASSERT_FALSE(result);
    // A cancelled call gives failed, which tells it apart from the busy of a time-out.
    EXPECT_EQ(result.error(), ExplainerFailure::of(Reason::failed));
    EXPECT_TRUE(server.awaitClientGone());
    EXPECT_EQ(clock.waiterCount(), 0u) << "the time-out task ended with the stream";
}

TEST(ItemGuess, ReadingAPartialAnswer) {
    using D = ExplanationDraft;
    const struct {
        // Unknown members are skipped whole, even with a closing brace inside a string, and null
        // counts as absent. When a key comes twice the later value wins: a, then b, gives b.
        std::string text;
        // A value outside the listed ones, a wrong type, an unknown escape, a top-level array and
        // text after the object are errors. A space after the object is not.
        std::optional<D> draft;  // none: an error
        // True once the object's closing brace is read, whether or not the required members are
        // there: {"summary":"a","summary":"b"} is complete without a kind.
        bool complete;
    } cases[] = {
        {"", D{}, false},
        {"  {", D{}, false},
        {R"({"summ)", D{}, false},
        {R"({"summary")", D{}, false},
        {R"({"summary": "A ca)", D{"A ca", {}, {}, {}, {}}, false},
        {R"({"summary":"A \"q\" \u00e9\ud83d\ude00 \)", D{"A \"q\" \u00e9\U0001F600 ", {}, {}, {}, {}}, false},
        {R"({"summary":"x\u00)", D{"x", {}, {}, {}, {}}, false},
        {R"({"kind":"cac)", D{}, false},
        {R"({"kind":"cache","recreation":"unclear")", D{{}, {}, Kind::cache, Recreation::unclear, {}}, false},
        {R"({"owner":null,"details":"d"})", D{{}, {}, {}, {}, "d"}, true},
        {R"({"owner":nu)", D{}, false},
        {R"({"extra":{"a":[1,"}"]},"summary":"s"})", D{"s", {}, {}, {}, {}}, true},
        {R"({"extra":12,"summary":"s"} )", D{"s", {}, {}, {}, {}}, true},
        {R"({"summary":"a","summary":"b"})", D{"b", {}, {}, {}, {}}, true},
        {R"({"kind":"Cache"})", std::nullopt, false},
        {R"({"recreation":"sure"})", std::nullopt, false},
        {R"({"summary":1})", std::nullopt, false},
        {R"({"summary":"a"} trailing)", std::nullopt, false},
        {R"(["a"])", std::nullopt, false},
        {R"({"summary":"\q"})", std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto read = ItemGuess::readPartial(c.text);
        ASSERT_EQ(read.has_value(), c.draft.has_value()) << c.text;
        if (!read) continue;
        EXPECT_EQ(read->draft, *c.draft) << c.text;
        EXPECT_EQ(read->complete, c.complete) << c.text;
    }
    auto bad = ItemGuess::readPartial(R"({"kind":"Cache"})");
    EXPECT_EQ(bad.error(), "Unexpected value \"Cache\" for ItemKind");
}

TEST(LocalModel, FailureMapping) {
    // Only a missing model and a busy server keep a meaning of their own for the caller; the other
    // six errors become failed. Cancelled is among them, in line with the test of a cancelled
    // caller above.
    const struct {
        ModelServerError error;
        ExplainerFailure failure;
    } cases[] = {
        {ModelServerError::modelMissing, ExplainerFailure::unavailable(ExplainerAvailability::modelNotReady)},
        {ModelServerError::busy, ExplainerFailure::of(Reason::busy)},
        {ModelServerError::unreachable, ExplainerFailure::of(Reason::failed)},
        {ModelServerError::serverError, ExplainerFailure::of(Reason::failed)},
        {ModelServerError::badAnswer, ExplainerFailure::of(Reason::failed)},
        {ModelServerError::tooLarge, ExplainerFailure::of(Reason::failed)},
        {ModelServerError::broken, ExplainerFailure::of(Reason::failed)},
        {ModelServerError::cancelled, ExplainerFailure::of(Reason::failed)},
    };
    for (const auto& c : cases) EXPECT_EQ(OnDeviceExplainer::failure(c.error), c.failure);
}

}  // namespace
}  // namespace explainer
