/*
 * Turns catalogue text into records and sheet cells, and decides which addresses may be requested
 * or opened. The readers go through a size-limited parse and give nullopt, false or empty text
 * instead of throwing. Both fetch and fetch_listed first settle the address, through
 * configured_address or listed_address, and then hand it to start_get, the one place that issues a
 * request. How far an address named in a catalogue may reach depends on where that catalogue came
 * from, so callers have to pass the catalogue's own address along. A refused or failed request
 * still calls `done`, with nullopt.
 */
#include "game/promo/catalog.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

#include "game/core/by_name.h"
#include "host/io/http.h"
#include "host/io/json_safe.h"
#include "host/io/net_address.h"
#include "host/io/url.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/registry.h"
#include "host/scene/scene.h"
#include "host/time/delayed.h"

namespace lk::promo {

using nlohmann::json;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

namespace {

std::optional<json> parse_array(std::string_view text) {
  JsonParseResult r = parse_json_limited(text, 16, kMaxJsonBytes);
  if (!r.ok() || !r.value.is_array()) return std::nullopt;
  return std::move(r.value);
}

// Nullopt means the text was no array, while "[]" gives an empty list, so callers can tell a bad
// answer from an empty one. Each element read yields one record, so positions in the result match
// positions in the array.
template <class T, class Fill>
std::optional<std::vector<T>> read_records(std::string_view text, Fill fill) {
  std::optional<json> arr = parse_array(text);
  if (!arr) return std::nullopt;
  std::vector<T> out;
  for (const json& rec : *arr) {
    if (out.size() >= kMaxRecords) break;
    T t;
    fill(rec, t);
    out.push_back(std::move(t));
  }
  return out;
}

// Gives a cell the text form that the rest of the code compares and shows: true becomes "TRUE",
// 3.0 becomes "3" and 3.5 stays "3.5". Null, arrays and objects become "".
std::string text_of(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "TRUE" : "FALSE";
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    // In range before the cast: a double past int64_t's range has no integer to be.
    if (d > -1e15 && d < 1e15 && d == double(int64_t(d))) return std::to_string(int64_t(d));
    // The shortest form that reads back the same ("3.5", not "3.500000"), as the JSON writer
    // prints it (without pulling the whole writer in).
    char buf[64];
    // to_chars writes no terminating zero, so the string is built from the returned end.
    const char* end = nlohmann::detail::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, size_t(end - buf));
  }
  return {};
}

}  // namespace

std::optional<std::vector<Global::Popup_Game>> read_popup_games(std::string_view text) {
  return read_records<Global::Popup_Game>(text, [](const json& r, Global::Popup_Game& g) {
    g.No = get_string(r, "No");
    g.Account = get_string(r, "Account");
    g.Name = get_string(r, "Name");
    g.Play_Type = get_string(r, "Play_Type");
    g.Gameurl = get_string(r, "Gameurl");
    g.IconUrl = get_string(r, "IconUrl");
  });
}

std::optional<std::vector<Global::WebNames>> read_web_names(std::string_view text) {
  return read_records<Global::WebNames>(text, [](const json& r, Global::WebNames& w) {
    w.gd_websites = get_string(r, "gd_websites");
    w.a4g_websites = get_string(r, "a4g_websites");
    w.adinplay_websites = get_string(r, "adinplay_websites");
    w.cpm_websites = get_string(r, "cpm_websites");
    w.others_ad = get_string(r, "others_ad");
  });
}

bool SheetDoc::parse(std::string_view text) {
  JsonParseResult r = parse_json_limited(text, 32, kMaxJsonBytes);
  if (!r.ok() || !r.value.is_object()) {
    // Drops the previous document, so that a failed parse cannot leave old sheets readable.
    doc_ = json();
    return false;
  }
  doc_ = std::move(r.value);
  return true;
}

size_t SheetDoc::sheet_count() const { return get_array(doc_, "sheets").size(); }

