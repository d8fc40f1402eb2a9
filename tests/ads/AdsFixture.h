// A main queue, a fake SDK and a frame loop that runs the fake, then the queue, like the game.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "engine/log/Log.h"
#include "platform/ads/FakeAdSource.h"
#include "platform/events/MainQueue.h"

namespace adstest {

using namespace platform::ads;

class AdsFixture : public ::testing::Test {
 protected:
  AdsFixture() { engine::log::setConsole(engine::log::Console::Off); }

  // One game frame: the SDK's reports of the frame, then the main thread's pump.
  void frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      fake->advance();
      queue.pump();
    }
  }
  // Handlers check they run on the main thread, inside a pump.
  void onMain() {
    EXPECT_EQ(std::this_thread::get_id(), mainThread);
    ++events;
  }

  platform::MainQueue queue;
  std::shared_ptr<FakeAdSource> fake = std::make_shared<FakeAdSource>();
  std::thread::id mainThread = std::this_thread::get_id();
  int events = 0;
};

}  // namespace adstest
