// Delayed calls: a binary heap ordered by due time, then by the order they were asked for.
#include "engine/time/Scheduler.h"

#include <algorithm>

#include "engine/core/Component.h"

namespace engine {

void Scheduler::push(std::unique_ptr<Entry> e) {
  e->seq = nextSeq_++;
  heap_.push_back(std::move(e));
  std::push_heap(heap_.begin(), heap_.end(), later);
}

void Scheduler::callLater(Component& target, std::string method, double due, double interval) {
  auto e = std::make_unique<Entry>();
  e->due = due;
  e->interval = interval;
  e->target = &target;
  e->targetKey = &target;
  e->method = std::move(method);
  e->hasOwner = true;
  push(std::move(e));
}

void Scheduler::callLater(std::function<void()> fn, double due, Ref<Component> owner) {
  auto e = std::make_unique<Entry>();
  e->due = due;
  e->interval = -1;
  e->targetKey = owner.get();
  e->hasOwner = static_cast<bool>(owner);
  e->target = owner;
  e->fn = std::move(fn);
  push(std::move(e));
}

void Scheduler::cancel(const Component& target, std::string_view method) {
  for (auto& e : heap_)
    if (e->targetKey == &target && !e->fn && e->method == method && e->target) e->cancelled = true;
}

void Scheduler::cancelAll(const Component& target) {
  for (auto& e : heap_)
    if (e->targetKey == &target && !e->fn && e->target) e->cancelled = true;
}

bool Scheduler::pending(const Component& target, std::string_view method) const {
  return std::any_of(heap_.begin(), heap_.end(), [&](const auto& e) {
    return !e->cancelled && e->targetKey == &target && e->target && e->method == method;
  });
}

void Scheduler::run(double now) {
  // Take out everything due first, so an entry rescheduled for "now" waits for the next run.
  std::vector<std::unique_ptr<Entry>> due;
  while (!heap_.empty() && heap_.front()->due <= now) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    due.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  for (auto& e : due) {
    if (e->cancelled) continue;
    if (e->hasOwner && !e->target) continue;  // its component is gone
    if (e->fn) {
      e->fn();
      continue;
    }
    Component* target = e->target.get();
    if (e->interval >= 0) {
      auto again = std::make_unique<Entry>(*e);
      // A zero interval still waits a frame, or it would repeat forever inside this run.
      again->due = std::max(e->due + e->interval, now) + (e->interval > 0 ? 0.0 : 1e-9);
      push(std::move(again));
    }
    target->call(e->method);
  }
}

}  // namespace engine
