// The native backup commands, run through the command table with fake dialogs and a test-owned
// UI thread (this one): checks, answers, files written, and exactly one answer per call.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app_description.h"
#include "commands/backup_check.h"
#include "commands/backup_file.h"
#include "commands/command_table.h"
#include "commands/messages.h"
#include "commands/save_image.h"
#include "commands/save_spreadsheet.h"
#include "commands/updater_commands.h"

namespace quintara::commands {
namespace {

namespace fs = std::filesystem;
using SavePathDone = std::function<void(std::optional<fs::path>)>;

// The backup every save test uses: a record whose top-level "kind" is the backup kind, the only
// field the check looks at. The ç in its name is two bytes in UTF-8, which the parts test cuts
// between.
constexpr const char* kBackup = R"({
  "kind": "quintara-multi-backup",
  "version": 1,
  "exportedAt": "2024-05-01T12:00:00.000Z",
  "activeId": "business-1",
  "businesses": [{"id": "business-1", "state": {"settings": {"name": "Doçaria São João"}}}]
})";

// The failure sentence a save answers with: the fixed prefix followed by the standard description
// of `error`, so the tests can compare answers without writing the system's wording out.
std::string not_saved(int error) {
  return "Não foi possível salvar o backup: " + std::generic_category().message(error);
}

// Binary mode, so the bytes compare exactly; a file that cannot be opened reads as an empty text.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& path, const std::string& text) {
  // The temporary stream is flushed and closed at the end of this statement, so the file is
  // complete before the call under test starts.
  std::ofstream(path, std::ios::binary) << text;
}

// A multi-byte text of `count` copies of "ã" (two bytes each in UTF-8).
std::string a_tildes(std::size_t count) {
  std::string text;
  // Each copy adds two bytes: 5000 copies make 10,000 bytes, the same byte count as 10,000 'a's,
  // and 5001 copies make 10,002.
  for (std::size_t i = 0; i < count; ++i) text += "ã";
  return text;
}

// Address space for `size` bytes that reads as zeros; memory is committed only for pages read.
class ReservedBytes {
 public:
  // Anonymous private memory reads as zeros, and MAP_NORESERVE keeps the kernel from setting aside
  // the whole size, so a view larger than 1 GB costs nothing until it is read.
  explicit ReservedBytes(std::size_t size)
      : size_(size),
        data_(
            ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0)) {
    // A failed mapping throws at once, so a test never receives a view of MAP_FAILED.
    if (data_ == MAP_FAILED) throw std::system_error(errno, std::generic_category(), "mmap");
  }
  ~ReservedBytes() { ::munmap(data_, size_); }
  // Copies are deleted so the mapping is unmapped exactly once; tests that hand the view to a
  // command share it through a shared_ptr instead.
  ReservedBytes(const ReservedBytes&) = delete;
  ReservedBytes& operator=(const ReservedBytes&) = delete;
  // The view is valid only while this object lives, which is why the command tests pass the owning
  // pointer along with it.
  std::string_view view() const { return {static_cast<const char*>(data_), size_}; }

 private:
  std::size_t size_;
  void* data_;
};

// Records every dialog request and holds its callback, so the test decides when, and with what,
// the user answers.
class FakeDialogs : public Dialogs {
 public:
  void ask_save_path(const SaveDialogOptions& options, SavePathDone done) override {
    // Throwing before anything is recorded plays a dialog that cannot open at all; the save then
    // answers with the EIO sentence.
    if (fail_next) throw std::runtime_error("no display");
    save_options.push_back(options);
    // The options are recorded but the callback is destroyed unanswered, playing a lost dialog.
    // drop_next is never reset, so every later dialog is lost as well.
    if (drop_next) return;
    saves.push_back(std::move(done));
  }
  void ask_yes_no(const std::string& title, const std::string& text,
                  std::function<void(bool)> done) override {
    question_titles.push_back(title);
    question_texts.push_back(text);
    if (drop_next) return;
    questions.push_back(std::move(done));
  }

  std::vector<SaveDialogOptions> save_options;
  // saves[i] answers the i-th save dialog still held: a path plays a chosen file, std::nullopt
  // plays a cancel.
  std::vector<SavePathDone> saves;
  std::vector<std::string> question_titles, question_texts;
  std::vector<std::function<void(bool)>> questions;
  bool drop_next = false;
  bool fail_next = false;
};

// The answers one call got, and whether each came on the UI thread.
struct Answers {
  std::vector<Answer> received;
  // Or-ed in, so a single answer that arrives on another thread marks the whole call.
  bool off_ui_thread = false;
};

