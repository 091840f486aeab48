#include "backup_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

Status write_backup_file(const std::filesystem::path& path, std::string_view content) {
  Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.get() < 0) return system_error_text(errno);
  while (!content.empty()) {
    const ssize_t written = ::write(file.get(), content.data(), content.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return system_error_text(errno);
    if (written == 0) return system_error_text(EIO);
    content.remove_prefix(static_cast<std::size_t>(written));
  }
  // A backup reported as saved must survive a crash or power loss right after: the update flow
  // installs a new version as soon as it is saved.
  if (::fsync(file.get()) != 0) return system_error_text(errno);
  if (::close(file.release()) != 0) return system_error_text(errno);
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
