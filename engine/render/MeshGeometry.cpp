// Building the triangles of each primitive shape, with normals and texture coordinates, and the
// bounds of a description or of a built mesh. Bad values are clamped here, never trusted.
#include "engine/render/MeshGeometry.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine::render {
namespace {

// Turns a mesh description into vertices and indices, and computes bounding boxes from a
// description or from a finished mesh. generate first replaces non-finite or non-positive extents
// with a fallback and caps large ones, then hands the numbers to one builder per shape. The
// builders write through a shared Builder, which appends vertices and settles the winding of each
// triangle from the normals, so normals must be right before triangles are added. Faceting comes
// last because it rebuilds the whole mesh from those wound triangles. localBounds uses the same
// fallbacks as generate.
float safeExtent(float v, float fallback) {
  return std::isfinite(v) && v > 0.0f ? std::min(v, kMaxExtent) : fallback;
}

// The caller gives the lower limit: 3 for divisions around a circle, 2 for sphere rings.
int safeCount(int v, int lo) {
  return std::clamp(v, lo, kMaxSegments);
}

class Builder {
 public:
  explicit Builder(MeshData& mesh) : mesh_(mesh) {}

  // The returned index is the vertex's position in the list, so consecutive calls give consecutive
  // indices; buildCap relies on that.
  std::uint32_t vertex(glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    mesh_.vertices.push_back({p, n, uv});
    return static_cast<std::uint32_t>(mesh_.vertices.size() - 1);
  }

  // Winds each triangle so its face normal agrees with its vertex normals; degenerate
  // triangles (the poles of a lathe) are dropped.
  void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& va = mesh_.vertices[a];
    const auto& vb = mesh_.vertices[b];
    const auto& vc = mesh_.vertices[c];
    glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    // Compares the squared length of the cross product, which is twice the triangle's area, so no
    // square root is needed. Dropping these also keeps facet from normalizing a zero vector.
    if (glm::dot(face, face) < 1e-20f) return;
    // The sum of the three normals decides the side, so builders may pass corners in either
    // direction. Only the local index copies are swapped.
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  // Corners must follow the outline, since both triangles share the diagonal from a to c. Where
  // two neighbouring corners coincide, as at a pole, one triangle is dropped and the other still
  // fills the gap.
  void quad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    triangle(a, b, c);
    triangle(a, c, d);
  }

 private:
  MeshData& mesh_;
};

void buildBox(Builder& b, glm::vec3 size) {
  glm::vec3 half = size * 0.5f;
  struct Face {
    glm::vec3 normal, up;
  };
  static const Face faces[] = {
      {{0, 0, -1}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}},
      {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}}, {{0, -1, 0}, {0, 0, -1}},
  };
  // Corners are not shared between faces, because each face needs its own normal and texture
  // corners: 24 vertices and 12 triangles in all.
  for (const auto& f : faces) {
    // Right as a viewer outside the face sees it (x is right when looking along +z).
    glm::vec3 right = glm::cross(f.up, -f.normal);
    glm::vec3 c = f.normal * half;
    glm::vec3 r = right * half, u = f.up * half;
    auto v0 = b.vertex(c - r - u, f.normal, {0, 1});
    auto v1 = b.vertex(c + r - u, f.normal, {1, 1});
    auto v2 = b.vertex(c + r + u, f.normal, {1, 0});
    auto v3 = b.vertex(c - r + u, f.normal, {0, 0});
    b.quad(v0, v1, v2, v3);
  }
}

// A surface of revolution about y from (radius, height, normal-in-profile) columns; shared by
// sphere, cylinder sides, cone sides and lathe. Each profile point becomes one ring.
struct ProfilePoint {
  float radius, height;
  glm::vec2 normal;  // (outward radial, up)
  float v;
};