// The test's own thread plays the UI thread: env_ posts tasks into tasks_, and only pump_until and
// drain run them, always on this thread.
class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per process keeps parallel runs apart; removing it first clears what a crashed run
    // left behind.
    folder_ = fs::temp_directory_path() / ("commands-test-" + std::to_string(::getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    // Calls still waiting in a dialog are dropped now, while the UI queue still exists.
    dialogs_.saves.clear();
    dialogs_.questions.clear();
    // Dropping the held callbacks can post the calls' last answers; running them here keeps any
    // task from outliving the queue members it needs.
    drain();
    fs::remove_all(folder_);
  }

  // Starts a call and returns where its answers land (kept alive by the fixture).
  Answers& start(std::string_view command, std::string argument) {
    // calls_ is a deque, so this reference stays valid while later calls are added, and the
    // callback below can keep writing through it.
    auto& answers = calls_.emplace_back();
    run(env_, command, std::move(argument), [this, &answers](Answer answer) {
      answers.off_ui_thread |= std::this_thread::get_id() != ui_thread_;
      answers.received.push_back(std::move(answer));
    });
    return answers;
  }

  // Plays the UI thread: runs posted tasks until `ready` holds. The deadline only keeps a broken
  // build from hanging the suite.
  void pump_until(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ready()) {
      std::unique_lock lock(mutex_);
      // The predicate makes wait_until return false only when the deadline passes with an empty
      // queue; FAIL() then ends this function and marks the test failed.
      if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
        FAIL() << "nothing was posted to the UI thread";
      }
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      // The task runs with the lock released, because a task that posts again locks mutex_ inside
      // env_'s post function and would otherwise deadlock.
      task();
    }
  }

  // Runs a call to its answer and returns it, checking it was the only one and came on this thread.
  Answer settle(Answers& answers) {
    pump_until([&] { return !answers.received.empty(); });
    // Runs anything posted after the first answer, so a second answer is caught by the count check
    // below.
    drain();
    EXPECT_EQ(answers.received.size(), 1u);
    EXPECT_FALSE(answers.off_ui_thread);
    // A placeholder stands in when nothing arrived, letting the test carry on and report its other
    // failures.
    return answers.received.empty() ? Answer{false, "<none>"} : answers.received.front();
  }

  // Saves `text` to `target` through the dialog and returns the call's answer.
  Answer save_to(std::string text, const fs::path& target) {
    // Counts the dialogs already requested, so the wait below is for this call's own dialog even
    // after earlier tests in the same fixture opened others.
    const std::size_t dialogs = dialogs_.save_options.size() + 1;
    auto& answers = start("save_backup", std::move(text));
    wait_for_dialogs(dialogs);
    // This call's callback is the newest held, since its dialog was the last one requested.
    dialogs_.saves.back()(target);
    return settle(answers);
  }

  void wait_for_dialogs(std::size_t saves) {
    // Counts requested options rather than held callbacks, because a dropped dialog records
    // options without keeping a callback.
    pump_until([&] { return dialogs_.save_options.size() >= saves; });
  }

  // Lets any straggling task (a second answer that must not come) run.
  void drain() {
    // Gives worker threads a short window to post a stray answer before the queue is emptied.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::unique_lock lock(mutex_);
    while (!tasks_.empty()) {
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      // The lock is retaken before the queue is checked again, so tasks posted by the tasks just
      // run are run too.
      lock.lock();
    }
  }

  FakeDialogs dialogs_;
  fs::path folder_;
  // Google Test runs a fixture's test body on the thread that constructed it, so this is the
  // thread that counts as the UI thread.
  std::thread::id ui_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  // A deque, so references to earlier calls' Answers survive emplace_back.
  std::deque<Answers> calls_;
  // Declared last, so it is constructed after the dialogs, mutex, condition and queue it refers
  // to, and destroyed before them.
  Environment env_{dialogs_, [this](std::function<void()> task) {
                     std::lock_guard lock(mutex_);
                     tasks_.push_back(std::move(task));
                     posted_.notify_one();
                   }};
};

TEST(CommandTable, DeclaresThePermissionOfEveryRowAndTheWindowHoldsThem) {
  // Each command row paired with the permission it must declare; updater_progress shares the
  // download permission.
  const std::pair<const char*, const char*> rows[] = {
      {"save_backup", "command:save_backup"},   {"save_spreadsheet", "command:save_spreadsheet"},
      {"updater_check", "updater:check"},       {"updater_download", "updater:download"},
      {"updater_progress", "updater:download"}, {"updater_install", "updater:install"},
      {"updater_close", "core:default"},        {"app_version", "core:default"},
  };
  const auto& description = app_description();
  for (const auto& [command, permission] : rows) {
    EXPECT_EQ(permission_of(command), permission) << command;
    EXPECT_TRUE(description.permits(description.window.label, permission)) << command;
  }
  EXPECT_EQ(argument_name("updater_install"), "handle");
  // A combined download-and-install name has no row, so it has no permission to ask for.
  EXPECT_EQ(permission_of("updater_download_and_install"), std::nullopt);
}

TEST(CommandTable, NamesTheOneTextArgumentOfEachCommand) {
  // An empty name means the command takes no text argument, while std::nullopt means the name is
  // not in the table.
  EXPECT_EQ(argument_name("save_backup"), "content");
  EXPECT_EQ(argument_name("save_backup_part"), "content");
  EXPECT_EQ(argument_name("discard_backup_parts"), "");
  EXPECT_EQ(argument_name("confirm_restore"), "message");
  EXPECT_EQ(argument_name("read_snapshot"), "id");
  EXPECT_EQ(argument_name("list_snapshots"), "");
  EXPECT_EQ(argument_name("take_snapshot"), "");
  // Names must match exactly: a change of case, a trailing space or an empty name is not a
  // command.
  for (const char* other : {"", "Save_backup", "save_backup ", "open_file"}) {
    EXPECT_EQ(argument_name(other), std::nullopt) << other;
  }
}

struct CheckCase {
  const char* name;
  std::string text;
  const char* failure;  // nullptr: the text may be saved
};

// Accepts any well-formed JSON whose top-level record's last "kind" is the backup kind: version
// and businesses go unchecked, a later duplicate "kind" replaces an earlier one, a "kind" nested
// inside does not count, and 100,000 levels of nesting must still be read.
TEST(BackupCheck, ChecksJsonThenKindOnly) {
  const std::string kind = R"("kind":"quintara-multi-backup")";
  const std::vector<CheckCase> cases = {
      {"the page's backup", kBackup, nullptr},
      {"white space around it", " \n\t{" + kind + "}\r\n ", nullptr},
      {"bad version and businesses", "{" + kind + R"(,"version":"x","businesses":7})", nullptr},
      {"the last of two kinds", R"({"kind":"x",)" + kind + "}", nullptr},
      {"a deep nesting",
       "{" + kind + R"(,"d":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
       nullptr},
      {"an empty record", "{}", kBackupUnknownFormat.data()},
      {"a list", "[{" + kind + "}]", kBackupUnknownFormat.data()},
      {"a kind with a space", R"({"kind":"quintara-multi-backup "})", kBackupUnknownFormat.data()},
      {"a kind that is not a text", R"({"kind":["quintara-multi-backup"]})",
       kBackupUnknownFormat.data()},
      {"a kind replaced later", "{" + kind + R"(,"kind":null})", kBackupUnknownFormat.data()},
      {"a kind only inside", R"({"a":{)" + kind + "}}", kBackupUnknownFormat.data()},
      {"a bare text", R"("quintara-multi-backup")", kBackupUnknownFormat.data()},
      {"a cut text", std::string(kBackup).substr(0, 60), kBackupNotJson.data()},
      {"an empty text", "", kBackupNotJson.data()},
      {"two values", "{" + kind + "} {}", kBackupNotJson.data()},
      {"something after it", "{" + kind + "}x", kBackupNotJson.data()},
      {"a byte-order mark", "\xEF\xBB\xBF{" + kind + "}", kBackupNotJson.data()},
      {"a broken UTF-8 text", "{" + kind + R"(,"n":"\xC3"})", kBackupNotJson.data()},
  };
  for (const auto& c : cases) {
    const std::string_view text = c.text;
    // The text read whole, and read from pieces cut anywhere (inside a UTF-8 character too),
    // with empty pieces among them.
    const std::size_t third = text.size() / 3;
    const std::vector<std::vector<std::string_view>> readings = {
        {text},
        {text.substr(0, third), "", text.substr(third, 1),
         text.substr(third + std::min<std::size_t>(1, text.size())), ""},
    };
    for (const auto& pieces : readings) {
      const auto result = check_backup(pieces);
      if (c.failure == nullptr) {
        // error() is only called when the result failed, so a passing case prints nothing extra.
        EXPECT_TRUE(result.ok()) << c.name << ": " << (result.ok() ? "" : result.error());
      } else {
        ASSERT_FALSE(result.ok()) << c.name;
        // The piece count tells which reading gave the wrong failure.
        EXPECT_EQ(result.error(), c.failure) << c.name << " in " << pieces.size() << " piece(s)";
      }
    }
  }
}

