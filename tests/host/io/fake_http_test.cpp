/*
 * Exercises FakeHttp without a network: a test registers answers by address, starts requests with
 * get, and receives results through callbacks that run from pump. Sink records what a callback
 * delivers, and req builds a request with its deadline and size cap. Time moves through advance or
 * a shared Clock, so delays and timeouts are reached without waiting. Since nothing completes
 * inside get, a test can start several requests and cancel some before the first result arrives.
 */
#include "host/io/fake_http.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/time/clock.h"

namespace lk {
namespace {

using Status = HttpResponse::Status;

// Counts completions and keeps the last one.
struct Sink {
  int calls = 0;
  HttpResponse last;
  // The callback captures this, so the Sink must stay alive and in place until its request has
  // completed or been cancelled.
  HttpCallback cb() {
    return [this](const HttpResponse& r) {
      ++calls;
      last = r;
    };
  }
};

HttpRequest req(std::string url, double timeout = 15, size_t max_bytes = 1 << 20) {
  HttpRequest r;
  r.url = std::move(url);
  r.timeout_s = timeout;
  r.max_bytes = max_bytes;
  return r;
}

TEST(FakeHttp, CompletesOnlyFromPumpAndMatchesExactBeforePrefix) {
  FakeHttp http;
  http.respond_ok("http://h/", "prefix");
  http.respond_ok("http://h/a", "exact");
  http.respond_ok("http://h/a/b", "longer prefix");
  Sink a, b, c;
  http.get(req("http://h/a"), a.cb());
  // Scheme and host are lowercased before matching. Two rules other than the exact one are
  // prefixes of this address as well, and the longest one answers.
  http.get(req("HTTP://H/a/b/c"), b.cb());
  http.get(req("http://h/zzz"), c.cb());
  EXPECT_EQ(a.calls + b.calls + c.calls, 0);  // never from inside get()
  http.pump();
  EXPECT_EQ(a.last.body, "exact");
  EXPECT_EQ(b.last.body, "longer prefix");
  EXPECT_EQ(c.last.body, "prefix");
  EXPECT_EQ(http.request_count(), 3u);
  // Counting by address works on prefixes: /a and /a/b/c match, /zzz does not, which gives 2.
  EXPECT_EQ(http.request_count("http://h/a"), 2u);
  EXPECT_EQ(http.requested_urls()[1], "http://h/a/b/c");
  // A further pump must not deliver the same results again.
  http.pump();
  EXPECT_EQ(a.calls + b.calls + c.calls, 3);
}

TEST(FakeHttp, RefusesUnsafeAddressesWithoutCountingThem) {
  FakeHttp http;
  http.respond_ok("", "anything");
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "http://u:p@h/", "-x", "data:,x"}) {
    Sink s;
    http.get(req(url), s.cb());
    http.pump();
    // A refusal arrives through the callback like any other result, exactly once.
    EXPECT_EQ(s.calls, 1) << url;
    EXPECT_EQ(s.last.status, Status::Refused) << url;
  }
  EXPECT_EQ(http.request_count(), 0u);
}

TEST(FakeHttp, DelaysInFramesAndSeconds) {
  FakeHttp http;
  // The pair is a delay in frames, then in seconds. Three pumps release the first answer, half a
  // second releases the second.
  http.respond_ok("http://h/frames", "f", {3, 0});
  http.respond_ok("http://h/seconds", "s", {0, 0.5});
  Sink f, s;
  http.get(req("http://h/frames"), f.cb());
  http.get(req("http://h/seconds"), s.cb());
  http.pump();
  http.pump();
  EXPECT_EQ(f.calls, 0);
  http.pump();
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(s.calls, 0);
  // 0.49 s is still short of the 0.5 s delay; the next 0.01 s reaches it.
  http.advance(0.49);
  http.pump();
  EXPECT_EQ(s.calls, 0);
  http.advance(0.01);
  http.pump();
  EXPECT_EQ(s.calls, 1);
}

