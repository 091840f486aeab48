// The updater service the page uses: check, download (with progress), install, close a handle.
// Each operation blocks and is thread-safe; the shell runs it off the window's thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "../result.h"
#include "transport.h"

namespace quintara::updater {

struct ServiceSettings {
  std::string endpoint;    // https address of latest.json
  std::string pubkey;      // base64 of the two-line minisign public-key file
  std::string identifier;  // this program's identifier, signed into every release
  std::string running_version;
  std::string target;  // platform target, signed into every release
  TransportSettings transport;
  std::filesystem::path download_folder;  // private folder for downloaded packages
  std::filesystem::path executable;       // the running program, to find its installation
  // Runs right before a verified release is installed (the automatic snapshot of the stored
  // businesses); whatever it does, the install goes on.
  std::function<void()> before_install;
};

struct UpdateInfo {
  int handle = 0;
  std::string version, body, date, current_version;
};

class Service {
 public:
  explicit Service(ServiceSettings settings);

  // Nothing when the channel offers no newer version.
  Result<std::optional<UpdateInfo>> check(std::chrono::milliseconds limit);
  // Downloads the handle's package and verifies it; any refusal names the signature.
  Status download(int handle, const DownloadEvents& events, std::chrono::milliseconds limit);
  // Installs the downloaded, verified package; gives the new executable to start.
  Result<std::filesystem::path> install(int handle);
  // Forgets the handle and removes its package.
  void close(int handle);

  const ServiceSettings& settings() const { return settings_; }

 private:
  struct Pending {
    std::string version, notes, date, url, signature;
    std::filesystem::path package;
    bool verified = false;
    bool busy = false;
  };
  ServiceSettings settings_;
  std::mutex mutex_;
  std::map<int, Pending> pending_;
  int next_handle_ = 1;
};

}  // namespace quintara::updater