TEST(BackupCheck, TakesExactly1GBAndRefusesOneByteMoreBeforeReadingIt) {
  // The limit is a decimal gigabyte, 1,000,000,000 bytes, not 2^30.
  EXPECT_EQ(kMaxBackupBytes, 1'000'000'000u);
  EXPECT_TRUE(backup_size_fits(kMaxBackupBytes));
  EXPECT_FALSE(backup_size_fits(kMaxBackupBytes + 1));

  // One byte more is refused on its size alone: the pages behind the view are never touched, so
  // the gigabyte is only reserved, not built.
  const ReservedBytes over(kMaxBackupBytes + 1);
  // Only the size of the view may be used: reading it would commit a gigabyte of pages. The
  // expected sentence is spelled out to pin its exact wording.
  const auto result = check_backup(over.view());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "O backup excede 1 GB.");
}

TEST(BackupFile, AddsTheDefaultExtensionOnlyToANameWithoutOne) {
  // std::filesystem treats a leading-dot name such as ".backup" as having no extension, so it gets
  // ".json"; any other existing extension, even an unfamiliar one, is kept.
  const std::vector<std::pair<fs::path, fs::path>> cases = {
      {"/home/ana/Backup", "/home/ana/Backup.json"},
      {"/home/ana/Backup.json", "/home/ana/Backup.json"},
      {"/home/ana/Backup.txt", "/home/ana/Backup.txt"},
      {"/home/ana/backup.maio", "/home/ana/backup.maio"},
      {"/home/ana/.backup", "/home/ana/.backup.json"},
  };
  for (const auto& [chosen, expected] : cases) {
    EXPECT_EQ(with_default_extension(chosen, "json"), expected) << chosen;
  }
}

TEST_F(CommandsTest, RefusesABadBackupWithItsTextAndShowsNoDialog) {
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {R"({"kind": "quintara-multi-backup")", kBackupNotJson},
      {"[]", kBackupUnknownFormat},
  };
  for (const auto& [text, failure] : cases) {
    // Both texts are refused before any dialog opens, each with its own sentence.
    const auto answer = settle(start("save_backup", text));
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.value, failure);
  }
  auto over = std::make_shared<ReservedBytes>(kMaxBackupBytes + 1);
  auto& answers = calls_.emplace_back();
  // The Text carries the view together with its owner, so the mapping lives as long as the command
  // holds the text.
  run(env_, "save_backup", Text{over->view(), over},
      [&answers](Answer answer) { answers.received.push_back(std::move(answer)); });
  const auto answer = settle(answers);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, kBackupTooLarge);
  // None of the three refused saves asked the user where to save.
  EXPECT_TRUE(dialogs_.save_options.empty());
}

TEST_F(CommandsTest, PartsHandedOverFirstLeadTheTextOfTheNextSave) {
  const std::string backup = kBackup;
  // find gives the first byte of the two-byte ç.
  const std::size_t cedilla = backup.find("ç");
  // Cut anywhere, even between the two bytes of one character: the parts are joined as bytes.
  for (const auto& part : {backup.substr(0, 7), backup.substr(7, cedilla + 1 - 7)}) {
    // The first part is 7 bytes; the second runs from byte 7 through the ç's first byte, so the
    // save's own text begins with its second byte.
    EXPECT_EQ(settle(start("save_backup_part", part)).value, "true");
  }
  // The save joins the held parts in front of its text; only a byte-wise join restores the ç
  // intact.
  EXPECT_EQ(save_to(backup.substr(cedilla + 1), folder_ / "parts.json").value, "true");
  EXPECT_EQ(read_file(folder_ / "parts.json"), backup);

  // The save took its parts: the next one is its own text alone.
  const std::string alone = R"({"kind":"quintara-multi-backup","n":2})";
  // Had the first save left its parts behind, they would lead this file.
  EXPECT_EQ(save_to(alone, folder_ / "alone.json").value, "true");
  EXPECT_EQ(read_file(folder_ / "alone.json"), alone);
}

