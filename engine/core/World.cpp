// The frame loop and the lifecycle bookkeeping behind objects and components.
#include "engine/core/World.h"

#include <algorithm>

#include "engine/log/Log.h"

namespace engine {

// Runs the game one step() at a time and carries objects and components from attachment to
// destruction. activateTree() wakes and enables the components of an attached tree; enabling
// queues start(), and the update passes call only components that are both started and enabled.
// Queued destruction and scene requests wait for flushEndOfFrame(). Hooks may create, enable or
// destroy things in the middle of a walk, so the walks lean on indexes, Ref snapshots and null
// slots that are compacted later.
World::World() = default;

World::~World() {
  // Routines hold coroutine frames that may refer to components: end them first.
  for (auto& s : routines_) s->kill();
  routines_.clear();
  // Each root leaves the list before it is destroyed, so anything its destruction runs does not
  // meet it there. The systems are released after the objects, which can therefore still reach
  // them while they go.
  while (!roots_.empty()) {
    std::unique_ptr<SceneObject> r = std::move(roots_.back());
    roots_.pop_back();
    r.reset();
  }
  systemOrder_.clear();
}

// ---------- objects ----------

SceneObject* World::createObject(std::string name, SceneObject* parent) {
  auto obj = std::make_unique<SceneObject>(*this, std::move(name));
  SceneObject* raw = obj.get();
  if (parent) {
    raw->parent_ = parent;
    parent->children_.push_back(std::move(obj));
  } else {
    raw->isRootInWorld_ = true;
    roots_.push_back(std::move(obj));
  }
  return raw;
}

std::unique_ptr<SceneObject> World::makeDetached(std::string name) {
  return std::make_unique<SceneObject>(*this, std::move(name));
}

SceneObject* World::adoptRoot(std::unique_ptr<SceneObject> root) {
  SceneObject* raw = root.get();
  raw->isRootInWorld_ = true;
  raw->parent_ = nullptr;
  roots_.push_back(std::move(root));
  if (raw->activeInHierarchy()) activateTree(*raw);
  return raw;
}

std::vector<SceneObject*> World::adoptRoots(std::vector<std::unique_ptr<SceneObject>> roots) {
  std::vector<Ref<SceneObject>> added;
  for (auto& r : roots) {
    r->isRootInWorld_ = true;
    r->parent_ = nullptr;
    added.emplace_back(r.get());
    roots_.push_back(std::move(r));
  }
  std::vector<SceneObject*> out;
  // An earlier root's wake may destroy a later one, whose Ref then reads null. That root is not
  // activated, but a null still goes into the result, so entries match the input by position.
  for (auto& a : added) {
    if (SceneObject* o = a.get(); o && o->activeInHierarchy()) activateTree(*o);
    out.push_back(a.get());
  }
  return out;
}

SceneObject* World::instantiate(const Template& tmpl, SceneObject* parent) {
  std::unique_ptr<SceneObject> obj = buildFrom(tmpl);
  return obj ? attachBuilt(std::move(obj), parent) : nullptr;
}

SceneObject* World::instantiate(const Template& tmpl, const glm::vec3& position,
                                const glm::quat& rotation, SceneObject* parent) {
  std::unique_ptr<SceneObject> obj = buildFrom(tmpl);
  if (!obj) return nullptr;
  // Place it before it wakes, so its components see the pose they were made at.
  obj->parent_ = parent;
  // parent_ is lent to the object for these two calls so that the setters can convert world values
  // to local ones. Under an unrotated, unscaled parent at x = 10, a position of x = 12 is stored
  // as 2.
  obj->transform().setPosition(position);
  obj->transform().setRotation(rotation);
  // The object is not yet among the parent's children. attachBuilt() sets the pointer again
  // together with the list that owns the object.
  obj->parent_ = nullptr;
  return attachBuilt(std::move(obj), parent);
}

std::unique_ptr<SceneObject> World::buildFrom(const Template& tmpl) {
  if (!tmpl.source) {
    log::error("instantiate: no template given");
    return nullptr;
  }
  return tmpl.source->build(*this);
}

SceneObject* World::attachBuilt(std::unique_ptr<SceneObject> obj, SceneObject* parent) {
  if (!parent) return adoptRoot(std::move(obj));
  SceneObject* raw = obj.get();
  raw->parent_ = parent;
  parent->children_.push_back(std::move(obj));
  if (raw->activeInHierarchy()) activateTree(*raw);
  return raw;
}

namespace {
// Depth first, an object before its children. An inactive object ends the search of its whole
// branch, even if a child bears the name.
SceneObject* findByName(SceneObject& o, std::string_view name) {
  if (!o.activeInHierarchy()) return nullptr;
  if (o.name() == name) return &o;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (SceneObject* f = findByName(*o.child(i), name)) return f;
  return nullptr;
}
// With firstOnly, the walk stops as soon as out holds something, so out must come in empty in that
// mode.
void collectTagged(SceneObject& o, std::string_view tag, std::vector<SceneObject*>& out,
                   bool firstOnly) {
  if (!o.activeInHierarchy()) return;
  if (o.tag() == tag) {
    out.push_back(&o);
    if (firstOnly) return;
  }
  for (std::size_t i = 0; i < o.childCount() && !(firstOnly && !out.empty()); ++i)
    collectTagged(*o.child(i), tag, out, firstOnly);
}
}  // namespace

SceneObject* World::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') == std::string_view::npos) {
    for (const auto& r : roots_)
      if (SceneObject* f = findByName(*r, nameOrPath)) return f;
    return nullptr;
  }
  std::string_view p = nameOrPath;
  if (p.front() == '/') p.remove_prefix(1);
  // For "/A/B/C", p is "A/B/C", slash is 1, first is "A", and "B/C" is left for the root's own
  // find(). Several roots may share a name, so a failed search below one goes on to the next. "/A"
  // has no further slash and returns the root itself.
  const std::size_t slash = p.find('/');
  const std::string_view first = p.substr(0, slash);
  for (const auto& r : roots_) {
    if (r->name() != first) continue;
    if (slash == std::string_view::npos) return r.get();
    if (SceneObject* f = r->find(p.substr(slash + 1))) return f;
  }
  return nullptr;
}

