// The crash test of the durable store: a child writes in a loop and tells the parent about each
// set that returned; the parent kills it with SIGKILL at random moments, over and over, and then
// finds every acknowledged value in a database that opens cleanly.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <thread>

#include "engine/log/Log.h"
#include "engine/prefs/SqlitePrefs.h"
#include "tests/prefs/RawDb.h"
#include "tests/support/TempDir.h"

using namespace engine;
using namespace prefs_testing;
namespace fs = std::filesystem;

namespace {

enum Kind : std::int32_t { kIntKey = 0, kTextKey = 1, kFlip = 2, kCounter = 3 };
struct Ack {
  std::int32_t kind;
  std::int32_t value;
};

// The child: continues the sequence where the last killed child left it.
[[noreturn]] void writeForever(const fs::path& dir, int fd) {
  log::setConsole(log::Console::Off);
  SqlitePrefs store(dir);
  if (store.openProblem()) ::_exit(3);
  for (int i = store.getInt("counter", -1) + 1;; ++i) {
    auto ack = [&](Kind kind) {
      if (store.writeProblem()) ::_exit(4);  // a set that did not reach the disk is no ack
      Ack a{kind, i};
      if (::write(fd, &a, sizeof a) != static_cast<ssize_t>(sizeof a)) ::_exit(5);
    };
    store.setInt("k" + std::to_string(i), i);
    ack(kIntKey);
    store.setString("s" + std::to_string(i), "v" + std::to_string(i));
    ack(kTextKey);
    if (i % 2 == 0)
      store.setInt("flip", i);  // the type of this key changes every step
    else
      store.setString("flip", std::to_string(i));
    ack(kFlip);
    store.setInt("counter", i);
    ack(kCounter);
  }
}

// The kill timings' seed: a fresh one each run, or FLETCH_CRASH_SEED to replay a failed one.
unsigned crashSeed() {
  if (const char* s = std::getenv("FLETCH_CRASH_SEED")) return static_cast<unsigned>(std::atoll(s));
  return std::random_device{}();
}

// A writer child, and the read end of the pipe it acknowledges its sets on.
struct Writer {
  pid_t pid = -1;
  int acks = -1;
};

void startWriter(const fs::path& dir, void (*writeLoop)(const fs::path&, int), Writer& out) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(fds[0]);
    writeLoop(dir, fds[1]);
    ::_exit(6);  // the writers never return; a child must not run on into the parent's test
  }
  ::close(fds[1]);
  out = {pid, fds[0]};
}

// Its exit status: killed in the middle of whatever it was writing.
int killWriter(pid_t pid) {
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Each test's store folder and kill timings; the parent keeps as quiet as its writers.
class PrefsCrash : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsole(log::Console::Off); }
  void TearDown() override { log::setConsole(log::Console::Stderr); }

  testing_support::TempDir dir;
  const unsigned seed = crashSeed();
  std::mt19937 rng{seed};
};

struct Acknowledged {
  std::map<int, bool> intKeys, textKeys;
  int flip = -1;
  int counter = -1;
  int total = 0;
};

void checkStore(const fs::path& dir, const Acknowledged& acked) {
  {
    RawDb raw(dir / "prefs.db");
    EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
  }
  SqlitePrefs store(dir);
  EXPECT_FALSE(store.openProblem().has_value()) << *store.openProblem();
  EXPECT_FALSE(store.brokenCopy().has_value());
  for (const auto& [i, _] : acked.intKeys) {
    ASSERT_EQ(store.getInt("k" + std::to_string(i), -1), i) << "acknowledged k" << i << " lost";
  }
  for (const auto& [i, _] : acked.textKeys) {
    ASSERT_EQ(store.getString("s" + std::to_string(i)), "v" + std::to_string(i))
        << "acknowledged s" << i << " lost";
  }
  if (acked.counter >= 0) {
    EXPECT_GE(store.getInt("counter", -1), acked.counter);
  }
  if (acked.flip >= 0) {
    // A later set may have reached the disk without its ack: the value is this one or later.
    std::optional<int> number = store.findInt("flip");
    int flip = number ? *number : std::atoi(store.getString("flip").c_str());
    EXPECT_GE(flip, acked.flip);
    EXPECT_EQ(number.has_value(), flip % 2 == 0) << "flip " << flip << " has the wrong type";
  }
}

