// The web build's picture decoder as the promotion tests install it: downloaded bytes are handed
// over and answered `delay` frames later from the frame loop (a texture per picture whose header
// reads and which does not contain "broken", (0, 0, 0) otherwise), the way the browser answers
// the wasm code. It uninstalls itself when it goes; its frame hook then does nothing.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/backend/headless/headless.h"
#include "host/services/remote_picture.h"

namespace lk::test {

class WebDecoder {
 public:
  explicit WebDecoder(HeadlessHost& host, int delay = 3) : state_(std::make_shared<State>()) {
    state_->delay = delay;
    std::weak_ptr<State> weak = state_;
    set_async_picture_decoder([weak](std::string bytes, PictureDecoded done) {
      if (auto s = weak.lock()) s->queue.push_back({std::move(bytes), std::move(done), s->delay});
    });
    host.add_frame_hook([weak] {
      if (auto s = weak.lock()) s->answer_due();
    });
  }
  ~WebDecoder() { set_async_picture_decoder(nullptr); }
  WebDecoder(const WebDecoder&) = delete;
  WebDecoder& operator=(const WebDecoder&) = delete;

  size_t pending() const { return state_->queue.size(); }
  int decoded() const { return state_->decoded; }

 private:
  struct Pending {
    std::string bytes;
    PictureDecoded done;
    int frames;
  };
  struct State {
    int delay = 3;
    int decoded = 0;
    uint32_t next_texture = 100;
    std::vector<Pending> queue;
    void answer_due() {
      std::vector<Pending> due;
      for (auto it = queue.begin(); it != queue.end();) {
        if (--it->frames <= 0) {
          due.push_back(std::move(*it));
          it = queue.erase(it);
        } else {
          ++it;
        }
      }
      for (Pending& p : due) {
        int w = 0, h = 0;
        if (remote_picture_problem(p.bytes, {}, &w, &h).empty() && p.bytes.find("broken") == std::string::npos) {
          ++decoded;
          p.done(next_texture++, w, h);
        } else {
          p.done(0, 0, 0);
        }
      }
    }
  };
  std::shared_ptr<State> state_;
};

}  // namespace lk::test
