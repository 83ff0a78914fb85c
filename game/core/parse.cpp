/*
 * Reads whole numbers from text and splits text into pieces. parse_int does the reading and
 * reports a reason; parse_int_logged adds the error line, and the flag and name readers build on
 * it with their own checks. The trimmed and split results are views, so the caller's text must
 * outlive them.
 */
#include "game/core/parse.h"

#include <charconv>

#include "host/log.h"

namespace lk {

const char* parse_error_text(ParseError e) {
  switch (e) {
    case ParseError::None:
      return "ok";
    case ParseError::Empty:
      return "empty";
    case ParseError::NotANumber:
      return "not a number";
    case ParseError::TrailingText:
      return "text after the number";
    case ParseError::OutOfRange:
      return "out of range";
  }
  return "?";
}

std::string_view trim_ascii(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

IntParse parse_int(std::string_view text) {
  IntParse r;
  text = trim_ascii(text);
  if (text.empty()) return r.error = ParseError::Empty, r;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, r.value);
  // On overflow from_chars still moves past the digits, so this is tested before the trailing
  // text: "99999999999x" is out of range.
  if (ec == std::errc::result_out_of_range)
    r.error = ParseError::OutOfRange;
  else if (ec != std::errc())
    r.error = ParseError::NotANumber;
  else if (ptr != end)
    r.error = ParseError::TrailingText;
  // For "3x" the value is already 3 by now; clearing it keeps a failed result from carrying part
  // of a number.
  if (!r.ok()) r.value = 0;
  return r;
}

std::optional<int> parse_int_logged(std::string_view text, std::string_view where) {
  IntParse r = parse_int(text);
  if (r.ok()) return r.value;
  log_error(std::string(where) + ": cannot read \"" + std::string(text) + "\" as a number (" +
            parse_error_text(r.error) + ")");
  return std::nullopt;
}

std::optional<int> parse_flag_index(std::string_view text, std::string_view where) {
  std::optional<int> v = parse_int_logged(text, where);
  if (!v) return std::nullopt;
  if (*v < 0 || *v > 104) {
    log_error(std::string(where) + ": flag number " + std::to_string(*v) + " is outside 0...104");
    return std::nullopt;
  }
  return v;
}

std::optional<int> parse_name_number(std::string_view name, std::string_view prefix, std::string_view where) {
  // substr shortens to what is there, so a name shorter than the prefix simply fails to match.
  if (name.substr(0, prefix.size()) != prefix) {
    log_error(std::string(where) + ": name \"" + std::string(name) + "\" does not start with \"" + std::string(prefix) +
              "\"");
    return std::nullopt;
  }
  // A name that is only the prefix, such as "obj", leaves empty text and is logged as empty.
  return parse_int_logged(name.substr(prefix.size()), where);
}

std::vector<std::string_view> split_text(std::string_view text, char sep) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (;;) {
    size_t pos = text.find(sep, start);
    if (pos == std::string_view::npos) {
      out.push_back(text.substr(start));
      return out;
    }
    out.push_back(text.substr(start, pos - start));
    // After a final separator start equals the text's length, which find and substr accept, so
    // "3," gives "3" and "".
    start = pos + 1;
  }
}

}  // namespace lk
