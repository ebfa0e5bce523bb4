#pragma once
// The desktop around the program: showing a file in the file manager and putting text on the
// clipboard. SessionDesktop asks the session's file manager over D-Bus
// (org.freedesktop.FileManager1.ShowItems with the items' file URLs, one request for them all) and,
// when none answers, opens the parent folder with the desktop's default handler; the clipboard is Qt's. FakeDesktop records
// the calls for tests.

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace platform {

class Desktop {
public:
    virtual ~Desktop() = default;
    /// Shows the item of a file URL (percent-encoded bytes, as made from the file system's name
    /// bytes) selected in the file manager. Returns at once; the work finishes on the event loop.
    virtual void revealItem(const std::string& fileURL) = 0;
    /// Shows the items selected in the file manager, all in one request.
    virtual void revealItems(const std::vector<std::string>& fileURLs) = 0;
    /// Puts the text on the clipboard.
    virtual void copyText(const std::string& text) = 0;
};

/// The URL of the folder holding the item of a file URL ("file:///a/b/" for "file:///a/b/c" or
/// "file:///a/b/c/"); the URL itself for "file:///".
std::string parentFolderURL(const std::string& fileURL);

class SessionDesktop final : public Desktop {
public:
    /// Opens a URL with the desktop's default handler; true when it was handed over.
    using Opener = std::function<bool(const std::string& url)>;
    /// How a reveal ended: the file manager showed the item, the parent folder was handed to the
    /// default handler, or neither could be done.
    enum class Outcome { shownByFileManager, openedFolder, failed };
    /// Told after each reveal, with the URL it was given, how it ended.
    using Done = std::function<void(const std::string& fileURL, Outcome outcome)>;

    /// The default opener is QDesktopServices::openUrl (xdg-open on a plain desktop).
    explicit SessionDesktop(Opener opener = {}, Done done = {});

    void revealItem(const std::string& fileURL) override;
    /// One ShowItems request with every URL; when none answers, each distinct parent folder is
    /// opened. `Done` is told for each URL.
    void revealItems(const std::vector<std::string>& fileURLs) override;
    void copyText(const std::string& text) override;

    static constexpr const char* service = "org.freedesktop.FileManager1";
    static constexpr const char* objectPath = "/org/freedesktop/FileManager1";
    /// How long the file manager may take to answer, in milliseconds.
    static constexpr int callTimeout = 5000;

private:
    Opener opener_;
    Done done_;
};

class FakeDesktop final : public Desktop {
public:
    void revealItem(const std::string& fileURL) override { revealed.push_back(fileURL); }
    void revealItems(const std::vector<std::string>& fileURLs) override {
        requests.push_back(fileURLs);
        revealed.insert(revealed.end(), fileURLs.begin(), fileURLs.end());
    }
    void copyText(const std::string& text) override { copied.push_back(text); }
    std::vector<std::string> revealed;
    /// Each request of `revealItems`, with its URLs.
    std::vector<std::vector<std::string>> requests;
    std::vector<std::string> copied;
};

}  // namespace platform
