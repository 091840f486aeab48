// What the window does when the process that runs its page ends (a crash, or killed). The data
// is already in storage, so the first time the page is simply loaded again. A page that ends
// again soon after would only end again in a loop, so then the user is asked instead.
#pragma once

#include <chrono>
#include <optional>

namespace quintara {

enum class AfterPageEnded { reload, ask };

class PageRestarts {
 public:
  using Clock = std::chrono::steady_clock;
  // An end this soon after the page was last loaded again counts as ending "again".
  static constexpr std::chrono::seconds kQuickRepeat{30};

  // The page's process ended at `now`.
  AfterPageEnded ended(Clock::time_point now) {
    if (last_reload_ && now - *last_reload_ < kQuickRepeat) return AfterPageEnded::ask;
    last_reload_ = now;
    return AfterPageEnded::reload;
  }

  // The user asked to try again at `now`; the page is loaded again, and an end soon after asks
  // once more.
  void retried(Clock::time_point now) { last_reload_ = now; }

 private:
  std::optional<Clock::time_point> last_reload_;
};

}  // namespace quintara
