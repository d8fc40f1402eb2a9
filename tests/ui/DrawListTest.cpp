// The frame's UI draws: order, what an image and a text carry into them, rectangles in the
// renderer's canvas units, button tints, and sprites looked up by name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>

#include "engine/log/Log.h"
#include "engine/render/CanvasMapping.h"
#include "engine/ui/CountUp.h"
#include "engine/ui/IconSwitch.h"
#include "tests/support/TempDir.h"
#include "tests/ui/UiFixture.h"

using namespace uitest;

namespace {

class UiDraws : public UiFixture {
 protected:
  // Builds the list afresh from an empty vector on each call, without running a frame. Tests can
  // change a widget's colour, text or style and see the effect at once; input and timed behaviour
  // need press(), release() or idle() first.
  std::vector<render::UiDraw> draws() {
    std::vector<render::UiDraw> out;
    ui.appendDraws(out);
    return out;
  }
  ui::Image* image(const std::string& name, SceneObject* parent, float red, const Box& b = {}) {
    auto* img = box(name, parent, b)->addComponent<ui::Image>();
    img->color = {red, 0, 0, 1};
    return img;
  }
  // The red channel of every image drawn, in draw order; it names the images in these tests.
  std::vector<float> imageReds() {
    std::vector<float> reds;
    for (const auto& d : draws())
      if (auto* img = std::get_if<render::UiImage>(&d)) reds.push_back(img->color.r);
    return reds;
  }
};

}  // namespace

// Under has sort order -1, so 0.7 comes first although it was made last. The rest follow the tree,
// the parent 0.4 before its child 0.5, while the hidden 0.2 and the disabled 0.3 are left out.
TEST_F(UiDraws, CanvasSortOrderThenTreeOrderAndOnlyActiveEnabledImages) {
  SceneObject* under = makeCanvas("Under", -1);
  image("A", canvas, 0.1f);
  image("Hidden", canvas, 0.2f)->object().setActive(false);
  image("Disabled", canvas, 0.3f)->setEnabled(false);
  SceneObject* parent = &image("Parent", canvas, 0.4f)->object();
  image("Child", parent, 0.5f);
  image("Later", canvas, 0.6f);
  image("Below", under, 0.7f);
  EXPECT_EQ(imageReds(), (std::vector<float>{0.7f, 0.1f, 0.4f, 0.5f, 0.6f}));
}

