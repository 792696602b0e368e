/*
 * Serves the parameter registry's JSON from a string built once through a short-lived engine.
 */
#include "processor/RegistryText.h"

#include "ov_api.h"

namespace {

constexpr double kRegistryEngineRate = 44100.0;

}  // namespace

const std::string& registryJsonText() {
    static const std::string text = [] {
        std::string json = "[]";
        if (OvEngine* engine = ov_create(kRegistryEngineRate)) {
            // The string holds its own copy, so the text outlives the engine destroyed next.
            json = ov_params_json(engine);
            ov_destroy(engine);
        }
        return json;
    }();
    return text;
}
