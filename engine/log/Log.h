// Leveled log for the whole program: info, warning, error.
// Lines go to stderr (or stdout headless) and to any capture sinks that tests install.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::log {

enum class Level { Info, Warning, Error };

std::string_view levelName(Level level);

void write(Level level, std::string_view text);
inline void info(std::string_view text) {
  write(Level::Info, text);
}
inline void warning(std::string_view text) {
  write(Level::Warning, text);
}
inline void error(std::string_view text) {
  write(Level::Error, text);
}

// Where printed lines go; tests usually turn printing off and capture instead.
enum class Console { Stderr, Stdout, Off };
void setConsole(Console console);
// Lines below this level are not printed (capture sinks still see everything).
void setConsoleLevel(Level level);

struct Line {
  Level level;
  std::string text;
};

// Collects every line written while it lives. Captures nest; all live ones see each line.
class Capture {
 public:
  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  const std::vector<Line>& lines() const { return lines_; }
  bool contains(std::string_view fragment) const;
  bool contains(Level level, std::string_view fragment) const;
  int count(std::string_view fragment) const;
  void clear() { lines_.clear(); }
  std::string dump() const;

 private:
  friend void write(Level, std::string_view);
  std::vector<Line> lines_;
};

// Told of every line written while it lives (after captures, before printing); for keeping a
// run's last lines and noticing its errors.
class Listener {
 public:
  Listener();
  virtual ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  virtual void line(Level level, std::string_view text) = 0;
};

}  // namespace engine::log
