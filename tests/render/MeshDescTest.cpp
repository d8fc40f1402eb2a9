// Mesh descriptions from JSON (good and bad), shared ids, and the sanity of generated geometry.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/render/MeshDesc.h"
#include "engine/render/MeshGeometry.h"
#include "engine/render/MeshLibrary.h"

using namespace engine::render;
using nlohmann::json;

namespace {

// Checks mesh descriptions at three stages: parsing JSON into a MeshDesc, storing it in a
// MeshLibrary, and generating triangles from it. The JSON tests run tables of texts, comparing
// good ones with descriptions built by the factory functions and bad ones with a fragment of their
// error. The geometry tests measure generated vertices against bounds worked out from the
// description alone, so the two calculations check each other. The last test builds descriptions
// directly, bypassing the JSON limits, to see that generation copes by itself.
struct GoodCase {
  const char* text;
  MeshDesc expected;
};

// Takes its argument by value, so a factory result can be adjusted inside a table entry.
MeshDesc faceted(MeshDesc d) {
  d.faceted = true;
  return d;
}

MeshDesc withRings(MeshDesc d, int rings) {
  d.rings = rings;
  return d;
}

}  // namespace

TEST(MeshDescJson, ReadsEveryShapeInEveryForm) {
  // The short forms lean on defaults, and the expected values pin them: the torus text gives no
  // segments but must equal one built with 24. A number such as 10.0 counts as whole, and fields
  // may sit inside the shape's object, beside it, or be split between the two.
  const GoodCase cases[] = {
      {R"("box")", MeshDesc::box(glm::vec3(1))},
      {R"({"box": [1, 2, 3]})", MeshDesc::box({1, 2, 3})},
      {R"({"box": 2})", MeshDesc::box(glm::vec3(2))},
      {R"({"shape": "box", "size": [1, 2, 3], "faceted": true})",
       faceted(MeshDesc::box({1, 2, 3}))},
      {R"({"shape": "sphere", "radius": 0.3, "segments": 12})", MeshDesc::sphere(0.3f, 12)},
      {R"({"sphere": 0.3, "rings": 4})", withRings(MeshDesc::sphere(0.3f), 4)},
      {R"({"cylinder": 0.2, "height": 3, "segments": 10.0})", MeshDesc::cylinder(0.2f, 3, 10)},
      {R"({"cone": 1, "height": 2})", MeshDesc::cone(1, 2)},
      {R"({"plane": [10, 20]})", MeshDesc::plane({10, 20})},
      {R"({"shape": "plane", "size": 5})", MeshDesc::plane({5, 5})},
      {R"({"torus": 1, "tube": 0.2, "sides": 6})", MeshDesc::torus(1, 0.2f, 24, 6)},
      {R"({"lathe": [[0, 0], [0.4, 0.5], [0.2, 1]], "segments": 12})",
       MeshDesc::lathe({{0, 0}, {0.4f, 0.5f}, {0.2f, 1}}, 12)},
      {R"({"box": {"size": [200, 0.1, 200]}})", MeshDesc::box({200, 0.1f, 200})},
      {R"({"cylinder": {"radius": 1.5, "height": 0.2}})", MeshDesc::cylinder(1.5f, 0.2f)},
      {R"({"lathe": {"profile": [[0, 0], [1, 1]]}, "segments": 8})",
       MeshDesc::lathe({{0, 0}, {1, 1}}, 8)},
  };
  for (const auto& c : cases) {
    std::string error;
    auto desc = MeshDesc::fromJson(json::parse(c.text), &error);
    // Stops here on failure, because the next checks dereference the result.
    ASSERT_TRUE(desc) << c.text << ": " << error;
    EXPECT_EQ(*desc, c.expected) << c.text;
    // Equal descriptions must also hash equally, or a hashed container would keep the same mesh
    // twice.
    EXPECT_EQ(MeshDescHash{}(*desc), MeshDescHash{}(c.expected)) << c.text;
  }
}

