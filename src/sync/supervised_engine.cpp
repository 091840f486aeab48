// The service's engine as a supervised child process (see sync_service.h).
#include <mutex>
#include <nlohmann/json.hpp>

#include "engine_config.h"
#include "engine_supervisor.h"
#include "sync_service.h"

namespace quintara::sync {
namespace {

using namespace std::chrono_literals;

// Runs the engine through an EngineSupervisor that is rebuilt whenever the wanted settings change,
// and answers the service's questions about it. apply turns the settings into configuration text
// and compares it with the text last applied. Only a difference, or a switch between running and
// stopped, drops the old supervisor and starts a new one. mutex_ guards the supervisor and the
// wanted settings, while problem_mutex_ guards only the last problem. devices_seen copies the
// client under mutex_ and then queries the engine without holding it.
class SupervisedEngine : public Engine {
 public:
  explicit SupervisedEngine(SupervisorSettings base) : base_(std::move(base)) {}
  // Stops the engine while base_ and both mutexes still exist, since apply(nullopt) resets the
  // supervisor.
  ~SupervisedEngine() override { apply(std::nullopt); }

  void apply(const std::optional<EngineSettings>& wanted) override {
    std::lock_guard lock(mutex_);
    // The configuration is written at each start: a change of settings is a restart.
    const std::string text = wanted ? engine_config_xml(*wanted) : "";
    // Returns early when nothing would change: a second apply(nullopt) while stopped has empty
    // text and a null supervisor. After a failed key load, running_text_ already matches but the
    // supervisor is null, so the same settings are tried again.
    if (text == running_text_ && (supervisor_ != nullptr) == wanted.has_value()) return;
    // The old supervisor is released first, for a stop and a restart alike.
    supervisor_.reset();
    running_text_ = text;
    wanted_ = wanted;
    if (!wanted) return;
    // An empty key means none is known yet. It is read or created beside the engine's home, then
    // kept in base_ and reused by every later start.
    if (base_.api_key.empty()) {
      auto key = load_or_create_api_key(base_.home.parent_path() / "api-key");
      if (!key.ok()) {
        record_problem(key.error());
        // The engine stays stopped and the reason shows in last_problem.
        return;
      }
      base_.api_key = key.value();
    }
    SupervisorSettings settings = base_;
    // The closure holds its own copies of the settings and key, so each start builds its
    // configuration from them with the port the supervisor gives it.
    settings.configuration = [engine = *wanted, key = base_.api_key](std::uint16_t port) mutable {
      engine.gui_port = port;
      engine.api_key = key;
      return engine_config_xml(engine);
    };
    // Takes only problem_mutex_, so recording a problem never waits on mutex_, which apply holds
    // while it resets or starts the supervisor.
    settings.on_event = [this](const EngineEvent& event) {
      if (event.state == EngineState::restarting) {
        record_problem("O sincronizador parou (" + event.detail + ") e será reiniciado.");
      }
    };
    supervisor_ = std::make_unique<EngineSupervisor>(std::move(settings));
    supervisor_->start();
  }

  EngineState state() const override {
    std::lock_guard lock(mutex_);
    return supervisor_ ? supervisor_->state() : EngineState::stopped;
  }

  std::string last_problem() const override {
    std::lock_guard lock(problem_mutex_);
    return problem_;
  }

  std::map<std::string, DeviceSeen> devices_seen() const override {
    std::optional<EngineClient> client;
    std::optional<EngineSettings> wanted;
    {
      std::lock_guard lock(mutex_);
      if (supervisor_) client = supervisor_->client();
      wanted = wanted_;
    }
    std::map<std::string, DeviceSeen> seen;
    if (!client) return seen;
    // Each request waits at most 2 seconds. A failed or malformed answer is skipped and leaves the
    // defaults in place.
    const auto connections = client->get("/rest/system/connections", 2s);
    const auto stats = client->get("/rest/stats/device", 2s);
    if (connections.ok()) {
      const auto json = nlohmann::json::parse(connections.value(), nullptr, false);
      if (json.is_object() && json.contains("connections") && json["connections"].is_object()) {
        for (const auto& [id, connection] : json["connections"].items()) {
          seen[id].connected = connection.is_object() && connection.value("connected", false);
        }
      }
    }
    if (stats.ok()) {
      const auto json = nlohmann::json::parse(stats.value(), nullptr, false);
      if (json.is_object()) {
        for (const auto& [id, device] : json.items()) {
          if (device.is_object() && device.contains("lastSeen") && device["lastSeen"].is_string()) {
            seen[id].last_seen = device["lastSeen"].get<std::string>();
          }
        }
      }
    }
    // Ids in the address are checked names (letters, digits, '-', '_'): nothing to escape.
    for (const auto& folder : wanted ? wanted->folders : std::vector<SharedFolder>{}) {
      for (const auto& peer : wanted->peers) {
        const auto completion =
            client->get("/rest/db/completion?folder=" + folder_id(folder.business_id) +
                            "&device=" + peer.engine_id,
                        2s);
        if (!completion.ok()) continue;
        const auto json = nlohmann::json::parse(completion.value(), nullptr, false);
        if (json.is_object() && json.contains("completion") && json["completion"].is_number()) {
          seen[peer.engine_id].completion[folder.business_id] = json["completion"].get<double>();
        }
      }
    }
    return seen;
  }

 private:
  void record_problem(const std::string& problem) {
    std::lock_guard lock(problem_mutex_);
    problem_ = problem;
  }

  SupervisorSettings base_;
  mutable std::mutex mutex_;
  std::unique_ptr<EngineSupervisor> supervisor_;
  std::string running_text_;
  std::optional<EngineSettings> wanted_;
  mutable std::mutex problem_mutex_;
  std::string problem_;
};

}  // namespace

std::shared_ptr<Engine> supervised_engine(SupervisorSettings base) {
  return std::make_shared<SupervisedEngine>(std::move(base));
}

}  // namespace quintara::sync
