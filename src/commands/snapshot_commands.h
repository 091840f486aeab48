// The page's narrow view of the automatic snapshots: list them, read one as a backup of every
// business, and take one before a restore. None takes a path: a snapshot is named by the id the
// list gave, and only such an id is accepted.
#pragma once

#include <memory>

#include "call.h"
#include "command_table.h"

namespace quintara::commands {

// list_snapshots: {"snapshots": [{"id", "takenAt", "businesses"}], newest first, "problem": the
// sentence of the last snapshot that failed, or null}.
void list_snapshots(Environment& env, const Text& none, const std::shared_ptr<Call>& call);
// read_snapshot (id): the snapshot as the text of a backup of every business, or its failure.
void read_snapshot(Environment& env, const Text& id, const std::shared_ptr<Call>& call);
// take_snapshot: true once a snapshot of the storage as it is now is in place.
void take_snapshot(Environment& env, const Text& none, const std::shared_ptr<Call>& call);

}  // namespace quintara::commands
