/*
 * Parses semantic versions into a numeric core and pre-release identifiers, and orders them. The
 * core compares number by number, a release ranks above its pre-releases, and pre-release
 * identifiers compare one by one. Build metadata is only validated, then dropped before
 * comparison.
 */
#include "version.h"

#include <charconv>

namespace quintara::updater {
namespace {

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// A numeric part: digits only, no leading zero, fits the integer.
std::optional<unsigned long long> number(std::string_view s) {
  // Leading zeros are refused, so 01 fails while 0 passes; from_chars still rejects a value that
  // overflows unsigned long long.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  unsigned long long value = 0;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return value;
}

bool identifier_ok(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  // A purely numeric identifier with a leading zero, such as 007, is refused; 0 and 0a pass.
  return !(all_digits(s) && s.size() > 1 && s[0] == '0');
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = s.find(sep, start);
    // Adjacent or trailing separators yield empty parts, which every caller rejects; for example,
    // 1..2 splits into 1, an empty part and 2.
    parts.push_back(s.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

int compare_identifier(const std::string& a, const std::string& b) {
  const bool na = all_digits(a), nb = all_digits(b);
  if (na && nb) {
    // Numeric identifiers carry no leading zeros, so the longer one is greater, and equal lengths
    // compare as text: 9 is below 10, and 12 is below 13.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
  }
  if (na != nb) return na ? -1 : 1;  // numeric identifiers rank below alphanumeric ones
  const int c = a.compare(b);
  return c < 0 ? -1 : (c == 0 ? 0 : 1);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  const size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    for (auto part : split(text.substr(plus + 1), '.'))
      if (!identifier_ok(part) && !(all_digits(part) && !part.empty())) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::string_view core = text, pre;
  // The search runs after the metadata is cut off, so the dash in 1.2.3+build-1 is not taken for a
  // pre-release. Later dashes stay inside the pre-release, as in rc-1.
  const size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    core = text.substr(0, dash);
    pre = text.substr(dash + 1);
    if (pre.empty()) return std::nullopt;
  }
  const auto numbers = split(core, '.');
  if (numbers.size() != 3) return std::nullopt;
  Version v;
  const auto major = number(numbers[0]), minor = number(numbers[1]), patch = number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  if (dash != std::string_view::npos) {
    for (auto part : split(pre, '.')) {
      if (!identifier_ok(part)) return std::nullopt;
      v.pre.emplace_back(part);
    }
  }
  return v;
}

std::optional<int> compare_versions(std::string_view a_text, std::string_view b_text) {
  const auto a = parse_version(a_text), b = parse_version(b_text);
  if (!a || !b) return std::nullopt;
  if (a->major != b->major) return a->major < b->major ? -1 : 1;
  if (a->minor != b->minor) return a->minor < b->minor ? -1 : 1;
  if (a->patch != b->patch) return a->patch < b->patch ? -1 : 1;
  if (a->pre.empty() || b->pre.empty()) {
    if (a->pre.empty() && b->pre.empty()) return 0;
    return a->pre.empty() ? 1 : -1;  // a release ranks above its pre-releases
  }
  for (size_t i = 0; i < a->pre.size() && i < b->pre.size(); ++i) {
    const int c = compare_identifier(a->pre[i], b->pre[i]);
    if (c != 0) return c;
  }
  if (a->pre.size() == b->pre.size()) return 0;
  // When all shared identifiers are equal, the longer list ranks higher: 1.0.0-alpha is below
  // 1.0.0-alpha.1.
  return a->pre.size() < b->pre.size() ? -1 : 1;
}

}  // namespace quintara::updater
