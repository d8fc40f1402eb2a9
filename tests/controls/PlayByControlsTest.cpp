// A forest level won with nothing but SDL's virtual gamepad, and again with nothing but key
// events pushed into SDL's queue, through the same event handling a window uses; the window
// losing its focus pauses the level, and the pause page is worked with Start, Tab and Enter.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/GameHost.h"
#include "app/LiveInput.h"
#include "engine/log/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Focus.h"
#include "gameplay/CameraStraightAim.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"
#include "tests/harness/Frame.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/TempDir.h"

namespace {

using testing_support::kFrame;
constexpr float kDragScale = 0.5f;  // the bow's world units per pixel of drag
constexpr float kGlide = 0.001f;    // the share of the way the aim glides per frame

// One forest level run by the game host, its inputs taken from SDL's event queue.
struct Play {
  testing_support::TempDir data;
  app::Options options;
  std::unique_ptr<app::GameHost> host;
  std::unique_ptr<app::LiveInput> input;
  int frames = 0;

  explicit Play(std::optional<std::string> script = std::nullopt) {
    engine::log::setConsole(engine::log::Console::Off);
    testing_support::resetGameStatics();
    options.level = 1;
    options.dataDir = data.path().string();
    options.script = script;
    const char* generated = std::getenv("FLETCH_GENERATED_DIR");
    host = std::make_unique<app::GameHost>(
        options, app::ContentDirs{FLETCH_TEST_CONTENT_DIR,
                                  generated ? generated : std::filesystem::path()});
    input = std::make_unique<app::LiveInput>(*host, nullptr);
    EXPECT_TRUE(input->controls().openControllers());
    EXPECT_TRUE(host->start());
  }
  ~Play() {
    input.reset();
    host.reset();
  }
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      SDL_PumpEvents();
      SDL_Event e;
      while (SDL_PollEvent(&e)) input->handle(e);
      host->step(kFrame);
      ++frames;
    }
  }
  CameraStraightAim* aim() { return host->world().findComponent<CameraStraightAim>(); }
  bool won() { return engine::prefs().getInt("lvlsUnlocked", 0) >= 2; }
  // The objective board takes its time to leave once tapped.
  bool untilInPlay() {
    for (int i = 0; i < 120 && GameManager::paused; ++i) frame();
    return !GameManager::paused;
  }
};

// Where the reference script's shot left the aim when it let go: the offset it dragged to and
// the point the view looked at.
struct Shot {
  glm::vec2 offset{0.0f};
  glm::vec2 aim{0.0f};
};

Shot referenceShot() {
  Play play(std::string(FLETCH_TEST_SOURCE_DIR) + "/tests/levels/scripts/level1.json");
  Shot shot;
  bool drawing = false;
  for (int i = 0; i < 200; ++i) {
    CameraStraightAim* aim = play.aim();
    if (aim && drawing && !aim->started) break;
    if (aim) {
      drawing = aim->started;
      shot = {glm::vec2(aim->offsetaiming), glm::vec2(aim->aimingpoint)};
    }
    play.frame();
  }
  EXPECT_NE(shot.offset, glm::vec2(0.0f));
  return shot;
}

// The way a player steers: drag towards the reference offset as fast as the control allows,
// and let go on the frame the view is closest to where the reference shot looked.
class Steer {
 public:
  explicit Steer(Shot target) : target_(target) {}
  // Pixels still to drag, per axis.
  glm::vec2 need(const CameraStraightAim& aim) const {
    return (target_.offset - glm::vec2(aim.offsetaiming)) / kDragScale;
  }
  bool letGoNow(const CameraStraightAim& aim) const {
    if (aim.currentframe <= 55) return false;  // the draw is not full yet
    const glm::vec2 now(aim.aimingpoint);
    const glm::vec2 next = now + (glm::vec2(aim.offsetaiming) - now) * kGlide;
    return glm::length(now - target_.aim) <= glm::length(next - target_.aim);
  }

 private:
  Shot target_;
};

class PlayByControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }
};

void pushKey(SDL_Keycode key, bool down, Uint16 mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = key;
  e.key.keysym.mod = mod;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

void pushWindow(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

// A pad SDL knows as a game controller, with every standard button and axis.
struct VirtualPad {
  SDL_Joystick* joystick = nullptr;
  VirtualPad() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(index);
    EXPECT_NE(joystick, nullptr) << SDL_GetError();
  }
  ~VirtualPad() {
    const int index = joystick ? SDL_JoystickInstanceID(joystick) : -1;
    if (joystick) SDL_JoystickClose(joystick);
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == index) SDL_JoystickDetachVirtual(i);
  }
  void button(SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
  }
  void stick(glm::vec2 v) {  // the game's up is SDL's down
    v = glm::clamp(v, glm::vec2(-1.0f), glm::vec2(1.0f));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, Sint16(v.x * 32767));
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, Sint16(-v.y * 32767));
  }
};

}  // namespace

