/*
 * Implements SyncService. Each command takes the mutex, loads the settings and device keys once,
 * and checks its arguments. On a change it saves the new settings to disk before adopting them and
 * telling the engine what to run. wanted_engine turns the settings into engine settings, or into
 * nothing while no business syncs or no device is paired. read_segments holds the lock only while
 * it copies keys, then reads segment files without it.
 */
#include "sync_service.h"

#include <unistd.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "names.h"
#include "pairing_code.h"

namespace quintara::sync {
namespace {

namespace fs = std::filesystem;

// These are the page's "engine" values; a value outside the switch also reads "off".
const char* state_name(EngineState state) {
  switch (state) {
    case EngineState::stopped:
      return "off";
    case EngineState::starting:
      return "starting";
    case EngineState::running:
      return "running";
    case EngineState::restarting:
      return "restarting";
  }
  return "off";
}

// At most `bytes` of `text`, never ending inside a UTF-8 character.
std::string cut(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return std::string(text);
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return std::string(text.substr(0, bytes));
}

std::string host_name() {
  char name[256] = {};
  // One byte is held back so a truncated name stays terminated. A failure or an empty name gives
  // the default.
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "Computador";
  return name;
}

nlohmann::json in_step(const DeviceSeen& seen) {
  nlohmann::json by_business = nlohmann::json::object();
  // Only 100 percent or more counts as in step, so 99.9 is false.
  for (const auto& [business, percent] : seen.completion) by_business[business] = percent >= 100;
  return by_business;
}

}  // namespace

SyncService::SyncService(SyncParts parts)
    : parts_(std::move(parts)), folders_(parts_.folder / "folders") {}

SyncService::~SyncService() {
  // Waits for resume's thread, which uses the members, before anything is torn down.
  if (resuming_.joinable()) resuming_.join();
  if (parts_.engine) parts_.engine->apply(std::nullopt);
}

void SyncService::resume() {
  // A thread stays joinable until the destructor joins it, even after it finishes, so resume runs
  // at most once.
  if (resuming_.joinable()) return;
  resuming_ = std::thread([this] {
    // A computer that never turned sync on keeps nothing of it, not even its keys.
    std::error_code error;
    // This check comes before load, which would create the device key.
    if (!fs::exists(parts_.folder / "settings.json", error)) return;
    std::lock_guard lock(mutex_);
    // If load fails, the engine stays stopped and the next command tries load again.
    if (load().ok()) apply_engine();
  });
}

Status SyncService::load() {
  // Each part loads once. A failed settings read returns before the keys are touched, and the next
  // call starts over.
  if (!settings_) {
    auto loaded = load_sync_settings(parts_.folder / "settings.json");
    if (!loaded.ok()) return loaded.failure();
    // A missing name takes the host's name in memory only; it reaches the file with the next saved
    // change.
    if (loaded.value().device_name.empty()) loaded.value().device_name = host_name();
    settings_ = std::move(loaded.value());
  }
  if (!keys_) {
    auto keys = load_or_create_keys(parts_.folder / "device.key");
    if (!keys.ok()) return keys.failure();
    keys_ = keys.value();
  }
  return ok_status();
}

bool SyncService::business_on(std::string_view business) const {
  const auto& on = settings_->businesses;
  return std::find(on.begin(), on.end(), business) != on.end();
}

std::optional<EngineSettings> SyncService::wanted_engine() {
  // Without a business and a paired device, nothing is prepared, not even the identity.
  if (settings_->businesses.empty() || settings_->devices.empty()) return std::nullopt;
  if (!identity_) {
    auto identity = parts_.identity();
    if (!identity.ok()) {
      // The reason is kept for status_json's problem field. Once an identity is obtained, it is
      // never asked for again.
      identity_problem_ = identity.error();
      return std::nullopt;
    }
    identity_ = identity.value();
  }
  identity_problem_.clear();
  EngineSettings engine;
  engine.own_engine_id = identity_->engine_id;
  engine.gui_password_hash = identity_->gui_password_hash;
  engine.device_name = settings_->device_name;
  engine.global_discovery = settings_->global_discovery;
  engine.relays = settings_->relays;
  for (const auto& device : settings_->devices)
    engine.peers.push_back({device.engine_id, device.name});
  for (const auto& business : settings_->businesses) {
    engine.folders.push_back({business, folders_.business_folder(business)});
  }
  return engine;
}

void SyncService::apply_engine() {
  if (parts_.engine) parts_.engine->apply(wanted_engine());
}

Status SyncService::save_and_apply(SyncSettings changed) {
  // The file is written first, so on failure both settings_ and the engine keep the old settings.
  if (!save_sync_settings(parts_.folder / "settings.json", changed).ok()) {
    return Error{std::string(kSettingsNotSaved)};
  }
  settings_ = std::move(changed);
  apply_engine();
  return ok_status();
}

Result<std::string> SyncService::this_code() {
  std::lock_guard lock(mutex_);
  if (auto loaded = load(); !loaded.ok()) return loaded.failure();
  // The pairing code needs the engine id, so the identity is prepared here even while the engine
  // would not run.
  if (!identity_) {
    auto identity = parts_.identity();
    if (!identity.ok()) return identity.failure();
    identity_ = identity.value();
  }
  return pairing_code({identity_->engine_id, keys_->public_key});
}

Status SyncService::turn_on(std::string_view business) {
  std::lock_guard lock(mutex_);
  if (!valid_business_id(business)) return Error{std::string(kBadBusiness)};
  if (auto loaded = load(); !loaded.ok()) return loaded;
  // A business that is already on saves nothing and leaves the engine untouched.
  if (business_on(business)) return ok_status();
  if (auto prepared = folders_.prepare(business); !prepared.ok()) return prepared;
  std::error_code error;
  fs::create_directory(folders_.business_folder(business) / kFolderMarker, error);
  if (error) return Error{std::string(kSegmentNotWritten)};
  SyncSettings changed = *settings_;
  changed.businesses.emplace_back(business);
  return save_and_apply(std::move(changed));
}

Status SyncService::turn_off(std::string_view business) {
  std::lock_guard lock(mutex_);
  if (!valid_business_id(business)) return Error{std::string(kBadBusiness)};
  if (auto loaded = load(); !loaded.ok()) return loaded;
  SyncSettings changed = *settings_;
  // Erasing a business that is not on changes nothing, but the file is still saved.
  std::erase(changed.businesses, std::string(business));
  return save_and_apply(std::move(changed));
}

Status SyncService::pair(std::string_view code, std::string_view name) {
  // The code is read before locking, since reading it needs none of the service's state.
  const auto read = read_pairing_code(code);
  if (!read) return Error{std::string(kBadPairingCode)};
  std::lock_guard lock(mutex_);
  if (auto loaded = load(); !loaded.ok()) return loaded;
  // A code carrying this computer's own key is refused.
  if (read->public_key == keys_->public_key) return Error{std::string(kOwnPairingCode)};
  SyncSettings changed = *settings_;
  // A device is one engine and one key: a new code for either replaces the old pairing.
  std::erase_if(changed.devices, [&](const PairedDevice& d) {
    return d.engine_id == read->engine_id || d.public_key == read->public_key;
  });
  changed.devices.push_back(
      {read->engine_id, read->public_key, name.empty() ? "Outro computador" : cut(name, 100)});
  return save_and_apply(std::move(changed));
}

Status SyncService::remove_device(std::string_view engine_id) {
  std::lock_guard lock(mutex_);
  if (auto loaded = load(); !loaded.ok()) return loaded;
  SyncSettings changed = *settings_;
  // Zero erased means no paired device has that engine id, and nothing is saved.
  if (std::erase_if(changed.devices,
                    [&](const PairedDevice& d) { return d.engine_id == engine_id; }) == 0) {
    return Error{std::string(kUnknownDevice)};
  }
  return save_and_apply(std::move(changed));
}

Result<std::uint64_t> SyncService::write_segment(std::string_view business,
                                                 std::string_view operations) {
  std::lock_guard lock(mutex_);
  if (!valid_business_id(business)) return Error{std::string(kBadBusiness)};
  if (auto loaded = load(); !loaded.ok()) return loaded.failure();
  if (!business_on(business)) return Error{std::string(kSyncOff)};
  return folders_.write_next(business, *keys_, operations);
}

Result<std::string> SyncService::read_segments(std::string_view business,
                                               const std::map<std::string, std::uint64_t>& after) {
  std::vector<PublicKey> paired;
  PublicKey own{};
  {
    std::lock_guard lock(mutex_);
    if (!valid_business_id(business)) return Error{std::string(kBadBusiness)};
    if (auto loaded = load(); !loaded.ok()) return loaded.failure();
    if (!business_on(business)) return Error{std::string(kSyncOff)};
    // These copies let the file reading below run without the lock, so a long read does not hold
    // up other commands.
    for (const auto& device : settings_->devices) paired.push_back(device.public_key);
    own = keys_->public_key;
  }
  auto reading = folders_.read_new(business, paired, own, after, parts_.max_reading_bytes);
  if (!reading.ok()) return reading.failure();
  nlohmann::json segments = nlohmann::json::array(), refused = nlohmann::json::array();
  for (const auto& segment : reading.value().segments) {
    segments.push_back({{"writer", segment.writer},
                        {"sequence", segment.sequence},
                        {"operations", nlohmann::json::parse(segment.body)}});
  }
  for (const auto& refusal : reading.value().refused) {
    refused.push_back(
        {{"writer", refusal.writer}, {"sequence", refusal.sequence}, {"reason", refusal.reason}});
  }
  return nlohmann::json{
      {"segments", segments}, {"refused", refused}, {"more", reading.value().more}}
      .dump();
}

Result<std::string> SyncService::status_json() {
  std::lock_guard lock(mutex_);
  if (auto loaded = load(); !loaded.ok()) return loaded.failure();
  // The engine is queried while the service lock is held, so status waits on its requests.
  const auto seen =
      parts_.engine ? parts_.engine->devices_seen() : std::map<std::string, DeviceSeen>{};
  nlohmann::json devices = nlohmann::json::array();
  for (const auto& device : settings_->devices) {
    const auto found = seen.find(device.engine_id);
    // A device the engine does not report shows as disconnected, with an empty inStep and a null
    // lastSeen.
    const DeviceSeen now = found == seen.end() ? DeviceSeen{} : found->second;
    devices.push_back({{"engineId", device.engine_id},
                       {"writer", writer_name(device.public_key)},
                       {"name", device.name},
                       {"connected", now.connected},
                       {"inStep", in_step(now)},
                       {"lastSeen", now.last_seen.empty() ? nlohmann::json(nullptr)
                                                          : nlohmann::json(now.last_seen)}});
  }
  nlohmann::json segments = nlohmann::json::object();
  for (const auto& business : settings_->businesses) {
    const auto last = folders_.last_sequences(business);
    // A business whose sequences cannot be read shows an empty object rather than failing the
    // status.
    segments[business] = last.ok() ? nlohmann::json(last.value()) : nlohmann::json::object();
  }
  // An identity problem takes precedence over the engine's own last problem; with neither, the
  // field is null.
  const std::string problem = !identity_problem_.empty() ? identity_problem_
                              : parts_.engine            ? parts_.engine->last_problem()
                                                         : "";
  return nlohmann::json{
      {"engine", state_name(parts_.engine ? parts_.engine->state() : EngineState::stopped)},
      {"problem", problem.empty() ? nlohmann::json(nullptr) : nlohmann::json(problem)},
      {"deviceName", settings_->device_name},
      {"writer", writer_name(keys_->public_key)},
      {"businesses", settings_->businesses},
      {"devices", devices},
      {"segments", segments}}
      .dump();
}

std::shared_ptr<SyncService> make_sync_service(const fs::path& data_folder) {
  const fs::path folder = data_folder / "sync";
  const fs::path executable = "/usr/bin/syncthing";
  SupervisorSettings base;
  base.executable = executable;
  base.home = folder / "engine";
  SyncParts parts;
  parts.folder = folder;
  // The home is prepared only when the service first asks for the identity, not here.
  parts.identity = [executable, home = base.home] { return prepare_engine_home(executable, home); };
  parts.engine = supervised_engine(std::move(base));
  auto service = std::make_shared<SyncService>(std::move(parts));
  // resume returns at once; loading and starting the engine happen on its thread.
  service->resume();
  return service;
}

}  // namespace quintara::sync
