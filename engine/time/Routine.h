// Timed routines as C++20 coroutines: a component starts one, it runs up to its first wait and is
// resumed by the world once per frame when what it waits for has happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <utility>

#include "engine/core/Handle.h"
#include "engine/time/Coroutine.h"

namespace engine {

class Component;
class World;
struct RoutineState;

// A thing's finished() kept in place, for done(): a routine that waits on tween after tween or
// run after run of a path costs no allocation, as a std::function holding them would.
class FinishCheck {
 public:
  static constexpr std::size_t kSize = 48;
  template <class T>
  static constexpr bool fits = sizeof(T) <= kSize && alignof(T) <= alignof(std::max_align_t);

  FinishCheck() = default;
  template <class T>
  requires fits<T>
  explicit FinishCheck(T thing) : ops_(&opsFor<T>) { new (buf_) T(std::move(thing)); }
  FinishCheck(FinishCheck&& o) noexcept { take(o); }
  FinishCheck& operator=(FinishCheck&& o) noexcept {
    if (this != &o) {
      reset();
      take(o);
    }
    return *this;
  }
  FinishCheck(const FinishCheck&) = delete;
  FinishCheck& operator=(const FinishCheck&) = delete;
  ~FinishCheck() { reset(); }

  explicit operator bool() const { return ops_ != nullptr; }
  bool finished() const { return ops_->finished(buf_); }
  void reset() {
    if (ops_) ops_->destroy(buf_);
    ops_ = nullptr;
  }

 private:
  struct Ops {
    bool (*finished)(const void*);
    void (*move)(void* from, void* to);
    void (*destroy)(void*);
  };
  template <class T>
  static constexpr Ops opsFor{
      [](const void* p) { return static_cast<bool>(static_cast<const T*>(p)->finished()); },
      [](void* from, void* to) { new (to) T(std::move(*static_cast<T*>(from))); },
      [](void* p) { static_cast<T*>(p)->~T(); }};
  void take(FinishCheck& o) {
    if (!o.ops_) return;
    o.ops_->move(o.buf_, buf_);
    ops_ = o.ops_;
    o.reset();
  }

  alignas(std::max_align_t) unsigned char buf_[kSize];
  const Ops* ops_ = nullptr;
};

// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { None, Seconds, NextFrame, Until, Finished, Routine } kind = Kind::None;
  double due = 0;  // scaled time, for Seconds
  std::function<bool()> condition;
  FinishCheck finish;  // for Finished
  std::shared_ptr<RoutineState> other;
};

struct RoutineState {
  std::coroutine_handle<> handle;
  Ref<Component> owner;
  RoutineWait wait;
  std::int64_t suspendedFrame = 0;
  bool running = false;
  bool done = false;
  bool killRequested = false;
  // Set on a routine that another awaits; it is started by the first resume.
  bool notStarted = false;

  ~RoutineState();
  void kill();
};

class Routine {
 public:
  struct promise_type {
    std::shared_ptr<RoutineState> state = std::make_shared<RoutineState>();
    Routine get_return_object() {
      state->handle = std::coroutine_handle<promise_type>::from_promise(*this);
      return Routine(state);
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept {
      state->done = true;
      return {};
    }
    void return_void() {}
    void unhandled_exception();
  };

  explicit Routine(std::shared_ptr<RoutineState> state) : state_(std::move(state)) {}
  Routine(Routine&&) = default;
  Routine& operator=(Routine&&) = default;
  ~Routine();

  std::shared_ptr<RoutineState> release() { return std::move(state_); }

  // Awaiting a routine inside another starts it for the same owner and waits for its end.
  bool await_ready() const noexcept { return false; }
  template <class P>
  bool await_suspend(std::coroutine_handle<P> outer);
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<RoutineState> state_;
};

// A started routine; stays valid (and reads finished) after the routine ends.
class RoutineHandle {
 public:
  RoutineHandle() = default;
  explicit RoutineHandle(std::shared_ptr<RoutineState> s) : state_(std::move(s)) {}
  bool finished() const { return !state_ || state_->done; }
  const std::shared_ptr<RoutineState>& state() const { return state_; }

  bool await_ready() const noexcept { return finished(); }
  template <class P>
  void await_suspend(std::coroutine_handle<P> outer) {
    auto& w = outer.promise().state->wait;
    w = {};
    w.kind = RoutineWait::Kind::Routine;
    w.other = state_;
  }
  void await_resume() const noexcept {}

 private:
  std::shared_ptr<RoutineState> state_;
};

namespace routine_detail {
// Starts a routine for the owner of the routine whose promise is given (Routine::await_suspend).
bool startNested(RoutineState& outer, std::shared_ptr<RoutineState> inner);
double scaledNow(const RoutineState& s);
}  // namespace routine_detail

template <class P>
bool Routine::await_suspend(std::coroutine_handle<P> outer) {
  auto& outerState = *outer.promise().state;
  auto inner = release();
  if (!routine_detail::startNested(outerState, inner)) return false;  // finished at once
  outerState.wait = {};
  outerState.wait.kind = RoutineWait::Kind::Routine;
  outerState.wait.other = inner;
  return true;
}

// co_await waitSeconds(s): scaled time; a time scale of 0 holds it.
struct waitSeconds {
  float seconds;
  explicit waitSeconds(float s) : seconds(s) {}
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& s = *h.promise().state;
    s.wait = {};
    s.wait.kind = RoutineWait::Kind::Seconds;
    s.wait.due = routine_detail::scaledNow(s) + seconds;
  }
  void await_resume() const noexcept {}
};

// co_await nextFrame(): resumes in the following frame.
struct nextFrame {
  bool await_ready() const noexcept { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& s = *h.promise().state;
    s.wait = {};
    s.wait.kind = RoutineWait::Kind::NextFrame;
  }
  void await_resume() const noexcept {}
};

// co_await until(condition): checked once per frame from the next frame on.
struct until {
  std::function<bool()> condition;
  explicit until(std::function<bool()> c) : condition(std::move(c)) {}
  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& s = *h.promise().state;
    s.wait = {};
    s.wait.kind = RoutineWait::Kind::Until;
    s.wait.condition = std::move(condition);
  }
  void await_resume() const noexcept {}
};

// Anything that can tell when it has finished (a tween, a download) can be awaited with done().
template <class T>
concept Finishable = requires(const T& t) {
  { t.finished() } -> std::convertible_to<bool>;
};

// co_await untilFinished(check): what done() gives for things small enough to keep in place.
struct untilFinished {
  FinishCheck check;
  explicit untilFinished(FinishCheck c) : check(std::move(c)) {}
  bool await_ready() const { return false; }
  template <class P>
  void await_suspend(std::coroutine_handle<P> h) {
    auto& s = *h.promise().state;
    s.wait = {};
    s.wait.kind = RoutineWait::Kind::Finished;
    s.wait.finish = std::move(check);
  }
  void await_resume() const noexcept {}
};

template <Finishable T>
auto done(T thing) {
  if constexpr (FinishCheck::fits<T>)
    return untilFinished(FinishCheck(std::move(thing)));
  else
    return until([thing = std::move(thing)] { return static_cast<bool>(thing.finished()); });
}

}  // namespace engine
