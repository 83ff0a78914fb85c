/*
 * Works out per-user folders as plain strings and creates them on disk when asked.
 * resolve_data_dir takes the override or joins an XDG base folder with the sanitized id, and
 * user_cache_dir shares the same base lookup. ensure_data_dir adds the disk step by handing the
 * resolved path to make_dirs. A data folder that cannot be had is reported as text in the result's
 * error, with an empty path.
 */
#include "host/io/data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace lk {

std::optional<std::string> sanitize_app_id(std::string_view app_id) {
  std::string id;
  for (char c : app_id) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    id += ok ? c : '_';
  }
  // Checked after the replacement, so slashes are already gone: "a/b" has become "a_b" and passes,
  // while "a..b" is still rejected.
  if (id.empty() || id == "." || id.find("..") != std::string::npos) return std::nullopt;
  return id;
}

namespace {

std::string without_trailing_slashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return std::string(p);
}

// The base folder of an XDG kind: $<var> when it is absolute (a relative value is ignored, as it
// would move with the working folder), else $HOME<home_suffix>; none without an absolute HOME.
std::optional<std::string> xdg_base(const char* var, const char* home_suffix) {
  const char* xdg = std::getenv(var);
  if (xdg && xdg[0] == '/') return without_trailing_slashes(xdg);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return std::nullopt;
  std::string base = without_trailing_slashes(home);
  // With HOME set to "/", an empty base gives "/.local/share" instead of "//.local/share".
  if (base == "/") base.clear();
  return base + home_suffix;
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DataDirResult resolve_data_dir(std::string_view app_id, std::string_view override_path) {
  DataDirResult r;
  // An override wins before app_id is looked at, so an unusable id is no error here, and a
  // relative override stays relative.
  if (!override_path.empty()) {
    r.path = without_trailing_slashes(override_path);
    return r;
  }
  std::optional<std::string> id = sanitize_app_id(app_id);
  if (!id) {
    r.error = "unusable application id \"" + std::string(app_id) + "\"";
    return r;
  }
  if (std::optional<std::string> base = xdg_base("XDG_DATA_HOME", "/.local/share"))
    r.path = *base + "/" + *id;
  else
    r.error = "neither XDG_DATA_HOME nor HOME is an absolute path";
  return r;
}

std::string user_cache_dir(std::string_view name) {
  const std::optional<std::string> base = xdg_base("XDG_CACHE_HOME", "/.cache");
  return base ? *base + "/" + std::string(name) : std::string();
}

bool make_dirs(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "empty path";
    return false;
  }
  size_t pos = 0;
  while (true) {
    // Searching from pos + 1 skips a leading slash: "/a/b" yields "/a", then the whole path once
    // no further slash is found.
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
    // EEXIST is also what mkdir reports for a plain file of that name, hence the is_dir check
    // after the loop.
    if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      if (error) *error = "cannot create " + part + ": " + std::strerror(errno);
      return false;
    }
    if (pos == std::string::npos) break;
  }
  if (!is_dir(path)) {
    if (error) *error = path + " exists and is not a folder";
    return false;
  }
  return true;
}

DataDirResult ensure_data_dir(std::string_view app_id, std::string_view override_path) {
  DataDirResult r = resolve_data_dir(app_id, override_path);
  if (!r.ok()) return r;
  std::string error;
  if (!make_dirs(r.path, &error)) {
    r.error = error;
    r.path.clear();
  }
  return r;
}

}  // namespace lk