TEST_F(CommandsTest, PartsThatPassTheLimitOrWhosePageIsGoneNeverReachASave) {
  // Refused at the byte past 1 GB, on the sizes alone (the reserved gigabyte is never read);
  // the parts kept until then go with the refusal.
  auto gigabyte = std::make_shared<ReservedBytes>(kMaxBackupBytes);
  // A part of exactly 1 GB still fits and is kept.
  auto& kept = calls_.emplace_back();
  run(env_, "save_backup_part", Text{gigabyte->view(), gigabyte},
      [&kept](Answer answer) { kept.received.push_back(std::move(answer)); });
  EXPECT_EQ(settle(kept).value, "true");
  // One more byte makes the held total 1 GB + 1, refused on the sizes alone; the gigabyte part is
  // dropped with the refusal.
  const auto refused = settle(start("save_backup_part", "{"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, kBackupTooLarge);

  // A page that handed over a part and then went away, and one whose save failed halfway.
  EXPECT_EQ(settle(start("save_backup_part", R"({"stale": )")).value, "true");
  // The native side discarding the parts, as when the page that handed them over is gone.
  discard_backup_parts(env_);
  EXPECT_EQ(settle(start("save_backup_part", R"({"failed": )")).value, "true");
  // The page's own discard, after a save that failed halfway.
  EXPECT_EQ(settle(start("discard_backup_parts", "")).value, "true");

  // Any part surviving the refusal or either discard would lead this file, so the exact match
  // shows all were dropped.
  EXPECT_EQ(save_to(kBackup, folder_ / "after.json").value, "true");
  EXPECT_EQ(read_file(folder_ / "after.json"), kBackup);
}

TEST_F(CommandsTest, AsksWhereToSaveWithTheBackupDialog) {
  // Only the dialog is checked; the call stays unanswered and TearDown drops it.
  start("save_backup", kBackup);
  wait_for_dialogs(1);
  const auto& options = dialogs_.save_options.front();
  EXPECT_EQ(options.title, "Salvar backup de todos os negócios");
  EXPECT_EQ(options.filter_name, "Backup JSON");
  EXPECT_EQ(options.extension, "json");
  EXPECT_EQ(options.proposed_name, "Quintara-backup.json");
}

TEST_F(CommandsTest, WritesTheTextByteForByteOverAnExistingFile) {
  const fs::path target = folder_ / "Quintara-backup.json";
  // The earlier file is longer than the backup, so an exact match afterwards shows nothing of its
  // tail remains.
  write_text(target, std::string(4096, '#'));
  auto& answers = start("save_backup", kBackup);
  wait_for_dialogs(1);
  dialogs_.saves.front()(target);
  const auto answer = settle(answers);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, "true");
  EXPECT_EQ(read_file(target), kBackup);
}

TEST_F(CommandsTest, CancellingAnswersFalseAndLeavesTheFileAlone) {
  const fs::path target = folder_ / "Quintara-backup.json";
  write_text(target, "older backup");
  auto& answers = start("save_backup", kBackup);
  wait_for_dialogs(1);
  // Cancelling is no failure: the answer is ok with "false", and the earlier file is untouched.
  dialogs_.saves.front()(std::nullopt);
  const auto answer = settle(answers);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, "false");
  EXPECT_EQ(read_file(target), "older backup");
}

TEST_F(CommandsTest, AFailedWriteAnswersWithTheSystemsDescription) {
  write_text(folder_ / "plain-file", "x");
  fs::create_directories(folder_ / "a-folder");
  // ENOTDIR when a folder in the path is a plain file, ENOENT when a folder is missing, EISDIR
  // when the chosen path is itself a folder.
  const std::vector<std::pair<fs::path, int>> cases = {
      {folder_ / "plain-file" / "Quintara-backup.json", ENOTDIR},
      {folder_ / "missing" / "Quintara-backup.json", ENOENT},
      {folder_ / "a-folder", EISDIR},
  };
  for (const auto& [target, error] : cases) {
    auto& answers = start("save_backup", kBackup);
    // Each case waits for its own dialog, one more than the dialogs already requested.
    wait_for_dialogs(dialogs_.save_options.size() + 1);
    dialogs_.saves.back()(target);
    const auto answer = settle(answers);
    EXPECT_FALSE(answer.ok) << target;
    EXPECT_EQ(answer.value, not_saved(error)) << target;
  }
}

// A small file system of its own, so a disk can be full without filling the machine's.
class SmallDisk {
 public:
  // A 256 KiB tmpfs; mounting needs privileges, and a failed mount only leaves mounted_ false so
  // the test can skip.
  explicit SmallDisk(const fs::path& where) : where_(where) {
    fs::create_directories(where_);
    mounted_ = ::mount("tmpfs", where_.c_str(), "tmpfs", 0, "size=256k") == 0;
  }
  ~SmallDisk() {
    // Unmounts only what this object mounted.
    if (mounted_) ::umount(where_.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path where_;
  bool mounted_ = false;
};

TEST_F(CommandsTest, AFullDiskFailsAndLeavesTheEarlierBackupByteForByte) {
  SmallDisk disk(folder_ / "small");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a file system needs privileges this run lacks";
  const fs::path target = folder_ / "small" / "Quintara-backup.json";
  std::string earlier = R"({"kind":"quintara-multi-backup","earlier":")";
  // About 100 KB, which fits on the 256 KiB disk.
  earlier += std::string(100'000, 'e') + "\"}";
  write_text(target, earlier);
  std::string larger = R"({"kind":"quintara-multi-backup","n":")";
  // About 300 KB, more than the whole disk, so the write fails with ENOSPC whether or not the
  // earlier file is still there.
  larger += std::string(300'000, 'n') + "\"}";

  auto& answers = start("save_backup", larger);
  wait_for_dialogs(1);
  dialogs_.saves.front()(target);
  const auto answer = settle(answers);
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, not_saved(ENOSPC));
  // The earlier file survives byte for byte, so the target was not cut short before the new text
  // was fully written.
  EXPECT_EQ(read_file(target), earlier);
  // Nothing of the failed attempt is left behind.
  std::vector<fs::path> left;
  // The target must be the only entry left, so no partial file of the failed attempt remains.
  for (const auto& entry : fs::directory_iterator(folder_ / "small")) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{target});
}

TEST_F(CommandsTest, AReadOnlyFolderRefusesTheFileEvenToRoot) {
  // sysfs lets nobody create files, root included; the usual read-only folder tricks do not stop
  // root.
  if (!fs::is_directory("/sys/kernel")) GTEST_SKIP() << "no sysfs here";
  auto& answers = start("save_backup", kBackup);
  wait_for_dialogs(1);
  // The exact error sysfs gives is not pinned down here, so only the sentence's prefix and a
  // nonempty description after it are checked.
  dialogs_.saves.front()(fs::path("/sys/kernel/Quintara-backup.json"));
  const auto answer = settle(answers);
  EXPECT_FALSE(answer.ok);
  // rfind from position 0 returning 0 means the answer starts with the prefix.
  EXPECT_EQ(answer.value.rfind("Não foi possível salvar o backup: ", 0), 0u) << answer.value;
  EXPECT_GT(answer.value.size(), std::string("Não foi possível salvar o backup: ").size());
}

