// The per-user folder where a game keeps its save file and downloads.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk {

// Application ids become folder names: characters outside [A-Za-z0-9._-] are replaced by '_'.
// nullopt for an empty id, ".", or an id containing "..".
std::optional<std::string> sanitize_app_id(std::string_view app_id);

struct DataDirResult {
  std::string path;   // absolute or as overridden, no trailing slash; empty on failure
  std::string error;  // why there is no folder
  bool ok() const { return error.empty(); }
};

// The folder for `app_id`: `override_path` when not empty (tests, --data-dir), otherwise
// $XDG_DATA_HOME/<id> when XDG_DATA_HOME is an absolute path, otherwise $HOME/.local/share/<id>.
// Does not touch the file system.
DataDirResult resolve_data_dir(std::string_view app_id, std::string_view override_path = {});
// resolve_data_dir, then creates the folder and missing parents (mode 0700) if needed.
DataDirResult ensure_data_dir(std::string_view app_id, std::string_view override_path = {});

// The per-user folder for caches of `name` (files that can be made again, kept apart from the
// saves): $XDG_CACHE_HOME/<name> when XDG_CACHE_HOME is an absolute path, otherwise
// $HOME/.cache/<name>; empty when neither is absolute. Does not touch the file system.
std::string user_cache_dir(std::string_view name);

// mkdir -p: creates `path` and its missing parents; true when it exists as a folder afterwards.
bool make_dirs(const std::string& path, std::string* error = nullptr);

}  // namespace lk
