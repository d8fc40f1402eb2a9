// The recording's file format: what is written reads back the same, and a broken or hostile
// file is refused with a message naming the line, never a crash.
#include <gtest/gtest.h>

#include <string>

#include "engine/input/ScriptedPointer.h"
#include "engine/record/Recorder.h"
#include "engine/record/Recording.h"
#include "tests/support/TempDir.h"

namespace rec = engine::record;
using engine::Control;
using engine::InputEvent;
using engine::PointerEvent;

namespace {

const std::string kVersion = "fletch 9.9.9";

// A sink that keeps the lines as one text.
class TextSink : public rec::Sink {
 public:
  void header(const rec::Header& h, const std::vector<InputEvent>& before) override {
    text = rec::headerLine(h, before) + text;
  }
  void line(std::string l) override { text += l; }
  std::string text;
};

InputEvent pointer(PointerEvent::Kind k, glm::vec2 at) {
  InputEvent e;
  e.kind = InputEvent::Kind::Pointer;
  e.pointer = {k, at};
  return e;
}

std::string header(const std::string& extra = "") {
  return R"({"fletchRecording":1,"version":"fletch 9.9.9","seed":3)" + extra + "}\n";
}

}  // namespace

// Every kind of input, odd floats, folded frames and the end survive the trip through text.
TEST(Recording, WrittenSessionReadsBackTheSame) {
  engine::World world;
  auto& p = world.system<engine::Pointer>();
  rec::Header h;
  h.version = kVersion;
  h.seed = 42;
  h.start = {{"scene", "level2"}, {"level", 3}};
  h.settings = {{"graphics", {{"quality", "low"}}}};
  h.store = {{"coins", 250}, {"name", std::string("Zoë \"quoted\"")}};
  TextSink sink;
  rec::Recorder r(h, p, sink);
  r.install();
  InputEvent screen;
  screen.kind = InputEvent::Kind::Screen;
  screen.value = {800, 480};
  engine::recordInput(screen);  // before the start
  r.started();

  std::vector<InputEvent> frame2;
  frame2.push_back(pointer(PointerEvent::Kind::Down, {0.1f, 719.99f}));
  InputEvent c;
  c.kind = InputEvent::Kind::Control;
  c.control = Control::FocusPrev;
  c.down = true;
  frame2.push_back(c);
  InputEvent stick;
  stick.kind = InputEvent::Kind::Stick;
  stick.value = {-1.0f, 1.0f / 3.0f};
  frame2.push_back(stick);
  InputEvent text;
  text.kind = InputEvent::Kind::Text;
  text.text = "ä\n\"";
  frame2.push_back(text);
  InputEvent focus;
  focus.kind = InputEvent::Kind::Focus;
  focus.down = false;
  frame2.push_back(focus);

  const float odd = 0.0171234567f;
  r.beginFrame(1.0f / 60.0f);
  r.endFrame();
  for (const InputEvent& e : frame2) engine::recordInput(e);
  r.beginFrame(odd);
  r.answer("ads.2", {{"what", 1}});
  r.endFrame();
  for (int i = 0; i < 150; ++i) {  // folded, in lines of at most kFoldMax
    r.beginFrame(odd);
    r.endFrame();
  }
  r.finish({{"coins", 300}});

  const rec::ReadResult read = rec::parseRecording(sink.text, "t.rec", kVersion);
  ASSERT_TRUE(read.recording) << read.error << "\n" << sink.text;
  const rec::Recording& got = *read.recording;
  EXPECT_EQ(got.header.seed, 42u);
  EXPECT_EQ(got.header.start, h.start);
  EXPECT_EQ(got.header.settings, h.settings);
  EXPECT_EQ(got.header.store, h.store);
  ASSERT_EQ(got.beforeStart.size(), 1u);
  EXPECT_EQ(got.beforeStart[0].value, glm::vec2(800, 480));
  EXPECT_EQ(got.frameCount, 152);
  ASSERT_GE(got.frames.size(), 2u);
  const rec::Frame& f = got.frames[1];
  EXPECT_EQ(f.dt, odd);  // the very same float
  ASSERT_EQ(f.events.size(), frame2.size());
  EXPECT_EQ(f.events[0].pointer.position, frame2[0].pointer.position);
  EXPECT_EQ(f.events[1].control, Control::FocusPrev);
  EXPECT_EQ(f.events[2].value, stick.value);
  EXPECT_EQ(f.events[3].text, text.text);
  EXPECT_EQ(f.events[4].kind, InputEvent::Kind::Focus);
  EXPECT_FALSE(f.events[4].down);
  ASSERT_EQ(f.answers.size(), 1u);
  EXPECT_EQ(f.answers[0].channel, "ads.2");
  std::int64_t folded = 0;
  for (std::size_t i = 2; i < got.frames.size(); ++i) {
    EXPECT_LE(got.frames[i].repeat, rec::Recorder::kFoldMax);
    EXPECT_EQ(got.frames[i].dt, odd);
    folded += got.frames[i].repeat;
  }
  EXPECT_EQ(folded, 150);
  ASSERT_TRUE(got.endStore);
  EXPECT_EQ(got.endStore->at("coins"), rec::StoreContent::mapped_type(300));
}

