// Resources and the game section of scene files.
#include <cstdio>
#include <cstring>

#include "host/scene/loader_impl.h"
#include "host/scene/scene.h"

namespace lk::loader_detail {

namespace {

// Stands in for a definition written as a plain string, so the same reader code works for both
// forms and the optional fields keep their defaults.
const json kEmpty = json::object();

// True when the file starts as a TrueType or OpenType font (or a collection of them) does: a
// font that cannot be read is only noticed in play, where its texts are not drawn.
bool font_file_readable(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char tag[4];
  // A file of fewer than four bytes fails here. The result is kept in a variable so that the file
  // is closed on both outcomes.
  const bool read = std::fread(tag, 1, sizeof tag, f) == sizeof tag;
  std::fclose(f);
  if (!read) return false;
  // Compared by memcmp over exactly four bytes, because some of the tags contain zero bytes, at
  // which a string comparison would stop.
  for (const char* known : {"\0\1\0\0", "true", "OTTO", "ttcf", "1\0\0\0"})
    if (std::memcmp(tag, known, sizeof tag) == 0) return true;
  return false;
}

// Takes the path from the short form ("door.png") or from the "file" key, and normalizes it into
// `out`. On false the error has been reported and the caller must not declare the resource.
bool file_path(ObjectReader& r, const json& def, std::string& out) {
  std::string raw;
  bool given = false;
  if (def.is_string())
    raw = def.get<std::string>(), given = true;
  else
    given = r.field("file", raw);
  if (!given) return r.error("file", "a resource needs a \"file\""), false;
  std::string why;
  if (!normalize_game_path(raw, out, why)) return r.error("file", "bad path \"" + raw + "\": " + why), false;
  return true;
}

}  // namespace

// run() calls this for the root file only. The title, id and settings go into the result, while
// the canvas values are written straight to the scene's viewport.
void Loader::read_game(const json& v, const std::string& file, GameInfo& game) {
  PlaceSink sink(*this, {file, ""});
  ObjectReader r(v, sink, "game");
  r.field("title", game.title);
  r.field("application_id", game.application_id);
  if (const json* s = r.find("settings")) {
    if (s->is_object())
      game.settings = *s;
    else
      r.error("settings", std::string("expected an object, got ") + s->type_name());
  }
  if (const json* c = r.find("canvas")) {
    ObjectReader cr(*c, sink, "game.canvas");
    Vec2 ref;
    if (cr.field("reference", ref)) {
      // Both sides must be above zero; otherwise the viewport keeps the reference it had.
      if (ref.x > 0 && ref.y > 0)
        scene_.viewport().reference = ref;
      else
        cr.error("reference", "the reference size must be positive");
    }
    float match = 0;
    if (cr.field("match", match)) {
      // Both ends are allowed: 0, 0.5 and 1 are taken, while 1.2 is reported and leaves the
      // viewport unchanged.
      if (match >= 0 && match <= 1)
        scene_.viewport().match = match;
      else
        cr.error("match", "must lie in 0 ... 1");
    }
    cr.finish();
  }
  r.finish();
}

// Adds the declared resources to the scene's tables, which nodes refer to by name. The three
// sections follow the same pattern: read and check the definition, compare it with an earlier one
// of the same name, then add it. A faulty definition is skipped without stopping the rest.
void Loader::read_resources(const json& v, const std::string& file) {
  PlaceSink sink(*this, {file, ""});
  ObjectReader top(v, sink, "resources");
  Resources& res = scene_.resources();
  if (const json* pics = top.find("pictures")) {
    if (!pics->is_object())
      top.error("pictures", "expected an object of named pictures");
    else
      for (const auto& [name, def] : pics->items()) {
        ObjectReader r(def.is_string() ? kEmpty : def, sink, "resources.pictures." + name);
        PictureInfo p;
        p.name = name;
        const bool ok = file_path(r, def, p.file);
        // Reported here, but the remaining keys are still read before the picture is dropped
        // below.
        if (r.field("ppu", p.pixels_per_unit) && !(p.pixels_per_unit > 0)) r.error("ppu", "must be above 0");
        r.field("pivot", p.pivot);
        r.finish();
        if (!ok || !(p.pixels_per_unit > 0)) continue;
        // Repeating an identical declaration is allowed and keeps the first one; a differing file,
        // scale or pivot is an error. The pixel size is not compared, as it is read from the file
        // only afterwards.
        if (const PictureInfo* old = res.picture(name)) {
          if (old->file != p.file || old->pixels_per_unit != p.pixels_per_unit || !(old->pivot == p.pivot))
            r.error("file", "a different picture of this name is declared already");
          continue;
        }
        // An unreadable size is an error, yet the picture is still added, so the sprites that use
        // it do not also report an unknown picture.
        if (opt_.read_picture_sizes && !read_image_size_file(res.resolve(p.file), p.width, p.height))
          r.error("file", "cannot read the pixel size of \"" + p.file + "\" (missing, or not a PNG or JPEG)");
        res.add_picture(std::move(p));
      }
  }
  if (const json* sounds = top.find("sounds")) {
    if (!sounds->is_object())
      top.error("sounds", "expected an object of named sounds");
    else
      for (const auto& [name, def] : sounds->items()) {
        ObjectReader r(def.is_string() ? kEmpty : def, sink, "resources.sounds." + name);
        SoundInfo s;
        s.name = name;
        const bool ok = file_path(r, def, s.file);
        r.field("volume", s.volume);
        r.field("loop", s.loop);
        r.finish();
        if (!ok) continue;
        // As with pictures, an equal repeat is silent, and the first declaration stays in force
        // when they differ.
        if (const SoundInfo* old = res.sound(name)) {
          if (old->file != s.file || old->volume != s.volume || old->loop != s.loop)
            r.error("file", "a different sound of this name is declared already");
          continue;
        }
        res.add_sound(std::move(s));
      }
  }
  if (const json* fonts = top.find("fonts")) {
    if (!fonts->is_object())
      top.error("fonts", "expected an object of named fonts");
    else
      for (const auto& [name, def] : fonts->items()) {
        ObjectReader r(def.is_string() ? kEmpty : def, sink, "resources.fonts." + name);
        FontInfo f;
        f.name = name;
        const bool ok = file_path(r, def, f.file);
        r.finish();
        if (!ok) continue;
        // The file is all that a font declares besides its name, so it alone decides whether a
        // repeat conflicts.
        if (const FontInfo* old = res.font(name)) {
          if (old->file != f.file) r.error("file", "a different font of this name is declared already");
          continue;
        }
        // The option for picture sizes also turns this check on or off. A font that fails it is
        // still added, so texts naming it get no second error.
        if (opt_.read_picture_sizes && !font_file_readable(res.resolve(f.file)))
          r.error("file", "cannot read \"" + f.file + "\" (missing, or not a TrueType or OpenType font)");
        res.add_font(std::move(f));
      }
  }
  top.finish();
}

}  // namespace lk::loader_detail
