// Work that must not hold up the UI thread: a thread of its own per job, its result posted back.
#pragma once

#include <functional>
#include <string>

#include "../result.h"
#include "command_table.h"

namespace quintara::commands {

// Runs `work` on a new thread and hands its result to `then` on the UI thread. When the thread
// cannot start, or `work` throws or ends without a result, `then` gets `fallback`.
void on_own_thread(const PostToMain& post_to_main, std::function<Status()> work,
                   std::function<void(Status)> then, Error fallback);

// The system's description of the exception being handled (inside a catch block).
std::string describe_current_exception();

}  // namespace quintara::commands
