// level-targets: runs a forest level headless and prints, as JSON, where its main camera stands
// and where the named targets are after every frame: what the shot planner (plan.py) aims at.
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

nlohmann::json point(const glm::vec3& p) {
  auto round = [](float v) { return std::round(v * 10000.0) / 10000.0; };
  return nlohmann::json::array({round(p.x), round(p.y), round(p.z)});
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: level-targets LEVEL FRAMES SCRIPT PATH...\n"
                 "  PATH: an object of the level (\"Pot1\", \"Big/BalloonA\")\n");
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
        engine::Ref<engine::SceneObject> object;
        glm::vec3 center;
        nlohmann::json at = nlohmann::json::array();
      };
      std::vector<Traced> traced;
      for (int i = 4; i < argc; ++i) {
        engine::SceneObject* o = level->find(argv[i]);
        const engine::Collider* c = o ? targetCollider(*o) : nullptr;
        if (!c) {
          std::fprintf(stderr, "level-targets: level %s has no target at \"%s\"\n", argv[1],
                       argv[i]);
          code = 1;
          continue;
        }
        traced.push_back({argv[i], engine::Ref<engine::SceneObject>(&c->object()), c->center});
      }
      const glm::vec3 camera = rules->maincamera->transform().position();
      for (int k = 0; k <= frames; ++k) {
        if (k > 0) host.step(1.0f / 60.0f);
        for (Traced& t : traced)
          t.at.push_back(t.object ? point(t.object->transform().transformPoint(t.center))
                                  : nlohmann::json(nullptr));
      }
      nlohmann::json out{{"camera", point(camera)}, {"targets", nlohmann::json::object()}};
      for (Traced& t : traced) out["targets"][t.name] = std::move(t.at);
      std::fputs(out.dump().c_str(), stdout);
    }
  }
  std::filesystem::remove_all(data);
  return code;
}
