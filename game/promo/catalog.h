// Reading the remote catalogues of the promotion area (pop-up games, house ads, the web
// completion list, the ad controller file) and fetching them. Everything here treats its input
// as hostile: the non-throwing, depth-limited parser, typed access with defaults, bounded
// indices, capped bodies, a timeout, and HTTP errors counted as failures.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/core/Global.h"

namespace lk {
class Scene;
class SceneNode;
class Behaviour;
}  // namespace lk

namespace lk::promo {

constexpr size_t kMaxJsonBytes = 1u << 20;
constexpr size_t kMaxPictureBytes = 2u << 20;
constexpr double kTimeoutSeconds = 15;
constexpr size_t kMaxRecords = 256;

bool contains(std::string_view text, std::string_view part);

// A JSON array of records (objects); nullopt when the text is not such an array. Members that
// are missing or not texts read as "". At most kMaxRecords records are kept.
std::optional<std::vector<Global::Popup_Game>> read_popup_games(std::string_view text);
std::optional<std::vector<Global::WebNames>> read_web_names(std::string_view text);

// A spreadsheet document ("sheets"[n]."properties"."title", "sheets"[n]."data"[0]."rowData"[r]
// ."values"[c]."userEnteredValue" whose first member holds the cell).
class SheetDoc {
 public:
  // False when the text is not a JSON object.
  bool parse(std::string_view text);
  size_t sheet_count() const;
  std::string title(size_t sheet) const;  // "" when missing
  // The cell's text (numbers and bools in their text form); nullopt when any step is missing.
  std::optional<std::string> cell(size_t sheet, size_t row, size_t col) const;
  bool has_row(size_t sheet, size_t row) const;
  // Rows 0 ... max_rows-1 (stop at the first missing row), each with cells 0 ... max_cells-1
  // (stop at the first missing cell).
  std::vector<std::vector<std::string>> rows(size_t sheet, size_t max_rows, size_t max_cells) const;

 private:
  const nlohmann::json* row_json(size_t sheet, size_t row) const;
  nlohmann::json doc_;
};

// Cell `c` of a row list, or "" when the row is shorter.
const std::string& cell_of(const std::vector<std::string>& row, size_t c);

// A configured address with the game folder filled in: "file://{game}/rest" becomes
// "file://" + the absolute, percent-encoded game folder + "/rest" (the folder is the scene's
// resource folder; a relative one is taken from the current directory). Other addresses are
// returned unchanged; nullopt when "{game}" is used and the scene has no game folder.
std::optional<std::string> configured_address(Scene& scene, const std::string& url);
std::optional<std::string> with_game_folder(const std::string& url, const std::string& game_dir);

// The one rule for addresses named inside a fetched catalogue (icons, pictures, further
// catalogues). `catalogue_url` is the address the catalogue was read from; it is a file://
// address only when it came from the configuration (fetch refuses file:// for anything else).
//   - http/https: accepted in canonical form; with `https_only` https alone.
//   - file:// or a relative path ("icons/a.png"): only when the catalogue itself is a file://
//     address, `https_only` is not set, and the file, resolved against the catalogue's folder,
//     lies inside that folder or below it (no "..", no encoded '/', no other host).
//   - anything else (other schemes, "//host/x", "/abs" paths, a relative path in a web
//     catalogue): nullopt.
std::optional<std::string> listed_address(std::string_view address, std::string_view catalogue_url,
                                          bool https_only = false);

// GET with the area's caps. `configured` addresses may be file:// (local catalogues shipped with
// the game, "{game}" expanded by configured_address); remote-supplied ones must be http/https,
// and with `https_only` https. `done` gets the body on a 2xx answer, nullopt on any failure
// (logged).
void fetch(Scene& scene, const std::string& url, bool configured, size_t max_bytes,
           std::function<void(std::optional<std::string>)> done, bool https_only = false);
// GET of an address named inside the catalogue read from `catalogue_url` (a configured address),
// checked by listed_address. When that catalogue came from the internet (an http/https address
// whose host is not on the local network), the request refuses hosts on the player's machine or
// network, also names resolving there. Remote-supplied addresses given to fetch do the same.
void fetch_listed(Scene& scene, const std::string& address, const std::string& catalogue_url, size_t max_bytes,
                  std::function<void(std::optional<std::string>)> done, bool https_only = false);

// Opens a link that came from a catalogue: absolute http/https only, through the platform's
// opener (which checks again); anything else is logged and ignored.
bool open_remote_link(Scene& scene, const std::string& link);

// Puts the picture resource `picture` on the node's sprite (the node keeps its drawn size, as
// an image in a laid-out screen does). Null nodes are ignored.
void show_picture(SceneNode* n, const std::string& picture);
// Sets the node's text when it has one.
void set_text(SceneNode* n, const std::string& text);
// Calls the operation `op` of the ad service behaviour "EMP_Script" on `service` (the
// controller's reference) now, or after `delay` seconds; logs when the service is absent.
void call_ad_service(SceneNode* service, const char* op, float delay = -1);

}  // namespace lk::promo
