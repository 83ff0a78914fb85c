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
// Whether debug lines reach stderr (see above for the default).
void set_log_debug(bool on);
bool log_debug_enabled();
const char* log_level_name(LogLevel level);

}  // namespace lk
