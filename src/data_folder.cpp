#include "data_folder.h"

#include <cstdlib>
#include <system_error>

namespace quintara {

std::optional<std::string> read_environment(const char* name) {
  const char* value = std::getenv(name);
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

}  // namespace quintara