// An input pushed after the pointer settled a frame belongs to the next frame, which is the
// first to see it; one pushed between frames belongs to the frame about to run.
TEST(Recording, AnInputBelongsToTheFirstFrameThatSeesIt) {
  engine::World world;
  auto& p = world.system<engine::Pointer>();
  TextSink sink;
  rec::Header h;
  h.version = kVersion;
  rec::Recorder r(h, p, sink);
  r.install();
  r.started();
  p.pushDown({1, 1});  // between frames: frame 1
  r.beginFrame(1.0f / 60.0f);
  world.step(1.0f / 60.0f);
  p.pushUp({1, 1});  // after frame 1 settled: frame 2
  r.endFrame();
  r.beginFrame(1.0f / 60.0f);
  world.step(1.0f / 60.0f);
  r.endFrame();
  r.finish({});
  const auto read = rec::parseRecording(sink.text, "t.rec", kVersion);
  ASSERT_TRUE(read.recording) << read.error;
  ASSERT_EQ(read.recording->frames.size(), 2u) << sink.text;
  ASSERT_EQ(read.recording->frames[0].events.size(), 1u);
  EXPECT_EQ(read.recording->frames[0].events[0].pointer.kind, PointerEvent::Kind::Down);
  ASSERT_EQ(read.recording->frames[1].events.size(), 1u);
  EXPECT_EQ(read.recording->frames[1].events[0].pointer.kind, PointerEvent::Kind::Up);
}

// A source the pointer polls as it settles a frame (a script) is seen by that very frame, so its
// events belong to it: a replay that handed them over a frame later would shift the whole session
// by a frame, and what happens in it against outside answers that keep their frames.
TEST(Recording, AScriptedPressBelongsToTheFrameThatPolledIt) {
  engine::World world;
  auto& p = world.system<engine::Pointer>();
  auto script = engine::ScriptedPointer::fromJson(
      nlohmann::json::parse(R"([{"frame": 3, "action": "tap", "at": [10, 10]}])"), "t.json");
  ASSERT_TRUE(script.script) << script.error;
  p.addSource(std::move(script.script));
  TextSink sink;
  rec::Header h;
  h.version = kVersion;
  rec::Recorder r(h, p, sink);
  r.install();
  r.started();
  int pressedIn = 0;
  for (int frame = 1; frame <= 5; ++frame) {
    r.beginFrame(1.0f / 60.0f);
    world.step(1.0f / 60.0f);
    if (p.down()) pressedIn = frame;
    r.endFrame();
  }
  r.finish({});
  ASSERT_EQ(pressedIn, 3);
  const auto read = rec::parseRecording(sink.text, "t.rec", kVersion);
  ASSERT_TRUE(read.recording) << read.error;
  int frame = 0;
  for (const rec::Frame& f : read.recording->frames) {
    const int first = frame + 1;  // a folded run's events are its first frame's
    frame += static_cast<int>(f.repeat);
    if (!f.events.empty()) {
      EXPECT_EQ(first, pressedIn) << sink.text;
      EXPECT_EQ(f.events.front().pointer.kind, PointerEvent::Kind::Down);
    }
  }
}

