// links: platform_render engine_render engine_log
// Frame time at 1280x720 offscreen (Mesa's software renderer): a level-like frame of 2,000
// primitive objects against a clear-only frame, in one run, with both medians and their ratio,
// at the quality the game picks for this renderer (or --quality=NAME, --msaa=N); and how many
// fragments the level-like frame shades per pixel, counted in the renderer's overdraw view.
// Then the anti-aliasing forms and the pieces of a pass over the window, frames alternating
// between them in one run, each as a median and a ratio against the plain frame.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/support/Screen.h"
#include "platform/render/GlObjects.h"

using namespace engine::render;

namespace {

// 2,000 objects over the mesh kinds a level uses, spread 15-110 m ahead like targets and trees.
FrameData levelFrame(MeshLibrary& library) {
  const MeshDesc kinds[] = {
      MeshDesc::box({1, 1, 1}),
      MeshDesc::box({0.3f, 2, 0.3f}),
      MeshDesc::sphere(0.5f, 16),
      MeshDesc::cylinder(0.3f, 2, 12),
      MeshDesc::cone(0.8f, 2, 10),
      MeshDesc::torus(0.6f, 0.12f, 20, 8),
      MeshDesc::lathe({{0, 0}, {0.35f, 0.1f}, {0.45f, 0.5f}, {0.25f, 0.9f}, {0.3f, 1}}, 16),
      MeshDesc::plane({2, 2}),
  };
  const glm::vec4 colours[] = {{0.71f, 0.4f, 0.23f, 1}, {0.2f, 0.5f, 0.25f, 1},
                               {0.9f, 0.8f, 0.3f, 1},   {0.45f, 0.3f, 0.2f, 1},
                               {0.8f, 0.2f, 0.2f, 1},   {0.6f, 0.6f, 0.65f, 1}};
  FrameData f;
  f.camera.position = {0, 5, 0};
  f.fog = {true, {0.62f, 0.8f, 0.95f}, 40, 160};
  f.meshes.push_back({library.add(MeshDesc::plane({400, 400})),
                      glm::translate(glm::mat4(1), {0, 0, 100}),
                      {0.45f, 0.7f, 0.35f, 1},
                      nullptr});
  // The ground plane above is the first object, so 1,999 more make 2,000.
  for (int i = 0; i < 1999; ++i) {
    // Scatters the objects without a random generator, so every run draws the same frame. For i =
    // 4: x = 148 % 121 - 60 = -33, z = 15 + 212 % 96 = 35, y = 68 % 9 = 5. The three cycles
    // together repeat only after 34,848 steps, so no two objects share a position.
    float x = float((i * 37) % 121) - 60.0f;
    float z = 15.0f + float((i * 53) % 96);
    float y = float((i * 17) % 9);
    // The rotation applies first, so each object turns about its own vertical axis and stays at
    // its spot.
    glm::mat4 world =
        glm::rotate(glm::translate(glm::mat4(1), {x, y, z}), float(i) * 0.3f, glm::vec3(0, 1, 0));
    // Eight kinds and six colours give 24 pairings before they repeat: i = 25 has kind 1 and
    // colour 1, as i = 1 does.
    f.meshes.push_back({library.add(kinds[i % 8]), world, colours[i % 6], nullptr});
  }
  return f;
}

// State shared by the whole run. The benchmarks append to samples and main takes the medians
// afterwards. The level frame's meshes were added to this library, so it has to be drawn with the
// same one.
struct Bench {
  bench::Screen screen;
  MeshLibrary library;
  std::map<std::string, std::vector<double>> samples;  // milliseconds per frame

