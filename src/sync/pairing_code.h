// This computer's pairing code: what another computer needs to sync with it, in one text to
// copy or show as a QR code. It joins the engine's device id (which the engines use to find and
// trust each other) and the Ed25519 public key (which signs this computer's segments):
//
//   <engine device id>.<base32 of the 32-byte public key and a 3-byte check>
//
// The check (BLAKE2b over the device id and the key) catches a code cut or mistyped anywhere;
// the device id carries its own check characters.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "device_keys.h"

namespace quintara::sync {

struct PairingCode {
  std::string engine_id;
  PublicKey public_key{};
};

std::string pairing_code(const PairingCode& code);
// The code's parts; nothing for a text that is not a whole, unchanged code. Spaces and line
// breaks around or inside it (a code copied from a message) and lowercase letters are accepted.
std::optional<PairingCode> read_pairing_code(std::string_view text);

}  // namespace quintara::sync
