// Ed25519 signatures: the standard's own test vector, and pairs made here against every way a
// signature can be wrong.
#include <gtest/gtest.h>

#include <string>

#include "platform/signature/Signature.h"
#include "platform/signature/testing/Ed25519TestKey.h"

namespace {

// Two hex digits make one byte, so "d75a" gives 0xd7 and 0x5a; a last digit without a partner is
// dropped. std::stoi throws when a pair holds no number.
std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
        bytes.push_back(static_cast<char>(std::stoi(std::string(hex.substr(at, 2)), nullptr, 16)));
    return bytes;
}

TEST(Ed25519, TheStandardsTestVectorVerifies) {
    // RFC 8032, section 7.1, test 1: the empty message.
    const std::string key = fromHex("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
    // The adjacent literals are joined before the call, giving 128 digits and so 64 bytes.
    const std::string signature = fromHex(
        "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe"
        "24"
        "655141438e7a100b");
    EXPECT_TRUE(platform::verifiesEd25519(key, "", signature));
    // One byte of message is enough to make the same key and signature fail.
    EXPECT_FALSE(platform::verifiesEd25519(key, "x", signature));
}

TEST(Ed25519, OnlyTheSignatureOfTheseBytesByThisKeyVerifies) {
    const platform::testing::Ed25519TestKey key, other;
    // The helper leaves the key empty when it could not make the pair. Going on then would let the
    // refusals below pass for the wrong reason.
    ASSERT_EQ(key.publicKey().size(), platform::ed25519PublicKeySize);
    const std::string feed = R"({"versions": [{"version": "1.2", "build": "120"}]})";
    const std::string signature = key.sign(feed);
    ASSERT_EQ(signature.size(), platform::ed25519SignatureSize);
    EXPECT_TRUE(platform::verifiesEd25519(key.publicKey(), feed, signature));

    std::string flipped = signature;
    // XOR with 1 turns over the lowest bit, so the byte differs whatever value the random key gave
    // it.
    flipped[10] = static_cast<char>(flipped[10] ^ 1);
    std::string changed = feed;
    // Index 25 is the space after the second colon: one byte changes and the length stays the
    // same.
    changed[25] = '9';
    struct Case {
        const char* name;
        std::string publicKey, message, signature;
    };
    // Each row changes a single argument of the call that has just succeeded, so a refusal can
    // only come from that change.
    const Case cases[] = {
        {"another key's signature", key.publicKey(), feed, other.sign(feed)},
        {"checked with another key", other.publicKey(), feed, signature},
        {"a changed feed", key.publicKey(), changed, signature},
        {"a changed signature", key.publicKey(), feed, flipped},
        {"a signature cut short", key.publicKey(), feed, signature.substr(0, 63)},
        {"no signature", key.publicKey(), feed, ""},
        {"a key cut short", key.publicKey().substr(0, 31), feed, signature},
        {"a key of zeros", std::string(32, '\0'), feed, signature},
    };
    for (const auto& c : cases) EXPECT_FALSE(platform::verifiesEd25519(c.publicKey, c.message, c.signature)) << c.name;
}

}  // namespace
