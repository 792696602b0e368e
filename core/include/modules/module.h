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
// Cost: one indirect call per node per sample; process never allocates, locks or throws,
// and nothing non-finite or denormal leaves it. Modules are created by value in their owner
// and never copied or moved afterwards, because the graph refers to them by address.
//
// Graph kernel: the compiled graph does not call process itself but the module's kernel, a
// plain function that reads the node's inputs straight from the graph's signal buffer (the
// slot of each input in `slots`, `count` of them) and writes the outputs at `out`. The
// default kernel gathers the inputs into an array and makes the virtual process call; a
// final class whose numInputs returns its constant kInputs returns directKernel<Class>, whose
// gather unrolls and whose process call is direct (inlined where the body is visible, so the
// small junction modules cost a few instructions). Both run exactly the same process.
//
// Run kernel: where nothing outside the graph touches a voice between its samples, the voice
// runs each node over a run of samples at once (see voice/compiled_graph.h): input j of
// sample i at base[offsets[j] + i], output port p of sample i at out[p x kRunLength + i]. A
// module that can do better than its graph kernel in a loop returns one from runKernel; it
// computes, sample by sample, exactly what its graph kernel would.
#include <cstdint>
#include <type_traits>

namespace ov {

class Module;

using GraphKernel = void (*)(Module& module, const float* buffer, const int32_t* slots, int32_t count, float* out);
using RunKernel = void (*)(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n);
// Two modules of one kind (two voices' nodes) over their runs at once, each as its run kernel.
using RunPairKernel = void (*)(Module& a, const float* baseA, const int32_t* offsetsA, float* outA, int32_t nA,
                               Module& b, const float* baseB, const int32_t* offsetsB, float* outB, int32_t nB);
// The longest run of samples, and the stride between the columns of two signal slots.
inline constexpr int32_t kRunLength = 64;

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

    // The kernel the compiled graph runs for this module (see above); read once per compile.
    virtual GraphKernel graphKernel() const { return &gatherKernel; }
    // The kernel for runs of samples, or null: the graph kernel then runs once per sample.
    virtual RunKernel runKernel() const { return nullptr; }

    // The default kernel: gathers `count` inputs (at most 16) and calls process virtually.
    static void gatherKernel(Module& module, const float* buffer, const int32_t* slots, int32_t count, float* out) {
        float in[16];
        for (int32_t j = 0; j < count; ++j) in[j] = buffer[slots[j]];
        module.process(in, out);
    }
};

// The kernel of a final module class M with M::kInputs inputs (what its numInputs returns):
// the gather is unrolled and M::process is called without the virtual dispatch.
namespace detail {

// Gathers a node's inputs from the graph's signal buffer and hands them to call(in).
template <class M, class Call>
inline void gatherAndRun(const float* buffer, const int32_t* slots, Call call) {
    static_assert(std::is_final_v<M>, "a subclass could override process behind the direct call");
    constexpr int32_t kInputs = M::kInputs;
    float gathered[kInputs > 0 ? kInputs : 1];
    for (int32_t j = 0; j < kInputs; ++j) gathered[j] = buffer[slots[j]];
    call(kInputs > 0 ? gathered : nullptr);
}

}  // namespace detail

template <class M>
void directKernel(Module& module, const float* buffer, const int32_t* slots, int32_t, float* out) {
    detail::gatherAndRun<M>(buffer, slots, [&](const float* in) { static_cast<M&>(module).M::process(in, out); });
}

// The same with the module's per-sample body named: a non-virtual member with process's
// signature that process itself only forwards to (an inline body in the module's source
// file, which the kernel then inlines as well).
template <class M, void (M::*Body)(const float*, float*)>
void directKernelVia(Module& module, const float* buffer, const int32_t* slots, int32_t, float* out) {
    detail::gatherAndRun<M>(buffer, slots, [&](const float* in) { (static_cast<M&>(module).*Body)(in, out); });
}

// The run kernel of a final one-output module class M (see directKernel): the node's
// process, called directly once per sample of the run, so the loop keeps the module's
// settings at hand instead of reloading them through a call per sample.
template <class M>
void directRunKernel(Module& module, const float* base, const int32_t* offsets, float* out, int32_t n) {
    static_assert(std::is_final_v<M>, "a subclass could override process behind the direct call");
    constexpr int32_t kInputs = M::kInputs;
    M& m = static_cast<M&>(module);
    const float* column[kInputs > 0 ? kInputs : 1];
    for (int32_t j = 0; j < kInputs; ++j) column[j] = base + offsets[j];
    for (int32_t i = 0; i < n; ++i) {
        float in[kInputs > 0 ? kInputs : 1];
        for (int32_t j = 0; j < kInputs; ++j) in[j] = column[j][i];
        m.M::process(in, out + i);
    }
}

}  // namespace ov
