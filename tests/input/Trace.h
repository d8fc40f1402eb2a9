// One frame of the pointer as a short text ("DH@20,680"), so tests can list whole runs.
#pragma once

#include <cmath>
#include <string>

#include "engine/input/Pointer.h"

inline std::string trace(const engine::Pointer& p) {
  std::string flags;
  if (p.down()) flags += 'D';
  if (p.up()) flags += 'U';
  if (p.held()) flags += 'H';
  if (p.backPressed()) flags += 'B';
  if (flags.empty()) flags = "-";
  auto num = [](float v) {
    const float r = std::round(v * 10.0f) / 10.0f;
    std::string s = std::to_string(r);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
  };
  return flags + "@" + num(p.position().x) + "," + num(p.position().y);
}
