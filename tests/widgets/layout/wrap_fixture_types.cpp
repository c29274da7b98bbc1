/*
 * Defines the two step-list test types for the engine, with reflection bodies that expose nothing.
 */
#include "step_list.h"

namespace orlith::test {

ENGINE_DEFINE_TYPE(CanvasStepList, "Test.CanvasStepList", "Test")
ENGINE_DEFINE_TYPE(WidgetStepList, "Test.WidgetStepList", "Test")
ENGINE_REFLECT(CanvasStepList) { (void)r; }
ENGINE_REFLECT(WidgetStepList) { (void)r; }

}  // namespace orlith::test
