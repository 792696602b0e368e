// ProcessorStateBinding: the plug-in state (PluginState) read from and
// applied to the processor's own records -- its host parameters' slots, its
// route table and its patch identity -- handed over as ProcessorRecords, so
// the state knows those records and nothing else of the processor.
// getStateInformation and setStateInformation call the two functions at the
// bottom.
//
// Parameters are read as the engine receives them (ParamSlot::read: the plain
// value a float parameter stores, the whole value or index of the others) and
// set so that they hold exactly the stored value again: the framework stores
// a float parameter as convertFrom0to1(normalised), which for a normalised
// value taken straight from convertTo0to1 may land one step away, so the
// normalised value is searched a few steps either side for the one that
// lands exactly.
//
// Message thread only. Cost: one pass over the 897 parameters.
#pragma once

#include "processor/ParamSlot.h"
#include "processor/PatchIdentity.h"
#include "processor/RouteTable.h"
#include "state/PluginState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <span>

namespace pluginstate {

// The records a state is made of: the host parameters' slots in host order,
// the route table and the patch identity. A save only reads them.
struct ProcessorRecords {
    std::span<const ParamSlot> params;
    RouteTable& routes;
    PatchIdentityHolder& identity;
};

// The host parameters as the state sees them: identifier, range, step and
// default, in host order.
ParamCatalogue catalogueOf(std::span<const ParamSlot> params);

// Every parameter's plain value, the route table and the identity.
StateSnapshot captureState(const ProcessorRecords& records);

// Sets the parameter (notifying the host) so that ParamSlot::read returns
// `plain`; true when it does. A value outside what the parameter's range can
// hold lands on the nearest one it can.
bool setPlainExactly(juce::RangedAudioParameter& parameter, ParamSlot::Kind kind, float plain);

// getStateInformation: the version-9 blob of the processor's state.
void saveProcessorState(const ProcessorRecords& records, juce::MemoryBlock& dest);

// setStateInformation: decodes the blob and, when it loads, installs the
// routes (all 64 slots at once: one route-generation step), restores the
// identity (one identity-generation step) and sets the parameters, in that
// order; otherwise changes nothing.
LoadReport loadProcessorState(const ProcessorRecords& records, const void* data, int sizeInBytes);

}  // namespace pluginstate
