/*
 * Plays the part of a network by answering requests from a list of rules. get() only records a
 * request; each pump() tries to bind the unbound ones to a rule or a local file, then moves those
 * that are due or out of time into the shared delivery queue. Callbacks run at the end of pump(),
 * once the pending list is no longer being walked. Time comes from the scene clock when one is
 * set, otherwise from the seconds added by advance().
 */
#include "host/io/fake_http.h"

#include <algorithm>

#include "host/io/file_read.h"
#include "host/io/url.h"
#include "host/time/clock.h"

namespace lk {

void FakeHttp::respond(std::string url, HttpResponse response, FakeDelay delay, int uses) {
  rules_.push_back({std::move(url), std::move(response), delay, uses, false});
}

void FakeHttp::respond_ok(std::string url, std::string body, FakeDelay delay) {
  HttpResponse r;
  r.status = HttpResponse::Status::Ok;
  r.code = 200;
  r.body = std::move(body);
  respond(std::move(url), std::move(r), delay);
}

void FakeHttp::respond_status(std::string url, int code, std::string body, FakeDelay delay) {
  HttpResponse r;
  r.status = status_for_code(code);
  r.code = code;
  r.body = std::move(body);
  if (!r.ok()) r.error = "HTTP " + std::to_string(code);
  respond(std::move(url), std::move(r), delay);
}

// Unlimited uses and the hang flag: a bound request keeps waiting until its own timeout ends it.
void FakeHttp::hang(std::string url) { rules_.push_back({std::move(url), {}, {}, -1, true}); }

// Requests already bound keep their answer, because bind() copied it out of the rule.
void FakeHttp::clear_rules() { rules_.clear(); }

void FakeHttp::advance(double seconds) { now_ += seconds; }
void FakeHttp::use_clock(const Clock* clock) { clock_ = clock; }
double FakeHttp::now() const { return clock_ ? clock_->unscaled_time : now_; }

size_t FakeHttp::request_count(std::string_view url_prefix) const {
  size_t n = 0;
  for (const auto& u : requested_)
    if (u.compare(0, url_prefix.size(), url_prefix) == 0) ++n;
  return n;
}

FakeHttp::Rule* FakeHttp::match(const std::string& url) {
  Rule* best = nullptr;
  bool best_exact = false;
  for (auto& r : rules_) {
    // A used-up rule stays in the list but no longer matches, so a shorter prefix can take over.
    if (r.uses == 0) continue;
    bool exact = r.url == url;
    if (!exact && url.compare(0, r.url.size(), r.url) != 0) continue;
    if (!best || (exact && !best_exact) || (exact == best_exact && r.url.size() >= best->url.size())) {
      best = &r;
      best_exact = exact;
    }
  }
  return best;
}

void FakeHttp::bind(Pending& p) {
  if (Rule* rule = match(p.url)) {
    // Counts down limited rules only; -1 is left alone and so never reaches 0.
    if (rule->uses > 0) --rule->uses;
    p.bound = true;
    p.never = rule->hang;
    p.answer = rule->response;
    p.delay = rule->delay;
    return;
  }
  // Reached when no rule matched, so rules take precedence over the disk. Any other address stays
  // unbound and is tried again at the next pump.
  if (serve_files_ && is_file_url(p.url)) {
    p.bound = true;
    std::optional<std::string> local = file_url_path(p.url);
    ReadResult file = read_file(local ? *local : std::string(), p.request.max_bytes);
    if (file.ok()) {
      p.answer.status = HttpResponse::Status::Ok;
      p.answer.body = std::move(file.bytes);
    } else {
      p.answer.status =
          file.status == ReadStatus::TooLarge ? HttpResponse::Status::TooLarge : HttpResponse::Status::NetworkError;
      p.answer.error = file.error;
    }
  }
}

uint64_t FakeHttp::get(HttpRequest request, HttpCallback done) {
  Pending p;
  p.id = next_id_++;
  p.start_time = now();
  p.start_pump = pumps_;
  std::string why;
  std::optional<std::string> url = checked_request_url(request, &why);
  if (url) {
    p.url = *url;
    requested_.push_back(p.url);
  } else {
    // Binding the refusal at once keeps rules from matching it, and the address is not added to
    // requested_. The callback still waits for pump().
    p.bound = true;
    p.answer.status = HttpResponse::Status::Refused;
    p.answer.error = why + ": " + request.url;
  }
  p.request = std::move(request);
  p.done = std::move(done);
  pending_.push_back(std::move(p));
  return pending_.back().id;
}

void FakeHttp::cancel(uint64_t id) {
  for (size_t i = 0; i < pending_.size(); ++i)
    if (pending_[i].id == id) {
      pending_.erase(pending_.begin() + long(i));
      return;
    }
  // Not pending any more, so the answer may already be queued or be part of the batch now being
  // delivered.
  deliveries_.cancel(id);
}

void FakeHttp::pump() {
  ++pumps_;
  double t = now();
  for (size_t i = 0; i < pending_.size();) {
    Pending& p = pending_[i];
    if (!p.bound) bind(p);
    double elapsed = t - p.start_time;
    unsigned long long frames = pumps_ - p.start_pump;
    bool refused = p.bound && p.answer.status == HttpResponse::Status::Refused;
    // An answer delayed beyond the request's deadline never arrives: the caller sees a timeout.
    bool answers_in_time = p.bound && !p.never && p.delay.seconds < p.request.timeout_s;
    // max(1, ...) makes 0 and 1 frames equal: a request made after pump 5 is due at pump 6 with
    // either, and at pump 8 with 3.
    bool due = refused || (answers_in_time && frames >= (unsigned long long)std::max(1, p.delay.frames) &&
                           elapsed >= p.delay.seconds);
    // Due answers come first: with a 5 s delay and a 15 s timeout, a clock jump of 20 s still
    // delivers the answer.
    if (!due && elapsed >= p.request.timeout_s) {
      HttpResponse r;
      r.status = HttpResponse::Status::Timeout;
      r.error = "no answer within " + std::to_string(p.request.timeout_s) + " s: " + p.url;
      deliveries_.add(p.id, std::move(p.done), std::move(r));
      // Erasing moves the next request into slot i, so i must not advance, and p must not be used
      // after this.
      pending_.erase(pending_.begin() + long(i));
      continue;
    }
    if (!due) {
      ++i;
      continue;
    }
    HttpResponse r = std::move(p.answer);
    // A body of exactly max_bytes passes; one byte more turns the answer into TooLarge without a
    // body.
    if ((r.ok() || r.status == HttpResponse::Status::HttpError) && r.body.size() > p.request.max_bytes) {
      r.status = HttpResponse::Status::TooLarge;
      r.error = "body over " + std::to_string(p.request.max_bytes) + " bytes: " + p.url;
      r.body.clear();
    }
    deliveries_.add(p.id, std::move(p.done), std::move(r));
    pending_.erase(pending_.begin() + long(i));
  }
  deliveries_.deliver();
}

}  // namespace lk
