// Remote catalogues through the readers the promotion uses (record lists, the spreadsheet
// document) and the addresses they name through the one address rule: never a crash, and an
// accepted address is always one the rule allows for that kind of catalogue.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/promo/catalog.h"
#include "host/io/net_address.h"
#include "host/io/url.h"

namespace {

const char* const kWeb = "https://promo.example/popup/list.json";
const char* const kLocal = "file:///opt/game/catalogue/list.json";

void check_address(const std::string& address) {
  if (auto web = lk::promo::listed_address(address, kWeb)) {
    // A web catalogue names web addresses only, already in their canonical form.
    if (web->rfind("http://", 0) != 0 && web->rfind("https://", 0) != 0) __builtin_trap();
    if (lk::sanitize_url(*web) != *web) __builtin_trap();
  }
  if (auto local = lk::promo::listed_address(address, kLocal)) {
    if (local->rfind("file:///opt/game/catalogue/", 0) != 0 && local->rfind("http", 0) != 0) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto games = lk::promo::read_popup_games(text)) {
    if (games->size() > lk::promo::kMaxRecords) __builtin_trap();
    for (const auto& g : *games) {
      check_address(g.IconUrl);
      check_address(g.Gameurl);
    }
  }
  if (auto names = lk::promo::read_web_names(text))
    if (names->size() > lk::promo::kMaxRecords) __builtin_trap();
  lk::promo::SheetDoc doc;
  if (doc.parse(text)) {
    for (size_t s = 0; s < doc.sheet_count() && s < 4; ++s) {
      (void)doc.title(s);
      for (const auto& row : doc.rows(s, 64, 8)) {
        if (row.size() > 8) __builtin_trap();
        for (const auto& cell : row) check_address(cell);
      }
    }
  }
  return 0;
}
