#include "snapshot_commands.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "messages.h"
#include "snapshots/snapshot_store.h"
#include "worker.h"

namespace quintara::commands {
namespace {

using snapshots::Clock;

// Runs `work` off the UI thread (snapshots are files, some large) and answers with the JSON it
// produced, or its failure.
void answer_off_thread(const std::shared_ptr<Call>& call, std::function<Result<std::string>()> work,
                       std::string fallback) {
  auto produced = std::make_shared<std::string>();
  on_own_thread(
      call->post_to_main(),
      [work = std::move(work), produced]() -> Status {
        auto result = work();
        if (!result.ok()) return Error{result.error()};
        *produced = std::move(result.value());
        return ok_status();
      },
      [call, produced](const Status& status) {
        if (!status.ok()) return call->fail(status.error());
        call->answer({true, std::move(*produced)});
      },
      Error{std::move(fallback)});
}

bool available(Environment& env, const std::shared_ptr<Call>& call) {
  if (env.snapshots != nullptr) return true;
  call->fail(std::string(kUnknownCommand));
  return false;
}

}  // namespace

void list_snapshots(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  if (!available(env, call)) return;
  auto store = env.snapshots;
  answer_off_thread(
      call,
      [store]() -> Result<std::string> {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& snapshot : store->list()) {
          list.push_back({{"id", snapshot.id},
                          {"takenAt", snapshots::iso_time(snapshot.taken_at)},
                          {"businesses", snapshot.businesses ? nlohmann::json(*snapshot.businesses)
                                                             : nlohmann::json(nullptr)}});
        }
        const auto problem = store->last_failure();
        return nlohmann::json{{"snapshots", list},
                              {"problem", problem ? nlohmann::json(*problem) : nullptr}}
            .dump();
      },
      std::string(kSnapshotsUnreadable));
}

void read_snapshot(Environment& env, const Text& id, const std::shared_ptr<Call>& call) {
  if (!available(env, call)) return;
  auto store = env.snapshots;
  answer_off_thread(
      call,
      [store, wanted = std::string(id.view)]() -> Result<std::string> {
        // Answered as one JSON text, which the page parses itself: a value built here would
        // cross to the page without the order of its members, and the restore must write every
        // business back byte for byte.
        auto text = store->read(wanted);
        if (!text.ok()) return Error{text.error()};
        return nlohmann::json(std::move(text.value())).dump();
      },
      std::string(kSnapshotsUnreadable));
}

void take_snapshot(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  if (!available(env, call)) return;
  auto store = env.snapshots;
  answer_off_thread(
      call,
      [store]() -> Result<std::string> {
        auto taken = store->take(Clock::now());
        if (!taken.ok()) return Error{taken.error()};
        return std::string("true");
      },
      std::string(snapshots::kSnapshotNotTaken));
}

}  // namespace quintara::commands
