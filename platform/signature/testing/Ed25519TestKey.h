#pragma once
// An Ed25519 key pair made for one test, and signatures made with it (tests link OpenSSL::Crypto).

#include <openssl/evp.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform::testing {

class Ed25519TestKey {
public:
    /// A new pair, drawn at random.
    Ed25519TestKey() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free) {
        std::size_t size = 32;
        publicKey_.resize(size);
        if (!key_ ||
            EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(publicKey_.data()), &size) != 1)
            publicKey_.clear();
    }

    /// The public key's 32 bytes; empty when the pair could not be made.
    const std::string& publicKey() const { return publicKey_; }

    /// The 64 bytes of the signature of `message`; empty when it could not be made.
    std::string sign(std::string_view message) const {
        const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        std::string signature(64, '\0');
        std::size_t size = signature.size();
        if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
            EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                           reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1)
            return {};
        return signature;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
    std::string publicKey_;
};

}  // namespace platform::testing
