#include "filters/lowpass_gate.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/clean_state.h"
#include "dsp/tanh_log_cosh_table.h"

namespace ov {
namespace {

// Network capacitors (farads): the output node's C1 (with the load) and the middle node's C2.
constexpr double kC1 = 1e-9;
constexpr double kC2 = 2.2e-10;
constexpr double kLoadPlain = 5e6;
constexpr double kLoadVca = 5000.0;
constexpr double kExtraCapLowpass = 4.7e-9;

// Cell model: two states A and B whose difference sets how fast each relaxes towards the
// drive current. B (the fast, photoconductive part) responds at 1.79e8 x (B - A), A (the slow
// trap state) at 135 x (0.977 - (B - A)): a quick attack and a long, two-stage release.
constexpr double kCellRateB = 1.79e8;
constexpr double kCellRateA = 135.0;
constexpr double kCellGap = 0.977;
constexpr double kCellGapLimit = 0.976999999999023;  // the gap just below 0.977
constexpr int kSteadyStateSteps = 200;
// Conductance weights of the two states, and the cell's series and dark resistances (ohm).
constexpr double kWeightB = 35.0;
constexpr double kWeightA = 4.0;
constexpr double kSeriesOhms = 2.0;
constexpr double kDarkOhms = 1e7;
const double kLnDark = std::log(kDarkOhms);

constexpr double kFullCurrent = 0.001;  // 1 mA at gate 1
constexpr double kCurrentLawSlope = 6.907755278982138;  // ln 1000
constexpr double kMaxGainComp = 3.9810717055349727;  // +12 dB

// The input curve 1.2 tanh(x / 1.2) and its antiderivative.
constexpr double kInputScale = 1.2;
double inputCurveIntegral(double x) { return kInputScale * kInputScale * logCosh(x / kInputScale); }

// A step between inputs below this uses the curve at the midpoint.
constexpr double kAdaaTolerance = 1e-6;

struct CellState {
    double a;
    double b;
};

CellState steadyCell(double current) {
    if (!(current > 0.0)) return {0.0, 0.0};
    double lo = 0.0, hi = kCellGapLimit;
    for (int s = 0; s < kSteadyStateSteps; ++s) {
        const double v = 0.5 * (lo + hi);
        const double h = kCellRateB * v * current / (kCellRateA * (kCellGap - v)) + kCellRateB * v * v - current;
        if (h < 0.0) lo = v;
        else hi = v;
    }
    const double v = 0.5 * (lo + hi);
    const double a = current / (kCellRateA * (kCellGap - v));
    return {a, a + v};
}

// The cell a fully open gate settles at, worked out once at load: most resets settle there (a
// model switch or a twin coming back resets every model of the bank, and a gate that never ran
// stays at 1), and skip the bisection.
const CellState kFullCell = steadyCell(kFullCurrent);

double resistanceOf(const CellState& c) {
    const double s = kWeightB * c.b + kWeightA * c.a;
    if (!(s > 0.0)) return kDarkOhms;
    // The conductive path (series resistance + 1/s) in parallel with the dark resistance.
    const double path = 1.0 / s + kSeriesOhms;
    return path * kDarkOhms / (path + kDarkOhms);
}

// One exact step of dx/dt = I - rate x over t seconds.
double relax(double x, double current, double rate, double t) {
    if (rate * t < 1e-12) return x + current * t;
    const double target = current / rate;
    return std::exp(-rate * t) * (x - target) + target;
}

}  // namespace

double LowpassGate::currentFor(float level) {
    if (!(level > 0.0f)) return 0.0;
    return kFullCurrent * level * std::exp((level - 1.0) * kCurrentLawSlope);
}

void LowpassGate::prepare(const double& sampleRate) {
    sampleRate_ = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : kDefaultRate;
    lnFMin_ = std::log(kCalMinHz);
    lnFMax_ = std::log(kCalMaxFraction * sampleRate_);
    table_ = lpgCalTable(sampleRate_);
    tableValid_ = false;
    applyMode();
    lnRFull_ = std::log(resistanceOf(kFullCell));
    reset();
}

void LowpassGate::reset() {
    node1_ = node2_ = capB_ = 0.0;
    yPrev_ = 0.0;
    xPrev_ = 0.0;
    fPrev_ = 0.0;
    fPrevValid_ = false;
    lastOut_ = 0.0f;
    current_ = currentFor(gate_);
    settleCell();
}

void LowpassGate::applyMode() {
    tableValid_ = false;
    tableRow_ = table_->row(mode_ == kLowpass ? 1 : 0);
    switch (mode_) {
        case kVca: setNetwork(0.0, kLoadVca); break;
        case kLowpass: setNetwork(kExtraCapLowpass, kLoadPlain); break;
        default: setNetwork(0.0, kLoadPlain); break;
    }
}

void LowpassGate::setCutoff(double hz) {
    if (hz != hz) return;
    cutoff_ = std::clamp(hz, 20.0, 20000.0);
    lnCutoff_ = std::log(cutoff_);
}

void LowpassGate::setResonance(float r) {
    if (r == r) resonance_ = std::clamp(r, 0.0f, 4.0f);
}

void LowpassGate::setDrive(float d) {
    if (d == d) drive_ = std::clamp(d, 0.1f, 100.0f);
}

void LowpassGate::setGate(float level) {
    gate_ = level > 1.0f ? 1.0f : (level > 0.0f ? level : 0.0f);  // NaN -> 0
    current_ = currentFor(gate_);
}

void LowpassGate::settleCell() {
    const CellState c = current_ == kFullCurrent ? kFullCell : steadyCell(current_);
    cellA_ = c.a;
    cellB_ = c.b;
    cellAtRest_ = false;
    networkStale_ = true;
    updateResistance();
}

bool LowpassGate::stepCell() {
    // A step is a pure function of the state and the current: at rest it would change nothing.
    if (cellAtRest_ && current_ == restCurrent_) return false;
    const double t = 1.0 / sampleRate_;
    const double gap = std::clamp(cellB_ - cellA_, 0.0, kCellGapLimit);
    const double rateB = kCellRateB * gap;
    const double rateA = kCellRateA * (kCellGap - gap);
    double b = cleanState(relax(cellB_, current_, rateB, t));
    double a = cleanState(relax(cellA_, current_, rateA, t));
    b = std::max(b, 0.0);
    a = std::max(a, 0.0);
    if (b < a) {
        a = b = 0.5 * (a + b);
    } else if (b - a > kCellGap) {
        b = a + kCellGap;
    }
    const bool moved = a != cellA_ || b != cellB_;
    cellAtRest_ = !moved;
    restCurrent_ = current_;
    cellA_ = a;
    cellB_ = b;
    return moved;
}

void LowpassGate::updateResistance() {
    cellR_ = resistanceOf({cellA_, cellB_});
    lnCellR_ = std::log(cellR_);
    const double span = kLnDark - lnRFull_;
    const double delta = span > 1e-9 ? span : 1.0;
    openness_ = std::clamp((kLnDark - lnCellR_) / delta, 0.0, 1.0);
}

void LowpassGate::process(const float* in, float* out) {
    const double rate = sampleRate_;
    const double t = 1.0 / rate;
    if (stepCell()) {
        updateResistance();
        networkStale_ = true;
    }

    // Calibrated resistance of the fully lit cell for the modulated cutoff.
    const double octaves = std::isfinite(in[1]) ? in[1] : 0.0;
    const double key = octaves * std::numbers::ln2 + lnCutoff_;
    const double ra = loadR_;
    if (!tableValid_ || key != cachedLnFc_) {
        const double q = std::clamp(key, lnFMin_, lnFMax_);
        const double p = (q - lnFMin_) / (lnFMax_ - lnFMin_) * (CalTable160x2::kColumns - 1);
        const int i = std::clamp(static_cast<int>(p), 0, CalTable160x2::kColumns - 2);
        const double f = p - i;
        lnRc_ = (1.0 - f) * tableRow_[i] + f * tableRow_[i + 1];
        cachedLnFc_ = key;
        tableValid_ = true;
        const double rc = std::exp(lnRc_);
        // Make up the network's DC loss Ra / (2 Rc + Ra), by at most +12 dB.
        gainComp_ = std::min(kMaxGainComp, (2.0 * rc + ra) / ra);
        networkStale_ = true;
    }
    // The lit cell's resistance scaled onto the calibrated one: fully lit reads exactly Rc.
    if (networkStale_) {
        effR_ = std::exp(lnCellR_ - lnRFull_ + lnRc_);
        networkStale_ = false;
    }
    const double r = effR_;
    outGain_ = gainComp_;

    // Resonance: the extra capacitor is driven from the output through a saturating
    // amplifier; its gain follows the network so the onset sits at the same setting.
    const double cb = capExtra_;
    const double lambda =
        cb != 0.0 ? ((ra + r) * (cb + kC2) + ra * 2e-9) / (ra * cb) * resonance_ * 0.25 * 0.8 : 0.0;
    // Feedback curve 1.2 tanh(y / 1.2), linearised at the previous output.
    const double tau = std::tanh(yPrev_ / kInputScale);
    const double slopeTerm = (1.0 - tau * tau) * lambda;
    const double offsetTerm = (kInputScale * tau - (1.0 - tau * tau) * yPrev_) * lambda;

    // Input curve 1.2 tanh(x / 1.2), first-order antiderivative anti-aliased.
    const double x = std::isfinite(in[0]) ? drive_ * static_cast<double>(in[0]) : 0.0;
    double vin;
    double fx = 0.0;
    bool fComputed = false;
    if (std::fabs(x - xPrev_) > kAdaaTolerance) {
        fx = inputCurveIntegral(x);
        fComputed = true;
        const double fp = fPrevValid_ ? fPrev_ : inputCurveIntegral(xPrev_);
        vin = (fx - fp) / (x - xPrev_);
    } else {
        vin = kInputScale * std::tanh(0.5 * (x + xPrev_) / kInputScale);
    }
    xPrev_ = cleanState(x);
    fPrevValid_ = fComputed && xPrev_ == x;
    fPrev_ = fComputed ? fx : 0.0;

    // Trapezoidal solve of the two nodes: the middle node w1 (C2, plus Cb towards the
    // feedback amplifier) fed through R from the input and from the output node y (C1 with
    // the load Ra). Linear in this sample's unknowns, so y is solved directly.
    const double dt = 0.5 * t;
    const double beta = cb / kC2;
    const double hq = 1.0 / (r * kC2);
    const double fq = 1.0 / (r * kC1);
    const double iq = 1.0 + 2.0 * dt * hq + beta;
    const double j = (slopeTerm * beta + dt * hq) / iq;
    double k = 1.0 + dt * (1.0 / ra + 1.0 / r) / kC1 - dt * fq * j;
    const double bq = ((2.0 * rate * offsetTerm + capB_) * dt * beta + dt * hq * vin + node1_) / iq;
    if (std::fabs(k) < 1e-9) k = k < 0.0 ? -1e-9 : 1e-9;
    const double y = (dt * fq * bq + node2_) / k;
    const double w1 = y * j + bq;
    node1_ = cleanState(2.0 * w1 - node1_);
    node2_ = cleanState(2.0 * y - node2_);
    const double capCurrent = 2.0 * rate * (y * slopeTerm - w1 + offsetTerm) + capB_;
    capB_ = cleanState(capB_ - 2.0 * capCurrent);
    yPrev_ = cleanState(y);

    const float o = static_cast<float>(y * outGain_);
    out[0] = lastOut_ = std::isfinite(o) ? o : 0.0f;
}

void LowpassGate::processRun(const float* audio, const float* offset, float* out, int32_t n) {
    runModelSamples(*this, audio, offset, out, n);
}

}  // namespace ov
