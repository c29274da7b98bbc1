/*
 * Defines the engine types of the test loader, the two recording loaders and the first-update
 * probe, each under a Test.Assets name.
 */
#include "tests/assets/core/test_loader.h"

#include "tests/assets/core/recording_loaders.h"

namespace orlith::test {
ENGINE_DEFINE_TYPE(TestLoader, "Test.Assets.TestLoader", "Test.Assets")
ENGINE_DEFINE_TYPE(RecordingSingle, "Test.Assets.RecordingSingle", "Test.Assets")
ENGINE_DEFINE_TYPE(RecordingMulti, "Test.Assets.RecordingMulti", "Test.Assets")
ENGINE_DEFINE_TYPE(FirstUpdateProbe, "Test.Assets.FirstUpdateProbe", "Test.Assets")
}  // namespace orlith::test
