#include "install.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive.h"
#include "version.h"

extern char** environ;

namespace quintara::updater {
namespace {

namespace fs = std::filesystem;

std::string random_suffix() {
  unsigned char bytes[6];
  randombytes_buf(bytes, sizeof bytes);
  char text[13];
  for (size_t i = 0; i < sizeof bytes; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
  return text;
}

// The names of an install's working folders: what they are, the version, the process that made
// them and a random part ("<kind><version>-<pid>-<random>"), so a start can tell an abandoned
// folder from one another running copy is still using.
constexpr std::string_view kStagingPrefix = ".staging-";
constexpr std::string_view kAsidePrefix = ".old-";

std::string working_name(std::string_view kind, const std::string& version) {
  return std::string(kind) + version + "-" + std::to_string(getpid()) + "-" + random_suffix();
}

// The process id in a working folder's name, or 0 when it has none (a name of an older build).
pid_t owner_of(std::string_view rest) {
  // rest: "<version>-<pid>-<random>"; the version itself may hold '-' (a pre-release).
  const auto last = rest.rfind('-');
  if (last == std::string_view::npos || last == 0) return 0;
  const auto before = rest.rfind('-', last - 1);
  if (before == std::string_view::npos) return 0;
  const std::string digits(rest.substr(before + 1, last - before - 1));
  char* end = nullptr;
  const long pid = std::strtol(digits.c_str(), &end, 10);
  return (end != nullptr && *end == '\0' && pid > 0) ? static_cast<pid_t>(pid) : 0;
}

// This process itself counts as ended: after an install it runs the new program in place of the
// one that made the folders, and has not started another install yet.
bool still_running(pid_t pid) {
  return pid > 0 && pid != getpid() && (kill(pid, 0) == 0 || errno != ESRCH);
}

// Reads what the child writes until it closes its output or the deadline passes.
bool read_until(int fd, std::string& text, std::chrono::steady_clock::time_point deadline) {
  char buffer[256];
  while (text.size() < 4096) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(left.count()));
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) return false;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    text.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Runs `executable --version` with a clean standard input, in a process group of its own, and
// reads its first line. A program that has not answered and ended within `limit` is killed with
// everything it started.
std::optional<std::string> reported_version(const fs::path& executable,
                                            std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  std::string path = executable.string();
  std::string flag = "--version";
  char* argv[] = {path.data(), flag.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  const bool answered = spawned == 0 && read_until(out[0], text, deadline);
  close(out[0]);
  if (spawned != 0) return std::nullopt;
  int status = 0;
  pid_t ended = 0;
  while (answered && (ended = waitpid(pid, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    poll(nullptr, 0, 10);
  }
  if (ended != pid) {
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  const auto end = text.find('\n');
  return text.substr(0, end);
}

Status sync_folder(const fs::path& folder) {
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Error{"update install failed: cannot open " + folder.string()};
  const bool ok = fsync(fd) == 0;
  close(fd);
  if (!ok) return Error{"update install failed: cannot sync " + folder.string()};
  return ok_status();
}

}  // namespace

Result<fs::path> installation_root(const fs::path& executable) {
  const auto version_folder = executable.parent_path();
  const auto versions = version_folder.parent_path();
  const auto root = versions.parent_path();
  std::error_code error;
  if (versions.filename() != "versions" || !fs::is_symlink(root / "current", error))
    return Error{std::string(kNotUpdatable) + "this copy was not installed by make install"};
  if (access(root.c_str(), W_OK) != 0 || access(versions.c_str(), W_OK) != 0)
    return Error{std::string(kNotUpdatable) + "the installation folder is not writable"};
  return root;
}

void remove_install_leftovers(const fs::path& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root / "versions", error)) {
    const auto name = entry.path().filename().string();
    for (const auto prefix : {kStagingPrefix, kAsidePrefix}) {
      if (name.rfind(prefix, 0) != 0) continue;
      if (!still_running(owner_of(std::string_view(name).substr(prefix.size())))) {
        std::error_code ignored;
        fs::remove_all(entry.path(), ignored);
      }
    }
  }
}

Result<fs::path> install_release(const fs::path& root, const fs::path& package,
                                 const std::string& version,
                                 std::chrono::milliseconds version_limit) {
  if (!parse_version(version)) return Error{"update install failed: bad version"};
  if (sodium_init() < 0) return Error{"update install failed: libsodium unavailable"};
  const auto versions = root / "versions";
  const auto staging = versions / working_name(kStagingPrefix, version);
  auto unpacked = unpack_archive(package, staging);
  if (!unpacked.ok()) return Error{unpacked.error()};
  std::error_code error;
  const auto reported = reported_version(staging / "quintara", version_limit);
  if (!reported || *reported != version) {
    fs::remove_all(staging, error);
    return Error{"update install failed: the new program does not report the signed version"};
  }
  // A folder of the same version left by an earlier attempt is moved aside, never trusted.
  auto target = versions / version;
  if (fs::exists(target, error)) {
    const auto aside = versions / working_name(kAsidePrefix, version);
    const auto current = fs::read_symlink(root / "current", error);
    if (current == fs::path("versions") / version) {
      fs::remove_all(staging, error);
      return Error{"update install failed: this version is already installed"};
    }
    fs::rename(target, aside, error);
    if (error) {
      fs::remove_all(staging, error);
      return Error{"update install failed: cannot move an earlier copy aside"};
    }
  }
  fs::rename(staging, target, error);
  if (error) {
    fs::remove_all(staging, error);
    return Error{"update install failed: cannot place the new version"};
  }
  auto synced = sync_folder(versions);
  if (!synced.ok()) return Error{synced.error()};
  const auto link = root / (".current-" + random_suffix());
  fs::create_symlink(fs::path("versions") / version, link, error);
  if (error) return Error{"update install failed: cannot make the switch link"};
  if (std::rename(link.c_str(), (root / "current").c_str()) != 0) {
    fs::remove(link, error);
    return Error{"update install failed: cannot switch to the new version"};
  }
  synced = sync_folder(root);
  if (!synced.ok()) return Error{synced.error()};
  return root / "current" / "quintara";
}

}  // namespace quintara::updater
