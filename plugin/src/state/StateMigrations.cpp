/*
 * Rewrites the route table and the parsed parameter elements of older documents so that the
 * current reader can take them like a current save. Two entry points, one for routes and one for
 * parameters, each run a sequence of steps gated by version, and a document passes through the
 * steps whose bound lies above its own version. Both work on the same node tree, since a migrated
 * route keeps its depth in a parameter element. Old selectors that become routes are set to zero
 * rather than removed, so the same modulation is not described twice.
 */
#include "state/StateMigrations.h"

#include "voice/mod_routing.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace pluginstate {
namespace {

constexpr double kCvDepth = 15.0;
constexpr double kRouteDepthLimit = 15.0;

// Version 1 stored the output volume as a gain of 0.199526 (-14 dB) per unit.
constexpr double kOldVolumeUnit = 0.199526;
constexpr double kVolumeMax = 1.0 / kOldVolumeUnit;  // 5.011878151218387

constexpr double kWahVoiceDefault = 33000.0;  // ohms
constexpr int kModfxEnsembleMode = 3;

// Selectors and modes are small whole numbers; the clamp keeps the
// conversion, and the "minus one" the selectors then take, defined.
int roundLegacy(double x) noexcept {
    constexpr double kLimit = 1.0e9;
    // Halves go up, so 2.5 becomes 3, but the truncation pulls negative numbers towards zero: -1.2
    // gives 0. The input must not be NaN; get() ensures that by returning a finite number or its
    // fallback.
    const double t = std::trunc(x + 0.5);
    return static_cast<int>(std::clamp(t, -kLimit, kLimit));
}

// The "PARAM" elements of a stored "PARAMETERS" element, by identifier.
class ParamElements {
public:
    explicit ParamElements(XmlNode& node) : node_(node) {}

    // Scans the whole list because an identifier may occur more than once and readParameters also
    // uses the last one. Do not keep the pointer across setOrCreate, which may append to the same
    // list.
    XmlNode* last(std::string_view id) noexcept {
        XmlNode* found = nullptr;
        for (XmlNode& c : node_.children) {
            if (c.tag != "PARAM") continue;
            const std::string* v = c.attribute("id");
            if (v != nullptr && *v == id) found = &c;
        }
        return found;
    }
    bool exists(std::string_view id) noexcept { return last(id) != nullptr; }

    // The fallback covers both a missing element and a value that is not a finite number.
    double get(std::string_view id, double fallback) noexcept {
        const XmlNode* p = last(id);
        return p != nullptr ? valueOf(*p, fallback) : fallback;
    }

    // Rewrites every element with this id; false when there is none.
    bool set(std::string_view id, double value) {
        // All duplicates are rewritten, so none is left holding the old value.
        bool any = false;
        for (XmlNode& c : node_.children) {
            if (c.tag != "PARAM") continue;
            const std::string* v = c.attribute("id");
            if (v != nullptr && *v == id) {
                c.setAttribute("value", formatReal(value));
                any = true;
            }
        }
        return any;
    }

    // For values the document has to contain afterwards. Plain set() adds nothing when the
    // parameter is absent.
    void setOrCreate(std::string_view id, double value) {
        if (set(id, value)) return;
        XmlNode& p = node_.children.emplace_back();
        p.tag = "PARAM";
        p.setAttribute("id", std::string(id));
        p.setAttribute("value", formatReal(value));
    }

    static double valueOf(const XmlNode& p, double fallback) noexcept {
        const std::string* text = p.attribute("value");
        double v = 0.0;
        return text != nullptr && readFiniteReal(*text, v) ? v : fallback;
    }

