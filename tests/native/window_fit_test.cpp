#include "window_fit.h"

#include <gtest/gtest.h>

namespace quintara {
namespace {

TEST(WindowFit, OpensWithinTheWorkAreaAndTheMinimumGivesWay) {
  WindowSettings described;
  described.width = 1366;
  described.height = 900;
  described.min_width = 900;
  described.min_height = 640;
  struct Case {
    WindowSize area;
    WindowSize size;
    WindowSize minimum;
  };
  const Case cases[] = {
      {{1600, 1000}, {1366, 900}, {900, 640}},  // room for the described size
      {{1920, 1080}, {1366, 900}, {900, 640}},  // never larger than described
      {{1366, 740}, {1350, 692}, {900, 640}},   // a laptop with a panel
      {{1366, 768}, {1350, 720}, {900, 640}},   // a laptop without one
      {{1024, 768}, {1008, 720}, {900, 640}},   // an old monitor
      {{1024, 600}, {1008, 552}, {900, 552}},   // a netbook: the minimum height gives way
      {{800, 600}, {784, 552}, {784, 552}},     // both minimums give way
      {{0, 0}, {1366, 900}, {900, 640}},        // no monitor known
  };
  for (const auto& c : cases) {
    const auto fitted = fit_window(described, c.area);
    EXPECT_EQ(fitted.size, c.size) << c.area.width << "x" << c.area.height;
    EXPECT_EQ(fitted.minimum, c.minimum) << c.area.width << "x" << c.area.height;
  }
}

}  // namespace
}  // namespace quintara
