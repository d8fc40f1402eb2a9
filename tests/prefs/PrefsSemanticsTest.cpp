// One table of store semantics run against every store: the memory
// store, the SQLite store, and the SQLite store reopened after every set (values from the disk).
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/prefs/CachedPrefs.h"
#include "engine/prefs/SqlitePrefs.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// Plays short scripts against three ways of keeping a store: in memory, in SQLite, and in SQLite
// closed and opened again after each set. A script is a Case made of Steps, which small builder
// functions fill in. The typed fixture's run() plays the Steps in order on a store of their own,
// compares reads with the expected values, and then compares the number of logged warnings with
// the Case. Two further tests cover the warning's wording and many keys at once.
enum class Op { SetInt, SetText, GetIntOr, GetInt, GetText, Has };

struct Step {
  Op op;
  std::string key;
  int number = 0;    // SetInt value, GetIntOr default
  std::string text;  // SetText value, GetText expected
  int wantInt = 0;   // GetIntOr / GetInt expected
  bool wantHas = false;
};

// The builders fill Step by position, so their braces must follow the field order op, key, number,
// text, wantInt, wantHas.
Step setI(std::string key, int v) {
  return {Op::SetInt, std::move(key), v, {}, 0, false};
}
Step setT(std::string key, std::string v) {
  return {Op::SetText, std::move(key), 0, std::move(v), 0, false};
}
// getOr("coins", 7, 450) reads with default 7 and expects the stored 450; for an absent key the
// two numbers are equal.
Step getOr(std::string key, int def, int want) {
  return {Op::GetIntOr, std::move(key), def, {}, want, false};
}
Step get0(std::string key, int want) {
  return {Op::GetInt, std::move(key), 0, {}, want, false};
}
Step getT(std::string key, std::string want) {
  return {Op::GetText, std::move(key), 0, std::move(want), 0, false};
}
Step has(std::string key, bool want) {
  return {Op::Has, std::move(key), 0, {}, 0, want};
}

struct Case {
  const char* name;
  std::vector<Step> steps;
  int warnings = 0;  // wrong-type warnings expected (once per key)
};

// The explicit length 3 keeps the zero byte and the b; built from the bare literal, the string
// would end after the a.
const std::string kNul("a\0b", 3);
// Longer than the largest SQLite page, 65536 bytes, so the value cannot fit in one page of the
// file.
const std::string kLongText(100000, 'x');
const std::string kLongKey(1000, 'k');
const std::string kTarget = "Zielscheibe \xF0\x9F\x8E\xAF";  // UTF-8 with an emoji
const std::string kStreet = "Stra\u00dfe";

// In each case that expects warnings the sets come before the wrong-type reads, so a reopen never
// falls between two such reads and the count is the same for all three kinds. In the once-per-key
// case a is misread three times and b once, which gives 2.
std::vector<Case> cases() {
  return {
      {"a fresh store reads defaults and writes nothing",
       {getOr("coins", 0, 0), getOr("lvlsUnlocked", 1, 1), get0("ArrowsCount", 0),
        getT("adsbuyed", ""), has("coins", false), has("lvlsUnlocked", false),
        has("ArrowsCount", false), has("adsbuyed", false)}},
      {"an integer reads back and its default is ignored",
       {setI("coins", 450), getOr("coins", 7, 450), get0("coins", 450), has("coins", true)}},
      {"32-bit limits and negatives",
       {setI("max", INT_MAX), setI("min", INT_MIN), setI("neg", -1050), get0("max", INT_MAX),
        get0("min", INT_MIN), getOr("neg", 5, -1050)}},
      {"zero is a present value",
       {setI("ZentraBuy2", 0), has("ZentraBuy2", true), getOr("ZentraBuy2", 5, 0)}},
      {"an integer is overwritten",
       {setI("totalScore", 1), setI("totalScore", 2), get0("totalScore", 2)}},
      {"a text reads back and is overwritten",
       {setT("rated", "false"), getT("rated", "false"), setT("rated", "true"),
        getT("rated", "true"), has("rated", true)}},
      {"the empty text is a present value",
       {setT("Mfrstinstall", ""), has("Mfrstinstall", true), getT("Mfrstinstall", "")}},
      {"a text set replaces an integer",
       {setI("k", 5), setT("k", "yes"), getT("k", "yes"), getOr("k", 7, 7), has("k", true)},
       1},
      {"an integer set replaces a text",
       {setT("k", "5"), setI("k", 9), get0("k", 9), getT("k", ""), has("k", true)},
       1},
      {"a wrong-type read is absent and does not parse",
       {setT("k", "123"), getOr("k", 3, 3), get0("k", 0), has("k", true)},
       1},
      {"a wrong-type read warns once per key",
       {setI("a", 1), setI("b", 2), getT("a", ""), getT("a", ""), getT("b", ""), getT("a", "")},
       2},
      {"keys are case-sensitive",
       {setI("Coins", 1), getOr("coins", 0, 0), has("coins", false), has("Coins", true),
        get0("Coins", 1)}},
      {"keys and texts are data, never SQL",
       {setI("keep", 1), setI("x'); DROP TABLE kv;--", 2), setT("\"; DELETE FROM kv; --", "'); --"),
        get0("x'); DROP TABLE kv;--", 2), getT("\"; DELETE FROM kv; --", "'); --"),
        get0("keep", 1)}},
      {"unusual keys and texts keep every byte",
       {setI("", 3), setT(kTarget, kStreet), setT("line\nbreak", kNul), setT("long", kLongText),
        setI(kLongKey, 4), get0("", 3), getT(kTarget, kStreet), getT("line\nbreak", kNul),
        getT("long", kLongText), get0(kLongKey, 4), has("line", false)}},
      {"composed keys are distinct from their prefixes",
       {setI("ZentravaBestScore1", 300), getOr("ZentravaBestScore1", 0, 300),
        getOr("ZentravaBestScore", 0, 0), getOr("ZentravaBestScore10", 0, 0)}},
  };
}

