// The figures on the real pages, drawn offscreen as a player sees them: the chosen archer on the
// complete and failed pages in its win and fail poses, the two archers turning on the character
// page and the chosen bow turning in the shop, each inside its rectangle and nowhere else.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/prefs/Prefs.h"
#include "engine/render/FrameData.h"
#include "engine/render/MeshLibrary.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/Viewport.h"
#include "engine/view/FrameCollector.h"
#include "gameplay/GameManager.h"
#include "gameplay/UIManager.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "progression/SelectLevel.h"
#include "progression/Upgrade.h"
#include "progression/characterSelection.h"
#include "shell/PrefKeys.h"
#include "tests/harness/GameHarness.h"
#include "tests/support/OffscreenUi.h"

namespace {

using engine::Picture;
using engine::ui::PixelRect;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Rgb {
  int r, g, b;
};

// What a viewport adds to the frame: the pixels that change when it is switched off.
struct FigureShot {
  Picture with;
  std::vector<bool> mask;  // rows bottom to top
  PixelRect rect;

  Rgb at(int x, int y) const {
    const std::uint8_t* p = &with.rgba[(std::size_t(with.height - 1 - y) * with.width + x) * 4];
    return {p[0], p[1], p[2]};
  }
  bool in(int x, int y) const { return mask[std::size_t(y) * with.width + x]; }
  int count(const std::function<bool(int, int)>& where) const {
    int n = 0;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) n += in(x, y) && where(x, y) ? 1 : 0;
    return n;
  }
  bool inside(int x, int y) const { return rect.contains({x + 0.5f, y + 0.5f}); }
  int figurePixels() const {
    return count([&](int x, int y) { return inside(x, y); });
  }
  int strayPixels() const {
    return count([&](int x, int y) { return !inside(x, y); });
  }
  int coloured(const std::function<bool(Rgb)>& is) const {
    return count([&](int x, int y) { return is(at(x, y)); });
  }
  int distinctColours() const {
    std::vector<bool> seen(1 << 15);
    int n = 0;
    for (int y = 0; y < with.height; ++y)
      for (int x = 0; x < with.width; ++x) {
        if (!in(x, y)) continue;
        const Rgb c = at(x, y);
        const std::size_t key = std::size_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
        if (!seen[key]) ++n, seen[key] = true;
      }
    return n;
  }
  // The highest row the figure reaches, as a share of the rectangle's height from its bottom.
  float top() const {
    for (int y = with.height - 1; y >= 0; --y)
      for (int x = 0; x < with.width; ++x)
        if (in(x, y)) return (float(y) - rect.y) / rect.height;
    return 0.0f;
  }
};

// The tunic colours of the two archers (lit, so by their hue rather than their exact bytes).
bool boyBlue(Rgb c) {
  return c.b > c.r + 50 && c.b > c.g + 15;
}
bool girlPink(Rgb c) {
  return c.r > c.g + 60 && c.b > c.g + 25 && c.r > c.b;
}

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_ = std::make_unique<testing_support::OffscreenUi>(kWidth, kHeight);
    if (!screen_->hasWindow()) GTEST_SKIP() << "no GL context here: " << screen_->error;
    ASSERT_TRUE(screen_->ok()) << screen_->error;
  }

  engine::SceneObject& obj(const std::string& path) {
    engine::SceneObject* o = game.find(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }

  Picture draw(const std::string& name) {
    engine::render::FrameData frame;
    collector_.collect(game.world(), frame);
    screen_->renderer().draw(frame, meshes_);
    // FLETCH_FIGURE_SHOTS=dir keeps every page drawn here, to look at.
    if (const char* dir = std::getenv("FLETCH_FIGURE_SHOTS"); dir && *dir && !name.empty()) {
      std::string error;
      screen_->renderer().savePng(std::string(dir) + "/" + name + ".png", &error);
    }
    return screen_->renderer().readPixels();
  }

  FigureShot shoot(const std::string& figurePath, const std::string& name) {
    engine::SceneObject& figure = obj(figurePath);
    auto* view = figure.getComponent<engine::ui::Viewport>();
    EXPECT_TRUE(view) << figurePath;
    FigureShot s;
    s.rect = game.world().system<engine::ui::UiSystem>().screenRect(figure);
    s.with = draw(name);
    if (!view) return s;
    view->setEnabled(false);
    const Picture without = draw("");
    view->setEnabled(true);
    s.mask.resize(std::size_t(kWidth) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const std::size_t i = (std::size_t(kHeight - 1 - y) * kWidth + x) * 4;
        int d = 0;
        for (int k = 0; k < 3; ++k)
          d = std::max(d, std::abs(s.with.rgba[i + k] - without.rgba[i + k]));
        s.mask[std::size_t(y) * kWidth + x] = d > 8;
      }
    return s;
  }

  testing_support::GameHarness game;
  std::unique_ptr<testing_support::OffscreenUi> screen_;
  engine::render::MeshLibrary meshes_;
  engine::FrameCollector collector_{meshes_};
};

// ---- result pages ----

struct Archer {
  int character;
  const char* name;
  bool (*tunic)(Rgb);
  bool (*other)(Rgb);
};

