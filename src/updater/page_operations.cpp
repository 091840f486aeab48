/*
 * Adapts the updater Service to the commands::Updater rows. check and download forward to the
 * service with the page's fixed time limits. download records each handle's progress in progress_
 * through event callbacks, and progress_json reads those records for the page. mutex_ guards
 * progress_ because the callbacks and the readings can run on different threads. install forwards
 * to the service, and installed hands the new executable to the restart callback.
 */
#include "page_operations.h"

#include <chrono>
#include <nlohmann/json.hpp>
#include <utility>

namespace quintara::updater {

using namespace std::chrono_literals;

namespace {

// The page's own limits; the service keeps them whatever the page asks.
constexpr auto kCheckLimit = 15000ms;
constexpr auto kDownloadLimit = 180000ms;

}  // namespace

PageOperations::PageOperations(std::shared_ptr<Service> service,
                               std::function<void(const std::filesystem::path&)> restart)
    : service_(std::move(service)), restart_(std::move(restart)) {}

std::string PageOperations::running_version() const { return service_->settings().running_version; }

// An unknown or closed handle reads as a default Progress: not started, nothing received, not
// finished, contentLength null. The record is copied under the lock so the JSON is built without
// holding it.
std::string PageOperations::progress_json(int handle) const {
  Progress p;
  {
    std::lock_guard lock(mutex_);
    const auto found = progress_.find(handle);
    if (found != progress_.end()) p = found->second;
  }
  return nlohmann::json{{"started", p.started},
                        {"contentLength", p.length ? nlohmann::json(*p.length) : nullptr},
                        {"received", p.received},
                        {"finished", p.finished}}
      .dump();
}

Result<std::string> PageOperations::check() {
  auto result = service_->check(kCheckLimit);
  if (!result.ok()) return result.failure();
  // When nothing is offered, the answer is the JSON text "null".
  if (!result.value()) return std::string("null");
  const auto& info = *result.value();
  return nlohmann::json{{"handle", info.handle},
                        {"version", info.version},
                        {"body", info.body},
                        {"date", info.date},
                        {"currentVersion", info.current_version}}
      .dump();
}

Status PageOperations::download(int handle) {
  {
    std::lock_guard lock(mutex_);
    // Any earlier record for the handle is reset, so a repeated download counts from zero.
    progress_[handle] = Progress{};
  }
  DownloadEvents events;
  events.started = [this, handle](std::optional<std::uint64_t> length) {
    std::lock_guard lock(mutex_);
    auto& p = progress_[handle];
    p.started = true;
    p.length = length;
  };
  events.progress = [this, handle](std::uint64_t chunk) {
    std::lock_guard lock(mutex_);
    progress_[handle].received += chunk;
  };
  auto status = service_->download(handle, events, kDownloadLimit);
  // finished is set whether the download succeeded or failed; if close has already erased the
  // entry, no record is made.
  std::lock_guard lock(mutex_);
  const auto found = progress_.find(handle);
  if (found != progress_.end()) found->second.finished = true;
  return status;
}

void PageOperations::close(int handle) {
  {
    std::lock_guard lock(mutex_);
    // The record is dropped before the service closes the handle.
    progress_.erase(handle);
  }
  service_->close(handle);
}

Result<std::filesystem::path> PageOperations::install(int handle) {
  return service_->install(handle);
}

void PageOperations::installed(const std::filesystem::path& executable) { restart_(executable); }

}  // namespace quintara::updater
