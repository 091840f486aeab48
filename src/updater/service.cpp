/*
 * Keeps each newer offer from the update channel under an integer handle and takes it through
 * check, then download with verification, then install; close forgets the handle. check records a
 * Pending entry only for a strictly newer version. download and install each look the entry up
 * under the mutex, mark it busy and copy it. They do their slow work unlocked, then lock again to
 * clear busy and record the outcome, and install needs an earlier successful download of the same
 * handle.
 */
#include "service.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "commands/updater_commands.h"
#include "install.h"
#include "manifest.h"
#include "minisign.h"
#include "version.h"

namespace quintara::updater {

namespace fs = std::filesystem;

namespace {

// The page tells these failures apart by their code (src/commands/updater_commands.h).
Error signature_refused(const std::string& why) {
  return Error{why, std::string(commands::kUpdateSignatureRefused.code)};
}

}  // namespace

Service::Service(ServiceSettings settings) : settings_(std::move(settings)) {
  // An install this program (or an earlier one) did not finish left folders beside the versions.
  if (auto root = installation_root(settings_.executable); root.ok()) {
    remove_install_leftovers(root.value());
  }
  // Packages of a process that ended mid-download are nobody's: remove them. Another running
  // copy's packages (its process id is in the name) are left alone.
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(settings_.download_folder, error)) {
    const auto name = entry.path().filename().string();
    if (name.rfind("package-", 0) != 0) continue;
    // Names are package-<pid>-<handle>.tar.gz, so strtol reads the digits after the
    // eight-character prefix and stops at the next dash. For example, package-4242-3.tar.gz gives
    // 4242, and a name with no digits there gives 0 and is kept.
    const auto owner = std::strtol(name.c_str() + 8, nullptr, 10);
    // Signal 0 only probes the process. ESRCH means no such process exists; EPERM means one exists
    // under another user, so its file stays.
    if (owner > 0 && kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH)
      fs::remove(entry.path(), error);
  }
}

Result<std::optional<UpdateInfo>> Service::check(std::chrono::milliseconds limit) {
  // Both refusals come before any network traffic, so a build without a usable key never contacts
  // the channel.
  if (!secure_address(settings_.endpoint)) return Error{"update channel is not an https address"};
  if (!parse_public_key(settings_.pubkey).ok())
    return Error{"update channel has no verification key in this build"};
  auto text = fetch_text(settings_.endpoint, settings_.transport, limit);
  if (!text.ok()) return Error{text.error()};
  auto offer = parse_manifest(text.value(), settings_.target);
  if (!offer.ok()) return Error{offer.error()};
  const auto order = compare_versions(offer.value().version, settings_.running_version);
  if (!order) return Error{"update manifest refused: bad version"};
  // An equal or older offer gives an empty optional and creates no handle.
  if (*order <= 0) return std::optional<UpdateInfo>();
  std::lock_guard lock(mutex_);
  const int handle = next_handle_++;
  const auto& o = offer.value();
  pending_[handle] = Pending{o.version, o.notes, o.pub_date, o.url, o.signature, {}, false, false};
  return std::optional<UpdateInfo>(
      UpdateInfo{handle, o.version, o.notes, o.pub_date, settings_.running_version});
}

Status Service::download(int handle, const DownloadEvents& events,
                         std::chrono::milliseconds limit) {
  Pending offer;
  fs::path package;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(handle);
    if (found == pending_.end()) return Error{"unknown update handle"};
    if (found->second.busy) return Error{"update handle is busy"};
    // The entry is marked busy before the lock is released, so a second download or an install of
    // this handle is refused until this one ends. The copy lets the transfer run unlocked.
    found->second.busy = true;
    offer = found->second;
    package = settings_.download_folder /
              ("package-" + std::to_string(getpid()) + "-" + std::to_string(handle) + ".tar.gz");
  }
  std::error_code error;
  fs::create_directories(settings_.download_folder, error);
  fs::permissions(settings_.download_folder, fs::perms::owner_all, error);
  auto status = download_file(offer.url, package, settings_.transport, limit, events);
  if (status.ok()) {
    const auto key = parse_public_key(settings_.pubkey);
    if (!key.ok()) {
      status = signature_refused(key.error());
    } else {
      auto verified = verify_package(
          key.value(), package, offer.signature,
          {offer.version, settings_.identifier, settings_.target, settings_.running_version});
      if (!verified.ok()) status = signature_refused(verified.error());
    }
    // A package that fails verification is deleted at once; one that failed to download was
    // already unlinked by download_file.
    if (!status.ok()) fs::remove(package, error);
  }
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(handle);
  // close skips deleting the package of a busy entry, so the download that still owns it removes
  // it here and reports even a success as an error.
  if (found == pending_.end()) {
    // Closed while downloading: the package belongs to nobody.
    fs::remove(package, error);
    return status.ok() ? Status(Error{"update handle was closed"}) : status;
  }
  found->second.busy = false;
  if (status.ok()) {
    found->second.package = package;
    found->second.verified = true;
  }
  return status;
}

Result<fs::path> Service::install(int handle) {
  Pending offer;
  {
    std::lock_guard lock(mutex_);
    const auto found = pending_.find(handle);
    if (found == pending_.end()) return Error{"unknown update handle"};
    // verified stays set after an install whatever its result, so an install may be repeated; busy
    // refuses it while another operation on the handle runs.
    if (!found->second.verified || found->second.busy)
      return Error{"update was not downloaded and verified"};
    found->second.busy = true;
    offer = found->second;
  }
  auto result = [&]() -> Result<fs::path> {
    auto root = installation_root(settings_.executable);
    if (!root.ok()) return Error{root.error(), std::string(commands::kUpdateNotUpdatable.code)};
    // Verified again right before use: the file sat on disk since the download.
    const auto key = parse_public_key(settings_.pubkey);
    if (!key.ok()) return signature_refused(key.error());
    auto verified = verify_package(
        key.value(), offer.package, offer.signature,
        {offer.version, settings_.identifier, settings_.target, settings_.running_version});
    if (!verified.ok()) return signature_refused(verified.error());
    if (settings_.before_install) settings_.before_install();
    return install_release(root.value(), offer.package, offer.version);
  }();
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(handle);
  // Busy is cleared whatever the result; verified and package stay as they were.
  if (found != pending_.end()) found->second.busy = false;
  return result;
}

void Service::close(int handle) {
  std::lock_guard lock(mutex_);
  const auto found = pending_.find(handle);
  if (found == pending_.end()) return;
  std::error_code error;
  // A busy entry's package is left in place because an operation still uses it; the entry itself
  // is erased either way.
  if (!found->second.busy && !found->second.package.empty())
    fs::remove(found->second.package, error);
  pending_.erase(found);
}

}  // namespace quintara::updater
