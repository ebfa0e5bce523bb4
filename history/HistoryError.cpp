/*
 * Turns a history failure into one sentence by putting the stored message into a text chosen by
 * its kind. The message lands in the middle of a sentence or before its final period, so it should
 * be a fragment without a period of its own.
 */
#include "history/HistoryError.h"

namespace history {

std::string HistoryError::description() const {
    switch (kind) {
        case Kind::fileSystem:
            return "The space history couldn't be opened: " + message + ".";
        case Kind::notADatabase:
            return "The space history file isn't a database the program can read (" + message +
                   "); it was left as it is.";
        case Kind::newerSchema:
            return "The space history was written by a newer version of the program (" + message +
                   "); it was left as it is.";
        case Kind::busy:
            return "The space history is in use by another program and didn't become free in time (" + message + ").";
        case Kind::readOnly:
            return "The space history can't be written (" + message + ").";
        case Kind::encoding:
            return "A size record couldn't be stored: " + message + ".";
        // The general kind leaves the switch for the sentence below, which also gives a value
        // outside the enumeration a text.
        case Kind::database:
            break;
    }
    return "The space history failed: " + message + ".";
}

}  // namespace history
