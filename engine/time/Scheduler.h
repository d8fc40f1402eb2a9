// Delayed and repeating calls by method name (and internal callbacks) on scaled time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Handle.h"

namespace engine {

class Component;

class Scheduler {
 public:
  void callLater(Component& target, std::string_view method, double due, double interval);
  void callLater(std::function<void()> fn, double due, Ref<Component> owner = {});
  void cancel(const Component& target, std::string_view method);
  void cancelAll(const Component& target);
  bool pending(const Component& target, std::string_view method) const;
  std::size_t size() const { return heap_.size(); }

  // Runs everything due at or before the given scaled time; each entry at most once per run.
  void run(double now);

 private:
  struct Entry {
    double due;
    std::uint64_t seq;
    double interval;  // < 0: once
    Ref<Component> target;
    const Component* targetKey;  // compared only, for cancel lookups
    std::string method;
    std::function<void()> fn;
    bool hasOwner;
    bool cancelled = false;
  };
  static bool later(const std::unique_ptr<Entry>& a, const std::unique_ptr<Entry>& b) {
    return a->due != b->due ? a->due > b->due : a->seq > b->seq;
  }
  void push(std::unique_ptr<Entry> e);
  // A blank entry, from those already used when there are some: calls that come round every
  // few seconds then cost no allocation, their method names reusing the old ones' storage.
  std::unique_ptr<Entry> fresh();
  void retire(std::unique_ptr<Entry> e);

  std::vector<std::unique_ptr<Entry>> heap_;
  std::vector<std::unique_ptr<Entry>> due_;  // the entries of the running run()
  std::vector<std::unique_ptr<Entry>> spare_;
  std::uint64_t nextSeq_ = 0;
};

}  // namespace engine
