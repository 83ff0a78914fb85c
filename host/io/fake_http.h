// An HttpService without a network, for the headless host and tests: answers come from rules
// (exact address or address prefix), after a delay in frames and/or seconds; requests that no
// rule answers time out after their own timeout, measured on the fake's clock.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/io/http.h"

namespace lk {

struct Clock;

struct FakeDelay {
  int frames = 0;      // pump() calls after the request (0 and 1 both mean "the next pump")
  double seconds = 0;  // clock time after the request
};

class FakeHttp : public HttpService {
 public:
  // Answers requests whose canonical address equals `url`, or else starts with it (the longest
  // matching rule wins; an exact match beats any prefix). Rules added later win ties. `uses`
  // limits how many requests the rule answers (-1: any number). A rule also answers requests
  // that were made before it was added and are still waiting.
  void respond(std::string url, HttpResponse response, FakeDelay delay = {}, int uses = -1);
  void respond_ok(std::string url, std::string body, FakeDelay delay = {});
  void respond_status(std::string url, int code, std::string body = {}, FakeDelay delay = {});
  // Requests matching `url` get no answer and end as Timeout (a server that never replies).
  void hang(std::string url);
  void clear_rules();

  // The clock: either advanced here, or read from a scene clock (its unscaled time).
  void advance(double seconds);
  void use_clock(const Clock* clock);
  double now() const;

  // file:// requests (allow_file) that no rule answers are read from disk (default on).
  void set_serve_files(bool on) { serve_files_ = on; }

  size_t request_count() const { return requested_.size(); }
  size_t request_count(std::string_view url_prefix) const;
  const std::vector<std::string>& requested_urls() const { return requested_; }  // canonical form
  size_t pending_count() const { return pending_.size(); }

  uint64_t get(HttpRequest request, HttpCallback done) override;
  void cancel(uint64_t id) override;
  void pump() override;

 private:
  struct Rule {
    std::string url;
    HttpResponse response;
    FakeDelay delay;
    int uses;
    bool hang;
  };
  struct Pending {
    uint64_t id;
    HttpRequest request;
    std::string url;  // canonical; empty when refused
    HttpCallback done;
    double start_time;
    unsigned long long start_pump;
    bool bound = false;  // answer chosen
    bool never = false;  // bound to a hang rule
    HttpResponse answer;
    FakeDelay delay;
  };
  Rule* match(const std::string& url);
  void bind(Pending& p);

  std::vector<Rule> rules_;
  std::vector<Pending> pending_;
  HttpDeliveries deliveries_;
  std::vector<std::string> requested_;
  const Clock* clock_ = nullptr;
  double now_ = 0;
  unsigned long long pumps_ = 0;
  uint64_t next_id_ = 1;
  bool serve_files_ = true;
};

}  // namespace lk
