/*
 * Checks how a model store on disk is read, how the command that removes a model is built, and how
 * a local server is detected. The store tests write manifests and blobs into a temporary folder
 * through Store and layer, then compare what OllamaInventory returns for it. A manifest and its
 * blob are tied together only by the digest, so a test passes the same digestOf value to both. The
 * choice between the user's and the service's store is tested on plain lists and a callback,
 * without files. The probe test opens real loopback sockets and relies on how the kernel treats a
 * full queue of connections.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "dev-data/Ollama.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using support::testing::TempFolder;

// The character is repeated 64 times, so different characters give different digests of the
// accepted length. Pass a hexadecimal digit where a valid digest is needed; nothing here checks
// it.
std::string digestOf(char c) {
    return "sha256:" + std::string(64, c);
}

TEST(OllamaInventory, ModelNames) {
    struct Case {
        std::string path;
        std::optional<std::string> name;
    };
    // The last component becomes the tag after a colon. The default host is dropped, and after it
    // the namespace library, but only as a whole component, so libraryx stays. Behind another host
    // both are kept: hf.co/library/model/q4 gives hf.co/library/model:q4. Doubled and trailing
    // slashes add no components. Three components are too few for a name, and a component starting
    // with a dot rules the path out.
    const Case cases[] = {
        {"registry.ollama.ai/library/tinymodel/latest", "tinymodel:latest"},
        {"registry.ollama.ai/someone/tinymodel/7b", "someone/tinymodel:7b"},
        {"registry.ollama.ai/libraryx/tinymodel/latest", "libraryx/tinymodel:latest"},
        {"registry.ollama.ai/library/a/b/latest", "a/b:latest"},
        {"hf.co/library/model/q4", "hf.co/library/model:q4"},
        {"//registry.ollama.ai//library/tinymodel//latest/", "tinymodel:latest"},
        {"registry.ollama.ai/tinymodel/latest", std::nullopt},
        {"registry.ollama.ai/library/tinymodel/.DS_Store", std::nullopt},
        {".hidden/library/tinymodel/latest", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(OllamaInventory::modelName(c.path), c.name) << c.path;
}

TEST(OllamaInventory, Digests) {
    // Three bytes but one character. After 63 letters f it makes 64 characters in 66 bytes and is
    // expected to be valid, so the length is counted in characters and the full-width letter
    // passes as a hexadecimal digit.
    const std::string fullWidthA = "\xEF\xBC\xA1";  // U+FF21
    struct Case {
        std::string digest;
        bool valid;
    };
    // The prefix must match in case while the digits may be upper or lower case. A doubled colon
    // is accepted, but a further part after the digits is not.
    const Case cases[] = {
        {digestOf('a'), true},
        {"sha256:" + std::string(32, 'A') + std::string(32, '0'), true},
        {"sha256::" + std::string(64, 'f'), true},
        {"sha256:" + std::string(63, 'f') + fullWidthA, true},
        {"sha256:" + std::string(63, 'f'), false},
        {"sha256:" + std::string(63, 'f') + "g", false},
        {"sha512:" + std::string(64, 'f'), false},
        {"SHA256:" + std::string(64, 'f'), false},
        {"sha256:" + std::string(64, 'f') + ":x", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(OllamaInventory::isValidDigest(c.digest), c.valid) << c.digest;
}

struct Store {
    TempFolder root;
    // Initialised from root, so root has to stay declared above it: members are initialised in the
    // order of their declaration.
    std::string models = root.path() + "/models";

    // The relative path has the form that modelName takes, host first and tag last. The parent
    // folders are made before the write, and root.write gets a path from the root, hence the
    // repeated models/ prefix.
    void manifest(const std::string& relative, const std::string& json) {
        auto path = std::filesystem::path(models + "/manifests/" + relative);
        std::filesystem::create_directories(path.parent_path());
        root.write("models/manifests/" + relative, json);
    }
    void blob(const std::string& digest, const std::string& content) {
        std::filesystem::create_directories(models + "/blobs");
        std::string name = digest;
        // A blob's file name is its digest with a dash for the colon, so sha256:22... is stored as
        // sha256-22... Without this the configuration would not be found and the model's details
        // would stay empty.
        std::replace(name.begin(), name.end(), ':', '-');
        root.write("models/blobs/" + name, content);
    }
};

std::string layer(const std::string& digest, std::optional<std::uint64_t> size) {
    std::string text = "{\"digest\":\"" + digest + "\"";
    // Without a size the key is left out altogether, not written as 0 or null. The size-less layer
    // in the test below depends on that.
    if (size) text += ",\"size\":" + std::to_string(*size);
    return text + "}";
}

TEST(OllamaInventory, ModelsWithSharedAndOwnBytes) {
    Store store;
    const std::string weights = digestOf('1'), config = digestOf('2'), other = digestOf('3'), lone = digestOf('4');
    // Two tags of one model naming the same blobs.
    const std::string shared = "{\"config\":" + layer(config, 10) + ",\"layers\":[" + layer(weights, 1000) + "]}";
    store.manifest("registry.ollama.ai/library/tinymodel/latest", shared);
    store.manifest("registry.ollama.ai/library/tinymodel/7b", shared);
    // Repeats a digest, lists invalid and size-less layers.
    store.manifest("registry.ollama.ai/someone/other/q4", "{\"config\":{\"digest\":\"md5:1\",\"size\":5},\"layers\":[" +
                                                              layer(other, 300) + "," + layer(other, 300) + "," +
                                                              layer(lone, std::nullopt) + "," +
                                                              layer("sha256:" + std::string(63, '5'), 7) + "]}");
    // These four manifests must add nothing to the list: an array where an object is expected,
    // text that is not JSON, a path with too few components, and a tag that starts with a dot.
    store.manifest("registry.ollama.ai/library/broken/latest", "[1,2]");
    store.manifest("registry.ollama.ai/library/notjson/latest", "{");
    store.manifest("registry.ollama.ai/shallow/tag", "{}");
    store.manifest("registry.ollama.ai/library/tinymodel/.hidden", shared);
    // The number given as family is dropped by itself; the two text fields beside it are still
    // read.
    store.blob(config, R"({"model_type":"8B","file_type":"Q4_0","model_family":7})");

    auto models = OllamaInventory::models(store.models).get();
    ASSERT_EQ(models.size(), 3u);
    // The configuration's 10 and the layer's 1000 make 1010. Both tags name the same two blobs, so
    // neither has bytes of its own and the whole amount counts as shared.
    EXPECT_EQ(models[0].bytes, 1010u);
    EXPECT_EQ(models[0].ownBytes, 0u);
    EXPECT_EQ(models[0].sharedBytes(), 1010u);
    EXPECT_EQ(models[0].parameters, "8B");
    EXPECT_EQ(models[0].quantization, "Q4_0");
    EXPECT_EQ(models[0].family, std::nullopt);
    EXPECT_TRUE(models[0].modified);
    EXPECT_EQ(models[1].bytes, 1010u);
    // Both tags have the same size, so the test leaves their order open and compares the names as
    // a set.
    std::set<std::string> tags{models[0].name, models[1].name};
    EXPECT_EQ(tags, (std::set<std::string>{"tinymodel:latest", "tinymodel:7b"}));

    // The sizes 5 and 7 in this manifest belong to invalid digests and are left out. Adding up
    // each entry as written would give 612 instead of 300.
    const auto& other3 = models[2];
    EXPECT_EQ(other3.name, "someone/other:q4");
    EXPECT_EQ(other3.bytes, 300u) << "a repeated digest counts once; a layer without size counts 0";
    EXPECT_EQ(other3.ownBytes, 300u);
    EXPECT_EQ(other3.sharedBytes(), 0u);
    EXPECT_EQ(other3.parameters, std::nullopt);
    EXPECT_EQ(other3.manifestPath, store.models + "/manifests/registry.ollama.ai/someone/other/q4");

    EXPECT_TRUE(OllamaInventory::models(store.root.path() + "/nowhere").get().empty());
}

TEST(OllamaInventory, AFolderThatCannotBeEnteredIsPassedOver) {
    Store store;
    const std::string manifest = "{\"layers\":[" + layer(digestOf('9'), 5) + "]}";
    store.manifest("registry.ollama.ai/aaa/model/tag", manifest);
    store.manifest("registry.ollama.ai/library/open/latest", manifest);
    store.manifest("registry.ollama.ai/zzz/model/tag", manifest);
    // Opens the whole tree to other users first, so that the two folders closed below are the only
    // obstacles. The iterator does not yield the folder it starts from, which is why the root gets
    // its own chmod.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store.root.path()))
        ::chmod(entry.path().c_str(), entry.is_directory() ? 0755 : 0644);
    ::chmod(store.root.path().c_str(), 0755);
    ::chmod((store.models + "/manifests/registry.ollama.ai/aaa").c_str(), 0700);
    ::chmod((store.models + "/manifests/registry.ollama.ai/zzz").c_str(), 0700);
    // The listing runs as another user because mode 0700 does not keep out the owner or root. The
    // verdict travels as an exit code, 0 only if open:latest is the single model found.
    const int listed = support::testing::exitCodeAsNobody([&] {
        auto models = OllamaInventory::readModels(store.models);
        return models.size() == 1 && models[0].name == "open:latest" ? 0 : 1;
    });
    EXPECT_EQ(listed, 0);
}

TEST(OllamaInventory, ConfigurationBlobsUnderTheLimitOnly) {
    TempFolder folder;
    std::string body = R"({"model_type":"1B"})";
    // Puts spaces before the closing brace, so the text stays valid JSON at exactly the wanted
    // size. The body has 19 bytes, so 999,999 takes 999,980 spaces. A size below 19 would wrap
    // around in the unsigned subtraction.
    auto padded = [&](std::size_t size) {
        return body.substr(0, body.size() - 1) + std::string(size - body.size(), ' ') + "}";
    };
    // One byte below the limit and exactly on it: 1,000,000 bytes is already too much. Both files
    // hold the same valid object, so only the size can explain the different results.
    folder.write("under", padded(999'999));
    folder.write("at", padded(1'000'000));
    folder.write("array", "[]");
    EXPECT_EQ(OllamaInventory::readDetails(folder.file("under")),
              (OllamaInventory::ModelDetails{"1B", std::nullopt, std::nullopt}));
    EXPECT_EQ(OllamaInventory::readDetails(folder.file("at")), std::nullopt);
    EXPECT_EQ(OllamaInventory::readDetails(folder.file("array")), std::nullopt);
    EXPECT_EQ(OllamaInventory::readDetails(folder.file("missing")), std::nullopt);
}

TEST(OllamaModel, RemoveAction) {
    OllamaModel model;
    model.name = "someone/tinymodel:7b";
    // The two amounts differ to show which one the action reports: the 600 bytes that are the
    // model's own, not the total of 900.
    model.bytes = 900;
    model.ownBytes = 600;
    auto action = model.removeAction("/home/bob/.ollama/models");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->argv, (std::vector<std::string>{"ollama", "rm", "someone/tinymodel:7b"}));
    EXPECT_EQ(action->ruleID, "ai-models.ollama.models");
    EXPECT_EQ(action->title, "someone/tinymodel:7b");
    EXPECT_EQ(action->path, "/home/bob/.ollama/models");
    EXPECT_EQ(action->measurePath, "/home/bob/.ollama/models");
    EXPECT_EQ(action->bytes, 600u);
    EXPECT_EQ(action->safety, rules::Rule::Safety::review);
    // A space, shell characters, a leading dash that would read as an option, and a path that
    // climbs upwards: each name gives no action at all rather than a cleaned or quoted argument.
    for (auto name : {"tiny model:7b", "m;rm -rf", "-x", "../m"}) {
        model.name = name;
        EXPECT_FALSE(model.removeAction("/m")) << name;
    }
}

TEST(OllamaInventory, TheFolderTheServerServes) {
    // The name is the first column of a row. The heading and the blank line give none, and a
    // carriage return at the end of a row does not disturb it.
    EXPECT_EQ(OllamaInventory::listedNames("NAME                ID              SIZE      MODIFIED\n"
                                           "tiny:latest         365c0bd3c000    4.7 GB    2 weeks ago\n"
                                           "\n"
                                           "hf.co/a/b:Q4_K_M    0123456789ab    2.0 GB    3 days ago\r\n"),
              (std::vector<std::string>{"tiny:latest", "hf.co/a/b:Q4_K_M"}));
    EXPECT_EQ(OllamaInventory::listedNames(""), std::vector<std::string>{});

    const auto models = [](std::initializer_list<const char*> names) {
        std::vector<OllamaModel> list;
        for (const char* name : names) {
            OllamaModel model;
            model.name = name;
            list.push_back(model);
        }
        return list;
    };
    using Listed = std::optional<std::vector<std::string>>;
    struct Case {
        const char* what;
        std::vector<OllamaModel> user, service;
        Listed listed;
        std::optional<OllamaStore> served;
        // Whether the callback is expected to run. It is needed only when both stores hold models.
        bool asks;
    };
    // When both stores hold models, the one whose names match the server's list is chosen. If both
    // match, neither matches or the list failed, the result stays empty instead of being a guess.
    // Listed{} is an optional without a value; the rows that use it expect a store all the same,
    // because the callback is not called there.
    const Case cases[] = {
        {"neither holds models", {}, {}, Listed{{"a:1"}}, std::nullopt, false},
        {"only the user's", models({"a:1"}), {}, Listed{}, OllamaStore::user, false},
        {"only the service's", {}, models({"a:1"}), Listed{}, OllamaStore::service, false},
        {"the server lists the service's", models({"a:1"}), models({"b:1", "c:1"}), Listed{{"b:1", "c:1"}},
         OllamaStore::service, true},
        {"the server lists the user's", models({"a:1"}), models({"b:1"}), Listed{{"a:1"}}, OllamaStore::user, true},
        {"the same names in both", models({"a:1"}), models({"a:1"}), Listed{{"a:1"}}, std::nullopt, true},
        {"neither's names", models({"a:1"}), models({"b:1"}), Listed{{"c:1"}}, std::nullopt, true},
        {"the list failed", models({"a:1"}), models({"b:1"}), std::nullopt, std::nullopt, true},
    };
    for (const auto& c : cases) {
        bool asked = false;
        EXPECT_EQ(OllamaInventory::servedStore(c.user, c.service,
                                               [&] {
                                                   asked = true;
                                                   return c.listed;
                                               }),
                  c.served)
            << c.what;
        EXPECT_EQ(asked, c.asks) << c.what;
    }
}

/// A listening socket on 127.0.0.1 with an ephemeral port; closed at the end.
struct Listener {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    std::uint16_t port = 0;
    explicit Listener(int backlog) {
        // The port in the address is left at 0, so the kernel picks a free one during bind.
        // getsockname can report it only after that, and ntohs turns it into the host order that
        // callers use.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd, backlog), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
};

TEST(OllamaProbe, ListeningRefusedAndDropped) {
    {
        // Nobody accepts the connection. The kernel completes the handshake by itself while the
        // queue has room, and that is enough for the server to count as running.
        Listener listener(4);
        EXPECT_TRUE(OllamaInventory::isServerRunning(listener.port).get());
    }
    {
        // The inner block closes the listener before the probe runs, which leaves a port number
        // that was free a moment ago and has no listener.
        std::uint16_t closedPort;
        {
            Listener gone(1);
            closedPort = gone.port;
        }
        EXPECT_FALSE(OllamaInventory::probe(closedPort)) << "refused";
    }
    {
        // A listener whose queue is full drops further connection attempts: the probe gives up
        // after its limit. Fill the queue with connections nobody accepts.
        Listener full(0);
        // Keeps the descriptors open while the probe runs, and lets them be closed afterwards.
        std::vector<int> fillers;
        bool dropping = false;
        // How many connections fit with a backlog of 0 is up to the kernel, so attempts go on
        // until one is left unanswered, 16 at most.
        for (int i = 0; i < 16 && !dropping; ++i) {
            // Non-blocking, so that connect returns while the handshake is still under way instead
            // of holding up the test once the queue is full.
            int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(full.port);
            int connected = ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
            if (connected != 0) {
                pollfd writable{filler, POLLOUT, 0};
                // A socket becomes writable when its attempt has ended, in success or in failure.
                // A result of 0 after 100 milliseconds means that neither has happened, so the
                // attempt was dropped.
                dropping = ::poll(&writable, 1, 100) == 0;
            }
            fillers.push_back(filler);
        }
        // With room left in the queue the probe would connect, and the next expectation would fail
        // for a reason unrelated to its time limit.
        ASSERT_TRUE(dropping) << "the listener's queue never filled";
        EXPECT_FALSE(OllamaInventory::probe(full.port));
        for (int filler : fillers) ::close(filler);
    }
}

}  // namespace
}  // namespace dev_data
