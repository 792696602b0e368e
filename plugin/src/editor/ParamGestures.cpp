#include "editor/ParamGestures.h"

#include <algorithm>

void ParamGestures::begin(const juce::String& id) {
    juce::RangedAudioParameter* p = parameters_.getParameter(id);
    if (p == nullptr || std::find(open_.begin(), open_.end(), p) != open_.end()) return;
    open_.push_back(p);
    p->beginChangeGesture();
}

void ParamGestures::end(const juce::String& id) {
    juce::RangedAudioParameter* p = parameters_.getParameter(id);
    const auto at = std::find(open_.begin(), open_.end(), p);
    if (p == nullptr || at == open_.end()) return;
    open_.erase(at);
    p->endChangeGesture();
}

void ParamGestures::endAll() {
    std::vector<juce::RangedAudioParameter*> open;
    open.swap(open_);
    for (juce::RangedAudioParameter* p : open) p->endChangeGesture();
}
