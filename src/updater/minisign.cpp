/*
 * Checks minisign public keys and prehashed signatures with libsodium. parse_public_key turns the
 * configured key text into a PublicKey. verify_package then checks a signature text in order: line
 * count and prefixes, exact decoded lengths and the algorithm tag, the key id, the Ed25519
 * signature over the file's BLAKE2b hash from blake2b_file, the global signature over the
 * signature and trusted comment, and finally the comment's fields against the Expectation.
 * Failures go through refused, so their text names the signature. Each public entry point first
 * checks sodium_ready.
 */
#include "minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "minisign_format.h"
#include "version.h"

namespace quintara::updater {
namespace {

using namespace minisign_format;

// Streaming read size for the hash: 64 KiB per fread.
constexpr size_t kChunk = 1 << 16;
constexpr std::string_view kUntrusted = kUntrustedPrefix;
constexpr std::string_view kTrusted = kTrustedPrefix;

// Compares only the first algorithm.size() bytes; callers pass vectors already decoded to exact
// lengths of 42 or 74 bytes, so the two bytes read are in range.
bool names(const std::vector<unsigned char>& bytes, std::string_view algorithm) {
  return std::equal(algorithm.begin(), algorithm.end(), bytes.begin(),
                    [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

Error refused(std::string_view why) {
  return Error{"minisign signature refused: " + std::string(why)};
}

// The function-local static runs sodium_init once, on first use, and later calls return the cached
// outcome.
bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// Decodes standard base64 and insists on exactly `length` bytes.
std::optional<std::vector<unsigned char>> decode_exact(std::string_view text, size_t length) {
  // The three spare bytes let text that is slightly too long still decode, so the length check
  // below refuses it. Text that is longer still fails inside the decoder. Either way the result is
  // nullopt.
  std::vector<unsigned char> out(length + 3);
  size_t written = 0;
  const char* end = nullptr;
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &written, &end,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  // No characters are skipped (ignore is nullptr), so the decoder must consume the whole text.
  // Example: a 56-character key line decodes to 42 bytes and passes; 60 characters decode to 45
  // and fail.
  if (end != text.data() + text.size() || written != length) return std::nullopt;
  out.resize(written);
  return out;
}

// Splits into lines; a single final newline is allowed, nothing else after it.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // Only one final '\n' is dropped: "a\n\n" splits into "a" and "", so a trailing blank line
  // changes the line count and fails the caller's check. Each line also loses one trailing '\r'.
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  size_t start = 0;
  for (;;) {
    const size_t at = text.find('\n', start);
    auto line = text.substr(start, at == std::string_view::npos ? at : at - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) return lines;
    start = at + 1;
  }
}

// Refuses bytes below 0x20 and DEL; bytes from 0x80 up, as in UTF-8 text, pass.
bool printable(std::string_view text) {
  for (unsigned char c : text)
    if (c < 0x20 || c == 0x7f) return false;
  return true;
}

// Splits on single spaces. Words without '=', empty words and unknown names are skipped, and
// version, app and target must each appear exactly once. Example: "version=0.1.8 app=x
// target=linux-x86_64 build=7" gives the three fields, while a second "app=y" gives nullopt. The
// <= bound lets the last word be examined.
std::optional<TrustedFields> fields_of(std::string_view comment) {
  TrustedFields fields;
  bool version = false, app = false, target = false;
  size_t start = 0;
  while (start <= comment.size()) {
    const size_t at = comment.find(' ', start);
    const auto word = comment.substr(start, at == std::string_view::npos ? at : at - start);
    const size_t eq = word.find('=');
    if (eq != std::string_view::npos) {
      const auto name = word.substr(0, eq);
      const std::string value(word.substr(eq + 1));
      // A field named twice is ambiguous: refuse rather than pick one.
      if (name == "version") {
        if (version) return std::nullopt;
        version = true, fields.version = value;
      } else if (name == "app") {
        if (app) return std::nullopt;
        app = true, fields.app = value;
      } else if (name == "target") {
        if (target) return std::nullopt;
        target = true, fields.target = value;
      }
    }
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  if (!version || !app || !target) return std::nullopt;
  return fields;
}

}  // namespace

Result<PublicKey> parse_public_key(std::string_view text) {
  if (!sodium_ready()) return refused("libsodium unavailable");
  std::string file(text);
  // An empty key (no key set in this build) has no bytes to decode; it fails as a bad key file.
  if (!text.empty() && text.find('\n') == std::string_view::npos) {
    std::vector<unsigned char> raw(text.size());
    size_t written = 0;
    const char* end = nullptr;
    if (sodium_base642bin(raw.data(), raw.size(), text.data(), text.size(), nullptr, &written, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
      return refused("public key is not base64");
    file.assign(reinterpret_cast<const char*>(raw.data()), written);
  }
  const auto lines = lines_of(file);
  // The first line's comment after the prefix is never read.
  if (lines.size() != kPublicKeyLines || lines[0].substr(0, kUntrusted.size()) != kUntrusted)
    return refused("public key file must have two lines");
  const auto bytes = decode_exact(lines[1], kPublicKeyLineBytes);
  // The decoded line must be exactly 42 bytes and begin with the key tag; the key id is then
  // copied from offset 2 and the key from offset 10.
  if (!bytes || !names(*bytes, kKeyAlgorithm)) return refused("malformed public key");
  PublicKey key;
  std::copy_n(bytes->begin() + kKeyIdOffset, kKeyIdBytes, key.key_id.begin());
  std::copy_n(bytes->begin() + kKeyOffset, kPublicKeyBytes, key.key.begin());
  return key;
}

// The field order and single spaces match what fields_of splits, so a comment written here parses
// back into the same fields.
std::string trusted_comment_for(const TrustedFields& fields) {
  return "version=" + fields.version + " app=" + fields.app + " target=" + fields.target;
}

Result<std::array<unsigned char, kPrehashBytes>> blake2b_file(const std::filesystem::path& file) {
  if (!sodium_ready()) return refused("libsodium unavailable");
  // fclose runs on every return path through the unique_ptr.
  std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), std::fclose);
  if (!in) return refused("package cannot be read");
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, kPrehashBytes);
  std::vector<unsigned char> buffer(kChunk);
  for (;;) {
    const size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (n > 0) crypto_generichash_update(&state, buffer.data(), n);
    // A short read means end of file or an error; ferror below tells them apart, so a read error
    // is not taken for the end of a shorter file.
    if (n < buffer.size()) break;
  }
  if (std::ferror(in.get())) return refused("package cannot be read");
  std::array<unsigned char, kPrehashBytes> hash{};
  crypto_generichash_final(&state, hash.data(), hash.size());
  return hash;
}

Result<TrustedFields> verify_package(const PublicKey& key, const std::filesystem::path& file,
                                     std::string_view signature_text, const Expectation& expected) {
  if (!sodium_ready()) return refused("libsodium unavailable");
  const auto lines = lines_of(signature_text);
  if (lines.size() != kSignatureLines) return refused("signature must have four lines");
  if (lines[0].substr(0, kUntrusted.size()) != kUntrusted ||
      lines[2].substr(0, kTrusted.size()) != kTrusted)
    return refused("signature comments are malformed");
  const auto sig = decode_exact(lines[1], kSignatureLineBytes);
  const auto global = decode_exact(lines[3], kGlobalSignatureBytes);
  if (!sig || !global) return refused("signature has the wrong length");
  if (!names(*sig, kPrehashedAlgorithm)) return refused("only prehashed signatures are accepted");
  // The key id is compared before hashing, so a signature from another key is refused without
  // reading the package.
  if (!std::equal(key.key_id.begin(), key.key_id.end(), sig->begin() + kKeyIdOffset))
    return refused("signature was made with another key");
  const auto hash = blake2b_file(file);
  if (!hash.ok()) return Error{hash.error()};
  const unsigned char* signature = sig->data() + kSignatureOffset;
  // The 64 signature bytes at offset 10 are checked over the 64-byte BLAKE2b hash, not over the
  // file's bytes.
  if (crypto_sign_verify_detached(signature, hash.value().data(), hash.value().size(),
                                  key.key.data()) != 0)
    return refused("package signature does not match");
  const auto comment = lines[2].substr(kTrusted.size());
  // The global signature covers the 64 signature bytes followed by the comment text after its
  // prefix. An edited comment, or one moved onto another signature, therefore fails here.
  std::vector<unsigned char> signed_part(signature, signature + kSignatureBytes);
  signed_part.insert(signed_part.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_part.data(), signed_part.size(),
                                  key.key.data()) != 0)
    return refused("trusted comment signature does not match");
  // The comment is parsed only after it is proven signed.
  if (!printable(comment)) return refused("trusted comment is not printable");
  const auto fields = fields_of(comment);
  if (!fields) return refused("trusted comment lacks the signed version");
  if (fields->version != expected.version || fields->app != expected.app ||
      fields->target != expected.target)
    return refused("signed version, app or target differs from the offer");
  const auto order = compare_versions(fields->version, expected.running_version);
  // compare_versions gives nullopt when a version does not parse. The order must be positive, so
  // the running version itself is refused as well as older ones.
  if (!order || *order <= 0) return refused("signed version is not newer than the running one");
  return *fields;
}

}  // namespace quintara::updater
