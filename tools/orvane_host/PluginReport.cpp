/*
 * Prints what a loaded plug-in reports about itself to standard output, in a fixed order.
 * printPluginInfo takes the identity from the description and the rest from the live instance, and
 * ends by putting trial layouts to the plug-in, each built on a copy of its current one.
 * printParameters works apart from it and pairs the host's parameters with the given ids by
 * position, so the ids have to come in host order.
 */
#include "PluginReport.h"

#include <cstdio>

// The SDK headers stay between this macro and its closing one, so that these warnings are silenced
// for them alone and still apply to the code below.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE("-Wunused-parameter", "-Wnon-virtual-dtor", "-Wextra")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace orvanehost {
namespace {

void line(const juce::String& key, const juce::String& value) {
    std::printf("%s: %s\n", key.toRawUTF8(), value.toRawUTF8());
}

juce::String yesNo(bool b) { return b ? "yes" : "no"; }

// A disabled set is told apart first, as it has no channels to describe; a stereo set gives
// "Stereo (2 ch)".
juce::String describeSet(const juce::AudioChannelSet& set) {
    if (set.isDisabled()) return "disabled";
    return set.getDescription() + " (" + juce::String(set.size()) + " ch)";
}

// The number of programs the plug-in publishes in its first program list, as
// its component's unit information gives it, or "no program list". The
// framework's hosting side reads that list only through a program-change
// parameter, which a plug-in built on the framework has only with two
// programs or more, so the host's own program count is 0 for one program.
juce::String publishedPrograms(juce::AudioPluginInstance& p) {
    // The plug-in calls back the visit method that fits its format. For a format other than VST3
    // this override is not called and component stays null, which gives "no component" below.
    struct ComponentOf : juce::ExtensionsVisitor {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    } visitor;
    p.getExtensions(visitor);
    Steinberg::Vst::IComponent* component = visitor.component;
    if (component == nullptr) return "no component";
    Steinberg::Vst::IUnitInfo* units = nullptr;
    // A successful queryInterface hands over a counted reference, which the release below gives
    // back. The early return holds no such reference, so it has none to release.
    if (component->queryInterface(Steinberg::Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)) !=
            Steinberg::kResultOk ||
        units == nullptr)
        return "no unit information";
    juce::String result = "no program list";
    Steinberg::Vst::ProgramListInfo list{};
    // The count is asked first because index 0 exists only when there is at least one list. If
    // either call fails, the text set above stands.
    if (units->getProgramListCount() > 0 && units->getProgramListInfo(0, list) == Steinberg::kResultOk)
        result = juce::String(list.programCount);
    units->release();
    return result;
}

// The plug-in's current layout with one bus replaced.
juce::AudioProcessor::BusesLayout layoutWith(const juce::AudioProcessor& p, bool isInput, int bus,
                                             const juce::AudioChannelSet& set) {
    // getBusesLayout returns a copy, so the edit below does not touch the plug-in. A bus index
    // past the end leaves the copy as it was, so callers have to check for the bus themselves.
    juce::AudioProcessor::BusesLayout layout = p.getBusesLayout();
    auto& buses = isInput ? layout.inputBuses : layout.outputBuses;
    if (bus < buses.size()) buses.getReference(bus) = set;
    return layout;
}

}  // namespace

void printPluginInfo(const juce::PluginDescription& d, juce::AudioPluginInstance& p) {
    line("name", d.name);
    line("vendor", d.manufacturerName);
    line("version", d.version);
    line("format", d.pluginFormatName);
    line("category", d.category);
    line("instrument", yesNo(d.isInstrument));
    line("accepts midi", yesNo(p.acceptsMidi()));
    line("produces midi", yesNo(p.producesMidi()));
    line("midi effect", yesNo(p.isMidiEffect()));
    // Three decimals are always printed, so a tail of 1.5 seconds reads "1.500".
    line("tail seconds", juce::String(p.getTailLengthSeconds(), 3));
    // This count comes from the component's own list and the next line's from the host's side, so
    // the two can differ for the same plug-in.
    line("programs", publishedPrograms(p));
    line("host-selectable programs", juce::String(p.getNumPrograms()));
    line("latency samples", juce::String(p.getLatencySamples()));

    int automatable = 0;
    for (auto* param : p.getParameters())
        if (param->isAutomatable()) ++automatable;
    line("parameters", juce::String(p.getParameters().size()));
    line("automatable parameters", juce::String(automatable));

    // The first pass lists the input buses and the second the output buses, each numbered from 0
    // within its direction.
    for (int dir = 0; dir < 2; ++dir) {
        const bool isInput = dir == 0;
        for (int b = 0; b < p.getBusCount(isInput); ++b) {
            const auto* bus = p.getBus(isInput, b);
            const juce::String key = juce::String(isInput ? "input bus " : "output bus ") + juce::String(b);
            line(key, "\"" + bus->getName() + "\" default " + describeSet(bus->getDefaultLayout()) + ", enabled by default " +
                          yesNo(bus->isEnabledByDefault()) + ", main " + yesNo(bus->isMain()));
        }
    }

    // Layouts a host might propose; the plug-in is inactive here, so each is
    // put to the plug-in and the previous one restored.
    struct Probe {
        const char* name;
        bool isInput;
        juce::AudioChannelSet set;
    };
    // Each row replaces bus 0 of its direction and leaves the other buses as they are now. The
    // sidechain rows therefore test the first input bus, whatever the plug-in uses it for.
    const Probe probes[] = {
        {"mono output", false, juce::AudioChannelSet::mono()},
        {"stereo output", false, juce::AudioChannelSet::stereo()},
        {"quad output", false, juce::AudioChannelSet::quadraphonic()},
        {"sidechain disabled", true, juce::AudioChannelSet::disabled()},
        {"mono sidechain", true, juce::AudioChannelSet::mono()},
        {"stereo sidechain", true, juce::AudioChannelSet::stereo()},
        {"5.1 sidechain", true, juce::AudioChannelSet::create5point1()},
    };
    for (const Probe& probe : probes) {
        // Without this check layoutWith would return the current layout unchanged for a missing
        // bus, and the answer would be about that layout instead of the probe.
        const bool hasBus = p.getBusCount(probe.isInput) > 0;
        const bool ok = hasBus && p.checkBusesLayoutSupported(layoutWith(p, probe.isInput, 0, probe.set));
        line(juce::String("layout ") + probe.name, hasBus ? (ok ? "accepted" : "refused") : "no such bus");
    }
}

void printParameters(juce::AudioPluginInstance& p, const juce::StringArray& ids) {
    const auto& params = p.getParameters();
    for (int i = 0; i < params.size(); ++i) {
        auto* param = params[i];
        // The id carries its own leading space, so a parameter beyond the end of ids prints
        // nothing extra after its default value.
        const juce::String id = i < ids.size() ? " id=" + ids[i] : juce::String();
        // The strings made in the arguments live until the call ends, so their raw pointers stay
        // valid while printf reads them. The default is turned into text without setting the
        // parameter, so printing changes no value.
        std::printf("param %d \"%s\" automatable=%s label=\"%s\" steps=%d value=\"%s\" default=\"%s\"%s\n", i,
                    param->getName(256).toRawUTF8(), param->isAutomatable() ? "yes" : "no",
                    param->getLabel().toRawUTF8(), param->getNumSteps(),
                    param->getCurrentValueAsText().toRawUTF8(),
                    param->getText(param->getDefaultValue(), 256).toRawUTF8(), id.toRawUTF8());
    }
}

}  // namespace orvanehost
