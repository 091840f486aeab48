// HTTPS transport on libcurl. Only https is spoken, for the first address and for every
// redirect; the peer's certificate and host name are always verified. Nothing here can be
// turned off: the only knobs are an extra trusted authority (a build setting) and limits.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "../result.h"

namespace quintara::updater {

struct TransportSettings {
  // A certificate authority trusted besides the system's (PEM text), or empty.
  std::string extra_ca_pem;
  // A transfer slower than `low_speed_bytes` per second for `low_speed_seconds` is dropped.
  long low_speed_bytes = 1024;
  long low_speed_seconds = 30;
  long connect_timeout_seconds = 10;
  std::uint64_t max_text_bytes = 1u << 20;
  std::uint64_t max_package_bytes = 512ull << 20;
};

struct DownloadEvents {
  // Once, before the first chunk: the announced length, if any.
  std::function<void(std::optional<std::uint64_t> length)> started;
  // Per chunk written to disk.
  std::function<void(std::uint64_t chunk)> progress;
  // Asked often; true stops the transfer.
  std::function<bool()> cancelled;
};

// GETs a small text (the manifest).
Result<std::string> fetch_text(const std::string& url, const TransportSettings& settings,
                               std::chrono::milliseconds limit);

// GETs `url` into `file` (created with mode 0600, replaced), streamed: memory stays small
// whatever the size.
Status download_file(const std::string& url, const std::filesystem::path& file,
                     const TransportSettings& settings, std::chrono::milliseconds limit,
                     const DownloadEvents& events);

}  // namespace quintara::updater
