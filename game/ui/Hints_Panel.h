// Hints_Panel: the in-game hints of builds without a walkthrough video (neither Android nor the
// web). The menu's Walkthrough button opens it; it reads the stages of the story from a file in
// the game folder and shows the first stage not yet done, one hint at a time.
//
// The file (hints_file, default "hints.json"):
//   {"stages": [{"title": "The coat cupboard", "done": "door3,obj2",
//                "hints": ["Something in the hall opens with a plain tap.", "The cupboard ..."]}]}
// "done" lists terms that must all hold for the stage to count as done: hit, obj, seen, code or
// door followed by a flag number (hit1 = item used on target 1, obj2 = object 2 taken, code8 =
// view 8 solved, door3 = door 3 open, seen2 = clue 2 seen); a stage without terms is never done.
#pragma once

#include <string>
#include <vector>

#include "host/scene/behaviour.h"
#include "host/scene/fields.h"
#include "host/scene/registry.h"

namespace lk {

class Hints_Panel : public Behaviour {
 public:
  std::string hints_file = "hints.json";
  NodeRef panel;      // shown while open; should carry a collider so taps stop there
  NodeRef title_txt;  // the stage's title
  NodeRef hint_txt;   // the hints shown so far
  NodeRef count_txt;  // "Hint 1 of 3"
  NodeRef more_btn;   // hidden once every hint of the stage shows
  std::string all_done_text = "You have done everything there is to do.";

  struct Stage {
    std::string title, done;
    std::vector<std::string> hints;
  };

  static void bind(Binder<Hints_Panel>& b);

  // Named operations.
  void open_fun();
  void more_fun();
  void close_fun();

  // The instance of `n`'s scene (null when the scene has none).
  static Hints_Panel* of(const SceneNode& n);
  // Parses a hints file; errors name the problem ("stage 2: hints must be a list of texts").
  static bool parse(const std::string& text, std::vector<Stage>& out, std::string& error);
  // Whether every term of a "done" list holds in the current progress; a list without terms
  // never holds (a last stage that stays).
  static bool done(const std::string& terms);
  // The first stage not done (stages.size() when all are done).
  static size_t next_stage(const std::vector<Stage>& stages);

  bool is_open() const;
  const std::vector<Stage>& stages() const { return stages_; }

  void on_create() override;

 private:
  bool load();
  void show();

  std::vector<Stage> stages_;
  bool loaded_ = false;
  size_t stage_ = 0;
  size_t shown_ = 0;  // hints of the stage on screen
  static inline BehaviourRef<Hints_Panel> instance_;
};

}  // namespace lk
