// The save file through the game's strict decoder: any bytes must decode or be refused with a
// reason, never crash, hang or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/core/save_record.h"
#include "host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (lk::set_log_echo(false), true);
  (void)quiet;
  lk::Global::SaveData out;
  std::string why;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!lk::decode_save(bytes, 40, out, why) && why.empty()) __builtin_trap();  // a refusal says why
  lk::clear_log();
  return 0;
}
