#include "host/log.h"

#include <cstdio>

namespace lk {
namespace {
std::vector<LogLine>& lines() {
  static std::vector<LogLine> l;
  return l;
}
bool g_echo = true;
LogLevel g_echo_level = LogLevel::Info;
constexpr size_t kMaxLines = 20000;
}  // namespace

const char* log_level_name(LogLevel level) {
  switch (level) {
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
  if (l.size() >= kMaxLines) l.erase(l.begin(), l.begin() + kMaxLines / 2);
  l.push_back({level, std::string(text)});
  if (g_echo && int(level) >= int(g_echo_level))
    std::fprintf(stderr, "[%s] %.*s\n", log_level_name(level), int(text.size()), text.data());
}

const std::vector<LogLine>& log_lines() { return lines(); }
void clear_log() { lines().clear(); }
void set_log_echo(bool echo) { g_echo = echo; }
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
