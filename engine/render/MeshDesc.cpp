// Mesh descriptions: the shape names, the constructors, and the reader of the JSON forms scene
// files use, which names the field and the allowed range in every error.
#include "engine/render/MeshDesc.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace engine::render {
namespace {

// Turns a JSON value into a mesh description or an error text, and supplies the constructors and
// hash for the same struct. fromJson settles the shape first, starts from that shape's defaults,
// gathers key and value pairs from whichever nesting was used, then checks each key against the
// shape's table row before Reader parses it into the description. A failure at any step returns
// nullopt, so a half-filled description does not get out. The name list and the key table are
// indexed by the enum's numeric value, so both must keep the order of MeshShape.
constexpr std::array<std::string_view, 7> kShapeNames = {"box",   "sphere", "cylinder", "cone",
                                                         "plane", "torus",  "lathe"};

// Which keys each shape reads; the first one is the main value of the short form.
struct ShapeKeys {
  MeshShape shape;
  std::vector<std::string_view> keys;
};

// Built on the first call and returned by reference, so fromJson can hold on to a row during a
// read. A new key needs an entry here and a branch in Reader::read, which otherwise stops with its
// unhandled-key message.
const std::vector<ShapeKeys>& shapeKeys() {
  static const std::vector<ShapeKeys> table = {
      {MeshShape::Box, {"size", "faceted"}},
      {MeshShape::Sphere, {"radius", "segments", "rings", "faceted"}},
      {MeshShape::Cylinder, {"radius", "height", "segments", "faceted"}},
      {MeshShape::Cone, {"radius", "height", "segments", "faceted"}},
      {MeshShape::Plane, {"size"}},
      {MeshShape::Torus, {"radius", "tube", "segments", "sides", "faceted"}},
      {MeshShape::Lathe, {"profile", "segments", "faceted"}},
  };
  return table;
}

const ShapeKeys& keysOf(MeshShape shape) {
  return shapeKeys()[static_cast<std::size_t>(shape)];
}

// The match is exact, so "Sphere" gives nullopt. fromJson also uses nullopt to tell field keys
// from shape names, so no field may be named like a shape.
std::optional<MeshShape> shapeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kShapeNames.size(); ++i) {
    if (kShapeNames[i] == name) return static_cast<MeshShape>(i);
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string_view>& words) {
  std::string out;
  for (auto w : words) {
    if (!out.empty()) out += ", ";
    out += w;
  }
  return out;
}

// Keys left out of the JSON keep these values. The torus gets 24 segments from its constructor's
// default argument, not the struct's 16. The lathe comes back with an empty profile, which
// fromJson has to fill or refuse.
MeshDesc defaultsFor(MeshShape shape) {
  switch (shape) {
    case MeshShape::Box:
      return MeshDesc::box(glm::vec3(1.0f));
    case MeshShape::Sphere:
      return MeshDesc::sphere(0.5f);
    case MeshShape::Cylinder:
      return MeshDesc::cylinder(0.5f, 1.0f);
    case MeshShape::Cone:
      return MeshDesc::cone(0.5f, 1.0f);
    case MeshShape::Plane:
      return MeshDesc::plane(glm::vec2(1.0f));
    case MeshShape::Torus:
      return MeshDesc::torus(0.5f, 0.15f);
    case MeshShape::Lathe:
      return MeshDesc::lathe({});
  }
  return {};
}

// Field readers fill `problem` with a message naming the field and return false.
struct Reader {
  std::string shape;
  std::string problem;

  bool fail(std::string_view key, const std::string& what, const nlohmann::json& got) {
    // A radius of -1 on a sphere reads "sphere.radius must be greater than 0 and at most 10000,
    // got -1".
    problem = shape + "." + std::string(key) + " " + what + ", got " + got.dump();
    return false;
  }

  bool extent(std::string_view key, const nlohmann::json& v, float& out) {
    if (!v.is_number()) return fail(key, "must be a number", v);
    double d = v.get<double>();
    // The range is tested on the double, before narrowing, so a value such as 1e300 is refused
    // here and does not reach the float cast.
    if (!std::isfinite(d) || d <= 0.0 || d > kMaxExtent) {
      return fail(key, "must be greater than 0 and at most " + std::to_string(int(kMaxExtent)), v);
    }
    out = static_cast<float>(d);
    return true;
  }

