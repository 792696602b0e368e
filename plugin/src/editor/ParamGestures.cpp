#include "editor/ParamGestures.h"

#include <algorithm>
#include <cmath>

namespace {

bool holds(const std::vector<juce::RangedAudioParameter*>& list, const juce::RangedAudioParameter* p) {
    return std::find(list.begin(), list.end(), p) != list.end();
}

// A parameter keeps its value as a float and may hand back a normalised value
// a rounding away from the one it was given (a skewed range's conversions
// there and back), so "the same value" allows that much. A millionth of the
// travel is far below the finest step a control on the page makes.
constexpr float kSameValue = 1.0e-6f;

}  // namespace

void ParamGestures::begin(const juce::String& id) {
    juce::RangedAudioParameter* p = parameters_.getParameter(id);
    if (p == nullptr || holds(waiting_, p) || holds(told_, p)) return;
    waiting_.push_back(p);
}

void ParamGestures::end(const juce::String& id) {
    juce::RangedAudioParameter* p = parameters_.getParameter(id);
    if (p == nullptr) return;
    if (const auto at = std::find(waiting_.begin(), waiting_.end(), p); at != waiting_.end()) {
        waiting_.erase(at);
    } else if (const auto told = std::find(told_.begin(), told_.end(), p); told != told_.end()) {
        told_.erase(told);
        p->endChangeGesture();
    }
}

void ParamGestures::endAll() {
    waiting_.clear();
    std::vector<juce::RangedAudioParameter*> told;
    told.swap(told_);
    for (juce::RangedAudioParameter* p : told) p->endChangeGesture();
}

void ParamGestures::write(juce::RangedAudioParameter& p, float normalised) {
    if (std::abs(p.getValue() - normalised) <= kSameValue) return;
    if (const auto at = std::find(waiting_.begin(), waiting_.end(), &p); at != waiting_.end()) {
        waiting_.erase(at);
        told_.push_back(&p);
        p.beginChangeGesture();
    }
    p.setValueNotifyingHost(normalised);
}
