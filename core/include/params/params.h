// The engine's parameter registry: every control of the instrument as a float
// with a fixed range, default, unit and optional labels, addressed by index.
//
// Values are written on the audio thread and may be read on the message thread
// (JSON export, filter-response probe); every value access is a relaxed 32-bit
// atomic, so readers see either the old or the new float, never a torn one.
// The set stamps are read there too and are relaxed 64-bit atomics the same way.
// After the declaration pass nothing here allocates: get/set are O(1).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// Params and ParamDef live at global scope, beside the param_choices label
// lists; everything else of the engine is in namespace ov.

// Descriptor of one parameter. All strings are static (literals or entries of
// the engine's intern pool); the registry never owns them.
namespace params_atomic {

// Values are read on the message thread while the audio thread writes them;
// relaxed 32-bit atomics keep each read whole without any lock or fence.
inline float loadRelaxed(const float& v) { return std::atomic_ref<const float>(v).load(std::memory_order_relaxed); }
inline void storeRelaxed(float& v, float x) { std::atomic_ref<float>(v).store(x, std::memory_order_relaxed); }

// Set stamps are read there too (the filter-response probe picks the filter's
// tier by the order in which the quality choices were set): relaxed 64-bit
// atomics, a plain load and store on the targets we build for.
inline uint64_t loadRelaxed(const uint64_t& v) { return std::atomic_ref<const uint64_t>(v).load(std::memory_order_relaxed); }
inline void storeRelaxed(uint64_t& v, uint64_t x) { std::atomic_ref<uint64_t>(v).store(x, std::memory_order_relaxed); }

}  // namespace params_atomic

struct ParamDef {
    const char* id = "";
    const char* name = "";
    float min = 0.0f;
    float max = 0.0f;
    float def = 0.0f;
    const char* unit = "";
    const char* const* choices = nullptr;
    int32_t choiceCount = 0;
    const char* const* marks = nullptr;
    int32_t markCount = 0;
};

class Params {
public:
    // Appends a copy of d (swapping min/max in d first when reversed) and
    // returns its index. The initial value is the default clamped to the range.
    int32_t add(ParamDef& d);

    // A selector: min 0, max N-1, no unit, the given labels.
    template <int N>
    int32_t addChoice(const char* id, const char* name, float def, const char* const (&labels)[N]) {
        ParamDef d;
        d.id = id;
        d.name = name;
        d.min = 0.0f;
        d.max = static_cast<float>(N - 1);
        d.def = def;
        d.choices = labels;
        d.choiceCount = N;
        return add(d);
    }

    // A continuous parameter whose whole-number positions have names.
    template <int N>
    int32_t addMarked(const char* id, const char* name, float min, float max, float def, const char* unit,
                      const char* const (&marks)[N]) {
        ParamDef d;
        d.id = id;
        d.name = name;
        d.min = min;
        d.max = max;
        d.def = def;
        d.unit = unit;
        d.marks = marks;
        d.markCount = N;
        return add(d);
    }

    // Value of parameter i; 0 for an index out of range. Inline: the pull reads a few hundred
    // values per voice.
    float get(int32_t i) const {
        if (!isValidIndex(i)) return 0.0f;
        return params_atomic::loadRelaxed(values_[static_cast<size_t>(i)]);
    }

    // Clamps x into the range and stores it. Out-of-range indices and values
    // that are not numbers are ignored entirely (no counter moves). Otherwise
    // the set counter and the parameter's stamp advance, and the change
    // counter advances when the stored bit pattern changes.
    void set(int32_t i, float x);

    bool isValidIndex(int32_t i) const { return i >= 0 && i < count(); }
    int32_t count() const { return static_cast<int32_t>(specs_.size()); }

    // Descriptor of index i, or a static empty descriptor when out of range.
    const ParamDef& spec(int32_t i) const;

    // Set counter value at the last accepted set of parameter i; 0 = never set.
    uint64_t stamp(int32_t i) const;
    uint64_t setCounter() const { return setCounter_; }
    uint64_t changeCounter() const { return changeCounter_; }

    // The registry as one JSON array (see params_json.cpp).
    std::string toJson() const;

private:
    std::vector<ParamDef> specs_;
    std::vector<float> values_;
    std::vector<uint64_t> stamps_;
    uint64_t setCounter_ = 0;
    uint64_t changeCounter_ = 0;
};

// Appends the JSON escape of a label (quotes, backslashes, control bytes).
void appendEscapedLabel(std::string& out, const char* label);

