// The module's VST3 entry point: the framework's plug-in factory behind the
// layer that keeps the plug-in from calling the host back inside the host's
// state calls (GuardedController.h). The framework's own entry point is
// compiled under another name (plugin/CMakeLists.txt) and kept out of the
// module's exports.
#include "processor/GuardedController.h"

#include <pluginterfaces/base/ipluginbase.h>

extern "C" Steinberg::IPluginFactory* PLUGIN_API orvaneFrameworkPluginFactory();

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory() {
    return wrapperguard::guardedFactory(&orvaneFrameworkPluginFactory);
}
