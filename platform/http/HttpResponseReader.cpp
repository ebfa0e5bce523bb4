/*
 * Reads an HTTP/1.x response from bytes that arrive in pieces of whatever size. read gathers a
 * line in line_ until its line feed is in, then takeLine hands it on according to state_; body
 * bytes skip that buffer and go straight to the caller's body reader. The blank line after the
 * fields lets endHead pick the framing of the body: none, by length, in chunks, or up to the
 * close. Call finish when the connection closes, since a body framed by the close has no other
 * end.
 */
#include "platform/http/HttpResponseReader.h"

#include <algorithm>

namespace platform {

std::string_view toString(HttpError error) {
    // Indexed by the value of the error, so the names must stay in the order of HttpError's
    // enumerators.
    static constexpr std::string_view names[] = {"notLoopback", "cannotConnect", "tooLarge",
                                                 "cancelled",   "transport",     "malformed"};
    return names[static_cast<std::size_t>(error)];
}

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

/// A character of a field's name (a token).
bool isTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

/// Whether a line holds only what a field's value or a reason may: no control character but a tab.
bool isFieldText(std::string_view text) {
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, bytes from 0x80 up are negative and would count as control
        // characters; unsigned, they pass.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && c != '\t') || u == 0x7F;
    });
}

// Changes ASCII letters only and ignores the locale, so protocol names compare the same
// everywhere.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

/// The elements of a comma-separated field value, each trimmed, empty ones left out.
template <class Each>
bool forEachElement(std::string_view value, Each each) {
    // Stops with false at the first element that each refuses. A value with no elements, such as
    // "," or spaces, answers true without a call, so a caller that needs one must check for
    // itself.
    while (true) {
        const std::size_t comma = value.find(',');
        const std::string_view element = trimmed(value.substr(0, comma));
        if (!element.empty() && !each(element)) return false;
        if (comma == std::string_view::npos) return true;
        value.remove_prefix(comma + 1);
    }
}

/// A decimal count of at most 18 digits (no sign, no space).
std::optional<std::uint64_t> decimal(std::string_view text) {
    // Eighteen digits stay below 10^18, which fits in 64 bits, so the sum below cannot overflow.
    // Leading zeros count towards the 18.
    if (text.empty() || text.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return value;
}

}  // namespace

support::Result<HttpResponseReader::Progress, HttpError> HttpResponseReader::read(std::string_view bytes,
                                                                                  const BodyReader& onBody) {
    // Once an error is kept, later calls answer it again and take no bytes.
    if (error_) return support::unexpected(*error_);
    while (!bytes.empty() && state_ != State::ended) {
        const bool lines = state_ == State::statusLine || state_ == State::fields || state_ == State::chunkSize ||
                           state_ == State::chunkDataEnd || state_ == State::trailers;
        if (lines) {
            const std::size_t newline = bytes.find('\n');
            const std::size_t take = newline == std::string_view::npos ? bytes.size() : newline + 1;
            const bool head = state_ == State::statusLine || state_ == State::fields || state_ == State::trailers;
            // The status line, fields and trailers share one budget, which interim responses use
            // up as well; a chunk line has its own cap. Each line is checked before it is counted,
            // so headBytes_ never passes the limit and the subtraction cannot wrap.
            const std::size_t cap = head ? limits_.maxHeadBytes - headBytes_ : maxChunkLineBytes;
            // Checked before the append, so a line that never ends cannot grow the buffer past the
            // cap.
            if (line_.size() + take > cap) return fail(HttpError::tooLarge);
            line_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (newline == std::string_view::npos) break;
            if (head) headBytes_ += line_.size();
            std::string_view line(line_);
            line.remove_suffix(1);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            auto taken = takeLine(line);
            // Cleared only after takeLine, because the line it was given is a view into this
            // buffer.
            line_.clear();
            if (!taken) return fail(taken.error());
            continue;
        }
        // A piece of the body: up to the end of the chunk or of the length, or all of it.
        std::size_t take = bytes.size();
        // With 5 bytes remaining and 8 at hand, 5 are taken; in a chunk the other 3 go on to be
        // read as the line end after it.
        if (state_ != State::untilClose) take = static_cast<std::size_t>(std::min<std::uint64_t>(take, remaining_));
        const std::string_view piece = bytes.substr(0, take);
        bytes.remove_prefix(take);
        // Written as a subtraction so that it cannot overflow. A piece that would pass the limit
        // is refused whole, before the body reader sees any of it.
        if (take > limits_.maxBodyBytes - bodyBytes_) return fail(HttpError::tooLarge);
        bodyBytes_ += take;
        if (state_ != State::untilClose) {
            remaining_ -= take;
            // The state moves on before the body reader is called, so a piece at which it stops
            // already counts as taken.
            if (remaining_ == 0) state_ = state_ == State::body ? State::ended : State::chunkDataEnd;
        }
        if (onBody && !onBody(piece)) return Progress::stopped;
    }
    return state_ == State::ended ? Progress::ended : Progress::wantsMore;
}

