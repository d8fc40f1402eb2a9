// The push server's poll answer read as the device reads it: a good answer whole, the
// fallbacks of a sparse notification, entries skipped one by one, and answers refused whole.
#include <gtest/gtest.h>

#include <string>

#include "platform/push/PollAnswer.h"

namespace {

using nlohmann::json;
using platform::readPollAnswer;

// Covers the fields a notification can carry. The empty headings object is deliberate: it must
// give an empty title and not cost the notification its place.
TEST(PollAnswer, TheServersAnswerIsReadWhole) {
  std::string why;
  const auto answer = readPollAnswer(
      R"({"notifications": [{"id": "n1", "contents": {"en": "Test Message"}, "headings": {},
          "data": {"qeldownload": "com.example.game_500_Example", "qelcoins": "50"},
          "buttons": [{"id": "get", "text": "Get it"}]}], "next": 1})",
      why);
  ASSERT_TRUE(answer) << why;
  EXPECT_EQ(answer->next, 1);
  ASSERT_EQ(answer->notifications.size(), 1u);
  const platform::PushNotification& n = answer->notifications[0];
  EXPECT_EQ(n.id, "n1");
  EXPECT_EQ(n.body, "Test Message");
  EXPECT_EQ(n.title, "");
  EXPECT_EQ(n.additionalData,
            json({{"qeldownload", "com.example.game_500_Example"}, {"qelcoins", "50"}}));
  ASSERT_EQ(n.buttons.size(), 1u);
  EXPECT_EQ(n.buttons[0].id, "get");
  EXPECT_EQ(n.buttons[0].text, "Get it");
}

// The first six entries fail for want of a usable id: four aren't objects, one id is empty and one
// is a number. That makes skipped 6, while n2 and n3 stay in order. Inside n2 and n3 a field of
// the wrong kind only falls back, and buttons are dropped one at a time: of n2's three, only "ok"
// has an id.
TEST(PollAnswer, ASparseNotificationFallsBackAndABadOneIsSkippedAlone) {
  std::string why;
  const auto answer = readPollAnswer(
      R"({"notifications": [1, "n0", null, [], {"id": ""}, {"id": 7},
          {"id": "n2", "contents": {"fr": "Bonjour", "de": "Hallo"}, "headings": "Hi",
           "data": ["qelcoins"], "buttons": [{"text": "no id"}, {"id": "ok"}, 3]},
          {"id": "n3", "data": {}, "buttons": {"id": "x"}}], "next": 9})",
      why);
  ASSERT_TRUE(answer) << why;
  EXPECT_EQ(answer->skipped.size(), 6u);
  ASSERT_EQ(answer->notifications.size(), 2u);
  const platform::PushNotification& n2 = answer->notifications[0];
  // "fr" is written first in the answer, but "de" sorts before it, so the choice doesn't depend on
  // the order the server wrote.
  EXPECT_EQ(n2.body, "Hallo");  // no English text: the first language by its code
  EXPECT_EQ(n2.title, "");
  // Data that is a list (n2) or an empty object (n3) both read as null, so a handler has one case
  // for "no data".
  EXPECT_TRUE(n2.additionalData.is_null());
  ASSERT_EQ(n2.buttons.size(), 1u);
  EXPECT_EQ(n2.buttons[0].text, "ok");  // a button without its text shows its id
  EXPECT_TRUE(answer->notifications[1].additionalData.is_null());
  EXPECT_TRUE(answer->notifications[1].buttons.empty());
}

TEST(PollAnswer, AnAnswerWithoutItsListOrCursorIsRefusedWhole) {
  // The brackets balance, so this is well-formed JSON and only its depth of 100,000 can be the
  // reason to refuse it.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  const char* const answers[] = {
      "",
      "not json",
      "[]",
      R"({"next": 1})",
      R"({"notifications": [], "next": -1})",
      R"({"notifications": [], "next": 18446744073709551615})",  // would wrap to -1
      R"({"notifications": [], "next": 1.5})",
      R"({"notifications": [], "next": "1"})",
      R"({"notifications": {"id": "n1"}, "next": 1})",
      R"({"notifications": [{"id": "n1", "contents": {"en": "x"}}], "next": 1)",  // cut short
  };
  // Each case starts with an empty reason, so text left by an earlier refusal can't satisfy the
  // check.
  for (const std::string body : answers) {
    SCOPED_TRACE(body);
    std::string why;
    EXPECT_FALSE(readPollAnswer(body, why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  EXPECT_FALSE(readPollAnswer(R"({"notifications": )" + deep + R"(, "next": 1})", why));
  EXPECT_NE(why.find("nested deeper"), std::string::npos) << why;
}

}  // namespace