// Fill is limited to 0 to 1: 1.7 is drawn as 1 and -0.5 as 0. NaN has its own row because it
// compares as neither below 0 nor above 1, so a plain range check could let it through.
TEST_F(UiDraws, FillAmountAndAlphaReachTheDrawList) {
  const struct {
    float fill;
    float drawn;
  } cases[] = {{0.3f, 0.3f},
               {1.0f, 1.0f},
               {1.7f, 1.0f},
               {-0.5f, 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
  ui::Image* bar = image("Bar", canvas, 0.2f);
  bar->color = {0.2f, 0.4f, 0.6f, 0.25f};
  auto picture = std::make_shared<engine::Picture>();
  bar->sprite = picture;
  for (const auto& c : cases) {
    bar->fillAmount = c.fill;
    const auto out = draws();
    // This holds for the rows with a fill of 0 too: the image keeps its place in the list.
    ASSERT_EQ(out.size(), 1u);
    const auto& d = std::get<render::UiImage>(out[0]);
    EXPECT_FLOAT_EQ(d.fill, c.drawn) << c.fill;
    EXPECT_EQ(d.color, glm::vec4(0.2f, 0.4f, 0.6f, 0.25f));
    EXPECT_EQ(d.sprite, picture);
  }
  bar->setAlpha(0.8f);  // a backdrop fade keeps the colour and changes the alpha
  EXPECT_EQ(std::get<render::UiImage>(draws()[0]).color, glm::vec4(0.2f, 0.4f, 0.6f, 0.8f));
}

TEST_F(UiDraws, RectanglesAreInTheRenderersCanvasUnits) {
  // At 800x600 the 720 units of canvas height cover 600 pixels, and only 960 of the 1280 units fit
  // across. (1280 - 960) / 2 = 160 is then the visible left edge.
  ui.setScreenSize({800, 600});
  // Anchored from (0, 0) to (1, 1) with no size of its own, so it fills the visible canvas.
  image("Backdrop", canvas, 0.1f, {{0, 0}, {0, 0}, {0, 0}, {1, 1}});
  image("Corner", canvas, 0.2f, {{100, 50}, {10, 10}, {0, 0}, {0, 0}, {0, 0}});
  const auto mapping = render::CanvasMapping::forViewport({800, 600});
  const auto out = draws();
  ASSERT_EQ(out.size(), 2u);
  const render::Rect full = std::get<render::UiImage>(out[0]).rect;
  const glm::vec2 lo = mapping.toPixels({full.x, full.y});
  const glm::vec2 hi = mapping.toPixels({full.x + full.width, full.y + full.height});
  EXPECT_NEAR(lo.x, 0, 1e-3f);
  EXPECT_NEAR(lo.y, 0, 1e-3f);
  EXPECT_NEAR(hi.x, 800, 1e-3f);
  EXPECT_NEAR(hi.y, 600, 1e-3f);
  const render::Rect corner = std::get<render::UiImage>(out[1]).rect;
  EXPECT_NEAR(corner.x, 160 + 10, 1e-3f) << "4:3 shows canvas x 160..1120";
  EXPECT_NEAR(corner.y, 10, 1e-3f);
  EXPECT_NEAR(corner.width, 100, 1e-3f);
}

TEST_F(UiDraws, TextCarriesItsLookAndScalesWithItsElement) {
  // On this screen a canvas unit is 1.5 pixels (1920 / 1280). The font must come out as 40 * 0.5 =
  // 20, from the element's scale alone; 30 would mean the screen's scale was applied here too.
  ui.setScreenSize({1920, 1080});
  SceneObject* o = box("Score", canvas, {{300, 80}});
  auto* t = o->addComponent<Text>();
  t->text = "+90";
  t->fontSize = 40;
  t->color = {1, 1, 0, 0.5f};
  t->alignment = TextAlignment::TopRight;
  t->bold = true;
  o->transform().setLocalScale({0.5f, 0.5f, 1});  // mid-pulse
  auto out = draws();
  ASSERT_EQ(out.size(), 1u);
  const auto& d = std::get<render::UiText>(out[0]);
  EXPECT_EQ(d.text, "+90");
  EXPECT_FLOAT_EQ(d.fontSize, 20) << "canvas units: the screen's scale is the renderer's";
  EXPECT_EQ(d.color, glm::vec4(1, 1, 0, 0.5f));
  EXPECT_EQ(d.align, render::TextAlign::Right);
  EXPECT_EQ(d.valign, render::TextVAlign::Top);
  EXPECT_TRUE(d.bold);
  EXPECT_NEAR(d.rect.width, 150, 1e-3f);

  t->text.clear();
  EXPECT_TRUE(draws().empty()) << "an empty label draws nothing";
}

TEST_F(UiDraws, ButtonImagesAreTintedWhilePressedOrGreyed) {
  Button* b = button("Play", canvas, {{200, 100}});
  auto color = [&] { return std::get<render::UiImage>(draws()[0]).color; };
  EXPECT_EQ(color(), glm::vec4(1));
  press(at({0, 0}));
  EXPECT_EQ(color(), b->pressedTint);
  // The button ends 50 above its centre, so this point is off it while the press is still held.
  drag(at({0, 300}));
  EXPECT_EQ(color(), glm::vec4(1)) << "dragged off, it no longer looks pressed";
  release(at({0, 300}));
  // Greyed with no frame after it: the tint is worked out when the list is built.
  b->interactable = false;
  EXPECT_EQ(color(), b->disabledTint);
  EXPECT_EQ(b->object().getComponent<ui::Image>()->color, glm::vec4(1)) << "its own colour stays";
}

TEST_F(UiDraws, APressedButtonShrinksAndDarkensButKeepsItsTapArea) {
  Button* b = button("Play", canvas, {{200, 100}});
  auto rect = [&] { return std::get<render::UiImage>(draws()[0]).rect; };
  const render::Rect rest = rect();
  press(at({0, 0}));
  const render::Rect down = rect();
  EXPECT_NEAR(down.width, rest.width * UiSystem::kPressedScale, 0.01f);
  EXPECT_NEAR(down.x + down.width / 2, rest.x + rest.width / 2, 0.01f)
      << "shrinks about its centre";
  const glm::vec4 pressed = std::get<render::UiImage>(draws()[0]).color;
  EXPECT_LT(pressed.r + pressed.g + pressed.b, 3.0f) << "darker than at rest";
  // A release at the very edge of the resting button is still a click.
  release(at({99, 0}));
  // At rest the button reaches 100 to the right of its centre. The point 99 is inside that but
  // outside the drawn one once the scale is below 0.99, so the hit must be tested against the
  // resting size.
  EXPECT_EQ(pings(b), 1);
  EXPECT_NEAR(rect().width, rest.width, 0.01f);
}

TEST_F(UiDraws, StyledImagesTakeTheSkinsShapeAndFillTimesTheirColour) {
  ui.setSkin(ui::Skin::parse(R"({ "palette": { "gold": "#ff8000" },
    "styles": { "chip": { "fill": "gold", "radius": 12, "border": 3, "borderColor": "#000000",
                          "shadow": 4, "gradient": 0.5 },
                "star": { "shape": "star", "fill": "#ffffff80" } } })",
                             "test"));
  // White at half alpha lets the skin's fill through unchanged in colour: gold's green is 0x80 =
  // 128, and the alpha is 1 * 0.5.
  auto* chip = image("Chip", canvas, 1.0f, {{100, 50}});
  chip->color = {1, 1, 1, 0.5f};
  chip->style = "chip";
  image("Star", canvas, 1.0f)->style = "star";
  image("Unknown", canvas, 0.5f)->style = "nope";
  const auto out = draws();
  ASSERT_EQ(out.size(), 3u);
  const auto& c = std::get<render::UiImage>(out[0]);
  EXPECT_EQ(c.shape.kind, render::UiShapeKind::RoundedBox);
  EXPECT_FLOAT_EQ(c.shape.radius, 12);
  EXPECT_FLOAT_EQ(c.shape.border, 3);
  EXPECT_FLOAT_EQ(c.shape.shadow, 4);
  EXPECT_FLOAT_EQ(c.shape.gradient, 0.5f);
  EXPECT_NEAR(c.color.g, 128 / 255.0f, 1e-3);
  EXPECT_FLOAT_EQ(c.color.a, 0.5f) << "the image's fade reaches the fill";
  EXPECT_FLOAT_EQ(c.shape.borderColor.a, 0.5f) << "and the border";
  const auto& star = std::get<render::UiImage>(out[1]);
  EXPECT_EQ(star.shape.kind, render::UiShapeKind::Star);
  EXPECT_NEAR(star.color.a, 128 / 255.0f, 1e-3);
  const auto& plain = std::get<render::UiImage>(out[2]);
  EXPECT_EQ(plain.shape.kind, render::UiShapeKind::Plain) << "an unknown style draws plain";
  EXPECT_FLOAT_EQ(plain.color.r, 0.5f);
}