TEST_F(CommandsTest, ATextTheShellOwnsIsWrittenFromItsMemoryAndReleasedAfterwards) {
  // The shell may hand over a text it holds itself (a large backup is never copied).
  auto released = std::make_shared<std::atomic<bool>>(false);
  auto& answers = calls_.emplace_back();
  {
    // The string is owned only by the deleter below; the Text holds a view of it plus that owner.
    auto* bytes = new std::string(kBackup);
    const Text text{*bytes, std::shared_ptr<const void>(bytes, [released](const void* held) {
                      delete static_cast<const std::string*>(held);
                      *released = true;
                    })};
    // When this block ends the test's own Text is gone, so only the command can still keep the
    // string alive.
    run(env_, "save_backup", text,
        [&answers](Answer answer) { answers.received.push_back(std::move(answer)); });
  }
  wait_for_dialogs(1);
  dialogs_.saves.front()(folder_ / "shared.json");
  EXPECT_EQ(settle(answers).value, "true");
  // Clears the held callbacks so nothing the fixture keeps can hold the text.
  dialogs_.saves.clear();
  // The writing thread lets go of the text just after it reports.
  for (int i = 0; i < 2000 && !*released; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The loop above polls up to 2000 times 5 ms, 10 seconds, for the deleter to run.
  EXPECT_TRUE(*released);
  EXPECT_EQ(read_file(folder_ / "shared.json"), kBackup);
}

TEST_F(CommandsTest, OverlappingSavesEachWriteTheirOwnFile) {
  const std::string second = R"({"kind":"quintara-multi-backup","n":2})";
  auto& first_answers = start("save_backup", kBackup);
  wait_for_dialogs(1);
  auto& second_answers = start("save_backup", second);
  wait_for_dialogs(2);
  // The later save is answered first while the earlier waits in its dialog: each call keeps its
  // own text and its own answer.
  dialogs_.saves[1](folder_ / "second.json");
  EXPECT_EQ(settle(second_answers).value, "true");
  EXPECT_TRUE(first_answers.received.empty());
  dialogs_.saves[0](folder_ / "first.json");
  EXPECT_EQ(settle(first_answers).value, "true");
  EXPECT_EQ(read_file(folder_ / "first.json"), kBackup);
  EXPECT_EQ(read_file(folder_ / "second.json"), second);
}

TEST_F(CommandsTest, AnswersOnceWhenTheDialogFailsOrIsLost) {
  dialogs_.fail_next = true;
  // The dialog throws when asked, and the call still answers once, with the EIO sentence.
  auto answer = settle(start("save_backup", kBackup));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, not_saved(EIO));

  dialogs_.fail_next = false;
  dialogs_.drop_next = true;
  // The callback is destroyed without being called; the call still answers once, again with the
  // EIO sentence.
  answer = settle(start("save_backup", kBackup));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, not_saved(EIO));

  // drop_next is still set, so the question is lost too, and confirm_restore answers ok with
  // "false" rather than an error.
  answer = settle(start("confirm_restore", "Restaurar?"));
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.value, "false");
}

TEST_F(CommandsTest, ConfirmRestoreAsksAndAnswersTheButtonChosen) {
  for (const bool yes : {true, false}) {
    auto& answers = start("confirm_restore", "Restaurar <b>tudo</b> & \"agora\"?");
    // One question per round, because the exchange below empties the vector each time.
    ASSERT_EQ(dialogs_.questions.size(), 1u);
    EXPECT_EQ(dialogs_.question_titles.back(), "Restaurar backup — Quintara");
    // The page's text reaches the dialog unchanged, markup, ampersand and quotes included.
    EXPECT_EQ(dialogs_.question_texts.back(), "Restaurar <b>tudo</b> & \"agora\"?");
    // Takes the callbacks out first, leaving the vector empty for the next round, then plays the
    // chosen button.
    std::exchange(dialogs_.questions, {}).front()(yes);
    const auto answer = settle(answers);
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(answer.value, yes ? "true" : "false");
  }
}

TEST_F(CommandsTest, ConfirmRestoreCountsTheLimitInBytes) {
  // Both texts are 10,000 bytes, though the second is only 5000 characters; both reach the dialog
  // and stay unanswered until TearDown drops them.
  for (const auto& fits : {std::string(10000, 'a'), a_tildes(5000)}) {
    start("confirm_restore", fits);
  }
  EXPECT_EQ(dialogs_.questions.size(), 2u);

  // 5001 copies make 10,002 bytes: refused with its sentence before any question is asked.
  const auto answer = settle(start("confirm_restore", a_tildes(5001)));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, "Mensagem inválida.");
  EXPECT_EQ(dialogs_.questions.size(), 2u);
}

TEST_F(CommandsTest, ANameOutsideTheTableIsStillAnswered) {
  // An unknown name is still answered, once, with the unknown-command sentence rather than left
  // hanging.
  const auto answer = settle(start("open_file", "x"));
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.value, kUnknownCommand);
}

// The accountant's spreadsheets: only the page's own kind of text, through their own dialog.
TEST(SpreadsheetCheck, TakesOnlyUtf8TextWithItsByteOrderMarkWithinTheLimit) {
  const std::string bom = "\xEF\xBB\xBF";
  // Each refused text either lacks the byte-order mark, holds a NUL after it, or is not
  // well-formed UTF-8 after it.
  const std::vector<std::pair<std::string, std::string_view>> refused = {
      {"Data;Total\r\n", kSpreadsheetInvalid},
      {bom + "Pa\xE7oca\r\n", kSpreadsheetInvalid},
      {bom + std::string("a\0b", 3), kSpreadsheetInvalid},
      {bom + "\xC0\xAF", kSpreadsheetInvalid},
      {bom + "\xED\xA0\x80", kSpreadsheetInvalid},
      {bom + "\xF4\x90\x80\x80", kSpreadsheetInvalid},
      {bom + "\xE2\x82", kSpreadsheetInvalid},
  };
  for (const auto& [text, message] : refused) {
    const auto checked = check_spreadsheet(text);
    ASSERT_FALSE(checked.ok()) << text.substr(0, 20);
    EXPECT_EQ(checked.error(), message);
  }
  const ReservedBytes over(kMaxSpreadsheetBytes + 1);
  // One byte past the limit is refused on the size alone, so the reserved pages are never read.
  EXPECT_EQ(check_spreadsheet(over.view()).error(), kSpreadsheetTooLarge);
  // The byte-order mark alone is an acceptable, empty spreadsheet.
  EXPECT_TRUE(check_spreadsheet(bom).ok());
  EXPECT_TRUE(check_spreadsheet(bom + "Produto;Valor\r\nPão de queijo ☕ 𝄞;1,50\r\n").ok());
}

