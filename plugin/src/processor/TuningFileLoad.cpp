// The processor's tuning-file load, on the message thread: the text is
// parsed and resolved in a temporary engine at 44100 Hz, never on the audio
// thread; the live engine receives only the 128 frequencies, through the
// tuning hand-over. The parser's message is not passed on.
#include "processor/PluginProcessor.h"

#include <array>
#include <memory>
#include <string>

OrvaneAudioProcessor::TuningLoad OrvaneAudioProcessor::loadTuningFile(bool isScala, const juce::String& text,
                                                                      const juce::String& mapText) {
    TuningLoad result;
    if (text.isEmpty()) return result;
    std::unique_ptr<OvEngine, void (*)(OvEngine*)> engine(ov_create(44100.0), ov_destroy);
    if (engine == nullptr) return result;
    const std::string scale = text.toStdString();
    const std::string map = mapText.toStdString();
    const bool parsed =
        isScala ? ov_load_scl(engine.get(), scale.c_str(), static_cast<int32_t>(scale.size()),
                              map.empty() ? nullptr : map.c_str(), static_cast<int32_t>(map.size())) != 0
                : ov_load_tun(engine.get(), scale.c_str()) != 0;
    if (!parsed) return result;
    std::array<double, 128> noteHz{};
    for (int n = 0; n < 128; ++n) noteHz[static_cast<size_t>(n)] = ov_note_to_hz(engine.get(), n);
    handOverTuningTable(noteHz.data());
    result.ok = true;
    result.name = juce::String::fromUTF8(ov_tuning_name(engine.get()));
    return result;
}