void buildRevolution(Builder& b, const std::vector<ProfilePoint>& points, int segments) {
  std::vector<std::uint32_t> prev, cur;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const auto& p = points[i];
    cur.clear();
    // Runs one step past the last segment, so 16 segments give 17 vertices. The first and last
    // share a place but carry u = 0 and u = 1; with a single vertex there, the final strip would
    // run the texture backwards.
    for (int s = 0; s <= segments; ++s) {
      float u = float(s) / float(segments);
      float a = u * glm::two_pi<float>();
      glm::vec3 dir(std::cos(a), 0.0f, std::sin(a));
      glm::vec3 n = glm::normalize(dir * p.normal.x + glm::vec3(0, p.normal.y, 0));
      cur.push_back(b.vertex(dir * p.radius + glm::vec3(0, p.height, 0), n, {u, p.v}));
    }
    // The first ring has nothing above or below to join; each later ring is stitched to the one
    // before it.
    if (i > 0) {
      for (int s = 0; s < segments; ++s) b.quad(prev[s], prev[s + 1], cur[s + 1], cur[s]);
    }
    // The ring just written becomes the previous one, and the old buffer is cleared and reused on
    // the next pass.
    std::swap(prev, cur);
  }
}

// The rim gets vertices of its own, apart from those of the side, so the edge stays sharp with a
// vertical normal on the cap.
void buildCap(Builder& b, float radius, float y, int segments, bool up) {
  glm::vec3 n(0, up ? 1.0f : -1.0f, 0);
  auto centre = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
  for (int s = 0; s <= segments; ++s) {
    float a = float(s) / float(segments) * glm::two_pi<float>();
    glm::vec3 p(std::cos(a) * radius, y, std::sin(a) * radius);
    // The texture is laid on as a disc around (0.5, 0.5). The minus sign puts +z at the top of the
    // image: a quarter turn gives (0.5, 0).
    auto v = b.vertex(p, n, {0.5f + 0.5f * std::cos(a), 0.5f - 0.5f * std::sin(a)});
    // v - 1 is the previous rim vertex, which holds only while nothing else is added between rim
    // vertices.
    if (s > 0) b.triangle(centre, v - 1, v);
  }
}

void buildSphere(Builder& b, float radius, int segments, int rings) {
  std::vector<ProfilePoint> pts;
  // Makes rings + 1 points for that many bands. With 8 rings, r = 4 is the equator, where phi is
  // half of pi and the normal points straight out.
  for (int r = 0; r <= rings; ++r) {
    float phi = float(r) / float(rings) * glm::pi<float>();  // 0 at the top
    // Poles exactly on the axis, or sin(pi) leaves a ring of sliver triangles at the bottom.
    glm::vec2 n = r == 0       ? glm::vec2(0, 1)
                  : r == rings ? glm::vec2(0, -1)
                               : glm::vec2(std::sin(phi), std::cos(phi));
    pts.push_back({radius * n.x, radius * n.y, n, float(r) / float(rings)});
  }
  buildRevolution(b, pts, segments);
}

void buildCylinder(Builder& b, float radius, float height, int segments) {
  float h = height * 0.5f;
  // Two profile points are enough for a straight wall. Both normals are purely radial, and v runs
  // from 0 at the top to 1 at the bottom.
  buildRevolution(b, {{radius, h, {1, 0}, 0.0f}, {radius, -h, {1, 0}, 1.0f}}, segments);
  buildCap(b, radius, h, segments, true);
  buildCap(b, radius, -h, segments, false);
}

void buildCone(Builder& b, float radius, float height, int segments) {
  float h = height * 0.5f;
  // Perpendicular to the side, which runs along (radius, -height): the dot product with (height,
  // radius) is 0. Radius 0.5 and height 1 give about (0.89, 0.45), tilted slightly upward.
  glm::vec2 slant = glm::normalize(glm::vec2(height, radius));
  // The tip is a ring of zero radius so each side keeps its own normal.
  buildRevolution(b, {{0.0f, h, slant, 0.0f}, {radius, -h, slant, 1.0f}}, segments);
  buildCap(b, radius, -h, segments, false);
}

void buildPlane(Builder& b, glm::vec3 size) {
  float x = size.x * 0.5f, z = size.z * 0.5f;
  glm::vec3 n(0, 1, 0);
  // Seen from above with +z up the screen, the image reads upright.
  auto v0 = b.vertex({-x, 0, -z}, n, {0, 1});
  auto v1 = b.vertex({x, 0, -z}, n, {1, 1});
  auto v2 = b.vertex({x, 0, z}, n, {1, 0});
  auto v3 = b.vertex({-x, 0, z}, n, {0, 0});
  b.quad(v0, v1, v2, v3);
}