SceneObject* World::findWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_) {
    collectTagged(*r, tag, out, true);
    if (!out.empty()) return out.front();
  }
  return nullptr;
}

std::vector<SceneObject*> World::findAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> out;
  for (const auto& r : roots_) collectTagged(*r, tag, out, false);
  return out;
}

void World::keepOnLoad(SceneObject& object) {
  SceneObject* root = &object;
  while (root->parent()) root = root->parent();
  // The mark goes on the topmost ancestor because clearScene() looks at roots alone; keeping a
  // child therefore keeps the whole tree it sits in.
  root->survivesLoad_ = true;
}

bool World::keptOnLoad(const SceneObject& object) const {
  const SceneObject* root = &object;
  while (root->parent()) root = root->parent();
  return root->survivesLoad_;
}

// ---------- lifecycle ----------

namespace {
void listIn(std::vector<Component*>& list, Component& c, std::size_t& index) {
  index = list.size();
  list.push_back(&c);
}
bool unlist(std::vector<Component*>& list, const Component& c, std::size_t index) {
  // The slot must still hold this very component. That makes a second call harmless, and also a
  // call for a component that was never put in this list, whatever its index says.
  if (index >= list.size() || list[index] != &c) return false;
  list[index] = nullptr;
  return true;
}
void compact(std::vector<Component*>& list, std::size_t Component::*index) {
  // Order is kept while indexes close up: [A, null, C] becomes [A, C], and C's index goes from 2
  // to 1. The indexes must be rewritten at once, or unlist() would miss the component later.
  std::erase(list, nullptr);
  for (std::size_t i = 0; i < list.size(); ++i) list[i]->*index = i;
}
}  // namespace

void World::componentAttached(Component& c) {
  listIn(live_, c, c.liveIndex_);
  if (c.info_->everyFrame) listIn(updaters_, c, c.updateIndex_);
  if (c.info_->lateFrame) listIn(lateUpdaters_, c, c.lateIndex_);
}

