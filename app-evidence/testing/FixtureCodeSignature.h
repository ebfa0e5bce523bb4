#pragma once
// A code-signature backend for tests: a bundle's signature is described by a small sidecar file,
// "<bundle>/Contents/_CodeSignature/fixture.json":
//
//   {"teamID": "ABCDE12345", "groups": ["group.com.example"],
//    "certificates": ["Developer ID Application: Example Corp (ABCDE12345)"],
//    "valid": true, "developerID": true}
//
// Every key may be left out; "groups" may be any JSON value (only a list of strings counts, as
// with a real entitlement). A bundle without the file is unsigned. The code satisfies a
// requirement when it is "valid" and the requirement is the Developer ID requirement of its team
// (with "developerID" true). Never linked into a program.

#include <atomic>
#include <string>

#include "app-evidence/CodeSignature.h"

namespace app_evidence::testing {

class FixtureCodeSignature final : public CodeSignature {
public:
    std::optional<SigningInformation> signingInformation(const std::string& path) const override;
    bool satisfies(const std::string& path, const std::string& requirement) const override;

    /// How many times the backend was asked anything.
    int reads() const noexcept { return reads_.load(); }

    /// Writes the sidecar file into a bundle (its Contents folder must exist).
    static void write(const std::string& bundlePath, const std::string& json);

private:
    mutable std::atomic<int> reads_{0};
};

}  // namespace app_evidence::testing
