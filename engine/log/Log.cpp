// Leveled log: console printing plus capture sinks for tests.
#include "engine/log/Log.h"

#include <algorithm>
#include <cstdio>

namespace engine::log {
namespace {

// Each written line goes first to the live captures, then to the listeners, and last to the
// console if its level passes. Captures and listeners enter and leave their lists through their
// constructors and destructors, so the lists hold plain pointers and own nothing.
Console g_console = Console::Stderr;
Level g_consoleLevel = Level::Info;
// Built on first call, so a capture constructed during static initialisation still finds a usable
// list.
std::vector<Capture*>& captures() {
  static std::vector<Capture*> list;
  return list;
}

std::vector<Listener*>& listeners() {
  static std::vector<Listener*> list;
  return list;
}

}  // namespace

std::string_view levelName(Level level) {
  switch (level) {
    case Level::Info:
      return "info";
    case Level::Warning:
      return "warning";
    case Level::Error:
      return "error";
  }
  return "?";
}

void setConsole(Console console) {
  g_console = console;
}
void setConsoleLevel(Level level) {
  g_consoleLevel = level;
}

void write(Level level, std::string_view text) {
  // Runs ahead of the guard below, so lines that a listener logs are captured too.
  for (Capture* c : captures()) c->lines_.push_back({level, std::string(text)});
  // A listener that logs while it is told of a line would loop: it is not told of its own.
  static bool telling = false;
  if (!telling) {
    telling = true;
    for (Listener* l : listeners()) l->line(level, text);
    telling = false;
  }
  // Relies on Level's declared order: with the threshold at Warning (1), Info (0) stops here and
  // Error (2) prints.
  if (g_console == Console::Off || level < g_consoleLevel) return;
  FILE* out = g_console == Console::Stdout ? stdout : stderr;
  // The explicit lengths are needed because a string_view need not end in a null character.
  std::fprintf(out, "[%.*s] %.*s\n", static_cast<int>(levelName(level).size()),
               levelName(level).data(), static_cast<int>(text.size()), text.data());
  std::fflush(out);
}

Listener::Listener() {
  listeners().push_back(this);
}
Listener::~Listener() {
  std::erase(listeners(), this);
}

Capture::Capture() {
  captures().push_back(this);
}
Capture::~Capture() {
  std::erase(captures(), this);
}

bool Capture::contains(std::string_view fragment) const {
  return count(fragment) > 0;
}

bool Capture::contains(Level level, std::string_view fragment) const {
  return std::any_of(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.level == level && l.text.find(fragment) != std::string::npos;
  });
}

int Capture::count(std::string_view fragment) const {
  // Counts matching lines, not occurrences: "ab ab" adds one for "ab".
  return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [&](const Line& l) {
    return l.text.find(fragment) != std::string::npos;
  }));
}

std::string Capture::dump() const {
  std::string out;
  for (const Line& l : lines_) {
    out += "[";
    out += levelName(l.level);
    out += "] ";
    out += l.text;
    out += "\n";
  }
  return out;
}

}  // namespace engine::log
