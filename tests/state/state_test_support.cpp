/*
 * Reads a parameter catalogue out of a live processor on first call, then hands out that same
 * object.
 */
#include "state_test_support.h"

#include "processor/PluginProcessor.h"
#include "state/ProcessorStateBinding.h"

namespace statetest {

const pluginstate::ParamCatalogue& registryCatalogue() {
    static const pluginstate::ParamCatalogue catalogue = [] {
        // Destroyed when the lambda returns, so the catalogue must not point into it.
        OrvaneAudioProcessor processor;
        return pluginstate::catalogueOf(processor.stateRecords().params);
    }();
    return catalogue;
}

}  // namespace statetest
