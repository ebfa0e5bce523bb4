#include "platform/signature/Signature.h"

#include <dlfcn.h>
#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <memory>
#include <string>
#include <type_traits>

namespace platform {

namespace {

// The cryptography library is opened when a signature is first checked, not linked: a program
// that checks none (most launches check no update feed) never maps it nor binds its symbols. Only
// its header is used here; the package depends on the library.
struct Crypto {
    decltype(&EVP_PKEY_new_raw_public_key) newRawPublicKey = nullptr;
    decltype(&EVP_PKEY_free) freeKey = nullptr;
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_DigestVerifyInit) verifyInit = nullptr;
    decltype(&EVP_DigestVerify) verify = nullptr;
    bool ready() const { return newRawPublicKey && freeKey && newContext && freeContext && verifyInit && verify; }
};

#define PARDLE_NAME_OF(symbol) PARDLE_TEXT_OF(symbol)
#define PARDLE_TEXT_OF(symbol) #symbol

const Crypto& crypto() {
    static const Crypto loaded = [] {
        Crypto c;
        // The library of the major version the header is of ("libcrypto.so.3").
        const std::string name = "libcrypto.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        void* library = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return c;
        const auto find = [library](auto& slot, const char* symbol) {
            slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(library, symbol));
        };
        find(c.newRawPublicKey, PARDLE_NAME_OF(EVP_PKEY_new_raw_public_key));
        find(c.freeKey, PARDLE_NAME_OF(EVP_PKEY_free));
        find(c.newContext, PARDLE_NAME_OF(EVP_MD_CTX_new));
        find(c.freeContext, PARDLE_NAME_OF(EVP_MD_CTX_free));
        find(c.verifyInit, PARDLE_NAME_OF(EVP_DigestVerifyInit));
        find(c.verify, PARDLE_NAME_OF(EVP_DigestVerify));
        return c;
    }();
    return loaded;
}

}  // namespace

bool verifiesEd25519(std::string_view publicKey, std::string_view message, std::string_view signature) {
    if (publicKey.size() != ed25519PublicKeySize || signature.size() != ed25519SignatureSize) return false;
    const Crypto& c = crypto();
    if (!c.ready()) return false;  // without the library nothing verifies
    const std::unique_ptr<EVP_PKEY, decltype(c.freeKey)> key(
        c.newRawPublicKey(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.data()),
                          publicKey.size()),
        c.freeKey);
    if (!key) return false;
    const std::unique_ptr<EVP_MD_CTX, decltype(c.freeContext)> context(c.newContext(), c.freeContext);
    // Ed25519 signs the message itself (no digest is named).
    if (!context || c.verifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    return c.verify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                    reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace platform