    XmlNode& node() noexcept { return node_; }

private:
    XmlNode& node_;
};

// Slots count from 0 and identifiers from 1: slot 0 is mod1_depth, slot 63 is mod64_depth.
std::string depthId(int slot) { return "mod" + std::to_string(slot + 1) + "_depth"; }

// --- Route steps ---------------------------------------------------------

void dropRetiredRamp(RouteSlots& routes) {
    // Runs before the selectors are converted, so the slots it clears can take migrated routes.
    for (RouteSlot& r : routes)
        if (ov::isRetiredSource(r.source) || ov::isRetiredDestination(r.destination)) r = RouteSlot{};
}

// An old selector's depth was in the destination's own unit; a route's depth
// is that divided by the destination's depth scale.
double routeDepth(double amount, int destination) noexcept {
    // An amount of 6 with a scale of 3 becomes a depth of 2. The destination must be a valid
    // index, as it is not checked here.
    return amount / static_cast<double>(ov::kModDestScale[destination]);
}

// Converts in a fixed order: cabinet size, output pans, CV inputs. Each route takes the first free
// slot, so when slots run short the later ones go without.
void selectorsToRoutes(RouteSlots& routes, XmlNode& parametersNode) {
    ParamElements params(parametersNode);

    // Cabinet size: a selector of four sources and a depth in size units.
    {
        // Stays -1 for 0 and for unlisted selector values, and then no route is added.
        int source = -1;
        switch (roundLegacy(params.get("cab_size_mod_src", 0.0))) {
            case 1: source = ov::kSrcEnvFollower; break;
            case 2: source = ov::kSrcModWheel; break;
            case 3: source = ov::kSrcAftertouch; break;
            case 4: source = ov::kSrcPitchBend; break;
            default: break;
        }
        const double amount = params.get("cab_size_mod_depth", 0.0);
        // A depth of zero would use up a slot for nothing. The sign is reversed for this
        // destination: a stored 2 becomes -2 before scaling.
        if (source >= 0 && amount != 0.0)
            addMigratedRoute(routes, &parametersNode, source, ov::kDestCabSize,
                             routeDepth(-amount, ov::kDestCabSize));
        params.set("cab_size_mod_src", 0.0);
        params.set("cab_size_mod_depth", 0.0);
    }

    // Output pans: a selector of any source (0 = none) and a depth.
    struct Pan {
        const char* src;
        const char* depth;
        int destination;
    };
    for (const Pan& pan : {Pan{"outa_pan_src", "outa_pan_depth", ov::kDestVca1Pan},
                           Pan{"outb_pan_src", "outb_pan_depth", ov::kDestVca2Pan}}) {
        // The selector is one-based with 0 for none: 3 becomes source 2, and 0 becomes -1, which
        // adds nothing. A source past the end of the list is refused by addMigratedRoute.
        const int source = roundLegacy(params.get(pan.src, 0.0)) - 1;
        const double amount = params.get(pan.depth, 0.0);
        if (source >= 0 && amount != 0.0)
            addMigratedRoute(routes, &parametersNode, source, pan.destination, routeDepth(amount, pan.destination));
        params.set(pan.src, 0.0);
        params.set(pan.depth, 0.0);
    }

    // Control inputs of the two CV amplifiers: a selector at full depth.
    struct Cv {
        const char* id;
        int destination;
    };
    for (const Cv& cv : {Cv{"vca1_cv", ov::kDestCvAmp1Cv}, Cv{"vca2_cv", ov::kDestCvAmp2Cv}}) {
        if (!params.exists(cv.id)) continue;
        const int source = roundLegacy(params.get(cv.id, 0.0)) - 1;
        // kCvDepth is passed on directly as a route depth, without the scaling the pans need.
        if (source >= 0) addMigratedRoute(routes, &parametersNode, source, cv.destination, kCvDepth);
        params.set(cv.id, 0.0);
    }
}

void lfoToCutoffToRoute(RouteSlots& routes, XmlNode& parametersNode) {
    ParamElements params(parametersNode);
    if (!params.exists("lfo_to_cutoff")) return;
    const double amount = params.get("lfo_to_cutoff", 0.0);
    if (amount != 0.0) {
        int slot = -1;
        // Prefers an active route with the same source and destination, so the amount is merged
        // rather than routed twice. Only when there is none does the second loop look for a free
        // slot.
        for (int s = 0; s < RouteTable::kSlots && slot < 0; ++s)
            if (routes[static_cast<size_t>(s)].active && routes[static_cast<size_t>(s)].source == ov::kSrcLfo1 &&
                routes[static_cast<size_t>(s)].destination == ov::kDestCutoff)
                slot = s;
        for (int s = 0; s < RouteTable::kSlots && slot < 0; ++s)
            if (!routes[static_cast<size_t>(s)].active) slot = s;
        if (slot >= 0) {
            RouteSlot& r = routes[static_cast<size_t>(slot)];
            // Has to be read before the assignment below sets active. A free slot may still have
            // an old depth element, and that number must not be added.
            const bool wasActive = r.active;
            r = RouteSlot{true, ov::kSrcLfo1, ov::kDestCutoff};
            const std::string id = depthId(slot);
            const double existing = wasActive ? params.get(id, 0.0) : 0.0;
            // An amount of 10 on a route already at 8 gives 18 and is held at 15; in a free slot
            // it stays 10.
            params.setOrCreate(id, std::clamp(amount + existing, -kRouteDepthLimit, kRouteDepthLimit));
        }
    }
    params.set("lfo_to_cutoff", 0.0);
}

// --- Parameter steps -----------------------------------------------------

void rescaleVolume(XmlNode& parametersNode) {
    for (XmlNode& c : parametersNode.children) {
        const std::string* id = c.attribute("id");
        if (c.tag != "PARAM" || id == nullptr || *id != "volume") continue;
        // The fallback of -1 marks a missing or unreadable value, which is left as it is, like a
        // negative one. A stored 0.5 becomes about 2.506, and 1.0 reaches the maximum. Applying
        // this twice would scale twice, so the version gate matters.
        const double x = ParamElements::valueOf(c, -1.0);
        if (x >= 0.0) c.setAttribute("value", formatReal(std::min(x / kOldVolumeUnit, kVolumeMax)));
    }
}

void ensembleIntoModulationEffect(ParamElements& params) {
    if (!params.exists("ens_on") || !(params.get("ens_on", 0.0) > 0.5)) return;
    // A modulation effect that is already on keeps its own settings, and the ensemble is only
    // switched off.
    if (params.exists("modfx_on") && params.get("modfx_on", 0.0) > 0.5) {
        params.set("ens_on", 0.0);
        return;
    }
    params.set("modfx_on", 1.0);
    params.set("modfx_mode", kModfxEnsembleMode);
    params.set("modfx_rate", params.get("ens_rate", 0.6));
    params.set("modfx_depth", params.get("ens_depth", 0.6));
    params.set("modfx_mix", params.get("ens_mix", 0.5));
    params.set("modfx_feedback", params.get("ens_feedback", 0.0));
    params.set("modfx_spread", params.get("ens_spread", 1.0));
    // The modulation effect takes the ensemble's place in the chain.
    const double ensPos = params.get("ens_pos", 7.0);
    // Both positions are read before either is written, so they swap: ens_pos 7 and modfx_pos 6
    // become 6 and 7.
    const double modfxPos = params.get("modfx_pos", 6.0);
    params.set("modfx_pos", ensPos);
    params.set("ens_pos", modfxPos);
    params.set("ens_on", 0.0);
}

void wahVoiceIntoResonance(ParamElements& params) {
    // A missing wah_model counts as model 0. For other models the stored resonance is kept and
    // only the voice is reset.
    const bool firstModel = !params.exists("wah_model") || roundLegacy(params.get("wah_model", 0.0)) == 0;
    const double voice = params.get("wah_voice", kWahVoiceDefault);
    if (firstModel && params.exists("wah_reso"))
        params.set("wah_reso", static_cast<double>(wahResonanceFromVoice(voice)));
    params.set("wah_voice", kWahVoiceDefault);
}

void modesIntoTune(ParamElements& params) {
    struct Module {
        const char* prefix;
        bool lfo;
        const char* rateId;
        double rateDefault;
    };
    static constexpr Module kModules[] = {
        {"osc1", false, nullptr, 0.0}, {"osc2", false, nullptr, 0.0}, {"osc3", false, nullptr, 0.0},
        {"osc4", false, nullptr, 0.0}, {"lfo", true, "lfo_rate", 1.0}, {"lfo2", true, "lfo2_rate", 0.0}};
    for (const Module& m : kModules) {
        const std::string p = m.prefix;
        // The fallback equals the neutral mode that convertLegacyTune compares against, so a
        // missing element is not taken for a setting.
        const int freqMode = roundLegacy(params.get(p + "_freq_mode", m.lfo ? 3.0 : 0.0));
        const double freqAmt = params.get(p + "_freq_amt", 0.0);
        const int modMode = roundLegacy(params.get(p + "_mod_mode", 0.0));
        const double modAmt = params.get(p + "_mod_amt", 0.0);
        // rateId is null for the oscillators, so it may be used only when lfo is true.
        const double rate = m.lfo ? params.get(m.rateId, m.rateDefault) : 0.0;
        const LegacyTune tune = convertLegacyTune(m.lfo, rate, freqMode, freqAmt, modMode, modAmt);
        params.setOrCreate(p + "_tune_mode", tune.mode);
        params.setOrCreate(p + "_tune_amt", static_cast<double>(tune.amount));
    }
}

}  // namespace

