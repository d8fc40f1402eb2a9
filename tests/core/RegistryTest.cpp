// The class registry: registering again keeps the table live components point at, and a name
// or type already taken by another is refused with both named.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Reflect.h"

namespace {

// Registers small component types and checks the registry by the addresses of its tables and the
// text of its refusals. The registry is a single shared instance, so each test adds Kettle itself
// and works whichever runs first.
struct Kettle : engine::Component {
  int cups = 2;
  static void describe(engine::ClassBuilder& c) { c.field("cups", &Kettle::cups); }
};
struct Teapot : engine::Component {};

// Takes a plain function pointer, so the lambdas passed in cannot capture and must fetch the
// registry again. When nothing is thrown, the text returned holds none of the names, and the
// caller's searches fail.
std::string refusal(void (*attempt)()) {
  try {
    attempt();
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "(accepted)";
}

TEST(ClassRegistry, TheSameTypeUnderItsOwnNameKeepsItsTable) {
  auto& r = engine::ClassRegistry::instance();
  const engine::ClassInfo& first = r.add<Kettle>("Kettle");
  const engine::ClassInfo& again = r.add<Kettle>("Kettle");
  EXPECT_EQ(&first, &again);
  EXPECT_EQ(r.find("Kettle"), &first);
  EXPECT_EQ(r.find(typeid(Kettle)), &first);
  // A second run of describe() on the same table would have listed cups twice.
  EXPECT_EQ(first.fields.size(), 1u);
}

TEST(ClassRegistry, ATakenNameOrTypeIsRefusedNamingBoth) {
  auto& r = engine::ClassRegistry::instance();
  const engine::ClassInfo& kettle = r.add<Kettle>("Kettle");
  // Here the name is taken and the type is new. The "Urn" attempt below is the reverse, a known
  // type under a free name.
  const std::string name = refusal([] { engine::ClassRegistry::instance().add<Teapot>("Kettle"); });
  EXPECT_NE(name.find("Kettle"), std::string::npos) << name;
  EXPECT_NE(name.find("Teapot"), std::string::npos) << name;
  const std::string type = refusal([] { engine::ClassRegistry::instance().add<Kettle>("Urn"); });
  EXPECT_NE(type.find("Kettle"), std::string::npos) << type;
  EXPECT_NE(type.find("Urn"), std::string::npos) << type;
  EXPECT_EQ(r.find("Kettle"), &kettle) << "a refused registration leaves the table alone";
  // The refused attempt must not leave its new name behind either.
  EXPECT_EQ(r.find("Urn"), nullptr);
}

}  // namespace
