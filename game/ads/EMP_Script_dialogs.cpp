// The walkthrough, rating and exit dialogs of the ad service.
#include "game/ads/EMP_Script.h"
#include "game/core/Global.h"
#include "host/io/url.h"
#include "host/log.h"
#include "host/platform.h"
#include "host/scene/scene.h"

namespace lk {

namespace {
void open_link(Scene& s, const std::string& url) {
  Platform* p = s.platform();
  // A missing platform and a refused address end in the same warning.
  if (!p || !p->open_url(url)) log_warning("EMP_Script: link not opened: " + loggable_url(url));
}
}  // namespace

// Without a dialog service this returns false and done is never called. The title can still be
// read there because r is moved only on the last line.
bool EMP_Script::dialog(DialogRequest r, std::function<void(DialogAnswer)> done) {
  DialogService* d = dialogs();
  if (!d) {
    log_warning("EMP_Script: this platform has no dialogs (\"" + r.title + "\")");
    return false;
  }
  return d->show(std::move(r), std::move(done));
}

void EMP_Script::ShowRewardedAds() {
  if (scene().platform_id() != PlatformId::Android) return;
  find_global();
  BehaviourRef<EMP_Script> self(this);
  // The ad is offered only when one has loaded and the walkthrough is still locked. The choice is
  // captured by value, so the answer matches the text shown: if an ad finishes loading while the
  // dialog is open, Accept still opens the video.
  const bool video_directly = !Walthrough_Ad_Ready || walkthrough_enabled;
  DialogRequest r;
  if (video_directly) {
    r.title = "Need Help";
    r.message = "Watch our Walkthrough for this Game";
  } else {
    r.title = "Watch Walkthrough";
    r.message = "Are you ready to watch an ad completely to see a video?";
  }
  // Labels stand in the order Accept, Neutral, Decline.
  r.labels = {"Watch", "", "No, thanks"};
  dialog(std::move(r), [self, video_directly](DialogAnswer a) {
    EMP_Script* s = self.get();
    // The answer may come after the behaviour is gone, so s is tested before its scene is used.
    if (!s) return;
    switch (a) {
      case DialogAnswer::Accept:
        if (video_directly) {
          lk::Global* g = Global.get();
          open_link(s->scene(), "https://" + (g ? g->youtube : std::string()));
        } else {
          // This only starts the ad. OnAdShowComplete sets walkthrough_enabled once it is watched
          // to the end, and the next ShowRewardedAds then takes the direct branch.
          s->Show_Walkthrough_RewardedAds();
        }
        log_debug("Watch Button pressed");
        break;
      case DialogAnswer::Neutral:
        log_debug("Empty Button pressed");
        break;
      case DialogAnswer::Decline:
        log_debug("No Button pressed");
        break;
    }
  });
}

void EMP_Script::Rating_Game() {
  BehaviourRef<EMP_Script> self(this);
  DialogRequest r{"Like this game?", "Please rate to support future updates!", {"Rate app", "later", "No, thanks"}};
  dialog(std::move(r), [self](DialogAnswer a) {
    EMP_Script* s = self.get();
    if (!s) return;
    switch (a) {
      case DialogAnswer::Accept: {
        Platform* p = s->scene().platform();
        // The identifier goes through the address checker's escaping like any query text.
        open_link(s->scene(), s->store_details_url + "?id=" + (p ? p->application_id() : std::string()));
        log_debug("Rate Button pressed");
        break;
      }
      case DialogAnswer::Neutral:
        log_debug("Later Button pressed");
        break;
      case DialogAnswer::Decline:
        log_debug("No Button pressed");
        break;
    }
  });
}

void EMP_Script::Quit_fun() {
  BehaviourRef<EMP_Script> self(this);
  // The keyboard focus starts on "No": Back then Enter must not quit by accident.
  DialogRequest r{"Exit Game", "Do you really want to exit?", {"Yes", "", "No"}, DialogAnswer::Decline};
  dialog(std::move(r), [self](DialogAnswer a) {
    EMP_Script* s = self.get();
    if (!s) return;
    switch (a) {
      case DialogAnswer::Accept:
        // Without a platform, Yes is only logged.
        if (Platform* p = s->scene().platform()) p->quit();
        log_debug("Yes Button pressed");
        break;
      case DialogAnswer::Neutral:
        log_debug("Later Button pressed");
        break;
      case DialogAnswer::Decline:
        log_debug("No Button pressed");
        break;
    }
  });
}

// Sets the same flag as a completed rewarded ad, without needing one, and stays set class-wide
// until the bound reset runs.
void EMP_Script::Reward_climed() { walkthrough_enabled = true; }

}  // namespace lk
