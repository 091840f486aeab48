#include "archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

namespace quintara::updater {
namespace {

namespace fs = std::filesystem;

Error refused(const std::string& why) { return Error{"update package refused: " + why}; }

// A relative name that stays inside the folder, judged on its parts alone.
bool safe_name(const std::string& name) {
  if (name.empty() || name[0] == '/') return false;
  int depth = 0;
  for (const auto& part : fs::path(name)) {
    const auto p = part.string();
    if (p == "..") return false;
    if (p.empty() || p == ".") continue;
    ++depth;
  }
  return depth > 0;
}

// A symbolic link's target must lead downwards from the link's own folder: no absolute target and
// no "..", so no chain of links can climb out of the folder whatever the links point at.
bool safe_link(const std::string& target) {
  if (target.empty() || target[0] == '/') return false;
  for (const auto& part : fs::path(target))
    if (part == "..") return false;
  return true;
}

using Reader = std::unique_ptr<struct archive, int (*)(struct archive*)>;

Status unpack(struct archive* in, struct archive* out, const fs::path& folder,
              const UnpackLimits& limits) {
  struct archive_entry* entry = nullptr;
  std::uint64_t total = 0, count = 0;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const int r = archive_read_next_header(in, &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return refused("archive is damaged");
    if (++count > limits.max_entries) return refused("too many entries");
    const char* raw_name = archive_entry_pathname(entry);
    const std::string name = raw_name == nullptr ? "" : raw_name;
    if (!safe_name(name)) return refused("entry name leaves the folder: " + name);
    if (archive_entry_hardlink(entry) != nullptr) return refused("hard link: " + name);
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
      const char* target = archive_entry_symlink(entry);
      if (target == nullptr || !safe_link(target))
        return refused("link leaves the folder: " + name);
    } else if (type != AE_IFREG && type != AE_IFDIR) {
      return refused("special file: " + name);
    }
    const auto size = archive_entry_size(entry);
    if (size < 0 || static_cast<std::uint64_t>(size) > limits.max_entry_bytes)
      return refused("entry too large: " + name);
    archive_entry_set_pathname(entry, (folder / name).c_str());
    // Only the owner's permission bits matter; no set-id bits, nothing for others to write.
    archive_entry_set_perm(entry, archive_entry_perm(entry) & 0755);
    if (archive_write_header(out, entry) != ARCHIVE_OK) return refused("cannot write " + name);
    if (type == AE_IFREG) {
      std::uint64_t written = 0;
      for (;;) {
        const la_ssize_t n = archive_read_data(in, buffer.data(), buffer.size());
        if (n < 0) return refused("archive is damaged");
        if (n == 0) break;
        written += static_cast<std::uint64_t>(n);
        total += static_cast<std::uint64_t>(n);
        if (written > limits.max_entry_bytes) return refused("entry too large: " + name);
        if (total > limits.max_total_bytes) return refused("package too large");
        if (archive_write_data(out, buffer.data(), static_cast<size_t>(n)) != n)
          return refused("cannot write " + name);
      }
    }
    if (archive_write_finish_entry(out) != ARCHIVE_OK) return refused("cannot write " + name);
  }
  return ok_status();
}

}  // namespace

Status unpack_archive(const fs::path& archive, const fs::path& folder, const UnpackLimits& limits) {
  std::error_code error;
  if (fs::exists(folder, error)) return refused("target folder already exists");
  if (!fs::create_directory(folder, error) || error) return refused("cannot create folder");
  fs::permissions(folder, fs::perms::owner_all, error);

  Reader in(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(in.get());
  archive_read_support_filter_gzip(in.get());
  archive_read_support_filter_xz(in.get());
  archive_read_support_filter_zstd(in.get());
  Reader out(archive_write_disk_new(), archive_write_free);
  // Names are checked above and joined to the (trusted, absolute) folder here, so libarchive's own
  // guard against absolute names cannot be used; its ".." guard and no-overwrite rule still hold.
  archive_write_disk_set_options(out.get(), ARCHIVE_EXTRACT_PERM | ARCHIVE_EXTRACT_SECURE_NODOTDOT |
                                                ARCHIVE_EXTRACT_NO_OVERWRITE);
  Status status = ok_status();
  if (archive_read_open_filename(in.get(), archive.c_str(), 1 << 16) != ARCHIVE_OK) {
    status = refused("archive cannot be opened");
  } else {
    status = unpack(in.get(), out.get(), folder, limits);
  }
  if (status.ok() && archive_write_close(out.get()) != ARCHIVE_OK)
    status = refused("cannot finish writing");
  if (!status.ok()) fs::remove_all(folder, error);
  return status;
}

}  // namespace quintara::updater
