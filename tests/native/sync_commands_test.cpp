// The sync rows of the command table, run as the page calls them, for two computers (Ana's and
// Bia's) with their own data folders; a fake engine records what it was told to run, and the
// test carries the files between the two folders as the engine would.
#include "commands/sync_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_description.h"
#include "commands/command_table.h"
#include "commands/messages.h"
#include "sync/pairing_code.h"
#include "sync/segment_file.h"
#include "sync/sync_service.h"

namespace quintara::commands {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Records each configuration the service applies and reports a stopped engine with no problem and
// no devices. apply and last() share one mutex, because the restart test polls last() while
// settings are being applied.
class FakeEngine : public sync::Engine {
 public:
  void apply(const std::optional<sync::EngineSettings>& wanted) override {
    std::lock_guard lock(mutex);
    // A nullopt entry means no settings, which the tests read as the engine not running. last()
    // gives the newest entry, or nullopt if nothing was applied yet.
    applied.push_back(wanted);
  }
  sync::EngineState state() const override { return sync::EngineState::stopped; }
  std::string last_problem() const override { return ""; }
  std::map<std::string, sync::DeviceSeen> devices_seen() const override { return {}; }

  std::optional<sync::EngineSettings> last() {
    std::lock_guard lock(mutex);
    return applied.empty() ? std::nullopt : applied.back();
  }

  std::mutex mutex;
  std::vector<std::optional<sync::EngineSettings>> applied;
};

// Every dialog is answered at once as cancelled: no save path and "no".
class NoDialogs : public Dialogs {
 public:
  void ask_save_path(const SaveDialogOptions&,
                     std::function<void(std::optional<fs::path>)> done) override {
    done(std::nullopt);
  }
  void ask_yes_no(const std::string&, const std::string&, std::function<void(bool)> done) override {
    done(false);
  }
};

// One computer: its data folder, its service and the UI thread the test plays.
struct Computer {
  // An empty `engine_id`: the engine cannot be prepared (its program is missing).
  Computer(const fs::path& folder, const std::string& engine_id)
      : engine(std::make_shared<FakeEngine>()) {
    // Each computer keeps its sync state in the sync subfolder of its own folder.
    sync::SyncParts parts;
    parts.folder = folder / "sync";
    // The callback holds a copy of engine_id. An empty id fails with kEngineUnusable, which the
    // status and sync_this_code then report.
    parts.identity = [engine_id]() -> Result<sync::EngineIdentity> {
      if (engine_id.empty()) return Error{std::string(sync::kEngineUnusable)};
      return sync::EngineIdentity{engine_id, "$2a$10$hash"};
    };
    parts.engine = engine;
    // The service shares the engine pointer, so the test can look at what the service applied.
    env.sync = std::make_shared<sync::SyncService>(std::move(parts));
  }

  // Runs a command and then plays the UI thread until its answer arrives or 30 seconds pass. An
  // answer given during run() itself skips the loop.
  Answer call(std::string_view command, std::string argument,
              std::optional<std::string> option = std::nullopt) {
    std::optional<Answer> answer;
    int answers = 0;
    run(env, command, Text::own(std::move(argument)), option, [&](Answer a) {
      answer = std::move(a);
      ++answers;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answer && std::chrono::steady_clock::now() < deadline) {
      std::unique_lock lock(mutex);
      // The wait wakes every 50 ms even when no task was posted, so the answer and the deadline
      // are checked again.
      posted.wait_for(lock, std::chrono::milliseconds(50), [this] { return !tasks.empty(); });
      while (!tasks.empty()) {
        auto task = std::move(tasks.front());
        tasks.pop_front();
        // The lock is released while a task runs, because the task may post another one and
        // posting takes the same mutex.
        lock.unlock();
        task();
        lock.lock();
      }
    }
    // The callback must have run exactly once by the time the loop ends.
    EXPECT_EQ(answers, 1) << command;
    // Without an answer, the caller gets a refused Answer with a recognizable text instead of an
    // empty optional.
    return answer.value_or(Answer{false, "<no answer>"});
  }
  // For commands that answer in JSON text. A refused answer fails the test and yields a null json.
  json call_json(std::string_view command, std::string argument,
                 std::optional<std::string> option = std::nullopt) {
    const auto answer = call(command, std::move(argument), std::move(option));
    EXPECT_TRUE(answer.ok) << command << ": " << answer.value;
    return answer.ok ? json::parse(answer.value) : json();
  }
  // The pairing code is the JSON string that sync_this_code returns.
  std::string code() { return call_json("sync_this_code", "").get<std::string>(); }

  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;
  NoDialogs dialogs;
  std::shared_ptr<FakeEngine> engine;
  // Posting queues the task for call() and wakes it. env is declared after mutex, posted, tasks,
  // dialogs and engine, so all of them exist before env is built.
  Environment env{dialogs, [this](std::function<void()> task) {
                    std::lock_guard lock(mutex);
                    tasks.push_back(std::move(task));
                    posted.notify_one();
                  }};
};

// Fixed engine ids, so the tests can compare what the engine was configured with.
constexpr const char* kAnaEngine =
    "WCGNZHK-MLC4XH4-SKR6ZT6-HPP67X7-GENEAH4-J2V4JDL-OKOZNMF-WWWTMAY";
constexpr const char* kBiaEngine =
    "6N5GYOG-MSO2Z2Y-6JEAAW4-PATRIUJ-TPVMJH4-4R3UQTG-2JIEUOX-QHS4IQU";

class SyncCommandsTest : public ::testing::Test {
 protected:
  // Clearing the root in both SetUp and TearDown keeps files from an earlier run under the same
  // name out of this test.
  void SetUp() override { fs::remove_all(root_); }
  void TearDown() override { fs::remove_all(root_); }

