#pragma once
// The voice's audio patch bay: ten jacks whose audio input can be fed from another module
// output than its normal one, the selector values of the jack parameters, and the filter
// routing modes.
//
// Jack i (bit i of the refused mask, feedback hop i):
//   0 shape1_in   shaper 1          normal: ring modulator
//   1 filter1_in  filter slot 1     normal: pre tap
//   2 filter2_in  filter slot 2     normal: pre tap
//   3 shape2_in   post tap          normal: filter mix
//   4 vca_in      VCA 1             normal: post tap
//   5 outb_in     VCA 2             normal: filter slot 2
//   6..9 osc1_fm_in .. osc4_fm_in   oscillator 1..4 FM input; normal: the next oscillator
//                                    (oscillator 4 has none)
// A selector is the jack parameter's choice index minus one, so -1 is NORM.
#include <cstdint>

namespace ov {

inline constexpr int kAudioJackCount = 10;

enum AudioJack : int32_t {
    kJackShape1In = 0,
    kJackFilter1In,
    kJackFilter2In,
    kJackShape2In,
    kJackVcaIn,
    kJackOutbIn,
    kJackOsc1FmIn,
    kJackOsc2FmIn,
    kJackOsc3FmIn,
    kJackOsc4FmIn,
};

enum AudioSource : int32_t {
    kAudioSrcNorm = -1,
    kAudioSrcMix = 0,
    kAudioSrcRing,
    kAudioSrcShape1,
    kAudioSrcPre,
    kAudioSrcFilt1,
    kAudioSrcFilt2,
    kAudioSrcFMix,
    kAudioSrcShape2,
    kAudioSrcOsc1,
    kAudioSrcOsc2,
    kAudioSrcOsc3,
    kAudioSrcOsc4,
    kAudioSrcNoise,
    kAudioSrcExt,
    kAudioSrcLfo1,
    kAudioSrcLfo2,
    kAudioSrcLfo3,
};

// filter_routing: which filter slots run and how the filter mix combines them.
enum class FilterRouting : int32_t { Single = 0, Series = 1, Parallel = 2, Split = 3 };

}  // namespace ov
