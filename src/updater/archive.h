// Unpacking a release archive (libarchive) into a fresh private folder, refusing anything that
// could reach outside it or fill the disk.
#pragma once

#include <cstdint>
#include <filesystem>

#include "../result.h"

namespace quintara::updater {

struct UnpackLimits {
  std::uint64_t max_entry_bytes = 256ull << 20;
  std::uint64_t max_total_bytes = 512ull << 20;
  std::uint64_t max_entries = 4096;
};

// Unpacks `archive` into `folder`, which must not exist yet; it is made with mode 0700. Refuses
// absolute names, "..", links whose target leaves the folder, hard links, devices, pipes and
// sockets, entries or totals over the limits. On a refusal the folder is removed again.
Status unpack_archive(const std::filesystem::path& archive, const std::filesystem::path& folder,
                      const UnpackLimits& limits = {});

}  // namespace quintara::updater