  // What the engine does: the files of one computer's business folder appear in the other's.
  void carry(const std::string& business) {
    // Only ana_'s folder is copied into bia_'s. skip_existing leaves files bia_ already has
    // untouched instead of failing on them.
    const auto from = root_ / "ana" / "sync" / "folders" / business;
    const auto to = root_ / "bia" / "sync" / "folders" / business;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::skip_existing);
  }

  // The name includes the process id, so separate runs at the same time use separate folders.
  fs::path root_ = fs::temp_directory_path() / ("sync-commands-test-" + std::to_string(::getpid()));
  // root_ is declared first, so it is already set when these two Computers are built with folders
  // under it.
  Computer ana_{root_ / "ana", kAnaEngine};
  Computer bia_{root_ / "bia", kBiaEngine};
};

TEST(SyncCommandTable, DeclaresTheSyncRowsAndTheWindowHoldsThem) {
  struct Row {
    const char *command, *permission, *argument, *option;
  };
  // An empty string means the command has no argument or no option. The window's label must hold
  // every permission listed.
  const Row rows[] = {
      {"sync_status", "sync:manage", "", ""},
      {"sync_this_code", "sync:manage", "", ""},
      {"sync_turn_on", "sync:manage", "business", ""},
      {"sync_turn_off", "sync:manage", "business", ""},
      {"sync_pair", "sync:manage", "code", "name"},
      {"sync_remove_device", "sync:manage", "device", ""},
      {"sync_write_segment", "sync:segments", "operations", "business"},
      {"sync_read_segments", "sync:segments", "after", "business"},
  };
  const auto& description = app_description();
  for (const auto& row : rows) {
    EXPECT_EQ(permission_of(row.command), row.permission) << row.command;
    EXPECT_EQ(argument_name(row.command), row.argument) << row.command;
    EXPECT_EQ(option_name(row.command), row.option) << row.command;
    EXPECT_TRUE(description.permits(description.window.label, row.permission)) << row.command;
  }
}

TEST_F(SyncCommandsTest, TheEngineRunsOnlyOnceABusinessSyncsAndADeviceIsPaired) {
  EXPECT_EQ(ana_.call_json("sync_status", "")["engine"], "off");
  // Turning a business on does not by itself start the engine. It is configured only once a device
  // is paired.
  EXPECT_EQ(ana_.call("sync_turn_on", "business-1").value, "true");
  EXPECT_EQ(ana_.engine->last(), std::nullopt);

  // After pairing with bia_'s code, the settings name ana_'s own id, bia_ as the only peer under
  // the given name, and the business's folder under sync/folders.
  EXPECT_EQ(ana_.call("sync_pair", bia_.code(), "Notebook da Bia").value, "true");
  const auto running = ana_.engine->last();
  ASSERT_TRUE(running);
  EXPECT_EQ(running->own_engine_id, kAnaEngine);
  ASSERT_EQ(running->peers.size(), 1u);
  EXPECT_EQ(running->peers[0].engine_id, kBiaEngine);
  EXPECT_EQ(running->peers[0].name, "Notebook da Bia");
  ASSERT_EQ(running->folders.size(), 1u);
  EXPECT_EQ(running->folders[0].path, root_ / "ana" / "sync" / "folders" / "business-1");
  // Global discovery and relays are left off.
  EXPECT_FALSE(running->global_discovery);
  EXPECT_FALSE(running->relays);

  const auto status = ana_.call_json("sync_status", "");
  EXPECT_EQ(status["businesses"], json::array({"business-1"}));
  ASSERT_EQ(status["devices"].size(), 1u);
  EXPECT_EQ(status["devices"][0]["engineId"], kBiaEngine);
  EXPECT_EQ(status["devices"][0]["name"], "Notebook da Bia");

  // Turning the business off applies nullopt again. So does removing the only device after the
  // business is turned back on.
  EXPECT_EQ(ana_.call("sync_turn_off", "business-1").value, "true");
  EXPECT_EQ(ana_.engine->last(), std::nullopt);
  EXPECT_EQ(ana_.call("sync_turn_on", "business-1").value, "true");
  EXPECT_EQ(ana_.call("sync_remove_device", kBiaEngine).value, "true");
  EXPECT_EQ(ana_.engine->last(), std::nullopt);
  EXPECT_EQ(ana_.call_json("sync_status", "")["devices"], json::array());
}

TEST_F(SyncCommandsTest, TheEngineRunsAgainAtTheNextStartWhenSyncWasOn) {
  ASSERT_EQ(ana_.call("sync_turn_on", "business-1").value, "true");
  ASSERT_EQ(ana_.call("sync_pair", bia_.code()).value, "true");

  // A new Computer on the same folder stands for the next start. No call() runs its posted tasks,
  // so resume() must apply the saved business and peer without them. The loop polls every 5 ms for
  // up to 10 seconds.
  Computer restarted(root_ / "ana", kAnaEngine);
  restarted.env.sync->resume();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!restarted.engine->last() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const auto running = restarted.engine->last();
  ASSERT_TRUE(running);
  EXPECT_EQ(running->peers.at(0).engine_id, kBiaEngine);
  EXPECT_EQ(running->folders.at(0).business_id, "business-1");
}

TEST_F(SyncCommandsTest, AnEngineThatCannotBePreparedIsReportedInTheStatus) {
  Computer without(root_ / "without", "");
  // Turning on and pairing still succeed while the engine cannot be prepared. Only the status and
  // sync_this_code carry the problem.
  ASSERT_EQ(without.call("sync_turn_on", "business-1").value, "true");
  ASSERT_EQ(without.call("sync_pair", bia_.code()).value, "true");
  const auto status = without.call_json("sync_status", "");
  EXPECT_EQ(status["engine"], "off");
  EXPECT_EQ(status["problem"], sync::kEngineUnusable);
  EXPECT_EQ(without.call("sync_this_code", "").value, sync::kEngineUnusable);
}

TEST_F(SyncCommandsTest, PairingRefusesCodesThatAreNotWholeWithItsSentence) {
  const std::string code = bia_.code();
  std::string mistyped = code;
  // Changing one character near the end ('A' to 'B', anything else to 'A') must make the code
  // refused, not read as another device's code.
  mistyped[code.size() - 5] = mistyped[code.size() - 5] == 'A' ? 'B' : 'A';
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"", sync::kBadPairingCode},
      {code.substr(0, code.size() - 1), sync::kBadPairingCode},
      {mistyped, sync::kBadPairingCode},
      {std::string(kBiaEngine), sync::kBadPairingCode},
      {"../../etc/passwd", sync::kBadPairingCode},
      {ana_.code(), sync::kOwnPairingCode},
  };
  // A truncated code, a bare engine id and a path are all refused with kBadPairingCode. The
  // computer's own code gets kOwnPairingCode instead.
  for (const auto& [text, sentence] : cases) {
    const auto answer = ana_.call("sync_pair", text, "x");
    EXPECT_FALSE(answer.ok) << text;
    EXPECT_EQ(answer.value, sentence) << text;
  }
  // A code copied from a message, broken over lines and in lowercase, is the same code.
  std::string copied;
  for (std::size_t i = 0; i < code.size(); ++i) {
    copied += static_cast<char>(std::tolower(static_cast<unsigned char>(code[i])));
    if (i % 20 == 19) copied += "\n";
  }
  EXPECT_EQ(ana_.call("sync_pair", " " + copied + " ").value, "true");
  // No name option was passed, so the device takes the default name.
  EXPECT_EQ(ana_.call_json("sync_status", "")["devices"][0]["name"], "Outro computador");
  // A long name is cut to 100 bytes, never inside a character.
  std::string long_name = "x";
  // "x" followed by 100 two-byte "ç" is 201 bytes. A cut at byte 100 would split a "ç", so 99
  // bytes are kept: "x" and 49 "ç".
  for (int i = 0; i < 100; ++i) long_name += "ç";
  // The same code is paired again, now with the long name, and the first listed device shows that
  // name cut.
  EXPECT_EQ(ana_.call("sync_pair", code, long_name).value, "true");
  EXPECT_EQ(ana_.call_json("sync_status", "")["devices"][0]["name"], long_name.substr(0, 99));
  // A computer's own engine id is never among its devices, so removing it gives kUnknownDevice.
  EXPECT_EQ(ana_.call("sync_remove_device", kAnaEngine).value, sync::kUnknownDevice);
}