void World::forgetComponent(Component& c) {
  // Slots are nulled and not erased, since a pass may be walking these lists by index.
  // liveHasHoles_ asks for the compaction at the end of the frame.
  if (unlist(live_, c, c.liveIndex_)) {
    liveHasHoles_ = true;
    unlist(updaters_, c, c.updateIndex_);
    unlist(lateUpdaters_, c, c.lateIndex_);
  }
}

void World::enableComponent(Component& c) {
  if (c.effectiveOn_) return;
  // Set before onEnable() runs, so a nested call for the same component returns early and the hook
  // is not repeated.
  c.effectiveOn_ = true;
  // runPass() compares this with the current frame, so a component switched on by another's
  // update() gets neither update() nor lateUpdate() until the next frame, wherever it stands in
  // the list.
  if (inUpdatePass_) c.enabledDuringPassOf_ = time_.frameCount;
  if (!c.started_ && !c.pendingStart_) {
    c.pendingStart_ = true;
    pendingStart_.emplace_back(&c);
  }
  c.onEnable();
}

void World::disableComponent(Component& c) {
  if (!c.effectiveOn_) return;
  c.effectiveOn_ = false;
  c.onDisable();
}

void World::activateTree(SceneObject& o) {
  Ref<SceneObject> guard(&o);
  // The size is read afresh each round, so components added by an awake() are woken in this same
  // loop. Each hook may also switch the object off, hence the repeated test of its active state.
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    if (!guard || !o.activeInHierarchy()) return;
    Component* c = o.components_[i].get();
    if (c->destroyQueued_) continue;
    Ref<Component> cg(c);
    // awake() runs once in a component's life, even when its own enabled_ is false; later
    // activations only enable it again.
    if (!c->woken_) {
      c->woken_ = true;
      c->awake();
    }
    if (cg && guard && c->enabled_ && o.activeInHierarchy()) enableComponent(*c);
  }
  // Children are copied as Refs because a hook may add, move or destroy some of them. A child is
  // activated only if it still exists, is itself active and still has this parent.
  std::vector<Ref<SceneObject>> kids;
  kids.reserve(o.children_.size());
  for (const auto& ch : o.children_) kids.emplace_back(ch.get());
  for (auto& k : kids) {
    if (!guard || !o.activeInHierarchy()) return;
    if (SceneObject* ch = k.get(); ch && ch->activeSelf_ && ch->parent_ == &o) activateTree(*ch);
  }
}

void World::deactivateTree(SceneObject& o) {
  for (std::size_t i = 0; i < o.components_.size(); ++i) {
    Component* c = o.components_[i].get();
    // Routines end before onDisable() runs. Activating the object again does not bring them back.
    stopRoutinesOf(*c);
    disableComponent(*c);
  }
  for (std::size_t i = 0; i < o.children_.size(); ++i)
    if (o.children_[i]->activeSelf_) deactivateTree(*o.children_[i]);
}

void World::queueDestroy(SceneObject& o) {
  if (o.destroyQueued_) return;
  o.destroyQueued_ = true;
  destroyQueue_.emplace_back(&o);
}

void World::queueDestroy(Component& c) {
  if (c.destroyQueued_) return;
  c.destroyQueued_ = true;
  componentDestroyQueue_.emplace_back(&c);
}

void World::callOnDestroy(SceneObject& o) {
  for (auto& c : o.components_) {
    // onDestroy() is paired with awake(): a component that was never woken goes without it.
    // Parents are told before their children, and the pointers in the frame lists are nulled while
    // the component still exists.
    stopRoutinesOf(*c);
    if (c->woken_) c->onDestroy();
    forgetComponent(*c);
  }
  for (auto& ch : o.children_) callOnDestroy(*ch);
}

void World::destroyNow(SceneObject& o) {
  // All hooks of the tree, onDisable() and then onDestroy(), run while it is still in place under
  // its parent. Only the erase below frees it.
  if (o.activeInHierarchy()) deactivateTree(o);
  callOnDestroy(o);
  // Looked up after the hooks, because they may have changed the list and moved the object's place
  // in it.
  auto& list = o.parent_ ? o.parent_->children_ : roots_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &o; });
  if (it != list.end()) list.erase(it);
}

void World::destroyComponentNow(Component& c) {
  stopRoutinesOf(c);
  disableComponent(c);
  if (c.woken_) c.onDestroy();
  forgetComponent(c);
  auto& list = c.object_->components_;
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == &c; });
  if (it != list.end()) list.erase(it);
}

