// The minisign formats, declared once: the public-key file and the four-line signature file as
// `minisign -G` and `minisign -S -H` write them. Every length is checked exactly after its base64
// decoding; the verifier reads fields only through these offsets.
//
//   public key   "untrusted comment: …" \n base64( "Ed" | key id (8) | Ed25519 key (32) )
//   signature    "untrusted comment: …" \n base64( "ED" | key id (8) | signature (64) ) \n
//                "trusted comment: …" \n base64( signature over signature (64) | comment )
#pragma once

#include <cstddef>
#include <string_view>

namespace quintara::updater::minisign_format {

inline constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedPrefix = "trusted comment: ";

inline constexpr std::size_t kAlgorithmBytes = 2;
inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kPublicKeyBytes = 32;
inline constexpr std::size_t kSignatureBytes = 64;
// BLAKE2b-512 of the file: what a prehashed signature signs.
inline constexpr std::size_t kPrehashBytes = 64;

// "Ed" names the key's algorithm; "ED" a prehashed signature, the only kind accepted ("Ed" there
// would be the legacy whole-file form).
inline constexpr std::string_view kKeyAlgorithm = "Ed";
inline constexpr std::string_view kPrehashedAlgorithm = "ED";

inline constexpr std::size_t kKeyIdOffset = kAlgorithmBytes;
inline constexpr std::size_t kKeyOffset = kKeyIdOffset + kKeyIdBytes;
inline constexpr std::size_t kSignatureOffset = kKeyIdOffset + kKeyIdBytes;

// Decoded lengths: 42 for the key line, 74 for the signature line, 64 for the global signature.
inline constexpr std::size_t kPublicKeyLineBytes = kKeyOffset + kPublicKeyBytes;
inline constexpr std::size_t kSignatureLineBytes = kSignatureOffset + kSignatureBytes;
inline constexpr std::size_t kGlobalSignatureBytes = kSignatureBytes;

static_assert(kPublicKeyLineBytes == 42 && kSignatureLineBytes == 74);

// Lines of each file.
inline constexpr std::size_t kPublicKeyLines = 2;
inline constexpr std::size_t kSignatureLines = 4;

}  // namespace quintara::updater::minisign_format
