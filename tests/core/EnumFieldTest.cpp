// Enum fields read and written through their table of names: each name reads as its value, a
// bad value is refused naming every allowed one, and values write back as the names they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"

namespace {

enum class Weather { Sun = 0, Rain = 1, Fog = 2, Hail = 3 };  // Hail has no name on purpose

constexpr auto enumNames(Weather) {
  using W = Weather;
  return std::to_array<engine::EnumName<W>>({{W::Sun, "sun"}, {W::Rain, "rain"}, {W::Fog, "fog"}});
}

class Errors : public engine::FieldContext {
 public:
  engine::SceneObject* resolveObject(std::string_view) override { return nullptr; }
  std::optional<engine::Template> resolveTemplate(std::string_view) override {
    return std::nullopt;
  }
  void error(const std::string& message) override { messages.push_back(message); }
  std::vector<std::string> messages;
};

using Codec = engine::Codec<Weather>;

TEST(EnumField, EveryNameReadsAsItsValueAndWritesBackTheSame) {
  for (const auto& row : enumNames(Weather{})) {
    Errors ctx;
    Weather w = Weather::Hail;
    Codec::read(w, engine::Json(row.name), ctx);
    EXPECT_EQ(w, row.value) << row.name;
    EXPECT_TRUE(ctx.messages.empty());
    EXPECT_EQ(Codec::write(w), engine::Json(row.name));
  }
}

TEST(EnumField, BadValuesAreRefusedNamingTheAllowedOnesAndKeepTheField) {
  struct Case {
    engine::Json value;
    std::string got;
  };
  const std::vector<Case> cases = {
      {"snow", "\"snow\""},
      {"Sun", "\"Sun\""},  // names are matched exactly
      {1, "1"},            // numbers are not names, even the value's own
      {nullptr, "null"},
      {engine::Json::array({"sun"}), "[\"sun\"]"},
  };
  for (const Case& c : cases) {
    Errors ctx;
    Weather w = Weather::Fog;
    Codec::read(w, c.value, ctx);
    EXPECT_EQ(w, Weather::Fog) << c.got;
    ASSERT_EQ(ctx.messages.size(), 1u) << c.got;
    EXPECT_EQ(ctx.messages[0], "expected \"sun\", \"rain\" or \"fog\", got " + c.got);
  }
}

TEST(EnumField, AValueOutsideTheTableWritesAsItsNumber) {
  EXPECT_EQ(engine::enumName(Weather::Hail), "");
  EXPECT_EQ(Codec::write(Weather::Hail), engine::Json(3));
}

}  // namespace
