/*
 * Registers the light type with reflection, routing intensity writes through the clamping setter.
 */
#include "platform/engine/light.h"

#include "platform/engine/reflection.h"

namespace engine {

ENGINE_DEFINE_TYPE(Light, "Engine.Light", "Engine.CoreModule")

ENGINE_REFLECT(Light) { r.Property("intensity", &Light::intensity, &Light::set_intensity); }

}  // namespace engine
