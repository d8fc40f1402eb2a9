// The event handlers an adapter's shared object (the single rewarded video, a network's event
// set) calls: a list, so two ad managers each hear every event, and each listener's place is a
// token its owner keeps, so handlers that hold an object go when that object goes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace platform::ads {

// A listener hears events while this lives; dropping or resetting it takes the listener off.
class Listening {
 public:
  Listening() = default;
  explicit Listening(std::function<void()> stop) : stop_(std::move(stop)) {}
  ~Listening() { reset(); }
  Listening(Listening&& other) noexcept : stop_(std::exchange(other.stop_, nullptr)) {}
  Listening& operator=(Listening&& other) noexcept {
    if (this != &other) {
      reset();
      stop_ = std::exchange(other.stop_, nullptr);
    }
    return *this;
  }
  Listening(const Listening&) = delete;
  Listening& operator=(const Listening&) = delete;

  void reset() {
    if (auto stop = std::exchange(stop_, nullptr)) stop();
  }
  bool listening() const { return static_cast<bool>(stop_); }

 private:
  std::function<void()> stop_;
};

// Main thread only. A listener taken off while events are being told hears no more of them.
template <class Events>
class ListenerList {
 public:
  Listening add(Events events) {
    const std::uint64_t id = next_++;
    entries_->push_back({id, std::make_shared<Events>(std::move(events))});
    std::weak_ptr<std::vector<Entry>> entries = entries_;
    return Listening([entries, id] {
      if (auto list = entries.lock())
        std::erase_if(*list, [id](const Entry& e) { return e.id == id; });
    });
  }

  template <class F>
  void each(F&& tell) const {
    const std::vector<Entry> snapshot = *entries_;
    for (const Entry& e : snapshot)
      if (listed(e.id)) tell(*e.events);
  }

  std::size_t size() const { return entries_->size(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<Events> events;
  };
  bool listed(std::uint64_t id) const {
    return std::any_of(entries_->begin(), entries_->end(),
                       [id](const Entry& e) { return e.id == id; });
  }

  std::shared_ptr<std::vector<Entry>> entries_ = std::make_shared<std::vector<Entry>>();
  std::uint64_t next_ = 1;
};

// Tells every listener's handler `member` (those that set one) the arguments.
template <class Events, class Handler, class... A>
void tellAll(const ListenerList<Events>& list, Handler Events::*member, const A&... a) {
  list.each([&](const Events& e) {
    if (e.*member) (e.*member)(a...);
  });
}

}  // namespace platform::ads
