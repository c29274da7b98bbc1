/*
 * Plays a banner that shows a skill name and then sweeps it away with a moving spark, one run at a
 * time. Show starts ShowRoutine, which reveals the parts, holds them and starts SweepRoutine; the
 * sweep hides the labels, calls Dispose to put everything back to rest, and shows a name that
 * arrived meanwhile. The status field carries the phase, 0 at rest, 1 showing and 2 sweeping, and
 * decides whether Show starts a run, cuts one short or only queues the name. A Western name
 * appears whole in one label, any other with one character per label.
 */
#include "game/effects/ef_show_skill.h"

#include <algorithm>
#include <utility>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "util/string_util.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_TYPE(EFShowSkill, "EFShowSkill", "Game")

ENGINE_REFLECT(EFShowSkill) {
  using S = EFShowSkill;
  r.Field("isOwn", &S::isOwn);
  r.Field("grid", &S::grid);
  r.Field("words", &S::words);
  r.Field("skNm", &S::skNm);
  r.Field("spark", &S::spark);
  r.Field("lighting", &S::lighting);
  r.Field("hit", &S::hit);
  r.Field("flash", &S::flash);
  r.Field("bg", &S::bg);
  r.Field("status", &S::status);
}

namespace {

// The lightning band for n characters: the emit box's width and the rate.
struct Band {
  float width;
  int32_t rate;
};
Band BandFor(size_t n) {
  if (n <= 2) return {96, 3};
  if (n == 3) return {144, 6};
  return {200, 10};
}

}  // namespace

std::vector<std::string> EFShowSkill::Characters(std::string_view text) {
  std::vector<std::string> out;
  // DecodeUtf8At moves i past the character it read, which is what ends the loop. Text of two
  // characters with three bytes each gives two entries.
  for (size_t i = 0; i < text.size();) {
    std::string one;
    zorv::util::AppendUtf8(one, zorv::util::DecodeUtf8At(text, i));
    out.push_back(std::move(one));
  }
  return out;
}

toolkit::Label* EFShowSkill::Word(int32_t k) const {
  // A negative k turns into a huge index and fails the bounds test, so it gives null like an empty
  // slot.
  const auto at = static_cast<size_t>(k);
  return at < words.size() && words[at] ? words[at].Get() : nullptr;
}

void EFShowSkill::SetPartActive(engine::Component* part, bool active) {
  if (!part || part->destroyed()) return;
  engine::GameObject* go = part->gameObject();
  // An object in the middle of an activity change is left alone. restLeft_ records that, and the
  // next Show from rest finishes the hiding.
  if (go->changingActive()) {
    restLeft_ = true;
    return;
  }
  go->SetActive(active);
}

void EFShowSkill::CheckParts() {
  if (partsChecked_) return;
  // Set at once, so the warning, which gathers all missing parts in one line, appears at most once
  // per banner.
  partsChecked_ = true;
  std::string missing;
  const auto note = [&missing](bool present, const std::string& name) {
    if (present) return;
    missing += missing.empty() ? "" : ", ";
    missing += name;
  };
  note(static_cast<bool>(grid), "grid");
  for (int32_t k = 0; k < kSlots; ++k) note(Word(k) != nullptr, "words[" + std::to_string(k) + "]");
  note(static_cast<bool>(spark), "spark");
  note(static_cast<bool>(lighting), "lighting");
  note(static_cast<bool>(hit), "hit");
  note(static_cast<bool>(flash), "flash");
  note(static_cast<bool>(bg), "bg");
  if (!missing.empty()) {
    engine::Log::Warning("EFShowSkill on " + gameObject()->name() + ": the banner has no " + missing +
                         "; those parts are skipped");
  }
}

void EFShowSkill::Show(std::string_view skill, bool isWestern) {
  if (skill.empty()) return;
  CheckParts();
  // The flag is cleared before the parts are hidden, because SetPartActive may set it again.
  if (status == 0 && restLeft_) {
    // The last switch-off could not hide the parts under the banner.
    restLeft_ = false;
    for (const Ref<toolkit::Label>& w : words) SetPartActive(w.Get(), false);
    SetPartActive(skNm.Get(), false);
    SetPartActive(bg.Get(), false);
  }
  // Dispose leaves the banner switched off, and it has to be active before a coroutine is started
  // on it.
  gameObject()->SetActive(true);
  if (status != 0) {
    // Shown once the running sweep has ended; a newer name replaces it.
    pending_ = Request{std::string(skill), isWestern};
    // During the show phase the hold is cut short and the sweep starts now. A sweep already
    // running is left to finish and picks up the queued name itself.
    if (status == 1) {
      StopAllCoroutines();
      StartCoroutine(SweepRoutine());
    }
    return;
  }
  // The routine gets its own string, since the caller's view may be gone by the time it resumes.
  StartCoroutine(ShowRoutine(std::string(skill), isWestern));
}