  // A number (all axes alike) or an array of `count` numbers.
  bool extents(std::string_view key, const nlohmann::json& v, int count, glm::vec3& out) {
    if (v.is_number()) {
      float f = 0;
      if (!extent(key, v, f)) return false;
      out = glm::vec3(f);
      return true;
    }
    if (!v.is_array() || static_cast<int>(v.size()) != count) {
      return fail(key, "must be a number or an array of " + std::to_string(count) + " numbers", v);
    }
    // Axes are written as they pass, so a failure on the second leaves the first changed; fromJson
    // drops the description in that case. With a count of 2 the third component is left alone.
    for (int i = 0; i < count; ++i) {
      if (!extent(key, v[i], out[i])) return false;
    }
    return true;
  }

  bool count(std::string_view key, const nlohmann::json& v, int lo, int hi, int& out) {
    // Whole-valued floats count too: 12.0 passes and 12.5 fails.
    if (!v.is_number_integer() &&
        !(v.is_number_float() && std::floor(v.get<double>()) == v.get<double>())) {
      return fail(key, "must be a whole number", v);
    }
    double d = v.get<double>();
    // Comparing as double before the cast keeps a number like 1e12 from overflowing the int.
    if (d < lo || d > hi) {
      return fail(key, "must be from " + std::to_string(lo) + " to " + std::to_string(hi), v);
    }
    out = static_cast<int>(d);
    return true;
  }

  bool flag(std::string_view key, const nlohmann::json& v, bool& out) {
    if (!v.is_boolean()) return fail(key, "must be true or false", v);
    out = v.get<bool>();
    return true;
  }

  bool profile(std::string_view key, const nlohmann::json& v, std::vector<glm::vec2>& out) {
    if (!v.is_array() || v.size() < 2 || v.size() > std::size_t(kMaxProfilePoints)) {
      return fail(key,
                  "must be an array of 2 to " + std::to_string(kMaxProfilePoints) +
                      " [radius, height] points",
                  v);
    }
    out.clear();
    for (std::size_t i = 0; i < v.size(); ++i) {
      const auto& p = v[i];
      // The index goes into the field name, so an error points at the entry, as in
      // "lathe.profile[2]".
      std::string at = std::string(key) + "[" + std::to_string(i) + "]";
      if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) {
        return fail(at, "must be a [radius, height] pair of numbers", p);
      }
      double r = p[0].get<double>(), h = p[1].get<double>();
      // Unlike extent, a radius of 0 is allowed, because a profile may touch the axis, and heights
      // may be negative.
      if (!std::isfinite(r) || !std::isfinite(h) || r < 0.0 || r > kMaxExtent ||
          std::abs(h) > kMaxExtent) {
        return fail(at, "needs a radius from 0 to 10000 and a height within ±10000", p);
      }
      out.emplace_back(static_cast<float>(r), static_cast<float>(h));
    }
    bool anyLength = false;
    // Compares the narrowed floats, as the mesh builder will see them. Repeated neighbours are
    // fine as long as one step differs; [[1, 0], [1, 0]] fails because it has no edge to revolve.
    for (std::size_t i = 1; i < out.size(); ++i) anyLength |= out[i] != out[i - 1];
    if (!anyLength) return fail(key, "must have at least two different points", v);
    return true;
  }

  // Dispatches on the key alone, so "tube" would be accepted for a sphere. The caller must first
  // check the key against the shape's row.
  bool read(MeshDesc& d, std::string_view key, const nlohmann::json& v) {
    if (key == "size") {
      if (d.shape == MeshShape::Plane) {
        // The second number is the z extent but arrives in s.y, hence the temporary: [2, 3]
        // becomes (2, 0, 3), and a plain 4 becomes (4, 0, 4).
        glm::vec3 s(1.0f);
        if (!extents(key, v, 2, s)) return false;
        d.size = glm::vec3(s.x, 0.0f, s.y);
        return true;
      }
      return extents(key, v, 3, d.size);
    }
    if (key == "radius") return extent(key, v, d.radius);
    if (key == "height") return extent(key, v, d.height);
    if (key == "tube") return extent(key, v, d.tube);
    if (key == "segments") return count(key, v, kMinSegments, kMaxSegments, d.segments);
    if (key == "rings") return count(key, v, 2, kMaxSegments, d.rings);
    if (key == "sides") return count(key, v, kMinSegments, kMaxSegments, d.sides);
    if (key == "faceted") return flag(key, v, d.faceted);
    if (key == "profile") return profile(key, v, d.profile);
    problem = shape + ": unhandled key " + std::string(key);
    return false;
  }
};