  // Keeps each frame's time besides what the benchmark library reports. That library may call this
  // several times while it settles on an iteration count, and the frames of those trial calls land
  // in the same series.
  void frame(benchmark::State& state, const FrameData& f, const std::string& name) {
    auto& out = samples[name];
    for (auto _ : state) out.push_back(screen.timedFrame(f, library));
    const auto& stats = screen.renderer->stats();
    state.counters["draw_calls"] = stats.drawCalls;
    state.counters["drawn"] = stats.meshInstances;
    state.counters["culled"] = stats.culled;
  }
};

// A bare pass over the window after the renderer's frame: the window copied into a texture,
// then `reads` texel reads per pixel through a lowp or highp sampler, as a post-process filter
// would do. What each piece adds tells where a filter's time goes.
struct PassPiece {
  const char* name;
  int reads;  // 0: the copy alone
  bool highp;
  // Stays empty for the copy alone; the timed step sees that and stops after the copy.
  platform::gl::Name program;
};

// Writes the texel reads out one by one in the shader source, so no shader loop adds to the cost
// measured. Reads must be 1 to 5: zero would make the final average divide by zero, and six would
// run past the offsets table.
platform::gl::Name passProgram(int reads, bool highp, std::string* error) {
  // One triangle covers the window without a vertex buffer: ids 0, 1 and 2 give corners (0,0),
  // (2,0) and (0,2), which become (-1,-1), (3,-1) and (-1,3) in clip space. The version line must
  // come first in the source, so the string starts with it.
  const char* vertex = R"(#version 300 es
void main() {
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
)";
  std::string fragment = std::string("#version 300 es\nprecision highp float;\nuniform ") +
                         (highp ? "highp" : "lowp") +
                         " sampler2D uScene;\nout vec4 fragColor;\nvoid main() {\n"
                         "  ivec2 p = ivec2(gl_FragCoord.xy), last = textureSize(uScene, 0) - 1;\n"
                         "  vec3 sum = vec3(0.0);\n";
  // The pixel itself, then its four neighbours; three reads take the centre, the right and the
  // upper one.
  const int offsets[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (int i = 0; i < reads; ++i) {
    // The clamp keeps neighbours of border pixels inside the texture, where texelFetch has a
    // defined result.
    fragment += "  sum += texelFetch(uScene, clamp(p + ivec2(" + std::to_string(offsets[i][0]) +
                ", " + std::to_string(offsets[i][1]) + "), ivec2(0), last), 0).rgb;\n";
  }
  // The ".0" makes the count a float literal, since this shader language does not convert int to
  // float by itself: 3 reads divide by 3.0.
  fragment += "  fragColor = vec4(sum / " + std::to_string(reads) + ".0, 1.0);\n}\n";
  return platform::gl::makeProgram(vertex, fragment.c_str(), error);
}

// Draws one frame through six renderers and six pass pieces and prints medians relative to the
// plain form. Everything is created before the first timing, and a failure prints its error and
// returns. Alternating within each round spreads a slow spell of the machine over all the entries
// instead of charging it to one.
void compareForms(bench::Screen& screen, const FrameData& frame, const MeshLibrary& library) {
  using platform::AntiAliasing;
  struct Form {
    const char* name;
    platform::Quality quality;
    std::unique_ptr<platform::Renderer> renderer;
  };
  // The plain form must stay first: index 0 is both the baseline of the ratios and the renderer
  // the pieces run after.
  Form forms[] = {
      {"plain (no anti-aliasing)", {AntiAliasing::Off, 0, 1.0f}, nullptr},
      {"edge filter", {AntiAliasing::EdgeFilter, 0, 1.0f}, nullptr},
      {"2x MSAA", {AntiAliasing::Msaa, 2, 1.0f}, nullptr},
      {"4x MSAA", {AntiAliasing::Msaa, 4, 1.0f}, nullptr},
      {"plain, scale 0.85", {AntiAliasing::Off, 0, 0.85f}, nullptr},
      {"edge filter, scale 0.85", {AntiAliasing::EdgeFilter, 0, 0.85f}, nullptr},
  };
  std::string error;
  for (Form& form : forms) {
    platform::RendererOptions ro;
    ro.quality = form.quality;
    form.renderer = platform::Renderer::create(*screen.window, ro, &error);
    if (!form.renderer) {
      std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      return;
    }
  }
  PassPiece pieces[] = {
      {"plain + copy of the window", 0, true, {}}, {"  + 1 read, lowp sampler", 1, false, {}},
      {"  + 1 read, highp sampler", 1, true, {}},  {"  + 3 reads, highp sampler", 3, true, {}},
      {"  + 5 reads, lowp sampler", 5, false, {}}, {"  + 5 reads, highp sampler", 5, true, {}},
  };
  for (PassPiece& piece : pieces) {
    if (piece.reads == 0) continue;
    piece.program = passProgram(piece.reads, piece.highp, &error);
    if (!piece.program) {
      std::fprintf(stderr, "bench_render: %s\n", error.c_str());
      return;
    }
  }
  const glm::ivec2 size = screen.window->drawableSize();
  platform::gl::Name copy = platform::gl::makeTexture();
  glBindTexture(GL_TEXTURE_2D, copy.get());
  // Allocated once at the window's size, so the timed step pays for the copy and not for the
  // storage.
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
  // Has no attributes, as the shader needs only gl_VertexID; binding it also keeps the renderer's
  // own vertex arrays out of this draw.
  platform::gl::Name vao = platform::gl::makeVertexArray();
  platform::Renderer& plain = *forms[0].renderer;

  constexpr int kRounds = 40;
  std::vector<std::vector<double>> formMs(std::size(forms)), pieceMs(std::size(pieces));
  for (int round = -3; round < kRounds; ++round) {  // three rounds to warm up, not counted
    for (std::size_t i = 0; i < std::size(forms); ++i) {
      const double ms = screen.timedFrame(*forms[i].renderer, frame, library);
      if (round >= 0) formMs[i].push_back(ms);
    }
    for (std::size_t i = 0; i < std::size(pieces); ++i) {
      const PassPiece& piece = pieces[i];
      // Each piece follows a full plain frame, so its own cost is its median minus the plain one,
      // not the median itself.
      const double ms = screen.timedFrame(plain, frame, library, [&] {
        // Framebuffer 0 is the window: the copy reads from it and the triangle is drawn back into
        // it.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The sampler uniform is not set anywhere here, so it keeps its default of 0 and reads
        // this unit.
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, copy.get());
        glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, size.x, size.y);
        if (!piece.program) return;
        // With blending or the depth test left on, the triangle could mix with the frame or be
        // rejected by its depth.
        glDisable(GL_BLEND);
        glDisable(GL_DEPTH_TEST);
        glUseProgram(piece.program.get());
        glBindVertexArray(vao.get());
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glBindVertexArray(0);
      });
      if (round >= 0) pieceMs[i].push_back(ms);
    }
  }
  const double base = bench::median(formMs[0]);
  std::printf(
      "\nanti-aliasing forms and pass pieces, 2000-object frame, %d frames each, alternating:\n",
      kRounds);
  for (std::size_t i = 0; i < std::size(forms); ++i) {
    const double ms = bench::median(formMs[i]);
    std::printf("  %-30s median %8.3f ms  %5.2fx\n", forms[i].name, ms, ms / base);
  }
  for (std::size_t i = 0; i < std::size(pieces); ++i) {
    const double ms = bench::median(pieceMs[i]);
    std::printf("  %-30s median %8.3f ms  %5.2fx\n", pieces[i].name, ms, ms / base);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // This loop's frames free a block at the heap's top that the next one asks for again, and
  // glibc gave it back to the system each time: a fifth of the run went to page faults and
  // brk. The game's own loop does not (its profile shows no trimming), so neither does this.
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
  benchmark::Initialize(&argc, argv);
  int msaa = -1;  // the quality level's own
  std::string quality = "auto";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--msaa=", 7) == 0) msaa = std::atoi(argv[i] + 7);
    if (std::strncmp(argv[i], "--quality=", 10) == 0) quality = argv[i] + 10;
  }
  bench::quietOffscreen();

