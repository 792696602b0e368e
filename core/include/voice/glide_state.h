#pragma once
// ov::GlideState: one portamento of a voice (the main pitch or the second, DUO pitch). The
// offset `cents` starts at the interval from the pitch that was sounding to the new note and
// falls linearly to 0 as `progress` runs from 0 to 1 by `step` per sample: linear in cents,
// exponential in Hz. Idle: {0, 0, 1, 0, false}. Plain data; the voice starts it, its tick
// advances it.
namespace ov {

struct GlideState {
    double cents = 0.0;       // current offset from the target pitch
    double startCents = 0.0;  // the offset the glide started from
    double progress = 1.0;    // 0..1; 1 = finished
    double step = 0.0;        // progress per sample
    bool active = false;

    void stop() { *this = GlideState{}; }
};

}  // namespace ov
