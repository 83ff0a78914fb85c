// Component objects of scene nodes: one reader per component, keys named as the component's fields.
#include <algorithm>

#include "host/scene/loader_detail.h"

namespace lk::loader_detail {

// Fills the component structs of a node from their JSON objects. Each reader wraps its object in
// an ObjectReader and asks for the keys it supports; asking also records the key as known, so
// finish() must come last, when it reports whatever was written but not asked for. A key that is
// absent leaves the target as it was, which is how defaults survive. Problems go to the sink and
// reading carries on, so one pass can report several.
ObjectReader::ObjectReader(const json& object, ErrorSink& sink, std::string prefix)
    : object_(object), sink_(sink), prefix_(std::move(prefix)), dot_(prefix_.empty() ? "" : prefix_ + ".") {
  // A wrong type is reported once, here; find() then yields null and finish() returns at once, so
  // no further messages follow from it.
  if (!object_.is_object()) sink_.report(prefix_, std::string("expected an object, got ") + object_.type_name());
  known_.reserve(24);  // a component's keys, without growing
}

// Records the key even when it is absent, so that finish() can list it among the valid names. Only
// a view is kept: the text behind `key` must outlive the reader, as the string literals used here
// do.
const json* ObjectReader::find(const char* key) {
  // Looked up by a view: the object's map compares it without measuring the key again each step.
  const std::string_view k = known_.emplace_back(key);
  if (!object_.is_object()) return nullptr;
  auto it = object_.find(k);
  return it == object_.end() ? nullptr : &*it;
}

void ObjectReader::error(const std::string& key, const std::string& message) { sink_.report(dot_ + key, message); }

// An absent key returns false silently, a bad value returns false with a message. `index` is set
// only on a match, so choice() leaves its target alone otherwise.
bool ObjectReader::choice_index(const char* key, const std::vector<std::string>& names, int& index) {
  const json* v = find(key);
  if (!v) return false;
  if (v->is_string()) {
    const std::string& s = v->get_ref<const std::string&>();
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == s) return index = int(i), true;
    error(key, "unknown value \"" + s + "\"" + suggestion(s, names) + "; valid: " + name_list(names));
    return false;
  }
  error(key, std::string("expected one of ") + name_list(names) + ", got " + v->type_name());
  return false;
}

// Checks this object's own keys and does not look inside their values; a nested object such as
// "shape" needs its own reader and its own finish().
void ObjectReader::finish() {
  if (!object_.is_object()) return;
  for (const auto& [key, v] : object_.items()) {
    if (std::find(known_.begin(), known_.end(), std::string_view(key)) == known_.end()) {
      const std::vector<std::string> valid(known_.begin(), known_.end());
      sink_.report(dot_ + key, "unknown key" + suggestion(key, valid) + "; valid: " + name_list(valid));
    }
  }
}

void read_sprite(const json& v, Sprite& s, SpriteRead& how, ErrorSink& sink) {
  ObjectReader r(v, sink, "sprite");
  r.field("picture", s.picture);
  r.field("color", s.color);
  float alpha = 1;
  // Applied after "color", so "alpha" wins over the alpha in the colour whatever their order in
  // the file: with "alpha": 0.5 the result is 0.5.
  if (r.field("alpha", alpha)) s.color.a = alpha;
  // True when the key is present and its value could be read, which lets the caller tell a written
  // size or pivot from a default one.
  how.size_given = r.field("size", s.size);
  how.pivot_given = r.field("pivot", s.pivot);
  r.field("sorting_order", s.sorting_order);
  r.field("enabled", s.enabled);
  r.field("flip_x", s.flip_x);
  r.field("flip_y", s.flip_y);
  if (const json* shape = r.find("shape")) {
    ObjectReader sr(*shape, sink, "sprite.shape");
    // Names and values are matched by position: "ellipse" is index 2 and picks the third value. A
    // new kind must go into both lists at the same place, or the index picks a wrong value or runs
    // past the end.
    sr.choice("kind", s.shape.kind, {"none", "rect", "ellipse", "polygon", "line", "gradient"},
              {ShapeKind::None, ShapeKind::Rect, ShapeKind::Ellipse, ShapeKind::Polygon, ShapeKind::Line,
               ShapeKind::Gradient});
    sr.field("corner_radius", s.shape.corner_radius);
    sr.field("line_width", s.shape.line_width);
    sr.field("points", s.shape.points);
    sr.field("color2", s.shape.color2);
    sr.finish();
  }
  r.finish();
}

void read_mask(const json& v, SpriteMask& m, ErrorSink& sink) {
  ObjectReader r(v, sink, "mask");
  r.field("front_order", m.front_order);
  r.field("back_order", m.back_order);
  r.field("size", m.size);
  r.field("pivot", m.pivot);
  r.field("enabled", m.enabled);
  r.finish();
}

void read_collider(const json& v, BoxCollider& c, ErrorSink& sink) {
  ObjectReader r(v, sink, "collider");
  r.field("size", c.size);
  r.field("offset", c.offset);
  r.field("trigger", c.trigger);
  r.field("enabled", c.enabled);
  r.field("blocker", c.blocker);
  r.finish();
}

void read_text(const json& v, Text& t, ErrorSink& sink) {
  ObjectReader r(v, sink, "text");
  r.field("text", t.text);
  r.field("font", t.font);
  r.field("font_size", t.font_size);
  r.field("key", t.key);
  r.field("color", t.color);
  r.choice("align", t.align, {"left", "center", "right"}, {TextAlign::Left, TextAlign::Center, TextAlign::Right});
  r.field("box", t.box);
  r.field("sorting_order", t.sorting_order);
  r.field("enabled", t.enabled);
  r.finish();
}

