// The ready payload: everything the page builds its console from, in one
// message, offered until the page confirms it.
//
// The "params" entries are written by the same writer as the page tests'
// engine fixture (ReadyParams), straight from the registry's own JSON
// text, so the registry's numbers reach the page digit for digit and the
// page's tests read exactly what the editor sends. Only "value" is the
// host's: its 32-bit float written as the shortest text that reads back as
// that float's exact value.
#include "editor/PluginEditor.h"

#include "editor/PageScripts.h"
#include "processor/RegistryText.h"
#include "state/StateXml.h"
#include "ov_api.h"
#include "editor/ReadyParams.h"

#include <cmath>
#include <string>

namespace {

// The registry as parsed once per process from a temporary engine's JSON
// (an empty array when no engine could be made).
const juce::var& registryDocument() {
    static const juce::var document = [] {
        juce::var doc{juce::Array<juce::var>()};
        std::string error;
        juce::var parsed;
        if (readyparams::readRegistry(registryJsonText().c_str(), parsed, error)) doc = std::move(parsed);
        return doc;
    }();
    return document;
}

juce::String wrapperName(juce::AudioProcessor::WrapperType type) {
    static const char* const kNames[] = {"Undefined", "VST", "VST3", "AU", "AUv3", "AAX", "Standalone", "Unity", "LV2"};
    const auto index = static_cast<size_t>(type);
    return index < std::size(kNames) ? juce::String(kNames[index]) : juce::String();
}

// The format that is running, as the About screen names it: the wrapper's
// name and " plug-in" ("VST3 plug-in"); the Standalone program is no plug-in
// and reads "Standalone".
juce::String formatName(juce::AudioProcessor::WrapperType type) {
    if (type == juce::AudioProcessor::wrapperType_Standalone) return wrapperName(type);
    return wrapperName(type) + " plug-in";
}

}  // namespace

juce::var OrvaneAudioProcessorEditor::buildRoutesVar() const {
    juce::var routes{juce::Array<juce::var>()};
    const RouteTable& table = processor_.routes();
    for (int slot = 0; slot < RouteTable::kSlots; ++slot) {
        const RouteSlot s = table.read(slot);
        if (!s.active) continue;
        auto route = std::make_unique<juce::DynamicObject>();
        route->setProperty("slot", slot);
        route->setProperty("source", static_cast<int>(s.source));
        route->setProperty("destination", static_cast<int>(s.destination));
        routes.append(juce::var(route.release()));
    }
    return routes;
}

juce::var OrvaneAudioProcessorEditor::identityVar(const PatchIdentity& identity) {
    auto patch = std::make_unique<juce::DynamicObject>();
    patch->setProperty("id", identity.id);
    patch->setProperty("name", identity.name);
    patch->setProperty("edited", identity.edited);
    return juce::var(patch.release());
}

juce::String OrvaneAudioProcessorEditor::buildReadyPayloadJson() {
    const juce::var& registry = registryDocument();
    auto& state = processor_.parameters();

    std::string params = "[";
    std::string error;
    bool first = true;
    for (int i = 0; i < registry.size(); ++i) {
        const juce::var& entry = registry[i];
        const juce::var& id = entry["id"];
        const juce::var& def = entry["def"];
        std::atomic<float>* raw = id.isString() ? state.getRawParameterValue(id.toString()) : nullptr;
        std::string valueText;
        float sent = 0.0f;
        if (raw != nullptr && std::isfinite(raw->load())) {
            sent = raw->load();
            valueText = pluginstate::formatReal(static_cast<double>(sent));
        } else if (def.isInt() || def.isInt64() || def.isDouble()) {
            readyparams::appendRegistryNumber(valueText, static_cast<double>(def));
            sent = static_cast<float>(static_cast<double>(def));
        } else {
            continue;  // not a registry entry the page could use
        }
        std::string one;
        if (!readyparams::appendReadyParam(one, entry, valueText, error)) continue;
        if (!first) params += ',';
        params += one;
        first = false;
        if (static_cast<size_t>(i) < paramCache_.size()) paramCache_[static_cast<size_t>(i)] = sent;
    }
    params += ']';

    auto host = std::make_unique<juce::DynamicObject>();
    host->setProperty("version", "0.5.0");
    host->setProperty("format", formatName(processor_.wrapperType));
    host->setProperty("outputClip", processor_.wrapperType == juce::AudioProcessor::wrapperType_Standalone);

    const juce::var routes = buildRoutesVar();
    seenRoutesGeneration_ = processor_.routesGeneration();
    const juce::var patch = identityVar(processor_.getPatchIdentity());
    seenIdentityGeneration_ = processor_.patchIdentityGeneration();

    return "{\"params\":" + juce::String::fromUTF8(params.c_str(), static_cast<int>(params.size())) +
           ",\"routes\":" + pagescript::toJson(routes) + ",\"host\":" + pagescript::toJson(juce::var(host.release())) +
           ",\"patch\":" + pagescript::toJson(patch) + "}";
}

void OrvaneAudioProcessorEditor::pushReadyPayload() {
    if (readyInFlight_ || webView_ == nullptr) return;
    const juce::String script = pagescript::ready(buildReadyPayloadJson());
    readyInFlight_ = true;
    const std::weak_ptr<Life> weak = life_;
    webView_->evaluateJavascript(script, [this, weak](orvane::WebBrowserComponent::EvaluationResult result) {
        if (weak.expired()) return;
        readyInFlight_ = false;
        const juce::var* value = result.getResult();
        if (value != nullptr && value->isBool() && static_cast<bool>(*value)) {
            readyPending_ = false;
            readyDelivered_ = true;
        }
    });
}
