// Walkthrough files through the parser of the playthrough runner: any text gives steps or
// errors naming the file and line, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/tools/playthrough.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const lk::ParsedWalkthrough w = lk::parse_walkthrough(text, "walk.txt");
  for (const std::string& e : w.errors)
    if (e.rfind("walk.txt:", 0) != 0) __builtin_trap();
  for (const lk::WalkStep& s : w.steps)
    if (s.line <= 0 || s.verb.empty()) __builtin_trap();
  return 0;
}
