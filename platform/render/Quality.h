// How much pixel work a frame may cost: anti-aliasing and the scale the 3D scene is drawn at,
// as named levels, with the level a renderer gets when the settings leave it to the game.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class AntiAliasing { Off, EdgeFilter, Msaa };

struct Quality {
  AntiAliasing antiAliasing = AntiAliasing::Off;
  int msaaSamples = 0;       // with AntiAliasing::Msaa: 2, 4, 8...
  float renderScale = 1.0f;  // the 3D scene's share of the window's pixels per side; UI stays 1

  bool operator==(const Quality&) const = default;
};

// The levels a player can name, cheapest first.
enum class QualityLevel { Fastest, Low, Medium, High };

std::optional<QualityLevel> qualityLevelNamed(std::string_view name);
std::string_view nameOf(QualityLevel level);
// What a level means on a GPU, or on a software renderer (whose costs differ, see the table).
Quality qualityOf(QualityLevel level, bool softwareRenderer);

// Mesa's llvmpipe and softpipe, SwiftShader (a browser's fallback), Microsoft's WARP: every
// pixel is shaded on the CPU, so pixels, not triangles, set the frame time.
bool isSoftwareRenderer(std::string_view glDescription);

// The level a renderer gets when the settings say "auto", chosen by measuring the forest levels
// on each kind (see the README's performance table).
QualityLevel autoQualityFor(std::string_view glDescription);

// Bounds and clean-up for values from settings: samples to 0 or 2..16, scale to 0.25..1.
Quality sanitized(Quality quality);

// "4x MSAA", "edge filter", "off".
std::string describeAntiAliasing(const Quality& quality);

}  // namespace platform