void buildTorus(Builder& b, float radius, float tube, int segments, int sides) {
  // Both directions repeat their first line at the end for the texture seam, so 24 segments and 8
  // sides make 25 by 9 vertices.
  std::vector<std::vector<std::uint32_t>> grid(segments + 1);
  for (int s = 0; s <= segments; ++s) {
    float u = float(s) / float(segments);
    float a = u * glm::two_pi<float>();
    glm::vec3 dir(std::cos(a), 0, std::sin(a));
    for (int t = 0; t <= sides; ++t) {
      float v = float(t) / float(sides);
      float c = v * glm::two_pi<float>();
      // The normal is the direction from the tube's centre line to the surface, so scaling it by
      // the tube radius also gives the position.
      glm::vec3 n = dir * std::cos(c) + glm::vec3(0, std::sin(c), 0);
      grid[s].push_back(b.vertex(dir * radius + n * tube, n, {u, v}));
    }
  }
  for (int s = 0; s < segments; ++s) {
    for (int t = 0; t < sides; ++t) {
      b.quad(grid[s][t], grid[s + 1][t], grid[s + 1][t + 1], grid[s][t + 1]);
    }
  }
}

void buildLathe(Builder& b, const std::vector<glm::vec2>& raw, int segments) {
  std::vector<glm::vec2> profile;
  for (const auto& p : raw) {
    if (profile.size() == std::size_t(kMaxProfilePoints)) break;
    glm::vec2 q(std::clamp(std::isfinite(p.x) ? p.x : 0.0f, 0.0f, kMaxExtent),
                std::clamp(std::isfinite(p.y) ? p.y : 0.0f, -kMaxExtent, kMaxExtent));
    // Skips a point equal to the one before, including points made equal by clamping. A
    // zero-length edge would turn into NaN when its normal is normalized below.
    if (profile.empty() || profile.back() != q) profile.push_back(q);
  }
  // Fewer than two distinct points leave no surface, so the mesh stays empty.
  if (profile.size() < 2) return;
  // Outward normal of each profile edge; each point takes the mean of its two edges.
  std::vector<glm::vec2> edge;
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    glm::vec2 t = profile[i + 1] - profile[i];
    // Turning the edge direction a quarter turn gives the outward side only when the profile runs
    // bottom to top: a vertical edge (0, 1) becomes (1, 0).
    edge.push_back(glm::normalize(glm::vec2(t.y, -t.x)));
  }
  float total = 0;
  std::vector<float> along{0.0f};
  // Measures distance along the profile so the texture is spread by length and not by point count.
  // For [0, 0], [0.4, 0.5], [0.2, 1] the edges are about 0.64 and 0.54 long, so the middle point
  // gets v of about 0.46.
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    total += glm::length(profile[i + 1] - profile[i]);
    along.push_back(total);
  }
  std::vector<ProfilePoint> pts;
  for (std::size_t i = 0; i < profile.size(); ++i) {
    glm::vec2 n = i == 0                    ? edge.front()
                  : i == profile.size() - 1 ? edge.back()
                                            : edge[i - 1] + edge[i];
    // When the profile doubles back on itself the two edge normals cancel, and normalizing their
    // sum would fail; the following edge's normal is used instead.
    if (glm::dot(n, n) < 1e-12f) n = edge[std::min(i, edge.size() - 1)];
    pts.push_back({profile[i].x, profile[i].y, glm::normalize(n), 1.0f - along[i] / total});
  }
  buildRevolution(b, pts, segments);
}

// Gives every triangle three vertices of its own, since a shared vertex can hold only one normal.
// Texture coordinates are kept, and the flat normal faces outward because Builder has already
// settled the winding. The closed flag is copied first because the mesh is replaced whole at the
// end.
void facet(MeshData& mesh) {
  MeshData flat;
  flat.closed = mesh.closed;
  flat.vertices.reserve(mesh.indices.size());
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    MeshVertex v[3] = {mesh.vertices[mesh.indices[i]], mesh.vertices[mesh.indices[i + 1]],
                       mesh.vertices[mesh.indices[i + 2]]};
    glm::vec3 n =
        glm::normalize(glm::cross(v[1].position - v[0].position, v[2].position - v[0].position));
    for (auto& vert : v) {
      vert.normal = n;
      flat.indices.push_back(static_cast<std::uint32_t>(flat.vertices.size()));
      flat.vertices.push_back(vert);
    }
  }
  mesh = std::move(flat);
}

}  // namespace