TEST(Skin, BadEntriesAreSkippedAndTheRestLoads) {
  // "good" and "short" remain. The other styles go for an unknown colour name, an unknown shape, a
  // negative radius and a value that is no object. The palette's bad entry does not take "ok" with
  // it.
  auto skin = ui::Skin::parse(R"({ "palette": { "ok": "#102030", "bad": "red" },
    "styles": { "good": { "fill": "ok" }, "badColour": { "fill": "nowhere" },
                "badShape": { "shape": "hexagon" }, "negative": { "radius": -3 },
                "short": { "fill": "#fff" }, "notAnObject": 3 } })",
                              "test");
  ASSERT_TRUE(skin);
  EXPECT_EQ(skin->size(), 2u);
  ASSERT_TRUE(skin->find("good"));
  EXPECT_NEAR(skin->find("good")->fill.b, 48 / 255.0f, 1e-4);
  ASSERT_TRUE(skin->find("short"));
  EXPECT_EQ(skin->find("short")->fill, glm::vec4(1));
  EXPECT_FALSE(ui::Skin::parse("[1, 2", "broken"));
  EXPECT_FALSE(ui::Skin::load("/nonexistent/skin.json"));
}

// The skin is read at the first styled widget, in a frame: nothing there may wait on a pipe or
// read a device without end.
TEST(Skin, APipeADeviceOrAHugeFileIsNoSkinAndSaysSo) {
  testing_support::TempDir dir;
  const auto pipe = dir.path() / "pipe.json";
  // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a loader
  // that simply opened the file would hang the test.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto link = dir.path() / "zero.json";
  // The link has an ordinary file name, so the type must be taken from what it points to;
  // /dev/zero never reaches an end.
  std::filesystem::create_symlink("/dev/zero", link);
  const auto huge = dir.path() / "huge.json";
  std::ofstream(huge) << "{}";
  // 20 << 30 bytes is 20 GiB, far over the limit of 1 MiB. Growing the file this way writes no
  // data, and where the file system supports holes it takes next to no disk space.
  std::filesystem::resize_file(huge, 20ull << 30);
  const auto deep = dir.path() / "deep.json";
  // 100000 bytes stay under the size limit, so it is the depth of the nesting that has to get this
  // file refused.
  std::ofstream(deep) << std::string(100000, '[');
  const std::pair<std::filesystem::path, const char*> cases[] = {
      {pipe, "is a named pipe"},
      {link, "is a device"},
      {huge, "over the limit of 1048576 bytes"},
      {deep, "nests deeper than the limit"}};
  for (const auto& [file, says] : cases) {
    SCOPED_TRACE(file);
    // A new capture for each file, so an earlier row's warning cannot satisfy this one.
    engine::log::Capture log;
    EXPECT_FALSE(ui::Skin::load(file));
    EXPECT_TRUE(log.contains(engine::log::Level::Warning, says)) << log.dump();
  }
}