// Takes the first free slot and does nothing when all are taken. With null parameters the route is
// stored without a depth. The destination is not checked, so callers must pass a valid one.
void addMigratedRoute(RouteSlots& routes, XmlNode* parameters, int source, int destination, double amount) {
    if (source < 0 || source >= ov::kModSourceCount) return;
    for (int s = 0; s < RouteTable::kSlots; ++s) {
        RouteSlot& r = routes[static_cast<size_t>(s)];
        if (r.active) continue;
        r = RouteSlot{true, source, destination};
        if (parameters != nullptr) ParamElements(*parameters).set(depthId(s), amount);
        return;
    }
}

void migrateRoutes(int version, RouteSlots& routes, XmlNode* parameters) {
    // A version 5 document goes through all three steps, version 6 through the first and last, and
    // version 8 only through the last.
    if (version < 7) dropRetiredRamp(routes);
    if (parameters == nullptr) return;
    if (version < 6) selectorsToRoutes(routes, *parameters);
    if (version < 9) lfoToCutoffToRoute(routes, *parameters);
}

void migrateParameters(int version, XmlNode& parameters) {
    ParamElements params(parameters);
    // The steps run from oldest to newest: a version 3 document skips the first two and goes
    // through the last three.
    if (version < 2) rescaleVolume(parameters);
    if (version < 3) params.set("reverb_model", 3.0);
    if (version < 4) ensembleIntoModulationEffect(params);
    if (version < 5) wahVoiceIntoResonance(params);
    if (version < 7) modesIntoTune(params);
}

