// The running game: the object tree, the frame loop and its phases, destruction at the end of
// the frame, delayed calls, routines, the systems of other engine modules, and scene changes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/time/Routine.h"
#include "engine/time/Scheduler.h"
#include "engine/time/Time.h"

namespace engine {

class World;

// An engine module that takes part in every frame (tweens, physics, input, audio, UI...).
// Within each phase the systems run in the order of their first use: world.system<S>() makes
// a system the first time anyone asks for it, and that call fixes its place for the world's
// life. Nothing reorders them, so a system that must see another's work of the same phase has
// to be asked for after it (or read it in a later phase).
class System {
 public:
  virtual ~System() = default;
  // Before components' first-frame and every-frame calls (input is read here).
  virtual void beginFrame(World&) {}
  // After every-frame calls, delayed calls and routines (tweens move here).
  virtual void update(World&) {}
  // After the late pass (physics contacts are found here, after everything has moved).
  virtual void lateUpdate(World&) {}
  // After destruction and scene changes of the frame.
  virtual void endFrame(World&) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // ---- objects ----
  // A new active object at the root (or under parent); awake at once.
  SceneObject* createObject(std::string name, SceneObject* parent = nullptr);
  // A detached tree built elsewhere (the scene loader); adopting it activates it.
  std::unique_ptr<SceneObject> makeDetached(std::string name);
  SceneObject* adoptRoot(std::unique_ptr<SceneObject> root);
  // Adds several roots, then activates them, so each one's wake can find the others.
  std::vector<SceneObject*> adoptRoots(std::vector<std::unique_ptr<SceneObject>> roots);
  SceneObject* instantiate(const Template& tmpl, SceneObject* parent = nullptr);
  SceneObject* instantiate(const Template& tmpl, const glm::vec3& position,
                           const glm::quat& rotation, SceneObject* parent = nullptr);

  std::size_t rootCount() const { return roots_.size(); }
  SceneObject* root(std::size_t i) const { return roots_[i].get(); }
  // First active object of that name (or "/A/B" path, inactive allowed), in tree order.
  SceneObject* find(std::string_view nameOrPath) const;
  SceneObject* findWithTag(std::string_view tag) const;
  std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
  template <class T>
  T* findComponent(bool includeInactive = false) const {
    for (const auto& r : roots_)
      if (T* t = r->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> findComponents(bool includeInactive = false) const {
    std::vector<T*> out;
    findComponents(out, includeInactive);
    return out;
  }
  // The same into a list the caller keeps (cleared first), for code that looks every frame.
  template <class T>
  void findComponents(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    for (const auto& r : roots_) r->template collect<T>(out, includeInactive);
  }

  // Keeps a root object (and its subtree) through scene changes.
  void keepOnLoad(SceneObject& object);
  bool keptOnLoad(const SceneObject& object) const;

  // ---- frames ----
  // One frame: time advances; systems' beginFrame; components' start() then update(); delayed
  // calls; routines; systems' update; components' lateUpdate(); systems' lateUpdate; the
  // end of the frame (destruction, then a requested scene change); systems' endFrame.
  void step(float realDeltaSeconds);
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  void setTimeScale(float s) { time_.timeScale = s < 0 ? 0 : s; }
  bool inUpdatePass() const { return inUpdatePass_; }
  void setAppPaused(bool paused);
  // Runs the end-of-frame work now (tests and the loader use it between frames).
  void flushEndOfFrame();

  Scheduler& scheduler() { return scheduler_; }

  // The pose clock: it ticks at every change of any object's local pose, which takes the new
  // value as its stamp. Whatever was worked out from poses at time T holds while the stamps of
  // the objects it read are all no later than T.
  std::uint64_t poseClock() const { return poseClock_; }
  std::uint64_t advancePoseClock() { return ++poseClock_; }
  PoseChanges& poseChanges() { return poseChanges_; }

  // ---- routines ----
  RoutineHandle startRoutine(Component& owner, Routine routine);
  bool startRoutineState(Component* owner, const std::shared_ptr<RoutineState>& s);
  void stopRoutinesOf(const Component& owner);
  std::size_t routineCount() const { return routines_.size(); }

  // ---- systems ----
  template <class S>
  S& system() {
    auto it = systems_.find(typeid(S));
    if (it != systems_.end()) return static_cast<S&>(*it->second);
    auto s = std::make_unique<S>(*this);
    S& ref = *s;
    systems_[typeid(S)] = s.get();
    systemOrder_.push_back(std::move(s));
    return ref;
  }
  template <class S>
  S* findSystem() const {
    auto it = systems_.find(typeid(S));
    return it == systems_.end() ? nullptr : static_cast<S*>(it->second);
  }

  // ---- scene changes (carried out at the end of the frame by the installed loader) ----
  using SceneLoader = std::function<bool(World&, const std::string& nameOrIndex)>;
  // Told whether a requested change happened, right after the attempt; a request replaced by a
  // later one of the same frame is told false. Callers undo what they did for a refused one.
  using SceneOutcome = std::function<void(bool opened)>;
  void setSceneLoader(SceneLoader loader) { loader_ = std::move(loader); }
  void requestScene(std::string nameOrIndex, SceneOutcome outcome = {});
  bool sceneRequested() const { return !pendingScene_.empty(); }
  // Destroys every root that is not kept on load, at once (the loader calls it).
  void clearScene();
  const std::string& sceneName() const { return sceneName_; }
  void setSceneName(std::string n) { sceneName_ = std::move(n); }

  // ---- application quit: the frame loop that runs this world ends after the current frame ----
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // ---- used by SceneObject and Component ----
  void queueDestroy(SceneObject& o);
  void queueDestroy(Component& c);
  void activateTree(SceneObject& o);
  void deactivateTree(SceneObject& o);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void componentAttached(Component& c);
  void forgetComponent(Component& c);

 private:
  friend class SceneObject;
  friend class Component;
  std::unique_ptr<SceneObject> buildFrom(const Template& tmpl);
  SceneObject* attachBuilt(std::unique_ptr<SceneObject> obj, SceneObject* parent);
  void runStarts();
  void runUpdates();
  void runLateUpdates();
  void runRoutines();
  template <auto Hook>
  void runPass(const std::vector<Component*>& list);
  void resume(const std::shared_ptr<RoutineState>& s);
  void destroyNow(SceneObject& o);
  void destroyComponentNow(Component& c);
  void callOnDestroy(SceneObject& o);

  Time time_;
  Scheduler scheduler_;
  PoseChanges poseChanges_;  // before roots_: a transform leaves it as it goes
  std::vector<std::unique_ptr<SceneObject>> roots_;
  // Every attached component, and those of classes with every-frame and late hooks, each in
  // the order they were attached; null slots of forgotten ones are compacted at frame end.
  std::vector<Component*> live_;
  std::vector<Component*> updaters_;
  std::vector<Component*> lateUpdaters_;
  std::vector<Ref<Component>> pendingStart_;
  std::vector<Ref<SceneObject>> destroyQueue_;
  std::vector<Ref<Component>> componentDestroyQueue_;
  std::vector<std::shared_ptr<RoutineState>> routines_;
  std::unordered_map<std::type_index, System*> systems_;
  std::vector<std::unique_ptr<System>> systemOrder_;
  SceneLoader loader_;
  std::string pendingScene_;
  SceneOutcome pendingOutcome_;
  std::string sceneName_;
  std::uint64_t poseClock_ = 0;
  bool inUpdatePass_ = false;
  bool quitRequested_ = false;
  bool liveHasHoles_ = false;
};

}  // namespace engine
