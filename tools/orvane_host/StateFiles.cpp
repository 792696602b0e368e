#include "StateFiles.h"

#include "state/StateXml.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace orvanehost {
namespace {

// The framework host's state document and its component-state child (the
// component state base64-encoded as its text).
constexpr const char* kHostStateTag = "VST3PluginState";
constexpr const char* kComponentTag = "IComponent";

// The framework's binary XML form: this number, the text's length (both
// little-endian 32-bit), then the text.
constexpr juce::uint32 kBinaryXmlMagic = 0x21324356;
constexpr size_t kBinaryXmlHeader = 8;

// The XML text of a block in the binary form as the framework's reader takes
// it (the stored length, or what the block holds, up to the first zero
// byte); empty when the block is not in that form.
std::string_view binaryXmlText(const juce::MemoryBlock& block) {
    const size_t n = block.getSize();
    const auto* data = static_cast<const char*>(block.getData());
    if (n <= kBinaryXmlHeader || juce::ByteOrder::littleEndianInt(data) != kBinaryXmlMagic) return {};
    const auto length = static_cast<juce::int32>(juce::ByteOrder::littleEndianInt(data + 4));
    if (length <= 0) return {};
    std::string_view text(data + kBinaryXmlHeader, std::min(n - kBinaryXmlHeader, static_cast<size_t>(length)));
    return text.substr(0, text.find('\0'));
}

// The block's XML text read by the plug-in's own bounded reader: false with
// why when that reader refuses it (nested too deep, too large, not well-formed
// XML). The framework's XML reader recurses once per level without a bound, so
// it is given only a text this reader took: that text nests no deeper than the
// reader's bound, and the framework reads its elements the same way.
bool boundedXml(const juce::MemoryBlock& block, juce::String& why) {
    const std::string_view text = binaryXmlText(block);
    if (text.empty()) {
        why = "no XML document";
        return false;
    }
    pluginstate::XmlNode root;
    std::string error;
    if (pluginstate::parseXml(text, root, error)) return true;
    why = juce::String(error);
    return false;
}

std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& block) {
    juce::String why;
    if (!boundedXml(block, why)) return nullptr;
    return juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
}

bool isHostForm(const juce::XmlElement* xml) { return xml != nullptr && xml->hasTagName(kHostStateTag); }

// Whether the file can be the framework host's form, told from its first
// bytes: its text's root element comes first, after an XML declaration. A
// component state (anything a plug-in wrote, or a damaged one) is never
// parsed by the host's XML reader, which recurses without a bound.
bool mayBeHostForm(const juce::MemoryBlock& block) {
    constexpr size_t kHeader = 8;  // the binary XML form's magic and length
    const size_t n = block.getSize();
    if (n <= kHeader) return false;
    const std::string_view text(static_cast<const char*>(block.getData()) + kHeader, n - kHeader);
    size_t at = 0;
    if (text.substr(0, 5) == "<?xml") {
        at = text.find("?>");
        if (at == std::string_view::npos) return false;
        at += 2;
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) ++at;
    return text.substr(at, 1 + std::strlen(kHostStateTag)) == std::string("<") + kHostStateTag;
}

const char* text(const juce::String& s) { return s.toRawUTF8(); }

// The plug-in component's answer to the component state, as a host hears it.
bool componentTakes(juce::AudioPluginInstance& plugin, juce::MemoryBlock state) {
    struct Visitor : juce::ExtensionsVisitor {
        void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions(visitor);
    if (visitor.component == nullptr) return false;
    Steinberg::MemoryStream stream(state.getData(), static_cast<Steinberg::TSize>(state.getSize()));
    return visitor.component->setState(&stream) == Steinberg::kResultOk;
}

}  // namespace

bool readableState(const juce::MemoryBlock& file, juce::String& why) {
    if (!mayBeHostForm(file) || boundedXml(file, why)) return true;
    why = "it begins as the framework host's state form, and its XML cannot be read: " + why;
    return false;
}