// A null error pointer is allowed; the text is then dropped and the caller still gets nullopt.
std::optional<MeshDesc> failWith(std::string* error, std::string text) {
  if (error) *error = "mesh: " + std::move(text);
  return std::nullopt;
}

}  // namespace

std::string_view shapeName(MeshShape shape) {
  return kShapeNames[static_cast<std::size_t>(shape)];
}

MeshDesc MeshDesc::box(glm::vec3 size) {
  MeshDesc d;
  d.shape = MeshShape::Box;
  d.size = size;
  return d;
}

MeshDesc MeshDesc::sphere(float radius, int segments) {
  MeshDesc d;
  d.shape = MeshShape::Sphere;
  d.radius = radius;
  d.segments = segments;
  // Half as many bands as segments, so 16 gives 8. The floor of 2 matters for 3 segments, where 3
  // / 2 is 1 and the sphere would have only its two poles.
  d.rings = std::max(2, segments / 2);
  return d;
}

MeshDesc MeshDesc::cylinder(float radius, float height, int segments) {
  MeshDesc d;
  d.shape = MeshShape::Cylinder;
  d.radius = radius;
  d.height = height;
  d.segments = segments;
  return d;
}

MeshDesc MeshDesc::cone(float radius, float height, int segments) {
  // A cone uses the same fields as a cylinder, so only the shape has to be replaced afterwards.
  MeshDesc d = cylinder(radius, height, segments);
  d.shape = MeshShape::Cone;
  return d;
}

MeshDesc MeshDesc::plane(glm::vec2 size) {
  MeshDesc d;
  d.shape = MeshShape::Plane;
  d.size = glm::vec3(size.x, 0.0f, size.y);
  return d;
}

MeshDesc MeshDesc::torus(float radius, float tube, int segments, int sides) {
  MeshDesc d;
  d.shape = MeshShape::Torus;
  d.radius = radius;
  d.tube = tube;
  d.segments = segments;
  d.sides = sides;
  return d;
}

MeshDesc MeshDesc::lathe(std::vector<glm::vec2> profile, int segments) {
  MeshDesc d;
  d.shape = MeshShape::Lathe;
  d.profile = std::move(profile);
  d.segments = segments;
  return d;
}

