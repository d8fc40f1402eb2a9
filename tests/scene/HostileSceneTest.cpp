// Scene files made to break the loader: numbers no double holds, integers no int holds, nesting
// a hundred thousand deep, templates and includes that fan out to millions. Each one must end in
// a message naming the file and the limit, quickly, with nothing built.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/log/Log.h"
#include "engine/scene/SceneLibrary.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {

// One int and one float field, so the number cases can overflow both a 32-bit integer and a
// single-precision float.
class Counter : public Component {
 public:
  int count = 0;
  float size = 0;
  static void describe(ClassBuilder& c) {
    c.field("count", &Counter::count);
    c.field("size", &Counter::size);
  }
};

// Reserves the full length before appending, so the cases with 100000 and more copies do not
// regrow the string. A negative n would turn into a huge size in the cast.
std::string repeat(const std::string& s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Templates T0..T23, each made of two copies of the next: 2^24 objects from a few kilobytes.
std::string templateFanOut() {
  std::string t = R"({"templates": {)";
  // Each entry ends in a comma, which is valid because T24 always follows as the last one. At i =
  // 23 both children use T24, the leaf that ends the doubling.
  for (int i = 0; i < 24; ++i)
    t += "\"T" + std::to_string(i) + R"(": {"name": "N", "children": [{"use": "T)" +
         std::to_string(i + 1) + R"("}, {"use": "T)" + std::to_string(i + 1) + R"("}]},)";
  t += R"("T24": {"name": "Leaf"}}, "objects": [{"use": "T0"}]})";
  return t;
}

// A case passes when expect occurs somewhere in the joined error messages. Cases that need one
// file leave extra out and get the empty list.
struct Hostile {
  const char* name;
  std::string text;
  std::string expect;  // part of the messages
  // Extra files in the same folder: name -> text.
  std::vector<std::pair<std::string, std::string>> extra = {};
};

std::vector<Hostile> cases() {
  std::vector<Hostile> out;
  out.push_back({"number beyond a double",
                 R"({"objects": [{"name": "A", "position": [1e999, 0, 0]}]})",
                 "s.json: not valid JSON: number overflow parsing '1e999'"});
  // The bad number sits in the included file, so the message must name inc.json and not the s.json
  // that was opened.
  out.push_back({"number beyond a double in an include",
                 R"({"include": ["inc.json"], "objects": []})",
                 "inc.json: not valid JSON: number overflow parsing '-1e999'",
                 {{"inc.json", R"({"templates": {"T": {"name": "T", "scale": -1e999}}})"}}});
  // This is 2^64 - 1, which an unsigned 64-bit integer still holds. Narrowed to int without a
  // check it would become -1, so the range has to be tested before the conversion.
  out.push_back(
      {"integer beyond 64 bits",
       R"({"objects": [{"name": "A", "components": [{"type": "Counter", "count": 18446744073709551615}]}]})",
       "/A: Counter.count: integer 18446744073709551615 is out of range"});
  // One below the smallest 32-bit integer, -2147483648. Wrapped, it would come out as 2147483647.
  out.push_back(
      {"integer beyond 32 bits",
       R"({"objects": [{"name": "A", "components": [{"type": "Counter", "count": -2147483649}]}]})",
       "Counter.count: integer -2147483649 is out of range"});
  // 1e300 is a valid double, so the JSON parses; it is the field that refuses it, a float ending
  // near 3.4e38.
  out.push_back(
      {"number beyond a float",
       R"({"objects": [{"name": "A", "components": [{"type": "Counter", "size": 1e300}]}]})",
       "Counter.size: number 1e+300 is out of range"});
  out.push_back({"position beyond a float",
                 R"({"objects": [{"name": "A", "position": [0, 1e300, 0]}]})",
                 "/A: position: expected a list of 3 numbers"});
  // Brackets are balanced, so depth is the one thing wrong with this text. Every child opens an
  // object and a list, which makes about 200000 JSON levels against a limit of 100.
  out.push_back({"children a hundred thousand deep",
                 R"({"objects": [)" + repeat(R"({"name": "A", "children": [)", 100000) +
                     repeat("]}", 100000) + "]}",
                 "s.json: not valid JSON: nests deeper than the limit of 100 levels"});
  out.push_back({"a field two hundred thousand lists deep",
                 R"({"objects": [{"name": "A", "components": [{"type": "Counter", "count": )" +
                     repeat("[", 200000) + repeat("]", 200000) + "}]}]}",
                 "nests deeper than the limit"});
  // The text itself is shallow, so the JSON depth limit does not apply. Deep uses itself and adds
  // three objects (D, E, F) per round: 21 rounds give 63 levels and the 22nd passes 64.
  out.push_back(
      {"objects nested past the object limit through templates",
       R"({"templates": {"Deep": {"name": "D", "children": [{"name": "E", "children": [{"name": "F", "children": [{"use": "Deep"}]}]}]}}, "objects": [{"use": "Deep"}]})",
       "objects nest deeper than 64 levels"});
  // The tree is just 25 levels deep, T0 to T24, so the depth limit cannot stop it and the object
  // count has to.
  out.push_back({"templates that fan out", templateFanOut(),
                 "makes more than 20000 objects, the limit per scene"});
  out.push_back(
      {"an override naming endless nested fields",
       R"({"templates": {"T": {"name": "T", "components": [{"type": "Counter"}]}}, "objects": [{"use": "T", "override": {"Counter.)" +
           repeat("a.", 50000) + R"(b": 1}}]})",
       "names more than 16 nested fields"});
  // Files that each include the next one eight times.
  Hostile includes{
      "includes that fan out",
      R"({"include": [)" + repeat(R"("f1.json",)", 7) + R"("f1.json"], "objects": []})",
      "the scene reads more than 64 files, the limit per scene"};
  // f1 to f7 include their successor eight times and f8 includes nothing. With s.json that makes
  // nine different files, so the limit of 64 is reached because repeated reads count too.
  for (int i = 1; i <= 8; ++i) {
    const std::string next = "\"f" + std::to_string(i + 1) + ".json\"";
    includes.extra.push_back({"f" + std::to_string(i) + ".json",
                              i == 8 ? std::string(R"({"templates": {}})")
                                     : R"({"include": [)" + repeat(next + ",", 7) + next + "]}"});
  }
  out.push_back(includes);
  out.push_back({"a directory as an include", R"({"include": ["dir.json"], "objects": []})",
                 "dir.json: is a directory, not a file"});
  return out;
}

