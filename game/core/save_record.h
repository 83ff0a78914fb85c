// Encoding and strict decoding of the save record:
//   type "SaveData"; fields hit_arr, obj_eff_arr1, obj_arr, seen_arr, code_arr, door_arr
//   (105 booleans each), inv_arr (integers), resume (boolean), in this order, then crc: the
//   CRC-32 of the file's bytes before the check value, so that a damaged file is refused.
//   Records without crc (written by earlier versions) are read as well.
// The file is outside input: decode_save accepts only a complete, well-typed record and cleans
// the inventory list (see below); anything else is rejected with a reason.
#pragma once

#include <string>
#include <string_view>

#include "game/core/Global.h"

namespace lk {

constexpr size_t kMaxSaveBytes = 64 * 1024;
constexpr size_t kMaxInventory = 4 + 104;

std::string encode_save(const Global::SaveData& d);

// Rejects (false, `why` set): bytes beyond kMaxSaveBytes, malformed CBOR, a crc that does not
// match the bytes (or is not the last field, stored in four bytes), another type name,
// a missing, mistyped or unknown field, a flag array not of exactly 105 entries, or an inventory
// list longer than a few thousand entries. Cleans (with a warning): inventory numbers outside
// 0 ... max_item, repeated real items, a list longer than kMaxInventory, fewer than two entries.
bool decode_save(std::string_view bytes, int max_item, Global::SaveData& out, std::string& why);

}  // namespace lk
