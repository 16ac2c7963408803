#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>

#include "geolocation/position.hpp"

namespace ferrowin {
namespace {

using namespace std::chrono_literals;

// A main loop on its own thread that can be made busy, lossy or closed. A busy loop
// sits on the work it took until the loop goes, and never runs it: busy for as long
// as the test needs, on any machine.
class FakeMainLoop : public MainThread {
 public:
  enum class Mode { kRun, kBusy, kDrop, kClosed };

  FakeMainLoop() : thread_([this] { loop(); }) {}
  ~FakeMainLoop() override {
    {
      // Set under the lock so that the loop cannot miss the change between testing its condition
      // and going to sleep. Work still queued at that point is dropped.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  std::optional<std::string> post(std::function<void()> work) override {
    std::lock_guard lock(mutex_);
    // Counted before the mode is looked at, so a refused post shows up as an attempt too.
    ++posts;
    if (mode == Mode::kClosed) return "event loop closed";
    queue_.push_back(std::move(work));
    wake_.notify_all();
    return std::nullopt;
  }

  std::atomic<Mode> mode{Mode::kRun};
  std::atomic<int> posts{0};
  std::thread::id id() const { return thread_.get_id(); }

 private:
  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      auto work = std::move(queue_.front());
      queue_.pop_front();
      if (mode == Mode::kBusy) {
        wake_.wait(lock, [&] { return stopping_; });
        return;
      }
      lock.unlock();
      if (mode == Mode::kDrop) {
        work = nullptr;  // dropped without running
      } else {
        work();
      }
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  // Declared last because the constructor starts it in the initialiser list, when loop() already
  // needs the members above.
  std::thread thread_;
};

// Scripted manager: after `reads_until_change` reads, status and location change.
struct Script {
  Script(LocationAuthorization status = LocationAuthorization::kNotDetermined,
         std::optional<Position> location = std::nullopt, int reads_until_change = -1,
         LocationAuthorization later_status = LocationAuthorization::kNotDetermined,
         std::optional<Position> later_location = std::nullopt)
      : status(status),
        location(location),
        reads_until_change(reads_until_change),
        later_status(later_status),
        later_location(later_location) {}
  LocationAuthorization status;
  std::optional<Position> location;
  // A negative count, the default, means that status and location never change.
  int reads_until_change;
  LocationAuthorization later_status;
  std::optional<Position> later_location;
};

// Atomic because the loop's thread writes these while the test's thread may be reading them.
struct Record {
  std::atomic<int> created{0}, requests{0}, starts{0}, stops{0}, reads{0};
  std::atomic<bool> off_main{false};
};

class FakeManager : public LocationManager {
 public:
  FakeManager(Script script, Record& record, std::thread::id main)
      : script_(script), record_(record), main_(main) {
    ++record_.created;
  }
  LocationAuthorization authorization_status() override {
    check();
    return script_.status;
  }
  void request_when_in_use_authorization() override {
    check();
    ++record_.requests;
  }
  void start_updating_location() override {
    check();
    ++record_.starts;
  }
  void stop_updating_location() override {
    check();
    ++record_.stops;
  }
  std::optional<Position> location() override {
    check();
    // Reads count from one, so with 3 the first three return the old location and the fourth the
    // new one. The status changes in this same call, so a status asked for earlier in that poll is
    // still the old one.
    if (++record_.reads == script_.reads_until_change + 1 && script_.reads_until_change >= 0) {
      script_.status = script_.later_status;
      script_.location = script_.later_location;
    }
    return script_.location;
  }