TEST(Skin, TheGamesSkinHasEveryStyleItsPagesName) {
  auto skin = ui::Skin::load(std::filesystem::path(FLETCH_TEST_CONTENT_DIR) / "ui" / "skin.json");
  ASSERT_TRUE(skin);
  for (const char* name : {"panel", "button-primary", "button-secondary", "header", "hud-chip",
                           "medal-gold", "medal-silver", "medal-bronze", "medal-star"})
    EXPECT_TRUE(skin->find(name)) << name;
  // Every style a scene file names is in the skin.
  const std::regex named(R"re("style"\s*:\s*"([^"]+)")re");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           std::filesystem::path(FLETCH_TEST_CONTENT_DIR) / "scenes")) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path());
    // The text is searched as it stands and not parsed, which finds a style at whatever depth it
    // is nested. It must outlive the loop below, because the regex iterators point into it.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::sregex_iterator m(text.begin(), text.end(), named), end; m != end; ++m)
      EXPECT_TRUE(skin->find((*m)[1].str())) << entry.path() << " names " << (*m)[1].str();
  }
}

TEST_F(UiDraws, SpriteNamesAreLoadedOnceAndAMissOnlyWarnsOnce) {
  auto star = std::make_shared<engine::Picture>();
  int loads = 0;
  ui.setSpriteLoader([&](const std::string& name) -> PicturePtr {
    ++loads;
    return name == "star" ? star : nullptr;
  });
  image("Star", canvas, 0.1f)->spriteName = "star";
  image("Missing", canvas, 0.2f)->spriteName = "nope";
  log::Capture cap;
  // Without a memory, three passes over two images would call the loader 6 times. A count of 2
  // shows that the failed name is remembered as well as the loaded one.
  for (int i = 0; i < 3; ++i) {
    const auto out = draws();
    EXPECT_EQ(std::get<render::UiImage>(out[0]).sprite, star);
    EXPECT_EQ(std::get<render::UiImage>(out[1]).sprite, nullptr) << "drawn as a plain colour";
  }
  EXPECT_EQ(loads, 2);
  EXPECT_EQ(cap.count("\"nope\" could not be loaded"), 1);
}

TEST_F(UiDraws, IconsDrawTheirCodePointFromTheIconFaceInsteadOfTheText) {
  auto* t = box("Pause", canvas, {{60, 60}})->addComponent<Text>();
  t->icon = static_cast<ui::Icon>(1);  // the first named icon
  t->bold = true;
  auto out = draws();
  ASSERT_EQ(out.size(), 1u);
  const auto& d = std::get<render::UiText>(out[0]);
  EXPECT_TRUE(d.icon);
  EXPECT_FALSE(d.bold) << "the icon font has one face";
  EXPECT_EQ(d.text, render::utf8Of(render::kIconGlyphs[0].codepoint));
  EXPECT_EQ(d.text.size(), 3u) << "a private-use code point is three UTF-8 bytes";

  t->icon = ui::Icon::None;
  t->text = "II";
  EXPECT_FALSE(std::get<render::UiText>(draws()[0]).icon);
}

TEST_F(UiDraws, LabelsShrinkToFitDownToTheirFloorScaledWithTheElement) {
  auto* t = box("Label", canvas, {{200, 50}})->addComponent<Text>();
  t->text = "More games";
  t->fontSize = 30;
  t->minFontSize = 12;
  // Both sizes are halved with the element: 30 becomes 15 and the floor of 12 becomes 6.
  t->object().transform().setLocalScale({0.5f, 0.5f, 1});
  auto d = std::get<render::UiText>(draws()[0]);
  EXPECT_FLOAT_EQ(d.fontSize, 15);
  EXPECT_FLOAT_EQ(d.minFontSize, 6);
  // The floor is limited to the font size of 30 and then halved, which gives 15 and not 20.
  t->minFontSize = 40;  // a floor above the size never grows the text
  d = std::get<render::UiText>(draws()[0]);
  EXPECT_FLOAT_EQ(d.minFontSize, 15);
}

TEST_F(UiDraws, ACountUpRunsFromZeroToTheValueWhileTheTextKeepsIt) {
  SceneObject* o = box("Score", canvas, {{200, 50}});
  auto* t = o->addComponent<Text>();
  // Off while the component is added and set up, so that its count starts at setActive(true) with
  // the delay and duration already in place.
  o->setActive(false);
  auto* count = o->addComponent<ui::CountUp>();
  count->delay = 0.5f;
  count->duration = 0.5f;
  o->setActive(true);
  t->text = "750";  // set by the page after the count began, as a page's enable does
  auto shown = [&] { return std::get<render::UiText>(draws()[0]).text; };
  std::vector<int> seen;
  // The checks below rest on the length of an idle() frame: index 20 has to fall before the 0.5 s
  // delay ends, index 45 between 0.5 s and 1 s, and the last index no earlier than 1 s.
  for (int frame = 0; frame < 75; ++frame) {
    idle();
    seen.push_back(std::stoi(shown()));
    EXPECT_EQ(t->text, "750") << "what the game set stays readable";
  }
  EXPECT_EQ(seen[20], 0) << "nothing counts before the delay";
  EXPECT_GT(seen[45], 0);
  EXPECT_LT(seen[45], 750);
  // Equal neighbours count as sorted, so the waiting frames at 0 and the last ones at 750 pass.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << "it only counts up";
  EXPECT_EQ(seen.back(), 750);
  EXPECT_FALSE(t->shownText) << "done: the text itself draws again";

  t->text = "1/3";  // no integer: shown as it is, even while counting
  // Switching off and on starts the count again. The check then compares the whole string, as stoi
  // would read "1/3" as 1 and hide a difference.
  o->setActive(false);
  o->setActive(true);
  idle();
  EXPECT_EQ(shown(), "1/3");
}

TEST_F(UiDraws, AnIconSwitchFollowsItsLabel) {
  SceneObject* button = box("Sound", canvas, {{220, 64}});
  auto* label = box("Label", button)->addComponent<Text>();
  label->text = "Sound on";
  SceneObject* iconObject = box("Icon", button);
  auto* icon = iconObject->addComponent<Text>();
  // Off until the source and cases are set, so the first look at the label, made on showing, finds
  // them ready.
  iconObject->setActive(false);
  auto* sw = iconObject->addComponent<ui::IconSwitch>();
  sw->source = label;
  const auto on = static_cast<ui::Icon>(5), off = static_cast<ui::Icon>(6);
  sw->cases = {{"Sound on", on}, {"Sound off", off}};
  iconObject->setActive(true);
  EXPECT_EQ(icon->icon, on) << "set as soon as it shows";
  label->text = "Sound off";
  idle();
  EXPECT_EQ(icon->icon, off);
  label->text = "Muted";  // no case: left as it was
  idle();
  EXPECT_EQ(icon->icon, off);
}
