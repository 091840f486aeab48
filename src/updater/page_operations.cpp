#include "page_operations.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace quintara::updater {

using namespace std::chrono_literals;

namespace {

// The page's own limits; the service keeps them whatever the page asks.
constexpr auto kCheckLimit = 15000ms;
constexpr auto kDownloadLimit = 180000ms;

struct Progress {
  bool started = false, finished = false;
  std::optional<std::uint64_t> length;
  std::uint64_t received = 0;
};

std::optional<int> handle_of(const nlohmann::json& args) {
  if (!args.is_object()) return std::nullopt;
  const auto found = args.find("handle");
  if (found == args.end() || !found->is_number_integer()) return std::nullopt;
  return found->get<int>();
}

}  // namespace

struct PageOperations::State {
  std::shared_ptr<Service> service;
  Post post;
  std::function<void(const std::filesystem::path&)> restart;
  std::mutex mutex;
  std::map<int, Progress> progress;
};

PageOperations::PageOperations(std::shared_ptr<Service> service, Post post_to_main,
                               std::function<void(const std::filesystem::path&)> restart)
    : state_(std::make_shared<State>()) {
  state_->service = std::move(service);
  state_->post = std::move(post_to_main);
  state_->restart = std::move(restart);
}

std::optional<std::string> PageOperations::permission(std::string_view command) {
  if (command == "updater_check") return "updater:check";
  if (command == "updater_download" || command == "updater_progress") return "updater:download";
  if (command == "updater_install") return "updater:install";
  if (command == "updater_close" || command == "app_version") return "core:default";
  return std::nullopt;
}

void PageOperations::run(const std::string& command, const nlohmann::json& args,
                         std::function<void(PageAnswer)> reply) {
  auto state = state_;
  auto answer = [state, reply](PageAnswer a) {
    state->post([reply, a = std::move(a)] { reply(a); });
  };
  if (command == "app_version") {
    reply({true, nlohmann::json(state->service->settings().running_version).dump()});
    return;
  }
  if (command == "updater_check") {
    std::thread([state, answer] {
      auto result = state->service->check(kCheckLimit);
      if (!result.ok()) return answer({false, result.error()});
      if (!result.value()) return answer({true, "null"});
      const auto& info = *result.value();
      answer({true, nlohmann::json{{"handle", info.handle},
                                   {"version", info.version},
                                   {"body", info.body},
                                   {"date", info.date},
                                   {"currentVersion", info.current_version}}
                        .dump()});
    }).detach();
    return;
  }
  const auto handle = handle_of(args);
  if (!handle || !permission(command)) {
    reply({false, "Argumento ausente ou inválido para o comando."});
    return;
  }
  const int h = *handle;
  if (command == "updater_progress") {
    std::lock_guard lock(state->mutex);
    const auto& p = state->progress[h];
    nlohmann::json length = p.length ? nlohmann::json(*p.length) : nlohmann::json(nullptr);
    reply({true, nlohmann::json{{"started", p.started},
                                {"contentLength", length},
                                {"received", p.received},
                                {"finished", p.finished}}
                     .dump()});
    return;
  }
  if (command == "updater_close") {
    {
      std::lock_guard lock(state->mutex);
      state->progress.erase(h);
    }
    std::thread([state, answer, h] {
      state->service->close(h);
      answer({true, "true"});
    }).detach();
    return;
  }
  if (command == "updater_download") {
    {
      std::lock_guard lock(state->mutex);
      state->progress[h] = Progress{};
    }
    std::thread([state, answer, h] {
      DownloadEvents events;
      events.started = [state, h](std::optional<std::uint64_t> length) {
        std::lock_guard lock(state->mutex);
        auto& p = state->progress[h];
        p.started = true;
        p.length = length;
      };
      events.progress = [state, h](std::uint64_t chunk) {
        std::lock_guard lock(state->mutex);
        state->progress[h].received += chunk;
      };
      auto status = state->service->download(h, events, kDownloadLimit);
      {
        std::lock_guard lock(state->mutex);
        const auto found = state->progress.find(h);
        if (found != state->progress.end()) found->second.finished = true;
      }
      answer(status.ok() ? PageAnswer{true, "true"} : PageAnswer{false, status.error()});
    }).detach();
    return;
  }
  // updater_install
  std::thread([state, reply, h] {
    auto result = state->service->install(h);
    state->post([state, reply, result = std::move(result)] {
      if (!result.ok()) return reply({false, result.error()});
      reply({true, "true"});
      state->restart(result.value());
    });
  }).detach();
}

}  // namespace quintara::updater
