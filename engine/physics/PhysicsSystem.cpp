// The contact pass (gather, broad phase, exact sweep tests, enter tracking, delivery) and
// ray casts.
#include "engine/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/geometric.hpp>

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

bool isAtOrBelow(const SceneObject& o, const SceneObject& top) {
  for (const SceneObject* p = &o; p; p = p->parent())
    if (p == &top) return true;
  return false;
}

}  // namespace

PhysicsSystem::PhysicsSystem(World& world) : world_(world) {}

PhysicsSystem::~PhysicsSystem() {
  for (Collider* c : colliders_) c->system_ = nullptr;
  for (Mover* m : movers_) m->system_ = nullptr;
}

void PhysicsSystem::add(Collider& c) {
  if (c.system_) return;
  c.system_ = this;
  c.slot_ = colliders_.size();
  c.id_ = nextId_++;
  c.hasLast_ = false;
  c.reportedBadShape_ = false;
  colliders_.push_back(&c);
  kept_.emplace_back();
}

void PhysicsSystem::remove(Collider& c) {
  if (c.system_ != this) return;
  Collider* last = colliders_.back();
  colliders_[c.slot_] = last;
  kept_[c.slot_] = kept_.back();
  last->slot_ = c.slot_;
  colliders_.pop_back();
  kept_.pop_back();
  c.system_ = nullptr;
  c.id_ = 0;
}

void PhysicsSystem::add(Mover& m) {
  if (m.system_) return;
  m.system_ = this;
  movers_.push_back(&m);
}

void PhysicsSystem::remove(Mover& m) {
  if (m.system_ != this) return;
  std::erase(movers_, &m);
  m.system_ = nullptr;
}

void PhysicsSystem::resetSweep(SceneObject& object) {
  for (Collider* c : colliders_)
    if (isAtOrBelow(c->object(), object)) c->hasLast_ = false;
}

const PhysicsSystem::Kept& PhysicsSystem::keptShape(std::size_t slot, SceneObject** mover) const {
  const Collider& c = *colliders_[slot];
  Kept& k = kept_[slot];
  std::uint64_t latest = 0;
  for (const SceneObject* o = &c.object(); o; o = o->parent())
    latest = std::max(latest, o->transform().poseStamp());
  // Re-parenting ticks the clock too, so an unchanged stamp also means an unchanged ancestry.
  const bool posed = k.valid && latest <= k.at;
  if (mover) {
    if (!posed || k.moverEpoch != moversEpoch_) {
      k.mover = nullptr;
      if (!marked_.empty())
        for (SceneObject* o = &c.object(); o && !k.mover; o = o->parent())
          if (std::binary_search(marked_.begin(), marked_.end(), o)) k.mover = o;
      k.moverEpoch = moversEpoch_;
    }
    *mover = k.mover;
  }
  // Fields set straight on the collider do not tick the pose clock: compare them as well.
  if (posed && k.form == c.shape && k.size == c.size && k.center == c.center &&
      k.radius == c.radius)
    return k;
  k.shape = physics::worldShapeOf(c);
  k.finite = finite(k.shape);
  if (k.finite) k.bounds = k.shape.bounds();
  k.form = c.shape;
  k.size = c.size;
  k.center = c.center;
  k.radius = c.radius;
  k.at = world_.poseClock();
  k.valid = true;
  // Looked for afresh at the next call that wants it: the ancestry it was found on may be new.
  if (!mover) k.moverEpoch = 0;
  return k;
}

void PhysicsSystem::gatherBodies() {
  // The movers as found, in list order; sorted again only when they are not last pass's.
  gathered_.clear();
  for (const Mover* m : movers_) gathered_.push_back(&m->object());
  for (const Collider* c : colliders_)
    if (c->moving) gathered_.push_back(&c->object());
  if (gathered_ != lastGathered_) {
    lastGathered_ = gathered_;
    marked_ = gathered_;
    std::sort(marked_.begin(), marked_.end());
    marked_.erase(std::unique(marked_.begin(), marked_.end()), marked_.end());
    ++moversEpoch_;
  }

  bodies_.clear();
  items_.clear();
  const std::size_t n = colliders_.size();
  for (std::size_t slot = 0; slot < n; ++slot) {
    // Colliders, their objects and kept shapes are all over the heap: ask for them some way
    // ahead, the objects later than their colliders, whose object pointer must be in by then.
    if (slot + 16 < n) {
      const char* ahead = reinterpret_cast<const char*>(colliders_[slot + 16]);
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
      __builtin_prefetch(ahead + 128);
      __builtin_prefetch(&kept_[slot + 16]);
    }
    if (slot + 8 < n) {
      const char* object = reinterpret_cast<const char*>(&colliders_[slot + 8]->object());
      __builtin_prefetch(object + 64);
      __builtin_prefetch(object + 128);
    }
    Collider* c = colliders_[slot];
    SceneObject* mover = nullptr;
    const Kept& k = keptShape(slot, &mover);
    if (!k.finite) {
      // Once per registration: a broken pose or size stays broken for many frames.
      if (!c->reportedBadShape_)
        log::warning("collider on \"" + c->object().path() +
                     "\" has a size or pose that is not a number; it is left out");
      c->reportedBadShape_ = true;
      c->hasLast_ = false;
      continue;
    }
    glm::vec3 move(0.0f);
    if (mover && c->hasLast_) move = k.shape.center - c->lastCenter_;
    c->lastCenter_ = k.shape.center;
    c->hasLast_ = mover != nullptr;

    physics::Aabb bounds = k.bounds;
    if (mover) bounds = bounds.merged(bounds.translated(-move));
    std::uint32_t group = 0;
    if (mover)
      group = static_cast<std::uint32_t>(std::lower_bound(marked_.begin(), marked_.end(), mover) -
                                         marked_.begin() + 1);
    bodies_.push_back({c, &k.shape, move, mover});
    items_.push_back({bounds, mover != nullptr, c->isTrigger, group});
  }
}

void PhysicsSystem::lateUpdate(World&) {
  gatherBodies();
  broadPhase_.findPairs(items_, pairs_);

  contacts_.clear();
  for (const auto& [i, j] : pairs_) {
    const Body& a = bodies_[i];
    const Body& b = bodies_[j];
    const std::optional<float> when = physics::firstTouch(*a.shape, *b.shape, a.move - b.move);
    if (!when) continue;
    const std::uint64_t ia = a.collider->id_, ib = b.collider->id_;
    contacts_.push_back({{std::min(ia, ib), std::max(ia, ib)},
                         *when,
                         glm::distance(a.shape->center, b.shape->center),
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
  for (Collider* c : colliders_)
    if (c->hasLast_) c->lastCenter_ = c->object().transform().transformPoint(c->center);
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
    const Body& a = bodies_[c.a];
    const Body& b = bodies_[c.b];
    pending.push_back(
        {{a.collider, a.collider->id_, a.mover}, {b.collider, b.collider->id_, b.mover}});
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
  std::optional<RayHit> best;
  for (std::size_t slot = 0; slot < colliders_.size(); ++slot) {
    Collider* c = colliders_[slot];
    const Kept& k = keptShape(slot, nullptr);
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
    best = RayHit{origin + dir * *d, *d, c, &c->object()};
  }
  return best;
}

}  // namespace engine
