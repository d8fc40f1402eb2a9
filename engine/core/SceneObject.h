// A node of the scene: name, tag, active flag, parent and children, transform and components.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Arg.h"
#include "engine/core/Component.h"
#include "engine/core/Handle.h"
#include "engine/core/Transform.h"

namespace engine {

class World;

class SceneObject : public Tracked {
 public:
  SceneObject(World& world, std::string name);
  ~SceneObject() override;

  World& world() const { return world_; }
  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const;
  // Activation wakes and enables the subtree before it returns; deactivation disables it.
  void setActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  SceneObject* parent() const { return parent_; }
  std::size_t childCount() const { return children_.size(); }
  SceneObject* child(std::size_t i) const { return children_[i].get(); }
  std::size_t siblingIndex() const;
  // A direct child by name, or a path below this object ("a/b", "../c", "/Root/x").
  SceneObject* find(std::string_view path);
  std::string path() const;
  // Re-parents; keepWorldPose keeps position, rotation and scale where they are in the world.
  void setParent(SceneObject* newParent, bool keepWorldPose = true);

  // Components
  template <class T, class... A>
  T* addComponent(A&&... args) {
    auto c = makeComponent<T>(std::forward<A>(args)...);
    T* raw = c.get();
    attach(std::move(c), classOf<T>());
    return raw;
  }
  Component* addComponent(ComponentPtr c, const ClassInfo& info);
  std::size_t componentCount() const { return components_.size(); }
  Component* component(std::size_t i) const { return components_[i].get(); }

  template <class T>
  T* getComponent() const {
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (T* t = getComponent<T>()) return t;
    for (const auto& ch : children_)
      if (T* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    collect<T>(out, includeInactive);
    return out;
  }
  template <class T>
  T* getComponentInParent() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (T* t = o->getComponent<T>()) return t;
    return nullptr;
  }

  // Calls a method by name on every component of this object that has one. True if any had it.
  bool sendMessage(std::string_view method, const Arg& arg = {});

  // Destroys this object and its children at the end of the frame (or after a scaled delay).
  void destroy(float delaySeconds = 0.0f);
  bool destroyQueued() const { return destroyQueued_; }

 private:
  friend class World;

  void attach(ComponentPtr c, const ClassInfo& info);
  template <class T>
  void collect(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (const auto& ch : children_) ch->template collect<T>(out, includeInactive);
  }

  World& world_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool isRootInWorld_ = false;  // roots count as active only once the world holds them
  bool destroyQueued_ = false;
  bool survivesLoad_ = false;
  SceneObject* parent_ = nullptr;
  std::vector<std::unique_ptr<SceneObject>> children_;
  std::vector<ComponentPtr> components_;
  Transform transform_{*this};
};

template <class T>
Json Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::write(const Ref<T>& v) {
  if (!v) return nullptr;
  return codec_detail::pathOf(&v->object());
}

template <class T>
T* Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<Component, T>>>::findIn(SceneObject& obj) {
  return obj.getComponent<T>();
}

}  // namespace engine
