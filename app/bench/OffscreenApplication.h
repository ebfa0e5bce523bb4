#pragma once
// The one QApplication of a benchmark program that shows widgets, on the offscreen platform, made
// on first use.

#include <QApplication>

namespace app_bench {

/// The program's application, named `name` (the first use's name counts).
inline QApplication& offscreenApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

}  // namespace app_bench
