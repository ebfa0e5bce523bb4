// Speaks to the installed helper through its socket as an ordinary user's program would: the
// greeting, then a move into the Trash with an authorization that no administrator gave.
//   pardle-helper-probe APP_ID PATH
// Prints "greeting: <version> (<build>)" and "move: refused: <detail>"; exits 0 when the helper
// answered the greeting and refused the move as not authorized, 1 otherwise (with what it answered).
#include <chrono>
#include <cstdio>
#include <string>

#include "helper-client/HelperConnection.h"
#include "helper-protocol/HelperMessages.h"
#include "helper-protocol/HelperWire.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: pardle-helper-probe APP_ID PATH\n", stderr);
        return 2;
    }
    using helper_protocol::Selector;
    helper_client::HelperConnection::Options options;
    options.callTimeout = std::chrono::seconds(30);
    const auto connection = helper_client::HelperConnection::make(argv[1], std::string("PARDLE0001"), options);
    if (!connection) {
        std::fputs("no connection could be made\n", stderr);
        return 1;
    }
    const auto hello = connection->call<helper_protocol::HelperHello>(Selector::hello, std::string(), std::nullopt);
    if (!hello) {
        std::fprintf(stderr, "greeting: failed: %s\n", hello.error().detail.value_or("").c_str());
        return 1;
    }
    std::printf("greeting: %s (%s)\n", hello->version.c_str(), hello->build.c_str());

    // Any 32 bytes: the helper asks polkit about the caller and never trusts the bytes alone.
    platform::AuthorizationExternalForm form{};
    form.fill(0x5a);
    const auto body =
        helper_protocol::HelperWire::encode(helper_protocol::MoveRequest{argv[2], {}, "system-data.probe"});
    const auto move = connection->call<helper_protocol::MoveResult>(Selector::moveToTrash, body, form);
    if (move) {
        std::printf("move: carried out: %s\n", move->trashPath.c_str());
        return 1;
    }
    std::printf("move: %s: %s\n", move.error().notAuthorized ? "refused" : "failed",
                move.error().detail.value_or("").c_str());
    return move.error().notAuthorized ? 0 : 1;
}