TEST_F(PlayByControls, AVirtualGamepadWinsAForestLevel) {
  const Shot target = referenceShot();
  VirtualPad pad;
  Play play;
  play.frame();
  ASSERT_EQ(play.input->controls().controllersOpen(), 1u);
  // A closes the objective board, as a tap would; then the draw.
  for (int i = 0; i < 2; ++i) {
    pad.button(SDL_CONTROLLER_BUTTON_A, true);
    play.frame();
    pad.button(SDL_CONTROLLER_BUTTON_A, false);
    play.frame(20);
  }
  ASSERT_TRUE(play.untilInPlay());
  pad.button(SDL_CONTROLLER_BUTTON_A, true);
  const Steer steer(target);
  for (int i = 0; i < 600 && play.aim(); ++i) {
    CameraStraightAim& aim = *play.aim();
    if (aim.started && steer.letGoNow(aim)) break;
    const float speed = engine::Controls::kAimSpeed;
    pad.stick(steer.need(aim) / speed);
    play.frame();
  }
  pad.stick({0, 0});
  pad.button(SDL_CONTROLLER_BUTTON_A, false);
  for (int i = 0; i < 900 && !play.won(); ++i) play.frame();
  EXPECT_TRUE(play.won()) << "frames " << play.frames;
}

TEST_F(PlayByControls, PushedKeyEventsWinAForestLevel) {
  const Shot target = referenceShot();
  Play play;
  for (int i = 0; i < 2; ++i) {
    play.frame(5);
    pushKey(SDLK_SPACE, true);
    play.frame();
    pushKey(SDLK_SPACE, false);
    play.frame(15);
  }
  ASSERT_TRUE(play.untilInPlay());
  pushKey(SDLK_SPACE, true);
  const Steer steer(target);
  // Each arrow key drags a whole step a frame: held while more than half a step is left.
  const float half = engine::Controls::kAimSpeed * 0.5f;
  bool held[4] = {};
  const SDL_Keycode keys[4] = {SDLK_RIGHT, SDLK_LEFT, SDLK_UP, SDLK_DOWN};
  for (int i = 0; i < 600 && play.aim(); ++i) {
    CameraStraightAim& aim = *play.aim();
    if (aim.started && steer.letGoNow(aim)) break;
    const glm::vec2 need = steer.need(aim);
    const bool want[4] = {need.x > half, need.x < -half, need.y > half, need.y < -half};
    for (int k = 0; k < 4; ++k) {
      if (want[k] != held[k]) pushKey(keys[k], want[k]);
      held[k] = want[k];
    }
    play.frame();
  }
  for (int k = 0; k < 4; ++k)
    if (held[k]) pushKey(keys[k], false);
  pushKey(SDLK_SPACE, false);
  for (int i = 0; i < 900 && !play.won(); ++i) play.frame();
  EXPECT_TRUE(play.won()) << "frames " << play.frames;
}

TEST_F(PlayByControls, LosingTheWindowsFocusPausesTheLevelUntilThePlayerResumes) {
  VirtualPad pad;
  Play play;
  play.frame();
  // On the objective board nothing is in play yet: focus comes and goes, nothing pauses.
  pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  play.frame();
  const engine::SceneObject* page = UIManager::obj->Pause.get();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->activeInHierarchy());
  for (int i = 0; i < 2; ++i) {
    pushKey(SDLK_SPACE, true);
    play.frame();
    pushKey(SDLK_SPACE, false);
    play.frame(20);
  }
  ASSERT_TRUE(play.untilInPlay());

  pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
  play.frame();
  EXPECT_TRUE(page->activeInHierarchy());
  EXPECT_TRUE(GameManager::paused);
  EXPECT_EQ(play.host->world().time().timeScale, 0.0f);
  pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
  play.frame(30);
  EXPECT_TRUE(page->activeInHierarchy()) << "coming back must not resume by itself";

  // Start resumes and pauses again.
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  play.frame();
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  play.frame();
  EXPECT_FALSE(page->activeInHierarchy());
  EXPECT_FALSE(GameManager::paused);
  pad.button(SDL_CONTROLLER_BUTTON_START, true);
  play.frame();
  pad.button(SDL_CONTROLLER_BUTTON_START, false);
  play.frame(2);
  ASSERT_TRUE(page->activeInHierarchy());

  // Tab shows the focus on the page's first button (never the HUD's, under the page); Enter
  // presses it: Resume.
  pushKey(SDLK_TAB, true);
  pushKey(SDLK_TAB, false);
  play.frame();
  const auto* focused = play.host->world().system<engine::ui::FocusRing>().focused();
  ASSERT_NE(focused, nullptr);
  EXPECT_EQ(focused->object().name(), "Resume");
  pushKey(SDLK_RETURN, true);
  pushKey(SDLK_RETURN, false);
  play.frame(2);
  EXPECT_FALSE(page->activeInHierarchy());
  EXPECT_FALSE(GameManager::paused);
}
