// platform/engine/light.h
#pragma once
// Light: a switchable source with an intensity, as data (nothing here is lit; effects
// fade a light by its intensity). Main thread only.

#include "platform/engine/behaviour.h"

namespace engine {

class Light final : public Behaviour {
  ENGINE_OBJECT(Light, Behaviour)

 public:
  Light() = default;
  // 1 unless set; a negative value counts as 0.
  float intensity() const { return intensity_; }
  void set_intensity(float value) { intensity_ = value < 0 ? 0 : value; }

 private:
  float intensity_ = 1;
};

}  // namespace engine
