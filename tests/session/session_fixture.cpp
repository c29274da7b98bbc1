/*
 * Defines the engine type that RecordingServer declares in its header.
 */
#include "tests/session/session_fixture.h"

namespace orlith::testing {

ENGINE_DEFINE_TYPE(RecordingServer, "Test.Session.RecordingServer", "Test.Session")

}  // namespace orlith::testing
