/*
 * Defines the type of the holder declared in the fixture header.
 */
#include "tests/assets/packing/packing_fixture.h"

namespace orlith::test {
ENGINE_DEFINE_TYPE(TestHolder, "Orlith.Test.TestHolder", "Orlith.Test")
}  // namespace orlith::test
