// Checking a downloaded package against the channel's minisign public key (libsodium).
//
// Only the prehashed algorithm is accepted: the file is hashed with BLAKE2b-512 in chunks and
// the Ed25519 signature is checked over that hash. The legacy whole-file form and anything else
// is refused, and every failure text names the signature, so the page shows its signature
// sentence whatever went wrong.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "../result.h"
#include "minisign_format.h"

namespace quintara::updater {

struct PublicKey {
  std::array<unsigned char, minisign_format::kKeyIdBytes> key_id{};
  std::array<unsigned char, minisign_format::kPublicKeyBytes> key{};
};

// The key as the application description holds it: the base64 text of the two-line public-key
// file (the file itself is accepted too).
Result<PublicKey> parse_public_key(std::string_view text);

struct TrustedFields {
  std::string version, app, target;
};

// What the trusted comment of every release carries, and how `make release` writes it.
std::string trusted_comment_for(const TrustedFields& fields);

// What the signature must vouch for: the manifest's version, this program's identifier and
// platform target, and a version greater than the running one.
struct Expectation {
  std::string version, app, target, running_version;
};

// Verifies `file` against the four-line signature text. On success gives the signed fields.
Result<TrustedFields> verify_package(const PublicKey& key, const std::filesystem::path& file,
                                     std::string_view signature_text, const Expectation& expected);

// One BLAKE2b-512 pass over a file, streamed; the baseline of the verification benchmark.
Result<std::array<unsigned char, minisign_format::kPrehashBytes>> blake2b_file(
    const std::filesystem::path& file);

}  // namespace quintara::updater
