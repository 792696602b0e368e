/*
 * Hands the engine a whole 128-key table, and only when it differs from the last one the engine
 * accepted.
 */
#include "processor/MtsPoll.h"

#include <cstddef>

void MtsPoll::poll(OvEngine* engine, MtsClient* client) noexcept {
    if (!mtsClientHasMaster(client)) {
        if (installed_) {
            installed_ = false;
            ov_clear_tuning(engine);
        }
        return;
    }
    // installedHz_ outlives a master's departure, so even an equal table must go in again when
    // none is installed.
    bool changed = !installed_;
    for (int n = 0; n < kKeys; ++n) {
        const double hz = mtsClientNoteToHz(client, n, kNoChannel);
        readHz_[static_cast<std::size_t>(n)] = hz;
        if (!(hz == installedHz_[static_cast<std::size_t>(n)])) changed = true;  // a NaN counts as changed
    }
    if (!changed) return;
    if (ov_set_tuning_table(engine, readHz_.data(), kKeys) == 0) return;  // refused: tried again next poll
    installedHz_ = readHz_;
    installed_ = true;
}