void read_fill(const json& v, FillImage& f, ErrorSink& sink) {
  ObjectReader r(v, sink, "fill");
  // The value is stored before its range is checked, so 1.5 is reported but stays in `f`. The
  // check is skipped when the key is absent or unreadable.
  if (r.field("fill_amount", f.fill_amount) && (f.fill_amount < 0 || f.fill_amount > 1))
    r.error("fill_amount", "must lie in 0 ... 1");
  r.choice("method", f.method, {"horizontal", "vertical", "radial360"},
           {FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360});
  r.field("clockwise", f.clockwise);
  if (r.field("origin", f.origin) && (f.origin < 0 || f.origin > 3)) r.error("origin", "must be 0, 1, 2 or 3");
  r.finish();
}

void read_particles(const json& v, ParticleEmitter& p, ErrorSink& sink) {
  ObjectReader r(v, sink, "particles");
  if (r.field("burst_count", p.burst_count) && (p.burst_count < 0 || p.burst_count > 100000))
    r.error("burst_count", "must lie in 0 ... 100000");
  r.field("rate", p.rate);
  r.field("duration", p.duration);
  r.field("lifetime", p.lifetime);
  r.field("lifetime_jitter", p.lifetime_jitter);
  r.field("speed", p.speed);
  r.field("speed_jitter", p.speed_jitter);
  r.field("start_size", p.start_size);
  r.field("end_size", p.end_size);
  r.field("spread_degrees", p.spread_degrees);
  r.field("direction_degrees", p.direction_degrees);
  r.field("gravity", p.gravity);
  r.field("start_color", p.start_color);
  r.field("end_color", p.end_color);
  r.field("picture", p.picture);
  r.field("sorting_order", p.sorting_order);
  r.field("loop", p.loop);
  r.field("play_on_activate", p.play_on_activate);
  // Read through an int, and written back only if the key was read, so the default seed survives.
  // A negative number wraps: -1 becomes 4294967295.
  int seed = int(p.seed);
  if (r.field("seed", seed)) p.seed = uint32_t(seed);
  r.finish();
}

void read_audio(const json& v, AudioSource& a, ErrorSink& sink) {
  ObjectReader r(v, sink, "audio");
  r.field("clip", a.clip);
  r.field("volume", a.volume);
  r.field("pitch", a.pitch);
  r.field("loop", a.loop);
  r.field("play_on_activate", a.play_on_activate);
  r.finish();
}

namespace {

// Appends to `t.keys`, so the caller passes a fresh track. `prefix` names the track's place in the
// file, for messages.
void read_track(const json& v, AnimTrack& t, ErrorSink& sink, const std::string& prefix) {
  ObjectReader r(v, sink, prefix);
  r.field("target", t.target);
  r.choice("property", t.property,
           {"position_x", "position_y", "scale_x", "scale_y", "rotation_z", "rotation_y", "alpha", "fill", "active"},
           {AnimProperty::PositionX, AnimProperty::PositionY, AnimProperty::ScaleX, AnimProperty::ScaleY,
            AnimProperty::RotationZ, AnimProperty::RotationY, AnimProperty::Alpha, AnimProperty::Fill,
            AnimProperty::Active});
  // A key is written as a pair and read as a Vec2: x is the time, y the value.
  std::vector<Vec2> keys;
  if (r.field("keys", keys)) {
    for (size_t i = 0; i < keys.size(); ++i) {
      // Equal times are allowed, which permits a jump. Times 0, 0.5, 0.5, 0.3 keep the first three
      // keys, then report the fourth and stop.
      if (i && keys[i].x < keys[i - 1].x) {
        r.error("keys", "key times must not decrease");
        break;
      }
      t.keys.push_back({keys[i].x, keys[i].y});
    }
  }
  r.finish();
}

}  // namespace

// Adds the clips to those already in `a`. A faulty clip or track is reported and still appended,
// so positions in the result match those in the file.
void read_animation(const json& v, Animation& a, ErrorSink& sink) {
  ObjectReader r(v, sink, "animation");
  r.field("default_clip", a.default_clip);
  r.field("play_on_activate", a.play_on_activate);
  if (const json* clips = r.find("clips")) {
    if (!clips->is_array()) {
      r.error("clips", std::string("expected a list of clips, got ") + clips->type_name());
    } else {
      for (size_t i = 0; i < clips->size(); ++i) {
        // Nested prefixes give messages an exact place, such as
        // "animation.clips[1].tracks[0].keys".
        const std::string prefix = "animation.clips[" + std::to_string(i) + "]";
        ObjectReader cr((*clips)[i], sink, prefix);
        AnimClip clip;
        cr.field("name", clip.name);
        // Written as a negated comparison so that NaN is refused too.
        if (cr.field("length", clip.length) && !(clip.length > 0)) cr.error("length", "must be above 0");
        cr.field("loop", clip.loop);
        if (const json* tracks = cr.find("tracks")) {
          if (!tracks->is_array())
            cr.error("tracks", "expected a list of tracks");
          else
            for (size_t k = 0; k < tracks->size(); ++k) {
              AnimTrack t;
              read_track((*tracks)[k], t, sink, prefix + ".tracks[" + std::to_string(k) + "]");
              clip.tracks.push_back(std::move(t));
            }
        }
        cr.finish();
        a.clips.push_back(std::move(clip));
      }
    }
  }
  // Must follow the reading of the clips, since the name can only be compared once they are all in
  // the list.
  if (!a.default_clip.empty()) {
    bool found = false;
    for (const auto& c : a.clips) found = found || c.name == a.default_clip;
    if (!found) r.error("default_clip", "no clip is named \"" + a.default_clip + "\"");
  }
  r.finish();
}

}  // namespace lk::loader_detail