TEST(FakeHttp, UnansweredRequestsTimeOutOnTheirOwnDeadline) {
  Clock clock;
  FakeHttp http;
  http.use_clock(&clock);
  http.hang("http://h/hang");
  http.respond_ok("http://h/late", "too late", {0, 5});
  Sink none, hung, late;
  http.get(req("http://h/nobody", 2), none.cb());
  http.get(req("http://h/hang", 4), hung.cb());
  http.get(req("http://h/late", 3), late.cb());
  // 19 steps of 0.1 s make 1.9 s, just under the 2 s deadline of the request nobody answers. The
  // twentieth step reaches it.
  for (int i = 0; i < 19; ++i) {
    clock.advance(0.1f);
    http.pump();
  }
  EXPECT_EQ(none.calls, 0);
  clock.advance(0.1f);
  http.pump();
  EXPECT_EQ(none.calls, 1);
  EXPECT_EQ(none.last.status, Status::Timeout);
  // 30 more steps bring the clock to about 5 s, past the deadlines at 3 s and 4 s.
  for (int i = 0; i < 30; ++i) {
    clock.advance(0.1f);
    http.pump();
  }
  EXPECT_EQ(late.last.status, Status::Timeout);  // its answer was due after the deadline
  EXPECT_EQ(hung.last.status, Status::Timeout);
  EXPECT_EQ(hung.calls + late.calls, 2);
  EXPECT_EQ(http.pending_count(), 0u);
}

TEST(FakeHttp, RuleAddedLaterAnswersWaitingRequestsAndUsesRunOut) {
  FakeHttp http;
  Sink early;
  // No rule matches yet, so the request waits instead of failing.
  http.get(req("http://h/x"), early.cb());
  http.pump();
  EXPECT_EQ(early.calls, 0);
  HttpResponse once;
  once.status = Status::Ok;
  once.body = "once";
  // The last argument limits this rule to one use. The waiting request consumes it, so the second
  // request for the same address falls through to the 503 prefix rule.
  http.respond("http://h/x", once, {}, 1);
  http.respond_status("http://h/", 503, "busy");
  http.pump();
  EXPECT_EQ(early.last.body, "once");
  Sink second;
  http.get(req("http://h/x"), second.cb());
  http.pump();
  EXPECT_EQ(second.last.status, Status::HttpError);
  EXPECT_EQ(second.last.code, 503);
  EXPECT_EQ(second.last.body, "busy");
}

TEST(FakeHttp, BodyCapGivesTooLarge) {
  FakeHttp http;
  http.respond_ok("http://h/big", std::string(101, 'x'));
  Sink s;
  // The body is 101 bytes and the cap 100, so one byte over is enough to drop the whole body.
  http.get(req("http://h/big", 15, 100), s.cb());
  http.pump();
  EXPECT_EQ(s.last.status, Status::TooLarge);
  EXPECT_TRUE(s.last.body.empty());
}

TEST(FakeHttp, CancelSuppressesTheCallbackEvenWithinTheSameBatch) {
  FakeHttp http;
  http.respond_ok("http://h/", "x");
  Sink later;
  // The first callback reads this by reference. It is assigned after that get, which works because
  // callbacks wait for pump.
  uint64_t later_id = 0;
  int first_calls = 0;
  http.get(req("http://h/1"), [&](const HttpResponse&) {
    ++first_calls;
    // Both requests are due in the same pump, so the cancel has to take effect on one already
    // about to be delivered.
    http.cancel(later_id);
    http.get(req("http://h/3"), later.cb());  // a new request from a callback runs next pump
  });
  later_id = http.get(req("http://h/2"), later.cb());
  Sink cancelled;
  uint64_t id = http.get(req("http://h/4"), cancelled.cb());
  http.cancel(id);
  http.pump();
  EXPECT_EQ(first_calls, 1);
  // The sink is shared by /2 and /3. Zero here means /2 was cancelled and /3 is still waiting; the
  // single call after the next pump is /3.
  EXPECT_EQ(later.calls, 0);
  EXPECT_EQ(cancelled.calls, 0);
  http.pump();
  EXPECT_EQ(later.calls, 1);
}

TEST(FakeHttp, ServesLocalFilesOnlyWhenAllowed) {
  char tmpl[] = "/tmp/lk_fake_http_XXXXXX";
  ASSERT_NE(::mkdtemp(tmpl), nullptr);
  std::string file = std::string(tmpl) + "/list.json";
  std::ofstream(file) << "[1,2]";
  FakeHttp http;
  HttpRequest allowed = req("file://" + file);
  allowed.allow_file = true;
  HttpRequest missing = req("file://" + file + ".none");
  missing.allow_file = true;
  Sink a, m, refused;
  http.get(allowed, a.cb());
  http.get(missing, m.cb());
  // The same existing file, but without allow_file: permission belongs to the request, not to the
  // address.
  http.get(req("file://" + file), refused.cb());
  http.pump();
  EXPECT_EQ(a.last.status, Status::Ok);
  EXPECT_EQ(a.last.body, "[1,2]");
  EXPECT_EQ(m.last.status, Status::NetworkError);
  EXPECT_EQ(refused.last.status, Status::Refused);
  std::remove(file.c_str());
  ::rmdir(tmpl);
}

}  // namespace
}  // namespace lk
