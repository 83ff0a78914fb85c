// Optional components of a scene node. Plain data: the host's systems (render, input, audio,
// animation) read and advance them; behaviours set them directly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/math.h"

namespace lk {

// Vector shape drawn when a sprite has no picture (or over a picture's quad).
enum class ShapeKind : uint8_t { None, Rect, Ellipse, Polygon, Line, Gradient };

struct Shape {
  ShapeKind kind = ShapeKind::None;
  float corner_radius = 0;   // Rect: rounded corners, in local units
  float line_width = 0;      // > 0 draws an outline (Rect, Ellipse, Polygon) or the line width
  std::vector<Vec2> points;  // Polygon / Line points in local units
  Color color2{1, 1, 1, 1};  // Gradient: bottom colour (the sprite colour is the top)
};

// Sprite renderer: a picture resource and/or a vector shape drawn in a rectangle of `size`
// local units, placed by `pivot` (0..1 of the size; (0.5, 0.5) is centred).
struct Sprite {
  std::string picture;  // picture resource name; empty = shape only
  Shape shape;
  Color color{1, 1, 1, 1};  // tint; colour.a is the sprite alpha
  Vec2 size{1, 1};          // drawn size in local units; pictures set it from pixels / ppu
  Vec2 pivot{0.5f, 0.5f};
  int sorting_order = 0;
  bool enabled = true;
  bool flip_x = false, flip_y = false;
  uint32_t texture = 0;  // backend texture for run-time pictures (captures, downloads)

  float alpha() const { return color.a; }
  void set_alpha(float a) { color.a = a; }
  Rect local_rect() const { return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y}; }
};

// Clips sprites whose sorting order lies in (back_order, front_order] within the subtree of the
// mask's parent, to the mask's rectangle (stencil).
struct SpriteMask {
  int front_order = 0;
  int back_order = -1;
  Vec2 size{1, 1};
  Vec2 pivot{0.5f, 0.5f};
  bool enabled = true;
};

struct BoxCollider {
  Vec2 size{1, 1};
  Vec2 offset{0, 0};
  bool trigger = false;
  bool enabled = true;
  // Takes the pointer so that nothing below gets it, but is no control of its own (a modal
  // layer's backdrop): keyboard focus, hotspot outlines and random testers pass over it.
  bool blocker = false;
};

enum class TextAlign : uint8_t { Left, Center, Right };

struct Text {
  std::string text;
  std::string key;       // translation key (host/scene/translations.h); empty: not translated
  std::string font;      // font resource name; empty = the default font
  float font_size = 32;  // glyph height in local units
  Color color{1, 1, 1, 1};
  TextAlign align = TextAlign::Center;
  Vec2 box{0, 0};  // wrapping width (0 = no wrap) and height (for vertical centring)
  int sorting_order = 0;
  bool enabled = true;
};

enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

// An image drawn only up to its fill amount (0 … 1).
struct FillImage {
  float fill_amount = 1;
  FillMethod method = FillMethod::Radial360;
  bool clockwise = true;
  int origin = 0;  // Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top; Radial: 0 bottom, 1 right, 2 top, 3 left
};

struct Particle {
  Vec2 pos, vel;
  float age = 0, life = 1, size = 1, rotation = 0, spin = 0;
};

// A simple CPU particle emitter. Particles live in the emitter node's parent space (world-ish),
// so moving the emitter after a burst does not drag the particles along.
struct ParticleEmitter {
  // settings
  int burst_count = 30;   // particles emitted by play()
  float rate = 0;         // continuous emission per second while playing (0 = bursts only)
  float duration = 0.5f;  // seconds of continuous emission per play
  float lifetime = 1.0f, lifetime_jitter = 0.3f;
  float speed = 200, speed_jitter = 0.5f;
  float start_size = 16, end_size = 0;
  float spread_degrees = 360, direction_degrees = 90;
  Vec2 gravity{0, -300};
  Color start_color{1, 1, 1, 1}, end_color{1, 1, 1, 0};
  std::string picture;  // optional picture; default a soft round dot
  int sorting_order = 100;
  bool loop = false;
  bool play_on_activate = false;
  // state
  bool playing = false;
  float emit_time = 0, emit_accumulator = 0;
  uint32_t seed = 12345;
  std::vector<Particle> particles;

  void play() {
    playing = true;
    emit_time = 0;
    emit_accumulator = float(burst_count);
  }
  void stop() { playing = false; }
  void clear() { particles.clear(); }
  bool alive() const { return playing || !particles.empty(); }
};

// Sound source on a node: the audio service plays `clip` through the channel named after it.
struct AudioSource {
  std::string clip;
  float volume = 1, pitch = 1;
  bool loop = false;
  bool play_on_activate = false;
};

// Keyframed animation of node properties, played by name ("play its animation").
enum class AnimProperty : uint8_t { PositionX, PositionY, ScaleX, ScaleY, RotationZ, RotationY, Alpha, Fill, Active };

struct AnimKey {
  float time = 0;
  float value = 0;
};

struct AnimTrack {
  std::string target;  // child path from the animated node; empty = the node itself
  AnimProperty property = AnimProperty::PositionX;
  std::vector<AnimKey> keys;  // sorted by time; values between keys are linear
};

struct AnimClip {
  std::string name;
  float length = 1;
  bool loop = false;
  std::vector<AnimTrack> tracks;
};

struct Animation {
  std::vector<AnimClip> clips;
  std::string default_clip;  // played by play() without a name; empty = the first clip
  bool play_on_activate = false;
  // state
  int current = -1;
  float time = 0;
  bool playing = false;

  bool has_clips() const { return !clips.empty(); }
  bool play(const std::string& name = {});
  void stop() { playing = false; }
  bool is_playing() const { return playing; }
};

}  // namespace lk
