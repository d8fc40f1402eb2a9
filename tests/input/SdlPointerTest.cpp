// SDL event translation from synthetic events, no window: left button and first finger only,
// y flipped to the bottom-left, window coordinates scaled to drawable pixels, back keys.
#include <gtest/gtest.h>

#include <SDL2/SDL_touch.h>

#include <vector>

#include "platform/input/SdlPointer.h"
#include "tests/harness/Frame.h"
#include "tests/input/Trace.h"

using namespace engine;

namespace {
using testing_support::kFrame;

SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  e.button.which = which;
  return e;
}
SDL_Event mouseMove(int x, int y, Uint32 which = 0) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  e.motion.which = which;
  return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID touch = 1) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.touchId = touch;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}
SDL_Event key(SDL_Keycode sym, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat;
  return e;
}

// A high-DPI window: 640x360 window units over 1280x720 pixels.
struct SdlFixture : ::testing::Test {
  World w;
  Pointer& pointer = w.system<Pointer>();
  platform::SdlPointer sdl{pointer};
  SdlFixture() { sdl.setSizes({640, 360}, {1280, 720}); }

  // Feeds the events of one frame and steps it.
  std::string frame(const std::vector<SDL_Event>& events) {
    for (const auto& e : events) sdl.handle(e);
    w.step(kFrame);
    return trace(pointer);
  }
};
}  // namespace

TEST_F(SdlFixture, InputSdlMouseLeftButtonFlippedAndScaled) {
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20)}), "DH@20,680");
  EXPECT_EQ(frame({mouseMove(320, 0)}), "H@640,720");
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONUP, 320, 360)}), "U@640,0");
  EXPECT_EQ(frame({mouseMove(160, 90)}), "-@320,540");  // hovering moves it too
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT)}), "-@320,540");
}

TEST_F(SdlFixture, InputSdlTouchMadeMouseEventsAreIgnored) {
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID),
                   mouseMove(30, 30, SDL_TOUCH_MOUSEID)}),
            "-@0,0");
  EXPECT_EQ(frame({finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)}), "-@0,0");
}

TEST_F(SdlFixture, InputSdlFirstFingerOnly) {
  EXPECT_EQ(frame({finger(SDL_FINGERDOWN, 7, 0.25f, 0.5f)}), "DH@320,360");
  EXPECT_EQ(frame({finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f), finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f)}),
            "H@320,360");
  EXPECT_EQ(frame({finger(SDL_FINGERUP, 8, 0.8f, 0.8f)}), "H@320,360");
  EXPECT_EQ(frame({finger(SDL_FINGERMOTION, 7, 1.0f, 0.0f)}), "H@1280,720");
  // The mouse cannot end a finger's press, nor start one while the finger is down.
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONUP, 0, 0), mouseMove(5, 5)}), "H@1280,720");
  EXPECT_EQ(frame({finger(SDL_FINGERUP, 7, 0.5f, 1.0f)}), "U@640,0");
  // A quick tap inside one frame still reads as press, then release.
  EXPECT_EQ(frame({finger(SDL_FINGERDOWN, 9, 0.5f, 0.5f), finger(SDL_FINGERUP, 9, 0.5f, 0.5f)}),
            "DH@640,360");
  EXPECT_EQ(frame({}), "U@640,360");
}

TEST_F(SdlFixture, InputSdlEscapeAndBackKeys) {
  EXPECT_EQ(frame({key(SDLK_ESCAPE)}), "B@0,0");
  EXPECT_EQ(frame({key(SDLK_ESCAPE, 1)}), "-@0,0");  // key repeat is not a new press
  EXPECT_EQ(frame({key(SDLK_AC_BACK)}), "B@0,0");
  EXPECT_EQ(frame({key(SDLK_SPACE)}), "-@0,0");
}

TEST_F(SdlFixture, InputSdlScreenSizeIsTheDrawableSize) {
  EXPECT_EQ(pointer.screenSize(), glm::vec2(1280, 720));
  sdl.setSizes({800, 600}, {800, 600});
  EXPECT_EQ(pointer.screenSize(), glm::vec2(800, 600));
  EXPECT_EQ(frame({mouseButton(SDL_MOUSEBUTTONDOWN, 0, 600)}), "DH@0,0");
}