// The spreadsheet dialog has its own title, filter and extension; the text is written byte for
// byte, and a backup's text is refused without opening a second dialog.
TEST_F(CommandsTest, SavesASpreadsheetThroughItsOwnDialogByteForByte) {
  EXPECT_EQ(argument_name("save_spreadsheet"), "content");
  const std::string text =
      "\xEF\xBB\xBF"
      "Data;Descrição\r\n01/03/2024;\"a;b\"\r\n";
  const fs::path target = folder_ / "vendas.csv";
  auto& answers = start("save_spreadsheet", text);
  wait_for_dialogs(1);
  const auto& options = dialogs_.save_options.front();
  EXPECT_EQ(options.title, "Salvar planilha para o contador");
  EXPECT_EQ(options.filter_name, "CSV");
  EXPECT_EQ(options.extension, "csv");
  dialogs_.saves.front()(target);
  const auto answer = settle(answers);
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(read_file(target), text);

  const auto refused = settle(start("save_spreadsheet", "{\"kind\":\"quintara-multi-backup\"}"));
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, kSpreadsheetInvalid);
  // Still one dialog: the refused text never reached the user.
  EXPECT_EQ(dialogs_.save_options.size(), 1u);
}

// Files may grow to `bytes` at most while it lives: a write past it fails with EFBIG, as a full
// disk would fail halfway, without the privileges a small file system of its own needs.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    // SIGXFSZ is ignored before the limit drops, so a write past the limit fails with EFBIG
    // instead of ending the test process.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before_;
    // Only the soft limit is lowered; the hard limit stays, so the destructor can raise the soft
    // one back.
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  // The limit is restored before the old signal disposition, so no write can pass the limit while
  // SIGXFSZ would still end the process.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    std::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit before_{};
  void (*previous_)(int) = nullptr;
};

TEST_F(CommandsTest, EveryExportFailingHalfwayKeepsTheEarlierFileAndLeavesNoTemporaryOne) {
  // Each export's content is about 300 KB, far past the 64 KiB the limit allows, so every write
  // fails partway through.
  constexpr std::size_t kLarge = 300'000;
  // A 1x1 PNG's signature and header chunk (33 bytes), then zero bytes ("AAAA" each three).
  std::string image = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAABDUkMh";
  // kLarge / 3 repetitions, 100,000 of them, add 400,000 characters to the image text.
  for (std::size_t i = 0; i < kLarge / 3; ++i) image += "AAAA";
  struct Case {
    std::string_view command;
    std::string content;
    std::string_view not_saved;
    std::string_view file;
  };
  const std::vector<Case> cases = {
      {"save_backup", R"({"kind":"quintara-multi-backup","n":")" + std::string(kLarge, 'n') + "\"}",
       kBackupNotSaved, "Quintara-backup.json"},
      {"save_spreadsheet", "\xEF\xBB\xBFProduto;Valor\r\n" + std::string(kLarge, 'p'),
       kSpreadsheetNotSaved, "Quintara-planilha.csv"},
      {"save_image", image, kImageNotSaved, "Quintara-comprovante.png"},
  };
  for (const auto& [command, content, sentence, file] : cases) {
    // A folder per command, so the leftover check below sees only that command's files.
    const fs::path folder = folder_ / command;
    fs::create_directories(folder);
    const fs::path target = folder / file;
    write_text(target, "earlier");
    auto& answers = start(command, content);
    wait_for_dialogs(dialogs_.save_options.size() + 1);
    Answer answer;
    {
      // The limit covers only the dialog answer and the worker's write; it is process-wide, and
      // the earlier file was written before it.
      const FileSizeLimit limit(64 * 1024);
      dialogs_.saves.back()(target);
      answer = settle(answers);
    }
    EXPECT_FALSE(answer.ok) << command;
    // Each export answers with its own sentence, a space, and the system's description of EFBIG.
    EXPECT_EQ(answer.value, std::string(sentence) + " " + std::generic_category().message(EFBIG))
        << command;
    EXPECT_EQ(read_file(target), "earlier") << command;
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<fs::path>{target}) << command;
  }
}

// The updater's rows, over a fake updater: each answers once on the UI thread with its value or
// its code and sentence, also when the work throws on the worker.
class FakeUpdater : public Updater {
 public:
  // Each method gives one fixed outcome, so every updater row has a known answer to check.
  std::string running_version() const override { return "0.1.7"; }
  std::string progress_json(int handle) const override {
    return "{\"handle\":" + std::to_string(handle) + "}";
  }
  // Throws on the worker; the row must still answer once, with the check-failed code and sentence.
  Result<std::string> check() override { throw std::runtime_error("the network went away"); }
  Status download(int) override {
    return Error{"package signature does not match", std::string(kUpdateSignatureRefused.code)};
  }
  void close(int handle) override { closed.push_back(handle); }
  Result<fs::path> install(int) override {
    return Error{"not updatable: a build folder", std::string(kUpdateNotUpdatable.code)};
  }
  // Counts restarts; with install always failing, none may happen.
  void installed(const fs::path&) override { ++restarts; }

  std::vector<int> closed;
  int restarts = 0;
};

// The page's arguments as a backend would read them.
class FakeArguments : public PageArguments {
 public:
  // Texts and whole numbers live in separate maps, so a name given only as a text has no whole
  // number, and the reverse.
  std::optional<Text> text(std::string_view name) const override {
    const auto found = texts.find(std::string(name));
    if (found == texts.end()) return std::nullopt;
    return Text::own(found->second);
  }
  std::optional<std::int64_t> whole_number(std::string_view name) const override {
    const auto found = numbers.find(std::string(name));
    if (found == numbers.end()) return std::nullopt;
    return found->second;
  }
  std::map<std::string, std::string> texts;
  std::map<std::string, std::int64_t> numbers;
};