MeshData generate(const MeshDesc& d) {
  MeshData mesh;
  Builder b(mesh);
  float radius = safeExtent(d.radius, 0.5f);
  float height = safeExtent(d.height, 1.0f);
  int segments = safeCount(d.segments, kMinSegments);
  glm::vec3 size(safeExtent(d.size.x, 1.0f), safeExtent(d.size.y, 1.0f),
                 safeExtent(d.size.z, 1.0f));
  switch (d.shape) {
    case MeshShape::Box:
      buildBox(b, size);
      break;
    case MeshShape::Sphere:
      buildSphere(b, radius, segments, safeCount(d.rings, 2));
      break;
    case MeshShape::Cylinder:
      buildCylinder(b, radius, height, segments);
      break;
    case MeshShape::Cone:
      buildCone(b, radius, height, segments);
      break;
    case MeshShape::Plane:
      mesh.closed = false;
      buildPlane(b, size);
      break;
    case MeshShape::Torus:
      buildTorus(b, radius, safeExtent(d.tube, 0.15f), segments, safeCount(d.sides, kMinSegments));
      break;
    case MeshShape::Lathe:
      // Open unless both ends of the profile meet the axis, so the inside of a pot shows.
      mesh.closed = !d.profile.empty() && d.profile.front().x == 0.0f && d.profile.back().x == 0.0f;
      buildLathe(b, d.profile, segments);
      break;
  }
  if (d.faceted) facet(mesh);
  return mesh;
}

// Works from the parameters alone, without building triangles, so a coarse mesh can be smaller
// than this box.
Bounds localBounds(const MeshDesc& d) {
  float radius = safeExtent(d.radius, 0.5f);
  float half = safeExtent(d.height, 1.0f) * 0.5f;
  switch (d.shape) {
    case MeshShape::Box:
    case MeshShape::Plane: {
      // The plane's height is set to 0 outright, because the fallback would turn its stored 0 into
      // 1.
      glm::vec3 h(safeExtent(d.size.x, 1.0f),
                  d.shape == MeshShape::Plane ? 0.0f : safeExtent(d.size.y, 1.0f),
                  safeExtent(d.size.z, 1.0f));
      return {-h * 0.5f, h * 0.5f};
    }
    case MeshShape::Sphere:
      return {glm::vec3(-radius), glm::vec3(radius)};
    case MeshShape::Cylinder:
    case MeshShape::Cone:
      return {{-radius, -half, -radius}, {radius, half, radius}};
    case MeshShape::Torus: {
      float tube = safeExtent(d.tube, 0.15f);
      // The tube reaches past its centre line: radius 0.5 and tube 0.15 give 0.65 across x and z,
      // but only 0.15 up and down.
      float out = radius + tube;
      return {{-out, -tube, -out}, {out, tube, out}};
    }
    case MeshShape::Lathe: {
      if (d.profile.empty()) return {};
      // Heights start from the first point and not from 0, so a profile that lies wholly above the
      // origin does not get a box stretched down to it.
      float r = 0, lo = d.profile.front().y, hi = lo;
      for (const auto& p : d.profile) {
        r = std::max(r, p.x);
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
      }
      return {{-r, lo, -r}, {r, hi, r}};
    }
  }
  return {};
}

Bounds boundsOf(const MeshData& mesh) {
  if (mesh.vertices.empty()) return {};
  // Starts from a real vertex, because a zero box would always take in the origin.
  Bounds b{mesh.vertices.front().position, mesh.vertices.front().position};
  for (const auto& v : mesh.vertices) {
    b.min = glm::min(b.min, v.position);
    b.max = glm::max(b.max, v.position);
  }
  return b;
}

}  // namespace engine::render
