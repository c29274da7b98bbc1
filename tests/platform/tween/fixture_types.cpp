/*
 * Defines the engine types of two test components and reflects Receiver's methods under the names
 * that string callbacks use.
 */
#include "platform/engine/reflection.h"
#include "tests/platform/tween/tween_fixture.h"

namespace tween::testing {

ENGINE_DEFINE_TYPE(Tinted, "Test.Tween.Tinted", "Test.TweenModule")
ENGINE_DEFINE_TYPE(Receiver, "Test.Tween.Receiver", "Test.TweenModule")
ENGINE_REFLECT(Receiver) {
  r.Method("Began", &Receiver::Began);
  r.Method("Ended", &Receiver::Ended);
  r.Method("Got", &Receiver::Got);
}

}  // namespace tween::testing