TEST(Recording, BrokenOrHostileFilesAreRefusedNamingTheLine) {
  struct Case {
    std::string text;
    const char* says;
  };
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const Case cases[] = {
      {"", "line 0: the file is empty"},
      {"{\"hello\":1}\n", "line 1: this is not a recording"},
      {"not json\n", "line 1: "},
      {R"({"fletchRecording":1,"version":"fletch 0.0.1"})"
       "\n",
       "recorded by fletch 0.0.1, and this is fletch 9.9.9"},
      {R"({"fletchRecording":7,"version":"fletch 9.9.9"})"
       "\n",
       "its format 7 is not this build's (1)"},
      {header() + R"({"in":[["down",-5,3]]})" + "\n", "line 2: a position -5 lies outside"},
      {header() + R"({"in":[["down",1e300,3]]})" + "\n", "line 2: a position"},
      {header() + R"({"in":[["jump"]]})" + "\n", "line 2: no input is called \"jump\""},
      {header() + R"({"in":[["press","fly"]]})" + "\n", "no control is called \"fly\""},
      {header() + R"({"in":[["stick",2,0]]})" + "\n", "a stick axis 2 lies outside"},
      {header() + R"({"in":[["text",")" + std::string(5000, 'a') + R"("]]})" + "\n",
       "typed text must be a text of at most 1024 bytes"},
      {header() + R"({"dt":-1})" + "\n", "line 2: \"dt\" -1 lies outside"},
      {header() + R"({"repeat":5})" + "\n", "line 2: \"repeat\" before any frame"},
      {header() + "{}\n" + R"({"repeat":99999999999})" + "\n", "line 3: \"repeat\""},
      {header() + "{}\n" + R"({"end":{"frames":4,"store":{}}})" + "\n",
       "the end counts 4 frames, the lines 1"},
      {header() + "{}\n" + R"({"end":{"frames":1,"store":{}}})" + "\n{}\n", "lines follow the end"},
      {header(R"(,"store":{"coins":1.5})"), "the stored \"coins\" must be a whole number"},
      {header(R"(,"store":{"coins":99999999999})"), "a stored number"},
      {header() + "{\"in\":" + deep + "}\n", "nests deeper than the limit of 32 levels"},
      {header() + R"({"out":[["",1]]})" + "\n", "an answer must be [\"channel\", what]"},
  };
  for (const Case& c : cases) {
    const rec::ReadResult r = rec::parseRecording(c.text, "bad.rec", kVersion);
    EXPECT_FALSE(r.recording) << c.text.substr(0, 200);
    EXPECT_NE(r.error.find("bad.rec"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
  }
}

// A run killed mid-write leaves half a line: the whole frames before it still play.
TEST(Recording, ACutLastLineIsLeftOutWithAWarning) {
  const std::string text = header() + "{}\n{\"repeat\":3}\n{\"in\":[[\"do";
  const rec::ReadResult r = rec::parseRecording(text, "cut.rec", kVersion);
  ASSERT_TRUE(r.recording) << r.error;
  EXPECT_EQ(r.recording->frameCount, 4);
  EXPECT_NE(r.recording->warning.find("line 4 was cut off"), std::string::npos);
  EXPECT_FALSE(r.recording->endStore);
}

TEST(Recording, AFileLargerThanTheLimitIsRefusedUnread) {
  testing_support::TempDir dir;
  const auto file = dir.path() / "huge.rec";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  ASSERT_TRUE(f);
  // A sparse file: the size is what counts, not what is in it.
  ASSERT_EQ(std::fseek(f, long(rec::kMaxFileBytes) + 10, SEEK_SET), 0);
  std::fputc('\n', f);
  std::fclose(f);
  const rec::ReadResult r = rec::readRecording(file, kVersion);
  EXPECT_FALSE(r.recording);
  EXPECT_NE(r.error.find("limit"), std::string::npos) << r.error;
}

// The crash buffer keeps the latest frames; once it drops its first ones, it says so.
TEST(Recording, TheRingDropsItsOldestFramesAndSaysItIsPartial) {
  rec::RingSink ring(200);
  rec::Header h;
  h.version = kVersion;
  ring.header(h, {});
  for (int i = 0; i < 10; ++i) ring.line("{\"dt\":0.5}\n");
  EXPECT_FALSE(ring.partial());
  for (int i = 0; i < 30; ++i) ring.line("{\"dt\":0.25}\n");
  EXPECT_TRUE(ring.partial());
  EXPECT_LE(ring.bytes(), 200u);
  testing_support::TempDir dir;
  std::string error;
  ASSERT_TRUE(ring.writeTo(dir.path() / "ring.rec", error)) << error;
  const rec::ReadResult r = rec::readRecording(dir.path() / "ring.rec", kVersion);
  ASSERT_TRUE(r.recording) << r.error;
  EXPECT_TRUE(r.recording->header.partial);
}
