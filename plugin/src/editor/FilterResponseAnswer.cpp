#include "editor/FilterResponseAnswer.h"

#include "editor/PageScripts.h"
#include "ov_api.h"

#include <memory>

juce::var filterResponseAnswer(int slot, const float* db, int points, int measured, const float* status,
                               int statusCount) {
    auto answer = std::make_unique<juce::DynamicObject>();
    answer->setProperty("slot", slot);
    if (db != nullptr && points >= 2 && measured == points) {
        answer->setProperty("db", pagescript::numberArray(db, points));
        answer->setProperty("loHz", ov_filter_response_freq(0, points));
        answer->setProperty("hiHz", ov_filter_response_freq(points - 1, points));
    }
    // The record's first value is its own length; compared as the engine wrote it (a float),
    // so a NaN or a fraction never passes.
    if (status != nullptr && statusCount > 0 && status[0] == static_cast<float>(statusCount))
        answer->setProperty("status", pagescript::numberArray(status, statusCount));
    return juce::var(answer.release());
}
