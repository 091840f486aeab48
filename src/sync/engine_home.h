// The engine's own folder inside the data folder: its TLS keys (which give its device id), its
// database, its configuration (rewritten at every start) and the API key the host reaches it
// with. Everything here is private to the user (folder 0700, files 0600).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "../result.h"

namespace quintara::sync {

inline constexpr std::string_view kEngineUnusable =
    "Não foi possível preparar o sincronizador deste computador.";

struct EngineIdentity {
  std::string engine_id;
  // The GUI user's bcrypt hash. The password itself was random, handed to the engine once and
  // forgotten: only the API key opens the interface.
  std::string gui_password_hash;
};

// Makes the engine's keys in `home` the first time (running the engine's own generator), and
// reads its identity.
Result<EngineIdentity> prepare_engine_home(const std::filesystem::path& executable,
                                           const std::filesystem::path& home);

// The API key kept in `file` (0600), made once: 32 random characters.
Result<std::string> load_or_create_api_key(const std::filesystem::path& file);

// Writes `text` to `file` whole (temporary file, synced, renamed), mode 0600.
Status write_private_file(const std::filesystem::path& file, std::string_view text);

// The engine's whole environment: nothing of the application's own, its folder as its home,
// one process (no monitor of its own), and no default folder, restart or upgrade of its own.
std::vector<std::string> engine_environment(const std::filesystem::path& home);

}  // namespace quintara::sync
