// The plug-in tests see the engine through link-time wrappers (the linker's
// --wrap) of the ov_ functions the processor calls: every call is logged in
// order, with its arguments, and then forwarded to the real engine. A few
// fakes stand in where the real engine cannot show the processor's work yet:
// a render pattern instead of the silent render, a running MTS-ESP master,
// and a slow destroy that exposes read-backs racing a release. The same
// wrappers count allocations and mutex locks on a marked thread.
//
// The log is a fixed array filled with atomics, so logging allocates nothing
// and may run on any thread. Read it only while no block runs.
#pragma once

#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <vector>

#include "ov_api.h"
// The message manager the framework's timers and parameter state need.
#include "support/juce_environment.h"

namespace spy {

enum class Call : uint8_t {
    Create,
    Prepare,
    Destroy,
    SetParam,
    SetTempo,
    SetOutputClip,
    RenderMono,
    RenderStereo,
    NoteOn,
    NoteOff,
    Cc,
    PitchBend,
    ChannelPressure,
    PolyPressure,
    SetRoute,
    ClearRoute,
    SetTuningTable,
    ClearTuning,
};

struct Event {
    Call call{};
    const void* engine = nullptr;
    int32_t a = 0, b = 0, c = 0;  // index / note / slot / count, then the rest in argument order
    float f = 0.0f;               // parameter value or velocity
    double d = 0.0;               // rate, tempo, or the A4 entry of a tuning table
    bool hasInput = false;        // render: an external input was given
    float inputFirst = 0.0f, inputLast = 0.0f;
    bool flushesDenormals = false;  // render: FTZ and DAZ were set
};

// Clears the log, the counters and every fake.
void reset();
std::vector<Event> events();
std::vector<Event> events(Call call);
int count(Call call);
bool isMidiCall(Call call);

// Render writes a pattern instead of calling the engine: sample k of the
// renders since reset() is patternLeft(k) on the left (and mono) channel and
// patternRight(k) on the right.
void setRenderPattern(bool on);
float patternLeft(int64_t k);
float patternRight(int64_t k);

// A running MTS-ESP master publishing this table (null: the real client).
void setMtsMaster(const double* table);

// Slows ov_destroy and ov_mod_snapshot and reports any read-back that
// overlaps or follows the destruction of its engine.
void setWatchEngineLifetimes(bool on);
int lifetimeViolations();

// Counts allocations (operator new, malloc, calloc, realloc) and mutex locks
// made on the calling thread while a scope is alive.
class CountOnThisThread {
public:
    CountOnThisThread();
    ~CountOnThisThread();
    CountOnThisThread(const CountOnThisThread&) = delete;
    CountOnThisThread& operator=(const CountOnThisThread&) = delete;

    // Not counted while alive: the host's own work between calls.
    class Pause {
    public:
        Pause();
        ~Pause();
        Pause(const Pause&) = delete;
        Pause& operator=(const Pause&) = delete;

    private:
        bool was_;
    };
};
long allocations();
long mutexLocks();

}  // namespace spy

