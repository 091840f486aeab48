// This computer's signing keys for its segment files: an Ed25519 key pair made once and kept in
// the data folder. The secret key's file is created with mode 0600 and never leaves this
// computer; the public key reaches the peers inside this computer's pairing code.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "../result.h"

namespace quintara::sync {

using PublicKey = std::array<unsigned char, 32>;
using SecretKey = std::array<unsigned char, 64>;
using Signature = std::array<unsigned char, 64>;

struct DeviceKeys {
  PublicKey public_key{};
  SecretKey secret_key{};
};

inline constexpr std::string_view kKeysUnusable =
    "Não foi possível criar ou ler a chave de assinatura deste computador.";

// The keys kept in `file`, made and stored there (mode 0600, written whole or not at all) the
// first time. A file of any other size, or whose public half does not match its secret half,
// is refused rather than replaced: the peers know this computer by it.
Result<DeviceKeys> load_or_create_keys(const std::filesystem::path& file);

Signature sign(const DeviceKeys& keys, std::string_view message);
bool verify(const PublicKey& key, std::string_view message, const Signature& signature);

// The key as 64 lowercase hex digits: the name of this writer's folder in a business's folder.
std::string writer_name(const PublicKey& key);
std::optional<PublicKey> key_of_writer(std::string_view name);

}  // namespace quintara::sync