TEST(MeshDescJson, RejectsBadDescriptionsWithTheFieldNamed) {
  // Every text is valid JSON, so a refusal comes from fromJson and not from the parser. The second
  // string is only a part of the message, which leaves the rest of the wording free to change.
  const std::pair<const char*, const char*> cases[] = {
      {R"("pyramid")", "unknown shape \"pyramid\""},
      {R"(42)", "must be a shape name or an object"},
      {R"({})", "no shape given"},
      {R"({"radius": 1})", "no shape given"},
      {R"({"shape": "blob"})", "unknown shape \"blob\""},
      {R"({"box": 1, "sphere": 1})", "more than one shape"},
      {R"({"sphere": -1})", "sphere.radius must be greater than 0"},
      {R"({"sphere": "big"})", "sphere.radius must be a number, got \"big\""},
      {R"({"sphere": 0.5, "segmets": 8})", "unknown key \"segmets\" for a sphere"},
      {R"({"box": 1, "radius": 2})", "unknown key \"radius\" for a box"},
      {R"({"box": [1, 2]})", "box.size must be a number or an array of 3 numbers"},
      {R"({"box": [1, 0, 1]})", "box.size must be greater than 0"},
      {R"({"box": 1e9})", "at most 10000"},
      {R"({"sphere": 1, "segments": 2})", "sphere.segments must be from 3 to 256"},
      {R"({"sphere": 1, "segments": 100000})", "sphere.segments must be from 3 to 256"},
      {R"({"sphere": 1, "segments": 1.5})", "sphere.segments must be a whole number"},
      {R"({"box": 1, "faceted": "yes"})", "box.faceted must be true or false"},
      {R"("lathe")", "a lathe needs a profile"},
      {R"({"lathe": [[0, 0]]})", "lathe.profile must be an array of 2 to 256"},
      {R"({"lathe": [[0, 0], [-1, 1]]})", "lathe.profile[1] needs a radius from 0"},
      {R"({"lathe": [[0, 0], [1]]})", "lathe.profile[1] must be a [radius, height] pair"},
      {R"({"lathe": [[0.5, 1], [0.5, 1]]})", "at least two different points"},
      {R"({"sphere": {"radius": 1}, "radius": 2})", "sphere.radius is given twice"},
      {R"({"sphere": {"segmets": 4}})", "unknown key \"segmets\" for a sphere"},
      {R"({"box": {"size": "big"}})", "box.size must be a number or an array of 3"},
  };
  for (const auto& [text, fragment] : cases) {
    std::string error;
    auto desc = MeshDesc::fromJson(json::parse(text), &error);
    EXPECT_FALSE(desc) << text;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(error.rfind("mesh: ", 0), 0u) << error;
    EXPECT_NE(error.find(fragment), std::string::npos) << text << " -> " << error;
  }
}

TEST(MeshLibrary, IdenticalDescriptionsShareOneIdAndKeepBounds) {
  MeshLibrary library;
  std::string error;
  // Dereferenced unchecked; this same text is in the table of accepted forms above.
  MeshId a = library.add(*MeshDesc::fromJson(json::parse(R"({"box": [1, 2, 3]})"), &error));
  MeshId b = library.add(MeshDesc::box({1, 2, 3}));
  MeshId c = library.add(MeshDesc::sphere(1));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, c);
  EXPECT_NE(a, MeshId::None);
  // Three adds leave two entries, since both boxes have equal descriptions.
  EXPECT_EQ(library.size(), 2u);
  ASSERT_NE(library.bounds(a), nullptr);
  // The box is centred on the origin, so each bound is half a side: 1/2, 2/2 and 3/2. These are
  // exact in floating point and need no tolerance.
  EXPECT_EQ(library.bounds(a)->min, glm::vec3(-0.5f, -1, -1.5f));
  EXPECT_EQ(library.bounds(a)->max, glm::vec3(0.5f, 1, 1.5f));
  EXPECT_EQ(library.desc(MeshId::None), nullptr);
  EXPECT_EQ(library.desc(static_cast<MeshId>(99)), nullptr);
}

namespace {

struct ShapeCase {
  const char* name;
  MeshDesc desc;
  bool convexAboutOrigin;  // every normal points away from the centre
};

// The flag is false where a correct face can fail the outward test. A torus's inner wall faces its
// hole, so it points towards the centre. The pot's first segment starts at the origin, so its
// faces lie nearly edge-on to it.
std::vector<ShapeCase> shapeCases() {
  return {
      {"box", MeshDesc::box({1, 2, 3}), true},
      {"sphere", MeshDesc::sphere(0.7f, 12), true},
      {"cylinder", MeshDesc::cylinder(0.4f, 2, 7), true},
      {"cone", MeshDesc::cone(0.5f, 1.5f, 9), true},
      {"plane", MeshDesc::plane({4, 2}), false},
      {"torus", MeshDesc::torus(1, 0.25f, 16, 6), false},
      {"pot", MeshDesc::lathe({{0, 0}, {0.35f, 0.1f}, {0.45f, 0.5f}, {0.25f, 0.9f}, {0.3f, 1}}, 10),
       false},
      {"faceted sphere", faceted(MeshDesc::sphere(1, 8)), true},
      {"faceted torus", faceted(MeshDesc::torus(1, 0.3f, 8, 5)), false},
  };
}

}  // namespace

