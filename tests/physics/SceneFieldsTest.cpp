// Colliders, movers and cameras as scene files write them, and the error a bad shape gives.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Register.h"
#include "engine/scene/SceneFile.h"
#include "engine/view/Camera.h"
#include "engine/view/Register.h"

using namespace engine;

namespace {

// Scene text is parsed, built into objects and, in the first test, handed to a world, where the
// components are found by object name and their fields compared. The component classes are
// registered before building, so that the type names in the text can be resolved. Parsing is
// expected to be clean here, so the errors a test reads from the result come from building.
BuiltScene build(World& w, const std::string& text) {
  registerPhysicsClasses();
  registerViewClasses();
  std::vector<LoadError> errors;
  auto doc = SceneDocument::parse(text, "test.json", errors);
  EXPECT_TRUE(errors.empty());
  return buildScene(w, doc);
}

TEST(PhysicsSceneFields, CollidersMoversAndCamerasReadFromAScene) {
  World w;
  BuiltScene built = build(w, R"({"objects": [
    {"name": "Main Camera", "components": [
      {"type": "Camera", "fieldOfView": 50, "near": 0.3, "far": 500, "depth": 1}]},
    {"name": "Car", "components": [{"type": "Mover"}], "children": [
      {"name": "Hit", "tag": "Target", "components": [
        {"type": "Collider", "shape": "sphere", "radius": 1.5, "center": [0, 1, 0],
         "trigger": true}]}]},
    {"name": "Board", "components": [
      {"type": "Collider", "size": [2, 2, 0.05], "moving": true, "enabled": false}]}]})");
  ASSERT_TRUE(built.ok()) << built.errors.front().toString();
  // The roots are moved into the world, so built.roots must not be used afterwards; the lookups
  // below go through the world, and find reaches Hit although it is a child of Car.
  w.adoptRoots(std::move(built.roots));

  auto* hit = w.find("Hit")->getComponent<Collider>();
  EXPECT_EQ(hit->shape, ColliderShape::Sphere);
  EXPECT_EQ(hit->radius, 1.5f);
  EXPECT_EQ(hit->center, glm::vec3(0, 1, 0));
  EXPECT_TRUE(hit->isTrigger);
  auto* board = w.find("Board")->getComponent<Collider>();
  EXPECT_EQ(board->size, glm::vec3(2, 2, 0.05f));
  EXPECT_TRUE(board->moving);
  EXPECT_FALSE(board->enabled());
  // Counted without a step: an enabled collider takes part as soon as its root is adopted.
  EXPECT_EQ(w.system<PhysicsSystem>().colliderCount(), 1u);  // the board is off

  Camera* cam = activeCamera(w);
  ASSERT_NE(cam, nullptr);
  EXPECT_EQ(cam->fieldOfView, 50.0f);
  // Compared exactly, so 0.3 in the text must arrive as the very float 0.3f.
  EXPECT_EQ(cam->nearClip, 0.3f);
  EXPECT_EQ(cam->farClip, 500.0f);
}

TEST(PhysicsSceneFields, AnUnknownShapeIsAnErrorNamingTheField) {
  World w;
  BuiltScene built = build(w, R"({"objects": [
    {"name": "Odd", "components": [{"type": "Collider", "shape": "capsule"}]}]})");
  // Stops the test unless there is exactly one error, as front() on an empty list is undefined.
  ASSERT_EQ(built.errors.size(), 1u);
  const std::string text = built.errors.front().toString();
  EXPECT_NE(text.find("Collider.shape"), std::string::npos) << text;
  EXPECT_NE(text.find("\"box\" or \"sphere\""), std::string::npos) << text;
}

}  // namespace
