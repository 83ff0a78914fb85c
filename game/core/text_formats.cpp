/*
 * Splits short comma-separated scene texts and turns their pieces into flag indices, which then
 * test or set the shared flag arrays in Global. Number parsing goes through parse_flag_index, and
 * a piece without a usable index is skipped. Skipping drops it from a removal or clue list, but
 * makes a condition list fail.
 */
#include "game/core/text_formats.h"

#include <cctype>
#include <string>

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "host/log.h"
#include "host/scene/node.h"

namespace lk::text {

std::string where(const SceneNode& n, std::string_view cls, std::string_view field) {
  std::string w = n.path();
  w += ' ';
  w += cls;
  w += '.';
  w += field;
  return w;
}

namespace {

bool contains(std::string_view s, std::string_view k) { return s.find(k) != std::string_view::npos; }

// The cast matters because isdigit is undefined for negative char values, which non-ASCII text can
// produce.
bool digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// The term's number: its first run of digits, as a flag index.
std::optional<int> term_number(std::string_view term, std::string_view where) {
  size_t b = 0;
  while (b < term.size() && !digit(term[b])) ++b;
  if (b == term.size()) {
    log_error(std::string(where) + ": condition \"" + std::string(term) + "\" has no number");
    return std::nullopt;
  }
  size_t e = b;
  while (e < term.size() && digit(term[e])) ++e;
  // Later digits are ignored: "obj5x7" yields "5".
  return parse_flag_index(term.substr(b, e - b), where);
}

std::optional<int> removal_item(std::string_view piece, std::string_view where) {
  std::optional<int> n = parse_flag_index(piece, where);
  // Zero is a valid flag index for the parser, so it has to be refused separately here.
  if (n && *n == 0) {
    log_error(std::string(where) + ": item 0 (the empty box) cannot be removed");
    return std::nullopt;
  }
  return n;
}

}  // namespace

bool is_empty_list(std::string_view text) {
  text = trim_ascii(text);
  return text.empty() || text == "0";
}

RemovalList read_removal_list(std::string_view text, std::string_view where) {
  RemovalList r;
  // Returning early keeps a plain "0" from being logged as an attempt to remove item 0.
  if (is_empty_list(text)) return r;
  const std::vector<std::string_view> pieces = split_text(text, ',');
  r.first = removal_item(pieces[0], where);
  if (pieces.size() > 1) r.second = removal_item(pieces[1], where);
  return r;
}

bool condition_list_holds(std::string_view text, std::string_view where) {
  const std::vector<std::string_view> terms = split_text(text, ',');
  size_t count = 0;
  for (std::string_view term : terms) {
    if (trim_ascii(term).empty()) continue;
    const bool obj = contains(term, "obj"), seen = contains(term, "seen"), code = contains(term, "code"),
               door = contains(term, "door");
    if (!obj && !seen && !code && !door) continue;
    const std::optional<int> n = term_number(term, where);
    if (!n) continue;
    const size_t i = size_t(*n);
    // One term adds at most one to the count, even if it contains several keywords.
    if ((obj && Global::obj_arr[i]) || (seen && Global::seen_arr[i]) || (code && Global::code_arr[i]))
      ++count;
    else if (door && Global::door_arr[i])
      ++count;
  }
  // Skipped terms still count in the total, so "obj5," has two terms, reaches at most one and
  // fails.
  return count == terms.size();
}

std::vector<int> read_clue_list(std::string_view text, std::string_view where) {
  std::vector<int> out;
  // Unlike the other two formats, "0" is not an empty list here: it names clue 0.
  if (trim_ascii(text).empty()) return out;
  for (std::string_view piece : split_text(text, ','))
    if (std::optional<int> n = parse_flag_index(piece, where)) out.push_back(*n);
  return out;
}

void apply_clue_list(std::string_view text, Global* g, std::string_view where) {
  for (int n : read_clue_list(text, where)) {
    // The flag is set even without a Global to save through. With "3,8", the first save happens
    // before clue 8 is set by this call.
    Global::seen_arr[size_t(n)] = true;
    if (g) g->SaveGame();
  }
}

}  // namespace lk::text