TEST_F(SyncCommandsTest, SegmentsWrittenOnOneComputerAreReadOnTheOther) {
  // Both computers turn the business on and pair with each other before any segments are
  // exchanged.
  ASSERT_EQ(ana_.call("sync_turn_on", "business-1").value, "true");
  ASSERT_EQ(ana_.call("sync_pair", bia_.code()).value, "true");
  ASSERT_EQ(bia_.call("sync_turn_on", "business-1").value, "true");
  ASSERT_EQ(bia_.call("sync_pair", ana_.code()).value, "true");

  const std::string operations = R"([{"rule":"registrarVenda","input":[{"total":12.5}]}])";
  // Each write returns this writer's next sequence number, starting at 1. An empty operation list
  // still takes a number.
  EXPECT_EQ(ana_.call_json("sync_write_segment", operations, "business-1"),
            json({{"sequence", 1}}));
  EXPECT_EQ(ana_.call_json("sync_write_segment", "[]", "business-1"), json({{"sequence", 2}}));
  carry("business-1");

  // An empty cursor object reads everything. The first segment carries ana_'s writer id, sequence
  // 1, and its operations as parsed JSON.
  const auto reading = bia_.call_json("sync_read_segments", "{}", "business-1");
  ASSERT_EQ(reading["segments"].size(), 2u);
  const std::string ana_writer = ana_.call_json("sync_status", "")["writer"];
  EXPECT_EQ(reading["segments"][0]["writer"], ana_writer);
  EXPECT_EQ(reading["segments"][0]["sequence"], 1);
  EXPECT_EQ(reading["segments"][0]["operations"], json::parse(operations));
  EXPECT_EQ(reading["refused"], json::array());
  EXPECT_EQ(reading["more"], false);

  // The cursor maps a writer id to the last sequence already read, so {writer: 1} returns only
  // segment 2. bia_'s status then shows 2 for that writer under business-1.
  const std::string after = json{{ana_writer, 1}}.dump();
  EXPECT_EQ(bia_.call_json("sync_read_segments", after, "business-1")["segments"].size(), 1u);
  EXPECT_EQ(bia_.call_json("sync_status", "")["segments"]["business-1"][ana_writer], 2);
}

