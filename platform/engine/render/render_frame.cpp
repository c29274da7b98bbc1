/*
 * Queues draw items, deferred builders and capture handlers in one shared state, and turns them
 * into a picture at the Render stage if a handler waits. The stage empties the queues first, lets
 * the sources append their items, merges the builders' items into their places, draws, then passes
 * the target to the handlers. With no handler waiting, the queued items and builders are dropped
 * undrawn.
 */
#include "platform/engine/render/render_frame.h"

#include <exception>
#include <utility>
#include <vector>

#include "platform/engine/log.h"
#include "platform/engine/render/draw_order.h"
#include "platform/engine/screen.h"

namespace engine {

namespace {

struct FrameState {
  std::vector<DrawItem> items;
  // Deferred builders and the number of items submitted before each.
  std::vector<std::pair<size_t, RenderFrame::Builder>> deferred;
  std::vector<RenderFrame::FrameHandler> handlers;
  Color32 clear{0, 0, 0, 255};
  RenderTarget target;  // kept between frames so its memory is reused
  std::vector<std::pair<int, RenderFrame::Source>> sources;
  int nextSource = 1;
};

void CallSources(FrameState& s, std::vector<DrawItem>* out) {
  // By index and without a copy (no allocation per frame); a source that removes
  // itself may make the next one wait for the next frame.
  for (size_t i = 0; i < s.sources.size(); ++i) {
    try {
      RenderFrame::Source source = s.sources[i].second;
      source(out);
    } catch (const std::exception& e) {
      Log::Exception(e);
    }
  }
}

FrameState& State() {
  // Allocated on first use and never deleted, so it stays usable while other statics are destroyed
  // at exit.
  static auto* state = new FrameState();
  return *state;
}

}  // namespace

void RenderFrame::Submit(DrawItem item) { State().items.push_back(std::move(item)); }

void RenderFrame::SubmitDeferred(Builder build) {
  if (!build) return;
  FrameState& s = State();
  // The item count marks the place: a builder queued after two items stores 2 and runs once those
  // two are merged.
  s.deferred.emplace_back(s.items.size(), std::move(build));
}

size_t RenderFrame::pendingCount() { return State().items.size() + State().deferred.size(); }

void RenderFrame::RequestCapture(FrameHandler onFrame) {
  if (onFrame) State().handlers.push_back(std::move(onFrame));
}

bool RenderFrame::captureRequested() { return !State().handlers.empty(); }

int RenderFrame::AddSource(Source source) {
  FrameState& s = State();
  // An empty source still uses up an id, for which RemoveSource later finds nothing.
  int id = s.nextSource++;
  if (source) s.sources.emplace_back(id, std::move(source));
  return id;
}

void RenderFrame::RemoveSource(int id) {
  std::erase_if(State().sources, [id](const auto& p) { return p.first == id; });
}

Color32 RenderFrame::clearColor() { return State().clear; }

void RenderFrame::set_clearColor(Color32 color) { State().clear = color; }

void detail::RunRenderStage() {
  FrameState& s = State();
  std::vector<DrawItem> items;
  // Swapped out before any callback runs, so whatever a builder or handler submits or requests
  // waits for the next stage.
  items.swap(s.items);
  std::vector<std::pair<size_t, RenderFrame::Builder>> deferred;
  deferred.swap(s.deferred);
  std::vector<RenderFrame::FrameHandler> handlers;
  handlers.swap(s.handlers);
  CallSources(s, handlers.empty() ? nullptr : &items);
  if (handlers.empty()) return;
  if (!deferred.empty()) {
    std::vector<DrawItem> merged;
    merged.reserve(items.size());
    size_t next = 0;
    for (auto& [before, build] : deferred) {
      // With three items and places 1 and 3, the order is item 0, the first builder's output,
      // items 1 and 2, the second builder's output.
      for (; next < before && next < items.size(); ++next) merged.push_back(std::move(items[next]));
      try {
        build(merged);
      } catch (const std::exception& e) {
        Log::Exception(e);
      } catch (...) {
        Log::Error("RenderFrame: a deferred item builder threw a non-standard exception");
      }
    }
    // Items from sources were appended after every recorded place, so they land here, behind all
    // deferred output.
    for (; next < items.size(); ++next) merged.push_back(std::move(items[next]));
    items.swap(merged);
  }
  s.target.Reset(Screen::width(), Screen::height(), s.clear);
  DrawFrame(items, s.target);
  for (auto& handler : handlers) {
    try {
      // The target is shared and redrawn by later captures, so a handler must copy any pixels it
      // keeps.
      handler(s.target);
    } catch (const std::exception& e) {
      Log::Exception(e);
    } catch (...) {
      Log::Error("RenderFrame: a frame handler threw a non-standard exception");
    }
  }
}

void detail::ResetRenderFrame() {
  FrameState& s = State();
  s.items.clear();
  s.deferred.clear();
  s.handlers.clear();
  CallSources(s, nullptr);
  s.clear = Color32(0, 0, 0, 255);
}

}  // namespace engine
