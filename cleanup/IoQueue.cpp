#include "cleanup/IoQueue.h"

namespace cleanup::IoQueue {

support::SerialQueue& shared() {
    // Deliberately leaked: bodies may still be submitted while the program ends.
    static support::SerialQueue* queue = new support::SerialQueue("org.pardle.Pardle.cleanup.io");
    return *queue;
}

}  // namespace cleanup::IoQueue
