// The server, CA file and app id come from the command line, else from the settings the game
// itself would read; the notification text is checked before anything is sent.
#include "app/PushCommand.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <thread>

#include "engine/ui/Utf8.h"
#include "platform/events/MainQueue.h"
#include "platform/net/JsonAnswer.h"
#include "platform/push/LongPollPush.h"
#include "platform/settings/Settings.h"

namespace app {

namespace {

// An answer can carry outside text (a path or address given on the command line, echoed in an
// error): bytes that are not UTF-8 are shown replaced rather than stopping the command.
std::string shown(const nlohmann::json& answer) {
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

int post(const Options& options, const ContentDirs& dirs) {
  platform::Settings::Sources sources{dirs.content / "settings.json",
                                      platform::Settings::userFile(), std::nullopt};
  if (options.settings) sources.explicitFile = *options.settings;
  const platform::Settings settings = platform::Settings::load(sources);

  // Both go to the server inside JSON, which holds UTF-8 text only.
  const std::pair<const char*, const std::optional<std::string>&> texts[] = {
      {"--app-id", options.pushAppId}, {"--server", options.pushServer}};
  for (const auto& [flag, value] : texts) {
    if (value && !engine::ui::utf8::valid(*value)) {
      std::fprintf(stderr, "fletch push: %s must be UTF-8 text; the value given is not\n", flag);
      return 2;
    }
  }

  std::string error;
  auto request = platform::parseJsonAnswer(options.pushJson, error);
  if (!request || !request->is_object()) {
    std::fprintf(stderr, "fletch push: the notification must be one JSON object%s%s\n",
                 error.empty() ? "" : ": ", error.c_str());
    return 2;
  }
  platform::PushConfig config;
  config.serverUrl = options.pushServer.value_or(settings.firstText({"push.url", "backend.url"}));
  config.caFile =
      options.pushCaFile.value_or(settings.firstText({"push.caFile", "backend.caFile"}));
  const std::string appId = options.pushAppId.value_or(settings.text("push.appId"));
  if (config.serverUrl.empty() || (appId.empty() && !request->contains("app_id"))) {
    std::fprintf(stderr,
                 "fletch push: no push server or app id: give --server and --app-id, or set "
                 "push.url and push.appId in the settings\n");
    return 2;
  }

  platform::MainQueue queue;
  platform::LongPollPush push(config, queue);
  push.startInit(appId);
  std::optional<int> status;
  push.postNotification(
      std::move(*request),
      [&](const nlohmann::json& answer) {
        std::printf("%s\n", shown(answer).c_str());
        status = 0;
      },
      [&](const nlohmann::json& answer) {
        std::fprintf(stderr, "fletch push: refused: %s\n", shown(answer).c_str());
        status = 1;
      });
  // The call's own timeouts end the wait; this deadline only backs them up.
  const auto deadline = std::chrono::steady_clock::now() + config.connectTimeout +
                        config.requestTimeout + std::chrono::seconds(5);
  while (!status) {
    queue.pump();
    if (std::chrono::steady_clock::now() > deadline) {
      std::fprintf(stderr, "fletch push: no answer from %s\n", config.serverUrl.c_str());
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *status;
}

}  // namespace

int runPush(const Options& options, const ContentDirs& dirs) {
  try {
    return post(options, dirs);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fletch push: %s\n", e.what());
    return 1;
  }
}

}  // namespace app
