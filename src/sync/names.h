// The names that reach the sync folders from outside: a business id from the page, an engine
// device id from a pairing code, a writer's folder and a segment's file name from a peer. Each is
// checked against a closed alphabet before it becomes part of a path or of the engine's
// configuration, so no name can climb out of a business's folder or break the configuration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quintara::sync {

// A business id as the page makes them ("business-<uuid>"): ASCII letters, digits, '-' and '_',
// 1 to 100 bytes, starting with a letter or a digit.
bool valid_business_id(std::string_view id);

// The engine's device id in its canonical form: eight groups of seven characters of the base32
// alphabet (A–Z, 2–7) joined by '-'; without the dashes, each quarter of 14 characters ends
// with a check character over the 13 before it, which catches a mistyped code.
bool valid_engine_id(std::string_view id);

// A writer's folder inside a business's folder: the writer's public key, 64 lowercase hex digits.
bool valid_writer_name(std::string_view name);

// A segment's file name: its sequence as 12 decimal digits and ".qseg" ("000000000042.qseg").
std::string segment_file_name(std::uint64_t sequence);
// The sequence a segment's file name gives, or nothing for any other name (a temporary file,
// a conflict copy, a name with a path in it).
std::optional<std::uint64_t> sequence_of(std::string_view file_name);

}  // namespace quintara::sync
