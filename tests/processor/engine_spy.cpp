/*
 * Takes calls meant for the engine, the MTS-ESP client, the allocator and the mutex, records or
 * counts them, and passes them on unless a fake answers instead. The wrappers at the end do the
 * work on the state at the top, and the spy functions between them let a test set switches and
 * read results. Switches are read at each call, so a change takes effect with the next one. Apart
 * from the per-thread counting flag this state belongs to the whole program, so a test starts with
 * reset() or it sees the events of the one before.
 */
#include "engine_spy.h"

#include <pthread.h>
#include <xmmintrin.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "processor/MtsEspClient.h"
#include "support/allocation_counter.h"

namespace spy {
namespace {

constexpr size_t kCapacity = 1 << 16;
std::array<Event, kCapacity> gLog;
std::atomic<size_t> gLogged{0};
// Indexed by the value of Call, so that enum must stay within 32 entries.
std::atomic<int> gCounts[32];

std::atomic<bool> gPattern{false};
std::atomic<int64_t> gPatternSample{0};
// Only the pointer is kept: the table must outlive its use, until reset() or
// setMtsMaster(nullptr).
std::atomic<const double*> gMaster{nullptr};

std::atomic<bool> gWatch{false};
std::atomic<const void*> gDying{nullptr};
constexpr size_t kDeadSlots = 256;
// Addresses of engines destroyed while the watch was on, used as a ring: after 256 of them, entry
// 256 % 256 = 0 is overwritten and the oldest is forgotten.
std::array<std::atomic<const void*>, kDeadSlots> gDead{};
std::atomic<size_t> gDeadNext{0};
std::atomic<int> gViolations{0};

thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};
std::atomic<long> gLocks{0};

// The fetch_add gives each caller a slot of its own, so threads logging together never write the
// same one. Past kCapacity the event is dropped but still counted, so count() can exceed the size
// of events().
void log(const Event& e) {
    gCounts[static_cast<int>(e.call)].fetch_add(1, std::memory_order_relaxed);
    const size_t at = gLogged.fetch_add(1, std::memory_order_acq_rel);
    if (at < kCapacity) gLog[at] = e;
}

Event make(Call call, const void* engine, int32_t a = 0, int32_t b = 0, int32_t c = 0) {
    Event e;
    e.call = call;
    e.engine = engine;
    e.a = a;
    e.b = b;
    e.c = c;
    return e;
}

// Reads the control register of the calling thread, so it must run on the thread that renders.
// Both bits have to be set; one alone gives false.
bool denormalsFlushed() {
    constexpr unsigned kFtz = 0x8000, kDaz = 0x0040;
    return (_mm_getcsr() & (kFtz | kDaz)) == (kFtz | kDaz);
}

// Called before the render, so the input samples are noted before any output is written, even
// where both share a buffer. With no input or n of 0 the two sample fields stay 0.
Event renderEvent(Call call, OvEngine* e, const float* input, int32_t n) {
    Event ev = make(call, e, n);
    ev.hasInput = input != nullptr;
    if (input != nullptr && n > 0) {
        ev.inputFirst = input[0];
        ev.inputLast = input[n - 1];
    }
    ev.flushesDenormals = denormalsFlushed();
    return ev;
}

void writePattern(float* left, float* right, int32_t n) {
    // Claims the next n sample numbers, so the pattern runs on across blocks: two blocks of 512
    // get 0 to 511 and 512 to 1023.
    const int64_t start = gPatternSample.fetch_add(n);
    for (int32_t i = 0; i < n; ++i) {
        left[i] = patternLeft(start + i);
        if (right != nullptr) right[i] = patternRight(start + i);
    }
}

// Compares addresses without touching the engine, so a freed pointer may be passed. Null must be
// ruled out by the caller, since empty slots hold null and would match.
bool isDead(const void* e) {
    if (e == gDying.load()) return true;
    for (const auto& d : gDead)
        if (d.load() == e) return true;
    return false;
}

}  // namespace

void reset() {
    // The old events stay in gLog; a zero count is enough to hide them.
    gLogged.store(0);
    for (auto& c : gCounts) c.store(0);
    gPattern.store(false);
    gPatternSample.store(0);
    gMaster.store(nullptr);
    gWatch.store(false);
    gViolations.store(0);
    for (auto& d : gDead) d.store(nullptr);
}