// The three ways of running the table.
struct MemoryKind {
  // run() tests this flag; a reopened memory store would be a new, empty object.
  static constexpr bool kReopen = false;
  std::unique_ptr<PrefsStore> open() { return std::make_unique<MemoryPrefs>(); }
};
struct SqliteKind {
  static constexpr bool kReopen = false;
  // The folder belongs to the kind, not to the store, so a second open() finds the file the first
  // one wrote.
  testing_support::TempDir dir;
  std::unique_ptr<PrefsStore> open() { return std::make_unique<SqlitePrefs>(dir.path()); }
};
struct SqliteReopenedKind {
  static constexpr bool kReopen = true;  // every value read back after a set comes from the disk
  testing_support::TempDir dir;
  std::unique_ptr<PrefsStore> open() { return std::make_unique<SqlitePrefs>(dir.path()); }
};

struct KindNames {
  // GoogleTest calls this for each type in Kinds and puts the result in the suite name, as in
  // PrefsSemantics/Sqlite.Table.
  template <typename T>
  static std::string GetName(int) {
    if (std::is_same_v<T, MemoryKind>) return "Memory";
    if (std::is_same_v<T, SqliteKind>) return "Sqlite";
    return "SqliteReopened";
  }
};

template <typename Kind>
class PrefsSemantics : public ::testing::Test {
 protected:
  void SetUp() override { log::setConsole(log::Console::Off); }
  void TearDown() override { log::setConsole(log::Console::Stderr); }

  void run(const Case& c) {
    SCOPED_TRACE(c.name);
    // A new kind per case means a new folder or memory store, so cases cannot see each other's
    // keys. It is declared before the store and so outlives it.
    Kind kind;
    std::unique_ptr<PrefsStore> store = kind.open();
    log::Capture capture;
    int index = 0;
    for (const Step& s : c.steps) {
      // The key is cut to 40 characters because one table key has 1000.
      SCOPED_TRACE("step " + std::to_string(index++) + ", key '" + s.key.substr(0, 40) + "'");
      switch (s.op) {
        case Op::SetInt:
          store->setInt(s.key, s.number);
          break;
        case Op::SetText:
          store->setString(s.key, s.text);
          break;
        case Op::GetIntOr:
          EXPECT_EQ(store->getInt(s.key, s.number), s.wantInt);
          break;
        case Op::GetInt:
          EXPECT_EQ(store->getInt(s.key), s.wantInt);
          break;
        case Op::GetText:
          EXPECT_EQ(store->getString(s.key), s.text);
          break;
        case Op::Has:
          EXPECT_EQ(store->hasKey(s.key), s.wantHas);
          break;
      }
      if (s.op == Op::SetInt || s.op == Op::SetText) {
        // The message is evaluated only when the check fails, so an empty optional is not
        // dereferenced on success.
        EXPECT_FALSE(store->writeProblem().has_value()) << *store->writeProblem();
        if (Kind::kReopen) {
          // The old store is destroyed first; plain assignment would open the new one while the
          // old one still had the file open.
          store.reset();
          store = kind.open();
        }
      }
    }
    int warnings = 0;
    // Warnings are counted against the case, while a single error line fails it.
    for (const auto& line : capture.lines()) {
      if (line.level == log::Level::Warning) ++warnings;
      EXPECT_NE(line.level, log::Level::Error) << line.text;
    }
    EXPECT_EQ(warnings, c.warnings) << capture.dump();
    EXPECT_FALSE(store->openProblem().has_value());
  }
};

using Kinds = ::testing::Types<MemoryKind, SqliteKind, SqliteReopenedKind>;
TYPED_TEST_SUITE(PrefsSemantics, Kinds, KindNames);

TYPED_TEST(PrefsSemantics, Table) {
  // The base class depends on the type parameter, so run needs this-> to be found.
  for (const Case& c : cases()) this->run(c);
}

TYPED_TEST(PrefsSemantics, WrongTypeWarningNamesTheKey) {
  TypeParam kind;
  auto store = kind.open();
  store->setString("adsbuyed", "no");
  log::Capture capture;
  EXPECT_EQ(store->getInt("adsbuyed", 4), 4);
  EXPECT_TRUE(capture.contains(log::Level::Warning, "'adsbuyed'")) << capture.dump();
  EXPECT_TRUE(capture.contains("read as an integer")) << capture.dump();
}

TYPED_TEST(PrefsSemantics, ManyKeysStayApart) {
  TypeParam kind;
  auto store = kind.open();
  for (int i = 0; i < 300; ++i) {
    if (i % 2 == 0)
      store->setInt("key" + std::to_string(i), i * 7);
    else
      store->setString("key" + std::to_string(i), "v" + std::to_string(i));
  }
  // Only the reopened kind reads from the disk here. key4 must give 28 and key5 the text v5, so a
  // mixed-up neighbour shows by value or by type.
  if (TypeParam::kReopen) store = kind.open();
  for (int i = 0; i < 300; ++i) {
    std::string key = "key" + std::to_string(i);
    if (i % 2 == 0)
      EXPECT_EQ(store->getInt(key, -1), i * 7);
    else
      EXPECT_EQ(store->getString(key), "v" + std::to_string(i));
  }
  EXPECT_FALSE(store->hasKey("key300"));
}

}  // namespace