class UpdaterRowsTest : public CommandsTest {
 protected:
  void SetUp() override {
    CommandsTest::SetUp();
    // Plugs the fake updater in, and gives window "main" a permission set of this fixture's own
    // that tests can narrow.
    env_.updater = updater_;
    description_.permissions["main"] = {"updater:check", "updater:download", "updater:install",
                                        "core:default", "command:confirm_restore"};
  }

  // Calls through dispatch with a window, an optional command name and arguments, recording
  // answers as start does.
  Answers& call(std::optional<std::string> command, const FakeArguments& arguments,
                const std::string& window = "main") {
    auto& answers = calls_.emplace_back();
    dispatch(env_, description_, window, command, arguments, [this, &answers](Answer answer) {
      answers.off_ui_thread |= std::this_thread::get_id() != ui_thread_;
      answers.received.push_back(std::move(answer));
    });
    return answers;
  }

  static FakeArguments handle(std::int64_t value) {
    FakeArguments arguments;
    arguments.numbers["handle"] = value;
    return arguments;
  }

  std::shared_ptr<FakeUpdater> updater_ = std::make_shared<FakeUpdater>();
  AppDescription description_;
};

TEST_F(UpdaterRowsTest, EachRowAnswersOnceOnTheUiThreadWithItsValueOrItsCodeAndSentence) {
  // The answer value for an updater failure: a JSON record with its code and sentence, as the last
  // check spells out.
  const auto coded = [](const UpdaterFailure& failure) { return updater_failed(failure).value; };
  struct Case {
    const char* command;
    FakeArguments arguments;
    Answer expected;
  };
  const Case cases[] = {
      {"app_version", {}, {true, "\"0.1.7\""}},
      {"updater_check", {}, {false, coded(kUpdateCheckFailed)}},  // the work threw
      {"updater_download", handle(3), {false, coded(kUpdateSignatureRefused)}},
      {"updater_progress", handle(3), {true, "{\"handle\":3}"}},
      {"updater_install", handle(3), {false, coded(kUpdateNotUpdatable)}},
      {"updater_close", handle(4), {true, "true"}},
  };
  for (const auto& c : cases) {
    // Each row is settled on its own, so each must answer exactly once on this thread.
    const auto answer = settle(call(c.command, c.arguments));
    EXPECT_EQ(answer.ok, c.expected.ok) << c.command;
    EXPECT_EQ(answer.value, c.expected.value) << c.command;
  }
  // Only updater_close reached close, with its handle 4.
  EXPECT_EQ(updater_->closed, std::vector<int>{4});
  // Install failed, so installed was never called.
  EXPECT_EQ(updater_->restarts, 0);
  EXPECT_EQ(
      coded(kUpdateNotUpdatable),
      "{\"code\":\"update.not_updatable\",\"message\":\"Esta cópia do aplicativo não pode se "
      "atualizar: ela não foi instalada para este usuário ou está numa pasta sem permissão de "
      "escrita. Nada foi alterado.\"}");
}

TEST_F(UpdaterRowsTest, AnUnknownUnpermittedOrMalformedCallIsRefusedLikeAnyCommand) {
  FakeArguments text_handle;
  text_handle.texts["handle"] = "3";
  struct Case {
    const char* what;
    std::optional<std::string> command;
    FakeArguments arguments;
    std::string window;
    std::string_view refusal;
  };
  const Case cases[] = {
      {"no name", std::nullopt, {}, "main", kUnknownCommand},
      {"unknown", "updater_download_and_install", handle(3), "main", kUnknownCommand},
      {"another window", "updater_install", handle(3), "other", kUnknownCommand},
      {"no handle", "updater_download", {}, "main", kBadArgument},
      {"a text for a handle", "updater_install", text_handle, "main", kBadArgument},
  };
  for (const auto& c : cases) {
    const auto answer = settle(call(c.command, c.arguments, c.window));
    EXPECT_FALSE(answer.ok) << c.what;
    EXPECT_EQ(answer.value, c.refusal) << c.what;
  }
  // With only the check permitted, install is refused as unknown, the same answer as a name
  // outside the table.
  description_.permissions["main"] = {"updater:check"};
  const auto unpermitted = settle(call("updater_install", handle(3)));
  EXPECT_EQ(unpermitted.value, kUnknownCommand);
  // No refused call reached the updater.
  EXPECT_TRUE(updater_->closed.empty());
}

// The window closed before the worker finished: the UI thread's queue runs no more tasks, and the
// answer is dropped with everything it held, without a crash or a second answer.
TEST(UpdaterRows, AnAnswerForAClosedWindowIsDropped) {
  // The post function below only stores tasks and never runs them, playing a UI thread whose
  // window has closed.
  FakeDialogs dialogs;
  std::mutex mutex;
  std::vector<std::function<void()>> dropped;
  int answers = 0;
  {
    Environment env(dialogs, [&](std::function<void()> task) {
      std::lock_guard lock(mutex);
      dropped.push_back(std::move(task));
    });
    env.updater = std::make_shared<FakeUpdater>();
    // The environment is gone at the end of this block, while the worker may still be running the
    // check.
    run(env, "updater_check", "", [&answers](const Answer&) { ++answers; });
  }
  const auto posted = [&] {
    std::lock_guard lock(mutex);
    return dropped.size();
  };
  // Waits up to 20 seconds for the worker's post, then 20 ms more for a stray second one.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (posted() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(posted(), 1u) << "the worker posted its answer once";
  // Dropping the answer drops the call, which posts its last resort: dropped in its turn.
  for (;;) {
    // Swapping the tasks out and destroying them after the lock is released lets a destroyed task
    // post again without deadlock; the loop ends when a round posts nothing.
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(dropped);
    }
    if (batch.empty()) break;
  }
  // No task ever ran, so the answer callback was never called.
  EXPECT_EQ(answers, 0);
}

