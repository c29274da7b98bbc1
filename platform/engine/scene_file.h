// platform/engine/scene_file.h
#pragma once
// Scene files: a small JSON form of scene object trees (see docs/scene-file.md).
// Loaded objects get positive instance numbers. Bad input is logged with the file
// name and what went wrong: a file that does not parse loads nothing; an unknown
// class or field is skipped and the rest loads. Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace engine {

// Loads the file's objects into `scene` as roots, in file order. False (logged)
// when the file cannot be read or parsed; then nothing is loaded.
bool LoadSceneFile(const std::string& path, Scene& scene);
// The same from text; `source` names it in messages.
bool LoadSceneText(std::string_view text, std::string_view source, Scene& scene);
// The same form as templates (outside every scene); the roots go to `roots`.
bool LoadTemplateText(std::string_view text, std::string_view source, std::vector<Ref<GameObject>>& roots);

}  // namespace engine
