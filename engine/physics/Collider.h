// Box and sphere colliders, and the marker for objects that move on their own; the physics
// system of the world finds their trigger contacts and answers ray casts against them.
#pragma once

#include <cstdint>
#include <glm/vec3.hpp>
#include <type_traits>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace engine {

class PhysicsSystem;

enum class ColliderShape { Box, Sphere };

constexpr auto enumNames(ColliderShape) {
  using S = ColliderShape;
  return std::to_array<EnumName<S>>({{S::Box, "box"}, {S::Sphere, "sphere"}});
}

namespace collider_detail {
// How many times any collider's field has been set, in any world: the physics reads the fields
// of still colliders again only after this has moved.
std::uint64_t fieldSets();
void countFieldSet();
}  // namespace collider_detail

// A collider field: reads as its value, and setting it is counted so that the physics notices.
// Set the whole value (`size = {...}`): a write to one part of it (`size.x = 2`) goes unseen
// until some other field is set or the collider is switched off and on.
template <class T, bool = std::is_class_v<T>>
class ColliderField {
 public:
  ColliderField(T v) : value_(v) {}  // NOLINT: reads as a plain field
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& o) { return *this = o.value_; }
  ColliderField& operator=(T v) {
    value_ = v;
    collider_detail::countFieldSet();
    return *this;
  }
  operator T() const { return value_; }  // NOLINT
  T get() const { return value_; }

 private:
  T value_;
};

// Vectors keep their parts readable (`size.z`).
template <class T>
class ColliderField<T, true> : public T {
 public:
  ColliderField(const T& v) : T(v) {}  // NOLINT: reads as a plain field
  ColliderField(const ColliderField&) = delete;
  ColliderField& operator=(const ColliderField& o) { return *this = o.get(); }
  ColliderField& operator=(const T& v) {
    T::operator=(v);
    collider_detail::countFieldSet();
    return *this;
  }
  // Changes in place would not be counted.
  ColliderField& operator+=(const T&) = delete;
  ColliderField& operator-=(const T&) = delete;
  ColliderField& operator*=(const T&) = delete;
  ColliderField& operator/=(const T&) = delete;
  const T& get() const { return *this; }
};

template <class T, bool B>
struct Codec<ColliderField<T, B>> {
  static void read(ColliderField<T, B>& v, const Json& j, FieldContext& ctx) {
    T value = v.get();
    Codec<T>::read(value, j, ctx);
    v = value;
  }
  static Json write(const ColliderField<T, B>& v) { return Codec<T>::write(v.get()); }
  static std::string label() { return codec_detail::typeLabel<T>(); }
};

// A box (size, center) or a sphere (radius, center) in the object's local space: the world box
// is turned by the object's world rotation and scaled by its lossy scale; a sphere's radius
// grows with the largest scale axis.
//
// A collider is *moving* when its object or one of its ancestors is a mover: it carries an
// enabled Mover, or an enabled Collider with `moving` set. The nearest such object is the
// collider's mover; it hears the collider's contacts as well. Colliders with the same mover
// are one rigid thing and never touch each other.
class Collider final : public Component {
 public:
  Collider() = default;
  ~Collider() override;

  ColliderField<ColliderShape> shape = ColliderShape::Box;
  ColliderField<glm::vec3> size = glm::vec3(1.0f);
  ColliderField<glm::vec3> center = glm::vec3(0.0f);
  ColliderField<float> radius = 0.5f;
  ColliderField<bool> isTrigger = false;
  ColliderField<bool> moving = false;

  static void describe(ClassBuilder& c);

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;

  PhysicsSystem* system_ = nullptr;  // set while registered
  std::uint32_t slot_ = 0;
  // Fresh at each registration, so a collider that was off and comes back enters anew.
  std::uint64_t id_ = 0;
  bool reportedBadShape_ = false;
};

// Marks an object (and everything below it) as moving on its own: a vehicle's root, so that
// the colliders of its parts make contacts with static volumes and its motion component hears
// them.
class Mover : public Component {
 public:
  Mover() = default;
  ~Mover() override;

 protected:
  void onEnable() override;
  void onDisable() override;

 private:
  friend class PhysicsSystem;
  PhysicsSystem* system_ = nullptr;
};

}  // namespace engine
