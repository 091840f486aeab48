/*
 * Builds and reads the pairing code text "<device id>.<56 base32 digits>". The digits encode 35
 * bytes: the 32-byte public key followed by the first 3 bytes of an unkeyed BLAKE2b hash over the
 * id text and the key. read_pairing_code strips whitespace and uppercases the text, splits it at
 * the first dot, and validates the id with its own check characters. It then decodes the digits
 * and recomputes the hash to compare the 3 check bytes.
 */
#include "pairing_code.h"

#include <sodium.h>

#include <array>
#include <cctype>

#include "names.h"

namespace quintara::sync {
namespace {

constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::size_t kCheckBytes = 3;
// 35 bytes are 280 bits, which is exactly 56 five-bit digits, with no padding.
constexpr std::size_t kPayloadBytes = sizeof(PublicKey) + kCheckBytes;  // 35 bytes: 56 digits
using Payload = std::array<unsigned char, kPayloadBytes>;

std::array<unsigned char, kCheckBytes> check_of(const std::string& engine_id,
                                                const PublicKey& key) {
  // The id's text followed by the key's raw bytes; both sides must build this message from the
  // same uppercase id for the checks to match.
  std::string message = engine_id;
  message.append(reinterpret_cast<const char*>(key.data()), key.size());
  // A 16-byte hash (libsodium's minimum length) computed without a key; only its first three bytes
  // are used.
  std::array<unsigned char, crypto_generichash_BYTES_MIN> hash{};
  crypto_generichash(hash.data(), hash.size(),
                     reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     nullptr, 0);
  return {hash[0], hash[1], hash[2]};
}

std::string base32(const Payload& bytes) {
  std::string text;
  unsigned buffer = 0;
  int bits = 0;
  for (unsigned char byte : bytes) {
    // Only the low `bits` bits are pending; anything above them is masked off by & 31 or shifted
    // out.
    buffer = (buffer << 8) | byte;
    bits += 8;
    while (bits >= 5) {
      text += kBase32[(buffer >> (bits - 5)) & 31];
      bits -= 5;
    }
  }
  return text;  // 35 bytes are exactly 56 digits: nothing left over
}

std::optional<Payload> from_base32(std::string_view text) {
  // Exactly 56 digits, so a cut or lengthened code is refused before it is decoded.
  if (text.size() != kPayloadBytes * 8 / 5) return std::nullopt;
  Payload bytes{};
  unsigned buffer = 0;
  int bits = 0;
  std::size_t at = 0;
  for (char c : text) {
    const auto digit = kBase32.find(c);
    if (digit == std::string_view::npos) return std::nullopt;
    buffer = (buffer << 5) | static_cast<unsigned>(digit);
    bits += 5;
    if (bits >= 8) {
      // 56 digits give 280 bits, so this fills exactly 35 bytes and `at` never passes the array's
      // end.
      bytes[at++] = static_cast<unsigned char>(buffer >> (bits - 8));
      bits -= 8;
    }
  }
  return bytes;
}

}  // namespace

std::string pairing_code(const PairingCode& code) {
  // A public key exists only through load_or_create_keys, which started the library.
  Payload payload{};
  // Key first, then the three check bytes at offset 32.
  std::copy(code.public_key.begin(), code.public_key.end(), payload.begin());
  const auto check = check_of(code.engine_id, code.public_key);
  std::copy(check.begin(), check.end(), payload.begin() + sizeof(PublicKey));
  return code.engine_id + "." + base32(payload);
}

std::optional<PairingCode> read_pairing_code(std::string_view text) {
  // The length limit bounds the work on pasted text. sodium_init is called here because a code can
  // be read before any keys were loaded; a negative result is a failure.
  if (text.size() > 1000 || sodium_init() < 0) return std::nullopt;
  std::string clean;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    // Whitespace is dropped anywhere in the text and letters are uppercased, so a lowercase code
    // reads the same; the id's dashes are kept.
    clean += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const auto dot = clean.find('.');
  // Split at the first dot; any later dot falls in the base32 part and fails the alphabet check.
  if (dot == std::string::npos) return std::nullopt;
  PairingCode code{clean.substr(0, dot), {}};
  const auto payload = from_base32(std::string_view(clean).substr(dot + 1));
  if (!valid_engine_id(code.engine_id) || !payload) return std::nullopt;
  std::copy(payload->begin(), payload->begin() + sizeof(PublicKey), code.public_key.begin());
  const auto check = check_of(code.engine_id, code.public_key);
  // A key that decodes but does not match the id's check bytes means a digit was changed or the
  // halves come from different codes.
  if (!std::equal(check.begin(), check.end(), payload->begin() + sizeof(PublicKey))) {
    return std::nullopt;
  }
  return code;
}

}  // namespace quintara::sync
