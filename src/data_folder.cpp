/*
 * Finds the application's data folder from the environment, then readies its WebView2 subfolder:
 * created and probed for writing or, failing that, accepted for reading when a stored database
 * file in it can be read. The environment reader is a parameter, so the lookup can run on any
 * source of names and values. The folder problem text is the message box for when neither holds.
 */
#include "data_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace quintara {

std::optional<std::string> read_environment(const char* name) {
  const char* value = std::getenv(name);
  // An empty value counts as unset, so callers never get an empty string from this reader.
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

Result<std::filesystem::path> local_data_folder(const std::string& identifier,
                                                const EnvironmentReader& env) {
  // A relative XDG_DATA_HOME is invalid by the base-directory rules and is ignored.
  if (auto data_home = env("XDG_DATA_HOME"); data_home && data_home->front() == '/') {
    return std::filesystem::path(*data_home) / identifier;
  }
  const auto home = env("HOME");
  if (!home) return Error{"A pasta pessoal do usuário não foi encontrada (HOME não definido)."};
  return std::filesystem::path(*home) / ".local" / "share" / identifier;
}

Result<std::filesystem::path> create_web_view_folder(const std::filesystem::path& local_folder) {
  const auto folder = local_folder / "WebView2";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return Error{folder.string() + ": " + error.message()};
  return folder;
}

bool can_write_in(const std::filesystem::path& folder) {
  // mkstemp replaces the six X's in place with a unique suffix and creates the file exclusively,
  // so the probe never takes over an existing file.
  std::string probe = (folder / ".quintara-write-check-XXXXXX").string();
  const int descriptor = ::mkstemp(probe.data());
  if (descriptor < 0) return false;
  ::close(descriptor);
  // A probe that was created but could not be removed counts as not writable.
  return ::unlink(probe.c_str()) == 0;
}

Result<WebViewFolder> open_web_view_folder(const std::filesystem::path& local_folder,
                                           const std::filesystem::path& database_inside) {
  const auto folder = local_folder / "WebView2";
  auto created = create_web_view_folder(local_folder);
  // A failed creation is not final: the folder may already exist, unwritable, with stored data in
  // it.
  if (created.ok() && can_write_in(folder)) return WebViewFolder{folder, false};
  std::error_code error;
  const auto database = folder / database_inside;
  if (std::filesystem::is_regular_file(database, error) && ::access(database.c_str(), R_OK) == 0) {
    return WebViewFolder{folder, true};
  }
  return Error{folder.string()};
}

FolderProblemText data_folder_problem(const std::string& folder) {
  return {
      "Quintara: pasta de dados",
      "O Quintara não consegue guardar seus dados neste computador.",
      "A pasta de dados não pode ser criada nem gravada:\n" + folder +
          "\n\nVerifique se o disco está conectado, se não está cheio nem protegido contra "
          "gravação e se o seu usuário pode gravar nessa pasta. Depois abra o Quintara de novo.",
  };
}

}  // namespace quintara
