#include "host/io/data_dir.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace lk {

std::optional<std::string> sanitize_app_id(std::string_view app_id) {
  std::string id;
  for (char c : app_id) {
    bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    id += ok ? c : '_';
  }
  if (id.empty() || id == "." || id.find("..") != std::string::npos) return std::nullopt;
  return id;
}

namespace {

std::string without_trailing_slashes(std::string_view p) {
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  return std::string(p);
}

bool is_dir(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DataDirResult resolve_data_dir(std::string_view app_id, std::string_view override_path) {
  DataDirResult r;
  if (!override_path.empty()) {
    r.path = without_trailing_slashes(override_path);
    return r;
  }
  std::optional<std::string> id = sanitize_app_id(app_id);
  if (!id) {
    r.error = "unusable application id \"" + std::string(app_id) + "\"";
    return r;
  }
  // Relative XDG values are to be ignored; a relative base would move with the working folder.
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (xdg && xdg[0] == '/') {
    r.path = without_trailing_slashes(xdg) + "/" + *id;
    return r;
  }
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') {
    r.error = "neither XDG_DATA_HOME nor HOME is an absolute path";
    return r;
  }
  std::string base = without_trailing_slashes(home);
  if (base == "/") base.clear();
  r.path = base + "/.local/share/" + *id;
  return r;
}

std::string user_cache_dir(std::string_view name) {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && xdg[0] == '/') return without_trailing_slashes(xdg) + "/" + std::string(name);
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return {};
  std::string base = without_trailing_slashes(home);
  if (base == "/") base.clear();
  return base + "/.cache/" + std::string(name);
}

bool make_dirs(const std::string& path, std::string* error) {
  if (path.empty()) {
    if (error) *error = "empty path";
    return false;
  }
  size_t pos = 0;
  while (true) {
    pos = path.find('/', pos + 1);
    std::string part = path.substr(0, pos);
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
