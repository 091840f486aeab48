// The updater service behind the updater's rows of the command table
// (src/commands/updater_commands.h): it keeps each download's progress for the page's readings
// and hands the new executable on after an install. The rows run the blocking calls on the
// table's worker and answer on the UI thread.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "commands/updater_commands.h"
#include "service.h"

namespace quintara::updater {

class PageOperations final : public commands::Updater {
 public:
  // `restart` is called on the UI thread with the new executable after a successful install.
  PageOperations(std::shared_ptr<Service> service,
                 std::function<void(const std::filesystem::path&)> restart);

  std::string running_version() const override;
  std::string progress_json(int handle) const override;
  Result<std::string> check() override;
  Status download(int handle) override;
  void close(int handle) override;
  Result<std::filesystem::path> install(int handle) override;
  void installed(const std::filesystem::path& executable) override;

 private:
  struct Progress {
    bool started = false, finished = false;
    std::optional<std::uint64_t> length;
    std::uint64_t received = 0;
  };

  std::shared_ptr<Service> service_;
  std::function<void(const std::filesystem::path&)> restart_;
  mutable std::mutex mutex_;
  std::map<int, Progress> progress_;
};

}  // namespace quintara::updater
