/*
 * Defines StillAdapter's engine type as Test.StillAdapter, with an empty reflection body.
 */
#include "tests/components/windows_fixture.h"

#include "platform/engine/reflection.h"

namespace orlith::test {

ENGINE_DEFINE_TYPE(StillAdapter, "Test.StillAdapter", "Test.Components")
ENGINE_REFLECT(StillAdapter) {}

}  // namespace orlith::test
