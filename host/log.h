// Logging: one line per message, with a level, to stderr and to an in-memory log that tests read.
// Debug lines are the developer's diagnostics: always kept in the in-memory log, echoed to stderr
// only while debug output is on (by default in builds without NDEBUG, or when the environment
// variable LATCHKEY_DEBUG_LOG is set to anything but "0" or "").
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

void log(LogLevel level, std::string_view text);
inline void log_debug(std::string_view t) { log(LogLevel::Debug, t); }
inline void log_info(std::string_view t) { log(LogLevel::Info, t); }
inline void log_warning(std::string_view t) { log(LogLevel::Warning, t); }
inline void log_error(std::string_view t) { log(LogLevel::Error, t); }

// The in-memory log keeps the last lines (bounded) so tests and tools can inspect them.
const std::vector<LogLine>& log_lines();
void clear_log();
bool log_contains(std::string_view text, LogLevel level);
bool log_contains(std::string_view text);
// Quiet mode keeps the in-memory log but does not echo to stderr (benchmarks, fuzzers).
void set_log_echo(bool echo);
bool log_echo();
// Sets the echo for the guard's lifetime and restores the previous setting, also when a test
// body returns early on a failed assertion.
class ScopedLogEcho {
 public:
  explicit ScopedLogEcho(bool echo) : previous_(log_echo()) { set_log_echo(echo); }
  ~ScopedLogEcho() { set_log_echo(previous_); }
  ScopedLogEcho(const ScopedLogEcho&) = delete;
  ScopedLogEcho& operator=(const ScopedLogEcho&) = delete;

 private:
  bool previous_;
};
// Whether debug lines reach stderr (see above for the default).
void set_log_debug(bool on);
bool log_debug_enabled();
// Echoes only lines of `level` and above (the web page keeps info and warnings off the browser's
// console unless asked: writing to it costs time at start-up).
void set_log_echo_level(LogLevel level);
const char* log_level_name(LogLevel level);
// Outside text made safe for a log line: control characters (which would forge or split lines)
// become '?', and text beyond `max` bytes is cut and marked with "...".
std::string printable(std::string_view s, size_t max = 200);

}  // namespace lk
