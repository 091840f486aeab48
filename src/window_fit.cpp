/*
 * Shrinks the described size to fit the work area less the frame, then lowers the minimum to no
 * more than that size, so the minimum never exceeds the size the window opens at.
 */
#include "window_fit.h"

#include <algorithm>

namespace quintara {

FittedWindow fit_window(const WindowSettings& window, WindowSize work_area, WindowSize frame) {
  // An unknown work area (no monitor reported) leaves the described size alone.
  if (work_area.width <= 0 || work_area.height <= 0) {
    return {{window.width, window.height}, {window.min_width, window.min_height}};
  }
  // The floor of 1 keeps the room positive when the frame is larger than the work area.
  const WindowSize room{std::max(1, work_area.width - frame.width),
                        std::max(1, work_area.height - frame.height)};
  const WindowSize size{std::min(window.width, room.width), std::min(window.height, room.height)};
  const WindowSize minimum{std::min(window.min_width, size.width),
                           std::min(window.min_height, size.height)};
  return {size, minimum};
}

}  // namespace quintara
