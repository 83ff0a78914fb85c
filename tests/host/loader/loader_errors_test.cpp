// Bad scene files: each one is refused with a message that names its place, and nothing crashes.
#include <filesystem>
#include <fstream>

#include "host/render/font.h"
#include "loader_support.h"

namespace lk::test {
namespace {

// One bad scene with the error it must give. `what` goes into SCOPED_TRACE, so a failing entry is
// known by its text.
struct BadCase {
  const char* what;
  // File texts by their path in the game folder; scene.json is the root file, and the others are
  // reached through "include".
  Files files;
  // In order: the file blamed, the node path, the key inside that node, and a piece of the
  // message. Keys are dotted from the node down, with list positions in brackets, as in
  // animation.clips[0].tracks[0].target.
  ExpectedError expect;
  // Defaulted so that table entries can leave it out; the node limit case is the one that changes
  // it.
  LoadOptions options = {};
};

// Two siblings under the root, a door to bind to and a button that holds the binding. `binding` is
// pasted in as JSON text, and the three braces after it close LoaderButton, "behaviours" and the
// node, so it must be one complete value. Errors in it are expected at node "btn".
std::string door_button(const std::string& binding) {
  return scene_with(R"({"name": "door", "behaviours": {"LoaderDoor": {}}},
                       {"name": "btn", "behaviours": {"LoaderButton": {"on_click": )" +
                    binding + "}}}");
}

// A template "door" declared in ui/lib.json and used as "d1" in scene.json with `site_keys`.
Files door_from_lib(const std::string& door, const std::string& site_keys) {
  // `door` is a complete JSON object, but `site_keys` is a bare run of members without braces. It
  // follows a comma, so it must hold at least one. The include brings in the library's templates
  // and sits beside the use under the root.
  return {{"scene.json", scene_with(R"({"include": "ui/lib.json"}, {"use": "door", "name": "d1", )" + site_keys + "}")},
          {"ui/lib.json", R"({"templates": {"door": )" + door + R"(}, "root": {"name": "lib"}})"}};
}

// Node paths leave out the root's name: a child of the root is "a", its child "a/k", and the root
// itself "/". The name in the final tree counts: rooms/a.json calls its node "a", the include
// renames it to "Bg1", and the error is expected at "rooms/Bg1/k". Where an include or a template
// cannot be found there is no new node to name, so the error goes to the node that would have held
// it, such as "/" for the unknown template "lampp".
std::vector<BadCase> bad_cases() {
  // The door_from_lib entries rest on merging. Objects merge key by key, so the template's "colr"
  // survives beside the site's "sorting_order" and ui/lib.json is blamed. A behaviour list
  // replaces the template's behaviours, which leaves the site's own "lable" and blames scene.json.
  // Include paths start at the folder of the file that writes them: "missing.json" in rooms/a.json
  // becomes rooms/missing.json. "./a.json" is reduced to a.json, so the cycle is reported under
  // one spelling. In the division entry i starts at 0, so 1/i already fails at b0.
  std::vector<BadCase> cases = {
      {"unknown node key, with the close spelling suggested",
       {{"scene.json", scene_with(R"({"name": "a", "positon": [1, 2]})")}},
       {"scene.json", "a", "positon", "did you mean \"position\""}},
      {"wrong type of a node key",
       {{"scene.json", scene_with(R"({"name": "a", "active": "yes"})")}},
       {"scene.json", "a", "active", "expected bool, got string"}},
      {"unknown component key",
       {{"scene.json", scene_with(R"({"name": "a", "sprite": {"colour": "#ffffff"}})")}},
       {"scene.json", "a", "sprite.colour", "did you mean \"color\""}},
      {"colour components written as bytes",
       {{"scene.json", scene_with(R"({"name": "a", "sprite": {"color": [255, 128, 0], "shape": {"kind": "rect"}}})")}},
       {"scene.json", "a", "sprite.color", "colour components lie in 0 ... 1, got 255 (write \"#rrggbb\""}},
      {"unknown shape kind lists the kinds",
       {{"scene.json", scene_with(R"({"name": "a", "sprite": {"shape": {"kind": "circle"}}})")}},
       {"scene.json", "a", "sprite.shape.kind", "valid: none, rect, ellipse"}},
      {"unknown behaviour class lists the registered ones",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderDor": {}}})")}},
       {"scene.json", "a", "behaviours.LoaderDor", "did you mean \"LoaderDoor\""}},
      {"list form without a type",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": [{"label": "x"}]})")}},
       {"scene.json", "a", "behaviours[0]", "\"type\""}},
      {"unknown behaviour field lists the fields",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": [{"type": "LoaderDoor", "lable": "x"}]})")}},
       {"scene.json", "a", "behaviours.LoaderDoor.lable", "valid: label, speed, val, open, cells, button"}},
      {"behaviour field of the wrong type",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderDoor": {"speed": "fast"}}})")}},
       {"scene.json", "a", "behaviours.LoaderDoor.speed", "expected number, got string"}},
      {"unknown operation lists the operations",
       {{"scene.json", door_button(R"({"node": "door", "behaviour": "LoaderDoor", "operation": "opne_fun"})")}},
       {"scene.json", "btn", "behaviours.LoaderButton.on_click", "valid: open_fun, take"}},
      {"binding to an operation that takes arguments",
       {{"scene.json", door_button(R"({"node": "door", "behaviour": "LoaderDoor", "operation": "take"})")}},
       {"scene.json", "btn", "behaviours.LoaderButton.on_click", "takes arguments"}},
      {"binding to a node without that behaviour",
       {{"scene.json", door_button(R"({"node": "btn", "behaviour": "LoaderDoor", "operation": "open_fun"})")}},
       {"scene.json", "btn", "behaviours.LoaderButton.on_click", "has no LoaderDoor behaviour (it has: LoaderButton)"}},
      {"binding with an unknown key",
       {{"scene.json", door_button(R"({"node": "door", "behaviour": "LoaderDoor", "op": "open_fun"})")}},
       {"scene.json", "btn", "behaviours.LoaderButton.on_click", "unknown key \"op\""}},
      {"reference to a missing node names the nearest node and its children",
       {{"scene.json", scene_with(R"({"name": "a", "children": [{"name": "kid"}],
                                      "behaviours": {"LoaderButton": {"target": "./kid/grandkid"}}})")}},
       {"scene.json", "a", "behaviours.LoaderButton.target", "\"a/kid\" has no child \"grandkid\""}},
      {"absolute reference to a missing node",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderButton": {"target": "/nowhere"}}})")}},
       {"scene.json", "a", "behaviours.LoaderButton.target", "\"/\" has no child \"nowhere\""}},
      {"reference that climbs above the root",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderButton": {"target": "../../x"}}})")}},
       {"scene.json", "a", "behaviours.LoaderButton.target", "climbs above the scene root"}},
      {"behaviour reference to a node without the class",
       {{"scene.json", scene_with(R"({"name": "a", "behaviours": {"LoaderDoor": {"button": "."}}})")}},
       {"scene.json", "a", "behaviours.LoaderDoor.button", "no behaviour of the required class"}},
      {"missing include names the chain",
       {{"scene.json", scene_with(R"({"include": "rooms/a.json"})")},
        {"rooms/a.json", R"({"name": "a", "children": [{"include": "missing.json"}]})"}},
       {"rooms/a.json", "a", "include",
        "cannot read \"rooms/missing.json\" (included by scene.json -> rooms/a.json -> rooms/missing.json)"}},
      {"include cycle",
       {{"scene.json", scene_with(R"({"include": "a.json"})")},
        {"a.json", R"({"name": "a", "children": [{"include": "b.json"}]})"},
        {"b.json", R"({"name": "b", "children": [{"include": "./a.json"}]})"}},
       {"b.json", "a/b", "include", "include cycle: scene.json -> a.json -> b.json -> a.json"}},
      {"include outside the game folder",
       {{"scene.json", scene_with(R"({"include": "../secret.json"})")}},
       {"scene.json", "/", "include", "outside the game folder"}},
      {"absolute include path",
       {{"scene.json", scene_with(R"({"include": "/etc/passwd"})")}},
       {"scene.json", "/", "include", "absolute paths are not allowed"}},
      {"malformed JSON in an included file, with line and column",
       {{"scene.json", scene_with(R"({"include": "bad.json"})")},
        {"bad.json", "{\n  \"name\": \"x\",\n  \"tag\": \"y\",,\n}"}},
       {"bad.json", "", "", "syntax error"}},
      {"an error in an included file names that file and the full node path",
       {{"scene.json", scene_with(R"({"name": "rooms", "children": [{"include": "rooms/a.json", "name": "Bg1"}]})")},
        {"rooms/a.json", R"({"name": "a", "children": [{"name": "k", "bogus": 1}]})"}},
       {"rooms/a.json", "rooms/Bg1/k", "bogus", "unknown key"}},
      {"a bad key written at the use site names the use site's file",
       {{"scene.json", scene_with(R"({"include": "lib.json"}, {"include": "a.json"})")},
        {"a.json", R"({"name": "a", "children": [{"use": "lamp", "positon": [1, 2]}]})"},
        {"lib.json", R"({"templates": {"lamp": {"sprite": {"color": "#fff"}}}, "root": {"name": "lib"}})"}},
       {"a.json", "a/lamp", "positon", "did you mean \"position\""}},
      {"a bad key inside a template names the template's file",
       {{"scene.json", scene_with(R"({"include": "lib.json"}, {"use": "lamp", "name": "l2"})")},
        {"lib.json", R"({"templates": {"lamp": {"sprite": {"colr": "#fff"}}}, "root": {"name": "lib"}})"}},
       {"lib.json", "l2", "sprite.colr", "did you mean \"color\""}},
      // Fields merged from a template and its use site are blamed on the file that wrote them.
      {"a typo in the template's sprite, the use site overriding another sprite key",
       door_from_lib(R"({"sprite": {"colr": "#ffffff"}})", R"("sprite": {"sorting_order": 5})"),
       {"ui/lib.json", "d1", "sprite.colr", "did you mean \"color\""}},
      {"a typo in the template's behaviour, the use site setting another field",
       door_from_lib(R"({"behaviours": {"LoaderDoor": {"lable": "x"}}})",
                     R"("behaviours": {"LoaderDoor": {"val": 2}})"),
       {"ui/lib.json", "d1", "behaviours.LoaderDoor.lable", "unknown field of LoaderDoor"}},
      {"a typo in the use site's behaviour list, which replaces the template's behaviours",
       door_from_lib(R"({"behaviours": {"LoaderDoor": {"lable": "x"}}})",
                     R"("behaviours": [{"type": "LoaderDoor", "lable": "y"}])"),
       {"scene.json", "d1", "behaviours.LoaderDoor.lable", "unknown field of LoaderDoor"}},
      {"an unknown picture written at the use site",
       door_from_lib(R"({"sprite": {"sorting_order": 1}})", R"("sprite": {"picture": "nope"})"),
       {"scene.json", "d1", "sprite.picture", "unknown picture \"nope\""}},
      {"an unknown font written at the use site",
       door_from_lib(R"({"text": {"text": "Open"}})", R"("text": {"font": "nope"})"),
       {"scene.json", "d1", "text.font", "unknown font \"nope\""}},
      {"an unknown sound written in the template",
       door_from_lib(R"({"audio": {"clip": "nope"}})", R"("audio": {"volume": 0.5})"),
       {"ui/lib.json", "d1", "audio.clip", "unknown sound \"nope\""}},
      {"an animation target written at the use site",
       door_from_lib(R"({"animation": {"clips": [{"name": "a", "length": 1, "tracks": [{"property": "alpha"}]}]}})",
                     R"("animation": {"clips": [{"name": "b", "length": 1, "tracks": [{"target": "nope"}]}]})"),
       {"scene.json", "d1", "animation.clips[0].tracks[0].target", "has no child \"nope\""}},
      {"unknown template",
       {{"scene.json", scene_with(R"({"use": "lampp"})", R"("templates": {"lamp": {}})")}},
       {"scene.json", "/", "use", "did you mean \"lamp\""}},
      {"template cycle",
       {{"scene.json",
         scene_with(R"({"use": "a"})", R"("templates": {"a": {"children": [{"use": "b"}]}, "b": {"use": "a"}})")}},
       {"scene.json", "a", "use", "template cycle: scene.json -> template \"a\" -> template \"b\" -> template \"a\""}},
      {"negative repeat count",
       {{"scene.json", scene_with(R"({"repeat": {"count": -1}, "node": {"name": "b{i}"}})")}},
       {"scene.json", "/", "children.repeat", "repeat count must be a whole number"}},
      {"repeat of children with \"value\"",
       {{"scene.json", scene_with(R"({"repeat": {"count": 2}, "value": {"name": "b{i}"}})")}},
       {"scene.json", "/", "children.repeat", "takes \"node\""}},
      {"repeat with both count and values",
       {{"scene.json", scene_with(R"({"repeat": {"count": 2, "values": [1]}, "node": {}})")}},
       {"scene.json", "/", "children.repeat", "either \"count\" or \"values\""}},
      {"unknown variable in a repeat",
       {{"scene.json", scene_with(R"({"repeat": {"count": 2}, "node": {"name": "b{j}"}})")}},
       {"scene.json", "/", "name", "unknown name \"j\" (known here: i)"}},
      {"formula dividing by zero",
       {{"scene.json", scene_with(R"({"repeat": {"count": 2}, "node": {"name": "b{i}", "position": ["={1/i}", 0]}})")}},
       {"scene.json", "b0", "position", "division by zero"}},
      {"key written twice",
       {{"scene.json", scene_with(R"({"name": "a", "tag": "x", "tag": "y"})")}},
       {"scene.json", "", "tag", "written twice"}},
      {"unknown picture",
       {{"scene.json", scene_with(R"({"name": "a", "sprite": {"picture": "dor"}})",
                                  R"("resources": {"pictures": {"door": "art/door.png"}})")}},
       {"scene.json", "a", "sprite.picture", "unknown picture \"dor\" (did you mean \"door\"?)"}},
      {"unknown sound",
       {{"scene.json", scene_with(R"({"name": "a", "audio": {"clip": "Clk_snd"}})")}},
       {"scene.json", "a", "audio.clip", "unknown sound \"Clk_snd\""}},
      {"resource file outside the game folder",
       {{"scene.json", scene_with("", R"("resources": {"sounds": {"s": {"file": "../../x.ogg"}}})")}},
       {"scene.json", "", "resources.sounds.s.file", "outside the game folder"}},
      {"node name with a slash",
       {{"scene.json", scene_with(R"({"name": "a/b"})")}},
       {"scene.json", "/", "name", "cannot contain \"/\""}},
      {"unknown top-level key",
       {{"scene.json", R"({"root": {}, "tempaltes": {}})"}},
       {"scene.json", "", "tempaltes", "did you mean \"templates\""}},
      {"root file without root",
       {{"scene.json", R"({"game": {"title": "x"}})"}},
       {"scene.json", "", "root", "no \"root\" node"}},
      {"game section only in the root file",
       {{"scene.json", scene_with(R"({"include": "a.json"})")}, {"a.json", R"({"game": {}, "root": {}})"}},
       {"a.json", "", "game", "only the root file"}},
      {"a list where a node belongs",
       {{"scene.json", scene_with("[1, 2]")}},
       {"scene.json", "/", "", "a node is an object, not array"}},
      {"root that is not an object",
       {{"scene.json", "[1, 2, 3]"}},
       {"scene.json", "", "", "holds an object, not array"}},
      {"empty file", {{"scene.json", ""}}, {"scene.json", "", "", "syntax error"}},
      {"nesting too deep",
       {{"scene.json", std::string(100, '[') + std::string(100, ']')}},
       {"scene.json", "", "", "nested deeper than 64 levels"}},
      // A quote in a comment is no string: the brackets after it still count (a file like this
      // once overflowed the parser's stack).
      {"nesting too deep after a line comment with a quote",
       {{"scene.json", "// a \"\n{\"a\": " + std::string(100000, '[') + "\"\n"}},
       {"scene.json", "", "", "nested deeper than 64 levels"}},
      {"nesting too deep after a block comment with a quote",
       {{"scene.json", "/* \" */ {\"a\": " + std::string(100000, '[') + "\"\n"}},
       {"scene.json", "", "", "nested deeper than 64 levels"}},
      {"nesting too deep after a comment in a string",
       {{"scene.json", "{\"a\": \"// not a comment\", \"b\": " + std::string(100000, '[')}},
       {"scene.json", "", "", "nested deeper than 64 levels"}},
  };
  // Kept out of the table because it needs its own options. Fully expanded, this would be 1000
  // nodes with 1000 children each, 1,001,000 in all, so the limit has to act during the expansion
  // and not on the finished tree.
  BadCase many{"runaway repeat stops at the node limit",
               {{"scene.json", scene_with(R"({"repeat": {"count": 1000}, "node": {"children": [
                                               {"repeat": {"count": 1000}, "node": {}}]}})")}},
               {"scene.json", "", "children", "more than 5000 nodes"}};
  // The expected message quotes this number, so the two must change together.
  many.options.max_nodes = 5000;
  cases.push_back(std::move(many));
  return cases;
}

// Runs the whole table through load_files. The match is on one expected error per entry; further
// errors from the same file do not fail the test.
TEST(LoaderErrors, EachBadFileIsReportedAtItsPlace) {
  for (const BadCase& c : bad_cases()) {
    SCOPED_TRACE(c.what);
    // A new scene for each entry, so that nodes left by a failed load cannot reach the next one.
    Scene scene;
    const LoadResult r = load_files(scene, c.files, c.options);
    // EXPECT and not ASSERT, so that one wrong entry does not hide the results of those after it.
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(has_error(r, c.expect));
  }
}

TEST(LoaderErrors, MalformedJsonGivesLineAndColumn) {
  // Line 3 holds a second comma at column 17.
  const Files files = {{"scene.json", "{\n  \"root\": {\n    \"name\": \"x\",,\n    \"tag\": \"t\"\n  }\n}\n"}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  // ASSERT, because errors[0] is read next; an empty list would make that undefined. One mistake
  // must also give one error, without follow-ups.
  ASSERT_EQ(r.errors.size(), 1u) << r.error_text();
  EXPECT_EQ(r.errors[0].line, 3);
  // Columns count from 1: four spaces, "name" with its quotes in 5 to 10, the colon in 11, a
  // space, "x" in 13 to 15, the first comma in 16 and the stray one in 17.
  EXPECT_EQ(r.errors[0].column, 17);
  // rfind with position 0 is a prefix test: the place and the kind of error are fixed, while the
  // wording that follows stays free.
  EXPECT_EQ(r.errors[0].to_string().rfind("scene.json:3:17: syntax error", 0), 0u) << r.errors[0].to_string();
  EXPECT_EQ(r.errors[0].message.find("json.exception"), std::string::npos) << "the library's prefix is dropped";

  Scene scene2;
  const LoadResult eof = load_files(scene2, {{"scene.json", "{\n  \"root\": {\n"}});
  ASSERT_FALSE(eof.ok);
  EXPECT_EQ(eof.errors[0].line, 3) << "an unexpected end is reported where the text ends";

  // A key written twice is placed at its second writing, in the fast reader's texts and in the
  // others (here a non-ASCII name).
  for (const char* name : {"door", "d\xc3\xb6r"}) {
    SCOPED_TRACE(name);
    Scene scene3;
    const LoadResult twice = load_files(scene3, {{"scene.json", scene_with(std::string(R"({"name": "a"},
      {"name": ")") + name + R"(", "position": [1, 2], "position": [3, 4]})")}});
    ASSERT_EQ(twice.errors.size(), 1u) << twice.error_text();
    // Column 44 is the opening quote of the second "position": six spaces, the name member up to
    // its comma in 22, the first "position" from 24 to 33, and its value with the comma up to 42.
    // The line is 2 because the text has one newline before it, so scene_with must add none in
    // front of the children.
    EXPECT_EQ(twice.errors[0].to_string(), "scene.json:2:44: position: the key is written twice in one object");
  }
}

TEST(LoaderErrors, AllProblemsOfAFileAreCollected) {
  // One mistake of each kind, in separate children: an unknown key, an unknown class, a reference
  // to a missing node and an unreadable include. None of them may stop the loader from reaching
  // the next.
  const Files files = {{"scene.json", scene_with(R"(
      {"name": "a", "colour": 1},
      {"name": "b", "behaviours": {"Nope": {}}},
      {"name": "c", "behaviours": {"LoaderButton": {"target": "./missing"}}},
      {"include": "gone.json"})")}};
  Scene scene;
  const LoadResult r = load_files(scene, files);
  EXPECT_FALSE(r.ok);
  // Exactly four, so no mistake may cause a second message elsewhere.
  EXPECT_EQ(r.errors.size(), 4u) << r.error_text();
  EXPECT_TRUE(has_error(r, {"scene.json", "a", "colour", "unknown key"}));
  EXPECT_TRUE(has_error(r, {"scene.json", "b", "behaviours.Nope", "unknown behaviour class"}));
  EXPECT_TRUE(has_error(r, {"scene.json", "c", "behaviours.LoaderButton.target", "no node at \"./missing\""}));
  EXPECT_TRUE(has_error(r, {"scene.json", "/", "include", "cannot read \"gone.json\""}));
  // Node "c" holds the bad reference and is still in the tree. A failed load can thus leave a
  // partly built scene behind, so callers have to look at r.ok and not at whether nodes are there.
  EXPECT_NE(scene.find("c"), nullptr) << "the rest of the tree is still built";
}

TEST(LoaderErrors, ErrorCountIsCapped) {
  std::string children;
  // Fifty children with one unknown key each, hence fifty errors. The comma goes before every
  // child but the first, as JSON allows none at the end.
  for (int i = 0; i < 50; ++i) children += std::string(i ? "," : "") + R"({"bad": 1})";
  LoadOptions opt;
  opt.max_errors = 10;
  Scene scene;
  const LoadResult r = load_files(scene, {{"scene.json", scene_with(children)}}, opt);
  // The cap of 10 counts real errors; a closing summary comes on top, which makes 11.
  ASSERT_EQ(r.errors.size(), 11u);
  // 50 found less 10 kept leaves 40.
  EXPECT_EQ(r.errors.back().message, "40 more errors are not shown");
}

TEST(LoaderErrors, DeclaredFontsMustBeFontFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(::testing::TempDir()) / "loader_fonts";
  // Clears what an interrupted run may have left. Without this, copy_file below would throw on an
  // existing real.ttf, as it does not overwrite by default.
  fs::remove_all(dir);
  fs::create_directories(dir / "fonts");
  // The length is given because the literal starts with a zero byte; without it the string would
  // end there and the file would be empty. No error is expected for this file although it holds no
  // usable font, so the check goes by the leading bytes. Each stream here is a temporary, closed
  // at the end of its statement, so the contents are on disk before the load.
  std::ofstream(dir / "fonts/tagged.ttf", std::ios::binary) << std::string("\0\1\0\0rest", 8);
  std::ofstream(dir / "fonts/note.ttf") << "not a font";
  // Two bytes, fewer than the four-byte tag a font file starts with, so the check must cope with a
  // short read.
  std::ofstream(dir / "fonts/short.otf") << "OT";
  // The system font may be missing on the machine running the tests. The scene text names real.ttf
  // either way, so this decides how many errors are expected below.
  const bool real = fs::exists(kSystemDefaultFont);
  if (real) fs::copy_file(kSystemDefaultFont, dir / "fonts/real.ttf");
  LoadOptions opt;
  // A scene given as text has no folder of its own; the relative font paths are looked up from
  // here.
  opt.game_dir = dir.string();
  Scene scene;
  // script.ttf is never written, so it stands for the missing file. The text node also uses that
  // font, which is declared though unreadable, and the count below leaves no room for an extra
  // error at the node.
  const LoadResult r = load_scene_from_string(scene, R"({"resources": {"fonts": {"tagged": "fonts/tagged.ttf",
      "real": "fonts/real.ttf", "script": "fonts/script.ttf", "note": "fonts/note.ttf", "short": "fonts/short.otf"}},
      "root": {"name": "Canvas", "children": [{"name": "t", "text": {"text": "Hi", "font": "script"}}]}})",
                                              "scene.json", opt);
  for (const char* bad : {"script", "note", "short"})
    EXPECT_TRUE(has_error(r, {"scene.json", "", std::string("resources.fonts.") + bad + ".file",
                              "(missing, or not a TrueType or OpenType font)"}));
  // The same key must also give the path that could not be read, so the message has to carry both
  // pieces: the count allows one error for "script".
  EXPECT_TRUE(has_error(r, {"", "", "resources.fonts.script.file", "cannot read \"fonts/script.ttf\""}));
  // The three bad fonts are script, note and short; without a system font, real.ttf is missing too
  // and makes the fourth.
  EXPECT_EQ(r.errors.size(), real ? 3u : 4u) << r.error_text();
  fs::remove_all(dir);
}

TEST(LoaderErrors, MissingRootFileOnDisk) {
  Scene scene;
  // The folder does not exist either. The error is still expected under the bare file name, not
  // the full path.
  const LoadResult r = load_scene(scene, "/nonexistent-folder/scene.json");
  ASSERT_FALSE(r.ok);
  EXPECT_TRUE(has_error(r, {"scene.json", "", "", "cannot read the scene file"}));
}

}  // namespace
}  // namespace lk::test
