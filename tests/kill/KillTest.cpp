// The real game, played by the autoplay bot level after level, SIGKILLed at random moments and
// again and again just as a level is won (while its outcome is being stored); after every kill
// the store must pass SQLite's integrity check, open without being set aside, and hold whole
// outcomes only: every level the game reported won is there, and the coins, total score and
// best score that go with each unlock counter are always the same ones.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/prefs/SqlitePrefs.h"
#include "shell/PrefKeys.h"
#include "tests/prefs/RawDb.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLastLevel = 13;
constexpr int kDefaultKills = 30;  // `make soak` asks for more through FLETCH_KILLS

int fromEnv(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// What the store holds of a career. Everything but the counter follows from it: the bot plays
// the same way every time, so the levels before the counter always pay the same.
struct Career {
  int unlocked = 1;
  int coins = 0;
  int total = 0;
  int best = 0;
  bool operator==(const Career&) const = default;
};

std::string show(const Career& c) {
  return "unlocked " + std::to_string(c.unlocked) + ", " + std::to_string(c.coins) +
         " coins, total " + std::to_string(c.total) + ", best " + std::to_string(c.best);
}

Career readStore(const fs::path& dir) {
  Career c;
  if (!fs::exists(dir / "prefs.db")) return c;  // killed before the store was made
  {
    prefs_testing::RawDb raw(dir / "prefs.db");
    EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
  }
  engine::SqlitePrefs store(dir);
  EXPECT_FALSE(store.openProblem().has_value()) << *store.openProblem();
  EXPECT_FALSE(store.brokenCopy().has_value()) << "the store was set aside";
  c.unlocked = store.getInt(PrefKeys::kLvlsUnlocked, 1);
  c.coins = store.getInt(PrefKeys::kCoins, 0);
  c.total = store.getInt(PrefKeys::kTotalScore, 0);
  c.best = store.getInt(PrefKeys::bestScore(1), 0);
  return c;
}

struct GameRun {
  std::vector<std::string> lines;
  bool killed = false;
  bool nearOutcome = false;  // killed within moments of a win being decided
};

// Starts the game on the career's next level; kills it at `after`, or when `atWin`, a few
// milliseconds after a level is won.
GameRun playAndKill(const fs::path& dir, int level, Clock::duration after, bool atWin,
                    std::mt19937& rng) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const std::string levelArg = std::to_string(level), dirArg = dir.string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    ::close(out[0]);
    const char* argv[] = {FLETCH_BIN,       "--headless", "--autoplay",   "--level",
                          levelArg.c_str(), "--data-dir", dirArg.c_str(), nullptr};
    ::execv(FLETCH_BIN, const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(out[1]);
  GameRun run;
  std::string pending;
  auto deadline = Clock::now() + after;
  std::uniform_int_distribution<int> moments(0, 3000);  // microseconds after the win
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;  // the game ended by itself
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      run.lines.push_back(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      // Logged as the last target is counted, just before the complete page stores the outcome.
      if (atWin && !run.nearOutcome &&
          run.lines.back().find("remainingArrows=") != std::string::npos) {
        run.nearOutcome = true;
        deadline = Clock::now() + std::chrono::microseconds(moments(rng));
      }
    }
  }
  run.killed = ::kill(pid, SIGKILL) == 0;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // What it wrote before it died still counts as said.
  char buf[4096];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
    pending.append(buf, static_cast<std::size_t>(n));
  for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
    run.lines.push_back(pending.substr(0, nl));
    pending.erase(0, nl + 1);
  }
  ::close(out[0]);
  run.killed = run.killed && WIFSIGNALED(status);
  return run;
}

TEST(KillTest, KilledAtRandomTheStoreKeepsEveryOutcomeWhole) {
  engine::log::setConsole(engine::log::Console::Off);
  const int kills = fromEnv("FLETCH_KILLS", kDefaultKills);
  const unsigned seed =
      static_cast<unsigned>(fromEnv("FLETCH_KILL_SEED", static_cast<int>(std::random_device{}())));
  std::mt19937 rng(seed);
  SCOPED_TRACE("FLETCH_KILL_SEED=" + std::to_string(seed));
  // Random moments over a run of a level or two, then the run to its end now and then.
  std::uniform_int_distribution<int> randomMs(20, 1500);

  testing_support::TempDir root;
  int careers = 0;
  fs::path dir = root.path() / "career0";
  // The career each unlock counter goes with, as the game reported it or as first seen.
  std::map<int, Career> known;
  std::map<int, bool> reported;
  const std::regex wonLine(
      R"(autoplay: level (\d+) won .*stored: (-?\d+) coins, total score (-?\d+))");
  int killed = 0, nearOutcome = 0, wins = 0;
  for (int k = 0; killed < kills; ++k) {
    ASSERT_LT(k, kills * 3) << "the game ended on its own too often";
    Career before = readStore(dir);
    if (before.unlocked > kLastLevel) {
      // A career done: the next one starts from nothing.
      dir = root.path() / ("career" + std::to_string(++careers));
      before = Career{};
    }
    const bool atWin = k % 2 == 1;
    const GameRun run =
        playAndKill(dir, before.unlocked, std::chrono::milliseconds(atWin ? 60'000 : randomMs(rng)),
                    atWin, rng);
    killed += run.killed ? 1 : 0;
    nearOutcome += run.killed && run.nearOutcome ? 1 : 0;

    const Career after = readStore(dir);
    SCOPED_TRACE("run " + std::to_string(k) + ": " + show(before) + " -> " + show(after));
    ASSERT_GE(after.unlocked, before.unlocked) << "an unlock was lost";
    int lastWon = 0;
    for (const std::string& line : run.lines) {
      std::smatch m;
      if (!std::regex_search(line, m, wonLine)) continue;
      const int level = std::stoi(m[1]);
      lastWon = std::max(lastWon, level);
      ++wins;
      Career said{level + 1, std::stoi(m[2]), std::stoi(m[3]), 0};
      auto it = known.find(said.unlocked);
      if (it != known.end()) {
        EXPECT_EQ(it->second.coins, said.coins) << "level " << level << " paid differently";
        EXPECT_EQ(it->second.total, said.total) << "level " << level << " scored differently";
      } else {
        known[said.unlocked] = said;
      }
      reported[said.unlocked] = true;
    }
    EXPECT_GE(after.unlocked, lastWon + 1) << "a level the game had stored as won was lost";
    auto it = known.find(after.unlocked);
    if (it == known.end()) {
      known[after.unlocked] = after;
    } else if (reported[after.unlocked] && it->second.best == 0) {
      // The game's own report has no best score: the first store seen fills it in.
      EXPECT_EQ(it->second.coins, after.coins) << "torn: " << show(after);
      EXPECT_EQ(it->second.total, after.total) << "torn: " << show(after);
      it->second.best = after.best;
    } else {
      EXPECT_EQ(it->second, after) << "torn: " << show(after) << ", expected " << show(it->second);
    }
    if (::testing::Test::HasFailure()) break;
  }
  std::printf("%d kills (%d within moments of a win), %d wins reported, %d careers done, seed %u\n",
              killed, nearOutcome, wins, careers, seed);
  EXPECT_GT(nearOutcome, 0);
}

}  // namespace
