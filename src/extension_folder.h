// Where the page's storage extension is loaded from. WebKit loads every module in that folder
// into the page's process, so the folder is the installed or build one beside the executable,
// and only its owner (or the system) may change it.
#pragma once

#include <filesystem>

#include "result.h"

namespace quintara {

// The folder of the running executable, read from `self_link` (the kernel's link to it). Fails
// when it cannot be read: the current folder, a guess, could hold anyone's modules.
Result<std::filesystem::path> executable_folder(
    const std::filesystem::path& self_link = "/proc/self/exe");

// The folder "webext" beside the executable, once checked: it and the executable's folder are
// real folders, every entry of it is a regular file, and each of them belongs to the user
// running the program or to the system and cannot be written by other users (a group write is
// accepted only for the owner's own private group). Fails with the reason, in the user's words.
Result<std::filesystem::path> trusted_extension_folder(const std::filesystem::path& executable_dir);

}  // namespace quintara