bool restoreState(juce::AudioPluginInstance& plugin, const juce::MemoryBlock& file) {
    // The framework's hosting hands the component state to the plug-in and
    // drops the plug-in's answer. So the component is given the state first
    // as a host gives it, for its answer; then the framework's restore gives
    // it the same state again (taken the same way) and brings its own edit
    // controller and parameter values up to date.
    const bool taken = componentTakes(plugin, componentStateOf(file));
    if (mayBeHostForm(file) && isHostForm(xmlOf(file).get())) {
        plugin.setStateInformation(file.getData(), static_cast<int>(file.getSize()));
        return taken;
    }
    juce::XmlElement head(kHostStateTag);
    head.createNewChildElement(kComponentTag)->addTextElement(file.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(head, wrapped);
    plugin.setStateInformation(wrapped.getData(), static_cast<int>(wrapped.getSize()));
    return taken;
}

juce::MemoryBlock componentStateOf(const juce::MemoryBlock& file) {
    if (!mayBeHostForm(file)) return file;
    const std::unique_ptr<juce::XmlElement> xml = xmlOf(file);
    if (!isHostForm(xml.get())) return file;
    juce::MemoryBlock component;
    if (const juce::XmlElement* child = xml->getChildByName(kComponentTag))
        component.fromBase64Encoding(child->getAllSubText());
    return component;
}

juce::MemoryBlock saveComponentState(juce::AudioPluginInstance& plugin) {
    juce::MemoryBlock hostState;
    plugin.getStateInformation(hostState);
    return componentStateOf(hostState);
}

void printStateSummary(const char* tag, const juce::MemoryBlock& componentState) {
    // The plug-in's part ends at its own stored length; the wrapper's private
    // data after it is not read.
    const std::unique_ptr<juce::XmlElement> root = xmlOf(componentState);
    if (root == nullptr) {
        std::printf("state %s: no state document (%zu bytes)\n", tag, componentState.getSize());
        return;
    }
    const juce::XmlElement* parameters = root->getChildByName("PARAMETERS");
    const juce::XmlElement* routes = root->getChildByName("ModRoutes");
    const juce::XmlElement* patch = root->getChildByName("Patch");
    std::printf("state %s: root %s, formatVersion %s, %d parameters, %d routes, patch %s\n", tag,
                text(root->getTagName()), text(root->getStringAttribute("formatVersion", "(none)")),
                parameters != nullptr ? parameters->getNumChildElements() : 0,
                routes != nullptr ? routes->getNumChildElements() : 0, patch != nullptr ? "yes" : "no");
    if (parameters != nullptr)
        for (const juce::XmlElement* p : parameters->getChildIterator())
            std::printf("state %s param %s=%s\n", tag, text(p->getStringAttribute("id")),
                        text(p->getStringAttribute("value")));
    if (routes != nullptr)
        for (const juce::XmlElement* r : routes->getChildIterator())
            std::printf("state %s route %s: %s -> %s\n", tag, text(r->getStringAttribute("slot")),
                        text(r->getStringAttribute("source")), text(r->getStringAttribute("destination")));
    if (patch != nullptr)
        std::printf("state %s patch id=\"%s\" name=\"%s\" edited=%s\n", tag, text(patch->getStringAttribute("id")),
                    text(patch->getStringAttribute("name")), text(patch->getStringAttribute("edited")));
}

juce::StringArray storedParameterIds(const juce::MemoryBlock& componentState) {
    juce::StringArray ids;
    const std::unique_ptr<juce::XmlElement> root = xmlOf(componentState);
    if (const juce::XmlElement* parameters = root != nullptr ? root->getChildByName("PARAMETERS") : nullptr)
        for (const juce::XmlElement* p : parameters->getChildIterator()) ids.add(p->getStringAttribute("id"));
    return ids;
}

}  // namespace orvanehost
