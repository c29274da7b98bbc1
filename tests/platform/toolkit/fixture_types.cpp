/*
 * Defines QuadWidget's engine type in one place for the tests.
 */
#include "toolkit_fixture.h"

namespace toolkit::testing {
ENGINE_DEFINE_TYPE(QuadWidget, "Tests.ToolkitQuad", "Tests")
}  // namespace toolkit::testing