std::optional<MeshDesc> MeshDesc::fromJson(const nlohmann::json& json, std::string* error) {
  if (json.is_string()) {
    auto shape = shapeFromName(json.get<std::string>());
    if (!shape) {
      return failWith(error, "unknown shape " + json.dump() + " (expected one of: " +
                                 joined({kShapeNames.begin(), kShapeNames.end()}) + ")");
    }
    // A bare name has nowhere to carry points, and the lathe has no default profile.
    if (*shape == MeshShape::Lathe) return failWith(error, "a lathe needs a profile");
    return defaultsFor(*shape);
  }
  if (!json.is_object()) {
    return failWith(error, "must be a shape name or an object, got " + json.dump());
  }

  // Find the shape: either "shape": name, or exactly one key that is a shape name.
  std::optional<MeshShape> shape;
  std::string shortKey;
  if (auto it = json.find("shape"); it != json.end()) {
    if (!it->is_string() || !(shape = shapeFromName(it->get<std::string>()))) {
      return failWith(error, "unknown shape " + it->dump() + " (expected one of: " +
                                 joined({kShapeNames.begin(), kShapeNames.end()}) + ")");
    }
  }
  for (auto it = json.begin(); it != json.end(); ++it) {
    auto named = shapeFromName(it.key());
    if (!named) continue;
    // Also catches a shape given both ways, as in {"shape": "sphere", "sphere": 0.3}, even when
    // the two names agree.
    if (shape) return failWith(error, "names more than one shape: " + json.dump());
    shape = named;
    shortKey = it.key();
  }
  if (!shape) {
    return failWith(error, "no shape given (use \"shape\": one of " +
                               joined({kShapeNames.begin(), kShapeNames.end()}) + ")");
  }

  MeshDesc desc = defaultsFor(*shape);
  const ShapeKeys& allowed = keysOf(*shape);
  Reader reader{std::string(shapeName(*shape)), {}};

  // Values come from beside the shape's name, and from inside it when it holds an object.
  std::vector<std::pair<std::string, const nlohmann::json*>> values;
  for (auto it = json.begin(); it != json.end(); ++it) {
    if (it.key() == "shape") continue;
    if (it.key() != shortKey) {
      // Stores pointers into the caller's JSON, which stays alive and unchanged for the whole
      // call.
      values.emplace_back(it.key(), &*it);
    } else if (it->is_object()) {
      for (auto inner = it->begin(); inner != it->end(); ++inner) {
        values.emplace_back(inner.key(), &*inner);
      }
    } else {
      // In the short form the value belongs to the row's first key: {"sphere": 0.3} becomes radius
      // 0.3, and {"box": [1, 2, 3]} becomes size.
      values.emplace_back(std::string(allowed.keys.front()), &*it);
    }
  }
  bool ringsGiven = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& key = values[i].first;
    if (std::find(allowed.keys.begin(), allowed.keys.end(), key) == allowed.keys.end()) {
      return failWith(error, "unknown key \"" + key + "\" for a " + reader.shape +
                                 " (expected: " + joined(allowed.keys) + ")");
    }
    // One key can arrive from both levels, as in {"sphere": {"radius": 0.3}, "radius": 0.4};
    // refusing it avoids letting iteration order pick the winner.
    for (std::size_t j = 0; j < i; ++j) {
      if (values[j].first == key)
        return failWith(error, reader.shape + "." + key + " is given twice");
    }
    ringsGiven |= key == "rings";
    if (!reader.read(desc, key, *values[i].second)) return failWith(error, reader.problem);
  }
  // Has to wait until all values are read, since segments may come later. With 12 segments and no
  // rings the sphere gets 6; an explicit rings value is kept.
  if (desc.shape == MeshShape::Sphere && !ringsGiven) desc.rings = std::max(2, desc.segments / 2);
  // Catches object forms that name a lathe but give no profile, such as {"lathe": {}}.
  if (desc.shape == MeshShape::Lathe && desc.profile.empty()) {
    return failWith(error, "a lathe needs a profile");
  }
  return desc;
}

// Covers the fields that the defaulted operator== compares. A field added to MeshDesc should be
// mixed in here too, or descriptions that differ only in it will share a hash.
std::size_t MeshDescHash::operator()(const MeshDesc& d) const {
  std::size_t h = std::hash<int>{}(static_cast<int>(d.shape));
  // Each step depends on the hash so far, so the order of the values matters and sizes (1, 2, 3)
  // and (3, 2, 1) do not collide merely for holding the same numbers.
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
  std::hash<float> hf;
  mix(hf(d.size.x));
  mix(hf(d.size.y));
  mix(hf(d.size.z));
  mix(hf(d.radius));
  mix(hf(d.height));
  mix(hf(d.tube));
  mix(std::hash<int>{}(d.segments));
  mix(std::hash<int>{}(d.rings));
  mix(std::hash<int>{}(d.sides));
  mix(d.faceted ? 1u : 0u);
  for (const auto& p : d.profile) {
    mix(hf(p.x));
    mix(hf(p.y));
  }
  return h;
}

}  // namespace engine::render
