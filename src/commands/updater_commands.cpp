/*
 * Connects the page's updater rows to env.updater. A handle row parses its argument with
 * handle_of, and app_version and updater_progress answer at once. Check, download, close and
 * install run through answer_from_worker, which answers on the main thread. Any failure there
 * becomes a JSON {code, message} built from the known coded failures, or from the row's fallback.
 */
#include "updater_commands.h"

#include <charconv>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <utility>

#include "messages.h"
#include "worker.h"

namespace quintara::commands {
namespace {

// The failures whose codes are recognised in an Error; a code not listed here is answered with the
// caller's fallback.
constexpr UpdaterFailure kCodedFailures[] = {kUpdateCheckFailed, kUpdateSignatureRefused,
                                             kUpdateDownloadFailed, kUpdateNotUpdatable,
                                             kUpdateInstallFailed};

// The whole text must be a decimal int. An empty text, surrounding spaces, a '+', trailing
// characters or an out-of-range value all give nothing.
std::optional<int> handle_of(const Text& text) {
  int handle = 0;
  const char* end = text.view.data() + text.view.size();
  const auto [stop, error] = std::from_chars(text.view.data(), end, handle);
  if (error != std::errc() || stop != end) return std::nullopt;
  return handle;
}

// Fails the call itself when there is no updater, so callers only need to return on null.
std::shared_ptr<Updater> updater_for(Environment& env, const std::shared_ptr<Call>& call) {
  if (env.updater == nullptr) call->fail(std::string(kUnknownCommand));
  return env.updater;
}

// Runs `work` on the table's worker; answers with the JSON it produced (then runs `after` on the
// UI thread), or with its failure under `fallback`.
void answer_from_worker(const std::shared_ptr<Call>& call,
                        std::function<Result<std::string>()> work, UpdaterFailure fallback,
                        std::function<void()> after = nullptr) {
  // Shared by the worker, which fills it, and the main-thread callback, which moves it into the
  // answer.
  auto produced = std::make_shared<std::string>();
  on_own_thread(
      call->post_to_main(),
      [work = std::move(work), produced]() -> Status {
        auto result = work();
        if (!result.ok()) return result.failure();
        *produced = std::move(result.value());
        return ok_status();
      },
      [call, produced, fallback, after = std::move(after)](const Status& status) {
        // A failure is mapped through updater_failed, so the page gets a coded JSON answer, never
        // a bare sentence.
        if (!status.ok()) return call->answer(updater_failed(status.failure(), fallback));
        call->answer({true, std::move(*produced)});
        // `after` runs only on success, and only once the page has been answered.
        if (after) after();
      },
      Error{std::string(fallback.sentence), std::string(fallback.code)});
}

}  // namespace

// The failure answer is JSON text holding the code and the pt-BR sentence.
Answer updater_failed(const UpdaterFailure& failure) {
  return {false, nlohmann::json{{"code", failure.code}, {"message", failure.sentence}}.dump()};
}

Answer updater_failed(const Error& error, const UpdaterFailure& fallback) {
  // The updater's own description (English, technical) is for whoever reads the console.
  if (!error.message.empty()) std::fprintf(stderr, "Atualização: %s\n", error.message.c_str());
  // The first listed failure with the error's code wins; an unknown or empty code falls back.
  for (const auto& failure : kCodedFailures) {
    if (failure.code == error.code) return updater_failed(failure);
  }
  return updater_failed(fallback);
}

void app_version(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  if (auto updater = updater_for(env, call)) {
    // Answered at once on the calling thread, with the version as a JSON string.
    call->answer({true, nlohmann::json(updater->running_version()).dump()});
  }
}

void updater_check(Environment& env, const Text&, const std::shared_ptr<Call>& call) {
  auto updater = updater_for(env, call);
  if (updater == nullptr) return;
  answer_from_worker(
      call, [updater] { return updater->check(); }, kUpdateCheckFailed);
}

void updater_progress(Environment& env, const Text& handle, const std::shared_ptr<Call>& call) {
  auto updater = updater_for(env, call);
  // The handle is parsed before the null check, but a missing updater returns first, so the call
  // is failed only once.
  const auto h = handle_of(handle);
  if (updater == nullptr) return;
  if (!h) return call->fail(std::string(kBadArgument));
  // Progress is answered at once, without a worker thread.
  call->answer({true, updater->progress_json(*h)});
}

void updater_download(Environment& env, const Text& handle, const std::shared_ptr<Call>& call) {
  auto updater = updater_for(env, call);
  const auto h = handle_of(handle);
  if (updater == nullptr) return;
  if (!h) return call->fail(std::string(kBadArgument));
  answer_from_worker(
      call,
      [updater, h = *h]() -> Result<std::string> {
        auto status = updater->download(h);
        if (!status.ok()) return status.failure();
        return std::string("true");
      },
      kUpdateDownloadFailed);
}

void updater_close(Environment& env, const Text& handle, const std::shared_ptr<Call>& call) {
  auto updater = updater_for(env, call);
  const auto h = handle_of(handle);
  if (updater == nullptr) return;
  if (!h) return call->fail(std::string(kBadArgument));
  answer_from_worker(
      call,
      [updater, h = *h]() -> Result<std::string> {
        // close gives no status, so the row always answers true.
        updater->close(h);
        return std::string("true");
      },
      kUpdateDownloadFailed);
}

void updater_install(Environment& env, const Text& handle, const std::shared_ptr<Call>& call) {
  auto updater = updater_for(env, call);
  const auto h = handle_of(handle);
  if (updater == nullptr) return;
  if (!h) return call->fail(std::string(kBadArgument));
  // Filled on the worker and read by `after` on the main thread. The answer comes before `after`,
  // so the page hears true before installed runs.
  auto executable = std::make_shared<std::filesystem::path>();
  answer_from_worker(
      call,
      [updater, executable, h = *h]() -> Result<std::string> {
        auto installed = updater->install(h);
        if (!installed.ok()) return installed.failure();
        *executable = installed.value();
        return std::string("true");
      },
      kUpdateInstallFailed, [updater, executable] { updater->installed(*executable); });
}

}  // namespace quintara::commands
