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

// Whether files can be made in `folder`: answered by making and removing one, the only test
// that also holds for a read-only mount, a full disk and an administrator's account.
bool can_write_in(const std::filesystem::path& folder);

struct WebViewFolder {
  std::filesystem::path path;
  // The folder cannot be written but holds stored data: the page shows it without saving.
  bool read_only = false;
};

// The web view's folder ready for use: created and writable; or, when it cannot be written but
// `database` (a file inside it) holds stored data, for reading only. Anything else is an error
// whose message is the user's sentence naming the folder (data_folder_problem).
Result<WebViewFolder> open_web_view_folder(const std::filesystem::path& local_folder,
                                           const std::filesystem::path& database_inside);

// The message box shown when the data folder cannot be used; `detail` names the folder.
struct FolderProblemText {
  std::string title;
  std::string text;
  std::string detail;
};
FolderProblemText data_folder_problem(const std::string& folder);

}  // namespace quintara
