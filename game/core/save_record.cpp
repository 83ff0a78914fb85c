/*
 * Turns the game's progress data into one CBOR record and back. Encoding stores the flag arrays,
 * the inventory and the resume flag, then overwrites a placeholder at the end with the checksum.
 * Decoding checks size, structure, type, checksum and field names in turn, then fills a local
 * SaveData. That copy reaches the caller only after the last check, so a refused file leaves the
 * caller's data as it was.
 */
#include "game/core/save_record.h"

#include <set>

#include "host/io/cbor.h"
#include "host/io/crc32.h"
#include "host/log.h"

namespace lk {

namespace {
// Same order as the pointers in flag_field: both are indexed by the same number, so a change to
// one list alone would store an array under another's name.
const char* const kFlagFields[6] = {"hit_arr", "obj_eff_arr1", "obj_arr", "seen_arr", "code_arr", "door_arr"};

FlagArray* flag_field(Global::SaveData& d, int i) {
  FlagArray* all[6] = {&d.hit_arr, &d.obj_eff_arr1, &d.obj_arr, &d.seen_arr, &d.code_arr, &d.door_arr};
  return all[i];
}

std::vector<bool> to_vector(const FlagArray& a) { return std::vector<bool>(a.begin(), a.end()); }

// The check field is the record's last value, written as a CBOR 32-bit unsigned integer (0x1a and
// four bytes, big-endian): the last five bytes of the file. Its value is the CRC-32 of every
// byte before those four.
constexpr const char* kCrcField = "crc";
constexpr size_t kCrcBytes = 4;

// Folds the last four bytes together, highest first: 12 34 56 78 gives 0x12345678. Needs at least
// four bytes, or the start index wraps around.
uint32_t stored_crc(std::string_view bytes) {
  uint32_t v = 0;
  for (size_t i = bytes.size() - kCrcBytes; i < bytes.size(); ++i) v = (v << 8) | uint8_t(bytes[i]);
  return v;
}

// Checks the integrity field of a decoded record against the file's bytes.
bool crc_matches(std::string_view bytes, const Record& rec, std::string& why) {
  // The field list cannot be empty here, because decode_save calls this only after finding a crc
  // field.
  const RecordField& last = rec.fields.back();
  const int64_t* value = std::get_if<int64_t>(&last.value);
  if (last.name != kCrcField || !value) return why = "field crc not the last field or not an integer", false;
  // The length test comes first so that the marker byte and the four value bytes can be read.
  if (bytes.size() < kCrcBytes + 1 || uint8_t(bytes[bytes.size() - kCrcBytes - 1]) != 0x1a ||
      int64_t(stored_crc(bytes)) != *value)
    return why = "field crc not stored as the file's last four bytes", false;
  const uint32_t actual = crc32(bytes.substr(0, bytes.size() - kCrcBytes));
  if (actual != stored_crc(bytes)) return why = "integrity check failed (the file is damaged)", false;
  return true;
}
}  // namespace

std::string encode_save(const Global::SaveData& d) {
  Record r;
  r.type = "SaveData";
  // flag_field takes a non-const record so that encoding and decoding can share it; here the
  // arrays are only read.
  Global::SaveData& m = const_cast<Global::SaveData&>(d);
  for (int i = 0; i < 6; ++i) r.set(kFlagFields[i], to_vector(*flag_field(m, i)));
  r.set("inv_arr", std::vector<int64_t>(d.inv_arr.begin(), d.inv_arr.end()));
  r.set("resume", d.resume);
  // A placeholder above 0xFFFF makes the encoder use the four-byte form, then the real check
  // value replaces it.
  r.set(kCrcField, int64_t(0xFFFFFFFF));
  std::string bytes = encode_record(r);
  const uint32_t crc = crc32(std::string_view(bytes).substr(0, bytes.size() - kCrcBytes));
  // The lowest byte goes last (i = 0), giving the big-endian order that stored_crc reads.
  for (size_t i = 0; i < kCrcBytes; ++i) bytes[bytes.size() - 1 - i] = char((crc >> (8 * i)) & 0xFF);
  return bytes;
}

bool decode_save(std::string_view bytes, int max_item, Global::SaveData& out, std::string& why) {
  if (bytes.size() > kMaxSaveBytes) return why = "file larger than 64 KiB", false;
  CborLimits limits;
  limits.max_bytes = kMaxSaveBytes;
  // Well above the 108 entries an inventory may keep, so a moderately overlong list is cleaned
  // below instead of being refused here.
  limits.max_array = 4096;
  CborDecodeResult dec = decode_record(bytes, limits);
  if (!dec.ok()) return why = std::string(cbor_error_name(dec.error)) + ": " + dec.message, false;
  const Record& rec = dec.record;
  if (rec.type != "SaveData") return why = "record type \"" + rec.type + "\" is not SaveData", false;
  // Files written before the check field existed have none; they load as they are.
  if (rec.find(kCrcField) && !crc_matches(bytes, rec, why)) return false;
  for (const RecordField& f : rec.fields) {
    bool known = f.name == "inv_arr" || f.name == "resume" || f.name == kCrcField;
    for (const char* n : kFlagFields) known = known || f.name == n;
    if (!known) return why = "unknown field \"" + f.name + "\"", false;
  }
  Global::SaveData d;
  for (int i = 0; i < 6; ++i) {
    auto v = rec.get_bools(kFlagFields[i]);
    if (!v) return why = std::string("field ") + kFlagFields[i] + " missing or not a list of booleans", false;
    // Indexing a vector does no bounds check, so the length is settled before the copy.
    if (v->size() != size_t(kFlagCount))
      return why = std::string("field ") + kFlagFields[i] + " has " + std::to_string(v->size()) + " entries, not 105",
             false;
    FlagArray& a = *flag_field(d, i);
    for (size_t k = 0; k < a.size(); ++k) a[k] = (*v)[k];
  }
  auto inv = rec.get_ints("inv_arr");
  if (!inv) return why = "field inv_arr missing or not a list of integers", false;
  auto resume = rec.get_bool("resume");
  if (!resume) return why = "field resume missing or not a boolean", false;
  d.resume = *resume;

  d.inv_arr.clear();
  std::set<int64_t> seen;
  size_t dropped = 0;
  for (int64_t item : *inv) {
    // Zero may repeat, while a real item counts once: with max_item 104, the list 0, 0, 5, 5, 200
    // keeps 0, 0, 5 and drops two.
    const bool valid = item >= 0 && item <= max_item && (item == 0 || seen.insert(item).second);
    if (!valid || d.inv_arr.size() >= kMaxInventory) {
      ++dropped;
      continue;
    }
    d.inv_arr.push_back(int(item));
  }
  while (d.inv_arr.size() < 2) d.inv_arr.insert(d.inv_arr.begin(), 0);
  // The size comparison also catches padding: a list holding only 7 becomes 0, 7 with nothing
  // dropped.
  if (dropped > 0 || d.inv_arr.size() != inv->size())
    log_warning("LoadGame: inventory list cleaned (" + std::to_string(dropped) + " entries dropped)");
  out = std::move(d);
  return true;
}

}  // namespace lk