struct HostileScenes : ::testing::Test {
  static void SetUpTestSuite() { ClassRegistry::instance().add<Counter>("Counter"); }
  void SetUp() override { log::setConsole(log::Console::Off); }
};

TEST_F(HostileScenes, EachEndsInAMessageNamingTheLimit) {
  for (const Hostile& c : cases()) {
    testing_support::TempDir dir;
    std::filesystem::create_directory(dir.path() / "dir.json");
    // Each stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the loader opens the file.
    for (const auto& [name, text] : c.extra) std::ofstream(dir.path() / name) << text;
    std::ofstream(dir.path() / "s.json") << c.text;

    const auto errors = validateSceneFile(dir.path() / "s.json");
    std::string all;
    for (const auto& e : errors) all += e.toString() + "\n";
    EXPECT_NE(all.find(c.expect), std::string::npos) << c.name << ": got\n" << all;
    // Several inputs run to hundreds of thousands of characters; the bound on the joined messages
    // fails if an error echoes its input or repeats for each object.
    EXPECT_LT(all.size(), 4000u) << c.name << ": one cause, one short message";

    // Opening it for play refuses it too and leaves the running scene alone.
    World world;
    log::Capture cap;
    EXPECT_FALSE(openSceneFile(world, dir.path() / "s.json", "s")) << c.name;
    EXPECT_EQ(world.rootCount(), 0u) << c.name;
  }
}

TEST_F(HostileScenes, AnIndexWithMoreDigitsThanAnyNumberIsNotInTheList) {
  testing_support::TempDir dir;
  std::ofstream(dir.path() / "build.json") << R"({"scenes": ["a"]})";
  SceneLibrary lib(dir.path());
  EXPECT_EQ(lib.resolve("0"), "a");
  EXPECT_FALSE(lib.resolve("1"));
  // 32 digits, while a 64-bit integer has at most 20. The lookup must answer "not in the list"
  // instead of overflowing or throwing.
  EXPECT_FALSE(lib.resolve("99999999999999999999999999999999"));
  World world;
  log::Capture cap;
  EXPECT_FALSE(lib.open(world, "99999999999999999999999999999999"));
  EXPECT_TRUE(cap.contains(log::Level::Error, "it is not in the build list"));
}

}  // namespace
