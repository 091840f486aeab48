#include "install.h"

#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

// Runs `executable --version` with a clean standard input and reads its first line.
std::optional<std::string> reported_version(const fs::path& executable) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string path = executable.string();
  std::string flag = "--version";
  char* argv[] = {path.data(), flag.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  if (spawned == 0) {
    char buffer[256];
    ssize_t n;
    while (text.size() < 4096 && (n = read(out[0], buffer, sizeof buffer)) > 0)
      text.append(buffer, n);
  }
  close(out[0]);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return std::nullopt;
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

Result<fs::path> install_release(const fs::path& root, const fs::path& package,
                                 const std::string& version) {
  if (!parse_version(version)) return Error{"update install failed: bad version"};
  if (sodium_init() < 0) return Error{"update install failed: libsodium unavailable"};
  const auto versions = root / "versions";
  const auto staging = versions / (".staging-" + version + "-" + random_suffix());
  auto unpacked = unpack_archive(package, staging);
  if (!unpacked.ok()) return Error{unpacked.error()};
  std::error_code error;
  const auto reported = reported_version(staging / "quintara");
  if (!reported || *reported != version) {
    fs::remove_all(staging, error);
    return Error{"update install failed: the new program does not report the signed version"};
  }
  // A folder of the same version left by an earlier attempt is moved aside, never trusted.
  auto target = versions / version;
  if (fs::exists(target, error)) {
    const auto aside = versions / (".old-" + version + "-" + random_suffix());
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
