/*
 * Picks the automatic snapshots to delete, judging by their local days and moments alone.
 */
#include "rotation.h"

#include <algorithm>
#include <set>

namespace quintara::snapshots {
namespace {

// Weeks start on Monday; day 0 (1970-01-01) was a Thursday.
std::int64_t week_of(std::int64_t day) {
  const std::int64_t shifted = day + 3;
  // Floor division, so weeks run Monday to Sunday before 1970 as well: day -4, a Sunday, gives
  // shifted -1 and week -1, while day -3, a Monday, gives week 0.
  return shifted >= 0 ? shifted / 7 : (shifted - 6) / 7;
}

}  // namespace

std::vector<std::string> to_remove(std::vector<Dated> snapshots) {
  std::sort(snapshots.begin(), snapshots.end(),
            [](const Dated& a, const Dated& b) { return a.moment > b.moment; });
  std::set<std::int64_t> days, weeks;
  std::vector<std::string> removed;
  for (const auto& snapshot : snapshots) {
    if (days.size() < kDailyKept) {
      // The list is newest first, so the first snapshot seen of a day is the one kept.
      if (days.insert(snapshot.day).second) continue;
    } else if (weeks.size() < kWeeklyKept && !days.contains(snapshot.day)) {
      if (weeks.insert(week_of(snapshot.day)).second) continue;
    }
    removed.push_back(snapshot.id);
  }
  return removed;
}

}  // namespace quintara::snapshots