TEST_F(PrefsCrash, KilledWriterLosesNoAcknowledgedValue) {
  SCOPED_TRACE("FLETCH_CRASH_SEED=" + std::to_string(seed));

  constexpr int kRounds = 40;
  Acknowledged acked;
  int roundsWithAcks = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Writer writer;
    ASSERT_NO_FATAL_FAILURE(startWriter(dir.path(), writeForever, writer));
    auto record = [&](const Ack& a) {
      ++acked.total;
      switch (a.kind) {
        case kIntKey:
          acked.intKeys[a.value] = true;
          break;
        case kTextKey:
          acked.textKeys[a.value] = true;
          break;
        case kFlip:
          acked.flip = a.value;
          break;
        case kCounter:
          acked.counter = a.value;
          break;
      }
    };
    int before = acked.total;
    Ack a{};
    // Every eighth round dies within 2 ms of starting, most likely while opening the store. The
    // others are killed 1 to 30 ms after their first acknowledged set, whatever the machine's
    // load, so the kill lands among the writes.
    bool whileOpening = round % 8 == 3;
    if (!whileOpening) {
      pollfd p{writer.acks, POLLIN, 0};
      if (::poll(&p, 1, 20000) == 1 &&
          ::read(writer.acks, &a, sizeof a) == static_cast<ssize_t>(sizeof a)) {
        record(a);
      }
    }
    int micros = whileOpening ? std::uniform_int_distribution<int>(0, 2000)(rng)
                              : std::uniform_int_distribution<int>(1000, 30000)(rng);
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
    const int status = killWriter(writer.pid);
    while (::read(writer.acks, &a, sizeof a) == static_cast<ssize_t>(sizeof a)) record(a);
    ::close(writer.acks);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer stopped by itself with status " << status
        << " (3 open problem, 4 write problem)";
    if (acked.total > before) ++roundsWithAcks;
    // Most rounds check at once; the others leave the killed writer's log for the next writer.
    if (round % 4 != 1) {
      ASSERT_NO_FATAL_FAILURE(checkStore(dir.path(), acked));
    }
  }
  ASSERT_NO_FATAL_FAILURE(checkStore(dir.path(), acked));
  EXPECT_GE(roundsWithAcks, kRounds - kRounds / 8) << "rounds that were to write did not";
  std::printf("crash test: %d rounds, %d acknowledged sets, %d rounds with sets, seed %u\n",
              kRounds, acked.total, roundsWithAcks, seed);
}

// The child of the batch test: each step stores four keys that belong together, in one batch.
[[noreturn]] void writeBatchesForever(const fs::path& dir, int fd) {
  log::setConsole(log::Console::Off);
  SqlitePrefs store(dir);
  if (store.openProblem()) ::_exit(3);
  for (std::int32_t i = store.getInt("a", 0) + 1;; ++i) {
    store.batch([&] {
      store.setInt("a", i);
      store.setString("b", std::to_string(i));
      store.setInt("k" + std::to_string(i), i);
      store.setInt("d", i);
    });
    if (store.writeProblem()) ::_exit(4);
    if (::write(fd, &i, sizeof i) != static_cast<ssize_t>(sizeof i)) ::_exit(5);
  }
}

TEST_F(PrefsCrash, AKilledBatchIsStoredWholeOrNotAtAll) {
  SCOPED_TRACE("FLETCH_CRASH_SEED=" + std::to_string(seed));
  int acked = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Writer writer;
    ASSERT_NO_FATAL_FAILURE(startWriter(dir.path(), writeBatchesForever, writer));
    std::int32_t v = 0;
    pollfd p{writer.acks, POLLIN, 0};
    if (::poll(&p, 1, 20000) == 1 && ::read(writer.acks, &v, sizeof v) == sizeof v) acked = v;
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(rng)));
    const int status = killWriter(writer.pid);
    while (::read(writer.acks, &v, sizeof v) == sizeof v) acked = v;
    ::close(writer.acks);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << status;

    SqlitePrefs store(dir.path());
    ASSERT_FALSE(store.openProblem().has_value()) << *store.openProblem();
    const int a = store.getInt("a", 0);
    ASSERT_GE(a, acked) << "an acknowledged batch was lost";
    ASSERT_EQ(store.getString("b"), a == 0 ? "" : std::to_string(a)) << "a torn batch";
    ASSERT_EQ(store.getInt("d", 0), a) << "a torn batch";
    ASSERT_FALSE(store.hasKey("k" + std::to_string(a + 1))) << "a batch past the last whole one";
    if (a > 0) {
      ASSERT_EQ(store.getInt("k" + std::to_string(a), 0), a);
    }
  }
  RawDb raw(dir.path() / "prefs.db");
  EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
  EXPECT_GT(acked, 30) << "the writer barely wrote";
}

}  // namespace
