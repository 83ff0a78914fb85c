#include "game/promo/catalog.h"

#include "host/io/http.h"
#include "host/io/json_safe.h"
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

std::string text_of(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "TRUE" : "FALSE";
  if (v.is_number_integer()) return std::to_string(v.get<int64_t>());
  if (v.is_number_unsigned()) return std::to_string(v.get<uint64_t>());
  if (v.is_number_float()) {
    const double d = v.get<double>();
    if (d == double(int64_t(d)) && d > -1e15 && d < 1e15) return std::to_string(int64_t(d));
    return std::to_string(d);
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
  return text_of(v.begin().value());
}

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
  static const std::string empty;
  return c < row.size() ? row[c] : empty;
}

void fetch(Scene& scene, const std::string& url, bool configured, size_t max_bytes,
           std::function<void(std::optional<std::string>)> done, bool https_only) {
  Platform* p = scene.platform();
  HttpService* http = p ? p->http() : nullptr;
  if (!http) {
    log_warning("promo: no HTTP service for " + url);
    if (done) done(std::nullopt);
    return;
  }
  HttpRequest req;
  req.url = url;
  req.timeout_s = kTimeoutSeconds;
  req.max_bytes = max_bytes;
  req.allow_file = configured && is_file_url(url);
  if (!configured) {
    std::optional<std::string> clean = sanitize_url(url);
    if (!clean || (https_only && clean->rfind("https:", 0) != 0)) {
      log_warning("promo: refused remote address \"" + url.substr(0, 200) + "\"");
      if (done) done(std::nullopt);
      return;
    }
    req.url = *clean;
  }
  http->get(std::move(req), [done = std::move(done), url](const HttpResponse& r) {
    if (!done) return;
    if (!r.ok()) {
      log_info("promo: " + url.substr(0, 200) + ": " + http_status_name(r.status) +
               (r.code ? " " + std::to_string(r.code) : std::string()));
      done(std::nullopt);
      return;
    }
    done(r.body);
  });
}

bool open_remote_link(Scene& scene, const std::string& link) {
  std::optional<std::string> clean = sanitize_url(link);
  Platform* p = scene.platform();
  if (!clean || !p) {
    log_warning("promo: link not opened: \"" + link.substr(0, 200) + "\"");
    return false;
  }
  return p->open_url(*clean);
}

void show_picture(SceneNode* n, const std::string& picture) {
  if (!n) return;
  n->add_sprite().picture = picture;
}

void set_text(SceneNode* n, const std::string& text) {
  if (Text* t = n ? n->text() : nullptr) t->text = text;
}

void call_ad_service(SceneNode* service, const char* op, float delay) {
  Behaviour* b = service ? service->get_behaviour("EMP_Script") : nullptr;
  if (!b) {
    log_warning(std::string("promo: no ad service (EMP_Script.") + op + ")");
    return;
  }
  if (delay < 0)
    Registry::instance().call(*b, op);
  else
    invoke_by_name(*b, op, delay);
}

}  // namespace lk::promo
