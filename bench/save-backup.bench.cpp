// Benchmark of the save_backup command's host side, on a backup shaped like the page's (JSON
// indented by two spaces, accented names) of 100 MB and of 1 MB.
//
// Goals: the 100 MB check (size, JSON, kind) at most 10 times one pass over the same text that
// only counts its bytes, measured in the same run; peak memory of the process while a 100 MB
// backup goes from the call to the file under 3 times the text's size. Also printed: the time
// from the call to the save dialog being asked for, for 100 MB and 1 MB (the command layer's
// share of the page-to-dialog time).
//
// Times are the best of several runs, interleaved, so that a busy machine skews both sides alike.
//   Build: the target save_backup_bench (CMake). Run: build/save_backup_bench [folder for the file]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "commands/backup_check.h"
#include "commands/command_table.h"

namespace {

using namespace quintara::commands;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One sale as the page's backup holds it, at its depth in businesses[].state.sales[].
void append_sale(std::string& out, int n) {
  const std::string id = std::to_string(n);
  out +=
      "        {\n"
      "          \"id\": \"order-6f1d2c1e-8f4b-4a55-9a55-" +
      std::string(12 - std::min<std::size_t>(12, id.size()), '0') + id +
      "\",\n"
      "          \"date\": \"2024-05-" +
      std::to_string(1 + n % 28 + 10).substr(0, 2) +
      "\",\n"
      "          \"customerId\": \"customer-2b7c1f00-1111-4c22-8d33-00000000" +
      std::to_string(1000 + n % 9000) +
      "\",\n"
      "          \"payment\": \"pix\",\n"
      "          \"note\": \"Entrega às " +
      std::to_string(8 + n % 12) +
      "h, portão azul\",\n"
      "          \"items\": [\n"
      "            {\n"
      "              \"productId\": \"product-9a8b7c6d-0000-4e5f-a1b2-c3d4e5f60718\",\n"
      "              \"name\": \"Pão de queijo recheado\",\n"
      "              \"quantity\": " +
      std::to_string(1 + n % 7) +
      ",\n"
      "              \"price\": 12.5,\n"
      "              \"cost\": 4.736842105263158\n"
      "            }\n"
      "          ],\n"
      "          \"deliveryFee\": 0,\n"
      "          \"rate\": 12.5,\n"
      "          \"goal\": 30\n"
      "        }";
}

// A multi-business backup of at least `bytes` bytes, built once without copies.
std::string make_backup(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 4096);
  out +=
      "{\n  \"kind\": \"quintara-multi-backup\",\n  \"version\": 1,\n"
      "  \"exportedAt\": \"2024-05-31T18:00:00.000Z\",\n  \"activeId\": \"business-0\",\n"
      "  \"businesses\": [\n";
  int sale = 0;
  for (int business = 0; out.size() < bytes; ++business) {
    if (business > 0) out += ",\n";
    out += "    {\n      \"id\": \"business-" + std::to_string(business) +
           "\",\n      \"state\": {\n        \"version\": 3,\n        \"sales\": [\n";
    for (int i = 0; i < 10000 && out.size() < bytes; ++i, ++sale) {
      if (i > 0) out += ",\n";
      append_sale(out, sale);
    }
    out += "\n        ]\n      }\n    }";
  }
  out += "\n  ]\n}\n";
  return out;
}

// The baseline: one pass that reads every byte and counts it.
std::size_t count_bytes(const std::string& text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return c != '\0'; }));
}

template <class Work>
double best_of(int runs, Work work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    work();
    best = std::min(best, milliseconds(Clock::now() - start));
  }
  return best;
}

// Plays the shell: a UI queue on this thread and a save dialog that answers at once.
class Host : public Dialogs {
 public:
  explicit Host(std::filesystem::path target) : target_(std::move(target)) {}

  void ask_save_path(const SaveDialogOptions&,
                     std::function<void(std::optional<std::filesystem::path>)> done) override {
    dialog_shown_ = Clock::now();
    done(answer_with_path_ ? std::optional(target_) : std::nullopt);
  }
  void ask_yes_no(const std::string&, const std::string&, std::function<void(bool)> done) override {
    done(false);
  }

  // Runs one save_backup call to its answer; returns the milliseconds from call to dialog.
  double save(std::string text, bool write) {
    answer_with_path_ = write;
    std::optional<Answer> answer;
    const auto start = Clock::now();
    run(env_, "save_backup", std::move(text), [&](Answer a) { answer = std::move(a); });
    while (!answer) {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return !tasks_.empty(); });
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
    }
    if (answer->value != (write ? "true" : "false")) {
      std::fprintf(stderr, "save_backup answered %s\n", answer->value.c_str());
      std::exit(1);
    }
    return milliseconds(dialog_shown_ - start);
  }

 private:
  std::filesystem::path target_;
  bool answer_with_path_ = false;
  Clock::time_point dialog_shown_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
  Environment env_{*this, [this](std::function<void()> task) {
                     std::lock_guard lock(mutex_);
                     tasks_.push_back(std::move(task));
                     posted_.notify_one();
                   }};
};

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path folder =
      argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path();
  const auto target = folder / "save-backup-bench.json";
  constexpr std::size_t kLarge = 99'000'000;  // just under the limit, closing brackets included
  constexpr std::size_t kSmall = 1'000'000;

  const long rss_before = peak_rss_kib();
  std::string large = make_backup(kLarge);
  const double large_mb = static_cast<double>(large.size()) / 1e6;

  // Memory first, while nothing else has been allocated: one whole call, check to written file,
  // with the text moved in as the shell hands it over. The peak is the text plus what the
  // command adds to it.
  Host host(target);
  host.save(std::move(large), true);
  const long rss_peak = peak_rss_kib();
  const double extra_mb = static_cast<double>(rss_peak - rss_before) * 1024.0 / 1e6;
  std::filesystem::remove(target);
  large = make_backup(kLarge);

  double count_ms = 1e300, check_ms = 1e300;
  for (int round = 0; round < 5; ++round) {
    count_ms = std::min(count_ms, best_of(1, [&] {
                          if (count_bytes(large) != large.size()) std::exit(1);
                        }));
    check_ms = std::min(check_ms, best_of(1, [&] {
                          if (!check_backup(large).ok()) std::exit(1);
                        }));
  }
  const std::string small = make_backup(kSmall);
  const double small_check_ms = best_of(20, [&] { check_backup(small).ok(); });
  const double large_dialog_ms = std::min(host.save(large, false), host.save(large, false));
  double small_dialog_ms = 1e300;
  for (int i = 0; i < 20; ++i) small_dialog_ms = std::min(small_dialog_ms, host.save(small, false));

  std::printf("save_backup, %.1f MB backup (best of several runs)\n", large_mb);
  std::printf("  count bytes (baseline)  %9.1f ms\n", count_ms);
  std::printf("  check                   %9.1f ms  ratio %5.1f  (goal <= 10)\n", check_ms,
              check_ms / count_ms);
  std::printf("  call -> dialog          %9.1f ms  (command layer)\n", large_dialog_ms);
  std::printf("  peak memory, one save   %9.1f MB  ratio %5.2f of the text  (goal < 3)\n", extra_mb,
              extra_mb / large_mb);
  std::printf("save_backup, %.1f MB backup\n", static_cast<double>(small.size()) / 1e6);
  std::printf("  check                   %9.2f ms\n", small_check_ms);
  std::printf("  call -> dialog          %9.2f ms  (command layer)\n", small_dialog_ms);
  return 0;
}
