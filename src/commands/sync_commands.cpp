/*
 * Connects the page's sync rows to the SyncService in env.sync. Every row goes through
 * answer_off_thread: the work runs on its own thread, its JSON text goes into a shared string, and
 * the call is answered on the main thread. done turns a plain status into "true". read_cursor
 * turns the page's cursor text into the writer-to-sequence map that read_segments takes.
 */
#include "sync_commands.h"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "messages.h"
#include "sync/sync_service.h"
#include "worker.h"

namespace quintara::commands {
namespace {

using sync::SyncService;

// Runs `work` off the UI thread with the service and answers with the JSON text it produced,
// or its sentence.
void answer_off_thread(Environment& env, const std::shared_ptr<Call>& call,
                       std::function<Result<std::string>(SyncService&)> work) {
  // Without a sync service, the row answers as an unknown command and no thread is started.
  auto service = env.sync;
  if (service == nullptr) return call->fail(std::string(kUnknownCommand));
  // The worker writes into this shared string and the main-thread callback moves it out, so it
  // outlives both.
  auto produced = std::make_shared<std::string>();
  on_own_thread(
      call->post_to_main(),
      [service, work = std::move(work), produced]() -> Status {
        auto result = work(*service);
        // Keeps the service's own failure, so its sentence reaches the page.
        if (!result.ok()) return result.failure();
        *produced = std::move(result.value());
        return ok_status();
      },
      [call, produced](const Status& status) {
        if (!status.ok()) return call->fail(status.error());
        call->answer({true, std::move(*produced)});
      },
      Error{std::string(kSyncFailed)});
}

// Turns a status with no value into the JSON text "true", keeping a failure as it is.
Result<std::string> done(const Status& status) {
  if (!status.ok()) return status.failure();
  return std::string("true");
}

// The page's cursor: {"<writer>": <last sequence read>}; nothing when it is not one.
std::optional<std::map<std::string, std::uint64_t>> read_cursor(std::string_view text) {
  std::map<std::string, std::uint64_t> after;
  // Parses without exceptions. Malformed text gives a discarded value, which is not an object, so
  // it is refused like any other non-object.
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (!json.is_object()) return std::nullopt;
  for (const auto& [writer, sequence] : json.items()) {
    // Negative, fractional and non-number sequences refuse the whole cursor. "{}" gives an empty
    // map, which reads from the start.
    if (!sequence.is_number_unsigned()) return std::nullopt;
    after[writer] = sequence.get<std::uint64_t>();
  }
  return after;
}

}  // namespace

// The description is ignored; the page always gets the same sentence.
Answer sync_failed(const std::string&) { return {false, std::string(kSyncFailed)}; }

void sync_status(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  answer_off_thread(env, call, [](SyncService& sync) { return sync.status_json(); });
}

void sync_this_code(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  answer_off_thread(env, call, [](SyncService& sync) -> Result<std::string> {
    auto code = sync.this_code();
    if (!code.ok()) return code.failure();
    // Returns the pairing code as a JSON string, not as bare text.
    return nlohmann::json(code.value()).dump();
  });
}

void sync_turn_on(Environment& env, const Text& business, const std::shared_ptr<Call>& call) {
  // The id is copied into the closure because the work runs later, on another thread.
  answer_off_thread(env, call, [id = std::string(business.view)](SyncService& sync) {
    return done(sync.turn_on(id));
  });
}

void sync_turn_off(Environment& env, const Text& business, const std::shared_ptr<Call>& call) {
  answer_off_thread(env, call, [id = std::string(business.view)](SyncService& sync) {
    return done(sync.turn_off(id));
  });
}

void sync_pair(Environment& env, const Text& code, const std::optional<std::string>& name,
               const std::shared_ptr<Call>& call) {
  answer_off_thread(env, call,
                    [code = std::string(code.view), name = name.value_or("")](SyncService& sync) {
                      return done(sync.pair(code, name));
                    });
}

void sync_remove_device(Environment& env, const Text& device, const std::shared_ptr<Call>& call) {
  answer_off_thread(env, call, [id = std::string(device.view)](SyncService& sync) {
    return done(sync.remove_device(id));
  });
}

void sync_write_segment(Environment& env, const Text& operations,
                        const std::optional<std::string>& business,
                        const std::shared_ptr<Call>& call) {
  // The operations stay in the page's text until the worker signs them: no copy here.
  answer_off_thread(
      env, call,
      [operations, business = business.value_or("")](SyncService& sync) -> Result<std::string> {
        // A missing business reaches write_segment as an empty id. The answer wraps the new
        // sequence as {"sequence": n}.
        auto sequence = sync.write_segment(business, operations.view);
        if (!sequence.ok()) return sequence.failure();
        return nlohmann::json{{"sequence", sequence.value()}}.dump();
      });
}

void sync_read_segments(Environment& env, const Text& after,
                        const std::optional<std::string>& business,
                        const std::shared_ptr<Call>& call) {
  // The cursor is the row's argument, never its option: an option too long is dropped, and a
  // dropped cursor would read everything again.
  answer_off_thread(env, call,
                    [after, id = business.value_or("")](SyncService& sync) -> Result<std::string> {
                      // The cursor is parsed on the worker. Text that is not a valid cursor fails
                      // the row with kBadCursor before the service is asked.
                      const auto cursor = read_cursor(after.view);
                      if (!cursor) return Error{std::string(kBadCursor)};
                      return sync.read_segments(id, *cursor);
                    });
}

}  // namespace quintara::commands
