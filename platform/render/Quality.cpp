// The quality levels as one table, and the renderer kinds whose pixels are shaded on the CPU.
#include "platform/render/Quality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace platform {

namespace {

struct LevelRow {
  QualityLevel level;
  std::string_view name;
  Quality gpu;
  Quality software;
};

// Cheapest first, measured on the forest levels (see the README's performance table). A GPU
// resolves multisampling almost for free and is bound by pixels, so it scales the 3D view down
// for speed. A software renderer pays for every pass over the window: scaling the view back up
// costs it more than drawing at full size saves, and multisampling doubles its frame, so its
// anti-aliasing is the one-pass edge filter.
constexpr std::array<LevelRow, 4> kLevels = {{
    {QualityLevel::Fastest, "fastest", {AntiAliasing::Off, 0, 0.5f}, {AntiAliasing::Off, 0, 1.0f}},
    {QualityLevel::Low, "low", {AntiAliasing::EdgeFilter, 0, 0.75f}, {AntiAliasing::Off, 0, 1.0f}},
    {QualityLevel::Medium,
     "medium",
     {AntiAliasing::Msaa, 2, 1.0f},
     {AntiAliasing::EdgeFilter, 0, 1.0f}},
    {QualityLevel::High, "high", {AntiAliasing::Msaa, 4, 1.0f}, {AntiAliasing::Msaa, 4, 1.0f}},
}};

constexpr std::array<std::string_view, 5> kSoftwareRenderers = {"llvmpipe", "softpipe",
                                                                "swiftshader", "swrast", "warp"};

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}

}  // namespace

std::optional<QualityLevel> qualityLevelNamed(std::string_view name) {
  const std::string wanted = lower(name);
  for (const LevelRow& row : kLevels) {
    if (row.name == wanted) return row.level;
  }
  return std::nullopt;
}

std::string_view nameOf(QualityLevel level) {
  for (const LevelRow& row : kLevels) {
    if (row.level == level) return row.name;
  }
  return "high";
}

Quality qualityOf(QualityLevel level, bool softwareRenderer) {
  for (const LevelRow& row : kLevels) {
    if (row.level == level) return softwareRenderer ? row.software : row.gpu;
  }
  return kLevels.back().gpu;
}

bool isSoftwareRenderer(std::string_view glDescription) {
  const std::string text = lower(glDescription);
  return std::any_of(kSoftwareRenderers.begin(), kSoftwareRenderers.end(),
                     [&](std::string_view name) { return text.find(name) != std::string::npos; });
}

QualityLevel autoQualityFor(std::string_view glDescription) {
  return isSoftwareRenderer(glDescription) ? QualityLevel::Medium : QualityLevel::High;
}

Quality sanitized(Quality q) {
  if (!std::isfinite(q.renderScale)) q.renderScale = 1.0f;
  q.renderScale = std::clamp(q.renderScale, 0.25f, 1.0f);
  if (q.antiAliasing != AntiAliasing::Msaa) q.msaaSamples = 0;
  if (q.antiAliasing == AntiAliasing::Msaa) {
    q.msaaSamples = std::clamp(q.msaaSamples, 0, 16);
    if (q.msaaSamples < 2) q.antiAliasing = AntiAliasing::Off, q.msaaSamples = 0;
  }
  return q;
}

std::string describeAntiAliasing(const Quality& q) {
  switch (q.antiAliasing) {
    case AntiAliasing::Msaa:
      return std::to_string(q.msaaSamples) + "x MSAA";
    case AntiAliasing::EdgeFilter:
      return "edge filter";
    case AntiAliasing::Off:
      break;
  }
  return "off";
}

}  // namespace platform
