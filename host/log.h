// Logging: one line per message, with a level, to stderr and to an in-memory log that tests read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

void log(LogLevel level, std::string_view text);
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
// Echoes only lines of `level` and above (the web page keeps info and warnings off the browser's
// console unless asked: writing to it costs time at start-up).
void set_log_echo_level(LogLevel level);
const char* log_level_name(LogLevel level);

}  // namespace lk
