/*
 * Checks the names that come from outside against closed alphabets and fixed shapes, and turns
 * segment sequences into file names and back. A device id is valid only when each of its four
 * quarters ends in a Luhn check character over base32 digits. Segment names are exactly twelve
 * decimal digits and the suffix, so that sequence_of accepts only the names segment_file_name
 * produces.
 */
#include "names.h"

#include <cstddef>
#include <cstdio>

namespace quintara::sync {
namespace {

// A character's position here is its digit value: 'A' is 0, '2' is 26, '7' is 31.
constexpr std::string_view kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::string_view kSegmentSuffix = ".qseg";
constexpr std::size_t kSequenceDigits = 12;

bool ascii_letter_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The Luhn check character over base32 digits (mod 32), as the engine computes it.
char check_character(std::string_view digits) {
  int factor = 1;
  int sum = 0;
  for (char c : digits) {
    const int addend = factor * static_cast<int>(kBase32.find(c));
    // The factor alternates 1, 2, 1, … from the first character. For "AB": 'A' gives 1·0 = 0, 'B'
    // gives 2·1 = 2, so the sum is 2, and the check is index (32 − 2) % 32 = 30, which is '6'.
    factor = factor == 2 ? 1 : 2;
    // An addend is at most 2·31 = 62, so this adds its two base-32 digits (62 gives 1 + 30).
    sum += addend / 32 + addend % 32;
  }
  // The outer % 32 turns a sum that is a multiple of 32 into index 0 rather than 32.
  return kBase32[(32 - sum % 32) % 32];
}

}  // namespace

bool valid_business_id(std::string_view id) {
  // A leading '-' or '_' is refused, and so is any non-ASCII byte.
  if (id.empty() || id.size() > 100 || !ascii_letter_or_digit(id.front())) return false;
  for (char c : id) {
    if (!ascii_letter_or_digit(c) && c != '-' && c != '_') return false;
  }
  return true;
}

bool valid_engine_id(std::string_view id) {
  constexpr std::size_t kGroups = 8, kGroupSize = 7;
  // 8 groups of 7 plus 7 dashes: exactly 63 characters.
  if (id.size() != kGroups * kGroupSize + kGroups - 1) return false;
  std::string digits;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Dashes must be at 7, 15, …, 55 and nowhere else.
    const bool dash_here = i % (kGroupSize + 1) == kGroupSize;
    if (dash_here != (id[i] == '-')) return false;
    if (dash_here) continue;
    if (kBase32.find(id[i]) == std::string_view::npos) return false;
    digits += id[i];
  }
  for (std::size_t quarter = 0; quarter < 4; ++quarter) {
    // The 56 digits split into quarters at 0, 14, 28 and 42; in each, the 14th digit checks the 13
    // before it.
    const std::string_view part = std::string_view(digits).substr(quarter * 14, 14);
    if (check_character(part.substr(0, 13)) != part[13]) return false;
  }
  return true;
}

bool valid_writer_name(std::string_view name) {
  // Uppercase hex is refused, so one key has only one folder name.
  if (name.size() != 64) return false;
  for (char c : name) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string segment_file_name(std::uint64_t sequence) {
  char digits[kSequenceDigits + 1];
  // Padded to 12 digits: sequence 42 gives "000000000042.qseg".
  std::snprintf(digits, sizeof digits, "%012llu", static_cast<unsigned long long>(sequence));
  return std::string(digits) + std::string(kSegmentSuffix);
}

std::optional<std::uint64_t> sequence_of(std::string_view file_name) {
  // Exactly 17 characters ending in the suffix, so names with paths, prefixes or extra suffixes
  // fail.
  if (file_name.size() != kSequenceDigits + kSegmentSuffix.size() ||
      file_name.substr(kSequenceDigits) != kSegmentSuffix) {
    return std::nullopt;
  }
  std::uint64_t sequence = 0;
  for (char c : file_name.substr(0, kSequenceDigits)) {
    if (c < '0' || c > '9') return std::nullopt;
    // Twelve decimal digits are at most 999999999999, well within uint64_t.
    sequence = sequence * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Sequence 0 is refused, because segments are numbered from 1.
  if (sequence == 0) return std::nullopt;
  return sequence;
}

}  // namespace quintara::sync
