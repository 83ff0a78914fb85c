// The save file through the game's strict decoder: any bytes must decode or be refused with a
// reason, never crash, hang or allocate without bound; what decodes encodes to a record that
// decodes to the same progress.
#include "game/core/save_record.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = (lk::set_log_echo(false), true);
  (void)quiet;
  lk::Global::SaveData out;
  std::string why;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!lk::decode_save(bytes, 40, out, why)) {
    if (why.empty()) __builtin_trap();  // a refusal says why
  } else {
    lk::Global::SaveData again;
    if (!lk::decode_save(lk::encode_save(out), 40, again, why)) __builtin_trap();
    if (again.inv_arr != out.inv_arr || again.resume != out.resume || again.obj_arr != out.obj_arr ||
        again.hit_arr != out.hit_arr || again.door_arr != out.door_arr)
      __builtin_trap();
  }
  lk::clear_log();
  return 0;
}
