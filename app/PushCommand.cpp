// The server, CA file and app id come from the command line, else from the settings the game
// itself would read; the notification text is checked before anything is sent.
#include "app/PushCommand.h"

#include <cstdio>
#include <optional>
#include <thread>

#include "platform/events/MainQueue.h"
#include "platform/net/JsonAnswer.h"
#include "platform/push/LongPollPush.h"
#include "platform/settings/Settings.h"

namespace app {

// Sends one notification and waits for the answer. Returns 0 when it is accepted, 1 when it is
// refused, and 2 when the JSON, server or app id is unusable and nothing was sent.
int runPush(const Options& options, const ContentDirs& dirs) {
  platform::Settings::Sources sources{dirs.content / "settings.json",
                                      platform::Settings::userFile(), std::nullopt};
  if (options.settings) sources.explicitFile = *options.settings;
  const platform::Settings settings = platform::Settings::load(sources);

  std::string error;
  auto request = platform::parseJsonAnswer(options.pushJson, error);
  if (!request || !request->is_object()) {
    // The colon is printed only when the parser left a message to follow it.
    std::fprintf(stderr, "fletch push: the notification must be one JSON object%s%s\n",
                 error.empty() ? "" : ": ", error.c_str());
    return 2;
  }
  platform::PushConfig config;
  config.serverUrl = options.pushServer.value_or(settings.firstText({"push.url", "backend.url"}));
  config.caFile =
      options.pushCaFile.value_or(settings.firstText({"push.caFile", "backend.caFile"}));
  const std::string appId = options.pushAppId.value_or(settings.text("push.appId"));
  // An app_id inside the notification is enough on its own. An empty --server still overrides the
  // settings, so it ends here.
  if (config.serverUrl.empty() || (appId.empty() && !request->contains("app_id"))) {
    std::fprintf(stderr,
                 "fletch push: no push server or app id: give --server and --app-id, or set "
                 "push.url and push.appId in the settings\n");
    return 2;
  }

  platform::MainQueue queue;
  // Declared after queue, so it is destroyed first and the queue outlives it.
  platform::LongPollPush push(config, queue);
  push.startInit(appId);
  // Empty means no answer yet; either callback sets it, which ends the loop below.
  std::optional<int> status;
  push.postNotification(
      std::move(*request),
      [&](const nlohmann::json& answer) {
        std::printf("%s\n", answer.dump().c_str());
        status = 0;
      },
      [&](const nlohmann::json& answer) {
        std::fprintf(stderr, "fletch push: refused: %s\n", answer.dump().c_str());
        status = 1;
      });
  // The call's own timeouts end the wait.
  while (!status) {
    // The short sleep between pumps keeps the wait from using a full core.
    queue.pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return *status;
}

}  // namespace app
