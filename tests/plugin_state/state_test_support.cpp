/*
 * Builds the parameter catalogue from a short-lived processor on the first call and hands out that
 * one object afterwards.
 */
#include "state_test_support.h"

#include "PluginProcessor.h"
#include "ProcessorStateBinding.h"

namespace statetest {

const pluginstate::ParamCatalogue& registryCatalogue() {
    static const pluginstate::ParamCatalogue catalogue = [] {
        OrvaneAudioProcessor processor;
        return pluginstate::catalogueOf(processor);
    }();
    return catalogue;
}

}  // namespace statetest
