// The title scene (a bow looses an arrow into a target, then the name pops up) and three sample
// adverts that differ in colour, shape and wording, so a player can tell the networks apart.
#include "tools/moviegen/Scenes.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace moviegen {

namespace {

using engine::render::FrameData;
using engine::render::MeshDesc;
using engine::render::MeshDraw;
using engine::render::MeshLibrary;
using engine::render::UiText;

constexpr float kPi = 3.14159265f;

// The matrices apply right to left: scale first, then turn, then move, so a shape is stretched
// along its own axes before it is rotated. The default turn is the identity, with w given first.
glm::mat4 placed(glm::vec3 at, glm::quat turn = glm::quat(1, 0, 0, 0),
                 glm::vec3 scale = {1, 1, 1}) {
  return glm::scale(glm::translate(glm::mat4(1), at) * glm::mat4_cast(turn), scale);
}

// A thin box spanning two points (bow string halves, target legs).
MeshDraw beam(MeshLibrary& meshes, glm::vec3 from, glm::vec3 to, float thick, glm::vec4 colour) {
  // The box is built with its length along y, then turned from +y onto the line between the points
  // and centred on their midpoint. The floor on the length keeps two coinciding points from
  // dividing by zero.
  const glm::vec3 d = to - from;
  const float len = glm::length(d);
  const glm::quat turn = glm::quat(glm::vec3(0, 1, 0), d / std::max(len, 1e-6f));
  return {meshes.add(MeshDesc::box({thick, len, thick})), placed((from + to) * 0.5f, turn), colour,
          nullptr};
}

float clamp01(double v) {
  return float(std::clamp(v, 0.0, 1.0));
}

// Eases from 0 to 1 but overshoots on the way: it peaks at about 1.1 near t = 0.58 and then falls
// back. Expects t already clamped to 0..1.
float outBack(float t) {
  const float c = 1.70158f;
  const float u = t - 1;
  return 1 + (c + 1) * u * u * u + c * u * u;
}

// Left-handed, so an unturned camera looks along +z. The two points must differ, and the view must
// not run straight up or down, where the up vector gives no sideways direction.
glm::quat lookRotation(glm::vec3 from, glm::vec3 at) {
  return glm::quatLookAtLH(glm::normalize(at - from), glm::vec3(0, 1, 0));
}

UiText text(std::string s, engine::render::Rect rect, float size, glm::vec4 colour, bool bold) {
  UiText t;
  t.rect = rect;
  t.text = std::move(s);
  t.fontSize = size;
  t.color = colour;
  t.align = engine::render::TextAlign::Center;
  t.bold = bold;
  t.wrap = false;
  return t;
}

// ---------- the intro: bow, arrow, target, title ----------

constexpr glm::vec3 kTarget{5.6f, 2.2f, 0.0f};
constexpr float kTargetTurn = -40.0f;  // degrees about y: the face turns toward the camera
// Both builders below work from these two times: the arrow flies between them and the board starts
// to shake at the second. The hit must stay later than the release, because the flight divides by
// the difference.
constexpr double kRelease = 0.6;
constexpr double kHit = 1.25;

void addTarget(FrameData& f, MeshLibrary& meshes, double t) {
  // The board shivers after the hit and settles.
  const double since = t - kHit;
  // The sine is zero at the moment of impact, so the board starts moving without a jump. The swing
  // is in degrees and dies quickly: its bound of 6 is down to about 0.1 one second after the hit.
  const float wobble = since > 0 ? float(6.0 * std::exp(-4.0 * since) * std::sin(since * 30.0)) : 0;
  // The right-hand turn comes first and lays the cylinder's y axis along x, so its flat side faces
  // the bow; the second turns that face toward the camera and carries the wobble.
  const glm::quat face = glm::angleAxis(glm::radians(kTargetTurn + wobble), glm::vec3(0, 1, 0)) *
                         glm::angleAxis(kPi / 2, glm::vec3(0, 0, 1));
  const struct {
    float radius;
    glm::vec4 colour;
  } rings[] = {{1.25f, {0.95f, 0.95f, 0.92f, 1}},
               {1.0f, {0.12f, 0.12f, 0.14f, 1}},
               {0.78f, {0.2f, 0.45f, 0.85f, 1}},
               {0.56f, {0.85f, 0.15f, 0.12f, 1}},
               {0.32f, {0.98f, 0.82f, 0.15f, 1}}};
  // All discs share one centre, so 0.02 more thickness lifts each by 0.01 on both faces. The list
  // must run from the largest radius to the smallest, or a wide disc would hide the narrower ones.
  float thick = 0.16f;
  for (const auto& r : rings) {
    f.meshes.push_back({meshes.add(MeshDesc::cylinder(r.radius, thick, 32)), placed(kTarget, face),
                        r.colour, nullptr});
    thick += 0.02f;  // each inner ring stands a little proud, so none fights the one behind
  }
  const glm::vec4 wood{0.45f, 0.3f, 0.16f, 1};
  for (float side : {-1.0f, 1.0f})  // two legs behind the board, splayed
    f.meshes.push_back(beam(meshes, kTarget + glm::vec3(side * 0.45f, -0.8f, 0.3f),
                            glm::vec3(kTarget.x + side * 0.9f, 0, 1.0f), 0.12f, wood));
}

// The string and the arrow both hang on the nock point, so drawing the bow moves them together
// until the release.
void addBowAndArrow(FrameData& f, MeshLibrary& meshes, double t) {
  const glm::vec3 grip{-6.0f, 2.2f, 0.0f};
  const glm::vec4 wood{0.55f, 0.32f, 0.14f, 1};
  // The limbs: short cylinders along an arc that bulges toward the target.
  const float radius = 1.35f;
  // Places the arc's foremost point 0.35 in front of the grip: the centre is at x = -7, and -7 +
  // 1.35 gives -5.65.
  const glm::vec3 centre = grip - glm::vec3(radius - 0.35f, 0, 0);
  glm::vec3 prev{};
  glm::vec3 tips[2];
  const int parts = 12;
  // Thirteen points make twelve segments; the first point only seeds prev. The two end points are
  // kept as the string's anchors.
  for (int i = 0; i <= parts; ++i) {
    const float a = glm::radians(-58.0f + 116.0f * float(i) / parts);
    const glm::vec3 p = centre + glm::vec3(std::cos(a) * radius, std::sin(a) * radius, 0);
    if (i > 0) f.meshes.push_back(beam(meshes, prev, p, 0.09f, wood));
    if (i == 0) tips[0] = p;
    if (i == parts) tips[1] = p;
    prev = p;
  }
  // Drawn back over the first half second, then let go.
  const float pull = t < kRelease ? 0.7f * clamp01(t / kRelease) : 0.0f;
  // The pull moves the nock away from the target by up to 0.7. At zero pull it lies on the line
  // between the tips, so the string is straight.
  const glm::vec3 nock{tips[0].x - pull, grip.y, 0};
  const glm::vec4 string{0.92f, 0.9f, 0.85f, 1};
  f.meshes.push_back(beam(meshes, tips[0], nock, 0.04f, string));
  f.meshes.push_back(beam(meshes, tips[1], nock, 0.04f, string));

  // The arrow: on the string until the release, in flight until the hit, then stuck.
  const float length = 1.6f;
  // Positions are those of the arrow's middle, so half a length puts its tail on the string. After
  // the release the pull is zero, which keeps this starting point fixed for the whole flight.
  const glm::vec3 start = nock + glm::vec3(length * 0.5f, 0, 0);
  // The front of the shaft ends 0.25 past the board's centre, so the arrow looks embedded.
  const glm::vec3 stuck = kTarget - glm::vec3(length * 0.5f - 0.25f, 0, 0);
  glm::vec3 at = start;
  float pitch = 0;
  if (t >= kRelease) {
    // Clamping holds this at 1 after the hit, which leaves the arrow at its stuck position and
    // angle.
    const float k = clamp01((t - kRelease) / (kHit - kRelease));
    at = glm::mix(start, stuck, k);
    at.y += 0.9f * 4 * k * (1 - k);  // a shallow arc
    // The slope of the arc over the horizontal distance, so the arrow points where it is going:
    // about 19 degrees up at the release, level halfway and 19 down at the hit.
    pitch = std::atan2(0.9f * 4 * (1 - 2 * k), stuck.x - start.x);
  }
  // Turns the cylinder's y axis onto +x first, then tilts it by the pitch.
  const glm::quat along =
      glm::angleAxis(pitch, glm::vec3(0, 0, 1)) * glm::angleAxis(-kPi / 2, glm::vec3(0, 0, 1));
  const glm::vec3 ahead = along * glm::vec3(0, 1, 0);
  f.meshes.push_back({meshes.add(MeshDesc::cylinder(0.035f, length, 8)),
                      placed(at, along),
                      {0.8f, 0.7f, 0.5f, 1},
                      nullptr});
  f.meshes.push_back({meshes.add(MeshDesc::cone(0.08f, 0.22f, 8)),
                      placed(at + ahead * (length * 0.5f + 0.1f), along),
                      {0.6f, 0.62f, 0.66f, 1},
                      nullptr});
  for (float side : {-1.0f, 1.0f})
    f.meshes.push_back(
        {meshes.add(MeshDesc::box({0.02f, 0.3f, 0.16f})),
         placed(at - ahead * (length * 0.5f - 0.18f) + along * glm::vec3(0, 0, side * 0.07f),
                along),
         {0.85f, 0.15f, 0.12f, 1},
         nullptr});
}

// Everything shown is worked out from t, with no memory of the previous frame. The camera move
// takes 3 seconds, the length catalogue() gives this movie, so a change to one needs the other.
FrameData introFrame(double t, MeshLibrary& meshes) {
  FrameData f;
  // A slow push in toward the scene.
  const glm::vec3 eye =
      glm::mix(glm::vec3(-1.0f, 3.2f, -15.5f), glm::vec3(0.0f, 2.8f, -13.0f), clamp01(t / 3.0));
  f.camera.position = eye;
  f.camera.rotation = lookRotation(eye, {0.0f, 2.6f, 0.0f});
  f.camera.fovY = 42;
  f.camera.clearColor = {0.56f, 0.76f, 0.95f, 1};
  f.fog = {true, {0.72f, 0.84f, 0.95f}, 20, 90};
  f.meshes.push_back({meshes.add(MeshDesc::plane({200, 200})),
                      placed({0, 0, 30}),
                      {0.36f, 0.62f, 0.3f, 1},
                      nullptr});
  for (int i = 0; i < 7; ++i) {  // a row of trees far behind
    // Depth cycles through 22, 26 and 30, which keeps the trees from standing in a straight line.
    const glm::vec3 base{-18.0f + i * 6.5f, 0, 22.0f + (i % 3) * 4.0f};
    f.meshes.push_back({meshes.add(MeshDesc::cone(2.2f, 6.5f, 10)),
                        placed(base + glm::vec3(0, 4.4f, 0)),
                        {0.2f, 0.45f, 0.24f, 1},
                        nullptr});
    f.meshes.push_back({meshes.add(MeshDesc::cylinder(0.35f, 1.4f, 8)),
                        placed(base + glm::vec3(0, 0.7f, 0)),
                        {0.42f, 0.28f, 0.16f, 1},
                        nullptr});
  }
  addTarget(f, meshes, t);
  addBowAndArrow(f, meshes, t);

  // The name pops in after the hit; the line under it fades in.
  const float pop = clamp01((t - 1.35) / 0.5);
  if (pop > 0) {
    // The overshoot takes the size to about 132 before it settles at 120, at 1.85 seconds.
    const float size = 120 * outBack(pop);
    f.ui.push_back(text("Fletch", {0, 470, 1280, 180}, size, {0.1f, 0.1f, 0.12f, 0.35f}, true));
    f.ui.push_back(text("Fletch", {0, 476, 1280, 180}, size, {1, 0.97f, 0.9f, 1}, true));
  }
  const float fade = clamp01((t - 1.9) / 0.5);
  if (fade > 0) {
    // The escapes are the UTF-8 bytes of a middle dot. The space after them matters: a hex escape
    // takes in every hex digit that follows, so the "a" of "aim" would join it.
    const char* line = "draw  \xc2\xb7  aim  \xc2\xb7  loose";
    // The shadow's opacity is scaled by the same fade as the text, so neither shows before the
    // other.
    f.ui.push_back(text(line, {3, 402, 1280, 60}, 38, {0.05f, 0.1f, 0.05f, 0.6f * fade}, true));
    f.ui.push_back(text(line, {0, 405, 1280, 60}, 38, {1, 0.97f, 0.9f, fade}, true));
  }
  return f;
}

// ---------- sample adverts ----------

struct AdLook {
  glm::vec4 sky;
  glm::vec4 shapeColour;
  MeshDesc shape;
  // Plain pointers, so they must refer to text that outlives the recipe; the literals in
  // catalogue() do.
  const char* headline;
  const char* line;
};

FrameData adFrame(double t, const AdLook& look, MeshLibrary& meshes) {
  FrameData f;
  f.camera.position = {0, 0, -6};
  f.camera.rotation = glm::quat(1, 0, 0, 0);
  f.camera.clearColor = look.sky;
  f.light.direction = {0.3f, -0.6f, 1.0f};
  // The axis is normalised because angleAxis expects a unit vector. At 1.6 radians a second the
  // shape makes about one and a quarter turns in five seconds.
  const glm::quat spin = glm::angleAxis(float(t * 1.6), glm::normalize(glm::vec3(0.3f, 1, 0.2f)));
  // The absolute value turns the sine into hops: the shape rises from -0.4 to -0.05 and lands
  // sharply about every 1.3 seconds.
  const float bounce = 0.35f * float(std::abs(std::sin(t * 2.4)));
  f.meshes.push_back(
      {meshes.add(look.shape), placed({2.2f, -0.4f + bounce, 0}, spin), look.shapeColour, nullptr});
  f.ui.push_back(text("Ad", {60, 430, 640, 200}, 150, {1, 1, 1, 1}, true));
  f.ui.push_back(text(look.headline, {60, 320, 640, 80}, 44, {1, 1, 1, 1}, true));
  f.ui.push_back(text(look.line, {60, 250, 640, 60}, 28, {1, 1, 1, 0.85f}, false));
  // A bar that fills over the movie shows it moving even where little else changes.
  engine::render::UiImage bar;
  bar.rect = {60, 150, 640, 14};
  bar.color = {1, 1, 1, 0.9f};
  // Five seconds is the advert length set in catalogue(). At 15 frames a second the last frame is
  // at 74/15, so the bar ends about 99 percent full.
  bar.fill = clamp01(t / 5.0);
  f.ui.push_back(bar);
  return f;
}

}  // namespace