double tuneAmountFromHz(double hz) noexcept {
    // NaN needs its own test because std::min below would let it through.
    if (hz == 0.0 || std::isnan(hz)) return 0.0;
    const double magnitude = std::min(std::fabs(hz), 20000.0);
    // Logarithmic curve with the sign kept: 0.01 Hz gives about 2.39, 1 Hz about 15.9, and 20000
    // Hz or more gives 50.
    const double amount = 50.0 * std::log(1.0 + magnitude / 0.01) / std::log(1.0 + 2000000.0);
    return hz < 0.0 ? -amount : amount;
}

LegacyTune convertLegacyTune(bool isLfo, double rate, int freqMode, double freqAmt, int modMode,
                             double modAmt) noexcept {
    int32_t mode = isLfo ? 2 : 0;
    double amount = isLfo ? tuneAmountFromHz(rate) : 0.0;
    // An LFO starts out as set, so its modulation pair is not consulted. For an oscillator that
    // pair counts only when the frequency pair is neutral.
    bool set = isLfo;

    const int freqDefault = isLfo ? 3 : 0;
    if (freqMode != freqDefault || freqAmt != 0.0) {
        switch (freqMode) {
            case 0: mode = 0; amount = freqAmt; break;
            case 1: mode = 1; amount = freqAmt; break;
            // Mode 2 is mode 1 with the sign turned round, so both end in the same new mode.
            case 2: mode = 1; amount = -freqAmt; break;
            case 3: mode = 2; amount = tuneAmountFromHz(freqAmt); break;
            // An LFO whose amount is 0 here gets 4 instead.
            default: mode = 4; amount = (isLfo && freqAmt == 0.0) ? 4.0 : freqAmt; break;
        }
        set = true;
    }

    if ((modMode != 0 || modAmt != 0.0) && !set) {
        switch (modMode) {
            case 0: mode = 0; amount = modAmt / 50.0; break;
            case 1: mode = 3; amount = modAmt; break;
            case 2: mode = 5; amount = modAmt; break;
            default:
                // Zero is handled apart because 1.0 / r below would divide by it.
                if (modAmt == 0.0) {
                    mode = 2;
                    amount = 0.0;
                } else {
                    // A frequency ratio: r above 1 multiplies, below 1 divides.
                    const double r = modAmt >= 1.0 ? modAmt : modAmt <= -1.0 ? 1.0 / -modAmt : std::fabs(modAmt);
                    mode = 1;
                    // A modAmt of 3 gives 2; 0.5 gives 1 - 2 = -1; -4 gives r = 0.25 and so 1 - 4
                    // = -3. A ratio of 1 gives 0.
                    amount = r >= 1.0 ? r - 1.0 : 1.0 - 1.0 / r;
                }
                break;
        }
    }

    // Tested before the clamp, which would pass NaN through and turn an infinity into 50 instead
    // of 0.
    if (!std::isfinite(amount)) amount = 0.0;
    return {mode, static_cast<float>(std::clamp(amount, -50.0, 50.0))};
}

float wahResonanceFromVoice(double ohms) noexcept {
    if (std::isnan(ohms)) ohms = kWahVoiceDefault;
    // The old voice was stored in single precision; the clamp before the
    // narrowing only keeps it defined and changes nothing after the range clamp.
    const double stored = static_cast<double>(static_cast<float>(std::clamp(ohms, -1.0e9, 1.0e9)));
    const double x = std::clamp(stored, 22000.0, 100000.0);
    // Two logarithmic segments meet at 33000 ohms: 22000 gives 0, 33000 gives 1.5 and 100000 gives
    // about 4.2, with 47000 landing near 2.36. The three fixed points return constants, so no
    // rounding from the logarithms shows there.
    double r;
    if (x <= 22000.0) r = 0.0;
    else if (x == 33000.0) r = 1.5;
    else if (x >= 100000.0) r = 4.199999809265137;
    else if (x < 33000.0) r = 1.5 * std::log(x / 22000.0) / std::log(1.5);
    else r = 2.6999998092651367 * std::log(x / 33000.0) / std::log(3.0303030303030303) + 1.5;
    return std::clamp(static_cast<float>(r), 0.0f, 4.2f);
}

}  // namespace pluginstate
