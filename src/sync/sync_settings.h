// What the user decided about sync on this computer, kept in the data folder as JSON (0600):
// the businesses that sync, the paired devices (their engine id, their segment-signing key and
// the name the user gave them), this computer's name, and the two settings that reach beyond
// the LAN (off by default).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "../result.h"
#include "device_keys.h"

namespace quintara::sync {

struct PairedDevice {
  std::string engine_id;
  PublicKey public_key{};
  std::string name;
};

struct SyncSettings {
  std::string device_name;
  std::vector<std::string> businesses;
  std::vector<PairedDevice> devices;
  bool global_discovery = false;
  bool relays = false;
};

inline constexpr std::string_view kSettingsUnreadable =
    "As configurações de sincronização deste computador estão danificadas.";

// The settings in `file`, or the defaults when there is none yet. Entries whose ids are not
// valid are dropped: the file is ours, but a damaged entry must not reach the engine.
Result<SyncSettings> load_sync_settings(const std::filesystem::path& file);
Status save_sync_settings(const std::filesystem::path& file, const SyncSettings& settings);

}  // namespace quintara::sync
