/*
 * Checks that a response gives the same outcome however its bytes are cut. A table pairs the text
 * of each response with the expected status and body or error, and a helper plays the connection:
 * it feeds a fresh reader the pieces, then reports the end of the stream if the response has not
 * ended by itself. Each entry runs whole, byte by byte and split in two at each position. A second
 * test covers what the table cannot express: a body callback that stops the reading, and an error
 * that persists across calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/HttpResponseReader.h"

namespace platform {
namespace {

using Progress = HttpResponseReader::Progress;

/// What reading a response gave: its status and body, or an error.
struct Outcome {
    // When set, status and body keep their empty values, so two failures are equal exactly when
    // their errors are.
    std::optional<HttpError> error;
    int status = 0;
    std::string body;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Lets a failed comparison print the status and body, or the name of the error, in readable form.
std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    if (o.error) return out << "error " << toString(*o.error);
    return out << o.status << " \"" << o.body << "\"";
}

Outcome ok(int status, std::string body) {
    return Outcome{std::nullopt, status, std::move(body)};
}
Outcome failed(HttpError error) {
    // Drops any body gathered before the error. How much of it was delivered may depend on the
    // cuts, and must not make outcomes differ.
    return Outcome{error, 0, {}};
}

/// Reads the bytes in the pieces given, then ends the connection (unless the response ended).
Outcome readInPieces(const std::vector<std::string_view>& pieces, HttpResponseReader::Limits limits) {
    // A new reader for each run, because state and errors carry over from one read to the next.
    HttpResponseReader reader(limits);
    Outcome outcome;
    auto onBody = [&](std::string_view piece) {
        // Joins the pieces, so the tests compare the body as a whole and not how it was divided
        // into calls.
        outcome.body.append(piece);
        return true;
    };
    for (const auto piece : pieces) {
        auto progress = reader.read(piece, onBody);
        if (!progress) return failed(progress.error());
        // Returns without finish() and without offering the pieces that are left. With
        // Content-Length: 2 and the text "hello" the body must be "he", whether "llo" came in the
        // same piece or in later ones.
        if (*progress == Progress::ended) {
            outcome.status = reader.status();
            return outcome;
        }
    }
    // Reached only when the pieces ran out while the reader still wanted more, as the callback
    // never stops it. This is the normal end of a body without framing, and the error of each
    // response cut short.
    if (auto ended = reader.finish(); !ended) return failed(ended.error());
    outcome.status = reader.status();
    return outcome;
}

const std::string ok200 = "HTTP/1.1 200 OK\r\n";
// Built from ok200, so it must stay defined after it. It includes the blank line that ends the
// head, so the cases append chunks directly.
const std::string chunked = ok200 + "Transfer-Encoding: chunked\r\n\r\n";

TEST(HttpResponseReader, ResponsesCutAnywhere) {
    // Low caps that short texts can pass: a field of 300 letters exceeds the 256 bytes for the
    // head. For the body, a chunk of size 40 in hexadecimal is 64 bytes and just fits, so the
    // single byte of the next chunk is the one that fails.
    const HttpResponseReader::Limits small{256, 64};
    // Its 26 letters match the chunk size 1a, and also 001A, which adds leading zeros and a
    // capital digit.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz";
    const struct {
        const char* name;
        std::string bytes;
        Outcome expected;
        // Cases that leave this out run with the reader's default caps.
        HttpResponseReader::Limits limits = {};
    } cases[] = {
        // Framing.
        {"a length", ok200 + "Content-Length: 5\r\n\r\nhello", ok(200, "hello")},
        {"bytes after the length are not read", ok200 + "Content-Length: 2\r\n\r\nhello", ok(200, "he")},
        {"a length of nothing", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", ok(500, "")},
        {"chunks with extensions", chunked + "4;name=value\r\nWiki\r\n5 ; a=\"q;r\"\r\npedia\r\n0;last\r\n\r\n",
         ok(200, "Wikipedia")},
        {"a chunk size of several digits", chunked + "1a\r\n" + alphabet + "\r\n001A\r\n" + alphabet + "\r\n0\r\n\r\n",
         ok(200, alphabet + alphabet)},
        {"trailers after the last chunk", chunked + "2\r\nok\r\n0\r\nChecksum: 1\r\nMore:  \t x\r\n\r\n",
         ok(200, "ok")},
        {"chunks win over a length",
         ok200 + "Content-Length: 100\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n\r\n", ok(200, "x")},
        {"until the connection ends", "HTTP/1.0 200 OK\r\nServer: x\r\n\r\nall of it", ok(200, "all of it")},
        {"no body for 204", "HTTP/1.1 204 No Content\r\n\r\n", ok(204, "")},
        {"interim responses are passed over",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
         "HTTP/1.1 201 Created\r\nContent-Length: 1\r\n\r\nx",
         ok(201, "x")},
        // Lenient where the protocol lets a reader be.
        {"lines ended by LF alone", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", ok(200, "ok")},
        {"a status without a reason", "HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", ok(404, "")},
        {"a length repeated", ok200 + "Content-Length: 3, 3\r\ncontent-length:3\r\n\r\nabcdef", ok(200, "abc")},
        {"names in any case, a folded value", ok200 + "TRANSFER-ENCODING:\r\n  Chunked\r\n\r\n1\r\ny\r\n0\r\n\r\n",
         ok(200, "y")},
        // Cut short.
        {"nothing at all", "", failed(HttpError::transport)},
        {"cut short in the status line", "HTTP/1.1 20", failed(HttpError::transport)},
        {"cut short in the fields", ok200 + "Content-Le", failed(HttpError::transport)},
        {"cut short in the body", ok200 + "Content-Length: 10\r\n\r\nhello", failed(HttpError::transport)},
        {"cut short in a chunk", chunked + "5\r\nhel", failed(HttpError::transport)},
        {"cut short in a chunk's size", chunked + "5\r\nhello\r\n1", failed(HttpError::transport)},
        {"cut short before the last chunk", chunked + "5\r\nhello\r\n", failed(HttpError::transport)},
        {"cut short in the trailers", chunked + "0\r\nChecksum: 1\r\n", failed(HttpError::transport)},
        // Not HTTP, or framed wrongly.
        {"not HTTP", "<html><body>hello</body></html>\r\n", failed(HttpError::malformed)},
        {"another version", "HTTP/2 200\r\n\r\n", failed(HttpError::malformed)},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", failed(HttpError::malformed)},
        {"a status out of range", "HTTP/1.1 999 Odd\r\n\r\n", failed(HttpError::malformed)},
        {"a switch of protocols never asked for", "HTTP/1.1 101 Switching\r\nUpgrade: x\r\n\r\n",
         failed(HttpError::malformed)},
        {"a field without a colon", ok200 + "Content-Length 5\r\n\r\nhello", failed(HttpError::malformed)},
        {"a space before the colon", ok200 + "Content-Length : 5\r\n\r\nhello", failed(HttpError::malformed)},
        {"a control character in a field", ok200 + "X-Note: a\x01z\r\n\r\n", failed(HttpError::malformed)},
        {"a fold with no field before it", ok200 + " folded\r\n\r\n", failed(HttpError::malformed)},
        {"a length that is no number", ok200 + "Content-Length: 5x\r\n\r\nhello", failed(HttpError::malformed)},
        {"a negative length", ok200 + "Content-Length: -1\r\n\r\n", failed(HttpError::malformed)},
        {"two different lengths", ok200 + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd",
         failed(HttpError::malformed)},
        {"a coding other than chunked", ok200 + "Transfer-Encoding: gzip, chunked\r\n\r\n",
         failed(HttpError::malformed)},
        {"chunked twice", ok200 + "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
         failed(HttpError::malformed)},
        {"a chunk size that is no number", chunked + "zz\r\nhello\r\n0\r\n\r\n", failed(HttpError::malformed)},
        {"a chunk size past 64 bits", chunked + "10000000000000000\r\n", failed(HttpError::malformed)},
        {"a chunk's data not ended by CRLF", chunked + "3\r\nabcX\r\n0\r\n\r\n", failed(HttpError::malformed)},
        {"a bad trailer", chunked + "0\r\nno colon\r\n\r\n", failed(HttpError::malformed)},
        // Caps.
        {"a head past its cap", ok200 + "X-Long: " + std::string(300, 'a') + "\r\n\r\n", failed(HttpError::tooLarge),
         small},
        {"interim responses without end",
         [] {
             std::string endless;
             // One interim response takes 25 bytes and fits easily, but twenty make 500, above the
             // cap of 256. The case passes only if the head's count goes on across interim
             // responses; starting again at each one would end in transport instead.
             for (int i = 0; i < 20; ++i) endless += "HTTP/1.1 100 Continue\r\n\r\n";
             return endless;
         }(),
         failed(HttpError::tooLarge), small},
        {"a body at its cap", ok200 + "Content-Length: 64\r\n\r\n" + std::string(64, 'b'),
         ok(200, std::string(64, 'b')), small},
        {"a body past its cap by its length", ok200 + "Content-Length: 65\r\n\r\n" + std::string(65, 'b'),
         failed(HttpError::tooLarge), small},
        {"a body past its cap in chunks", chunked + "40\r\n" + std::string(64, 'b') + "\r\n1\r\nb\r\n0\r\n\r\n",
         failed(HttpError::tooLarge), small},
        {"a body past its cap until the end", ok200 + "\r\n" + std::string(65, 'b'), failed(HttpError::tooLarge),
         small},
        {"a chunk's extensions past their cap",
         chunked + "1;" + std::string(HttpResponseReader::maxChunkLineBytes, 'e') + "\r\nx\r\n0\r\n\r\n",
         failed(HttpError::tooLarge)},
    };
    for (const auto& c : cases) {
        // Adds the case's name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.name);
        // The pieces below are views into the case's own string, which outlives them.
        const std::string_view bytes = c.bytes;
        EXPECT_EQ(readInPieces({bytes}, c.limits), c.expected) << "whole";
        std::vector<std::string_view> single;
        // For the empty text this makes no pieces at all, so read() is never called and finish()
        // alone must report the cut.
        for (std::size_t i = 0; i < bytes.size(); ++i) single.push_back(bytes.substr(i, 1));
        EXPECT_EQ(readInPieces(single, c.limits), c.expected) << "a byte at a time";
        // Cut in two at every place (through every line, size and field).
        for (std::size_t at = 0; at <= bytes.size(); ++at) {
            // The first and last cuts leave one piece empty, so an empty read before the response
            // and after it is covered too.
            const Outcome outcome = readInPieces({bytes.substr(0, at), bytes.substr(at)}, c.limits);
            // Compared by hand so that the first bad cut is reported with its position and the
            // case is left there. With EXPECT_EQ, the case with over 4096 bytes of chunk
            // extensions could report thousands of failures.
            if (outcome != c.expected) {
                ADD_FAILURE() << "cut after " << at << " bytes: " << outcome << ", expected " << c.expected;
                break;
            }
        }
    }
}

// Covers two results that must hold beyond a single piece of input: a stop requested by the
// callback, and an error that later valid input does not clear.
TEST(HttpResponseReader, TheReaderMayStopAndAnErrorStays) {
    HttpResponseReader reader({});
    std::string seen;
    auto firstPieceOnly = [&](std::string_view piece) {
        seen.append(piece);
        // Refuses more after the very first piece of the body.
        return false;
    };
    // Both chunks arrive in one call, so the second is already at hand when the callback returns
    // false; seen must still hold only "abc".
    auto progress = reader.read(chunked + "3\r\nabc\r\n3\r\ndef\r\n", firstPieceOnly);
    ASSERT_TRUE(progress);
    EXPECT_EQ(*progress, Progress::stopped);
    EXPECT_EQ(seen, "abc");
    // The head was read before the body began, so the status is known even though the response was
    // left unfinished.
    EXPECT_EQ(reader.status(), 200);

    HttpResponseReader broken({});
    // The callback may be empty here, because the first line already fails and no body is reached.
    EXPECT_FALSE(broken.read("SSH-2.0-OpenSSH_9.2\r\n", {}));
    // A well-formed head, which a fresh reader would accept; this one must repeat its earlier
    // error.
    auto again = broken.read(ok200 + "\r\n", {});
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), HttpError::malformed);
    // Ending the connection does not clear the error either.
    ASSERT_FALSE(broken.finish());
    // No status line was ever accepted, the valid one in the second call included, so the status
    // stays 0.
    EXPECT_EQ(broken.status(), 0);
}

}  // namespace
}  // namespace platform
