// A static event that pool members join while they are enabled: raising it reaches every live
// subscriber, and one destroyed without leaving is simply skipped.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Handle.h"

template <class... Args>
class SoundEvent {
 public:
  using Handler = std::function<void(Args...)>;

  // One subscription per component: joining twice keeps the first handler.
  void add(engine::Component& who, Handler handler) {
    purge();
    for (const Entry& e : entries_)
      if (e.who.get() == &who) return;
    entries_.push_back({engine::Ref<engine::Component>(&who), std::move(handler)});
  }
  void remove(engine::Component& who) {
    std::erase_if(entries_, [&](const Entry& e) { return !e.who || e.who.get() == &who; });
  }
  void raise(Args... args) {
    // A handler may make others join or leave, so walk a copy.
    const std::vector<Entry> now = entries_;
    for (const Entry& e : now)
      if (e.who) e.handler(args...);
    purge();
  }
  bool has(const engine::Component& who) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const Entry& e) { return e.who.get() == &who; });
  }

 private:
  struct Entry {
    engine::Ref<engine::Component> who;
    Handler handler;
  };
  void purge() {
    std::erase_if(entries_, [](const Entry& e) { return !e.who; });
  }
  std::vector<Entry> entries_;
};