class ResultFigures : public Pages, public ::testing::WithParamInterface<Archer> {
 protected:
  // A forest level ended by a win or by giving up, and the figure after its pose has played.
  FigureShot result(bool won) {
    GameManager::selectedCharacter = GetParam().character;
    GameManager::lvlNumber = 1;
    EXPECT_TRUE(game.open("level1")) << game.log().dump();
    game.step(2);
    const std::string page = won ? "/Canvas/CompletePage/" : "/Canvas/FailPage/";
    if (won) {
      GameManager::singleton->_levelscored = 100;
      GameManager::mee->Targets.ArrowCount = 2;
      UIManager::obj->ShowComplete();
    } else {
      UIManager::obj->ShowFail();
    }
    game.step(200);  // shown after 0.7 s, grown in over 1 s, its pose reached
    EXPECT_TRUE(obj(page + GetParam().name).activeInHierarchy());
    return shoot(page + GetParam().name,
                 std::string(won ? "complete-" : "failed-") + GetParam().name);
  }
};

TEST_P(ResultFigures, TheChosenArcherStandsInItsRectangleInItsOwnColours) {
  for (bool won : {true, false}) {
    SCOPED_TRACE(won ? "complete page" : "failed page");
    const FigureShot s = result(won);
    EXPECT_GT(s.figurePixels(), 3000);
    EXPECT_EQ(s.strayPixels(), 0);
    EXPECT_GT(s.coloured(GetParam().tunic), 400);
    EXPECT_LT(s.coloured(GetParam().other), 20);
    EXPECT_GT(s.distinctColours(), 60);  // lit and shaded, not flat boxes
  }
}

TEST_P(ResultFigures, WinsWithArmsAndBowRaisedAndFailsWithThemLowered) {
  const FigureShot win = result(true);
  const FigureShot fail = result(false);
  EXPECT_GT(win.top(), fail.top() + 0.12f) << win.top() << " vs " << fail.top();
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) differ += win.in(x, y) != fail.in(x, y) ? 1 : 0;
  EXPECT_GT(differ, 1500);
}

INSTANTIATE_TEST_SUITE_P(Archers, ResultFigures,
                         ::testing::Values(Archer{1, "Boy", boyBlue, girlPink},
                                           Archer{2, "Girl", girlPink, boyBlue}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the map's pop-ups ----

class MapPages : public Pages {
 protected:
  void openMap() {
    ASSERT_TRUE(game.open("LevelSelection")) << game.log().dump();
    game.step(100);  // the character page opens over the map and its elements pop in
  }
};

TEST_F(MapPages, TheCharacterPageShowsBothArchersTurning) {
  engine::prefs().setInt(PrefKeys::kWorld2Unlock, 1);  // the girl unveiled
  openMap();
  constexpr const char* kCards = "/Canvas/Characters/Board/";
  const Archer archers[] = {{1, "Boy", boyBlue, girlPink}, {2, "Girl", girlPink, boyBlue}};
  for (const Archer& a : archers) {
    SCOPED_TRACE(a.name);
    const std::string path = std::string(kCards) + a.name + "/Archer";
    const FigureShot before = shoot(path, std::string("character-") + a.name);
    EXPECT_GT(before.figurePixels(), 2000);
    EXPECT_EQ(before.strayPixels(), 0);
    EXPECT_GT(before.coloured(a.tunic), 100);
    EXPECT_LT(before.coloured(a.other), 20);
    game.step(60);  // a ninth of a turn later
    const FigureShot after = shoot(path, "");
    int differ = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) differ += before.in(x, y) != after.in(x, y) ? 1 : 0;
    EXPECT_GT(differ, 300);
  }
}

// The limb colours of the five bows (common/archer_parts.json).
bool limbOf(int bow, Rgb c) {
  const Rgb limbs[] = {{154, 101, 51}, {184, 56, 44}, {95, 127, 52}, {43, 45, 51}, {226, 181, 44}};
  const Rgb want = limbs[bow - 1];
  // Lit between about half and all of its colour: the same hue, scaled.
  for (float k = 0.45f; k <= 1.15f; k += 0.05f)
    if (std::abs(c.r - want.r * k) < 10 && std::abs(c.g - want.g * k) < 10 &&
        std::abs(c.b - want.b * k) < 10)
      return true;
  return false;
}

TEST_F(MapPages, TheShopShowsTheChosenBowTurning) {
  openMap();
  characterSelection::mee->hidePage();
  game.step();
  SelectLevel::mee->LoadLevel(1);
  game.step(120);
  constexpr const char* kStand = "/Canvas/Shop/Board/BowStand";
  const FigureShot first = shoot(kStand, "shop-bow1");
  EXPECT_GT(first.figurePixels(), 800);
  EXPECT_EQ(first.strayPixels(), 0);
  EXPECT_GT(first.coloured([](Rgb c) { return limbOf(1, c); }), 150);
  game.step(75);
  const FigureShot turned = shoot(kStand, "");
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) differ += first.in(x, y) != turned.in(x, y) ? 1 : 0;
  EXPECT_GT(differ, 100);

  Upgrade::mee->OnNextBowClick();
  game.step(60);  // the next bow has grown in
  const FigureShot second = shoot(kStand, "shop-bow2");
  EXPECT_GT(second.coloured([](Rgb c) { return limbOf(2, c); }), 150);
  EXPECT_LT(second.coloured([](Rgb c) { return limbOf(1, c); }), 20);
}

}  // namespace