std::string SheetDoc::title(size_t sheet) const {
  const json& sheets = get_array(doc_, "sheets");
  if (sheet >= sheets.size()) return {};
  return get_string(get_object(sheets[sheet], "properties"), "title");
}

// The pointer leads into doc_ and holds only until the next parse. Only the first "data" block is
// read, and a row that is not an object counts as missing.
const json* SheetDoc::row_json(size_t sheet, size_t row) const {
  const json& sheets = get_array(doc_, "sheets");
  if (sheet >= sheets.size()) return nullptr;
  const json& data = get_array(sheets[sheet], "data");
  if (data.empty()) return nullptr;
  const json& rows = get_array(data[0], "rowData");
  if (row >= rows.size() || !rows[row].is_object()) return nullptr;
  return &rows[row];
}

bool SheetDoc::has_row(size_t sheet, size_t row) const { return row_json(sheet, row) != nullptr; }

std::optional<std::string> SheetDoc::cell(size_t sheet, size_t row, size_t col) const {
  const json* r = row_json(sheet, row);
  if (!r) return std::nullopt;
  const json& values = get_array(*r, "values");
  if (col >= values.size()) return std::nullopt;
  const json& v = get_object(values[col], "userEnteredValue");
  if (v.empty()) return std::nullopt;
  // Takes the first member whatever its key is, so {"numberValue": 3} reads as "3". A member with
  // no text form gives "", which differs from the nullopt of a missing cell.
  return text_of(v.begin().value());
}

// A row whose first cell is missing is still added, as an empty list, so list positions stay equal
// to sheet rows. Cells after a gap are lost: "a", missing, "c" gives just "a".
std::vector<std::vector<std::string>> SheetDoc::rows(size_t sheet, size_t max_rows, size_t max_cells) const {
  std::vector<std::vector<std::string>> out;
  for (size_t r = 0; r < max_rows && has_row(sheet, r); ++r) {
    std::vector<std::string> cells;
    for (size_t c = 0; c < max_cells; ++c) {
      std::optional<std::string> t = cell(sheet, r, c);
      if (!t) break;
      cells.push_back(std::move(*t));
    }
    out.push_back(std::move(cells));
  }
  return out;
}

const std::string& cell_of(const std::vector<std::string>& row, size_t c) {
  // Being static, it lets the function return a reference for a short row too. A reference to a
  // real cell lives only as long as the row.
  static const std::string empty;
  return c < row.size() ? row[c] : empty;
}

