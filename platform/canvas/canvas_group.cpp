/*
 * Works out what the enabled canvas groups on a transform and its ancestors add up to: whether
 * interaction is allowed, and how much alpha remains. Both answers climb the parent chain and go
 * no higher than an object with an enabled group that ignores its parents. Interaction is settled
 * on the way up, while alpha is collected upward and then multiplied from the outermost object
 * down. No result is stored here; a changed interaction setting or enabled state just tells the
 * selectables below to look again.
 */
#include "platform/canvas/canvas_group.h"

#include <vector>

#include "platform/canvas/selectable.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace canvas {

using engine::Ref;

ENGINE_DEFINE_TYPE(CanvasGroup, "Engine.CanvasGroup", "Engine.UIModule")

ENGINE_REFLECT(CanvasGroup) {
  using engine::Visibility;
  // Fields bind the members directly, so a write through them bypasses the setters and notifies no
  // selectable; the properties below go through the setters.
  r.Field("m_Alpha", &CanvasGroup::alpha_, Visibility::Private);
  r.Field("m_Interactable", &CanvasGroup::interactable_, Visibility::Private);
  r.Field("m_BlocksRaycasts", &CanvasGroup::blocksRaycasts_, Visibility::Private);
  r.Field("m_IgnoreParentGroups", &CanvasGroup::ignoreParentGroups_, Visibility::Private);
  r.Property("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha);
  r.Property("interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable);
  r.Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts);
  r.Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
}

void CanvasGroup::set_interactable(bool i) {
  if (interactable_ == i) return;
  interactable_ = i;
  NotifySelectables();
}

void CanvasGroup::set_ignoreParentGroups(bool i) {
  if (ignoreParentGroups_ == i) return;
  ignoreParentGroups_ = i;
  NotifySelectables();
}

void CanvasGroup::OnEnable() { NotifySelectables(); }
void CanvasGroup::OnDisable() { NotifySelectables(); }

void CanvasGroup::NotifySelectables() {
  if (!gameObject()) return;
  std::vector<Ref<Selectable>> below;
  gameObject()->GetComponentsInChildren(true, below);
  for (const Ref<Selectable>& s : below) {
    // Checked just before each call, since an earlier selectable's callback may have destroyed
    // this one.
    if (s.Live()) s->OnCanvasGroupChanged();
  }
}

namespace {

std::vector<Ref<CanvasGroup>> EnabledGroups(const engine::Transform& t) {
  std::vector<Ref<CanvasGroup>> groups;
  t.gameObject()->GetComponents(groups);
  std::erase_if(groups, [](const Ref<CanvasGroup>& g) { return !g->enabled(); });
  return groups;
}

float Clamp01(float a) { return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f; }  // NaN: 0

}  // namespace

namespace detail {

bool GroupsStopAt(const engine::Transform& t) {
  for (const Ref<CanvasGroup>& g : EnabledGroups(t)) {
    if (g->ignoreParentGroups()) return true;
  }
  return false;
}

float GroupAlphaAt(const engine::Transform& t, float above) {
  // Walked for every drawn object each frame: no lists made here.
  const auto& components = t.gameObject()->components();
  float alpha = above;
  bool any = false;
  for (const Ref<engine::Component>& c : components) {
    auto* g = engine::Cast<CanvasGroup>(c.Get());
    if (!g || !g->enabled()) continue;
    // Settled for the whole object before multiplying, as the ignoring group may come after
    // others. With 0.5 above and groups of 0.8 and 0.5, the second ignoring parents, alpha
    // restarts at 1 and ends at 0.4.
    if (g->ignoreParentGroups()) alpha = 1.0f;
    any = true;
  }
  if (!any) return above;
  for (const Ref<engine::Component>& c : components) {
    auto* g = engine::Cast<CanvasGroup>(c.Get());
    if (g && g->enabled()) alpha *= Clamp01(g->alpha());
  }
  return alpha;
}

}  // namespace detail

bool GroupsAllowInteraction(const engine::Transform* t) {
  for (; t; t = t->parent()) {
    bool stop = false;
    for (const Ref<CanvasGroup>& g : EnabledGroups(*t)) {
      if (!g->interactable()) return false;
      // Acted on only after the loop, so a later group on the same object can still refuse.
      stop = stop || g->ignoreParentGroups();
    }
    if (stop) return true;
  }
  return true;
}

float GroupAlpha(const engine::Transform* t) {
  std::vector<const engine::Transform*> chain;
  for (; t; t = t->parent()) {
    chain.push_back(t);
    // Tested after the push, because the stopping object's own groups still count.
    if (detail::GroupsStopAt(*t)) break;
  }
  float alpha = 1.0f;
  // Outermost first, so a restart at 1 discards only what came from above. A null transform leaves
  // the chain empty and gives 1.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) alpha = detail::GroupAlphaAt(**it, alpha);
  return alpha;
}

}  // namespace canvas
