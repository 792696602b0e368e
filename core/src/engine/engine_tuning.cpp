// The engine's tuning tables: eleven built-in scales resolved at
// construction, and two buffers for tables installed from a file, the host
// or a tuning master. A new table always goes into the buffer the voices are
// not reading, which then becomes current, so a table in use is never
// overwritten.
#include <cmath>
#include <cstring>

#include "engine/engine.h"
#include "tuning/anamark_tun.h"
#include "tuning/builtin_scales.h"
#include "tuning/scala_tuning.h"

namespace ov {
namespace {

// A NUL-terminated text is scanned for at most 1 MiB + 1 bytes, so an
// over-long text reaches the parser with a length it rejects as too long.
constexpr size_t kMaxScanBytes = (1u << 20) + 1;

size_t textLength(const char* text, int32_t length) {
    if (text == nullptr) return 0;
    if (length >= 0) return static_cast<size_t>(length);
    return strnlen(text, kMaxScanBytes);
}

}  // namespace

void Engine::setTuningTable(const NoteFrequencyTable* table) {
    activeTuningTable_ = table;
    synth_.setTuningTable(table);
}

void Engine::installTuningTable(const NoteFrequencyTable& table) {
    const int32_t next = 1 - fileTuningIndex_;
    fileTuningTables_[next] = table;
    fileTuningIndex_ = next;
    fileTuningLoaded_ = true;
    params_.set(pTuningScale_, 12.0f);
    tuningScaleApplied_ = 12;
    setTuningTable(&fileTuningTables_[next]);
}

void Engine::clearTuning() {
    fileTuningLoaded_ = false;
    params_.set(pTuningScale_, 0.0f);
    tuningScaleApplied_ = 0;
    setTuningTable(nullptr);
}

bool Engine::setTuningFrequencies(const double* noteHz, int32_t count) {
    if (noteHz == nullptr || count != NoteFrequencyTable::kKeys) return false;
    NoteFrequencyTable table;
    for (int32_t k = 0; k < count; ++k) {
        if (!std::isfinite(noteHz[k]) || !(noteHz[k] > 0.0)) return false;
        table.hz[k] = noteHz[k];
    }
    table.isDefault = false;
    table.resolved = true;
    installTuningTable(table);
    return true;
}

bool Engine::loadScl(const char* scale, int32_t scaleLength, const char* keyboardMap, int32_t mapLength) {
    if (scale == nullptr) return false;
    NoteFrequencyTable table;
    TuningResult result{};
    const size_t mapBytes = keyboardMap == nullptr ? 0 : textLength(keyboardMap, mapLength);
    if (!loadScala(scale, textLength(scale, scaleLength), keyboardMap, mapBytes, &table, &result)) return false;
    installTuningTable(table);
    return true;
}

bool Engine::loadTun(const char* text) {
    if (text == nullptr) return false;
    NoteFrequencyTable table;
    TuningResult result{};
    if (!ov::loadTun(text, &table, &result)) return false;
    installTuningTable(table);
    return true;
}

// `tuning_scale`: 0 equal temperament, 1..11 the built-ins, 12 the installed
// table. A choice whose table is missing plays equal temperament.
void Engine::applyTuningScale() {
    const auto selector = static_cast<int32_t>(param(pTuningScale_) + 0.5f);
    if (selector == tuningScaleApplied_) return;
    tuningScaleApplied_ = selector;
    const NoteFrequencyTable* table = nullptr;
    if (selector >= 1 && selector <= kBuiltinScaleCount) {
        if (builtinTuningTables_[selector - 1].resolved) table = &builtinTuningTables_[selector - 1];
    } else if (selector == kBuiltinScaleCount + 1 && fileTuningLoaded_) {
        table = &fileTuningTables_[fileTuningIndex_];
    }
    setTuningTable(table);
}

const char* Engine::tuningName() const {
    if (tuningScaleApplied_ >= 1 && tuningScaleApplied_ <= kBuiltinScaleCount)
        return builtinScaleName(tuningScaleApplied_ - 1);
    if (tuningScaleApplied_ == kBuiltinScaleCount + 1 && fileTuningLoaded_) return "FILE";
    return "12-TET";
}

double Engine::noteToHz(int32_t note) const {
    const int32_t key = note < 0 ? 0 : (note > 127 ? 127 : note);
    if (activeTuningTable_ != nullptr) return activeTuningTable_->hz[key];
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

}  // namespace ov