namespace {

// Only `s` is lowered, and only its ASCII letters, so the prefix must be given in lower case.
bool starts_with_ci(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = s[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// "/a/./b//c" -> "/a/b/c": the segments that name a file, so that folder containment is a
// plain prefix test ("..", decoded '/' and control bytes were already refused by file_url_path).
std::string normal_path(const std::string& path) {
  std::string out;
  size_t start = 0;
  // Runs up to and including size() so that the last segment is handled; start then becomes size()
  // + 1 and ends the loop. The root "/" has no segments and gives "".
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view seg(path.data() + start, end - start);
    if (!seg.empty() && seg != ".") {
      out += '/';
      out += seg;
    }
    start = end + 1;
  }
  return out;
}

// "/a/b/../c" -> "/a/c" for a folder that cannot be resolved on disk.
std::string lexical_path(const std::string& path) {
  std::vector<std::string_view> segs;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view seg(path.data() + start, end - start);
    if (seg == "..") {
      // A ".." at the root has nothing to remove and is dropped, so "/../a" gives "/a".
      if (!segs.empty()) segs.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segs.push_back(seg);
    }
    start = end + 1;
  }
  std::string out;
  for (std::string_view seg : segs) {
    out += '/';
    out += seg;
  }
  return out.empty() ? "/" : out;
}

std::string percent_encoded_path(std::string_view path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that bytes from 0x80 up give valid indices into the hex digits. Encoding goes
  // byte by byte: a space becomes "%20", and a '%' in a folder name becomes "%25".
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      out += char(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// A file address named in a local catalogue, accepted when it lies inside the catalogue's folder.
std::optional<std::string> file_inside(const std::string& candidate, const std::string& catalogue) {
  std::optional<std::string> path = file_url_path(candidate);
  std::optional<std::string> cat_path = file_url_path(catalogue);
  if (!path || !cat_path) return std::nullopt;
  std::string folder = normal_path(*cat_path);
  // For "/g/ads/list.json" the folder is "/g/ads/". The trailing '/' matters: without it
  // "/g/ads2/a.png" would pass the prefix test below.
  folder.resize(folder.rfind('/') + 1);  // keeps the trailing '/'
  const std::string file = normal_path(*path);
  // A folder shorter than two characters is the root itself, which would contain every file, so a
  // catalogue there can name none. The size test refuses the folder's own address.
  if (folder.size() < 2 || file.size() <= folder.size() || file.compare(0, folder.size(), folder) != 0)
    return std::nullopt;
  return sanitize_file_url(candidate);
}

// Without an HTTP service `done` runs before this returns, so callers must not count on a later
// call. The address is copied into the callback because it is needed for the log when the answer
// arrives.
void start_get(Scene& scene, const std::string& url, bool allow_file, bool public_only, size_t max_bytes,
               std::function<void(std::optional<std::string>)> done) {
  Platform* p = scene.platform();
  HttpService* http = p ? p->http() : nullptr;
  if (!http) {
    log_warning("promo: no HTTP service for " + loggable_url(url));
    if (done) done(std::nullopt);
    return;
  }
  HttpRequest req;
  req.url = url;
  req.timeout_s = kTimeoutSeconds;
  req.max_bytes = max_bytes;
  req.allow_file = allow_file;
  req.public_only = public_only;
  http->get(std::move(req), [done = std::move(done), url](const HttpResponse& r) {
    if (!done) return;
    if (!r.ok()) {
      log_info("promo: " + loggable_url(url) + ": " + http_status_name(r.status) +
               (r.code ? " " + std::to_string(r.code) : std::string()));
      done(std::nullopt);
      return;
    }
    done(r.body);
  });
}

// A catalogue read from a web address outside the player's network: what it names must not
// reach into that network. Local catalogues (files shipped with the game) and catalogues the
// configuration places on the local network (a maker's test server) name what they like.
bool from_internet(const std::string& catalogue) {
  // An empty address means the origin is not known and counts as the internet; a file address does
  // not. Below, an address without a readable host also takes the stricter answer.
  if (catalogue.empty() || is_file_url(catalogue)) return catalogue.empty();
  std::optional<std::string> clean = sanitize_url(catalogue);
  std::optional<std::string> host = clean ? url_host(*clean) : std::nullopt;
  return !host || !is_local_network_host(*host);
}

void refuse(const std::string& url, const std::function<void(std::optional<std::string>)>& done) {
  log_warning("promo: refused remote address \"" + loggable_url(url) + "\"");
  if (done) done(std::nullopt);
}

}  // namespace

std::optional<std::string> with_game_folder(const std::string& url, const std::string& game_dir) {
  static constexpr std::string_view kGame = "file://{game}/";
  if (url.compare(0, kGame.size(), kGame) != 0) return url;
  if (game_dir.empty()) return std::nullopt;
  std::string dir = game_dir;
  if (dir.front() != '/') {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return std::nullopt;
    dir = std::string(cwd) + "/" + dir;
  }
  // File addresses may not contain "..": the folder is given as its real path.
  if (char* real = realpath(dir.c_str(), nullptr)) {
    dir = real;
    // realpath allocated the buffer, so it is released here once copied.
    std::free(real);
  } else {
    dir = lexical_path(dir);
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // For the root the folder part is left empty, since the '/' that follows already stands for it.
  return "file://" + percent_encoded_path(dir == "/" ? "" : dir) + "/" + url.substr(kGame.size());
}

std::optional<std::string> configured_address(Scene& scene, const std::string& url) {
  return with_game_folder(url, scene.resources().base_dir);
}

std::optional<std::string> listed_address(std::string_view address, std::string_view catalogue_url, bool https_only) {
  if (address.empty() || address.size() > kMaxUrlLength) return std::nullopt;
  const std::string cat(catalogue_url);
  // Asking for https alone switches off both file addresses and relative paths. The sanitize test
  // here is also what allows the result to be dereferenced further down.
  const bool local_catalogue = !https_only && is_file_url(cat) && sanitize_file_url(cat).has_value();
  const size_t mark = address.find_first_of(":/?#");
  const bool has_scheme = mark != std::string_view::npos && address[mark] == ':';
  if (has_scheme && starts_with_ci(address, "file:")) {
    if (!local_catalogue) return std::nullopt;
    return file_inside(std::string(address), cat);
  }
  if (!has_scheme) {
    // A relative path: a file next to a local catalogue; never resolved against a web address.
    if (!local_catalogue || address.front() == '/') return std::nullopt;
    const std::string base = *sanitize_file_url(cat);
    return file_inside(base.substr(0, base.rfind('/') + 1) + std::string(address), cat);
  }
  std::optional<std::string> clean = sanitize_url(address);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test on
  // the cleaned address.
  if (!clean || (https_only && clean->rfind("https:", 0) != 0)) return std::nullopt;
  return clean;
}

void fetch(Scene& scene, const std::string& url, bool configured, size_t max_bytes,
           std::function<void(std::optional<std::string>)> done, bool https_only) {
  // A configured address may be a file or lie on the local network, and https_only has no effect
  // on it.
  if (configured) {
    std::optional<std::string> addr = configured_address(scene, url);
    if (!addr) {
      log_warning("promo: \"" + loggable_url(url) + "\" names the game folder, which is not known");
      if (done) done(std::nullopt);
      return;
    }
    return start_get(scene, *addr, is_file_url(*addr), false, max_bytes, std::move(done));
  }
  // The empty catalogue address makes file addresses and relative paths fail, as there is no
  // folder they could belong to.
  std::optional<std::string> clean = listed_address(url, {}, https_only);
  if (!clean) return refuse(url, done);
  start_get(scene, *clean, false, true, max_bytes, std::move(done));
}

void fetch_listed(Scene& scene, const std::string& address, const std::string& catalogue_url, size_t max_bytes,
                  std::function<void(std::optional<std::string>)> done, bool https_only) {
  // Expanded first, so that file addresses are compared with the real game folder. If that fails
  // the catalogue is empty, which refuses file addresses and limits requests to public hosts.
  const std::string cat = configured_address(scene, catalogue_url).value_or(std::string());
  std::optional<std::string> clean = listed_address(address, cat, https_only);
  if (!clean) return refuse(address, done);
  start_get(scene, *clean, is_file_url(*clean), from_internet(cat), max_bytes, std::move(done));
}

bool open_remote_link(Scene& scene, const std::string& link) {
  std::optional<std::string> clean = sanitize_url(link);
  Platform* p = scene.platform();
  if (!clean || !p) {
    log_warning("promo: link not opened: \"" + loggable_url(link) + "\"");
    return false;
  }
  // Passes on the cleaned form, not the text from the catalogue, so what was checked is what gets
  // opened.
  return p->open_url(*clean);
}

void show_picture(SceneNode* n, const std::string& picture) {
  if (!n) return;
  n->add_sprite().picture = picture;
}

void set_text(SceneNode* n, const std::string& text) {
  // A null node or one without text is ignored, so callers can pass a find_child result directly.
  if (Text* t = n ? n->text() : nullptr) t->text = text;
}

// A negative delay, the default, calls at once; 0 already takes the scheduled path. That path
// dereferences the behaviour, so its absence is tested and logged first.
void call_ad_service(SceneNode* service, const char* op, float delay) {
  Behaviour* b = behaviour_named(service, "EMP_Script");
  if (delay < 0)
    call_by_name(b, op, "promo");
  else if (!b)
    log_warning(std::string("promo: no ad service (EMP_Script.") + op + ")");
  else
    invoke_by_name(*b, op, delay);
}

}  // namespace lk::promo
