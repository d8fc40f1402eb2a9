// The real game, played by the autoplay bot level after level, SIGKILLed at random moments and
// again and again just as a level is won (while its outcome is being stored); after every kill
// the store must pass SQLite's integrity check, open without being set aside, and hold whole
// outcomes only: every level the game reported won is there, and the coins, total score and
// best score that go with each unlock counter are always the same ones. Then the same for
// purchases: the game buys the city world and a bow with coins given through the store, and is
// killed at random and moments after each buy; the coins and what they bought go together.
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
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <thread>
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

// A fresh seed each run; FLETCH_KILL_SEED replays the one a failure names.
unsigned killSeed() {
  return static_cast<unsigned>(
      fromEnv("FLETCH_KILL_SEED", static_cast<int>(std::random_device{}())));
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

// The store after a kill: it must pass SQLite's integrity check and open as it is.
std::unique_ptr<engine::SqlitePrefs> openChecked(const fs::path& dir) {
  {
    prefs_testing::RawDb raw(dir / "prefs.db");
    EXPECT_EQ(raw.one("PRAGMA integrity_check"), "ok");
  }
  auto store = std::make_unique<engine::SqlitePrefs>(dir);
  EXPECT_FALSE(store->openProblem().has_value()) << *store->openProblem();
  EXPECT_FALSE(store->brokenCopy().has_value()) << "the store was set aside";
  return store;
}

Career readStore(const fs::path& dir) {
  Career c;
  if (!fs::exists(dir / "prefs.db")) return c;  // killed before the store was made
  const auto store = openChecked(dir);
  c.unlocked = store->getInt(PrefKeys::kLvlsUnlocked, 1);
  c.coins = store->getInt(PrefKeys::kCoins, 0);
  c.total = store->getInt(PrefKeys::kTotalScore, 0);
  c.best = store->getInt(PrefKeys::bestScore(1), 0);
  return c;
}

struct GameRun {
  std::vector<std::string> lines;
  bool killed = false;
  bool nearTrigger = false;  // killed within moments of the trigger line
};

// A log line that, its `count`th time, has the kill come 0-3 ms later.
struct Trigger {
  const char* text;
  int count = 1;
};

// Starts the game with `args`; kills it at `after`, or moments after the trigger line.
GameRun runAndKill(const std::vector<std::string>& args, Clock::duration after,
                   std::optional<Trigger> trigger, std::mt19937& rng) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  std::vector<const char*> argv{FLETCH_BIN};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, STDERR_FILENO);
    ::close(out[0]);
    ::execv(FLETCH_BIN, const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(out[1]);
  GameRun run;
  std::string pending;
  auto deadline = Clock::now() + after;
  std::uniform_int_distribution<int> moments(0, 3000);  // microseconds after the trigger
  int seen = 0;
  while (!run.nearTrigger) {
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
      if (trigger && !run.nearTrigger &&
          run.lines.back().find(trigger->text) != std::string::npos && ++seen == trigger->count)
        run.nearTrigger = true;
    }
  }
  // A sleep rather than the poll's whole milliseconds: the moment itself is what is tested.
  if (run.nearTrigger) std::this_thread::sleep_for(std::chrono::microseconds(moments(rng)));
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

// Starts the game on the career's next level; kills it at `after`, or when `atWin`, a few
// milliseconds after a level is won.
GameRun playAndKill(const fs::path& dir, int level, Clock::duration after, bool atWin,
                    std::mt19937& rng) {
  // Logged as the last target is counted, just before the complete page stores the outcome.
  std::optional<Trigger> win;
  if (atWin) win = Trigger{"remainingArrows="};
  return runAndKill(
      {"--headless", "--autoplay", "--level", std::to_string(level), "--data-dir", dir.string()},
      after, win, rng);
}