TEST_F(SyncCommandsTest, RefusesWhatThePageMustNotAskWithItsSentence) {
  ASSERT_EQ(ana_.call("sync_turn_on", "business-1").value, "true");
  struct Case {
    const char* command;
    std::string argument;
    std::optional<std::string> option;
    std::string_view sentence;
  };
  // Business names that climb out of the folder, are empty or are missing give kBadBusiness. A
  // business that is not turned on gives kSyncOff. Operations that are not an array give
  // kBadOperations. A cursor that is not an object of non-negative numbers, or is empty text,
  // gives kBadCursor.
  const std::vector<Case> cases = {
      {"sync_turn_on", "../business-1", std::nullopt, sync::kBadBusiness},
      {"sync_turn_on", "", std::nullopt, sync::kBadBusiness},
      {"sync_write_segment", "[]", std::nullopt, sync::kBadBusiness},
      {"sync_write_segment", "[]", "../../outside", sync::kBadBusiness},
      {"sync_write_segment", "[]", "business-2", sync::kSyncOff},
      {"sync_write_segment", R"({"rule":"x"})", "business-1", sync::kBadOperations},
      {"sync_read_segments", "{}", "business-2", sync::kSyncOff},
      {"sync_read_segments", "{}", "/etc", sync::kBadBusiness},
      {"sync_read_segments", "{}", std::nullopt, sync::kBadBusiness},
      {"sync_read_segments", "[1]", "business-1", kBadCursor},
      {"sync_read_segments", R"({"w":-1})", "business-1", kBadCursor},
      {"sync_read_segments", "", "business-1", kBadCursor},
      {"sync_remove_device", "ninguém", std::nullopt, sync::kUnknownDevice},
  };
  for (const auto& c : cases) {
    const auto answer = ana_.call(c.command, c.argument, c.option);
    EXPECT_FALSE(answer.ok) << c.command << " " << c.argument;
    EXPECT_EQ(answer.value, c.sentence) << c.command << " " << c.argument;
  }
  // No refused request may create a folder, either outside the sync area or for the business that
  // is off.
  EXPECT_FALSE(fs::exists(root_ / "ana" / "outside"));
  EXPECT_FALSE(fs::exists(root_ / "ana" / "sync" / "folders" / "business-2"));
}

TEST(SyncCommands, AHostWithoutSyncRefusesTheRowsAsUnknown) {
  NoDialogs dialogs;
  // This Environment has no sync service, and its poster runs each task at once. The sync rows
  // then answer as an unknown command.
  Environment env{dialogs, [](std::function<void()> task) { task(); }};
  std::optional<Answer> answer;
  run(env, "sync_status", "", [&](Answer a) { answer = std::move(a); });
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->value, kUnknownCommand);
}

}  // namespace
}  // namespace quintara::commands
