#include "fx/cabinet/cabinet_sections.h"

#include <algorithm>
#include <cmath>

#include "dsp/constants.h"

namespace ov {
namespace {

// 115 Hz over the reference baffle (29.5 inches) in metres: the upper corner of the baffle step.
constexpr double kReferenceBaffleStepHz = 153.47657813959697;

}  // namespace

void CabinetSections::append(SectionType type, double freqHz, double q, double gainDb) {
    if (count >= kMaxSections) return;
    sections[count++] = {type, freqHz, q, gainDb};
}

CabinetSections buildCabinetSections(const CabinetSpec& spec, double ratio, bool offAxis) {
    const double r = std::max(ratio, 1e-6);
    CabinetSections out;
    auto add = [&](SectionType type, double hz, double q, double gainDb) { out.append(type, hz / r, q, gainDb); };

    // The enclosure sets the low end: a sealed box raises the driver's resonance and Q by
    // sqrt(Vas / Vb + 1), a port gives a fourth-order Butterworth high-pass at its tuning, an
    // open back the bare driver plus the front-to-back cancellation below the path's wavelength.
    switch (spec.enclosure) {
        case Ported:
            add(SectionType::Highpass, spec.portHz, 0.5411961, 0.0);
            add(SectionType::Highpass, spec.portHz, 1.306563, 0.0);
            break;
        case OpenBack:
            add(SectionType::Highpass, spec.fsHz, spec.qts, 0.0);
            add(SectionType::OnePoleHighpass, kSpeedOfSound / (2.0 * std::max(spec.openDepthM, 0.05)), 0.0, 0.0);
            break;
        default: {
            const double k = std::sqrt(spec.vasL / std::max(spec.boxL, 1e-6) + 1.0);
            add(SectionType::Highpass, k * spec.fsHz, k * spec.qts, 0.0);
            break;
        }
    }
    if (spec.boxDb != 0.0) add(SectionType::Peak, spec.boxHz, spec.boxQ, spec.boxDb);
    // The baffle step: a narrower baffle than the reference loses its low mids earlier.
    if (std::fabs(spec.baffleIn - kReferenceBaffleIn) > 1e-9) {
        add(SectionType::LowShelf, 115.0 / std::max(spec.baffleIn * kMetresPerInch, 0.05), 0.707, -4.5);
        add(SectionType::LowShelf, kReferenceBaffleStepHz, 0.707, 4.5);
    }
    // The cone: a is the frequency whose wavelength is the cone's diameter.
    const double a = kSpeedOfSound / (std::max(spec.coneIn, 1.0) * kMetresPerInch);
    add(SectionType::Peak, a * 0.6220408163265305, spec.dipQ, spec.dipDb);
    add(SectionType::Peak, a * 1.9549854227405246, spec.mode1Q, spec.mode1Db);
    add(SectionType::Peak, a * 3.3767930029154516, spec.mode2Q, spec.mode2Db);
    add(SectionType::Lowpass, a * 4.620874635568512 * spec.hfScale, 0.707, 0.0);
    // A driver heard off its axis beams: its top falls away above a.
    if (offAxis) add(SectionType::OnePoleLowpass, a, 0.0, 0.0);
    return out;
}

CabinetSections buildVoicedSections(double ratio) {
    const double r = std::max(ratio, 1e-6);
    CabinetSections out;
    out.append(SectionType::Highpass, 90.0 / r, 0.707, 0.0);
    out.append(SectionType::Peak, 120.0 / r, 1.2, 4.0);
    out.append(SectionType::Peak, 700.0 / r, 0.9, -2.0);
    out.append(SectionType::Peak, 2200.0 / r, 3.0, 6.0);
    out.append(SectionType::Peak, 3800.0 / r, 2.5, 3.0);
    out.append(SectionType::Lowpass, 5200.0 / r, 0.707, 0.0);
    return out;
}

}  // namespace ov
