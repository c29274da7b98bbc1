/*
 * Defines the engine type behind the recording window, with an empty reflection body.
 */
#include "tests/ui/win_support.h"

namespace orlith::testing {

ENGINE_DEFINE_TYPE(RecWin, "Test.RecWin", "Test.UI")
ENGINE_REFLECT(RecWin) {}

}  // namespace orlith::testing
