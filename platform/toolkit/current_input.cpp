// platform/toolkit/current_input.cpp
#include "platform/toolkit/current_input.h"

namespace toolkit {

// Defines the shared camera, touch and last hit, empty at startup.
engine::Camera* CurrentInput::camera = nullptr;
Touch* CurrentInput::touch = nullptr;
LastHit CurrentInput::lastHit;

}  // namespace toolkit
