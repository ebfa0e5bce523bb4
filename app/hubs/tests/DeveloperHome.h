#pragma once
// A Linux developer's home on the disk, shaped like this machine's developer data: an Android
// virtual device with its settings, a system image and a platform, Gradle, pip, npm and cargo
// caches, five projects (node_modules and a dist build untouched for 200 days, a Rust target, a
// Maven target, a CMake build, a Python .venv, each with its ".git"), a Hugging Face model and
// dataset, an LM Studio model and an Ollama store.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Date.h"

namespace app::testing {

namespace developer_home {

inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline void writeBytes(const std::filesystem::path& path, std::size_t count) {
    writeText(path, std::string(count, 'x'));
}

/// Sets the modification time of a folder's whole tree, the folder itself last.
inline void age(const std::filesystem::path& folder, std::filesystem::file_time_type when) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        std::filesystem::last_write_time(entry.path(), when);
    std::filesystem::last_write_time(folder, when);
}

}  // namespace developer_home

/// The Ollama model of the store: "tinyllama:latest", 1.1B parameters, Q4_0.
inline constexpr const char* developerHomeOllamaModel = "tinyllama:latest";

/// Lays the home out under `home`; the web project's files were last changed 200 days before `now`.
inline void layOutDeveloperHome(const std::filesystem::path& home, support::Date now) {
    using namespace developer_home;
    const auto avd = home / ".android/avd";
    writeText(avd / "Pixel_7_API_34.avd/config.ini",
              "avd.ini.displayname = Pixel 7 API 34\ntarget = android-34\ntag.display = Google APIs\n"
              "abi.type = x86_64\nimage.sysdir.1 = system-images/android-34/google_apis/x86_64/\n");
    writeBytes(avd / "Pixel_7_API_34.avd/userdata-qemu.img", 3'000'000);
    writeBytes(avd / "Pixel_7_API_34.avd/snapshots/default_boot/ram.img", 1'000'000);
    writeText(avd / "Pixel_7_API_34.ini",
              "avd.ini.encoding=UTF-8\npath=" + (avd / "Pixel_7_API_34.avd").string() + "\ntarget=android-34\n");
    writeBytes(home / "Android/Sdk/system-images/android-34/google_apis/x86_64/system.img", 4'000'000);
    writeBytes(home / "Android/Sdk/platforms/android-34/android.jar", 1'000'000);

    writeBytes(home / ".gradle/caches/modules-2/files-2.1/com.example/lib.jar", 2'000'000);
    writeBytes(home / ".gradle/wrapper/dists/gradle-8.5-bin/gradle-8.5-bin.zip", 1'500'000);
    writeBytes(home / ".cache/pip/http-v2/a/b/wheel", 1'200'000);
    writeBytes(home / ".npm/_cacache/content-v2/sha512/ab/cd", 900'000);
    writeBytes(home / ".cargo/registry/cache/index.crates.io/serde-1.0.0.crate", 700'000);

    writeText(home / "code/web/.git/HEAD", "ref: refs/heads/main\n");
    writeText(home / "code/web/package.json", "{}\n");
    writeBytes(home / "code/web/node_modules/react/index.js", 2'500'000);
    writeBytes(home / "code/web/dist/assets/app.js", 600'000);
    writeText(home / "code/rusty/.git/HEAD", "ref: refs/heads/main\n");
    writeText(home / "code/rusty/Cargo.toml", "[package]\nname = \"rusty\"\n");
    writeBytes(home / "code/rusty/target/debug/rusty", 3'000'000);
    writeText(home / "code/service/.git/HEAD", "ref: refs/heads/main\n");
    writeText(home / "code/service/pom.xml", "<project/>\n");
    writeBytes(home / "code/service/target/classes/App.class", 1'200'000);
    writeText(home / "code/engine/.git/HEAD", "ref: refs/heads/main\n");
    writeText(home / "code/engine/CMakeLists.txt", "project(engine CXX)\n");
    writeText(home / "code/engine/build/CMakeCache.txt", "CMAKE_BUILD_TYPE:STRING=Release\n");
    writeBytes(home / "code/engine/build/bin/engine", 1'400'000);
    writeText(home / "code/notebook/.git/HEAD", "ref: refs/heads/main\n");
    writeText(home / "code/notebook/.venv/pyvenv.cfg", "home = /usr/bin\n");
    writeBytes(home / "code/notebook/.venv/lib/python3.11/site-packages/numpy/core.so", 1'800'000);
    const auto unixSeconds = static_cast<long long>(now.adding(-200.0 * 86400).unixTime());
    age(home / "code/web",
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unixSeconds))));

    const auto hub = home / ".cache/huggingface/hub";
    writeText(hub / "models--TinyLlama--TinyLlama-1.1B/snapshots/abc123/config.json", "{}\n");
    writeBytes(hub / "models--TinyLlama--TinyLlama-1.1B/blobs/weights", 2'200'000);
    writeText(hub / "datasets--squad--plain/snapshots/r1/README.md", "squad\n");
    writeBytes(hub / "datasets--squad--plain/blobs/train", 600'000);
    writeBytes(home / ".lmstudio/models/lmstudio-community/Qwen2.5-0.5B-GGUF/qwen2.5-0.5b-q4_k_m.gguf", 1'600'000);

    const auto ollama = home / ".ollama/models";
    const std::string config = "sha256:" + std::string(64, 'c');
    const std::string weights = "sha256:" + std::string(64, 'a');
    writeText(ollama / "manifests/registry.ollama.ai/library/tinyllama/latest",
              "{\"config\":{\"digest\":\"" + config + "\",\"size\":60},\"layers\":[{\"digest\":\"" + weights +
                  "\",\"size\":1000000}]}");
    writeText(ollama / ("blobs/sha256-" + std::string(64, 'c')),
              R"({"model_type":"1.1B","file_type":"Q4_0","model_family":"llama"})");
    writeBytes(ollama / ("blobs/sha256-" + std::string(64, 'a')), 1'000'000);
}

}  // namespace app::testing