 private:
  // Only sets a flag, which the test checks after the run on its own thread.
  void check() {
    if (std::this_thread::get_id() != main_) record_.off_main = true;
  }
  Script script_;
  Record& record_;
  std::thread::id main_;
};

// Main-thread steps get a minute, so a loaded machine never turns a case into a
// step failure; only the cases that expect "timeout" use the short deadline.
const PollTiming kFast{60000ms, 200ms, 5ms};
const PollTiming kPatient{60000ms, 30000ms, 5ms};

struct Run {
  // Starts as a failure, so a result that was never assigned cannot pass for a position.
  Outcome<Position> result = fail("not run");
  std::chrono::milliseconds took{0};
};

Run run(FakeMainLoop& loop, std::shared_ptr<ManagerCell> cell, PollTiming timing = kFast) {
  // A steady clock keeps the measured time right when the system's time is adjusted.
  auto start = std::chrono::steady_clock::now();
  Run r;
  r.result = poll_position(loop, std::move(cell), timing);
  r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
  return r;
}

// The script is copied into the factory, while the record and the loop are captured by reference.
// The loop's thread id is the one the manager expects its calls on.
std::shared_ptr<ManagerCell> cell_for(Script script, Record& record, FakeMainLoop& loop) {
  return std::make_shared<ManagerCell>([script, &record, &loop] {
    return std::make_unique<FakeManager>(script, record, loop.id());
  });
}

TEST(PollPositionTest, Outcomes) {
  const Position tokyo{35.68, 139.76};
  struct Case {
    const char* name;
    Script script;
    std::optional<Position> position;
    const char* error;
    int requests;
  } cases[] = {
      {"held location answers at the first poll",
       {LocationAuthorization::kAuthorizedWhenInUse, tokyo},
       tokyo,
       nullptr,
       0},
      {"position after the prompt is allowed",
       {LocationAuthorization::kNotDetermined, std::nullopt, 3,
        LocationAuthorization::kAuthorizedWhenInUse, tokyo},
       tokyo,
       nullptr,
       1},
      {"prompt refused",
       {LocationAuthorization::kNotDetermined, std::nullopt, 2, LocationAuthorization::kDenied,
        std::nullopt},
       std::nullopt,
       "denied",
       1},
      {"denied", {LocationAuthorization::kDenied}, std::nullopt, "denied", 0},
      {"restricted", {LocationAuthorization::kRestricted}, std::nullopt, "denied", 0},
      {"position wins over a denied status",
       {LocationAuthorization::kDenied, tokyo},
       tokyo,
       nullptr,
       0},
      {"no fix before the deadline",
       {LocationAuthorization::kAuthorizedAlways},
       std::nullopt,
       "timeout",
       0},
      {"prompt never answered",
       {LocationAuthorization::kNotDetermined},
       std::nullopt,
       "timeout",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeMainLoop loop;
    Record record;
    const bool times_out = c.error && std::string_view(c.error) == "timeout";
    auto r = run(loop, cell_for(c.script, record, loop), times_out ? kFast : kPatient);
    if (c.position) {
      ASSERT_TRUE(r.result.ok()) << r.result.error();
      EXPECT_EQ(r.result.value(), *c.position);
    } else {
      ASSERT_FALSE(r.result.ok());
      EXPECT_EQ(r.result.error(), c.error);
    }
    EXPECT_EQ(record.requests, c.requests);
    EXPECT_EQ(record.starts, 1);
    EXPECT_EQ(record.stops, 1);
    EXPECT_FALSE(record.off_main) << "manager touched off the main thread";
  }
}

TEST(PollPositionTest, FirstPollAnswersWithoutWaiting) {
  FakeMainLoop loop;
  Record record;
  // An interval far longer than any scheduling delay: waiting one before the
  // first read would show as a run that long.
  auto r =
      run(loop, cell_for({LocationAuthorization::kAuthorizedAlways, Position{1, 2}}, record, loop),
          PollTiming{60000ms, 60000ms, 30000ms});
  ASSERT_TRUE(r.result.ok());
  EXPECT_EQ(record.reads, 1);
  EXPECT_LT(r.took, 30000ms);
}

TEST(PollPositionTest, TimeoutComesAfterTheDeadlineAndPollsAtTheInterval) {
  FakeMainLoop loop;
  Record record;
  // A deadline a hundred intervals long: even a loaded machine reads a few times in it.
  const PollTiming timing{60000ms, 2000ms, 20ms};
  auto r = run(loop, cell_for({LocationAuthorization::kAuthorizedAlways}, record, loop), timing);
  EXPECT_EQ(r.result.error(), "timeout");
  EXPECT_GE(r.took, timing.deadline);
  // At most deadline / interval reads (never a busy loop), and more than one:
  // it polls again rather than waiting out the deadline after a single read.
  EXPECT_GE(record.reads, 3);
  EXPECT_LE(record.reads, timing.deadline / timing.interval + 2);
}

TEST(PollPositionTest, MainThreadTroubleEndsAtOnceWithoutStopping) {
  // The busy loop stays busy until the run has ended, so only a step that gave up
  // ends it. A dropped or refused step ends it at once: its step time-out is a
  // minute, which a run that waited it out would show.
  struct Case {
    FakeMainLoop::Mode mode;
    std::chrono::milliseconds step_timeout;
    const char* error;
  } cases[] = {
      {FakeMainLoop::Mode::kBusy, 30ms, "timed out waiting on channel"},
      {FakeMainLoop::Mode::kDrop, 60000ms, "channel is empty and sending half is closed"},
      {FakeMainLoop::Mode::kClosed, 60000ms, "event loop closed"},
  };
  for (const auto& c : cases) {
    FakeMainLoop loop;
    loop.mode = c.mode;
    Record record;
    auto r = run(loop,
                 cell_for({LocationAuthorization::kAuthorizedAlways, Position{1, 2}}, record, loop),
                 PollTiming{c.step_timeout, 10000ms, 5ms});
    ASSERT_FALSE(r.result.ok());
    EXPECT_EQ(r.result.error(), c.error);
    EXPECT_EQ(loop.posts, 1) << "nothing after the failed start step, not even stop";
    EXPECT_LT(r.took, 30000ms);
  }
}

// A manager whose start makes the main loop drop all later work.
class DroppingAfterStart : public FakeManager {
 public:
  DroppingAfterStart(Record& record, FakeMainLoop& loop)
      : FakeManager(Script{LocationAuthorization::kAuthorizedAlways}, record, loop.id()),
        loop_(loop) {}
  void start_updating_location() override {
    FakeManager::start_updating_location();
    loop_.mode = FakeMainLoop::Mode::kDrop;
  }

 private:
  FakeMainLoop& loop_;
};

TEST(PollPositionTest, ReadStepTroubleSkipsTheStopStep) {
  // Start runs, then the loop drops work: the first read fails and stop is not posted.
  FakeMainLoop loop;
  Record record;
  auto cell = std::make_shared<ManagerCell>(
      [&] { return std::make_unique<DroppingAfterStart>(record, loop); });
  auto r = run(loop, cell, PollTiming{60000ms, 60000ms, 20ms});
  EXPECT_EQ(r.result.error(), "channel is empty and sending half is closed");
  EXPECT_EQ(record.reads, 0);
  EXPECT_EQ(record.stops, 0);
}

TEST(PollPositionTest, OneManagerForTheProcess) {
  FakeMainLoop loop;
  Record record;
  auto cell = cell_for({LocationAuthorization::kAuthorizedAlways, Position{1, 2}}, record, loop);
  EXPECT_TRUE(run(loop, cell, kPatient).result.ok());
  EXPECT_TRUE(run(loop, cell, kPatient).result.ok());
  EXPECT_EQ(record.created, 1);
  EXPECT_EQ(record.starts, 2);
  EXPECT_EQ(record.stops, 2);
}

}  // namespace
}  // namespace ferrowin