std::vector<Event> events() {
    // gLogged keeps growing once the log is full, so it is capped before it is used as a length.
    const size_t n = std::min(gLogged.load(), kCapacity);
    return std::vector<Event>(gLog.begin(), gLog.begin() + static_cast<std::ptrdiff_t>(n));
}

std::vector<Event> events(Call call) {
    std::vector<Event> out;
    for (const Event& e : events())
        if (e.call == call) out.push_back(e);
    return out;
}

int count(Call call) { return gCounts[static_cast<int>(call)].load(); }

bool isMidiCall(Call c) {
    return c == Call::NoteOn || c == Call::NoteOff || c == Call::Cc || c == Call::PitchBend ||
           c == Call::ChannelPressure || c == Call::PolyPressure;
}

// Does not restart the sample number: switched off and on again, the pattern continues where it
// stopped. Only reset() takes it back to 0.
void setRenderPattern(bool on) { gPattern.store(on); }
// Left runs from 0 to 0.999 and right from -0.5 to -0.999, so the sign alone shows swapped
// channels. At k = 1234 they are 0.234 and -0.734.
float patternLeft(int64_t k) { return static_cast<float>(k % 1000) / 1000.0f; }
float patternRight(int64_t k) { return -0.5f - static_cast<float>(k % 500) / 1000.0f; }

void setMtsMaster(const double* table) { gMaster.store(table); }

void setWatchEngineLifetimes(bool on) { gWatch.store(on); }
int lifetimeViolations() { return gViolations.load(); }

// Zeroes both totals, which stay readable after the scope ends. Scopes are not for nesting: an
// inner one would restart the totals and its end would stop the outer one's counting. Pause is the
// one that nests.
CountOnThisThread::CountOnThisThread() {
    gAllocations.store(0);
    gLocks.store(0);
    tCounting = true;
}
CountOnThisThread::~CountOnThisThread() { tCounting = false; }
CountOnThisThread::Pause::Pause() : was_(tCounting) { tCounting = false; }
// Puts back what it found, so a pause inside a pause, or on a thread that was not counting, does
// not switch counting on.
CountOnThisThread::Pause::~Pause() { tCounting = was_; }
long allocations() { return gAllocations.load(); }
long mutexLocks() { return gLocks.load(); }

}  // namespace spy

using spy::Call;