void World::requestScene(std::string nameOrIndex, SceneOutcome outcome) {
  // Only the latest request of a frame is carried out. The earlier one's outcome is taken out of
  // the member before it is called, so it cannot be told twice.
  if (!pendingScene_.empty() && pendingOutcome_) {
    SceneOutcome replaced = std::move(pendingOutcome_);
    pendingOutcome_ = {};
    replaced(false);
  }
  pendingScene_ = std::move(nameOrIndex);
  pendingOutcome_ = std::move(outcome);
}

void World::clearScene() {
  // Gathered first because destroyNow() erases from roots_. A root destroyed along with an earlier
  // one reads null and is skipped.
  std::vector<Ref<SceneObject>> doomed;
  for (const auto& r : roots_)
    if (!r->survivesLoad_) doomed.emplace_back(r.get());
  for (auto& d : doomed)
    if (SceneObject* o = d.get()) destroyNow(*o);
}

void World::setAppPaused(bool paused) {
  std::vector<Ref<Component>> targets;
  for (Component* c : live_)
    if (c && c->effectiveOn_) targets.emplace_back(c);
  for (auto& t : targets)
    if (Component* c = t.get()) c->onAppPause(paused);
}

// ---------- routines ----------

RoutineHandle World::startRoutine(Component& owner, Routine routine) {
  std::shared_ptr<RoutineState> s = routine.release();
  if (!owner.object().activeInHierarchy()) {
    log::warning("a routine of " + owner.classInfo().name + " on \"" + owner.object().path() +
                 "\" cannot start: the object is inactive");
    // The caller still gets a handle, to a routine that has already ended.
    s->kill();
    return RoutineHandle(s);
  }
  startRoutineState(&owner, s);
  return RoutineHandle(s);
}

bool World::startRoutineState(Component* owner, const std::shared_ptr<RoutineState>& s) {
  s->owner = owner;
  routines_.push_back(s);
  if (!owner || !owner->object().activeInHierarchy()) {
    s->kill();
    return false;
  }
  // The first stretch runs here, inside the call that starts the routine, up to its first wait. A
  // routine that never waits is already done on return, and the result is then false.
  resume(s);
  return !s->done;
}

void World::stopRoutinesOf(const Component& owner) {
  for (auto& s : routines_)
    if (!s->done && s->owner.get() == &owner) s->kill();
}

void World::resume(const std::shared_ptr<RoutineState>& s) {
  if (s->done || !s->handle) return;
  s->running = true;
  s->handle.resume();
  s->running = false;
  // Keeps runRoutines() from resuming it again in this frame: one that suspends in frame 10 is
  // looked at next in frame 11.
  s->suspendedFrame = time_.frameCount;
  // A stop asked for while the routine was running is carried out only now, because a coroutine
  // frame must not be destroyed while its own code is executing.
  if (s->done || s->killRequested) {
    s->killRequested = false;
    s->done = false;  // let kill() release the frame
    s->kill();
  }
}

void World::runRoutines() {
  // Routines started during the walk are appended and wait for the next frame, as do ones the
  // walk has passed; none is removed before the walk ends, so indexes stay good.
  const std::size_t n = routines_.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::shared_ptr<RoutineState> s = routines_[i];  // the list may grow meanwhile
    if (s->done || s->suspendedFrame == time_.frameCount) continue;
    // The owner was destroyed in the meantime, so the routine ends without being resumed.
    if (!s->owner) {
      s->kill();
      continue;
    }
    bool ready = false;
    // A wait with nothing to wait for (no condition, no finish, no other routine) counts as over,
    // so the routine goes on and does not hang.
    switch (s->wait.kind) {
      case RoutineWait::Kind::None:
      case RoutineWait::Kind::NextFrame:
        ready = true;
        break;
      case RoutineWait::Kind::Seconds:
        ready = time_.time >= s->wait.due;
        break;
      case RoutineWait::Kind::Until:
        ready = !s->wait.condition || s->wait.condition();
        break;
      case RoutineWait::Kind::Finished:
        ready = !s->wait.finish || s->wait.finish.finished();
        break;
      case RoutineWait::Kind::Routine:
        ready = !s->wait.other || s->wait.other->done;
        break;
    }
    if (ready) resume(s);
  }
  std::erase_if(routines_, [](const auto& s) { return s->done; });
}

