/*
 * Supplies a stateless signature source that gives no signing information and satisfies no
 * requirement, for readers that are handed no other source.
 */
#include "app-evidence/CodeSignature.h"

namespace app_evidence {
namespace {

class UnsignedCodeSignature final : public CodeSignature {
public:
    std::optional<SigningInformation> signingInformation(const std::string&) const override { return std::nullopt; }
    bool satisfies(const std::string&, const std::string&) const override { return false; }
};

}  // namespace

const CodeSignature& systemCodeSignature() {
    static const UnsignedCodeSignature instance;
    return instance;
}

}  // namespace app_evidence
