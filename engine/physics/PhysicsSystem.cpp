// The contact pass (gather, broad phase, exact sweep tests, enter tracking, delivery) and
// ray casts.
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>
#include <typeinfo>

#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"

namespace engine {

namespace {

bool finite(const glm::vec3& v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const physics::WorldShape& s) {
  return finite(s.center) && finite(s.half) && std::isfinite(s.radius) && finite(s.axes[0]) &&
         finite(s.axes[1]) && finite(s.axes[2]);
}

}  // namespace

// Poses set before there was a physics were not listed: each collider is worked out whole when
// it registers.
PhysicsSystem::PhysicsSystem(World& world)
    : world_(world), fieldSetsSeen_(collider_detail::fieldSets()) {
  world.poseChanges().watch();
}

PhysicsSystem::~PhysicsSystem() {
  for (Collider* c : colliders_) c->system_ = nullptr;
  for (Mover* m : movers_) m->system_ = nullptr;
}

void PhysicsSystem::add(Collider& c) {
  if (c.system_) return;
  c.system_ = this;
  c.slot_ = static_cast<std::uint32_t>(colliders_.size());
  c.id_ = nextId_++;
  c.reportedBadShape_ = false;
  colliders_.push_back(&c);
  kept_.emplace_back();
  kept_.back().id = c.id_;
  pending_.push_back(0);
  if (c.moving) {
    movingFields_.push_back(&c);
    moversChanged_ = true;
  }
  // Worked out now, from the movers as they are: if those just changed, the next refresh finds
  // every collider's mover again anyway.
  redo(c.slot_, kShape | kMover);
}

void PhysicsSystem::remove(Collider& c) {
  if (c.system_ != this) return;
  const std::uint32_t slot = c.slot_;
  if (kept_[slot].movingAt != kNone) {
    const std::uint32_t at = kept_[slot].movingAt;
    moving_[at] = moving_.back();
    kept_[moving_[at]].movingAt = at;
    moving_.pop_back();
  }
  broadPhase_.removeStill(slot);
  if (const auto it = std::find(movingFields_.begin(), movingFields_.end(), &c);
      it != movingFields_.end()) {
    movingFields_.erase(it);
    moversChanged_ = true;
  }
  const auto last = static_cast<std::uint32_t>(colliders_.size() - 1);
  if (slot != last) {
    colliders_[slot] = colliders_[last];
    colliders_[slot]->slot_ = slot;
    kept_[slot] = kept_[last];
    if (kept_[slot].movingAt != kNone) moving_[kept_[slot].movingAt] = slot;
    broadPhase_.renumber(last, slot);
  }
  colliders_.pop_back();
  kept_.pop_back();
  pending_.pop_back();  // all clear outside a refresh
  c.system_ = nullptr;
  c.id_ = 0;
}

void PhysicsSystem::add(Mover& m) {
  if (m.system_) return;
  m.system_ = this;
  movers_.push_back(&m);
  moversChanged_ = true;
}

void PhysicsSystem::remove(Mover& m) {
  if (m.system_ != this) return;
  std::erase(movers_, &m);
  m.system_ = nullptr;
  moversChanged_ = true;
}

template <class Fn>
void PhysicsSystem::eachColliderAtOrBelow(SceneObject& top, Fn&& fn) {
  walk_.clear();
  walk_.push_back(&top);
  while (!walk_.empty()) {
    SceneObject* o = walk_.back();
    walk_.pop_back();
    for (std::size_t i = 0; i < o->componentCount(); ++i) {
      Component* c = o->component(i);
      // Collider is final: its type alone tells, without a cast's walk of the class tree.
      if (typeid(*c) == typeid(Collider) && static_cast<Collider*>(c)->system_ == this)
        fn(*static_cast<Collider*>(c));
    }
    for (std::size_t i = 0; i < o->childCount(); ++i) walk_.push_back(o->child(i));
  }
}

void PhysicsSystem::resetSweep(SceneObject& object) {
  eachColliderAtOrBelow(object, [&](Collider& c) { kept_[c.slot_].hasLast = false; });
}

SceneObject* PhysicsSystem::moverOf(const Collider& c) const {
  if (marked_.empty()) return nullptr;
  for (SceneObject* o = &c.object(); o; o = o->parent())
    if (std::binary_search(marked_.begin(), marked_.end(), o)) return o;
  return nullptr;
}

void PhysicsSystem::place(std::uint32_t slot) {
  Kept& k = kept_[slot];
  const bool moving = k.finite && k.mover;
  if (moving) {
    if (k.movingAt == kNone) {
      broadPhase_.removeStill(slot);
      k.movingAt = static_cast<std::uint32_t>(moving_.size());
      moving_.push_back(slot);
    }
    return;
  }
  if (k.movingAt != kNone) {
    const std::uint32_t at = k.movingAt;
    moving_[at] = moving_.back();
    kept_[moving_[at]].movingAt = at;
    moving_.pop_back();
    k.movingAt = kNone;
  }
  k.move = glm::vec3(0.0f);
  k.hasLast = false;
  if (k.finite)
    broadPhase_.setStill(slot, k.bounds, k.trigger);
  else
    broadPhase_.removeStill(slot);
}

void PhysicsSystem::redo(std::uint32_t slot, std::uint8_t what) {
  Collider& c = *colliders_[slot];
  Kept& k = kept_[slot];
  if (what & kShape) {
    k.shape = physics::worldShapeOf(c);
    k.finite = finite(k.shape);
    if (k.finite) {
      k.bounds = k.shape.bounds();
    } else {
      // Once per registration: a broken pose or size stays broken for many frames.
      if (!c.reportedBadShape_)
        log::warning("collider on \"" + c.object().path() +
                     "\" has a size or pose that is not a number; it is left out");
      c.reportedBadShape_ = true;
    }
    k.form = c.shape;
    k.size = c.size;
    k.center = c.center;
    k.radius = c.radius;
  }
  k.trigger = c.isTrigger;
  k.moving = c.moving;
  if (what & kMover) {
    k.mover = moverOf(c);
    k.group =
        k.mover
            ? static_cast<std::uint32_t>(std::lower_bound(marked_.begin(), marked_.end(), k.mover) -
                                         marked_.begin() + 1)
            : 0;
  }
  place(slot);
}

void PhysicsSystem::later(std::uint32_t slot, std::uint8_t what) {
  if (!pending_[slot]) todo_.push_back(slot);
  pending_[slot] |= what;
}

void PhysicsSystem::checkFields() {
  for (std::uint32_t slot = 0; slot < colliders_.size(); ++slot) {
    const Collider& c = *colliders_[slot];
    const Kept& k = kept_[slot];
    if (k.form != c.shape || k.size != c.size.get() || k.center != c.center.get() ||
        k.radius != c.radius)
      later(slot, kShape);
    else if (k.trigger != c.isTrigger)
      later(slot, 0);  // placed again with its new flag
    if (k.moving != c.moving) {
      if (c.moving)
        movingFields_.push_back(colliders_[slot]);
      else
        std::erase(movingFields_, colliders_[slot]);
      moversChanged_ = true;
      later(slot, 0);
    }
  }
}

void PhysicsSystem::refresh() const {
  const_cast<PhysicsSystem*>(this)->refreshNow();
}

void PhysicsSystem::refreshNow() {
  todo_.clear();
  // Fields set straight on a collider are not poses: when any was set, compare them all.
  if (const std::uint64_t sets = collider_detail::fieldSets(); sets != fieldSetsSeen_) {
    fieldSetsSeen_ = sets;
    checkFields();
  }

  bool everyMover = false;
  if (moversChanged_) {
    moversChanged_ = false;
    gathered_.clear();
    for (const Mover* m : movers_) gathered_.push_back(&m->object());
    for (const Collider* c : movingFields_) gathered_.push_back(&c->object());
    std::sort(gathered_.begin(), gathered_.end());
    gathered_.erase(std::unique(gathered_.begin(), gathered_.end()), gathered_.end());
    everyMover = gathered_ != marked_;
    marked_.swap(gathered_);
  }

  // A pose change moves the object and everything below it; re-parenting lists the object
  // too, which may give the colliders below a new mover. Each collider is worked out as soon
  // as it is found, while its object is still in the cache, and once however often it is met.
  const std::uint8_t mover = everyMover ? 0 : kMover;  // all found again below if so
  world_.poseChanges().take(posed_);
  for (SceneObject* o : posed_)
    eachColliderAtOrBelow(*o, [&](Collider& c) {
      const std::uint8_t what = pending_[c.slot_];
      if (what & kDone) return;
      if (!what) todo_.push_back(c.slot_);
      redo(c.slot_, static_cast<std::uint8_t>((what & mover) | kShape | mover));
      pending_[c.slot_] = kDone;
    });
  // What the field check asked for and no pose change did.
  for (const std::uint32_t slot : todo_) {
    const std::uint8_t what = pending_[slot];
    pending_[slot] = 0;
    if (!(what & kDone)) redo(slot, static_cast<std::uint8_t>(what & (kShape | mover)));
  }
  if (everyMover)
    for (std::uint32_t slot = 0; slot < colliders_.size(); ++slot) redo(slot, kMover);
  todo_.clear();
}

void PhysicsSystem::lateUpdate(World&) {
  refresh();
  moverItems_.clear();
  for (std::size_t i = 0; i < moving_.size(); ++i) {
    // The moving ones are scattered through kept_: ask for them some way ahead.
    if (i + 8 < moving_.size()) {
      const char* ahead = reinterpret_cast<const char*>(&kept_[moving_[i + 8]]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
    }
    const std::uint32_t slot = moving_[i];
    Kept& k = kept_[slot];
    k.move = k.hasLast ? k.shape.center - k.lastCenter : glm::vec3(0.0f);
    k.lastCenter = k.shape.center;
    k.hasLast = true;
    moverItems_.push_back(
        {k.bounds.merged(k.bounds.translated(-k.move)), slot, k.group, k.trigger});
  }
  broadPhase_.findPairs(moverItems_, pairs_);

  contacts_.clear();
  for (std::size_t p = 0; p < pairs_.size(); ++p) {
    // The still one of a pair is anywhere in kept_: ask for it a few pairs ahead.
    if (p + 4 < pairs_.size()) {
      const char* ahead = reinterpret_cast<const char*>(&kept_[pairs_[p + 4].first]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      ahead = reinterpret_cast<const char*>(&kept_[pairs_[p + 4].second]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const auto [i, j] = pairs_[p];
    const Kept& a = kept_[i];
    const Kept& b = kept_[j];
    const std::optional<float> when = physics::firstTouch(a.shape, b.shape, a.move - b.move);
    if (!when) continue;
    const std::uint64_t ia = a.id, ib = b.id;
    contacts_.push_back({{std::min(ia, ib), std::max(ia, ib)},
                         *when,
                         glm::distance(a.shape.center, b.shape.center),
                         i,
                         j});
  }

  // A pair is new when it was not touching in the previous pass. Ids are never reused, so
  // pairs of colliders that went away simply drop out here.
  std::sort(contacts_.begin(), contacts_.end(),
            [](const Contact& x, const Contact& y) { return x.key < y.key; });
  nowTouching_.clear();
  std::vector<Contact> fresh;
  for (const Contact& c : contacts_) {
    nowTouching_.push_back(c.key);
    if (!std::binary_search(touching_.begin(), touching_.end(), c.key)) fresh.push_back(c);
  }
  touching_.swap(nowTouching_);

  if (fresh.empty()) return;
  std::stable_sort(fresh.begin(), fresh.end(), [](const Contact& x, const Contact& y) {
    return x.when != y.when ? x.when < y.when : x.gap < y.gap;
  });
  deliver(fresh);

  // Handlers may have moved things (a respawn, an arrow stuck in its target): take the poses
  // as they left them, so the next pass does not sweep the jump.
  for (const std::uint32_t slot : moving_) {
    Kept& k = kept_[slot];
    if (!k.hasLast) continue;
    const Collider& c = *colliders_[slot];
    k.lastCenter = c.object().transform().transformPoint(c.center);
  }
}

void PhysicsSystem::deliver(const std::vector<Contact>& fresh) {
  struct Side {
    Ref<Collider> self;
    std::uint64_t id;
    Ref<SceneObject> mover;
  };
  struct Pending {
    Side a, b;
  };
  // Refs taken before any handler runs: a handler may switch off, move or destroy anything.
  std::vector<Pending> pending;
  pending.reserve(fresh.size());
  for (const Contact& c : fresh) {
    Collider* a = colliders_[c.a];
    Collider* b = colliders_[c.b];
    pending.push_back({{a, a->id_, kept_[c.a].mover}, {b, b->id_, kept_[c.b].mover}});
  }

  std::vector<std::pair<Ref<Component>, Ref<Collider>>> calls;
  for (const Pending& p : pending) {
    // A contact whose collider was switched off by an earlier one does not happen: the arrow
    // turns its collider off at its first contact.
    Collider* a = p.a.self.get();
    Collider* b = p.b.self.get();
    if (!a || !b || a->id_ != p.a.id || b->id_ != p.b.id) continue;

    calls.clear();
    auto hear = [&](SceneObject& who, Collider& other) {
      for (std::size_t i = 0; i < who.componentCount(); ++i)
        calls.emplace_back(who.component(i), &other);
    };
    hear(a->object(), *b);
    hear(b->object(), *a);
    if (SceneObject* m = p.a.mover.get(); m && m != &a->object()) hear(*m, *b);
    if (SceneObject* m = p.b.mover.get(); m && m != &b->object()) hear(*m, *a);
    for (auto& [who, other] : calls) {
      Component* c = who.get();
      Collider* o = other.get();
      if (c && o && c->isActiveAndEnabled()) c->onTriggerEnter(*o);
    }
  }
}

std::optional<RayHit> PhysicsSystem::raycast(const glm::vec3& origin,
                                             const glm::vec3& direction) const {
  const float len = glm::length(direction);
  if (!finite(origin) || !std::isfinite(len) || len < 1e-12f) {
    log::warning("raycast needs a finite origin and a non-zero direction; nothing is hit");
    return std::nullopt;
  }
  const glm::vec3 dir = direction / len;
  const glm::vec3 inv = 1.0f / dir;  // infinities on axes the ray runs parallel to
  refresh();
  std::optional<RayHit> best;
  for (std::size_t slot = 0; slot < colliders_.size(); ++slot) {
    const Kept& k = kept_[slot];
    if (!k.finite) continue;
    const physics::WorldShape& shape = k.shape;
    // Cheap bounds check first; the exact test only for boxes the ray can reach sooner.
    const physics::Aabb& box = k.bounds;
    float tNear = 0.0f, tFar = best ? best->distance : INFINITY;
    bool reach = true;
    for (int i = 0; i < 3 && reach; ++i) {
      if (dir[i] == 0.0f) {
        reach = origin[i] >= box.min[i] && origin[i] <= box.max[i];
        continue;
      }
      float t0 = (box.min[i] - origin[i]) * inv[i], t1 = (box.max[i] - origin[i]) * inv[i];
      if (t0 > t1) std::swap(t0, t1);
      tNear = std::max(tNear, t0);
      tFar = std::min(tFar, t1);
      reach = tNear <= tFar;
    }
    if (!reach) continue;
    const std::optional<float> d = physics::rayDistance(shape, origin, dir);
    if (!d || (best && *d >= best->distance)) continue;
    Collider* c = colliders_[slot];
    best = RayHit{origin + dir * *d, *d, c, &c->object()};
  }
  return best;
}

}  // namespace engine
