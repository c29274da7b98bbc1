// bench/util/imgui_anchor.h
#pragma once
// The immediate-mode anchor of the UI benchmarks: a Dear ImGui context with its
// font atlas built and one frame begun, and a draw list on its shared data that a
// benchmark refills every frame (no back end: the vertex work only).

#include <imgui.h>

#include <memory>

namespace orlith::bench {

class ImGuiAnchor {
 public:
  ImGuiAnchor() {
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1280, 720);
    io.DeltaTime = 1.0f / 60.0f;
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    io.Fonts->SetTexID(kTexture);
    ImGui::NewFrame();  // fills the shared data: full-screen clip, font, white texel
    list_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
  }
  ~ImGuiAnchor() {
    list_.reset();
    ImGui::EndFrame();
    ImGui::DestroyContext();
  }
  ImGuiAnchor(const ImGuiAnchor&) = delete;
  ImGuiAnchor& operator=(const ImGuiAnchor&) = delete;

  // Starts the frame's list, as ImGui does for each window's list.
  ImDrawList& BeginFrame() {
    list_->_ResetForNewFrame();
    list_->PushClipRectFullScreen();
    list_->PushTextureID(kTexture);
    return *list_;
  }
  ImFont* font() const { return ImGui::GetIO().Fonts->Fonts[0]; }

  static inline const ImTextureID kTexture = reinterpret_cast<ImTextureID>(static_cast<intptr_t>(1));

 private:
  std::unique_ptr<ImDrawList> list_;
};

}  // namespace orlith::bench
