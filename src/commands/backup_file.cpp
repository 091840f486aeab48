#include "backup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string>
#include <system_error>
#include <utility>

namespace quintara::commands {
namespace {

Error system_error_text(int error) { return Error{std::generic_category().message(error)}; }

// Closes the descriptor on every path; the success path closes it itself to see the error.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The temporary file beside the target: removed on every path unless the rename took it.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void keep() { path_.clear(); }

 private:
  std::filesystem::path path_;
};

// A fresh name in the target's folder, created exclusively so no other file is ever reused.
std::filesystem::path temporary_name(const std::filesystem::path& target, unsigned attempt) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  char suffix[32];
  std::snprintf(suffix, sizeof suffix, ".%016llx-%u.tmp", static_cast<unsigned long long>(random()),
                attempt);
  return target.parent_path() / ("." + target.filename().string() + suffix);
}

Status write_all(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t written = ::write(fd, content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return system_error_text(errno);
    if (written == 0) return system_error_text(EIO);
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
}

// A link chosen in the dialog stays a link: the file it points at is the one replaced.
std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::is_symlink(path, error)) return path;
  auto target = std::filesystem::canonical(path, error);
  return error ? path : target;
}

}  // namespace

Status write_backup_file(const std::filesystem::path& chosen, std::string_view content) {
  return write_backup_file(chosen, std::vector<std::string_view>{content});
}

Status write_backup_file(const std::filesystem::path& chosen,
                         const std::vector<std::string_view>& pieces) {
  const std::filesystem::path path = resolved(chosen);
  struct stat existing {};
  const bool replaces = ::stat(path.c_str(), &existing) == 0;
  if (replaces && S_ISDIR(existing.st_mode)) return system_error_text(EISDIR);

  int fd = -1;
  std::filesystem::path name;
  for (unsigned attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    name = temporary_name(path, attempt);
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return system_error_text(errno);
  }
  if (fd < 0) return system_error_text(EEXIST);
  Descriptor file(fd);
  TemporaryFile temporary(name);
  // A replaced backup keeps the permissions the user gave it.
  if (replaces) (void)::fchmod(file.get(), existing.st_mode & 07777);

  for (const auto piece : pieces) {
    if (auto written = write_all(file.get(), piece); !written.ok()) return written;
  }
  // A backup reported as saved must survive a crash or power loss right after: the update flow
  // installs a new version as soon as it is saved.
  if (::fsync(file.get()) != 0) return system_error_text(errno);
  if (::close(file.release()) != 0) return system_error_text(errno);
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return system_error_text(errno);
  temporary.keep();

  // The rename itself is durable only once the folder is.
  const auto folder = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() < 0) return system_error_text(errno);
  if (::fsync(directory.get()) != 0) return system_error_text(errno);
  return ok_status();
}

std::filesystem::path with_default_extension(const std::filesystem::path& chosen,
                                             std::string_view extension) {
  if (chosen.has_extension() || !chosen.has_filename()) return chosen;
  std::filesystem::path named = chosen;
  named += ".";
  named += std::string(extension);
  return named;
}

}  // namespace quintara::commands
