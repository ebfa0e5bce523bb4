/*
 * Pins the contract between the helper and its client: the JSON text of the messages, the rules
 * for reading that text back, and the binary frames that carry it over a Unix socket. Message
 * tests compare encode() with literal text and feed decode() both its output and hand-written
 * input, so a changed key order, number form or omitted field shows up as a failure. Frame tests
 * push encoded frames through a socket pair or, in pieces, through a Decoder, and expect both
 * readers to stay in step after a body over the limit. The tests share no state.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <thread>

#include "helper-protocol/HelperFrame.h"
#include "helper-protocol/HelperWire.h"

namespace {

using namespace helper_protocol;
using cleanup::CleanupProblem;
using node_model::NodeKind;

// ---- golden JSON of every message ----

TEST(HelperWireGolden, EveryMessageWithItsKeyOrder) {
    // Keys come out in alphabetical order, not in member order: "build" is the last member of the
    // initializer and the first key of the text.
    EXPECT_EQ(HelperWire::encode(HelperHello{2, "1.4", "140"}),
              R"({"build":"140","protocolVersion":2,"version":"1.4"})");
    // A NodeKind crosses as its number (directory is 1, file 2, symlink 3), so renumbering the
    // enum would change the wire.
    EXPECT_EQ(HelperWire::encode(MoveRequest{"/Library/Caches/x y", NodeKind::directory, "system-caches"}),
              R"({"kind":1,"path":"/Library/Caches/x y","ruleID":"system-caches"})");
    // The device is signed and the inode uses the full unsigned 64-bit range. 18446744073709551615
    // is 2^64 - 1, which neither a signed integer nor a double could carry exactly.
    EXPECT_EQ(HelperWire::encode(MoveResult{"/home/u/.Trash/x", FileIdentity{-5, 18446744073709551615ull}}),
              R"({"identity":{"device":-5,"inode":18446744073709551615},"trashPath":"/home/u/.Trash/x"})");
    // An absent optional drops its key altogether; it is not written as null.
    EXPECT_EQ(HelperWire::encode(MoveResult{"/t/x", std::nullopt}), R"({"trashPath":"/t/x"})");
    EXPECT_EQ(
        HelperWire::encode(UninstallMoveRequest{"/Library/A", NodeKind::file, "/Applications/A.app", "com.a",
                                                std::string("AB12CD34EF")}),
        R"({"appPath":"/Applications/A.app","bundleID":"com.a","kind":2,"path":"/Library/A","teamID":"AB12CD34EF"})");
    // The empty braces leave the team identifier absent, so the text goes straight from "path" to
    // the closing brace.
    EXPECT_EQ(HelperWire::encode(UninstallMoveRequest{"/L/A", NodeKind::symlink, "/Applications/A.app", "com.a", {}}),
              R"({"appPath":"/Applications/A.app","bundleID":"com.a","kind":3,"path":"/L/A"})");
    // The initializer gives the Trash path first while the text gives "path" first, so this line
    // would catch the two being swapped.
    EXPECT_EQ(HelperWire::encode(PutBackRequest{"/t/x", "/L/x"}), R"({"path":"/L/x","trashPath":"/t/x"})");
    EXPECT_EQ(HelperWire::encode(EraseResult{3, {"/a", "/b"}}), R"({"erasedCount":3,"failedPaths":["/a","/b"]})");
    EXPECT_EQ(HelperWire::encode(SnapshotDeletionRequest{{"2026-01-01-120000"}}), R"({"dates":["2026-01-01-120000"]})");
    // An empty list stays as [], unlike an absent optional, so a reader finds the key either way.
    EXPECT_EQ(HelperWire::encode(SnapshotDeletionResult{{"d1"}, {}, "tail"}),
              R"({"deleted":["d1"],"failed":[],"outputTail":"tail"})");
    // The encoder does not judge ranges: a negative byte count is written as it stands.
    EXPECT_EQ(HelperWire::encode(ThinningRequest{-1, 4}), R"({"bytes":-1,"urgency":4})");
    EXPECT_EQ(HelperWire::encode(ThinningResult{{"b"}, {"a"}, "out"}),
              R"({"after":["a"],"before":["b"],"outputTail":"out"})");
    // Unlike a NodeKind, a CleanupProblem crosses as text, so the spelling of its names is part of
    // the contract.
    EXPECT_EQ(HelperWire::encode(HelperFailure::notAuthorizedFailure()),
              R"({"detail":"not authorized","notAuthorized":true,"problem":"needsAdministrator"})");
    // The trailing underscore exists because "protected" is a C++ keyword; it does not reach the
    // wire. The empty detail leaves its key out.
    EXPECT_EQ(HelperWire::encode(HelperFailure{CleanupProblem::protected_, false, {}}),
              R"({"notAuthorized":false,"problem":"protected"})");
}

// A reply is an object with a single key, "success" or "failure", whose payload sits under "_0".
// The payload may be a bare string, as for an outcome, or a whole message object.
TEST(HelperWireGolden, BothReplyCases) {
    using Outcome = support::Result<PutBackOutcome, HelperFailure>;
    EXPECT_EQ(HelperWire::encodeReply(Outcome(PutBackOutcome::restored)), R"({"success":{"_0":"restored"}})");
    EXPECT_EQ(HelperWire::encodeReply(Outcome(support::unexpected(HelperFailure::notAuthorizedFailure()))),
              R"({"failure":{"_0":{"detail":"not authorized","notAuthorized":true,"problem":"needsAdministrator"}}})");
    using Moved = support::Result<MoveResult, HelperFailure>;
    EXPECT_EQ(HelperWire::encodeReply(Moved(MoveResult{"/t/x", FileIdentity{1, 2}})),
              R"({"success":{"_0":{"identity":{"device":1,"inode":2},"trashPath":"/t/x"}}})");
    // invalidRequest() adds the "invalid request: " prefix and reports the problem as "failed".
    // The reading tests below look for that same prefix.
    EXPECT_EQ(HelperWire::encodeReply(Moved(support::unexpected(HelperFailure::invalidRequest("x")))),
              R"({"failure":{"_0":{"detail":"invalid request: x","notAuthorized":false,"problem":"failed"}}})");
}

// Sends a value of each message type through encode() and decode(), covering empty lists, absent
// optionals and negative numbers, and expects equality, equal hashes and the same bytes again.
TEST(HelperWireGolden, EveryMessageReadsBackEqual) {
    // The fatal assertion inside leaves only this lambda, so after one type fails the calls for
    // the remaining types still run.
    auto roundTrip = [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        auto decoded = HelperWire::decode<T>(HelperWire::encode(value));
        ASSERT_TRUE(decoded) << decoded.error().detail.value_or("");
        EXPECT_EQ(*decoded, value);
        // Equal values must hash equally, or a decoded message would not be found in an unordered
        // container holding the original.
        EXPECT_EQ(std::hash<T>{}(*decoded), std::hash<T>{}(value));
        EXPECT_EQ(HelperWire::encode(*decoded), HelperWire::encode(value));
    };
    roundTrip(HelperHello{2, "1", "2"});
    roundTrip(MoveRequest{"/a/b", NodeKind::other, "r"});
    roundTrip(MoveResult{"/a", FileIdentity{-1, 7}});
    roundTrip(UninstallMoveRequest{"/p", NodeKind::directory, "/A.app", "com.a", {}});
    roundTrip(PutBackRequest{"/t", "/p"});
    roundTrip(EraseResult{0, {}});
    roundTrip(SnapshotDeletionRequest{{"a", "b"}});
    roundTrip(SnapshotDeletionResult{{}, {"x"}, ""});
    // 1 << 30 is 1073741824, a count that fits in a 32-bit int, so the shift itself does not
    // overflow.
    roundTrip(ThinningRequest{1 << 30, 3});
    roundTrip(ThinningResult{{}, {}, "t"});
    roundTrip(HelperFailure{CleanupProblem::inUse, false, std::string("busy")});
}

// Covers what a reader forgives (a missing or null optional, an unknown key) and what it refuses
// (a missing required key, a value of the wrong type, an unknown name).
TEST(HelperWireReading, OptionalsRequiredKeysAndKinds) {
    auto noIdentity = HelperWire::decode<MoveResult>(R"({"trashPath":"/t"})");
    ASSERT_TRUE(noIdentity);
    EXPECT_EQ(noIdentity->identity, std::nullopt);
    // An explicit null reads the same as a missing key, although encode() itself leaves the key
    // out.
    auto nullIdentity = HelperWire::decode<MoveResult>(R"({"trashPath":"/t","identity":null})");
    ASSERT_TRUE(nullIdentity);
    EXPECT_EQ(nullIdentity->identity, std::nullopt);
    auto noTrashPath = HelperWire::decode<MoveResult>(R"({"identity":{"device":1,"inode":2}})");
    ASSERT_FALSE(noTrashPath);
    // The failure has to name the missing key, so the detail tells which field was at fault.
    EXPECT_NE(noTrashPath.error().detail->find("trashPath"), std::string::npos);

    // Here "bundleID" is missing. It is required, while "teamID", missing in the next message, is
    // not.
    EXPECT_FALSE(HelperWire::decode<UninstallMoveRequest>(R"({"appPath":"/A","kind":2,"path":"/p"})"));
    auto noTeam = HelperWire::decode<UninstallMoveRequest>(R"({"appPath":"/A","bundleID":"b","kind":2,"path":"/p"})");
    ASSERT_TRUE(noTeam);
    EXPECT_EQ(noTeam->teamID, std::nullopt);
    // Reading a message without the key and writing it again must not bring the key into being.
    EXPECT_EQ(HelperWire::encode(*noTeam).find("teamID"), std::string::npos);

    // Only whole numbers from 1 to 4 are kinds. The list tries both neighbours of that range (0
    // and 5), the name and the number as text, null, and a fraction that must not be rounded to 2.
    for (const char* kind : {"0", "5", "\"file\"", "\"2\"", "null", "2.5"})
        EXPECT_FALSE(HelperWire::decode<MoveRequest>(std::string(R"({"path":"/p","ruleID":"r","kind":)") + kind + "}"))
            << kind;
    // 4 is the upper end of the range. The unknown "extra" key is skipped, whatever its value
    // holds, so a peer may add fields without breaking this reader.
    EXPECT_TRUE(HelperWire::decode<MoveRequest>(R"({"path":"/p","ruleID":"r","kind":4,"extra":[1]})"));
    // Problem names are matched with their case: the capital N makes this one unknown.
    EXPECT_FALSE(HelperWire::decode<HelperFailure>(R"({"problem":"NeedsAdministrator","notAuthorized":false})"));
    // One element of the wrong type fails the whole message; the list is not shortened to the
    // elements that fit.
    EXPECT_FALSE(HelperWire::decode<EraseResult>(R"({"erasedCount":1,"failedPaths":["a",2]})"));
    // A number written as text is not converted.
    EXPECT_FALSE(HelperWire::decode<ThinningRequest>(R"({"bytes":"1","urgency":1})"));
}

TEST(HelperWireReading, ReplyEnvelopes) {
    // The unknown "other" key does not count as a case, so the envelope still holds exactly one.
    auto success = HelperWire::decode<HelperReply<PutBackOutcome>>(R"({"success":{"_0":"occupied"},"other":1})");
    ASSERT_TRUE(success);
    ASSERT_TRUE(success->result());
    EXPECT_EQ(*success->result(), PutBackOutcome::occupied);

    auto failure = HelperWire::decode<HelperReply<MoveResult>>(
        R"({"failure":{"_0":{"problem":"needsAdministrator","notAuthorized":true}}})");
    ASSERT_TRUE(failure);
    ASSERT_FALSE(failure->result());
    EXPECT_TRUE(failure->result().error().notAuthorized);

    // Both cases at once, an empty object, and an object with only an unknown key: the number of
    // known keys is 2, 0 and 0, and anything but 1 is refused.
    for (const char* text :
         {R"({"success":{"_0":"restored"},"failure":{"_0":{"problem":"failed","notAuthorized":false}}})", R"({})",
          R"({"other":1})"}) {
        auto both = HelperWire::decode<HelperReply<PutBackOutcome>>(text);
        ASSERT_FALSE(both) << text;
        // rfind with position 0 can match only at the start, so this checks a prefix without
        // searching the whole text.
        EXPECT_EQ(both.error().detail->rfind("invalid request: ", 0), 0u);
        EXPECT_NE(both.error().detail->find("Invalid number of keys found, expected one."), std::string::npos);
    }
    // The payload must sit under "_0"; any other name leaves the case without its value.
    EXPECT_FALSE(HelperWire::decode<HelperReply<PutBackOutcome>>(R"({"success":{"value":"restored"}})"));
    EXPECT_FALSE(HelperWire::decode<HelperReply<PutBackOutcome>>(R"({"success":{"_0":"Restored"}})"));
}

// ---- sizes and failures ----

std::string paddedMessage(std::size_t size) {
    // A valid PutBackRequest padded with spaces to exactly `size` bytes.
    std::string text = R"({"path":"/p","trashPath":"/t"})";
    // JSON allows white space after the closing brace, so the text stays valid at any length. The
    // message itself is 30 bytes, so a size of 262144 adds 262114 spaces. A size below 30 would
    // wrap the unsigned subtraction.
    text.append(size - text.size(), ' ');
    return text;
}

// The limit is 262144 bytes (256 * 1024) and is inclusive: that size is read, and 262145 is
// refused even though only padding was added.
TEST(HelperEncodingLimits, ExactlyTheLimitIsReadOneMoreIsTooLarge) {
    auto atLimit = HelperWire::decode<PutBackRequest>(paddedMessage(262144));
    ASSERT_TRUE(atLimit);
    EXPECT_EQ(atLimit->path, "/p");
    auto over = HelperWire::decode<PutBackRequest>(paddedMessage(262145));
    ASSERT_FALSE(over);
    EXPECT_EQ(over.error(), (HelperFailure{CleanupProblem::failed, false, std::string("invalid request: too large")}));
    // The size is judged before the content: text that is not JSON at all still reports "too
    // large" and not a syntax error.
    auto garbageOver = HelperWire::decode<PutBackRequest>(std::string(262145, 'x'));
    EXPECT_EQ(garbageOver.error().detail, "invalid request: too large");
}

TEST(HelperEncodingFailures, EmptyAndMalformedDataAreInvalidRequests) {
    // No bytes at all, text that is not JSON, valid JSON that is not an object, and an object cut
    // off after a key. Each has to come back as a failure value with the usual prefix.
    for (const std::string& data :
         {std::string(), std::string("not json"), std::string("[1,2]"), std::string("{\"path\":")}) {
        auto decoded = HelperWire::decode<PutBackRequest>(data);
        ASSERT_FALSE(decoded) << data;
        EXPECT_EQ(decoded.error().problem, CleanupProblem::failed);
        EXPECT_FALSE(decoded.error().notAuthorized);
        EXPECT_EQ(decoded.error().detail->rfind("invalid request: ", 0), 0u);
        // The size failure has the same prefix, so it is ruled out separately.
        EXPECT_NE(decoded.error().detail, "invalid request: too large");
    }
}

TEST(HelperEncodingOutput, SlashesPlainAndStableBytes) {
    // The C++ literal holds one backslash between a and b. JSON doubles it, and the literal
    // searched for below needs four to spell those two.
    MoveRequest request{"/Users/a/Library/Caches/com.x/a\\b", NodeKind::directory, "r/1"};
    auto first = HelperWire::encode(request);
    EXPECT_NE(first.find("/Users/a/Library/Caches/com.x/a\\\\b"), std::string::npos);
    // JSON permits a slash to be written as \/, and some encoders do so; the golden texts depend
    // on this one leaving slashes plain.
    EXPECT_EQ(first.find("\\/"), std::string::npos);
    EXPECT_EQ(first, HelperWire::encode(request));
    EXPECT_FALSE(HelperWire::decode<MoveRequest>(""));
}

TEST(HelperWirePaths, NamesThatAreNotUTF8CrossAsTheirExactBytes) {
    // The text field shows the bad bytes as U+FFFD (what an older peer reads); "<field>Base64"
    // beside it carries the exact bytes, which readers prefer.
    const std::string bad = "/tmp/bad\xFF";
    // The byte FF is not valid UTF-8, so the text field shows EF BF BD in its place. The path is 9
    // bytes long, which makes exactly 12 Base64 characters and no padding.
    EXPECT_EQ(HelperWire::encode(MoveRequest{bad, NodeKind::file, "r"}),
              "{\"kind\":2,\"path\":\"/tmp/bad\xEF\xBF\xBD\",\"pathBase64\":\"L3RtcC9iYWT/\",\"ruleID\":\"r\"}");
    auto roundTrip = [](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        auto decoded = HelperWire::decode<T>(HelperWire::encode(value));
        ASSERT_TRUE(decoded) << decoded.error().detail.value_or("");
        EXPECT_EQ(*decoded, value);
    };
    roundTrip(MoveRequest{bad, NodeKind::file, "r"});
    roundTrip(MoveResult{bad + "/x", FileIdentity{1, 2}});
    // C3 opens a two-byte sequence, but "(" cannot continue it, so this path is ill-formed in the
    // middle and not just at its end.
    roundTrip(UninstallMoveRequest{bad, NodeKind::directory, "/Apps/\xC3(.app", "com.a", {}});
    roundTrip(PutBackRequest{"/t/\xFE", bad});
    // Only the middle path is ill-formed; the list must come back complete and in order, with its
    // valid neighbours unchanged.
    roundTrip(EraseResult{1, {"/ok", bad, "/also ok"}});
    // An older peer's message (text only) reads as before; a Base64 field that is not Base64 fails.
    auto old = HelperWire::decode<PutBackRequest>(R"({"path":"/p","trashPath":"/t"})");
    ASSERT_TRUE(old);
    EXPECT_EQ(*old, (PutBackRequest{"/t", "/p"}));
    // The plain "path" is usable here, yet the message fails: a broken Base64 field is an error
    // and not a reason to fall back to the text.
    EXPECT_FALSE(HelperWire::decode<MoveRequest>(R"({"kind":2,"path":"/p","pathBase64":"%%%","ruleID":"r"})"));
    auto list =
        HelperWire::decode<EraseResult>(R"({"erasedCount":0,"failedPaths":["/a\uFFFD"],"failedPathsBase64":["L2H/"]})");
    ASSERT_TRUE(list);
    // "L2H/" decodes to the bytes 2F 61 FF, and these win over the replacement character in the
    // text list.
    EXPECT_EQ(list->failedPaths, std::vector<std::string>{"/a\xFF"});
}

// Fixes the order as well as the names: position i in the method table must equal the numeric
// value of its Selector.
TEST(HelperWireInterface, SevenSelectorsInOrder) {
    auto interface = makeHelperInterface();
    EXPECT_EQ(interface.name, "QZPrivilegedHelper");
    const char* names[] = {"helloWithReply:",
                           "moveToTrash:authorization:reply:",
                           "moveForUninstall:authorization:reply:",
                           "putBack:authorization:reply:",
                           "eraseItemsInTrashWithAuthorization:reply:",
                           "deleteLocalSnapshots:authorization:reply:",
                           "thinLocalSnapshots:authorization:reply:"};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(interface.methods[i].name, names[i]);
        // Only the greeting, at index 0, goes without an authorization.
        EXPECT_EQ(interface.methods[i].takesAuthorization, i != 0);
        // The greeting and the erase request at index 4 carry no body.
        EXPECT_EQ(interface.methods[i].takesBody, i != 0 && i != 4);
        EXPECT_EQ(interface.find(names[i])->selector, static_cast<Selector>(i));
    }
    // Lookup needs the exact name; without the final colon nothing is found.
    EXPECT_FALSE(interface.find("helloWithReply"));
}

// ---- frames ----

struct StreamPair {
    // Two connected stream sockets in one process: the tests write to a and read from b.
    platform::UnixStream a, b;
    StreamPair() {
        int fds[2];
        // Fatal gtest assertions cannot be used in a constructor, so a failure to get the sockets
        // ends the process.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
        a = platform::UnixStream(fds[0]);
        b = platform::UnixStream(fds[1]);
    }
};

TEST(HelperWireFrames, RoundTripAndOversizeBodyKeepsTheStreamInStep) {
    StreamPair pair;
    HelperFrame::Frame request{HelperFrame::Kind::request,
                               7,
                               "moveToTrash:authorization:reply:",
                               std::string(32, '\x01'),
                               R"({"kind":2})",
                               false};
    // One byte over the body limit, followed by a body of exactly the limit, to show that the
    // reader finds the start of the next frame.
    HelperFrame::Frame big{HelperFrame::Kind::reply, 8, "", "", std::string(262145, 'x'), false};
    HelperFrame::Frame atLimit{HelperFrame::Kind::reply, 9, "", "", std::string(262144, 'y'), false};
    HelperFrame::Frame unknown{HelperFrame::Kind::unknownSelector, 10, "", "", "", false};
    // The two large bodies come to more than 512 KiB, which may not fit in the socket's buffers.
    // Writing them on the reading thread could block before the first read, so the writer gets its
    // own.
    std::thread writer([&] {
        for (const auto* frame : {&request, &big, &atLimit, &unknown})
            ASSERT_TRUE(pair.a.writeAll(HelperFrame::encode(*frame)));
    });
    auto first = HelperFrame::read(pair.b);
    auto second = HelperFrame::read(pair.b);
    auto third = HelperFrame::read(pair.b);
    auto fourth = HelperFrame::read(pair.b);
    writer.join();
    ASSERT_TRUE(first && second && third && fourth);
    EXPECT_EQ(*first, request);
    // The oversize frame is not an error of the stream: it arrives with the flag set, its body
    // discarded and its request ID kept, so it can still be matched to its request.
    EXPECT_TRUE(second->bodyTooLarge);
    EXPECT_TRUE(second->body.empty());
    EXPECT_EQ(second->requestID, 8u);
    EXPECT_FALSE(third->bodyTooLarge);
    EXPECT_EQ(third->body.size(), 262144u);
    EXPECT_EQ(*fourth, unknown);
    pair.a.shutdown();
    auto end = HelperFrame::read(pair.b);
    // A closed stream with no frame begun also ends in an error value; endOfStream tells it apart
    // from a malformed frame.
    ASSERT_FALSE(end);
    EXPECT_TRUE(end.error().endOfStream);
}

// Feeds one byte sequence to the Decoder in pieces of several sizes and expects the same frames
// each time, including the flagged frame for the oversize body.
TEST(HelperWireFrames, TheDecoderGivesTheReadersFramesHoweverTheBytesArrive) {
    const HelperFrame::Frame frames[] = {
        {HelperFrame::Kind::request, 7, "moveToTrash:authorization:reply:", std::string(32, '\x01'), R"({"kind":2})",
         false},
        {HelperFrame::Kind::reply, 8, "", "", "", true},  // its body went by unkept
        {HelperFrame::Kind::reply, 9, "", "", std::string(262144, 'y'), false},
        {HelperFrame::Kind::unknownSelector, 10, "", "", "", false},
    };
    std::string bytes;
    for (const auto& frame : frames) {
        // The expected frame has no body, so the bytes that lead to it are made from a copy with
        // 262145 bytes of body and the flag cleared.
        if (frame.bodyTooLarge) {
            auto big = frame;
            big.body = std::string(262145, 'x');
            big.bodyTooLarge = false;
            bytes += HelperFrame::encode(big);
        } else {
            bytes += HelperFrame::encode(frame);
        }
    }
    // Pieces of 1 byte split every field, 7 and 4096 put the cuts in changing places, and the full
    // length delivers all four frames in one call.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, bytes.size()}) {
        SCOPED_TRACE(piece);
        HelperFrame::Decoder decoder;
        std::vector<HelperFrame::Frame> got;
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // One piece can complete several frames or none, so next() is called until it has
            // nothing more. substr shortens the last piece to what is left.
            ASSERT_TRUE(decoder.feed(std::string_view(bytes).substr(at, piece)));
            while (auto frame = decoder.next()) got.push_back(std::move(*frame));
        }
        // After the last frame no bytes may remain held back.
        EXPECT_FALSE(decoder.partial());
        ASSERT_EQ(got.size(), 4u);
        for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(got[i], frames[i]) << i;
    }
    // Ten bytes begin a frame without completing it: that counts as partial and yields no frame,
    // but it is not an error.
    HelperFrame::Decoder cut;
    ASSERT_TRUE(cut.feed(bytes.substr(0, 10)));
    EXPECT_TRUE(cut.partial());
    EXPECT_FALSE(cut.next());
    HelperFrame::Decoder malformed;
    // The first four bytes are replaced by a wrong marker. The same Decoder then refuses even
    // well-formed bytes, since it can no longer know where a frame starts.
    EXPECT_FALSE(malformed.feed("XHF1" + bytes.substr(4)));
    EXPECT_FALSE(malformed.feed(bytes)) << "out of step for good";
}

TEST(HelperWireFrames, MalformedHeadersAreErrors) {
    // Each malformed case changes a single byte of this valid frame, so the refusal can only come
    // from that byte.
    const std::string valid = HelperFrame::encode(HelperFrame::Frame{HelperFrame::Kind::reply, 1, "", "", "{}", false});
    std::string wrongMarker = valid;
    wrongMarker[0] = 'X';
    std::string wrongKind = valid;
    wrongKind[4] = 'Z';
    std::string longAuthorization = valid;
    // This byte belongs to the authorization's length; the value 65 must be refused.
    longAuthorization[6] = 65;
    for (const auto& bytes : {wrongMarker, wrongKind, longAuthorization}) {
        // The writing end stays open, so read() has to refuse on the bytes it already has; waiting
        // for more would hang the test.
        StreamPair pair;
        ASSERT_TRUE(pair.a.writeAll(bytes));
        auto frame = HelperFrame::read(pair.b);
        ASSERT_FALSE(frame);
        EXPECT_FALSE(frame.error().endOfStream);
        EXPECT_EQ(frame.error().description.rfind("malformed frame", 0), 0u);
    }
    // An end in the middle of a frame also reports endOfStream, so that flag alone does not prove
    // that the last frame was whole.
    StreamPair truncated;
    ASSERT_TRUE(truncated.a.writeAll(valid.substr(0, 10)));
    truncated.a.shutdown();
    auto frame = HelperFrame::read(truncated.b);
    ASSERT_FALSE(frame);
    EXPECT_TRUE(frame.error().endOfStream);
}

}  // namespace
