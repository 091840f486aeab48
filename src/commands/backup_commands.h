// The two commands' bodies. `run` (command_table.cpp) wraps each call and catches what escapes.
#pragma once

#include <memory>
#include <string>

#include "call.h"
#include "command_table.h"

namespace quintara::commands {

// save_backup: check the text off the UI thread, ask where to save it, write it on a thread of its
// own; answers true (written), false (cancelled) or a failure text. The text is the parts handed
// over by save_backup_part since the last save (taken by this call), followed by `content`.
void save_backup(Environment& env, const Text& content, const std::shared_ptr<Call>& call);

// save_backup_part: keeps `part` for the next save_backup; answers true, or refuses (and drops
// every part kept) once the parts pass the backup's size limit.
void save_backup_part(Environment& env, const Text& part, const std::shared_ptr<Call>& call);

// discard_backup_parts: drops the parts kept so far (a page whose save failed halfway); answers
// true.
void discard_backup_parts(Environment& env, const Text& none, const std::shared_ptr<Call>& call);

// confirm_restore: ask the question in the system's message box; true only for Yes.
void confirm_restore(Environment& env, const Text& message, const std::shared_ptr<Call>& call);

// What a save answers when it fails inside: the write's failure text with `description`.
std::string backup_not_saved(const std::string& description);

}  // namespace quintara::commands