// ---------- the frame ----------

void World::runStarts() {
  // The size is read each round, so a component that another's start() creates or enables is
  // started in the same frame.
  for (std::size_t i = 0; i < pendingStart_.size(); ++i) {
    Component* c = pendingStart_[i].get();
    if (!c) continue;
    // Cleared even when the component is off and start() is skipped. Enabling it later can then
    // queue it again.
    c->pendingStart_ = false;
    if (c->started_ || !c->effectiveOn_) continue;
    c->started_ = true;
    c->start();
  }
  pendingStart_.clear();
}

template <auto Hook>
void World::runPass(const std::vector<Component*>& list) {
  // Components attached during the pass wait for the next frame (they have not started).
  const std::size_t n = list.size();
  // A class's components lie in one run, in the order they were made until freed slots are
  // taken again; after that the list jumps about the run, and fetching some way ahead hides
  // the cache misses of scenes too big for the caches (a third of a big churned frame).
  constexpr std::size_t kAhead = 64;
  for (std::size_t i = 0; i < n; ++i) {
    if (i + kAhead < n) {
      // The base's fields and the first of the class's own, which usually start a line later.
      const char* ahead = reinterpret_cast<const char*>(list[i + kAhead]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    Component* c = list[i];
    if (!c || !c->started_ || !c->effectiveOn_ || c->enabledDuringPassOf_ == time_.frameCount)
      continue;
    (c->*Hook)();
  }
}

void World::runUpdates() {
  inUpdatePass_ = true;
  runPass<&Component::update>(updaters_);
  inUpdatePass_ = false;
}

void World::runLateUpdates() {
  runPass<&Component::lateUpdate>(lateUpdaters_);
}

void World::flushEndOfFrame() {
  // Hooks run by this destruction may queue more, so it repeats until both queues are empty. Each
  // queue is moved out first, so that new entries land in a fresh one and not in the list being
  // walked.
  while (!componentDestroyQueue_.empty() || !destroyQueue_.empty()) {
    auto comps = std::move(componentDestroyQueue_);
    componentDestroyQueue_.clear();
    for (auto& r : comps)
      if (Component* c = r.get()) destroyComponentNow(*c);
    auto objs = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& r : objs)
      if (SceneObject* o = r.get()) destroyNow(*o);
  }
  if (!pendingScene_.empty()) {
    // The request is taken out of the members before the loader runs. A scene requested by the
    // loader or the outcome is thus kept for the next flush and not wiped here.
    const std::string target = std::move(pendingScene_);
    pendingScene_.clear();
    SceneOutcome outcome = std::move(pendingOutcome_);
    pendingOutcome_ = {};
    bool opened = false;
    if (!loader_)
      log::error("cannot open scene \"" + target + "\": no scene loader is installed");
    else
      opened = loader_(*this, target);
    if (outcome) outcome(opened);
  }
  // Comes last, so that holes left by the loader's clearScene() are closed too. No pass is walking
  // the lists at this point of step(), so indexes may shift.
  if (liveHasHoles_) {
    compact(live_, &Component::liveIndex_);
    compact(updaters_, &Component::updateIndex_);
    compact(lateUpdaters_, &Component::lateIndex_);
    liveHasHoles_ = false;
  }
}

void World::step(float realDeltaSeconds) {
  time_.advance(realDeltaSeconds);
  // Walked by index because a system may ask for another that does not exist yet, which appends to
  // this list. The new one then joins the phase already running.
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->beginFrame(*this);
  runStarts();
  runUpdates();
  // Delayed calls and routines come after update() and before the late pass, so lateUpdate() sees
  // what they moved.
  scheduler_.run(time_.time);
  runRoutines();
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->update(*this);
  runLateUpdates();
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->lateUpdate(*this);
  flushEndOfFrame();
  for (std::size_t i = 0; i < systemOrder_.size(); ++i) systemOrder_[i]->endFrame(*this);
}

}  // namespace engine
