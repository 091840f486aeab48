// The application's local data folder and the web view's folder inside it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "result.h"

namespace quintara {

using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;
std::optional<std::string> read_environment(const char* name);

// $XDG_DATA_HOME (or ~/.local/share) joined with the identifier.
Result<std::filesystem::path> local_data_folder(const std::string& identifier,
                                                const EnvironmentReader& env = read_environment);

// The "WebView2" folder inside the local data folder, created with its parents.
Result<std::filesystem::path> create_web_view_folder(const std::filesystem::path& local_folder);

}  // namespace quintara
