// A call that a higher layer provides to a lower one that must not include it: the lower side
// declares the slot, the higher side fills it when it registers, and until then it answers R{}.
#pragma once

#include <functional>
#include <utility>

namespace engine {

template <class Signature>
class Provided;

template <class R, class... A>
class Provided<R(A...)> {
 public:
  void provide(std::function<R(A...)> fn) { fn_ = std::move(fn); }
  bool provided() const { return static_cast<bool>(fn_); }
  R operator()(A... args) const { return fn_ ? fn_(std::forward<A>(args)...) : R(); }

 private:
  std::function<R(A...)> fn_;
};

}  // namespace engine
