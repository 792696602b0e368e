// ov::Voice: note starts, the note law, portamento, the pitch sum, velocity and gating.
#include <algorithm>
#include <cmath>

#include "voice/mod_matrix.h"
#include "voice/pitch_laws.h"
#include "voice/voice.h"
#include "voice/voice_random.h"

namespace ov {
namespace {

constexpr uint64_t kNoteRandomSalt = 0x517cc1b727220a95ull;
constexpr uint64_t kSourceRandomSalt = 0xbf58476d1ce4e5b9ull;
constexpr int32_t kGlideAlways = 1;
constexpr int32_t kGlideLegato = 2;
constexpr int32_t kGlideRate = 1;
constexpr int32_t kPhaseFree = 1;
constexpr double kMaxPitchDestination = 24.0;  // semitones

// x mod 1 into [0, 1): a negative remainder is raised by 1.
double wrapPhase(double x) {
    if (!std::isfinite(x)) return 0.0;
    double f = std::fmod(x, 1.0);
    if (f < 0.0) f += 1.0;
    return f >= 1.0 ? 0.0 : f;
}

bool stageHeld(int32_t stage) { return stage >= Adsr::kAttack && stage <= Adsr::kSustain; }

}  // namespace

void Voice::noteOn(int32_t note, float velocity, double offset, uint64_t stamp) {
    // The stack gain jumps to its target: a fresh note does not fade in from the last one.
    stackGain_ = stackGainTarget_;
    stackGainStep_ = 0.0f;
    stackGainSnap_ = true;
    refreshSourceMasks();

    ensureProgram();
    compiled_.reset();
    env_[2].reset();
    restoreEnvTimes();
    lfo_[1].reset();
    lfo_[2].reset();

    pitchRandCents_ = randomFromStamp(stamp) * pitchRandAmount_;
    noteRandom_ = randomFromStamp(stamp ^ kNoteRandomSalt);
    randomNoteSource_ = static_cast<float>(randomFromStamp(stamp ^ kSourceRandomSalt));
    applyOscResetSpread();
    glide_.stop();
    duoGlide_.stop();

    stepMapper(note);
    setNote(note, offset);

    // Free-running oscillators keep running "through" the silence: their phase is where a
    // never-stopped oscillator at the new frequency would be now.
    const double clock = clock_ != nullptr ? *clock_ : 0.0;
    for (OscSlot& osc : osc_) {
        if (osc.phaseMode() == kPhaseFree) osc.setPhase(wrapPhase(clock * osc.frequency()));
    }
    if (startPhaseOffset_ != 0.0) {
        for (OscSlot& osc : osc_) osc.setPhase(wrapPhase(osc.phase() + startPhaseOffset_));
    }

    for (int j = 0; j < 3; ++j) {
        double phase = lfoPhase_[j];
        if (lfoPhaseMode_[j] == kPhaseFree) {
            const double rateOctaves = j < 2 ? modDest_[kDestLfo1Rate + j] : 0.0f;
            const double cycles = std::exp2(static_cast<double>(lfoKeyTrack_[j]) * keyFollow_ + rateOctaves) * lfoRateHz_[j] * clock;
            phase = cycles - std::floor(cycles);
            if (lfoPhase_[j] != 0.0f) phase += lfoPhase_[j];
        }
        lfo_[j].setPhase(phase - std::floor(phase));
        lfo_[j].setUpdateCountdown(Lfo::kUpdateSamples);
    }

    velocity_ = velocity;
    noteStamp_ = stamp;
    markStampMoved();
    applyVelocity(velocity);
    gateEnvelopes(false);
    ramp_[0].trigger();
}

void Voice::noteOnLegato(int32_t note, float velocity, double offset, uint64_t stamp) {
    // The voice is sounding: it keeps the stack gain it sounds at, and the gain its new note's
    // share asks for is reached by the manager's 8 ms ramp. Snapping there would step the
    // output (a re-shared unison voice in divide mode moves between 1/sqrt 8 and 1/sqrt 3).
    stackGainSnap_ = false;
    refreshSourceMasks();

    pitchRandCents_ = randomFromStamp(stamp) * pitchRandAmount_;
    noteRandom_ = randomFromStamp(stamp ^ kNoteRandomSalt);
    randomNoteSource_ = static_cast<float>(randomFromStamp(stamp ^ kSourceRandomSalt));
    applyOscResetSpread();

    startGlide(glide_, baseHz_, note, offset, false);
    stepMapper(note);
    setNote(note, offset);
    velocity_ = velocity;
    noteStamp_ = stamp;
    markStampMoved();
    applyVelocity(velocity);
    gateEnvelopes(false);
    ramp_[0].trigger();
}

double Voice::noteHz(int32_t note, double offset) const {
    const int32_t key = note + transpose_;
    double hz;
    if (tuningTable_ != nullptr && tuningTable_->resolved && !tuningTable_->isDefault) {
        hz = tuningTable_->hz[std::clamp(key, 0, NoteFrequencyTable::kKeys - 1)] * std::exp2(offset / 12.0);
    } else {
        hz = 440.0 * std::exp2((key + offset - 69.0) / 12.0);
    }
    if (fineCents_ != 0.0) hz *= std::exp2(fineCents_ / 1200.0);
    return hz;
}

void Voice::setNote(int32_t note, double offset) {
    noteOffset_ = offset;
    note_ = note;
    baseHz_ = noteHz(note, offset);
    updatePitchCurveCents();
    keyFollow_ = static_cast<float>(note + transpose_ - 69) / 12.0f;
    if (!duoActive_) duoKeyFollow_ = keyFollow_;
    updatePitch();
}

void Voice::updatePitchCurveCents() {
    const double octaves = baseHz_ > 0.0 ? std::log2(baseHz_ / 440.0) : 0.0;
    // The detune grows with the distance from A4, with opposite signs above and below it.
    keyCurveCents_ = keyCurveAmount_ == 0.0f || octaves == 0.0 || !std::isfinite(octaves)
                         ? 0.0
                         : -0.25 * keyCurveAmount_ * 1200.0 * octaves;
}

void Voice::startGlide(GlideState& glide, double previousHz, int32_t note, double offset, bool legato) {
    if (!(glideMode_ == kGlideAlways || (glideMode_ == kGlideLegato && legato))) {
        glide.stop();
        return;
    }
    // From the pitch actually sounding, including what is left of a glide in flight.
    const double current = std::exp2(glide.cents / 1200.0) * previousHz;
    const double target = noteHz(note, offset);
    if (current > 0.0 && target > 0.0) {
        const double interval = 1200.0 * std::log2(current / target);
        if (std::isfinite(interval) && interval != 0.0) {
            const double seconds = glideLaw_ == kGlideRate ? std::abs(interval) * glideTime_ / 1200.0 : glideTime_;
            const double steps = seconds * glideRate_;
            if (std::isfinite(steps) && steps > 1.0) {
                glide = {interval, interval, 0.0, 1.0 / steps, true};
                return;
            }
        }
    }
    glide.stop();
}

void Voice::glideToNote(int32_t note, double offset, bool legato) {
    if (duoActive_) {
        startGlide(duoGlide_, duoBaseHz_, note, offset, legato);
    } else {
        duoGlide_.stop();
    }
    duoActive_ = true;
    duoNote_ = note;
    duoBaseHz_ = noteHz(note, offset);
    duoKeyFollow_ = static_cast<float>(transpose_ + note - 69) / 12.0f;
    updatePitch();
}

void Voice::clearDuo() {
    duoActive_ = false;
    duoNote_ = -1;
    duoGlide_.stop();
    duoKeyFollow_ = keyFollow_;
    updatePitch();
}

void Voice::updatePitch() {
    const double bendCents = static_cast<double>(pitchBendRange_) * pitchBend_ * 100.0;
    const int32_t source = masterPitchSource_;
    const double sourceCents = masterPitchDepth_ != 0.0 && source >= 0 && source < kModSourceCount
                                   ? masterPitchDepth_ * 100.0 * sources_[source]
                                   : 0.0;
    const float pitchDest = modDest_[kDestPitch];
    const double pitchCents = pitchDest != 0.0f ? std::clamp(static_cast<double>(pitchDest), -kMaxPitchDestination, kMaxPitchDestination) * 100.0 : 0.0;
    const double shared = bendCents + pitchRandCents_ + mpeCents_ + sourceCents + pitchCents;

    // Each power of two is remembered with its argument: while the analog drift moves every
    // sample, the shared pitch and the laws' amounts mostly stand still. The key and duo
    // pitches are kept as their factors and computed when read.
    PitchPowers& p = pitchPowers_;
    const double mainHz = baseHz_ * p.main((shared + glide_.cents + keyCurveCents_ + sagCents_ + contactCents_) / 1200.0);
    const double secondHz = duoActive_ ? duoBaseHz_ * p.second((shared + duoGlide_.cents) / 1200.0) : mainHz;
    mainHz_ = mainHz;
    secondHz_ = secondHz;
    updateOscillatorPitches();
}

// The oscillator and LFO frequencies from the main and second pitches the last refresh left.
// Every term of those two pitches that moves between refreshes is in the tick's pitch-input
// check, and every setter of another marks the pitch dirty or refreshes it: while the check
// sees only drift or the oscillators' own pitch destinations move, they stand as they are.
void Voice::updateOscillatorPitches() {
    PitchPowers& p = pitchPowers_;
    const double mainHz = mainHz_;
    const double secondHz = secondHz_;
    keyDriftCents_ = oscDriftCents_[0];
    duoDriftCents_ = oscDriftCents_[1];

    if (pitchLawsStale_) planPitchLaws();
    for (int k = 0; k < 4; ++k) {
        const double d = std::clamp(static_cast<double>(modDest_[kDestOsc1Pitch + k]), -kMaxPitchDestination, kMaxPitchDestination);
        // (octave x 12 + semitone) + d + fine / 100 + drift / 100, the fixed terms kept.
        const double semitones = oscTuneSemitones_[k] + d + oscFineSemitones_[k] + oscDriftCents_[k] / 100.0;
        double f = p.osc[k](semitones / 12.0) * (k % 2 == 0 ? mainHz : secondHz);
        oscPreLawHz_[k] = f;
        osc_[k].setFrequency(oscLaw_[k][1].apply(oscLaw_[k][0].apply(f)));
    }

    double key = -1.0;  // keyHz(), taken once a law needs it
    for (int j = 0; j < 3; ++j) {
        Lfo& lfo = lfo_[j];
        double rate = bases_.lfoRateHz[j];
        bool lawInForce = false;
        const bool freqLawOn = j < 2 && lfo.freqLawInUse();
        if ((freqLawOn || lfoTuneLawOn_[j]) && key < 0.0) key = keyHz();
        if (freqLawOn) {
            const Lfo::FreqLaw& law = lfo.freqLaw();
            rate = detuneLaw(law.detuneMode, law.detuneAmount, freqLaw(law.freqMode, law.freqAmount, key, tempoBpm_, &p.lfoFreq[j]),
                             tempoBpm_, &p.lfoDetune[j]);
            lawInForce = true;
        }
        if (lfoTuneLawOn_[j]) {
            rate = lfoLaw_[j].apply(key);
            lawInForce = true;
        }
        lfoRateHz_[j] = rate;
        // A rate that key tracking or a route moves is the tick's: it writes the new base with
        // the modulation (writing the base here would restart the LFO's segment twice).
        if (lawInForce && !modulated(j < 2 ? kDestLfo1Rate + j : kDestLfo3Rate) && lfo.rate() != rate)
            lfo.setRate(rate);  // restarts its 8-sample segment
    }
    pitchDirty_ = false;
}

void Voice::planPitchLaws() {
    for (int k = 0; k < 4; ++k) {
        const OscSlot& osc = osc_[k];
        if (oscTuneLawOn_[k]) {
            oscLaw_[k][0] = tuneLawStep(oscTuneMode_[k], oscTuneAmount_[k], oscTuneFixedHz_[k], tempoBpm_);
            oscLaw_[k][1] = PitchLawStep{};
        } else {
            oscLaw_[k][0] = freqLawStep(osc.freqMode(), osc.freqAmount(), tempoBpm_);
            oscLaw_[k][1] = detuneLawStep(osc.detuneMode(), osc.detuneAmount(), tempoBpm_);
        }
    }
    for (int j = 0; j < 3; ++j) lfoLaw_[j] = tuneLawStep(lfoTuneMode_[j], lfoTuneAmount_[j], lfoTuneFixedHz_[j], tempoBpm_);
    pitchLawsStale_ = false;
}

void Voice::setPitchBend(float bend) {
    pitchBend_ = std::isfinite(bend) ? std::clamp(bend, -1.0f, 1.0f) : 0.0f;
    updatePitch();
}

void Voice::setPitchBendRange(float semitones) {
    pitchBendRange_ = std::isfinite(semitones) ? std::clamp(semitones, 0.0f, 24.0f) : 0.0f;
    updatePitch();
}

void Voice::applyVelocity(float velocity) {
    const float v = velocity;
    for (int i = 0; i < 3; ++i) {
        const float a = velEnvLevel_[i];
        const float gain = a * v + (1.0f - a);
        if (i == 0) env1VelGain_ = gain;
        if (i == 1) env_[1].setGain(gain);
        if (i == 2) env3VelGain_ = gain;
        // Full positive rate amount: velocity 1 runs the stages 4 times faster, velocity 0 4
        // times slower.
        double scale = std::pow(4.0, -2.0 * velEnvRate_[i] * (v - 0.5));
        if (envTimeBend_ > 0.0f) scale *= envTimeBendScale_;
        env_[i].setTimeScale(std::max(scale, 0.05));
    }
    ramp1VelGain_ = velRampLevel_[0] * v + (1.0f - velRampLevel_[0]);
    ramp2VelGain_ = velRampLevel_[1] * v + (1.0f - velRampLevel_[1]);
    velCutoffOctaves_ = v * velCutoffAmount_;
    velCutoff_.setValue(velCutoffOctaves_);
}

void Voice::setVelocityAndGate(float velocity, bool restart) {
    velocity_ = std::isfinite(velocity) ? std::clamp(velocity, 0.0f, 1.0f) : 0.0f;
    applyVelocity(velocity_);
    gateEnvelopes(restart);
    ramp_[0].trigger();
}

void Voice::gateEnvelopes(bool restart) {
    markMaySound();
    for (int i = 0; i < 3; ++i) {
        Adsr& env = env_[i];
        if (envMonoTrigger_[i] && !phraseStart_) {
            // A MONO-triggered envelope joins the leader's envelope in flight instead of
            // starting its own attack.
            if (env.stage() == Adsr::kIdle && envLeader_ != nullptr) env.copyRunningState(envLeader_->env_[i]);
            continue;
        }
        if (!restart) {
            env.gateOn(env.sing(), env.sing());
            env.setFastRelease(false);
        } else {
            // From silence the attack starts at once; a sounding envelope first dips to 0.
            env.retrigger();
        }
    }
}

void Voice::stepMapper(int32_t note) {
    if (mapper_ == nullptr) return;
    const int32_t count = std::clamp(mapper_->count, 1, MapperTable::kCapacity);
    float value;
    if (mapper_->mode == 0) {
        const int32_t i = std::clamp(mapper_->stepIndex, 0, count - 1);
        value = mapper_->values[i];
        mapper_->stepIndex = (i + 1) % count;
    } else if (mapper_->mode == 1) {
        value = note < 0 ? 0.0f : mapper_->values[note % count];
    } else {
        return;  // read continuously by the tick
    }
    mapperValue_ = value;
}

bool Voice::isReleasing() const {
    const int32_t env1 = env_[0].stage();
    if (!linked_) return env1 == Adsr::kRelease;
    bool releasing = env1 == Adsr::kRelease;
    if (stageHeld(env1)) return false;
    for (const Adsr* linkedEnv : linkedEnvs_) {
        if (linkedEnv == nullptr) continue;
        if (stageHeld(linkedEnv->stage())) return false;
        releasing = releasing || linkedEnv->stage() == Adsr::kRelease;
    }
    return releasing;
}

// --- Note-path settings ------------------------------------------------------------------------

void Voice::setTransposeAndFine(int32_t semitones, double cents) {
    transpose_ = semitones;
    fineCents_ = std::isfinite(cents) ? cents : 0.0;
}

void Voice::setGlide(int32_t mode, int32_t law, double seconds) {
    glideMode_ = static_cast<uint16_t>(std::clamp(mode, 0, 2));
    glideLaw_ = static_cast<uint16_t>(law == kGlideRate ? kGlideRate : 0);
    glideTime_ = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0;
}

void Voice::setPitchRandAmount(float cents) {
    pitchRandAmount_ = std::isfinite(cents) ? std::clamp(cents, 0.0f, 50.0f) : 0.0f;
}

void Voice::setMasterPitch(double semitones, int32_t source) {
    masterPitchDepth_ = std::isfinite(semitones) ? semitones : 0.0;
    masterPitchSource_ = source >= 0 && source < kModSourceCount ? source : -1;
    updateMasterPitchRoute();
    pitchDirty_ = true;
}

void Voice::setMpeCents(double cents) {
    mpeCents_ = std::isfinite(cents) ? cents : 0.0;
    pitchDirty_ = true;
}

void Voice::setKeyCurveAmount(float amount) {
    keyCurveAmount_ = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
    updatePitchCurveCents();
    pitchDirty_ = true;
}

void Voice::setSagCents(double cents) {
    sagCents_ = std::isfinite(cents) ? cents : 0.0;
    pitchDirty_ = true;
}

void Voice::setTempo(double bpm) {
    if (!std::isfinite(bpm) || bpm == tempoBpm_) return;
    tempoBpm_ = bpm;
    pitchLawsStale_ = true;
    pitchDirty_ = true;
}

void Voice::setOscTuning(int osc, int32_t octave, int32_t semitone, double fineCents) {
    if (osc < 0 || osc > 3) return;
    oscOctave_[osc] = octave;
    oscSemitone_[osc] = semitone;
    oscFineCents_[osc] = std::isfinite(fineCents) ? fineCents : 0.0;
    oscTuneSemitones_[osc] = octave * 12.0 + semitone;
    oscFineSemitones_[osc] = oscFineCents_[osc] / 100.0;
    pitchDirty_ = true;
}

void Voice::setOscFreqLaw(int osc, int32_t mode, float amount) {
    if (osc < 0 || osc > 3) return;
    osc_[osc].setFreqLaw(mode, amount);
    pitchLawsStale_ = true;
    pitchDirty_ = true;
}

void Voice::setOscDetuneLaw(int osc, int32_t mode, float amount) {
    if (osc < 0 || osc > 3) return;
    osc_[osc].setDetuneLaw(mode, amount);
    pitchLawsStale_ = true;
    pitchDirty_ = true;
}

void Voice::setOscTuneLaw(int osc, int32_t mode, float amount) {
    if (osc < 0 || osc > 3) return;
    oscTuneMode_[osc] = mode;
    oscTuneAmount_[osc] = std::isfinite(amount) ? amount : 0.0f;
    if (mode == 2) oscTuneFixedHz_[osc] = hertzFromAmount(oscTuneAmount_[osc]);
    oscTuneLawOn_[osc] = 1;
    pitchLawsStale_ = true;
    pitchDirty_ = true;
}

void Voice::setOscTuneLawOn(int osc, bool on) {
    if (osc < 0 || osc > 3) return;
    oscTuneLawOn_[osc] = on ? 1 : 0;
    pitchLawsStale_ = true;
    pitchDirty_ = true;
}

void Voice::setLfoPhaseMode(int lfo, int32_t mode) {
    if (lfo < 0 || lfo > 2) return;
    lfoPhaseMode_[lfo] = mode == kPhaseFree ? kPhaseFree : 0;
}

void Voice::setLfoPhase(int lfo, float phase) {
    if (lfo < 0 || lfo > 2) return;
    lfoPhase_[lfo] = std::isfinite(phase) ? std::clamp(phase, 0.0f, 1.0f) : 0.0f;
}

void Voice::setLfoKeyTrack(int lfo, float octaves) {
    if (lfo < 0 || lfo > 2) return;
    lfoKeyTrack_[lfo] = std::isfinite(octaves) ? octaves : 0.0f;
    updateLfoKeyTrackMask();
}

void Voice::setEnvMonoTrigger(int env, bool mono) {
    if (env < 0 || env > 2) return;
    envMonoTrigger_[env] = mono ? 1 : 0;
}

void Voice::setVelocityRampAmount(int ramp, float amount) {
    if (ramp < 0 || ramp > 1) return;
    velRampLevel_[ramp] = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
}

void Voice::setVelocityCutoff(float octaves) { velCutoffAmount_ = std::isfinite(octaves) ? octaves : 0.0f; }

void Voice::setEnvTimeBend(float amount) {
    envTimeBend_ = std::isfinite(amount) ? std::clamp(amount, 0.0f, 1.0f) : 0.0f;
    envTimeBendScale_ = 1.0f + 2.0f * envTimeBend_;
}

void Voice::setOscResetUs(double microseconds) {
    oscResetUs_ = std::isfinite(microseconds) ? microseconds : 0.0;
    applyOscResetSpread();
}

}  // namespace ov
