// The updater's operations as the page calls them through the shell's command bridge, with JSON
// arguments and answers. Each call is answered exactly once, on the UI thread; the work runs on
// a thread of its own so the window stays responsive.
//
//   updater_check    {}                 → null or {handle, version, body, date, currentVersion}
//   updater_download {handle}           → true once downloaded and verified
//   updater_progress {handle}           → {started, contentLength, received, finished}
//   updater_install  {handle}           → true, then the new version starts in place of this one
//   updater_close    {handle}           → true
//   app_version      {}                 → the running version
//
// There is no combined download-and-install.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "service.h"

namespace quintara::updater {

// ok: `value` is JSON text; !ok: `value` is the bare failure text.
struct PageAnswer {
  bool ok;
  std::string value;
};

class PageOperations {
 public:
  using Post = std::function<void(std::function<void()>)>;
  // `restart` is called on the UI thread with the new executable after a successful install.
  PageOperations(std::shared_ptr<Service> service, Post post_to_main,
                 std::function<void(const std::filesystem::path&)> restart);

  // The permission a command needs, or nothing when it is not an updater operation.
  static std::optional<std::string> permission(std::string_view command);

  void run(const std::string& command, const nlohmann::json& args,
           std::function<void(PageAnswer)> reply);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace quintara::updater
