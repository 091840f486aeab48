#include "page_restarts.h"

#include <gtest/gtest.h>

namespace quintara {
namespace {

using std::chrono::seconds;

TEST(PageRestarts, ReloadsAtOnceThenAsksWhenThePageEndsAgainSoon) {
  const PageRestarts::Clock::time_point start{};
  struct Step {
    int at_seconds;
    bool retried;  // the user pressed "Tentar novamente" at this moment instead
    AfterPageEnded expected;
  };
  const Step steps[] = {
      {0, false, AfterPageEnded::reload},   // first end: load again
      {10, false, AfterPageEnded::ask},     // again within the window: ask
      {12, true, AfterPageEnded::reload},   // (the user tries again)
      {20, false, AfterPageEnded::ask},     // ends soon after the retry: ask again
      {25, true, AfterPageEnded::reload},   // (tries again)
      {56, false, AfterPageEnded::reload},  // a long while later: load again by itself
      {85, false, AfterPageEnded::ask},     // 29 s after that reload
  };
  PageRestarts restarts;
  for (const auto& step : steps) {
    const auto now = start + seconds(step.at_seconds);
    if (step.retried) {
      restarts.retried(now);
      continue;
    }
    EXPECT_EQ(restarts.ended(now), step.expected) << "at " << step.at_seconds << " s";
  }
}

}  // namespace
}  // namespace quintara
