// Every page of every scene, opened as the game opens it, at 1280x720 and 800x480: each label,
// laid out with the real fonts as the renderer lays it out (shrunk to fit where it must), stays
// inside its box and on the screen, and no two visible labels overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/render/CanvasMapping.h"
#include "engine/render/FrameData.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/GameManager.h"
#include "platform/render/Font.h"
#include "platform/render/Renderer.h"
#include "tests/harness/GameHarness.h"

namespace {

using engine::render::Rect;
using engine::render::UiImage;
using engine::render::UiText;
using platform::text::Font;
using platform::text::GlyphAtlas;

// A page and how the game opens it: by-name calls, taps, and time for its entry to settle.
struct Step {
  // When an object is named the tap is ignored; the test looks at this pointer to choose between
  // the two kinds of step.
  const char* object = nullptr;  // a by-name call on this object...
  const char* method = nullptr;
  glm::vec2 tap{-1.0f};  // ...or a tap at this reference point
};
// The level and world are written to GameManager before the scene opens, and they also apply to
// menu scenes, where the defaults of 1 are used.
struct Page {
  const char* scene;
  const char* name;
  std::vector<Step> steps;
  int level = 1;
  int world = 1;
};

// Given in the canvas's reference coordinates, not in screen pixels, so the same tap serves both
// screen sizes.
const Step kTapMiddle{nullptr, nullptr, {640, 300}};

std::vector<Page> pages() {
  std::vector<Page> list = {
      {"startup", "start-up", {}},
      {"intro", "intro", {}},
      {"loading", "loading", {}},
      {"Menu", "menu", {}},
      {"Menu", "settings", {{"/Canvas/MenuPage", "OnSettingsClick"}}},
      {"Menu", "exit", {{"/Canvas/ExitPage", "Open"}}},
      {"LevelSelection", "map", {}},
      {"LevelSelection", "shop", {{"/Canvas/Shop", "Open"}}},
      {"LevelSelection", "character", {{"/Canvas/Characters", "Open"}}},
      {"MenuScene", "test menu", {}},
      {"AdsTest", "ad tests", {}},
  };
  // Two taps, because a level opens with the help and then shows the objective, and each tap
  // dismisses one of them.
  const std::vector<Step> play = {kTapMiddle, kTapMiddle};  // past the help and the objective
  // Puts the two opening taps in front of the page's own steps and picks the scene from the world.
  // "pause" thus becomes three steps: tap, tap, OnPauseClick.
  auto level = [&](const char* name, std::vector<Step> then, int n = 1, int world = 1) {
    std::vector<Step> steps = play;
    steps.insert(steps.end(), then.begin(), then.end());
    list.push_back({world == 1 ? "level1" : "level2", name, steps, n, world});
  };
  // No taps at all, so the help that covers the level on arrival is what gets measured.
  list.push_back({"level1", "help", {}});
  level("HUD", {});
  level("pause", {{"/Canvas", "OnPauseClick"}});
  level("complete", {{"/Canvas", "ShowComplete"}});
  level("failed", {{"/Canvas", "ShowFail"}});
  level("continue offer", {{"/Canvas/ContinueOffer", "Open"}});
  // The objective board of every level: its text is the level's own.
  for (int n = 1; n <= 13; ++n) list.push_back({"level1", "objective", {kTapMiddle}, n, 1});
  // A single tap removes the help and leaves the objective standing. The level lambda isn't used
  // here because its second tap would close the board.
  for (int n = 1; n <= 8; ++n) list.push_back({"level2", "objective", {kTapMiddle}, n, 2});
  level("city HUD", {}, 8, 2);
  return list;
}

struct Fonts {
  std::unique_ptr<Font> regular, bold, icons;
  GlyphAtlas regularAtlas, boldAtlas, iconAtlas;
  std::string error;

