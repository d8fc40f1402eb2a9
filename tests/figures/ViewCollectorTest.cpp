// What a frame gathers for UI viewports: the objects below a viewport go to its own scene,
// placed from the viewport's origin whatever the page does to it, never to the level's view; the
// view takes its place in the UI's draw order.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshLibrary.h"
#include "engine/ui/Viewport.h"
#include "engine/view/Camera.h"
#include "engine/view/FrameCollector.h"
#include "engine/view/MeshRenderer.h"
#include "engine/view/Register.h"
#include "tests/ui/UiFixture.h"

namespace {

using namespace engine;
using namespace uitest;

class Views : public UiFixture {
 protected:
  Views() {
    registerViewClasses();
    SceneObject* cam = world.createObject("Camera");
    cam->addComponent<Camera>();
    level = mesh("Tree", nullptr, {0, 0, 10});
    below = box("Below", canvas, {{1000, 600}});
    below->addComponent<ui::Image>();
    stage = box("Stage", canvas, {{200, 300}, {300, 50}});
    stage->transform().setLocalScale({2, 2, 1});  // a page popping its figure in
    view = stage->addComponent<ui::Viewport>();
    figure = mesh("Figure", stage, {0, 1, 0});
    above = box("Above", canvas, {{50, 50}});
    above->addComponent<ui::Image>();
  }

  SceneObject* mesh(const std::string& name, SceneObject* parent, glm::vec3 at) {
    SceneObject* o = world.createObject(name, parent);
    o->transform().setLocalPosition(at);
    o->addComponent<MeshRenderer>()->mesh = Json{{"box", {1, 1, 1}}};
    return o;
  }

  render::FrameData collect() {
    world.step(kFrame);
    render::FrameData f;
    collector.collect(world, f);
    return f;
  }

  render::MeshLibrary meshes;
  FrameCollector collector{meshes};
  SceneObject *level, *below, *stage, *figure, *above;
  ui::Viewport* view;
};

TEST_F(Views, TheFigureIsDrawnInItsViewportAndNotInTheLevel) {
  const render::FrameData f = collect();
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].world[3], glm::vec4(0, 0, 10, 1));  // the tree
  ASSERT_EQ(f.views.size(), 1u);
  ASSERT_EQ(f.views[0].meshes.size(), 1u);
  // From the viewport's origin, not its place or scale on the page.
  EXPECT_EQ(f.views[0].meshes[0].world, glm::translate(glm::mat4(1), {0, 1, 0}));
  EXPECT_EQ(f.views[0].camera.position, view->eye);
  EXPECT_EQ(f.views[0].light.direction, view->lightDirection);
}

TEST_F(Views, TheViewIsDrawnInTheUisOrderAtItsRectangle) {
  const render::FrameData f = collect();
  ASSERT_EQ(f.ui.size(), 3u);
  EXPECT_TRUE(std::holds_alternative<render::UiImage>(f.ui[0]));
  ASSERT_TRUE(std::holds_alternative<render::UiView>(f.ui[1]));
  EXPECT_TRUE(std::holds_alternative<render::UiImage>(f.ui[2]));
  const render::UiView& v = std::get<render::UiView>(f.ui[1]);
  EXPECT_EQ(v.view, 0);
  // 200 x 300 scaled twice about its centre, 300 right of and 50 above the middle.
  EXPECT_NEAR(v.rect.x, 640 + 300 - 200, 0.01f);
  EXPECT_NEAR(v.rect.y, 360 + 50 - 300, 0.01f);
  EXPECT_NEAR(v.rect.width, 400, 0.01f);
  EXPECT_NEAR(v.rect.height, 600, 0.01f);
}

TEST_F(Views, ASwitchedOffOrShrunkViewportDrawsNothingAndKeepsItsFigure) {
  struct Case {
    const char* name;
    std::function<void()> change;
  };
  const Case cases[] = {
      {"switched off", [&] { view->setEnabled(false); }},
      {"scaled to nothing",
       [&] {
         stage->transform().setLocalScale({0, 0, 1});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const render::FrameData f = collect();
    EXPECT_EQ(f.ui.size(), 2u);
    EXPECT_TRUE(f.views.empty());
    EXPECT_EQ(f.meshes.size(), 1u);  // the figure never falls into the level's view
    view->setEnabled(true);
    stage->transform().setLocalScale({2, 2, 1});
  }
}

TEST_F(Views, HiddenPartsOfTheFigureAreLeftOut) {
  SceneObject* bow = mesh("Bow", figure, {0.5f, 0, 0});
  SceneObject* spare = mesh("Spare", figure, {-0.5f, 0, 0});
  spare->setActive(false);
  figure->getComponent<MeshRenderer>()->setEnabled(false);
  const render::FrameData f = collect();
  ASSERT_EQ(f.views.size(), 1u);
  ASSERT_EQ(f.views[0].meshes.size(), 1u);
  EXPECT_EQ(f.views[0].meshes[0].world, glm::translate(glm::mat4(1), {0.5f, 1, 0}));
  (void)bow;
}

TEST_F(Views, TheFigureBelowAViewportTakesNoTaps) {
  collect();
  const glm::vec2 centre = at({300, 50});
  const ui::Hit hit = ui.hitTest(centre);
  EXPECT_EQ(hit.object, below);  // a viewport shows, it does not cover
}

}  // namespace

// A renderer's mesh is looked up again only when its description is set anew: a new one is
// drawn from the next frame, a broken one is left out, and one set back to an earlier
// description draws that mesh again.
TEST_F(Views, ANewMeshDescriptionIsDrawnFromTheNextFrame) {
  auto* r = level->getComponent<MeshRenderer>();
  const render::MeshId box = collect().meshes.at(0).mesh;
  EXPECT_EQ(collect().meshes.at(0).mesh, box);
  r->mesh = Json{{"sphere", 0.5}};
  render::FrameData f = collect();
  ASSERT_EQ(f.meshes.size(), 1u);
  ASSERT_NE(f.meshes[0].mesh, box);
  ASSERT_TRUE(meshes.desc(f.meshes[0].mesh));
  EXPECT_EQ(meshes.desc(f.meshes[0].mesh)->shape, render::MeshShape::Sphere);
  r->mesh = Json{{"pyramid", true}};
  EXPECT_TRUE(collect().meshes.empty()) << "an unknown shape draws nothing";
  r->mesh = Json{{"box", {1, 1, 1}}};
  f = collect();
  ASSERT_EQ(f.meshes.size(), 1u);
  EXPECT_EQ(f.meshes[0].mesh, box) << "the library keeps one mesh per description";
}
