// Feedback: how the game answers taps that change nothing and helps a player find what can be
// tapped. One instance, on a node of the scene; every text and timing is a scene field.
//
// - say(): a short caption (the node `caption`, its text or its child "text") for caption_time
//   seconds, and a shake of the tapped node; Tap_Caption uses it for locked doors and targets.
// - wrong(): a puzzle's wrong entry shakes the view (and shows wrong_text when set) before the
//   lock resets; miss() flashes a cross where a tap found nothing (find-the-difference).
// - show_hotspots(): outlines every tappable spot, object and door of the current room or view
//   (host reachable_nodes) for outline_time seconds, or until the room or view changes. Triggered by the show-hotspots
//   key (H on a keyboard, a two-finger tap on a touch screen) or a still press held for long_press seconds.
// - every glint_every seconds one collectible object of the current room or view glints.
#pragma once

#include <string>
#include <vector>

#include "host/math.h"
#include "host/scene/behaviour.h"
#include "host/scene/fields.h"
#include "host/scene/node.h"
#include "host/scene/registry.h"
#include "host/time/tween.h"

namespace lk {

class Feedback : public Behaviour {
 public:
  NodeRef caption;            // shown by say(); its text (or child "text") gets the words
  float caption_time = 1.8f;  // seconds a caption stays
  std::string wrong_text;     // caption after a wrong puzzle entry ("" = shake only)
  float shake_strength = 10;  // canvas pixels
  float shake_time = 0.35f;   // seconds
  float outline_time = 2;     // seconds the hotspot outlines stay
  Color outline_color{1.f, 0.93f, 0.6f, 0.95f};
  float outline_width = 4;          // canvas pixels
  int outline_order = 65;           // sorting order of outlines, glints and crosses
  float long_press = 0.6f;          // seconds of a still press that shows hotspots (0 = off)
  float glint_every = 5;            // seconds between glints (0 = off)
  std::string glint_picture;        // picture resource of a glint ("" = a drawn star)
  float glint_size = 56;            // canvas pixels
  std::vector<NodeRef> no_outline;  // subtrees never outlined (a find-the-difference board)

  static void bind(Binder<Feedback>& b);

  void on_create() override;
  void on_frame() override;

  // Named operations.
  void show_hotspots();
  void hide_hotspots();
  void hide_caption();
  void glint_fun();

  // The instance of `n`'s scene (null when the scene has none).
  static Feedback* of(const SceneNode& n);
  // Caption `text` (skipped when empty) and, when `shake`, a shake of `at`.
  static void say(SceneNode& at, const std::string& text, bool shake = true);
  // A wrong entry in the puzzle on `view`.
  static void wrong(SceneNode& view);
  // A tap at `world` that found nothing on `view`.
  static void miss(SceneNode& view, Vec2 world);

  // What is outlined now (tests, the walkthrough runner).
  std::vector<SceneNode*> outlined() const;
  bool caption_shown() const;
  std::string caption_text() const;
  // The taps of the current room or view that show_hotspots outlines, in reading order.
  std::vector<SceneNode*> hotspots();

 private:
  void shake(SceneNode& n);
  SceneNode& layer(const char* name);
  void spawn_glint(const SceneNode& target);

  struct Shake {
    NodeRef node;
    TweenRef tween;
  };
  std::vector<Shake> shakes_;
  std::vector<NodeRef> outlined_;
  int outlined_screen_ = 0;  // the room and view the outlines were made for (screen_now())
  double next_glint_ = 0;
  size_t glint_turn_ = 0;
  double press_time_ = 0;
  Vec2 press_at_;
  bool press_armed_ = false;
  static inline BehaviourRef<Feedback> instance_;
};

}  // namespace lk
