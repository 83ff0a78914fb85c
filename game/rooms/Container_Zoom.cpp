/*
 * Turns ten comma-separated texts into lists and answers questions about them. Each first frame
 * appends one entry per piece to both Global::inner_arr and inner_vals, under the same index 1 to
 * 10; slot 0 stays unused. The two static lookups read inner_vals only, so they find nothing until
 * a first frame has filled it.
 */
#include "game/rooms/Container_Zoom.h"

#include "game/core/Global.h"
#include "game/core/parse.h"
#include "game/core/show.h"
#include "game/core/text_formats.h"

namespace lk {

using G = lk::Global;

void Container_Zoom::bind(Binder<Container_Zoom>& b) {
  b.field("inner1", &Container_Zoom::inner1);
  b.field("inner2", &Container_Zoom::inner2);
  b.field("inner3", &Container_Zoom::inner3);
  b.field("inner4", &Container_Zoom::inner4);
  b.field("inner5", &Container_Zoom::inner5);
  b.field("inner6", &Container_Zoom::inner6);
  b.field("inner7", &Container_Zoom::inner7);
  b.field("inner8", &Container_Zoom::inner8);
  b.field("inner9", &Container_Zoom::inner9);
  b.field("inner10", &Container_Zoom::inner10);
  b.reset([] {
    Global = {};
    inner_vals = {};
  });
}

// Takes k from 1 to 10 without checking it; k = 1 picks the first array entry.
const std::string& Container_Zoom::text(int k) const {
  const std::string* texts[10] = {&inner1, &inner2, &inner3, &inner4, &inner5,
                                  &inner6, &inner7, &inner8, &inner9, &inner10};
  return *texts[k - 1];
}

void Container_Zoom::on_first_frame() {
  Global = G::find_global(node());
  for (int k = 1; k <= 10; ++k) {
    const std::string& t = text(k);
    if (t.empty()) continue;
    const std::string w = text::where(node(), "Container_Zoom", "inner" + std::to_string(k));
    for (std::string_view piece : split_text(t, ',')) {
      G::inner_arr[size_t(k)].emplace_back(piece);
      // A bad piece is stored as −1 instead of being dropped, so positions hold: "12,x,7" becomes
      // 12, −1, 7.
      inner_vals[size_t(k)].push_back(parse_flag_index(piece, w).value_or(-1));
    }
  }
}

int Container_Zoom::container_of_item(int item) {
  if (item < 0) return 0;
  // The lowest k wins if two lists start with the same item. Only entry 0 is compared, so an
  // opener appended by a second instance counts as a clue.
  for (int k = 1; k <= 10; ++k)
    if (!inner_vals[size_t(k)].empty() && inner_vals[size_t(k)][0] == item) return k;
  return 0;
}

std::vector<int> Container_Zoom::container_clues(int k) {
  std::vector<int> out;
  if (k < 1 || k > 10) return out;
  const std::vector<int>& v = inner_vals[size_t(k)];
  for (size_t i = 1; i < v.size(); ++i)
    if (v[i] >= 0) out.push_back(v[i]);
  return out;
}

}  // namespace lk
