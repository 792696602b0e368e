// Legacy migrations: parameters of older patch formats that are still registered but no
// longer drive anything are folded into their successors at block boundaries. Each migration
// acts when its legacy parameter's set stamp moved (set to any value, even the same one), and
// remembers the stamp after its own writes so that they never trigger it again.
#include <cmath>

#include "engine/engine.h"
#include "voice/mod_routing.h"

namespace ov {
namespace {

int32_t migrationRounded(float v) { return static_cast<int32_t>(v + 0.5f); }

constexpr int32_t kNoSlot = -1;

// The bus list of the cabinet-size selector: "OFF", "ENV FOLLOW", "MOD WHEEL", "AFTERTOUCH",
// "PITCH BEND" -> Env Follower 11, Mod Wheel 8, Aftertouch 9, Pitch Bend 7.
int32_t busSource(int32_t choice) {
    switch (choice) {
        case 1: return 11;
        case 2: return 8;
        case 3: return 9;
        case 4: return 7;
        default: return -1;
    }
}

}  // namespace

void Engine::migrateLegacyEnsemble() {
    const uint64_t stamp = params_.stamp(pEnsOn_);
    if (stamp == legacyEnsembleStamp_) return;
    legacyEnsembleStamp_ = stamp;
    if (!(param(pEnsOn_) > 0.5f)) return;
    // The old ensemble becomes the modulation effect in ENSEMBLE mode, unless the player
    // already uses that slot (then the legacy ensemble is dropped).
    if (params_.isValidIndex(pModfxOn_) && param(pModfxOn_) == params_.spec(pModfxOn_).def) {
        const float ensPos = param(pEnsPos_);
        const float modPos = param(pModfxPos_);
        params_.set(pModfxOn_, 1.0f);
        params_.set(pModfxMode_, 3.0f);
        params_.set(pModfxRate_, param(pEnsRate_));
        params_.set(pModfxDepth_, param(pEnsDepth_));
        params_.set(pModfxFeedback_, param(pEnsFeedback_));
        params_.set(pModfxMix_, param(pEnsMix_));
        params_.set(pModfxSpread_, param(pEnsSpread_));
        // Swapping the two positions keeps the slot order a permutation.
        params_.set(pModfxPos_, ensPos);
        params_.set(pEnsPos_, modPos);
    }
    params_.set(pEnsOn_, 0.0f);
    legacyEnsembleStamp_ = params_.stamp(pEnsOn_);
}

void Engine::migrateLegacyWahVoice() {
    const uint64_t stamp = params_.stamp(pWahVoice_);
    if (stamp == legacyWahVoiceStamp_) return;
    legacyWahVoiceStamp_ = stamp;
    if (!params_.isValidIndex(pWahVoice_)) return;
    const float def = params_.spec(pWahVoice_).def;
    const float ohms = param(pWahVoice_);
    if (ohms == def) return;
    // Only the vocal model's inductor circuit had the resistor: elsewhere it was inert.
    if (!params_.isValidIndex(pWahModel_) || migrationRounded(param(pWahModel_)) == 0) {
        const double o = std::isnan(ohms) ? 22000.0 : std::fmin(std::fmax(static_cast<double>(ohms), 22000.0), 100000.0);
        double reso;
        if (o <= 22000.0) {
            reso = 0.0;
        } else if (o == 33000.0) {
            reso = 1.5;
        } else if (o >= 100000.0) {
            reso = 4.2;
        } else if (o < 33000.0) {
            reso = 1.5 * std::log(o / 22000.0) / std::log(1.5);
        } else {
            const double k = static_cast<double>(2.7f);
            reso = 1.5 + k * std::log(o / 33000.0) / std::log(100000.0 / 33000.0);
        }
        const float r = static_cast<float>(reso);
        params_.set(pWahReso_, r < 0.0f ? 0.0f : (r > 4.2f ? 4.2f : r));
    }
    params_.set(pWahVoice_, def);
    legacyWahVoiceStamp_ = params_.stamp(pWahVoice_);
}

void Engine::migrateLegacyModPairs() {
    ModMatrix& matrix = synth_.modMatrix();
    auto findRoute = [&matrix](int32_t id) -> const ModRoute* {
        if (id == 0) return nullptr;
        for (int32_t r = 0; r < matrix.count(); ++r)
            if (matrix.route(r).id == id) return &matrix.route(r);
        return nullptr;
    };

    // Every pair that moved places its route first; the voices and the global destinations then
    // take the new table once (a pass over the whole pool), not once per pair.
    bool touched = false;
    for (ShortcutRoute& rec : shortcutRoutes_) {
        if (rec.sourceParam < 0) continue;
        const uint64_t sourceStamp = params_.stamp(rec.sourceParam);
        const uint64_t depthStamp = rec.depthParam >= 0 ? params_.stamp(rec.depthParam) : 0;
        const bool sourceMoved = sourceStamp != rec.sourceStamp;
        const bool depthMoved = depthStamp != rec.depthStamp;
        rec.sourceStamp = sourceStamp;
        rec.depthStamp = depthStamp;
        if (!sourceMoved && !depthMoved) continue;

        // Does the pair still own the slot it placed its route in?
        bool owns = false;
        if (rec.routeSlot >= 0 && rec.routeSlot < kModRouteSlotCount) {
            const ModRoute* route = findRoute(routeSlots_.routeId(rec.routeSlot));
            owns = route != nullptr && route->destination == rec.destination && route->source == rec.lastSource;
        }

        const int32_t choice = migrationRounded(param(rec.sourceParam));
        int32_t source = rec.sourceMapping == 2 ? busSource(choice) : choice - 1;
        if (source < 0 && owns && depthMoved && !sourceMoved) source = rec.lastSource;  // a depth change alone

        // Without a depth parameter the pair meant unit strength: 15 at the scale 1/15.
        float depth = 15.0f;
        if (rec.depthParam >= 0) {
            float d = param(rec.depthParam);
            // The cabinet pair's depth was in octaves of frequency; the route's is in octaves of size.
            if (rec.sourceMapping == 2) d = -d;
            depth = d / kModDestScale[rec.destination];
        }

        const bool validSource = source >= 0 && source < kModSourceCount;
        if (validSource && depth != 0.0f) {
            int32_t slot = owns ? rec.routeSlot : kNoSlot;
            for (int32_t k = 0; slot == kNoSlot && k < kModRouteSlotCount; ++k)
                if (routeSlots_.routeId(k) == 0) slot = k;
            if (slot == kNoSlot) continue;  // table full: the legacy pair stays as it is
            params_.set(pModDepth_[slot], depth);
            if (!placeModRoute(slot, static_cast<uint16_t>(source), rec.destination, touched)) continue;
            rec.routeSlot = slot;
            rec.lastSource = source;
        } else {
            if (!owns) continue;
            if (validSource && !depthMoved) {
                if (!placeModRoute(rec.routeSlot, static_cast<uint16_t>(source), rec.destination, touched)) continue;
                rec.lastSource = source;
            } else {
                // Source OFF, or the depth went to 0: the route stays, silent, in its slot.
                params_.set(pModDepth_[rec.routeSlot], 0.0f);
            }
        }

        params_.set(rec.sourceParam, params_.spec(rec.sourceParam).def);
        if (rec.depthParam >= 0) params_.set(rec.depthParam, params_.spec(rec.depthParam).def);
        rec.sourceStamp = params_.stamp(rec.sourceParam);
        rec.depthStamp = rec.depthParam >= 0 ? params_.stamp(rec.depthParam) : 0;
    }
    // The pairs run right after a pull, so the voices already hold every setting the registry
    // gives them: the reset sends their modulated settings back to those knob values, and the
    // pull that follows (the pairs set parameters) gives the voices only what moved since,
    // instead of all of it again as a route change from elsewhere forces. With voice-pass
    // skipping off it is forced here too, to compare against.
    if (touched) {
        resetModDestinations();
        if (!skipVoicePasses_) lastPulledChange_ = ~uint64_t{0};
    }
}

void Engine::migrateLegacyQuality() {
    const int32_t legacy[3] = {pEngineQuality_, pSolver_, pSolver2_};
    const int32_t target[3] = {pRenderQuality_, pFilter1Quality_, pFilter2Quality_};
    for (int k = 0; k < 3; ++k) {
        const uint64_t stamp = params_.stamp(legacy[k]);
        if (stamp == legacyQualityStamps_[k]) continue;
        legacyQualityStamps_[k] = stamp;
        if (!params_.isValidIndex(legacy[k]) || !params_.isValidIndex(target[k])) continue;
        if (param(legacy[k]) == params_.spec(legacy[k]).def) continue;
        if (param(target[k]) != params_.spec(target[k]).def) continue;  // the player chose already
        if (k == 0) {
            params_.set(target[k], 0.0f);  // "LIVE"/"STUDIO" -> ECO
        } else {
            // "ECO", "STUDIO", "MASTER LITE", "MASTER" among "FOLLOW", "ECO", "STUDIO LITE",
            // "STUDIO", "MASTER LITE", "MASTER".
            constexpr float kTarget[4] = {1.0f, 3.0f, 4.0f, 5.0f};
            int32_t choice = migrationRounded(param(legacy[k]));
            choice = choice < 0 ? 0 : (choice > 3 ? 3 : choice);
            params_.set(target[k], kTarget[choice]);
        }
    }
}

}  // namespace ov
