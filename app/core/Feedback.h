#pragma once
// The two actions behind the Help menu's feedback and help commands, as plain values: the mail
// a user sends to the support address (a subject and a block of facts about the application and
// the computer, below three empty lines for the message) and the documentation page of the web
// site. Nothing is sent by the application itself; the user's mail program and browser open them.

#include <optional>
#include <string>

#include "app/core/Labels.h"
#include "platform/bundle/BundleInfo.h"

namespace app {

struct Feedback {
    struct Facts {
        std::string app;
        std::string version;
        std::string build;
        bool isBeta = false;
        /// The operating system's name and version.
        std::string os;
        /// The computer's model name, empty when unknown.
        std::string model;
        /// The processor's model name.
        std::string processor;
        FullDiskAccessStatus fullDiskAccess = FullDiskAccessStatus::unknown;
        friend bool operator==(const Facts&, const Facts&) = default;

        /// The facts of the application of the bundle (the running one by default) and of this computer.
        static Facts current(FullDiskAccessStatus access,
                             const platform::BundleInfo& bundle = platform::BundleInfo::main());
        /// The facts from a bundle's Info.plist and the given system facts.
        static Facts from(const platform::BundleInfo& bundle, std::string os, std::optional<std::string> model,
                          std::optional<std::string> processor, FullDiskAccessStatus access);

        /// The body: three empty lines, an em dash, then the version, system, computer and access lines.
        std::string mailBody() const;
        /// "<app> feedback (<version>)".
        std::string subject() const;
    };

    /// "SupportEmail" of the bundle when it is text, else empty.
    static std::string supportAddress(const platform::BundleInfo& bundle);
    /// "SiteURL" when it is an https address with a host; none otherwise.
    static std::optional<std::string> siteAddress(const platform::BundleInfo& bundle);
};

/// The mailto address with the subject and body, every character outside the unreserved ones
/// percent-encoded in them (so an "&" or "#" in a fact cannot cut the message short); none when
/// the address holds no "@".
std::optional<std::string> feedbackMailURL(const std::string& address, const Feedback::Facts& facts);

/// The site's "docs" page, appended to its path as one more component; none when the site is not
/// an https address with a host.
std::optional<std::string> helpPageURL(const std::string& siteAddress);

}  // namespace app