support::Result<void, HttpError> HttpResponseReader::finish() {
    if (error_) return support::unexpected(*error_);
    // Without a length or chunks, the close is the regular end of the body. In any other
    // unfinished state it means that the response was cut short.
    if (state_ == State::untilClose) state_ = State::ended;
    if (state_ != State::ended) return fail(HttpError::transport);
    return {};
}

support::Result<void, HttpError> HttpResponseReader::takeLine(std::string_view line) {
    switch (state_) {
        case State::statusLine:
            return takeStatusLine(line);
        case State::fields:
            if (line.empty()) {
                // takeField commits a field when the next one starts, so the last field is still
                // pending at the blank line and must be committed before the framing is chosen.
                if (auto committed = commitField(); !committed) return committed;
                return endHead();
            }
            return takeField(line);
        case State::chunkSize:
            return takeChunkSize(line);
        case State::chunkDataEnd:
            // The data of a chunk is followed by a bare line end; anything else means that the
            // chunk size did not match the data.
            if (!line.empty()) return support::unexpected(HttpError::malformed);
            state_ = State::chunkSize;
            return {};
        case State::trailers:
            if (line.empty()) {
                state_ = State::ended;
                return {};
            }
            // A trailer field is read as a field, and passed over.
            if (auto field = takeField(line); !field) return field;
            // Dropped without a commit, so a content-length or transfer-encoding among the
            // trailers cannot change the framing.
            fieldName_.reset();
            fieldValue_.clear();
            return {};
        default:
            return support::unexpected(HttpError::malformed);
    }
}

support::Result<void, HttpError> HttpResponseReader::takeStatusLine(std::string_view line) {
    // HTTP/1.x SP 3DIGIT [SP reason]
    constexpr std::string_view version = "HTTP/1.";
    // In "HTTP/1.1 200" the minor version is at index 7, the space at 8 and the code at 9 to 11,
    // so 12 characters are the least that can be indexed.
    if (line.size() < 12 || line.substr(0, version.size()) != version || line[7] < '0' || line[7] > '9' ||
        line[8] != ' ')
        return support::unexpected(HttpError::malformed);
    int code = 0;
    for (std::size_t i = 9; i < 12; ++i) {
        if (line[i] < '0' || line[i] > '9') return support::unexpected(HttpError::malformed);
        code = code * 10 + (line[i] - '0');
    }
    if (code < 100 || code > 599) return support::unexpected(HttpError::malformed);
    // The reason may be missing together with its space, or be empty after it.
    if (line.size() > 12 && (line[12] != ' ' || !isFieldText(line.substr(13))))
        return support::unexpected(HttpError::malformed);
    status_ = code;
    state_ = State::fields;
    return {};
}

