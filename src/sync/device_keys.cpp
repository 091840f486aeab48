/*
 * Keeps this computer's Ed25519 key pair in one file through libsodium. load_or_create_keys starts
 * the library, then either reads and checks an existing file or makes a new pair and links it into
 * place. sign, verify and the hex conversions for writer folder names all work on the keys it
 * returns.
 */
#include "device_keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor.h"
#include "names.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;

// Loops because write may take only part of the buffer; EINTR retries, and a zero or failing write
// returns false.
bool write_all(int fd, const unsigned char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

Result<DeviceKeys> read_keys(const fs::path& file) {
  // O_NOFOLLOW makes the open fail when a symlink stands at the key file's name.
  const Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!in.valid()) return Error{std::string(kKeysUnusable)};
  DeviceKeys keys;
  struct stat info {};
  // Only a regular file of exactly 64 bytes, read whole in one call, is accepted; any other size
  // is refused, never truncated or padded.
  if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(keys.secret_key.size()) ||
      ::read(in.get(), keys.secret_key.data(), keys.secret_key.size()) !=
          static_cast<ssize_t>(keys.secret_key.size())) {
    return Error{std::string(kKeysUnusable)};
  }
  crypto_sign_ed25519_sk_to_pk(keys.public_key.data(), keys.secret_key.data());
  // The secret key holds its public half as well: a damaged file shows here.
  unsigned char seed[crypto_sign_SEEDBYTES];
  crypto_sign_ed25519_sk_to_seed(seed, keys.secret_key.data());
  PublicKey derived{};
  SecretKey unused{};
  crypto_sign_seed_keypair(derived.data(), unused.data(), seed);
  sodium_memzero(seed, sizeof seed);
  sodium_memzero(unused.data(), unused.size());
  if (derived != keys.public_key) return Error{std::string(kKeysUnusable)};
  return keys;
}

Result<DeviceKeys> create_keys(const fs::path& file) {
  DeviceKeys keys;
  crypto_sign_keypair(keys.public_key.data(), keys.secret_key.data());
  const fs::path temporary = file.string() + ".new";
  ::unlink(temporary.c_str());
  const Descriptor out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  const bool written = out.valid() &&
                       write_all(out.get(), keys.secret_key.data(), keys.secret_key.size()) &&
                       ::fsync(out.get()) == 0;
  // link() rather than rename(): two starts racing keep the first key, never swap it.
  if (!written || ::link(temporary.c_str(), file.c_str()) != 0) {
    // EEXIST from link means another start stored its key first; that key is read and returned,
    // and the pair just made is discarded.
    const bool raced = written && errno == EEXIST;
    ::unlink(temporary.c_str());
    if (raced) return read_keys(file);
    return Error{std::string(kKeysUnusable)};
  }
  ::unlink(temporary.c_str());
  return keys;
}

}  // namespace

Result<DeviceKeys> load_or_create_keys(const fs::path& file) {
  if (sodium_init() < 0) return Error{std::string(kKeysUnusable)};
  std::error_code error;
  // symlink_status counts a link at that name, even a dangling one, as present, so it goes to
  // read_keys and is refused rather than replaced by a new key.
  if (fs::exists(fs::symlink_status(file, error))) return read_keys(file);
  fs::create_directories(file.parent_path(), error);
  return create_keys(file);
}

Signature sign(const DeviceKeys& keys, std::string_view message) {
  // Keys exist only through load_or_create_keys, which started the library.
  Signature signature{};
  // Detached: only the 64-byte signature is produced; the signature length output is not needed
  // and is passed as null.
  crypto_sign_detached(signature.data(), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                       keys.secret_key.data());
  return signature;
}

bool verify(const PublicKey& key, std::string_view message, const Signature& signature) {
  if (sodium_init() < 0) return false;
  return crypto_sign_verify_detached(signature.data(),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(), key.data()) == 0;
}

std::string writer_name(const PublicKey& key) {
  char hex[sizeof(PublicKey) * 2 + 1];
  sodium_bin2hex(hex, sizeof hex, key.data(), key.size());
  return hex;
}

std::optional<PublicKey> key_of_writer(std::string_view name) {
  if (!valid_writer_name(name)) return std::nullopt;
  PublicKey key{};
  std::size_t length = 0;
  // Any decoded length other than 32 bytes is refused, so the name must hold a whole key.
  if (sodium_hex2bin(key.data(), key.size(), name.data(), name.size(), nullptr, &length, nullptr) !=
          0 ||
      length != key.size()) {
    return std::nullopt;
  }
  return key;
}

}  // namespace quintara::sync