  Fonts() {
    const platform::RendererOptions paths;
    regular = Font::load(paths.fontPath, &error);
    bold = Font::load(paths.boldFontPath, &error);
    icons = Font::load(paths.iconFontPath, &error);
    if (!regular || !bold || !icons) return;
    // Layout scales from any baked size: one atlas per face serves every size.
    auto bake = [&](const Font& f, GlyphAtlas& out, bool iconFace) {
      auto a = iconFace ? GlyphAtlas::bake(f, 48, platform::text::iconGlyphs(), &error)
                        : GlyphAtlas::bake(f, 48, &error);
      if (a) out = std::move(*a);
      return a.has_value();
    };
    if (!bake(*regular, regularAtlas, false) || !bake(*bold, boldAtlas, false) ||
        !bake(*icons, iconAtlas, true))
      regular.reset();
  }
  bool ok() const { return regular != nullptr; }
};

// A label after layout. The box is the space the page gave it, the ink is the bounding rectangle
// of its glyph quads, and order is its index in the draw list, which tells what is painted over
// it.
struct Placed {
  std::string text;
  Rect box, ink;  // screen pixels
  std::size_t order;
};

// The slack widens the outer rectangle on all four sides. With a slack of 1.5, an outer left edge
// at 100 accepts an inner one at 98.5 but not at 98.
bool contains(const Rect& outer, const Rect& inner, float slack) {
  return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
         inner.x + inner.width <= outer.x + outer.width + slack &&
         inner.y + inner.height <= outer.y + outer.height + slack;
}

// How far two rectangles cross, the smaller of the two overlaps.
float crossing(const Rect& a, const Rect& b) {
  // Each value is the length shared along one axis, and negative when there is a gap. For spans 0
  // to 100 and 90 to 200 the width is 100 - 90 = 10.
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  // The smaller value decides, since rectangles that are apart on one axis don't touch. A shared
  // width of 10 with a vertical gap of 5 gives -5, which counts as clear.
  return std::min(w, h);
}

std::string describe(const Placed& p) {
  std::ostringstream s;
  s << '"' << p.text << "\" (box " << p.box.x << "," << p.box.y << " " << p.box.width << "x"
    << p.box.height << ", ink " << p.ink.x << "," << p.ink.y << " " << p.ink.width << "x"
    << p.ink.height << ")";
  return s.str();
}

class PageTextFit : public ::testing::TestWithParam<glm::vec2> {
 protected:
  // The labels of a frame as the renderer would place them, minus those a later opaque image
  // hides whole (the level's HUD under a page's backdrop).
  std::vector<Placed> visibleLabels(const std::vector<engine::render::UiDraw>& draws,
                                    glm::vec2 screen) {
    const auto canvas = engine::render::CanvasMapping::forViewport(screen);
    // Only the corner goes through the full mapping. Width and height are lengths, so they take
    // the scale alone and must not pick up an offset.
    auto toPixels = [&](const Rect& r) {
      const glm::vec2 lo = canvas.toPixels({r.x, r.y});
      return Rect{lo.x, lo.y, r.width * canvas.scale, r.height * canvas.scale};
    };
    std::vector<Placed> labels;
    // Draw index and pixel rectangle of the images that can hide something.
    std::vector<std::pair<std::size_t, Rect>> covers;
    for (std::size_t i = 0; i < draws.size(); ++i) {
      if (const auto* img = std::get_if<UiImage>(&draws[i])) {
        // An image counts as a cover from half opacity on, and only when fully filled: a partly
        // filled bar doesn't paint its whole rectangle.
        if (img->color.a >= 0.5f && img->fill >= 1.0f) covers.push_back({i, toPixels(img->rect)});
        continue;
      }
      const auto* label = std::get_if<UiText>(&draws[i]);
      // Empty and nearly transparent labels are left out, so a text that is faded away can't
      // report an overlap nobody sees.
      if (!label || label->text.empty() || label->color.a < 0.05f) continue;
      const UiText& t = *label;
      // The icon flag wins over bold. The atlas below is chosen by the same rule and has to stay
      // in step, because layout reads the font and the atlas together.
      const Font& font = t.icon ? *fonts.icons : t.bold ? *fonts.bold : *fonts.regular;
      const GlyphAtlas& atlas = t.icon   ? fonts.iconAtlas
                                : t.bold ? fonts.boldAtlas
                                         : fonts.regularAtlas;
      const Rect box = toPixels(t.rect);
      // Both the wanted and the smallest font size are scaled to pixels, as the box already is.
      // The result is the size the layout below must use to match the drawn text.
      const float em = platform::text::fitText(font, atlas, t.text, t.fontSize * canvas.scale,
                                               t.minFontSize * canvas.scale, box, t.wrap);
      const auto layout =
          platform::text::layoutText(font, atlas, t.text, em, box, t.align, t.valign, t.wrap);
      // A text without quads, such as blanks, has no ink, and the bounds below would stay at their
      // inverted starting values.
      if (layout.quads.empty()) continue;
      // The bounds start inside out, so the first quad replaces both corners and later ones can
      // only widen them.
      glm::vec2 lo(1e9f), hi(-1e9f);
      for (const auto& q : layout.quads) {
        lo = glm::min(lo, q.min);
        hi = glm::max(hi, q.max);
      }
      labels.push_back({t.text, box, {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, i});
    }
    // Done after the loop because covers come later in the list than what they hide. An image with
    // a lower index is a background and hides nothing. The whole ink must lie within one image: a
    // label that is half covered stays in and is checked.
    std::erase_if(labels, [&](const Placed& p) {
      return std::any_of(covers.begin(), covers.end(), [&](const auto& c) {
        return c.first > p.order && contains(c.second, p.ink, 0.0f);
      });
    });
    return labels;
  }

  Fonts fonts;
};

TEST_P(PageTextFit, EveryLabelStaysInItsBoxAndClearOfTheOthers) {
  if (!fonts.ok()) GTEST_SKIP() << fonts.error;
  const glm::vec2 screen = GetParam();
  const Rect whole{0, 0, screen.x, screen.y};
  for (const Page& page : pages()) {
    SCOPED_TRACE(std::string(page.scene) + " / " + page.name + " / level " +
                 std::to_string(page.level));
    // Each page gets a new game, so what an earlier page opened or changed can't show up in this
    // one's labels.
    testing_support::GameHarness game;
    GameManager::lvlNumber = page.level;
    GameManager::selectedWorld = page.world;
    GameManager::isCameFromStarting = true;
    auto& ui = game.world().system<engine::ui::UiSystem>();
    // Set before the scene opens, so its layout is made for the size under test from the first
    // frame.
    ui.setScreenSize(screen);
    ASSERT_TRUE(game.open(page.scene)) << game.log().dump();
    game.step(60);
    for (const Step& s : page.steps) {
      if (s.object) {
        engine::SceneObject* o = game.find(s.object);
        ASSERT_NE(o, nullptr) << s.object;
        ASSERT_TRUE(o->sendMessage(s.method)) << s.object << " has no " << s.method;
      } else {
        // Press and release are a frame apart, so that the game sees the pointer down before it
        // goes up.
        game.press(s.tap);
        game.step();
        game.release();
      }
      // Called pages get 150 frames, taps 60. Labels measured in mid-animation would be off their
      // final place.
      game.step(s.object ? 150 : 60);  // entry animations and count-ups run their course
    }
    std::vector<engine::render::UiDraw> draws;
    ui.appendDraws(draws);
    const auto labels = visibleLabels(draws, screen);
    // With this variable set, the placed labels are printed as well, which helps to find the one a
    // failure speaks of.
    if (std::getenv("FLETCH_TEXT_FIT_LIST")) {
      std::printf("%s / %s / %d: %zu labels\n", page.scene, page.name, page.level, labels.size());
      for (const auto& l : labels) std::printf("    %s\n", describe(l).c_str());
    }
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const Placed& a = labels[i];
      // Ink may leave its own box by 1.5 pixels, but may not pass the screen edge at all. Two
      // labels may cross by up to 1 pixel, so glyph edges that just touch are accepted.
      EXPECT_TRUE(contains(a.box, a.ink, 1.5f)) << describe(a) << " runs out of its box";
      EXPECT_TRUE(contains(whole, a.ink, 0.0f)) << describe(a) << " runs off the screen";
      // Starting at i + 1 compares each pair once and no label with itself.
      for (std::size_t j = i + 1; j < labels.size(); ++j)
        EXPECT_LE(crossing(a.ink, labels[j].ink), 1.0f)
            << describe(a) << " overlaps " << describe(labels[j]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, PageTextFit,
                         ::testing::Values(glm::vec2(1280, 720), glm::vec2(800, 480)),
                         [](const auto& info) {
                           return std::to_string(int(info.param.x)) + "x" +
                                  std::to_string(int(info.param.y));
                         });

}  // namespace
