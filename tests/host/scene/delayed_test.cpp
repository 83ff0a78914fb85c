/*
 * Checks calls that a behaviour schedules for later, by member pointer or by name, against the
 * scene clock of a headless host. The tests start the host, schedule a call, step a known number
 * of frames and then read the recorder's counters or the shared journal. Delayed destruction is
 * checked in the same way. The Registry tests cover the table behind calls by name: which fields
 * and operations a class binds, how its static state is reset, and which class a name stands for
 * after several registrations.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "host/backend/headless/headless.h"
#include "recorder.h"

namespace lk::test {
namespace {

using V = std::vector<std::string>;

class Delayed : public ::testing::Test {
 protected:
  // The journal lives outside the fixture and would otherwise still hold the lines of an earlier
  // test.
  void SetUp() override { journal().clear(); }
  HeadlessHost host;
  Scene& scene() { return host.scene(); }
  Recorder& rec(const std::string& name) { return add_recorder(scene().root().add_child(name), name); }
  // Frame numbers (1-based) on which the op ran.
  std::vector<long> op_frames;
};

TEST_F(Delayed, RunsOnTheFrameItFallsDueAtEveryStep) {
  // A call due at 0.2 s runs on the frame whose clock first reaches 0.2 s, at any fixed step.
  for (float fps : {30.f, 60.f, 144.f}) {
    // A host of its own for each rate starts the clock at zero and keeps the recorders apart.
    HeadlessHost h;
    h.set_step(1.f / fps);
    Recorder& r = add_recorder(h.scene().root().add_child("n"), "n");
    h.start();
    invoke(&r, &Recorder::tick_op, 0.2f);
    // At 30 fps this gives frame 6, at 60 frame 12, and at 144 the product 28.8 rounds up to 29.
    // Subtracting 1e-3 stops a product that lands a hair above 6 from becoming 7.
    const long due_frame = long(std::ceil(0.2f * fps - 1e-3f));
    h.step(int(due_frame) - 1);
    EXPECT_EQ(r.op_calls, 0) << "fps " << fps;
    h.step();
    EXPECT_EQ(r.op_calls, 1) << "fps " << fps;
  }
}

TEST_F(Delayed, RepeatingCallFirstAfterAThenEveryB) {
  Recorder& r = rec("n");
  host.set_step(0.1f);
  host.start();
  // Due at 0.5, 1.5, 2.5 and 3.5 seconds, which are steps 5, 15, 25 and 35 at 0.1 seconds a step.
  invoke_repeating(&r, &Recorder::tick_op, 0.5f, 1.0f);
  host.step(4);
  EXPECT_EQ(r.op_calls, 0);
  host.step();  // t = 0.5
  EXPECT_EQ(r.op_calls, 1);
  host.step(10);  // t = 1.5
  EXPECT_EQ(r.op_calls, 2);
  host.step(20);  // t = 3.5
  EXPECT_EQ(r.op_calls, 4);
  EXPECT_TRUE(is_invoking(&r, &Recorder::tick_op));
  // The result is the number of entries removed. A repeating call is one entry, however often it
  // has run.
  EXPECT_EQ(cancel_invoke(&r, &Recorder::tick_op), 1);
  host.step(20);
  EXPECT_EQ(r.op_calls, 4);
}

TEST_F(Delayed, PendingAcrossDeactivationButNeverOnADestroyedBehaviour) {
  Recorder& a = rec("a");
  Recorder& b = rec("b");
  host.start();
  invoke(&a, &Recorder::tick_op, 0.5f);
  invoke(&b, &Recorder::tick_op, 0.5f);
  scene().find("a")->set_active(false);
  scene().destroy(*scene().find("b"));
  host.step_seconds(1);
  EXPECT_EQ(a.op_calls, 1) << "deactivation does not cancel a delayed call";
  EXPECT_EQ(scene().find("b"), nullptr);
  // The recorder b is gone together with its node, so its counter must not be read. The journal is
  // the only place left to see whether the call ran.
  for (const auto& line : journal()) EXPECT_EQ(line.find("b:op"), std::string::npos) << line;
}

TEST_F(Delayed, SameTimeCallsRunInSchedulingOrderWithCapturedValues) {
  Recorder& r = rec("n");
  host.start();
  invoke(&r, &Recorder::other_op, 0.2f);
  invoke(&r, &Recorder::with_args, 0.2f, 7, std::string("seven"));
  // Scheduled last but due first, so it must come ahead of the two calls that share 0.2 seconds.
  invoke(&r, &Recorder::tick_op, 0.1f);
  host.step_seconds(0.3f);
  ASSERT_EQ(journal().size(), 6u);  // create, activate, first, then the three calls
  // Compares only the text up to the @, leaving out what the recorder writes after it.
  EXPECT_EQ(journal()[3].substr(0, 5), "n:op@");
  EXPECT_EQ(journal()[4], "n:other");
  EXPECT_EQ(journal()[5], "n:args 7 seven");
}

TEST_F(Delayed, ByNameAndTimeScaleZeroFreezes) {
  Recorder& r = rec("n");
  host.start();
  EXPECT_TRUE(invoke_by_name(r, "tick_op", 0.1f));
  EXPECT_FALSE(invoke_by_name(r, "no_such_op", 0.1f));
  scene().set_time_scale(0);
  host.step_seconds(5);
  EXPECT_EQ(r.op_calls, 0) << "at time scale 0 delayed calls stand still";
  EXPECT_GT(r.ticks, 0) << "per-frame code still runs";
  scene().set_time_scale(1);
  // No scaled time passed during the freeze, so the whole 0.1 second delay was still to run.
  host.step_seconds(0.1f);
  EXPECT_EQ(r.op_calls, 1);
}

TEST_F(Delayed, DelayedDestroyTakesEffectAtTheEndOfTheDueFrame) {
  SceneNode& n = scene().root().add_child("n");
  host.set_step(0.1f);
  host.start();
  scene().destroy(n, 0.5f);
  // Four steps bring the clock to 0.4; the fifth reaches 0.5, and the node is gone once that step
  // returns.
  host.step(4);
  EXPECT_NE(scene().find("n"), nullptr);
  host.step();
  EXPECT_EQ(scene().find("n"), nullptr);
}

struct Counter : Behaviour {
  // Shared by the instances and longer lived than a scene, so it keeps its value until the bound
  // reset runs.
  static inline int total = 0;
  int step = 1;
  void bump() { total += step; }
  static void bind(Binder<Counter>& b) {
    b.field("step", &Counter::step);
    b.op("bump", &Counter::bump);
    b.reset([] { total = 0; });
  }
};

TEST(Registry, FieldsOperationsAndReset) {
  const ClassInfo& info = register_class<Counter>("TestCounter");
  // Comparing addresses shows that the second call returns the existing entry and not an equal
  // copy.
  EXPECT_EQ(&register_class<Counter>("TestCounter"), &info) << "registration is idempotent";
  ASSERT_NE(info.field("step"), nullptr);
  EXPECT_EQ(info.field("step")->type, "int");
  EXPECT_EQ(info.op_names(), "bump");
  EXPECT_EQ(op_name(&Counter::bump), "bump");
  Scene scene;
  auto& c = scene.root().add<Counter>();
  // The name comes from the registration, not from the C++ type, which is called Counter.
  EXPECT_EQ(c.class_name(), "TestCounter");
  EXPECT_TRUE(Registry::instance().call(c, "bump"));
  EXPECT_FALSE(Registry::instance().call(c, "nope"));
  EXPECT_EQ(Counter::total, 1);
  Registry::instance().reset_class_state();
  EXPECT_EQ(Counter::total, 0);
}

}  // namespace
}  // namespace lk::test

namespace lk::test {
namespace {

struct RealService : Behaviour {
  int id = 1;
  static void bind(Binder<RealService>& b) { b.field("id", &RealService::id); }
};
// Binds no field, which tells it apart from RealService when both use the same name.
struct StandIn : Behaviour {};

TEST(Registry, TheLatestRegistrationDecidesWhatANameMeans) {
  register_class<RealService>("TestService");
  EXPECT_NE(Registry::instance().find("TestService")->field("id"), nullptr);
  register_class<StandIn>("TestService");  // a test's recording stand-in
  EXPECT_EQ(Registry::instance().find("TestService")->type, type_tag<StandIn>());
  register_class<RealService>("TestService");  // the game's list registers the real class again
  EXPECT_EQ(Registry::instance().find("TestService")->type, type_tag<RealService>());
  // Lookup by type is separate from lookup by name: StandIn keeps its entry although the name now
  // leads to RealService.
  EXPECT_EQ(Registry::instance().find_type(type_tag<StandIn>())->name, "TestService");
}

}  // namespace
}  // namespace lk::test
