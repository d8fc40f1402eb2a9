// Quality levels by name, the renderers that shade pixels on the CPU, and settings values
// brought into range.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "platform/render/Quality.h"

using namespace platform;

// Checks how a quality level is chosen, named and turned into settings. A renderer's description
// string decides between software and GPU, which decides the automatic level; each level then
// expands to a Quality, and sanitized brings any Quality into range. Tables hold the expected
// results, and the levels are also compared by drawing cost.
TEST(Quality, SoftwareRenderersAreToldFromGpus) {
  const struct {
    const char* description;
    bool software;
  } cases[] = {
      {"OpenGL ES 3.2 Mesa 22.3.6 on llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"OpenGL ES 3.0 (WebGL 2.0) on WebKit WebGL (ANGLE (Google, Vulkan 1.3.0 (SwiftShader "
       "Device (Subzero) (0x0000C0DE)), SwiftShader driver))",
       true},
      {"OpenGL ES 3.1 Mesa on softpipe", true},
      {"OpenGL ES 3.2 NVIDIA 535.54 on NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"OpenGL ES 3.2 V@0502.0 on Adreno (TM) 650", false},
      {"OpenGL ES 3.0 (WebGL 2.0) on WebKit WebGL", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isSoftwareRenderer(c.description), c.software) << c.description;
    // A description that names no known software renderer counts as a GPU, as the bare WebGL one
    // shows, and gets High.
    EXPECT_EQ(autoQualityFor(c.description), c.software ? QualityLevel::Medium : QualityLevel::High)
        << c.description;
  }
}

TEST(Quality, LevelsAreNamedAndGetCheaperDownTheList) {
  EXPECT_EQ(qualityLevelNamed("fastest"), QualityLevel::Fastest);
  EXPECT_EQ(qualityLevelNamed("High"), QualityLevel::High);
  // "auto" is a request to choose, not a level, so it gives no value just like an unknown name.
  EXPECT_FALSE(qualityLevelNamed("auto"));
  EXPECT_FALSE(qualityLevelNamed("ultra"));
  for (bool software : {false, true}) {
    // Pixels drawn per window pixel, times the samples of each: never more at a cheaper level.
    auto cost = [&](QualityLevel l) {
      Quality q = qualityOf(l, software);
      // Off is stored as 0 samples but still draws each pixel once, hence the minimum of 1. Scale
      // 0.5 with 4 samples costs 0.25 * 4 = 1.
      return q.renderScale * q.renderScale * float(std::max(q.msaaSamples, 1));
    };
    EXPECT_LE(cost(QualityLevel::Fastest), cost(QualityLevel::Low));
    EXPECT_LE(cost(QualityLevel::Low), cost(QualityLevel::Medium));
    EXPECT_LE(cost(QualityLevel::Medium), cost(QualityLevel::High));
    for (QualityLevel l :
         {QualityLevel::Fastest, QualityLevel::Low, QualityLevel::Medium, QualityLevel::High}) {
      EXPECT_EQ(qualityLevelNamed(nameOf(l)), l);
      // The presets must already be in range, so cleaning them changes nothing.
      EXPECT_EQ(sanitized(qualityOf(l, software)), qualityOf(l, software));
    }
  }
}

TEST(Quality, OutOfRangeValuesAreBroughtIntoRange) {
  // One-sample MSAA smooths nothing and becomes Off with 0 samples. 64 samples drop to 16, scale
  // 0.1 rises to 0.25, and a scale that is not a number becomes 1. The edge filter takes no
  // samples, so its 4 is cleared.
  const struct {
    Quality in;
    Quality out;
    const char* described;
  } cases[] = {
      {{AntiAliasing::Msaa, 4, 1.0f}, {AntiAliasing::Msaa, 4, 1.0f}, "4x MSAA"},
      {{AntiAliasing::Msaa, 1, 1.0f}, {AntiAliasing::Off, 0, 1.0f}, "off"},
      {{AntiAliasing::Msaa, 64, 0.1f}, {AntiAliasing::Msaa, 16, 0.25f}, "16x MSAA"},
      {{AntiAliasing::EdgeFilter, 4, 3.0f}, {AntiAliasing::EdgeFilter, 0, 1.0f}, "edge filter"},
      {{AntiAliasing::Off, 0, std::numeric_limits<float>::quiet_NaN()},
       {AntiAliasing::Off, 0, 1.0f},
       "off"},
  };
  for (const auto& c : cases) {
    Quality q = sanitized(c.in);
    EXPECT_EQ(q, c.out) << c.described;
    EXPECT_EQ(describeAntiAliasing(q), c.described);
  }
}
