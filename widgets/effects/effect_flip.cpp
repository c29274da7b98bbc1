/*
 * Defines the reflected form of the flip enum, pairing each of its six values with the name it
 * goes by.
 */
#include "widgets/effects/effect_flip.h"

namespace orlith {

ENGINE_DEFINE_ENUM(UIEffectFlip, "Orlith.UIEffectFlip", "Orlith.Widgets", {"Nothing", UIEffectFlip::Nothing},
                   {"Left", UIEffectFlip::Left}, {"Right", UIEffectFlip::Right},
                   {"Horizontally", UIEffectFlip::Horizontally}, {"Vertically", UIEffectFlip::Vertically},
                   {"Both", UIEffectFlip::Both})

}  // namespace orlith
