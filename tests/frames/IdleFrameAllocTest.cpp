// An idle level frame allocates nothing: a counting allocator (this binary's operator new)
// counts what the game's code asks of the heap while a level waits for the player, headless
// and drawn offscreen. The count is exact, so the test can demand zero.
#include <execinfo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/GameHost.h"
#include "engine/log/Log.h"
#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"
#include "engine/ui/UiSystem.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameCollector.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/runtime/Runtime.h"
#include "tests/support/TempDir.h"

namespace {

// Only the test's own thread counts: adapters' worker threads may fetch and parse meanwhile.
thread_local bool tCounting = false;
thread_local long tCount = 0;
// Where the first few allocations came from, to say in the failure which code it was.
constexpr int kStacks = 6, kDepth = 24;
thread_local std::array<std::array<void*, kDepth>, kStacks> tStacks{};
thread_local std::array<int, kStacks> tDepths{};

void* counted(std::size_t n, std::size_t align) {
  if (tCounting) {
    tCounting = false;  // backtrace() must not count itself
    if (tCount < kStacks) tDepths[tCount] = backtrace(tStacks[tCount].data(), kDepth);
    ++tCount;
    tCounting = true;
  }
  if (n == 0) n = 1;
  void* p = align > alignof(std::max_align_t)
                ? std::aligned_alloc(align, (n + align - 1) / align * align)
                : std::malloc(n);
  return p;
}

struct Counter {
  Counter() {
    tCount = 0;
    tCounting = true;
  }
  ~Counter() { tCounting = false; }
  long stop() {
    tCounting = false;
    return tCount;
  }
};

void printStacks(long count) {
  for (long i = 0; i < std::min<long>(count, kStacks); ++i) {
    std::fprintf(stderr, "allocation %ld of this frame's %ld:\n", i + 1, count);
    backtrace_symbols_fd(tStacks[i].data(), tDepths[i], STDERR_FILENO);
  }
}

std::filesystem::path contentDir() {
  if (const char* dir = std::getenv("FLETCH_CONTENT_DIR")) return dir;
  return FLETCH_TEST_CONTENT_DIR;
}

constexpr float kFrame = 1.0f / 60.0f;
// Long enough for a level's opening page to be up and every kept buffer to have grown; the
// page's own animations go on while frames are counted, and must not allocate either.
constexpr int kSettleFrames = 120;
constexpr int kCountedFrames = 30;
// Drawing is the costly part on a software renderer: a smaller window and fewer frames.
constexpr int kDrawnSettleFrames = 90;
constexpr int kDrawnCountedFrames = 10;

// A level of one world: the forest's are in the scene "level1", the city's in "level2".
struct Place {
  int world;
  int level;
};

std::string nameOf(const ::testing::TestParamInfo<Place>& info) {
  return std::string(info.param.world == 2 ? "City" : "Forest") + std::to_string(info.param.level);
}

std::vector<Place> everyLevel() {
  std::vector<Place> out;
  for (int l = 1; l <= 13; ++l) out.push_back({1, l});
  for (int l = 1; l <= 8; ++l) out.push_back({2, l});
  return out;
}

struct Level {
  testing_support::TempDir data;
  app::Options options;
  std::unique_ptr<app::GameHost> host;
  explicit Level(Place place) {
    engine::log::setConsole(engine::log::Console::Off);
    options.scene = place.world == 2 ? "level2" : "level1";
    options.level = place.level;
    options.dataDir = data.path().string();
    // The desktop ad networks answer a load after a delay on the wall clock, which a slow
    // (sanitised, drawn) run can reach inside the counted frames. An answer is an event, not
    // an idle frame: hold the answers back beyond the test's own length.
    const std::filesystem::path quiet = data.path() / "quiet-ads.json";
    std::ofstream(quiet) << R"({"ads": {"netA": {"desktop": {"loadSeconds": 3600}},
      "netB": {"desktop": {"loadSeconds": 3600}}, "netC": {"desktop": {"loadSeconds": 3600}}}})";
    options.settings = quiet.string();
    const char* generated = std::getenv("FLETCH_GENERATED_DIR");
    host = std::make_unique<app::GameHost>(
        options, app::ContentDirs{contentDir(), generated ? generated : std::filesystem::path()});
  }
};

class IdleLevelFrame : public ::testing::TestWithParam<Place> {};

TEST_P(IdleLevelFrame, HeadlessAllocatesNothing) {
  Level level(GetParam());
  ASSERT_TRUE(level.host->start());
  for (int i = 0; i < kSettleFrames; ++i) level.host->step(kFrame);
  for (int i = 0; i < kCountedFrames; ++i) {
    Counter counter;
    level.host->step(kFrame);
    const long count = counter.stop();
    if (count != 0) printStacks(count);
    ASSERT_EQ(count, 0) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Every, IdleLevelFrame, ::testing::ValuesIn(everyLevel()), nameOf);

// Drawn: a forest level and the busiest city street.
class IdleLevelFrameDrawn : public ::testing::TestWithParam<Place> {};

TEST_P(IdleLevelFrameDrawn, OffscreenAllocatesNothing) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  Level level(GetParam());
  ASSERT_TRUE(level.host->start());
  std::string error;
  platform::WindowOptions wo = platform::defaultWindowOptions();
  wo.width = 640;
  wo.height = 360;
  auto window = platform::Window::create(wo, &error);
  ASSERT_TRUE(window) << error;
  auto renderer = platform::Renderer::create(*window, {}, &error);
  ASSERT_TRUE(renderer) << error;
  engine::World& world = level.host->world();
  const glm::ivec2 px = window->drawableSize();
  world.system<engine::ui::UiSystem>().setScreenSize(glm::vec2(px));
  world.system<engine::CameraSystem>().setScreen({float(px.x), float(px.y)});
  engine::render::MeshLibrary meshes;
  engine::FrameCollector collector{meshes};
  engine::render::FrameData frame;
  auto drawOne = [&] {
    level.host->step(kFrame);
    collector.collect(world, frame);
    renderer->draw(frame, meshes);
    window->present();
  };
  for (int i = 0; i < kDrawnSettleFrames; ++i) drawOne();
  for (int i = 0; i < kDrawnCountedFrames; ++i) {
    Counter counter;
    drawOne();
    const long count = counter.stop();
    if (count != 0) printStacks(count);
    ASSERT_EQ(count, 0) << "drawn frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Some, IdleLevelFrameDrawn, ::testing::Values(Place{1, 3}, Place{2, 5}),
                         nameOf);

}  // namespace

// The replaced allocation functions: every form of new counts, every form of delete frees.
void* operator new(std::size_t n) {
  if (void* p = counted(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = counted(n, 0)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t a) {
  if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t a) {
  if (void* p = counted(n, static_cast<std::size_t>(a))) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return counted(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return counted(n, 0);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
