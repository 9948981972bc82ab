// The engine's start-up runs once for the whole test executable, as the
// program runs it once before any effect.
#include <gtest/gtest.h>

#include "effects/TransEff.h"

namespace {
class EngineEnvironment : public testing::Environment {
 public:
  void SetUp() override { InitTransitionEngine(); }
  void TearDown() override { DoneTransitionEngine(); }
};
const testing::Environment* const Env = testing::AddGlobalTestEnvironment(new EngineEnvironment);
}  // namespace
