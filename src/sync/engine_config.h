// The sync engine's configuration, generated whole from the host's settings at every start, so
// the engine never runs with anything the host did not decide. What it always holds:
//   - its interface (REST and web GUI) on 127.0.0.1 only, reached with a random API key, and a
//     GUI user whose password nobody keeps (only the key opens it);
//   - local discovery on the LAN; global discovery, relays, NAT traversal off unless the user
//     turned them on; no usage reporting, no crash reporting, no automatic upgrades, no browser;
//   - one shared folder per synced business, shared with every paired device.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace quintara::sync {

// The configuration layout the engine in Debian 12 (1.19) writes itself; a newer engine
// migrates it on load.
inline constexpr int kEngineConfigVersion = 36;

struct PeerDevice {
  std::string engine_id;  // checked with valid_engine_id
  std::string name;       // what the user called it; any text
  // Where to reach it: "dynamic" (found by discovery), or fixed addresses ("tcp://host:port").
  std::vector<std::string> addresses = {"dynamic"};
};

struct SharedFolder {
  std::string business_id;  // checked with valid_business_id
  std::filesystem::path path;
};

struct EngineSettings {
  std::string own_engine_id;
  std::string device_name;
  std::uint16_t gui_port = 0;
  std::string api_key;
  // The GUI user's bcrypt hash, as the engine wrote it when it made its keys.
  std::string gui_password_hash;
  // Where the engine listens for peers: "default" (every interface, the engine's port).
  std::vector<std::string> listen_addresses = {"default"};
  // Settings the user may turn on later; off by default so nothing leaves the LAN.
  bool global_discovery = false;
  bool relays = false;
  std::vector<PeerDevice> peers;
  std::vector<SharedFolder> folders;
};

// The engine shares a folder only while this marker folder is in it: a folder whose disk is
// missing (an unplugged drive) then reads as an error, not as every file deleted.
inline constexpr const char* kFolderMarker = ".stfolder";

// The engine's folder id of a business's shared folder.
std::string folder_id(const std::string& business_id);

// The configuration file's text. Every value is escaped; names the settings carry are expected
// already checked (a business id or an engine id that is not valid is left out).
std::string engine_config_xml(const EngineSettings& settings);

}  // namespace quintara::sync
