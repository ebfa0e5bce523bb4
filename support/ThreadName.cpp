#include "support/ThreadName.h"

#if defined(__linux__) || defined(__APPLE__)
#include <pthread.h>
#endif

namespace support {

std::string shortThreadName(std::string_view name) {
    constexpr size_t limit = 15;
    if (name.size() <= limit) return std::string(name);
    // The longest run of whole trailing parts that fits.
    size_t best = std::string_view::npos;
    for (size_t dot = name.find('.'); dot != std::string_view::npos; dot = name.find('.', dot + 1)) {
        if (name.size() - (dot + 1) <= limit && dot + 1 < name.size()) {
            best = dot + 1;
            break;
        }
    }
    if (best != std::string_view::npos) return std::string(name.substr(best));
    size_t cut = limit;
    // Back up over UTF-8 continuation bytes so no character is split.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return std::string(name.substr(0, cut));
}

namespace detail {
void nameCurrentThread(std::string_view name) {
    std::string shortName = shortThreadName(name);
#if defined(__APPLE__)
    pthread_setname_np(shortName.c_str());
#elif defined(__linux__)
    pthread_setname_np(pthread_self(), shortName.c_str());
#else
    (void)shortName;
#endif
}
}  // namespace detail

}  // namespace support
