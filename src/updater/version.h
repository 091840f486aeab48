// Semantic versions (major.minor.patch with an optional pre-release part), compared the way
// the updater needs: only a strictly greater version is ever offered or installed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quintara::updater {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers; empty for a release
};

// Nothing when `text` is not a semantic version (build metadata after '+' is accepted and
// ignored; a leading 'v' is not accepted).
std::optional<Version> parse_version(std::string_view text);

// <0, 0 or >0 as a is lower than, equal to or greater than b; nothing when either is not a
// semantic version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

}  // namespace quintara::updater
