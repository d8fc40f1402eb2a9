// level-targets: runs a forest or city level headless and prints, as JSON, where its main camera
// stands and where the named targets and obstacles are after every frame: what plan.py aims at.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/Content.h"
#include "app/GameHost.h"
#include "engine/core/SceneObject.h"
#include "engine/log/Log.h"
#include "engine/physics/Collider.h"
#include "gameplay/GameManager.h"

namespace {

// The scoring volume under an object: the first collider on an object tagged Target.
const engine::Collider* targetCollider(engine::SceneObject& object) {
  if (object.compareTag("Target"))
    if (const auto* c = object.getComponent<engine::Collider>()) return c;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (const engine::Collider* c = targetCollider(*object.child(i))) return c;
  return nullptr;
}

// Anything that stops an arrow under an object: a passing bus, a wall.
const engine::Collider* anyCollider(engine::SceneObject& object) {
  if (const auto* c = object.getComponent<engine::Collider>()) return c;
  for (std::size_t i = 0; i < object.childCount(); ++i)
    if (const engine::Collider* c = anyCollider(*object.child(i))) return c;
  return nullptr;
}

double rounded(float v) {
  return std::round(v * 10000.0) / 10000.0;
}

nlohmann::json point(const glm::vec3& p) {
  return nlohmann::json::array({rounded(p.x), rounded(p.y), rounded(p.z)});
}

// The world box a box collider fills now, as [min x, y, z, max x, y, z].
nlohmann::json worldBox(const engine::Collider& c) {
  const engine::Transform& t = c.object().transform();
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (int k = 0; k < 8; ++k) {
    const glm::vec3 corner =
        c.center +
        0.5f * c.size * glm::vec3(k & 1 ? 1.0f : -1.0f, k & 2 ? 1.0f : -1.0f, k & 4 ? 1.0f : -1.0f);
    const glm::vec3 p = t.transformPoint(corner);
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  return nlohmann::json::array(
      {rounded(lo.x), rounded(lo.y), rounded(lo.z), rounded(hi.x), rounded(hi.y), rounded(hi.z)});
}

}  // namespace

int main(int argc, char** argv) {
  // The city world's levels live in their own scene and aim by the city's limits.
  const bool city = argc > 1 && std::string(argv[1]) == "--city";
  if (city) {
    --argc;
    ++argv;
  }
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: level-targets [--city] LEVEL FRAMES SCRIPT PATH...\n"
                 "  PATH: a target of the level (\"Pot1\", \"Big/BalloonA\"), or box:PATH for\n"
                 "  an obstacle whose collider box is traced instead\n");
    return 2;
  }
  engine::log::setConsole(engine::log::Console::Off);
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("level-targets-" + std::to_string(::getpid()));
  app::Options options;
  options.headless = true;
  options.level = std::atoi(argv[1]);
  options.script = argv[3];
  options.dataDir = data.string();
  if (city) options.scene = "level2";
  const int frames = std::atoi(argv[2]);
  const app::ContentDirs dirs = app::findContent(std::nullopt);
  int code = 0;
  {
    app::GameHost host(options, dirs);
    GameManager* rules = host.start() ? GameManager::mee.get() : nullptr;
    engine::SceneObject* level = rules ? rules->object().parent() : nullptr;
    if (!level || !rules->maincamera) {
      std::fprintf(stderr, "level-targets: level %s did not open\n", argv[1]);
      code = 1;
    } else {
      struct Traced {
        std::string name;
        engine::Ref<const engine::Collider> collider;
        bool box;  // an obstacle: its world box, not a point to aim at
        nlohmann::json at = nlohmann::json::array();
      };
      std::vector<Traced> traced;
      for (int i = 4; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool box = arg.rfind("box:", 0) == 0;
        engine::SceneObject* o = level->find(box ? arg.substr(4) : arg);
        const engine::Collider* c = !o ? nullptr : box ? anyCollider(*o) : targetCollider(*o);
        if (!c) {
          std::fprintf(stderr, "level-targets: level %s has no %s at \"%s\"\n", argv[1],
                       box ? "collider" : "target", arg.c_str());
          code = 1;
          continue;
        }
        traced.push_back({arg, engine::Ref<const engine::Collider>(c), box});
      }
      const glm::vec3 camera = rules->maincamera->transform().position();
      for (int k = 0; k <= frames; ++k) {
        if (k > 0) host.step(1.0f / 60.0f);
        for (Traced& t : traced) {
          const engine::Collider* c = t.collider.get();
          t.at.push_back(!c      ? nlohmann::json(nullptr)
                         : t.box ? worldBox(*c)
                                 : point(c->object().transform().transformPoint(c->center)));
        }
      }
      nlohmann::json out{{"camera", point(camera)}, {"targets", nlohmann::json::object()}};
      for (Traced& t : traced) out["targets"][t.name] = std::move(t.at);
      std::fputs(out.dump().c_str(), stdout);
    }
  }
  std::filesystem::remove_all(data);
  return code;
}
