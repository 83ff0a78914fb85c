// Remote catalogues and controller files through the depth-limited JSON reader and its typed
// getters: no crash or stack overflow on any input.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/io/json_safe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const lk::JsonParseResult r = lk::parse_json_limited(text);
  if (!r.ok()) return 0;
  const nlohmann::json& doc = r.value;
  // Walk the shapes the catalogue readers use.
  (void)lk::member_at_path(doc, "sheets/0/data/0/rowData/0/values/0/userEnteredValue");
  if (doc.is_array())
    for (const auto& rec : doc) {
      (void)lk::get_string(rec, "Name", "");
      (void)lk::get_int(rec, "Score", 0);
    }
  return 0;
}
