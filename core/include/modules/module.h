#pragma once
// ov::Module: the one interface every signal block of a voice implements (oscillators,
// mixer, shapers, filters, envelopes, LFOs, VCAs and the small plumbing modules), and that
// the effects reuse for their shapers and filter models. The module graph knows blocks
// only through it: it sizes a node's inputs from numInputs when the node is added, wires
// and orders the nodes, and calls process once per node per sample with a gathered input
// array and a pointer into the graph's signal buffer.
//
// Contract:
//   prepare(rate)   stores the sample rate (Hz), recomputes every rate-dependent coefficient
//                   and then calls reset. Sizes and allocates; nothing allocates afterwards.
//   reset()         clears running state (phases, filter memories, held values), keeps settings.
//   numInputs()     input port count, constant per class (at most 16 for a graph node).
//   numOutputs()    output port count, constant per class.
//   process(in,out) one sample: reads numInputs values from in, writes numOutputs values to
//                   out. An unconnected input reads 0. Keeps no reference to either array.
//
// Cost: one virtual call per node per sample; process never allocates, locks or throws,
// and nothing non-finite or denormal leaves it. Modules are created by value in their owner
// and never copied or moved afterwards, because the graph refers to them by address.
#include <cstdint>

namespace ov {

class Module {
public:
    Module() = default;
    virtual ~Module() = default;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    virtual void prepare(const double& sampleRate) = 0;
    virtual void reset() = 0;
    virtual int32_t numInputs() const = 0;
    virtual int32_t numOutputs() const = 0;
    virtual void process(const float* in, float* out) = 0;
};

}  // namespace ov