TEST(KillTest, KilledAtRandomTheStoreKeepsEveryOutcomeWhole) {
  engine::log::setConsole(engine::log::Console::Off);
  const int kills = fromEnv("FLETCH_KILLS", kDefaultKills);
  const unsigned seed = killSeed();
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
    nearOutcome += run.killed && run.nearTrigger ? 1 : 0;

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

// What the shop script buys, in its order, with the coins the store is given first.
struct Item {
  std::string key;
  int price;
};
const Item kItems[] = {{std::string(PrefKeys::kWorld2Unlock), 5000}, {"ZentraBuy2", 1500}};
constexpr int kGivenCoins = 7000;
constexpr int kShopFrames = 450;  // the script's last tap is at frame 380

// The store after a shop run: what is owned, and whether the coins left match it.
struct Wallet {
  int coins = 0;
  std::vector<bool> owned;
  int expectedCoins = kGivenCoins;
};

Wallet readWallet(const fs::path& dir) {
  const auto store = openChecked(dir);
  Wallet w;
  w.coins = store->getInt(PrefKeys::kCoins, 0);
  for (const Item& item : kItems) {
    w.owned.push_back(store->getInt(item.key, 0) == 1);
    if (w.owned.back()) w.expectedCoins -= item.price;
  }
  return w;
}

std::string show(const Wallet& w) {
  std::string text = std::to_string(w.coins) + " coins";
  for (std::size_t i = 0; i < w.owned.size(); ++i)
    text += ", " + kItems[i].key + (w.owned[i] ? " owned" : " not owned");
  return text;
}

GameRun shopAndKill(const fs::path& dir, Clock::duration after, std::optional<Trigger> trigger,
                    std::mt19937& rng) {
  {
    fs::create_directories(dir);
    engine::SqlitePrefs store(dir);
    store.setInt(PrefKeys::kCoins, kGivenCoins);
  }
  return runAndKill({"--headless", "--scene", "LevelSelection", "--script", KILL_SHOP_SCRIPT,
                     "--frames", std::to_string(kShopFrames), "--data-dir", dir.string()},
                    after, trigger, rng);
}

TEST(KillTest, KilledMidPurchaseTheCoinsAndWhatTheyBoughtGoTogether) {
  engine::log::setConsole(engine::log::Console::Off);
  const int kills = fromEnv("FLETCH_KILLS", kDefaultKills);
  const unsigned seed = killSeed();
  std::mt19937 rng(seed);
  SCOPED_TRACE("FLETCH_KILL_SEED=" + std::to_string(seed));
  testing_support::TempDir root;

  // Once to its end: the script must really buy both, and the run's length bounds the moments.
  const auto start = Clock::now();
  const GameRun whole = shopAndKill(root.path() / "whole", std::chrono::minutes(1), {}, rng);
  const auto runTime = Clock::now() - start;
  ASSERT_FALSE(whole.killed) << "the shop run did not end within a minute";
  const Wallet bought = readWallet(root.path() / "whole");
  ASSERT_EQ(bought.owned, std::vector<bool>(std::size(kItems), true))
      << show(bought) << ": the script no longer reaches the buttons it taps";
  ASSERT_EQ(bought.coins, bought.expectedCoins) << show(bought);

  std::uniform_int_distribution<long long> randomMoment(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  int killed = 0, nearBuy = 0;
  std::vector<int> kept(std::size(kItems), 0);
  for (int k = 0; killed < kills; ++k) {
    ASSERT_LT(k, kills * 3) << "the game ended on its own too often";
    const fs::path dir = root.path() / ("shop" + std::to_string(k));
    // Every third run at a random moment; the others moments after the first or second buy.
    std::optional<Trigger> buy;
    if (k % 3 != 0) buy = Trigger{"store: paying", k % 3};
    const GameRun run = shopAndKill(dir,
                                    buy ? Clock::duration(std::chrono::minutes(1))
                                        : std::chrono::microseconds(randomMoment(rng)),
                                    buy, rng);
    killed += run.killed ? 1 : 0;
    nearBuy += run.killed && run.nearTrigger ? 1 : 0;
    const Wallet w = readWallet(dir);
    SCOPED_TRACE("run " + std::to_string(k) + (buy ? " at buy " + std::to_string(k % 3) : ""));
    EXPECT_EQ(w.coins, w.expectedCoins) << "torn purchase: " << show(w);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] += w.owned[i] ? 1 : 0;
    if (::testing::Test::HasFailure()) break;
  }
  std::printf(
      "%d purchase kills (%d within moments of a buy); the world unlock kept %d times, "
      "the bow %d times; seed %u\n",
      killed, nearBuy, kept[0], kept[1], seed);
  EXPECT_GT(nearBuy, 0);
}

}  // namespace
