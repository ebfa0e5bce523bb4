// The cleanup journal reader on arbitrary file contents: the lines it decodes, the fold of a run
// from them, and what put back and the history ask of the fold.
#include <cstdint>
#include <cstdlib>

#include "cleanup/run/CleanupJournal.h"
#include "fuzz/FuzzInput.h"

using namespace cleanup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines = decodeJournalLines(pardle_fuzz::asText(data, size));
    // A decoded line written again decodes to the same line.
    for (const JournalLine& line : lines) {
        auto bytes = encodeJournalLine(line);
        if (!bytes) continue;
        auto again = decodeJournalLine(*bytes);
        if (!again || !(*again == line)) std::abort();
    }
    const CleanupRecord record = CleanupRecord::fromLines("20260101-000000-000000", lines);
    (void)record.remainingTrashed();
    (void)record.trashedBytes();
    (void)record.isFinished();
    return 0;
}