extern "C" {

// The linker's --wrap matches plain symbol names, hence C linkage. These declarations are written
// by hand, so each must be kept in step with the function it stands for.
OvEngine* __real_ov_create(double);
void __real_ov_prepare(OvEngine*, double);
void __real_ov_destroy(OvEngine*);
void __real_ov_set_param(OvEngine*, int32_t, float);
void __real_ov_set_tempo(OvEngine*, double);
void __real_ov_set_output_clip(OvEngine*, int32_t);
void __real_ov_render_io(OvEngine*, const float*, float*, int32_t);
void __real_ov_render_io_stereo(OvEngine*, const float*, float*, float*, int32_t);
int32_t __real_ov_last_render_silent(OvEngine*);
void __real_ov_note_on(OvEngine*, int32_t, float, int32_t);
void __real_ov_note_off(OvEngine*, int32_t, int32_t);
int32_t __real_ov_midi_cc(OvEngine*, int32_t, int32_t, int32_t);
void __real_ov_midi_pitch_bend(OvEngine*, int32_t, int32_t);
void __real_ov_midi_channel_pressure(OvEngine*, int32_t, int32_t);
void __real_ov_midi_poly_pressure(OvEngine*, int32_t, int32_t, int32_t);
bool __real_ov_set_mod_route(OvEngine*, int32_t, int32_t, int32_t);
void __real_ov_clear_mod_route(OvEngine*, int32_t);
int32_t __real_ov_set_tuning_table(OvEngine*, const double*, int32_t);
void __real_ov_clear_tuning(OvEngine*);
int32_t __real_ov_mod_snapshot(OvEngine*, float*, int32_t);
bool __real_mtsClientHasMaster(const MtsClient*);
double __real_mtsClientNoteToHz(MtsClient*, int, int);
void* __real_malloc(size_t);
void* __real_calloc(size_t, size_t);
void* __real_realloc(void*, size_t);
void* __real_aligned_alloc(size_t, size_t);
int __real_pthread_mutex_lock(pthread_mutex_t*);

OvEngine* __wrap_ov_create(double rate) {
    // Runs before the logging, unlike the other logged calls, because the event needs the new
    // engine's address.
    OvEngine* e = __real_ov_create(rate);
    for (auto& d : spy::gDead) {
        // Set afresh for each slot, because a failed exchange overwrites it with the slot's
        // content. Without this clearing, an engine given a recycled address would count as dead.
        const void* expected = e;
        d.compare_exchange_strong(expected, nullptr);  // the address is alive again
    }
    spy::Event ev = spy::make(Call::Create, e);
    ev.d = rate;
    spy::log(ev);
    return e;
}

void __wrap_ov_prepare(OvEngine* e, double rate) {
    spy::Event ev = spy::make(Call::Prepare, e);
    ev.d = rate;
    spy::log(ev);
    __real_ov_prepare(e, rate);
}

void __wrap_ov_destroy(OvEngine* e) {
    spy::log(spy::make(Call::Destroy, e));
    if (spy::gWatch.load() && e != nullptr) {
        // Marked before the pause, so a read-back arriving in those 300 microseconds, while the
        // engine still exists, is noticed.
        spy::gDying.store(e);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        __real_ov_destroy(e);
        // Stored before gDying is cleared. isDead() looks at gDying first and the slots second, so
        // there is no moment between the two in which the engine seems alive.
        spy::gDead[spy::gDeadNext.fetch_add(1) % spy::kDeadSlots].store(e);
        spy::gDying.store(nullptr);
        return;
    }
    __real_ov_destroy(e);
}

void __wrap_ov_set_param(OvEngine* e, int32_t index, float value) {
    spy::Event ev = spy::make(Call::SetParam, e, index);
    ev.f = value;
    spy::log(ev);
    __real_ov_set_param(e, index, value);
}

void __wrap_ov_set_tempo(OvEngine* e, double bpm) {
    spy::Event ev = spy::make(Call::SetTempo, e);
    ev.d = bpm;
    spy::log(ev);
    __real_ov_set_tempo(e, bpm);
}

void __wrap_ov_set_output_clip(OvEngine* e, int32_t on) {
    spy::log(spy::make(Call::SetOutputClip, e, on));
    __real_ov_set_output_clip(e, on);
}

void __wrap_ov_render_io(OvEngine* e, const float* input, float* out, int32_t n) {
    spy::log(spy::renderEvent(Call::RenderMono, e, input, n));
    // With the pattern on, the engine does not render at all, although notes and parameters still
    // reach it.
    if (spy::gPattern.load())
        spy::writePattern(out, nullptr, n);
    else
        __real_ov_render_io(e, input, out, n);
}

void __wrap_ov_render_io_stereo(OvEngine* e, const float* input, float* left, float* right, int32_t n) {
    spy::log(spy::renderEvent(Call::RenderStereo, e, input, n));
    if (spy::gPattern.load())
        spy::writePattern(left, right, n);
    else
        __real_ov_render_io_stereo(e, input, left, right, n);
}

// A pattern written in place of the engine's render is never a silent block.
int32_t __wrap_ov_last_render_silent(OvEngine* e) {
    return spy::gPattern.load() ? 0 : __real_ov_last_render_silent(e);
}

void __wrap_ov_note_on(OvEngine* e, int32_t note, float velocity, int32_t channel) {
    spy::Event ev = spy::make(Call::NoteOn, e, note, channel);
    ev.f = velocity;
    spy::log(ev);
    __real_ov_note_on(e, note, velocity, channel);
}

void __wrap_ov_note_off(OvEngine* e, int32_t note, int32_t channel) {
    spy::log(spy::make(Call::NoteOff, e, note, channel));
    __real_ov_note_off(e, note, channel);
}

int32_t __wrap_ov_midi_cc(OvEngine* e, int32_t channel, int32_t controller, int32_t value) {
    spy::log(spy::make(Call::Cc, e, channel, controller, value));
    return __real_ov_midi_cc(e, channel, controller, value);
}

void __wrap_ov_midi_pitch_bend(OvEngine* e, int32_t channel, int32_t value) {
    spy::log(spy::make(Call::PitchBend, e, channel, value));
    __real_ov_midi_pitch_bend(e, channel, value);
}

void __wrap_ov_midi_channel_pressure(OvEngine* e, int32_t channel, int32_t value) {
    spy::log(spy::make(Call::ChannelPressure, e, channel, value));
    __real_ov_midi_channel_pressure(e, channel, value);
}

void __wrap_ov_midi_poly_pressure(OvEngine* e, int32_t channel, int32_t note, int32_t value) {
    spy::log(spy::make(Call::PolyPressure, e, channel, note, value));
    __real_ov_midi_poly_pressure(e, channel, note, value);
}

bool __wrap_ov_set_mod_route(OvEngine* e, int32_t slot, int32_t source, int32_t destination) {
    spy::log(spy::make(Call::SetRoute, e, slot, source, destination));
    return __real_ov_set_mod_route(e, slot, source, destination);
}

void __wrap_ov_clear_mod_route(OvEngine* e, int32_t slot) {
    spy::log(spy::make(Call::ClearRoute, e, slot));
    __real_ov_clear_mod_route(e, slot);
}

int32_t __wrap_ov_set_tuning_table(OvEngine* e, const double* hz, int32_t count) {
    spy::Event ev = spy::make(Call::SetTuningTable, e, count);
    // Index 69 exists only from a count of 70 on; a shorter or null table logs 0.
    ev.d = hz != nullptr && count > 69 ? hz[69] : 0.0;
    spy::log(ev);
    return __real_ov_set_tuning_table(e, hz, count);
}

void __wrap_ov_clear_tuning(OvEngine* e) {
    spy::log(spy::make(Call::ClearTuning, e));
    __real_ov_clear_tuning(e);
}

int32_t __wrap_ov_mod_snapshot(OvEngine* e, float* out, int32_t capacity) {
    if (!spy::gWatch.load()) return __real_ov_mod_snapshot(e, out, capacity);
    // Checked on both sides of the read: the first finds an engine already going, the second one
    // whose destruction began meanwhile. The pause between widens that window. A single read-back
    // can add two violations, so only zero or not zero is meaningful.
    if (e != nullptr && spy::isDead(e)) spy::gViolations.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    const int32_t n = __real_ov_mod_snapshot(e, out, capacity);
    if (e != nullptr && spy::isDead(e)) spy::gViolations.fetch_add(1);
    return n;
}

bool __wrap_mtsClientHasMaster(const MtsClient* client) {
    // The fake master is seen only through a client that is not null.
    return spy::gMaster.load() != nullptr ? client != nullptr : __real_mtsClientHasMaster(client);
}

double __wrap_mtsClientNoteToHz(MtsClient* client, int key, int channel) {
    const double* master = spy::gMaster.load();
    // The mask keeps the index within 0 to 127, so the table needs 128 entries; key 128 reads
    // entry 0. The channel plays no part here.
    return master != nullptr ? master[key & 127] : __real_mtsClientNoteToHz(client, key, channel);
}

void* __wrap_malloc(size_t n) {
    // Counted before the attempt, so a failed allocation counts too. Nothing here may allocate, or
    // the wrapper would call itself.
    if (spy::tCounting) spy::gAllocations.fetch_add(1);
    return __real_malloc(n);
}

void* __wrap_calloc(size_t n, size_t size) {
    if (spy::tCounting) spy::gAllocations.fetch_add(1);
    return __real_calloc(n, size);
}

void* __wrap_realloc(void* p, size_t n) {
    // One count per call, even if the block is resized in place.
    if (spy::tCounting) spy::gAllocations.fetch_add(1);
    return __real_realloc(p, n);
}

void* __wrap_aligned_alloc(size_t alignment, size_t n) {
    if (spy::tCounting) spy::gAllocations.fetch_add(1);
    return __real_aligned_alloc(alignment, n);
}

int __wrap_pthread_mutex_lock(pthread_mutex_t* m) {
    // Counts requests for the lock, whether or not the thread has to wait.
    if (spy::tCounting) spy::gLocks.fetch_add(1);
    return __real_pthread_mutex_lock(m);
}

}  // extern "C"

// The global allocation functions are the shared counter's (tests/support), replaced
// for the whole program; they reach the allocator through malloc and aligned_alloc,
// which the wrappers above count. The counter is named here so that its file is always
// linked: a sanitizer runtime placed first on the link line defines operator new as
// well, and the linker would then take nothing from the counter's library, leaving
// every new and delete uncounted.
[[gnu::used]] static std::size_t (*const linkTheSharedCounter)() = &ovtest::allocationCount;
