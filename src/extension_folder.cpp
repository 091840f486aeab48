/*
 * Checks the folder of modules loaded into the page's process before it is used: the executable's
 * folder, its webext subfolder and each entry in it must pass the same kind, owner and permission
 * test, and the first failure becomes the error sentence. The executable's folder comes from
 * reading the kernel's link to the running program.
 */
#include "extension_folder.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <system_error>

namespace quintara {
namespace {

namespace fs = std::filesystem;

// A group that is the owner's own: named like the owner and the owner's primary group, as
// systems that give each user a group of their own set it up.
bool private_group_of(uid_t owner, gid_t group_id) {
  const passwd* user = ::getpwuid(owner);
  if (user == nullptr || user->pw_gid != group_id) return false;
  const std::string user_name = user->pw_name;
  const group* entry = ::getgrgid(group_id);
  // A group counts as private only when its database entry lists no members.
  return entry != nullptr && user_name == entry->gr_name &&
         (entry->gr_mem == nullptr || entry->gr_mem[0] == nullptr);
}

// Empty when the entry is acceptable, else why not.
std::string judge(const fs::path& path, bool want_folder) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link fails the kind check below even when it points
  // to a folder or regular file.
  if (::lstat(path.c_str(), &info) != 0) {
    return "não foi possível ler " + path.string() + " (" + std::strerror(errno) + ")";
  }
  const bool kind_ok = want_folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  if (!kind_ok) {
    return path.string() + (want_folder ? " não é uma pasta" : " não é um arquivo comum");
  }
  // Root ownership is accepted, as for files the system installed.
  if (info.st_uid != ::geteuid() && info.st_uid != 0) {
    return path.string() + " pertence a outro usuário";
  }
  const bool others_write =
      (info.st_mode & S_IWOTH) != 0 ||
      ((info.st_mode & S_IWGRP) != 0 && !private_group_of(info.st_uid, info.st_gid));
  if (others_write) return path.string() + " pode ser alterado por outros usuários";
  return {};
}

}  // namespace

Result<fs::path> executable_folder(const fs::path& self_link) {
  std::error_code error;
  const fs::path self = fs::read_symlink(self_link, error);
  if (error || !self.is_absolute()) {
    return Error{"não foi possível localizar a pasta do programa"};
  }
  return self.parent_path();
}

Result<fs::path> trusted_extension_folder(const fs::path& executable_dir) {
  const fs::path folder = executable_dir / "webext";
  std::string problem = judge(executable_dir, true);
  if (problem.empty()) problem = judge(folder, true);
  if (problem.empty()) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      problem = judge(it->path(), false);
      if (!problem.empty()) break;
    }
    // An iteration error is reported only when no entry had already failed.
    if (error && problem.empty()) problem = "não foi possível ler " + folder.string();
  }
  if (!problem.empty()) {
    // For example, a group-writable module gives "o armazenamento da página não foi carregado:
    // /opt/q/webext/m.so pode ser alterado por outros usuários."
    return Error{"o armazenamento da página não foi carregado: " + problem + "."};
  }
  return folder;
}

}  // namespace quintara
