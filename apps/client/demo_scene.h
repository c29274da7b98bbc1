// apps/client/demo_scene.h
#pragma once
// The bundled demo: a small scene the client builds in code and runs headless,
// writing a frame log. Main thread only.

namespace client {

// Builds the demo scene in the active scene. The scene logs what it does through
// the engine log and asks the application to quit after `quitAfterSeconds` of
// scaled time (<= 0: never).
void BuildDemoScene(float quitAfterSeconds);

}  // namespace client
