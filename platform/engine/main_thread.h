// platform/engine/main_thread.h
#pragma once
// Which thread is the engine's main thread: the one that runs the frames. Player
// records itself as main on construction; any thread may ask.

namespace engine {

// Records the calling thread as the main thread.
void SetMainThread();
bool IsMainThread();

}  // namespace engine
