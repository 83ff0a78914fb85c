// The one number reader for numbers taken from node names, scene texts and the save file.
// Accepts an optional '-' and decimal digits, surrounded by ASCII white space; anything else
// (empty text, "3x", "+3", "1e3", a value beyond int) is an explicit error, never an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

enum class ParseError { None, Empty, NotANumber, TrailingText, OutOfRange };

struct IntParse {
  int value = 0;
  ParseError error = ParseError::None;
  bool ok() const { return error == ParseError::None; }
};

const char* parse_error_text(ParseError e);

// Strips ASCII spaces, tabs, CR and LF from both ends.
std::string_view trim_ascii(std::string_view text);

IntParse parse_int(std::string_view text);

// parse_int that logs one error line on failure:
//   <where>: cannot read "<text>" as a number (<reason>)
// `where` names the node path and field, e.g. "Canvas/Bg1 Bgmove.seen_true".
std::optional<int> parse_int_logged(std::string_view text, std::string_view where);

// A flag index 0 ... 104; out-of-range or unreadable numbers log one error line and give nullopt.
std::optional<int> parse_flag_index(std::string_view text, std::string_view where);

// The number at the end of a node name after `prefix` ("obj7" with prefix "obj" -> 7).
// nullopt (and one error line) when the name lacks the prefix or the rest is not a number.
std::optional<int> parse_name_number(std::string_view name, std::string_view prefix, std::string_view where);

// Splits at every `sep`; empty pieces are kept ("3,,8" -> "3", "", "8") so callers can report them.
std::vector<std::string_view> split_text(std::string_view text, char sep);

}  // namespace lk
