// Which automatic snapshots to keep: the newest of each of the last 7 days that have one, and the
// newest of each of the 4 weeks before those. Pure, so the rule is tested on dates alone.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace quintara::snapshots {

inline constexpr int kDailyKept = 7;
inline constexpr int kWeeklyKept = 4;

struct Dated {
  std::string id;
  // Days since 1970-01-01 in the user's calendar (local time).
  std::int64_t day = 0;
  // Any order that grows with time; breaks ties within a day.
  std::int64_t moment = 0;
};

// The ids to remove, in no particular order.
std::vector<std::string> to_remove(std::vector<Dated> snapshots);

}  // namespace quintara::snapshots
