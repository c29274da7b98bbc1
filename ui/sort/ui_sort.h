// ui/sort/ui_sort.h
#pragma once
// Draw-order binding. A monitor sits on the object whose sorting order leads (a
// canvas or a renderer) and polls that order once per frame; binders sit on the
// followers (nested canvases, particle systems, meshes), find the nearest monitor at
// or above them, register, and from then on apply the monitor's order plus their own
// offset to their canvas, their renderer, or every renderer of their subtree.
//
// Liveness: a binder counts as gone once it is destroyed (engine destroyed(): after
// the end-of-frame destruction or DestroyImmediate), never while only marked for
// destruction, so an object given to Destroy keeps following its monitor for the
// frames it is still drawn. The monitor holds binders as handles, keyed by object
// identity, and calls them in the order they registered. Main thread only.

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"

namespace orlith {

class UISortBinder;

class ISortBinder {
 public:
  virtual void OnSortChange(int32_t sort) = 0;

 protected:
  ~ISortBinder() = default;
};

class ISortMonitor {
 public:
  virtual void Register(UISortBinder* binder) = 0;
  virtual void UnRegister(UISortBinder* binder) = 0;

 protected:
  ~ISortMonitor() = default;
};

// ---------------------------------------------------------------------------
// Monitors

class UISortMonitor : public engine::ScriptBehaviour, public ISortMonitor {
  ENGINE_SCRIPT(UISortMonitor, engine::ScriptBehaviour)

 public:
  // Tells a new binder the order at once; a second registration does nothing.
  // Past the trim count the destroyed binders are dropped and the count becomes
  // the set size + 16.
  void Register(UISortBinder* binder) override;
  void UnRegister(UISortBinder* binder) override;
  virtual int32_t sort() const = 0;

  void NotifyChange(int32_t sort);
  static bool InvalidBinder(const UISortBinder* binder);  // defined below UISortBinder

  size_t binderCount() const { return mBinder.size(); }
  int32_t binderTrimCount() const { return mBinderTrimCount; }

 protected:
  UISortMonitor() = default;
  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void ReleaseHeld() override;
  // Takes the canvas or renderer the order is read from.
  virtual void Fetch() {}

 private:
  void Purge();

  std::vector<engine::Ref<UISortBinder>> mBinder;
  std::unordered_set<const UISortBinder*> members_;  // identity of each held binder
  int32_t mBinderTrimCount = 16;
  int32_t mLastSort = 0;
};

class UISortCanvasMonitor : public UISortMonitor {
  ENGINE_SCRIPT(UISortCanvasMonitor, UISortMonitor)

 public:
  UISortCanvasMonitor() = default;
  int32_t sort() const override;

  engine::Ref<canvas::Canvas> mCanvas;

 protected:
  void Fetch() override;
  void ReleaseHeld() override;
};

class UISortRendererMonitor : public UISortMonitor {
  ENGINE_SCRIPT(UISortRendererMonitor, UISortMonitor)

 public:
  UISortRendererMonitor() = default;
  int32_t sort() const override;

  engine::Ref<engine::Renderer> mRenderer;

 protected:
  void Fetch() override;
  void ReleaseHeld() override;
};

// ---------------------------------------------------------------------------
// Binders

class UISortBinder : public engine::ScriptBehaviour, public ISortBinder {
  ENGINE_SCRIPT(UISortBinder, engine::ScriptBehaviour)

 public:
  void OnSortChange(int32_t sort) final;

  int32_t offset() const { return mOffset; }
  void set_offset(int32_t offset);
  UISortMonitor* monitor() const { return mMonitor.Get(); }
  void set_monitor(UISortMonitor* monitor);
  // The nearest monitor on this object or above it.
  UISortMonitor* FindMonitor() const;

  virtual int32_t sort() const = 0;
  virtual void set_sort(int32_t sort) = 0;

  int32_t mOffset = 0;

 protected:
  UISortBinder() = default;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

  engine::Ref<UISortMonitor> mMonitor;
  int32_t mSort = 0;
};

inline bool UISortMonitor::InvalidBinder(const UISortBinder* binder) { return !binder || binder->destroyed(); }

class UISortCanvasBinder final : public UISortBinder {
  ENGINE_SCRIPT(UISortCanvasBinder, UISortBinder)

 public:
  UISortCanvasBinder() = default;
  int32_t sort() const override;
  // A nested canvas shows the order only with overrideSorting.
  void set_sort(int32_t sort) override;

  engine::Ref<canvas::Canvas> mCanvas;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

class UISortRendererBinder final : public UISortBinder {
  ENGINE_SCRIPT(UISortRendererBinder, UISortBinder)

 public:
  UISortRendererBinder() = default;
  int32_t sort() const override;
  void set_sort(int32_t sort) override;

  engine::Ref<engine::Renderer> mRenderer;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

class UISortRendererGroupBinder final : public UISortBinder {
  ENGINE_SCRIPT(UISortRendererGroupBinder, UISortBinder)

 public:
  UISortRendererGroupBinder() = default;
  // The monitor's order, without the offset.
  int32_t sort() const override { return mSort; }
  // Every collected renderer, last to first; a destroyed one leaves the list.
  void set_sort(int32_t sort) override;
  // Collects the renderers of `t`'s subtree, leaving out objects with a binder of
  // their own (their children are still visited).
  void FindChildRenderer(engine::Transform* t);

  std::vector<engine::Ref<engine::Renderer>> mRenderers;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
