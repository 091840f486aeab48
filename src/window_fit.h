// The main window's first size on the screen it opens on.
#pragma once

#include "app_description.h"

namespace quintara {

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// Room the window manager's frame and title bar take around the page.
inline constexpr WindowSize kWindowFrame{16, 48};

struct FittedWindow {
  WindowSize size;
  WindowSize minimum;
};

// The described size, made smaller where the work area (the screen less its panels) cannot hold
// it with its frame; the described minimum gives way too, so that the window never opens larger
// than the screen. Worked examples, for a described 1366×900 with minimum 900×640:
//   work area 1600×1000 → 1366×900;  1366×740 → 1350×692;  1024×600 → 1008×552, minimum 900×552.
FittedWindow fit_window(const WindowSettings& window, WindowSize work_area,
                        WindowSize frame = kWindowFrame);

}  // namespace quintara
