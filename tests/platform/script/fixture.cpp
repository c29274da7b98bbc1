#include "tests/platform/script/fixture.h"

namespace script::test {
ENGINE_DEFINE_TYPE(Actor, "Test.Actor", "Test.Module")
ENGINE_DEFINE_TYPE(Unit, "Test.Unit", "Test.Module")
ENGINE_DEFINE_TYPE(Scout, "Test.Scout", "Test.Module")
ENGINE_DEFINE_TYPE(Prop, "Test.Prop", "Test.Module")
}  // namespace script::test
