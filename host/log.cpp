/*
 * Keeps messages in a bounded in-memory list and copies some of them to stderr. The echo flag, the
 * debug flag and the echo level are process-wide state that affects only the stderr copy, so
 * log_contains can find a line that was not printed.
 */
#include "host/log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lk {
namespace {
// The function-local static is built on first use, so a message logged while another file's
// globals are being initialised still finds a constructed list.
std::vector<LogLine>& lines() {
  static std::vector<LogLine> l;
  return l;
}
bool g_echo = true;
bool debug_default() {
  if (const char* v = std::getenv("LATCHKEY_DEBUG_LOG")) return *v && std::strcmp(v, "0") != 0;
#ifdef NDEBUG
  return false;
#else
  return true;
#endif
}
bool g_debug = debug_default();
LogLevel g_echo_level = LogLevel::Info;
constexpr size_t kMaxLines = 20000;
}  // namespace

const char* log_level_name(LogLevel level) {
  switch (level) {
    case LogLevel::Debug:
      return "debug";
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "?";
}

void log(LogLevel level, std::string_view text) {
  auto& l = lines();
  // Dropping half at once keeps the costly shift of the vector rare: the 20001st message erases
  // the oldest 10000, which leaves 10001 lines after the push.
  if (l.size() >= kMaxLines) l.erase(l.begin(), l.begin() + kMaxLines / 2);
  l.push_back({level, std::string(text)});
  // Debug lines answer to g_debug alone; the echo level is not consulted for them.
  const bool wanted = level == LogLevel::Debug ? g_debug : int(level) >= int(g_echo_level);
  if (g_echo && wanted) std::fprintf(stderr, "[%s] %.*s\n", log_level_name(level), int(text.size()), text.data());
}

const std::vector<LogLine>& log_lines() { return lines(); }
void clear_log() { lines().clear(); }
void set_log_echo(bool echo) { g_echo = echo; }
bool log_echo() { return g_echo; }

std::string printable(std::string_view s, size_t max) {
  std::string out;
  for (unsigned char c : s.substr(0, max)) out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  if (s.size() > max) out += "...";
  return out;
}

void set_log_debug(bool on) { g_debug = on; }
bool log_debug_enabled() { return g_debug; }

void set_log_echo_level(LogLevel level) { g_echo_level = level; }

bool log_contains(std::string_view text, LogLevel level) {
  for (const auto& l : lines())
    if (l.level == level && l.text.find(text) != std::string::npos) return true;
  return false;
}
bool log_contains(std::string_view text) {
  for (const auto& l : lines())
    if (l.text.find(text) != std::string::npos) return true;
  return false;
}

}  // namespace lk