// The name a spreadsheet's dialog proposes: the page's when it is a plain file name, the fixed one
// otherwise, so a name from the page never picks the folder nor hides what the file is.
TEST(ProposedSpreadsheetName, IsThePagesOnlyWhenItIsAPlainCsvFileName) {
  const std::string fixed(kSpreadsheetProposedName);
  // Exactly kMaxProposedNameBytes bytes: the longest name kept; "one byte too long" adds one 'v'
  // and falls back.
  const std::string longest = std::string(kMaxProposedNameBytes - 4, 'v') + ".csv";
  struct Case {
    const char* what;
    std::optional<std::string> asked;
    std::string proposed;
  };
  // Only a plain lower-case ".csv" file name is kept; path separators, a leading dot or space,
  // reserved and control characters, invisible and direction-changing characters, and invalid
  // UTF-8 all give the fixed name.
  const Case cases[] = {
      {"a table and a month", "vendas-2025-10.csv", "vendas-2025-10.csv"},
      {"accents and spaces", "relatório mensal 2025-10.csv", "relatório mensal 2025-10.csv"},
      {"the longest", longest, longest},
      {"none sent", std::nullopt, fixed},
      {"empty", "", fixed},
      {"only the extension", ".csv", fixed},
      {"one byte too long", "v" + longest, fixed},
      {"another extension", "vendas-2025-10.sh", fixed},
      {"no extension", "vendas-2025-10", fixed},
      {"an upper-case extension", "vendas.CSV", fixed},
      {"an absolute path", "/home/ana/.bashrc.csv", fixed},
      {"a folder", "planilhas/vendas.csv", fixed},
      {"a parent folder", "../vendas.csv", fixed},
      {"a backslash", "..\\vendas.csv", fixed},
      {"two dots inside", "vendas..csv", fixed},
      {"hidden", ".vendas.csv", fixed},
      {"a leading space", " vendas.csv", fixed},
      {"a reserved character", "vendas:10.csv", fixed},
      {"a line break", "vendas\n.csv", fixed},
      {"a tab", "vendas\t2025.csv", fixed},
      {"a NUL", std::string("vendas\0x.csv", 12), fixed},
      {"DEL", "vendas\x7F.csv", fixed},
      {"a C1 control", "vendas\xC2\x85.csv", fixed},
      {"a right-to-left override", "vendas\xE2\x80\xAEvsc.exe.csv", fixed},
      {"a right-to-left isolate", "vendas\xE2\x81\xA7.csv", fixed},
      {"a zero-width space",
       "ven\xE2\x80\x8B"
       "das.csv",
       fixed},
      {"a byte-order mark", "\xEF\xBB\xBFvendas.csv", fixed},
      {"a line separator", "vendas\xE2\x80\xA8.csv", fixed},
      {"invalid UTF-8", "vendas\xC3.csv", fixed},
      {"an overlong slash", "vendas\xC0\xAF.csv", fixed},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(proposed_spreadsheet_name(c.asked), c.proposed) << c.what;
  }
}

class SpreadsheetCallTest : public CommandsTest {
 protected:
  // Always the spreadsheet command from window "main", so each case varies only the arguments.
  Answers& call(const FakeArguments& arguments) {
    auto& answers = calls_.emplace_back();
    dispatch(env_, description_, "main", std::string("save_spreadsheet"), arguments,
             [this, &answers](Answer answer) {
               answers.off_ui_thread |= std::this_thread::get_id() != ui_thread_;
               answers.received.push_back(std::move(answer));
             });
    return answers;
  }

  AppDescription description_;
};

TEST_F(SpreadsheetCallTest, TheDialogProposesThePagesPlainNameAndTheFolderStaysTheUsers) {
  // The call must be permitted for "main", or dispatch would refuse it as unknown.
  description_.permissions["main"] = {"command:save_spreadsheet"};
  // The spreadsheet command takes an optional "name" besides its content; the backup command takes
  // none.
  EXPECT_EQ(option_name("save_spreadsheet"), "name");
  EXPECT_EQ(option_name("save_backup"), "");
  const std::string text =
      "\xEF\xBB\xBF"
      "Data;Total\r\n";
  struct Case {
    std::optional<std::string> name;
    std::string proposed;
  };
  // A plain name is proposed as given; a path, no name, or a name 100,000 bytes long gives the
  // fixed one.
  const Case cases[] = {
      {"caixa-2025-10.csv", "caixa-2025-10.csv"},
      {"../../caixa.csv", std::string(kSpreadsheetProposedName)},
      {std::nullopt, std::string(kSpreadsheetProposedName)},
      {std::string(100'000, 'v') + ".csv", std::string(kSpreadsheetProposedName)},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    FakeArguments arguments;
    arguments.texts["content"] = text;
    if (cases[i].name) arguments.texts["name"] = *cases[i].name;
    auto& answers = call(arguments);
    // Each case adds one dialog, so the i-th case waits for i + 1.
    wait_for_dialogs(i + 1);
    EXPECT_EQ(dialogs_.save_options.back().proposed_name, cases[i].proposed);
    // The file written is the one the test chooses in the dialog, whatever was proposed.
    const fs::path target = folder_ / ("chosen-" + std::to_string(i) + ".csv");
    dialogs_.saves.back()(target);
    EXPECT_TRUE(settle(answers).ok);
    EXPECT_EQ(read_file(target), text);
  }
  // A name that is not a text is no name; the content is still required.
  FakeArguments numbered;
  // A name sent as a number is no name: the dialog proposes the fixed one, and cancelling answers
  // "false".
  numbered.texts["content"] = text;
  numbered.numbers["name"] = 7;
  auto& unnamed = call(numbered);
  wait_for_dialogs(std::size(cases) + 1);
  EXPECT_EQ(dialogs_.save_options.back().proposed_name, kSpreadsheetProposedName);
  dialogs_.saves.back()(std::nullopt);
  EXPECT_EQ(settle(unnamed).value, "false");
  FakeArguments only_name;
  only_name.texts["name"] = "vendas-2025-10.csv";
  // A name without content is refused as a bad argument, and no dialog opens.
  EXPECT_EQ(settle(call(only_name)).value, kBadArgument);
  EXPECT_EQ(dialogs_.save_options.size(), std::size(cases) + 1);
}

}  // namespace
}  // namespace quintara::commands