TEST(MeshGenerate, EveryShapeIsWellFormedAndInsideItsBounds) {
  for (const auto& c : shapeCases()) {
    SCOPED_TRACE(c.name);
    MeshData mesh = generate(c.desc);
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // Comes from the description and not from the vertices; the small margins below only absorb
    // rounding.
    Bounds bounds = localBounds(c.desc);
    for (const auto& v : mesh.vertices) {
      EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      EXPECT_TRUE(glm::all(glm::greaterThanEqual(v.position, bounds.min - 1e-4f)));
      EXPECT_TRUE(glm::all(glm::lessThanEqual(v.position, bounds.max + 1e-4f)));
      EXPECT_TRUE(v.uv.x >= 0 && v.uv.x <= 1 && v.uv.y >= 0 && v.uv.y <= 1);
    }
    // Failures are counted and checked once per shape, so one flipped shape doesn't print a
    // message for each triangle.
    int outwardFailures = 0, windingFailures = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      // Must come before the vertex lookups below, which would read past the array on a bad index.
      ASSERT_LT(std::max({mesh.indices[i], mesh.indices[i + 1], mesh.indices[i + 2]}),
                mesh.vertices.size());
      const auto& a = mesh.vertices[mesh.indices[i]];
      const auto& b = mesh.vertices[mesh.indices[i + 1]];
      const auto& t = mesh.vertices[mesh.indices[i + 2]];
      // Points out of the side from which a, b, t run counter-clockwise. Its length is twice the
      // triangle's area, so a triangle with no area gives zero and fails the test below as well.
      glm::vec3 face = glm::cross(b.position - a.position, t.position - a.position);
      if (glm::dot(face, a.normal + b.normal + t.normal) <= 0) ++windingFailures;
      glm::vec3 centroid = (a.position + b.position + t.position) / 3.0f;
      // For a convex shape around the origin, the triangle's centre itself points outward, so this
      // catches a shape whose normals and winding are both reversed, which the check above would
      // pass.
      if (c.convexAboutOrigin && glm::dot(face, centroid) <= 0) ++outwardFailures;
    }
    EXPECT_EQ(windingFailures, 0);
    EXPECT_EQ(outwardFailures, 0);
  }
}

TEST(MeshGenerate, BoxOfSize123HasExactBoundsAndClosedFlags) {
  // Measured from the generated vertices, unlike localBounds.
  Bounds b = boundsOf(generate(MeshDesc::box({1, 2, 3})));
  EXPECT_EQ(b.min, glm::vec3(-0.5f, -1, -1.5f));
  EXPECT_EQ(b.max, glm::vec3(0.5f, 1, 1.5f));
  EXPECT_EQ(b.size(), glm::vec3(1, 2, 3));

  EXPECT_TRUE(generate(MeshDesc::sphere(1)).closed);
  EXPECT_FALSE(generate(MeshDesc::plane({1, 1})).closed);
  EXPECT_FALSE(generate(MeshDesc::lathe({{0, 0}, {1, 0.5f}, {0.5f, 1}})).closed);  // open top
  // Both ends of the profile have radius 0, so the turned surface shuts at the axis.
  EXPECT_TRUE(generate(MeshDesc::lathe({{0, 0}, {1, 0.5f}, {0, 1}})).closed);
}

TEST(MeshGenerate, LatheBoundsFollowTheProfile) {
  auto pot = MeshDesc::lathe({{0, 0.2f}, {0.45f, 0.5f}, {0.25f, 1.4f}}, 16);
  Bounds ideal = localBounds(pot);
  // The widest point, 0.45, is in the middle of the profile and sets x and z; the heights 0.2 and
  // 1.4 set y unchanged, without centring.
  EXPECT_EQ(ideal.min, glm::vec3(-0.45f, 0.2f, -0.45f));
  EXPECT_EQ(ideal.max, glm::vec3(0.45f, 1.4f, 0.45f));
  Bounds made = boundsOf(generate(pot));
  EXPECT_NEAR(made.min.y, 0.2f, 1e-5f);
  EXPECT_NEAR(made.max.y, 1.4f, 1e-5f);
  EXPECT_NEAR(made.max.x, 0.45f, 1e-5f);
}

TEST(MeshGenerate, HandBuiltNonsenseIsClampedNotTrusted) {
  // A radius that is not a number and no segments at all; generation must still give triangles
  // with finite positions.
  MeshDesc nan = MeshDesc::sphere(std::nanf(""), 0);
  MeshData mesh = generate(nan);
  EXPECT_FALSE(mesh.indices.empty());
  for (const auto& v : mesh.vertices) EXPECT_TRUE(std::isfinite(v.position.x));

  MeshDesc huge = MeshDesc::cylinder(1, 1, 1 << 20);
  // Room for four rings of kMaxSegments + 1 vertices and two single ones, far below what 1048576
  // segments would need.
  EXPECT_LE(generate(huge).vertices.size(), std::size_t(4 * (kMaxSegments + 1) + 2));

  EXPECT_TRUE(generate(MeshDesc::lathe({{1, 1}})).indices.empty());  // one point: nothing to turn
}
