#include "platform/engine/scene_file.h"

namespace engine {

bool LoadSceneFile(const std::string& path, Scene& scene) { return false; }

}  // namespace engine