std::vector<MovieRecipe> catalogue() {
  static const AdLook looks[] = {
      {{0.93f, 0.45f, 0.12f, 1},
       {1, 0.9f, 0.3f, 1},
       MeshDesc::box({1.6f, 1.6f, 1.6f}),
       "Test advert",
       "ad network A  \xc2\xb7  sample interstitial"},
      {{0.14f, 0.4f, 0.85f, 1},
       {0.95f, 0.95f, 1, 1},
       MeshDesc::sphere(1.1f, 24),
       "Sample video",
       "ad network B  \xc2\xb7  mediated sample"},
      {{0.45f, 0.2f, 0.7f, 1},
       {0.4f, 0.95f, 0.7f, 1},
       MeshDesc::torus(1.0f, 0.38f, 32, 12),
       "Watch to the end",
       "ad network C  \xc2\xb7  sample video"},
  };
  std::vector<MovieRecipe> out;
  out.push_back({"intro.webm", 640, 360, 24, 3.0, introFrame});
  // Names and looks are paired by index, so both arrays must keep the same order and cover the
  // loop's count.
  const char* names[] = {"ad-a.webm", "ad-b.webm", "ad-c.webm"};
  for (int i = 0; i < 3; ++i)
    out.push_back({names[i], 480, 270, 15, 5.0,
                   [look = looks[i]](double t, MeshLibrary& m) { return adFrame(t, look, m); }});
  return out;
}

}  // namespace moviegen
