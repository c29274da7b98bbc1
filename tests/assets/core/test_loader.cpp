#include "tests/assets/core/test_loader.h"

namespace orlith::test {
ENGINE_DEFINE_TYPE(TestLoader, "Test.Assets.TestLoader", "Test.Assets")
}
