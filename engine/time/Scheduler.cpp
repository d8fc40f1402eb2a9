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

std::unique_ptr<Scheduler::Entry> Scheduler::fresh() {
  if (spare_.empty()) return std::make_unique<Entry>();
  std::unique_ptr<Entry> e = std::move(spare_.back());
  spare_.pop_back();
  return e;
}

void Scheduler::retire(std::unique_ptr<Entry> e) {
  // Keep a few blanks, not the high-water mark of a burst.
  constexpr std::size_t kSpares = 64;
  if (spare_.size() >= kSpares) return;
  std::string method = std::move(e->method);
  *e = Entry{};  // lets go of the target and the callback
  method.clear();
  e->method = std::move(method);
  spare_.push_back(std::move(e));
}

void Scheduler::callLater(Component& target, std::string_view method, double due, double interval) {
  auto e = fresh();
  e->due = due;
  e->interval = interval;
  e->target = &target;
  e->targetKey = &target;
  e->method.assign(method);
  e->hasOwner = true;
  push(std::move(e));
}

void Scheduler::callLater(std::function<void()> fn, double due, Ref<Component> owner) {
  auto e = fresh();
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
  due_.clear();
  while (!heap_.empty() && heap_.front()->due <= now) {
    std::pop_heap(heap_.begin(), heap_.end(), later);
    due_.push_back(std::move(heap_.back()));
    heap_.pop_back();
  }
  // Calls may schedule more (into the heap) but never run the scheduler: due_ stays put.
  for (auto& e : due_) {
    if (e->cancelled || (e->hasOwner && !e->target)) {  // cancelled, or its component is gone
      retire(std::move(e));
      continue;
    }
    if (e->fn) {
      const std::function<void()> fn = std::move(e->fn);
      retire(std::move(e));
      fn();
      continue;
    }
    Component* target = e->target.get();
    Entry* entry = e.get();
    if (entry->interval >= 0) {
      // The same entry comes round again; cancelling it from the call below cancels the repeat.
      // A zero interval still waits a frame, or it would repeat forever inside this run.
      entry->due = std::max(entry->due + entry->interval, now) + (entry->interval > 0 ? 0.0 : 1e-9);
      push(std::move(e));
      target->call(entry->method);
    } else {
      target->call(entry->method);
      retire(std::move(e));
    }
  }
  due_.clear();
}

}  // namespace engine