  Bench run;
  std::string error;
  platform::QualityLevel qualityLevel{};
  const bool opened = run.screen.open(&error, [&](const platform::Window& window) {
    const std::string& gl = window.glDescription();
    qualityLevel = platform::qualityLevelNamed(quality).value_or(platform::autoQualityFor(gl));
    platform::RendererOptions ro;
    ro.quality = platform::qualityOf(qualityLevel, platform::isSoftwareRenderer(gl));
    if (msaa >= 0) {
      ro.quality.msaaSamples = msaa;
      ro.quality.antiAliasing =
          msaa > 0 ? platform::AntiAliasing::Msaa : platform::AntiAliasing::Off;
    }
    return ro;
  });
  if (!opened) {
    std::fprintf(stderr, "bench_render: %s\n", error.c_str());
    return 1;
  }
  platform::Window& window = *run.screen.window;
  const std::string& gl = window.glDescription();

  FrameData clearOnly;
  clearOnly.camera.clearColor = {0.62f, 0.8f, 0.95f, 1};
  FrameData level = levelFrame(run.library);
  benchmark::RegisterBenchmark("frame/clear_only",
                               [&](benchmark::State& s) { run.frame(s, clearOnly, "clear-only"); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("frame/2000_objects",
                               [&](benchmark::State& s) { run.frame(s, level, "2000 objects"); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  double clear = bench::median(run.samples["clear-only"]);
  double full = bench::median(run.samples["2000 objects"]);
  if (clear <= 0 || full <= 0) return 0;  // filtered out
  const char* threads = std::getenv("LP_NUM_THREADS");
  const platform::Quality& q = run.screen.renderer->quality();
  std::printf(
      "\nframe-time report: 1280x720, %s, quality %s (anti-aliasing %s, render scale %.2f), "
      "llvmpipe threads: %s\n",
      gl.c_str(), std::string(platform::nameOf(qualityLevel)).c_str(),
      platform::describeAntiAliasing(q).c_str(), double(q.renderScale),
      threads ? threads : "default");
  std::printf("  clear-only frame    median %8.3f ms  (%zu frames)\n", clear,
              run.samples["clear-only"].size());
  const auto& stats = run.screen.renderer->stats();
  std::printf(
      "  2000-object frame   median %8.3f ms  (%zu frames; %d draw calls, %d drawn, %d outside the "
      "view)\n",
      full, run.samples["2000 objects"].size(), stats.drawCalls, stats.meshInstances, stats.culled);
  std::printf("  ratio               %8.2fx\n", full / clear);

  // The same frame in the overdraw view: red counts the fragments shaded at each pixel.
  platform::RendererOptions counting;
  counting.overdrawView = true;
  auto counter = platform::Renderer::create(window, counting, &error);
  if (counter) {
    counter->draw(level, run.library);
    const engine::Picture shaded = counter->readPixels();
    double fragments = 0, covered = 0;
    for (std::size_t i = 0; i < shaded.rgba.size(); i += 4) {
      fragments += shaded.rgba[i];
      covered += shaded.rgba[i] > 0 ? 1 : 0;
    }
    const double pixels = double(shaded.width) * shaded.height;
    std::printf(
        "  shaded fragments    %8.2f per pixel of the window, %.2f per pixel drawn (%.0f%% "
        "drawn)\n",
        fragments / pixels, covered > 0 ? fragments / covered : 0.0, 100.0 * covered / pixels);
  }
  compareForms(run.screen, level, run.library);
  return 0;
}
