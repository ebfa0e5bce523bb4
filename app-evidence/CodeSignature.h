#pragma once
// Reading an application's code signature. The readers of this module ask an injected
// `CodeSignature`; on this platform the system's answer is "unsigned": no signing information and
// no requirement satisfied. A fixture backend for tests lives in its own target
// (app-evidence-testing), never in a program.

#include <optional>
#include <string>
#include <vector>

namespace app_evidence {

/// What a signature tells about the code.
struct SigningInformation {
    std::optional<std::string> teamID;
    /// The entitlement "com.apple.security.application-groups", when it is a list of strings.
    std::optional<std::vector<std::string>> applicationGroups;
    /// The subject summaries of the certificate chain, leaf first.
    std::vector<std::string> certificateSummaries;

    friend bool operator==(const SigningInformation&, const SigningInformation&) = default;
};

class CodeSignature {
public:
    virtual ~CodeSignature() = default;
    /// The signing information of the code at the path; nothing when it has none or it cannot be read.
    virtual std::optional<SigningInformation> signingInformation(const std::string& path) const = 0;
    /// Whether the code at the path is valid (all architectures, resources not validated) and
    /// satisfies the requirement text.
    virtual bool satisfies(const std::string& path, const std::string& requirement) const = 0;
};

/// The system's code signatures: on this platform every bundle is unsigned.
const CodeSignature& systemCodeSignature();

}  // namespace app_evidence