engine::Routine EFShowSkill::ShowRoutine(std::string skill, bool isWestern) {
  while (status != 0) co_await engine::NextFrame{};
  status = 1;
  const std::vector<std::string> chars = Characters(skill);
  // Characters beyond kSlots are dropped when each needs a label. A Western name keeps its full
  // count, which here only sets the lightning band: 12 letters give the widest one.
  const size_t n = isWestern ? chars.size() : std::min<size_t>(chars.size(), kSlots);
  if (hit) hit->Play(true);
  if (flash) flash->PlayForward();
  if (lighting) {
    const Band band = BandFor(n);
    if (std::optional<particle::EmitShape>& shape = lighting->shape()) shape->box.x = band.width;
    lighting->set_emissionRateConst(band.rate);
    lighting->Play(true);
  }
  co_await engine::WaitForSeconds(0.1f);

  SetPartActive(bg.Get(), true);
  if (skNm) {
    skNm->set_text(skill);
    SetPartActive(skNm.Get(), isWestern);
  }
  for (int32_t k = 0; k < kSlots; ++k) {
    toolkit::Label* w = Word(k);
    if (!w) continue;
    const auto at = static_cast<size_t>(k);
    // For a Western name all the single labels are hidden, as skNm carries the text.
    SetPartActive(w, at < n && !isWestern);
    w->set_text(at < n ? chars[at] : std::string());
  }
  // Runs after the labels are switched and filled; the sweep later compares their x positions with
  // the spark's.
  if (grid) grid->Reposition();
  co_await engine::WaitForSeconds(1.5f);
  StartCoroutine(SweepRoutine());
}

engine::Routine EFShowSkill::SweepRoutine() {
  status = 2;
  Ref<engine::Transform> sparkTrans;
  // Forgets the tween of an earlier run, so that the arrival test below cannot mistake it for this
  // one.
  sparkTween_ = {};
  if (spark) {
    spark->Play(true);
    sparkTrans = Ref<engine::Transform>(spark->transform());
    // The spark crosses to the mirror image of its rest position: from (300, 0, 0) it travels to
    // (-300, 0, 0) in half a second.
    if (toolkit::TweenPosition* move = toolkit::TweenPosition::Begin(spark->gameObject(), 0.5f, -SparkRest())) {
      move->ignoreTimeScale = false;
      sparkTween_ = Ref<toolkit::TweenPosition>(move);
    }
  }
  if (bg) {
    if (toolkit::TweenAlpha* fade = toolkit::TweenAlpha::Begin(bg->gameObject(), 0.5f, 0)) fade->ignoreTimeScale = false;
  }
  if (lighting) lighting->Stop(true);
  // Read from the scaled clock, like the tweens above. The labels may all be gone early, as with a
  // Western name, and the wait after the loop still gives the fade and the spark their half
  // second.
  const float start = engine::Time::time();

  for (;;) {
    // Once the spark has arrived, a label it never reached goes all the same.
    const bool arrived = !sparkTween_ || !sparkTween_->enabled() || !sparkTrans;
    const float sparkX = sparkTrans ? sparkTrans->localPosition().x : 0;
    bool left = false;
    for (int32_t k = 0; k < kSlots; ++k) {
      toolkit::Label* w = Word(k);
      if (!w || !w->gameObject()->activeSelf()) continue;
      const float x = w->transform()->localPosition().x;
      // With the spark at x = 20, an own banner hides a label at -50 and keeps one at 80 for now;
      // the other side's banner does the reverse.
      if (arrived || (isOwn ? x <= sparkX : x >= sparkX)) {
        SetPartActive(w, false);
      } else {
        left = true;
      }
    }
    if (!left) break;
    co_await engine::NextFrame{};
  }
  while (engine::Time::time() - start < 0.5f) co_await engine::NextFrame{};

  // Taken out before Dispose, because that switches the banner off and OnDisable clears pending_.
  std::optional<Request> next = std::exchange(pending_, std::nullopt);
  Dispose();  // stops this routine: nothing of it runs past here but the next show
  if (next) Show(next->skill, next->isWestern);
}

void EFShowSkill::Dispose() {
  StopAllCoroutines();
  status = 0;
  // Switching off runs Dispose once more, from the disable; each step repeats
  // harmlessly.
  SetPartActive(this, false);
  if (hit) hit->Stop(true);
  if (flash) ToolkitExtend::ResetToInit(flash.Get(), true);
  for (const Ref<toolkit::Label>& w : words) SetPartActive(w.Get(), false);
  SetPartActive(skNm.Get(), false);
  if (spark) {
    spark->Stop(true);
    // A sweep cut short would carry the spark off its rest when the banner wakes.
    if (sparkTween_) sparkTween_->set_enabled(false);
    // The tween is disabled first, so it cannot move the spark away from its rest again.
    spark->transform()->set_localPosition(SparkRest());
  }
  if (lighting) lighting->Stop(true);
  if (bg) {
    if (Ref<toolkit::TweenAlpha> fade = bg->GetComponent<toolkit::TweenAlpha>()) engine::Destroy(fade.Get());
    // The sweep fades the background to 0; without this reset the next show would have an
    // invisible one.
    bg->set_alpha(1);
    SetPartActive(bg.Get(), false);
  }
}

void EFShowSkill::OnDisable() {
  // A banner switched off from outside forgets its queued name. At the end of a sweep the name has
  // already been moved out, so it survives.
  pending_.reset();
  Dispose();
}

}  // namespace orlith
