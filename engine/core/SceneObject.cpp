// Scene object tree operations: activation, paths, re-parenting, components, messages.
#include "engine/core/SceneObject.h"

#include <algorithm>

#include "engine/core/World.h"
#include "engine/log/Log.h"

namespace engine {

// Edits a tree in which each node owns its children and the world owns the roots, and turns those
// edits into activation calls. Switching the active flag and re-parenting both compare the
// effective active state before and after, and hand the subtree to the world only when it flipped.
// Components join through one attach step, and destruction is queued with the world.
SceneObject::SceneObject(World& world, std::string name) : world_(world), name_(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::activeInHierarchy() const {
  if (!activeSelf_) return false;
  return parent_ ? parent_->activeInHierarchy() : isRootInWorld_;
}

// Under an inactive parent only the flag changes: the effective state is false before and after,
// so the world is not called.
void SceneObject::setActive(bool active) {
  if (activeSelf_ == active) return;
  const bool was = activeInHierarchy();
  activeSelf_ = active;
  const bool now = activeInHierarchy();
  if (!was && now)
    world_.activateTree(*this);
  else if (was && !now)
    world_.deactivateTree(*this);
}

// A root gives 0 whatever its place among the world's roots.
std::size_t SceneObject::siblingIndex() const {
  if (!parent_) return 0;
  for (std::size_t i = 0; i < parent_->children_.size(); ++i)
    if (parent_->children_[i].get() == this) return i;
  return 0;
}

SceneObject* SceneObject::find(std::string_view path) {
  if (!path.empty() && path.front() == '/') return world_.find(path);
  SceneObject* at = this;
  std::size_t pos = 0;
  // For "../c" the first pass moves to the parent and the second looks for its child "c". An empty
  // path gives this object, a trailing slash adds an empty segment that is skipped, and ".." above
  // a root ends with null.
  while (at && pos <= path.size()) {
    const std::size_t slash = path.find('/', pos);
    const std::string_view seg =
        path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
    if (seg == "..") {
      at = at->parent_;
    } else if (!seg.empty() && seg != ".") {
      SceneObject* next = nullptr;
      for (const auto& c : at->children_)
        if (c->name_ == seg) {
          next = c.get();
          break;
        }
      at = next;
    }
    if (slash == std::string_view::npos) break;
    pos = slash + 1;
  }
  return at;
}

std::string SceneObject::path() const {
  return parent_ ? parent_->path() + "/" + name_ : "/" + name_;
}

void SceneObject::setParent(SceneObject* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  // The walk starts at the new parent itself, so an object cannot become its own parent either.
  for (SceneObject* p = newParent; p; p = p->parent_) {
    if (p == this) {
      log::error("cannot put \"" + path() + "\" under its own descendant \"" + newParent->path() +
                 "\"");
      return;
    }
  }
  if (!parent_ && !isRootInWorld_) {
    log::error("cannot re-parent \"" + name_ + "\": it is not in the scene yet");
    return;
  }
  // State and pose are read before unlinking, since they depend on the old ancestors.
  const bool was = activeInHierarchy();
  const glm::vec3 pos = transform_.position();
  const glm::quat rot = transform_.rotation();
  const glm::vec3 scale = transform_.lossyScale();

  auto& fromList = parent_ ? parent_->children_ : world_.roots_;
  auto it = std::find_if(fromList.begin(), fromList.end(),
                         [this](const auto& p) { return p.get() == this; });
  // Ownership moves out before the erase, which would otherwise delete this object.
  std::unique_ptr<SceneObject> self = std::move(*it);
  fromList.erase(it);

  parent_ = newParent;
  isRootInWorld_ = newParent == nullptr;
  transform_.markPoseChanged();  // its world pose now follows other ancestors
  if (newParent)
    newParent->children_.push_back(std::move(self));
  else
    world_.roots_.push_back(std::move(self));

  if (keepWorldPose) {
    transform_.setPosition(pos);
    transform_.setRotation(rot);
    const glm::vec3 parentScale = newParent ? newParent->transform_.lossyScale() : glm::vec3(1);
    glm::vec3 local = scale;
    // World scale 6 under a parent scale of 2 becomes local 3; a zero parent axis gives 0 instead
    // of dividing by zero.
    for (int i = 0; i < 3; ++i) local[i] = parentScale[i] != 0 ? scale[i] / parentScale[i] : 0;
    transform_.setLocalScale(local);
  }
  const bool now = activeInHierarchy();
  if (!was && now)
    world_.activateTree(*this);
  else if (was && !now)
    world_.deactivateTree(*this);
}

Component* SceneObject::addComponent(ComponentPtr c, const ClassInfo& info) {
  Component* raw = c.get();
  attach(std::move(c), info);
  return raw;
}

void SceneObject::attach(ComponentPtr c, const ClassInfo& info) {
  Component* raw = c.get();
  // The back pointers are set before awake(), which may use them.
  raw->object_ = this;
  raw->world_ = &world_;
  raw->info_ = &info;
  components_.push_back(std::move(c));
  world_.componentAttached(*raw);
  if (activeInHierarchy()) {
    // awake() may destroy the component or deactivate its object, so both are checked again before
    // enabling.
    Ref<Component> guard(raw);
    raw->woken_ = true;
    raw->awake();
    if (guard && raw->enabled_ && activeInHierarchy()) world_.enableComponent(*raw);
  }
}

bool SceneObject::sendMessage(std::string_view method, const Arg& arg) {
  // Handles are copied first because a called method may add or remove components.
  std::vector<Ref<Component>> targets;
  targets.reserve(components_.size());
  for (const auto& c : components_) targets.emplace_back(c.get());
  bool any = false;
  for (auto& t : targets)
    if (Component* c = t.get()) any = c->call(method, arg) || any;
  return any;
}

void SceneObject::destroy(float delaySeconds) {
  if (delaySeconds > 0) {
    // The object may be gone before the delay ends; the handle then gives null and the call does
    // nothing.
    Ref<SceneObject> self(this);
    world_.scheduler().callLater(
        [self] {
          if (SceneObject* o = self.get()) o->destroy();
        },
        world_.time().time + delaySeconds);
    return;
  }
  world_.queueDestroy(*this);
}

}  // namespace engine
