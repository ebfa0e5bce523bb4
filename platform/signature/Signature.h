#pragma once
// Detached signatures of what the programs download, checked against a public key the bundle
// carries: Ed25519 (RFC 8032), through the cryptography library the TLS connections already use.
//
//     if (!platform::verifiesEd25519(key, feedBytes, signature)) refuse();

#include <cstddef>
#include <string_view>

namespace platform {

/// The sizes of an Ed25519 public key and of a signature, in bytes.
inline constexpr std::size_t ed25519PublicKeySize = 32;
inline constexpr std::size_t ed25519SignatureSize = 64;

/// Whether `signature` (64 bytes) is the Ed25519 signature of `message` made with the private key
/// of `publicKey` (32 bytes). False for a key or a signature of another size, or one that doesn't
/// verify.
bool verifiesEd25519(std::string_view publicKey, std::string_view message, std::string_view signature);

}  // namespace platform
