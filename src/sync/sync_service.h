// Sync on this computer, as the page's commands see it: this computer's pairing code, the
// businesses that sync, the paired devices, writing this computer's next segment and reading
// the peers' new ones, and a status. It keeps the settings and the keys in the data folder and
// tells the engine what to run: the engine runs only while some business syncs and some device
// is paired, so nothing starts and nothing leaves the computer before the user asked for both.
// Thread-safe: the commands call it from their worker threads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "../result.h"
#include "device_keys.h"
#include "engine_config.h"
#include "engine_home.h"
#include "engine_supervisor.h"
#include "segment_file.h"
#include "sync_settings.h"

namespace quintara::sync {

inline constexpr std::string_view kBadPairingCode =
    "Código de pareamento inválido. Copie o código inteiro do outro computador.";
inline constexpr std::string_view kOwnPairingCode =
    "Este é o código deste computador. Use o código do outro computador.";
inline constexpr std::string_view kUnknownDevice = "Dispositivo não encontrado.";
inline constexpr std::string_view kSyncOff = "A sincronização está desligada para este negócio.";
inline constexpr std::string_view kSettingsNotSaved =
    "Não foi possível salvar as configurações de sincronização.";

struct DeviceSeen {
  bool connected = false;
  std::string last_seen;  // as the engine reports it (ISO 8601), or empty
  // By business: how much of what this computer holds the device holds too, in percent (100:
  // in step).
  std::map<std::string, double> completion;
};

// What the service needs from the engine; the real one supervises the engine's process.
class Engine {
 public:
  virtual ~Engine() = default;
  // Run with `wanted` (its port is the engine's to choose), restarting when it changed; stop
  // when nothing is wanted.
  virtual void apply(const std::optional<EngineSettings>& wanted) = 0;
  virtual EngineState state() const = 0;
  // Why the engine last ended by itself, or empty.
  virtual std::string last_problem() const = 0;
  // What the running engine knows of each paired device, by engine id.
  virtual std::map<std::string, DeviceSeen> devices_seen() const = 0;
};

struct SyncParts {
  // <data folder>/sync: settings, keys, the engine's home and the businesses' folders.
  std::filesystem::path folder;
  // The engine's identity (its home made the first time).
  std::function<Result<EngineIdentity>()> identity;
  std::shared_ptr<Engine> engine;
  // Bodies handed back by one reading, at most about this many bytes.
  std::size_t max_reading_bytes = 16u << 20;
};

class SyncService {
 public:
  explicit SyncService(SyncParts parts);
  ~SyncService();  // stops the engine

  // At the application's start, off its thread: the engine runs again if sync was on.
  void resume();

  Result<std::string> this_code();
  Status turn_on(std::string_view business);
  Status turn_off(std::string_view business);
  // Pairs (or renames) the device whose code is `code`.
  Status pair(std::string_view code, std::string_view name);
  Status remove_device(std::string_view engine_id);
  Result<std::uint64_t> write_segment(std::string_view business, std::string_view operations);
  // The page's answer: {"segments": [{writer, sequence, operations}], "refused": [{writer,
  // sequence, reason}], "more"}.
  Result<std::string> read_segments(std::string_view business,
                                    const std::map<std::string, std::uint64_t>& after);
  // The page's answer: {"engine", "problem", "businesses", "devices": [{engineId, writer, name,
  // connected, lastSeen, inStep: {business: bool}}], "segments": {business: {writer: last
  // sequence}}}.
  Result<std::string> status_json();

 private:
  Status load();  // settings and keys, once; the mutex is held
  Status save_and_apply(SyncSettings changed);
  void apply_engine();
  std::optional<EngineSettings> wanted_engine();
  bool business_on(std::string_view business) const;

  SyncParts parts_;
  SegmentFolders folders_;
  std::mutex mutex_;
  std::optional<SyncSettings> settings_;
  std::optional<DeviceKeys> keys_;
  std::optional<EngineIdentity> identity_;
  // Why the engine could not be prepared (its program missing, its folder not writable).
  std::string identity_problem_;
  std::thread resuming_;
};

// The engine as a supervised child process of this application.
std::shared_ptr<Engine> supervised_engine(SupervisorSettings base);

// The service with the real engine (the Debian package's executable), in `data_folder`/sync.
std::shared_ptr<SyncService> make_sync_service(const std::filesystem::path& data_folder);

}  // namespace quintara::sync