// Keeps the field pending instead of acting on it, since the next line may continue it: "X: a"
// followed by " b" gives the value "a b". The line must not be empty, as its first character is
// read; takeLine sees to that.
support::Result<void, HttpError> HttpResponseReader::takeField(std::string_view line) {
    if (!isFieldText(line)) return support::unexpected(HttpError::malformed);
    if (isSpace(line.front())) {
        // A folded line continues the field before it, as a space.
        if (!fieldName_) return support::unexpected(HttpError::malformed);
        fieldValue_ += ' ';
        fieldValue_.append(trimmed(line));
        return {};
    }
    if (auto committed = commitField(); !committed) return committed;
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return support::unexpected(HttpError::malformed);
    const std::string_view name = line.substr(0, colon);
    // A space is no token character, so a name with a space before the colon is refused too.
    if (!std::all_of(name.begin(), name.end(), isTokenCharacter)) return support::unexpected(HttpError::malformed);
    fieldName_ = lowerCase(name);
    fieldValue_ = trimmed(line.substr(colon + 1));
    return {};
}

support::Result<void, HttpError> HttpResponseReader::commitField() {
    if (!fieldName_) return {};
    // The pending field is emptied as it is taken, so it cannot be committed twice.
    const std::string name = *std::exchange(fieldName_, std::nullopt);
    const std::string value = std::exchange(fieldValue_, {});
    if (name == "content-length") {
        // One length, which may be repeated ("5, 5"); never two different ones.
        bool any = false;
        const bool read = forEachElement(value, [&](std::string_view element) {
            const auto length = decimal(element);
            // contentLength_ outlives this call, so a second field with another length is refused
            // just like "5, 6" in one field.
            if (!length || (contentLength_ && *contentLength_ != *length)) return false;
            contentLength_ = length;
            any = true;
            return true;
        });
        if (!read || !any) return support::unexpected(HttpError::malformed);
    } else if (name == "transfer-encoding") {
        // Only chunked is spoken (nothing else is asked for), and only once.
        const bool read = forEachElement(value, [&](std::string_view element) {
            // Refuses "gzip, chunked" at its first element, and a second chunked even when it
            // comes in a field of its own.
            if (lowerCase(element) != "chunked" || chunked_) return false;
            chunked_ = true;
            return true;
        });
        if (!read) return support::unexpected(HttpError::malformed);
    }
    return {};
}

support::Result<void, HttpError> HttpResponseReader::endHead() {
    if (status_ < 200) {
        // An interim response (100 Continue, 103 Early Hints): the final one follows. A switch of
        // protocols was never asked for.
        if (status_ == 101) return support::unexpected(HttpError::malformed);
        // Framing fields of an interim response must not carry over to the final one.
        contentLength_.reset();
        chunked_ = false;
        state_ = State::statusLine;
        return {};
    }
    final_ = true;
    // These two statuses never have a body, so a length or chunked in their fields is passed over.
    if (status_ == 204 || status_ == 304) {
        state_ = State::ended;
    } else if (chunked_) {
        state_ = State::chunkSize;  // the chunks frame the body, whatever a length says
    } else if (contentLength_) {
        remaining_ = *contentLength_;
        state_ = remaining_ == 0 ? State::ended : State::body;
    } else {
        state_ = State::untilClose;
    }
    return {};
}

support::Result<void, HttpError> HttpResponseReader::takeChunkSize(std::string_view line) {
    // 1*HEXDIG BWS [";" extensions], the extensions passed over.
    std::uint64_t size = 0;
    std::size_t digits = 0;
    for (; digits < line.size(); ++digits) {
        const char c = line[digits];
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            break;
        // If any of the top four bits is in use, the shift by four would push it out. Below that,
        // "1a" gives 1, then 1 * 16 + 10 = 26.
        if (size >> 60) return support::unexpected(HttpError::malformed);  // past 2^64
        size = size << 4 | static_cast<std::uint64_t>(value);
    }
    if (digits == 0) return support::unexpected(HttpError::malformed);
    const std::string_view rest = trimmed(line.substr(digits));
    // Only an extension may follow the size, so "5 x" is malformed while "5 ;x" passes.
    if (!rest.empty() && (rest.front() != ';' || !isFieldText(rest))) return support::unexpected(HttpError::malformed);
    // A chunk of size zero carries no data and ends the body; trailers or a blank line come next.
    if (size == 0) {
        state_ = State::trailers;
    } else {
        remaining_ = size;
        state_ = State::chunkData;
    }
    return {};
}

}  // namespace platform
