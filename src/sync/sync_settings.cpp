/*
 * Reads and writes the sync settings as one JSON object. A missing file loads as the defaults.
 * Loading fails when the content is not an object or a field has the wrong type, and drops single
 * businesses or devices whose ids or keys do not check out. Saving writes every field back under
 * the same names.
 */
#include "sync_settings.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "engine_home.h"
#include "names.h"

namespace quintara::sync {

namespace fs = std::filesystem;

Result<SyncSettings> load_sync_settings(const fs::path& file) {
  SyncSettings settings;
  std::error_code error;
  // A file whose existence cannot be checked also gives the defaults.
  if (!fs::exists(file, error)) return settings;
  std::ifstream in(file, std::ios::binary);
  // Without exceptions, malformed text parses to a discarded value, which fails the object check.
  const auto json = nlohmann::json::parse(std::istreambuf_iterator<char>(in), {}, nullptr, false);
  if (!json.is_object()) return Error{std::string(kSettingsUnreadable)};
  // A wrongly typed field, such as "relays": "yes" or a device that is not an object, throws here
  // and fails the whole file.
  try {
    settings.device_name = json.value("deviceName", "");
    settings.global_discovery = json.value("globalDiscovery", false);
    settings.relays = json.value("relays", false);
    for (const auto& id : json.value("businesses", nlohmann::json::array())) {
      if (id.is_string() && valid_business_id(id.get<std::string>())) {
        settings.businesses.push_back(id.get<std::string>());
      }
    }
    for (const auto& device : json.value("devices", nlohmann::json::array())) {
      const std::string engine_id = device.value("engineId", "");
      const auto key = key_of_writer(device.value("publicKey", ""));
      // Only the bad entry is dropped; the rest still load.
      if (!valid_engine_id(engine_id) || !key) continue;
      settings.devices.push_back({engine_id, *key, device.value("name", "")});
    }
  } catch (const nlohmann::json::exception&) {
    return Error{std::string(kSettingsUnreadable)};
  }
  return settings;
}

Status save_sync_settings(const fs::path& file, const SyncSettings& settings) {
  nlohmann::json devices = nlohmann::json::array();
  for (const auto& device : settings.devices) {
    devices.push_back({{"engineId", device.engine_id},
                       {"publicKey", writer_name(device.public_key)},
                       {"name", device.name}});
  }
  const nlohmann::json json{{"deviceName", settings.device_name},
                            {"businesses", settings.businesses},
                            {"devices", devices},
                            {"globalDiscovery", settings.global_discovery},
                            {"relays", settings.relays}};
  std::error_code error;
  fs::create_directories(file.parent_path(), error);
  return write_private_file(file, json.dump(2));
}

}  // namespace quintara::sync
