// Scene loader: builds a scene tree from JSON scene files (format: docs/scene-format.md).
//
// load_scene reads the root file, follows its includes, expands templates and repeats, registers
// the declared pictures (with their pixel size), sounds and fonts, builds the node tree under
// scene.root() (the root file's root node becomes the scene root itself), reads behaviour fields
// through the registry and, once the whole tree exists, resolves node references and checks
// operation bindings. It never calls scene.start(); the caller does, and only when the result is
// ok: after errors the tree may be partly built.
//
// Every problem is collected (the loader does not stop at the first) with its file, node path and
// field; malformed JSON and keys written twice also carry a line and column. Files are named
// relative to the game folder, and no scene file can reach a file outside that folder.
#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

class Scene;

// The inline namespace gives these types their own link names, so that other lk::Load* types
// (the save store has a LoadResult too) cannot silently clash with them; a file that includes
// both headers must then say which one it means.
inline namespace scene_files {

struct LoadError {
  std::string file;       // relative to the game folder
  std::string node_path;  // "/" for the scene root, "rooms/Bg1/door" below it; empty outside the tree
  std::string field;      // "sprite.color", "behaviours.Door.target", "resources.pictures.bg1", ...
  std::string message;
  int line = 0, column = 0;  // 1-based; 0 when unknown
  // "file:line:column: node "path": field: message", leaving out the parts that are empty.
  std::string to_string() const;
};

// The "game" section of the root file.
struct GameInfo {
  std::string title;
  std::string application_id;
  nlohmann::json settings = nlohmann::json::object();  // free-form, read by the game
};

struct LoadResult {
  bool ok = false;
  std::vector<LoadError> errors;
  GameInfo game;
  size_t node_count = 0;           // nodes created, the scene root included
  std::vector<std::string> files;  // the scene files read, relative to the game folder
  std::string error_text() const;  // every error's to_string(), one per line
};

struct LoadOptions {
  // The game folder. Empty: the folder of the root file (load_scene) or the current folder
  // (load_scene_from_string). Resources().base_dir is set to it.
  std::string game_dir;
  // Reads a scene file given by its path relative to the game folder; false when it cannot.
  // Unset: the file is read from disk under game_dir. Tests and fuzzers give in-memory files.
  std::function<bool(const std::string& path, std::string& text)> read_file;
  // false: resource files are not looked at (pictures keep a 0 x 0 pixel size, font files are
  // not checked).
  bool read_picture_sizes = true;
  int max_json_depth = 64;    // nesting of arrays and objects in one file
  int max_tree_depth = 256;   // node nesting across includes and templates
  size_t max_nodes = 200000;  // guards against runaway repeats
  size_t max_file_bytes = 16u << 20;
  size_t max_errors = 500;  // further errors are counted in one last message
};

// `scene` must not have started (that is an error). `root_file` is a path on disk; with
// options.game_dir set it may also be relative to that folder.
LoadResult load_scene(Scene& scene, const std::string& root_file, const LoadOptions& options = {});
// The root file given as text; `virtual_path` names it (relative to the game folder) in messages
// and for its includes.
LoadResult load_scene_from_string(Scene& scene, std::string_view json, const std::string& virtual_path,
                                  const LoadOptions& options = {});

}  // namespace scene_files
}  // namespace lk
