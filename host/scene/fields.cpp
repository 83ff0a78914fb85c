/*
 * Parses a colour from a hex string or an array of fractions. `out` is written only on success; on
 * failure the message goes to `error`, so callers decide how to report it.
 */
#include "host/scene/fields.h"

#include <cstdio>
#include <cstdlib>

namespace lk {

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_color(const nlohmann::json& v, Color& out, std::string& error) {
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
      uint8_t c[4] = {0, 0, 0, 255};
      // Each pair of digits fills one byte: "#ff8000" gives 255, 128, 0, and alpha keeps its
      // preset 255 unless a fourth pair follows.
      for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
        const int hi = hex_digit(s[i]), lo = hex_digit(s[i + 1]);
        if (hi < 0 || lo < 0) return error = "bad colour \"" + s + "\"", false;
        c[k] = uint8_t(hi * 16 + lo);
      }
      out = Color::rgba8(c[0], c[1], c[2], c[3]);
      return true;
    }
    error = "expected a colour \"#rrggbb\" or \"#rrggbbaa\", got \"" + s + "\"";
    return false;
  }
  if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
    // The preset 1 makes a three-component colour opaque.
    float c[4] = {1, 1, 1, 1};
    for (size_t i = 0; i < v.size(); ++i) {
      if (!v[i].is_number()) return error = "colour components must be numbers", false;
      c[i] = v[i].get<float>();
      // [255, 128, 0] would draw as white: components are fractions, not bytes.
      if (!(c[i] >= 0 && c[i] <= 1)) {
        // The range test above is negated as a whole so that NaN, which fails both comparisons, is
        // refused too.
        char got[32];  // printf, not the JSON writer, which the web build does not otherwise carry
        std::snprintf(got, sizeof got, "%g", double(c[i]));
        return error =
                   std::string("colour components lie in 0 ... 1, got ") + got + " (write \"#rrggbb\" for 0 ... 255)",
               false;
      }
    }
    out = {c[0], c[1], c[2], c[3]};
    return true;
  }
  error = std::string("expected a colour, got ") + v.type_name();
  return false;
}

}  // namespace lk
