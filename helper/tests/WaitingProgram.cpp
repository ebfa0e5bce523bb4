// Waits until its standard input ends, then exits 0: a process that stays as long as a test wants,
// which the tests also run as a set-user-ID copy.
#include <iostream>
#include <limits>

int main() {
    std::cin.ignore(std::numeric_limits<std::streamsize>::max());
    return 0;
}
