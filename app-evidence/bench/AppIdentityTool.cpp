// app_identity [--signature] <path>...: prints the identity JSON of each application (a bundle, a
// Flatpak deploy folder or an AppImage file), one line each; a path that holds no application
// prints a line on standard error and makes the exit status 1.

#include <cstdio>
#include <string>

#include "app-evidence/AppIdentity.h"

int main(int argc, char** argv) {
    bool signature = false;
    int status = 0;
    int paths = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--signature") {
            signature = true;
            continue;
        }
        ++paths;
        auto identity = app_evidence::AppIdentity::read(argument, signature);
        if (!identity) {
            std::fprintf(stderr, "No application at %s\n", argument.c_str());
            status = 1;
            continue;
        }
        auto text = support::json::encode(*identity);
        std::printf("%s\n", text ? text->c_str() : "{}");
    }
    if (paths == 0) {
        std::fprintf(stderr, "usage: app_identity [--signature] <application path>...\n");
        return 2;
    }
    return status;
}
