// Label lists of the registry's selectors. The definitions are unsized on
// purpose: each must agree with the sized declaration in the header, so a list
// that gains or loses a label without its declaration fails to compile.
#include "params/param_choices.h"

namespace param_choices {

// The modulation sources in source order; the three jack lists below repeat
// them behind their own first entry.
#define OV_MOD_SOURCE_LABELS                                                                                      \
    "LFO 1", "Env 1", "Env 2", "Velocity", "Key Follow", "Random (Note)", "Stack Index", "Pitch Bend", "Mod Wheel", \
        "Aftertouch", "Env 3", "Env Follower", "Ramp 1", "Ramp 2", "S&H", "Lag 1", "Lag 2", "Noise", "CV Amp 1",    \
        "CV Amp 2", "LFO 2", "Mapper", "Macro 1", "Macro 2", "Macro 3", "Macro 4", "Key Follow 2", "Timbre",       \
        "Alternate", "Gate", "Drift", "Combiner", "Osc 1", "Osc 2", "Osc 3", "Osc 4", "Mix", "Ring", "Shape 1",      \
        "Shape 2", "Filt 1", "Filt 2", "Ext", "Arp Mod", "Arp Vel", "Arp Gate", "Wah Follower", "ModFx LFO",        \
        "Sustain Pedal", "LFO 3"

// The size check against the header catches a missing or extra label but not two swapped ones, so
// order has to be kept by hand. The header's declaration must also come first, because a const
// array at namespace scope otherwise has internal linkage and other files could not link to it.
const char* const kModSource[] = {OV_MOD_SOURCE_LABELS};
// The leading entry shifts every source up by one: "LFO 1" is at 0 in kModSource and at 1 here,
// "LFO 3" at 49 there and 50 here. Converting a position between the two lists needs that offset,
// with 0 here having no counterpart.
const char* const kJack[] = {"OFF", OV_MOD_SOURCE_LABELS};
// Same one-place shift as kJack, but position 0 reads as the internal clock instead of off.
const char* const kShClock[] = {"INTERNAL", OV_MOD_SOURCE_LABELS};

#undef OV_MOD_SOURCE_LABELS

// Audio taps have their own order, unrelated to the modulation sources. The three LFOs sit
// together at 15 to 17 here, while kModSource has them at 0, 20 and 49.
const char* const kAudioSource[] = {"NORM",  "MIX",   "RING",  "SHAPE 1", "PRE",   "FILT 1",
                                    "FILT 2", "F.MIX", "SHAPE 2", "OSC 1", "OSC 2", "OSC 3",
                                    "OSC 4", "NOISE", "EXT",   "LFO 1",   "LFO 2", "LFO 3"};

const char* const kOffOn[] = {"OFF", "ON"};
// FREE comes first here, whereas kArpRateMode puts SYNC first, so the two lists cannot stand in
// for each other.
const char* const kFreeSync[] = {"FREE", "SYNC"};
const char* const kLinearExp[] = {"LINEAR", "EXP"};

const char* const kOscWave[] = {"SIN", "TRI", "SAW", "PLS"};
// The four basic waves are ordered differently from kOscWave: position 0 is SAW here and SIN
// there, so a position must not be carried from one list to the other.
const char* const kOscWtWave[] = {"SAW",   "PLS",   "TRI",   "SIN",   "FRMNT", "GLASS",
                                  "ORGAN", "VOWEL", "BRASS", "METAL", "PRIME", "COMB"};
const char* const kFreqMode[] = {"SEMI", "PARTIAL", "SUBHRM", "HERTZ", "SYNC"};
const char* const kModMode[] = {"CENTS", "HZ5", "BEATS", "MTPLY"};
// Shares some labels with kFreqMode at other positions: HERTZ is 2 here and 3 there, while SYNC is
// 4 in both.
const char* const kTuneMode[] = {"PITCH", "PART/SUB", "HERTZ", "HZ OFFSET", "SYNC", "BEAT OFFSET"};
const char* const kOscSync[] = {"OFF", "HARD", "SOFT"};
const char* const kPwMode[] = {"DIFF", "SUM"};
const char* const kOscPhaseMode[] = {"KEY", "FREE"};
const char* const kOscCore[] = {"RAMP", "TRIANGLE"};
const char* const kOscModel[] = {"VA", "WAVETABLE"};
const char* const kNoiseType[] = {"WHITE", "PINK", "CRACKLE", "VINYL"};

const char* const kShapeCurve[] = {"TUBE", "TAPE", "DIODE", "FOLD"};
const char* const kShapePos[] = {"PRE", "POST", "FBACK"};
const char* const kExtRoute[] = {"OFF", "VOICE", "FX", "BOTH"};
const char* const kCombMode[] = {"ADD", "SUB", "MUL", "AMP", "XFADE", "MIN", "MAX"};
const char* const kBendContactNode[] = {"OSC", "FILTER", "VCA"};
const char* const kRingMode[] = {"DIODE", "IDEAL"};
// Not kShapeCurve with an extra first entry: TAPE precedes TUBE here. TUBE is 2 in this list and 0
// in kShapeCurve, and DIODE is 3 against 2.
const char* const kFeedbackSat[] = {"MIXER", "TAPE", "TUBE", "DIODE", "FOLD"};

// Lacks the STUDIO LITE step of kRenderQuality, so positions part after ECO: MASTER is 3 here and
// 4 there.
const char* const kSolver[] = {"ECO", "STUDIO", "MASTER LITE", "MASTER"};
// kWahModel repeats these fourteen models in the same order from its position 3, so a model added,
// removed or moved here needs the same edit there. SVF, for example, is 3 here and 6 in that list.
const char* const kFilterModel[] = {"LADDER",  "1-POLE", "DIODE",   "SVF",  "COMB",    "SALLEN-K", "15-MODE",
                                    "CASCADE", "LPG",    "STEINER", "WASP", "FORMANT", "PRO 3",    "PRO 2"};
const char* const kFilterRouting[] = {"SINGLE", "SERIES", "PARALLEL", "SPLIT"};
const char* const kFilterSlope[] = {"LP 6", "LP 12", "LP 18", "LP 24", "HP 6",
                                    "HP 12", "HP 18", "HP 24", "BP 12", "BP 24"};
// Agrees with kFilterSlope only for positions 0 to 6. There is no HP 24 here, so position 7 is BP
// 12 in this list and HP 24 in the other.
const char* const kFilterXpanderMode[] = {"LP 6",  "LP 12", "LP 18",  "LP 24",  "HP 6",  "HP 12", "HP 18", "BP 12",
                                          "BP 24", "NOTCH", "PHASE", "HP12+L", "HP18+L", "NCH+L", "PHS+L"};
// The first four labels match kShapeCurve position for position; CLEAN is added at the end, which
// leaves them unshifted.
const char* const kFilterDriveChar[] = {"TUBE", "TAPE", "DIODE", "FOLD", "CLEAN"};
const char* const kFilterLpgMode[] = {"BOTH", "VCA", "LOWPASS"};
const char* const kFilterWaspResponse[] = {"LOWPASS", "BANDPASS", "HIGHPASS", "NOTCH"};
const char* const kFilterWaspVariant[] = {"EDP", "DOEPFER"};
const char* const kFilterSkRevision[] = {"VINTAGE", "LATE"};
// A two-way choice with its own numbering: HP 6 is 1 here but 4 in kFilterSlope.
const char* const kFilterSkResponse[] = {"LP 12", "HP 6"};
const char* const kFilterCemSlope[] = {"4 POLE", "2 POLE"};

const char* const kEnvPersonality[] = {"ANALOG", "SNAP"};
const char* const kEnvTrigger[] = {"POLY", "MONO", "PATCH"};
const char* const kEnvFollowInput[] = {"AUTO", "EXT", "SELF"};

const char* const kLfoShape[] = {"SINE", "TRI", "SAW UP", "SAW DN", "SQUARE", "RANDOM", "DRUNK", "LORENZ", "ROSSLER"};
const char* const kLfoPhaseMode[] = {"GATE", "FREE"};

const char* const kMapMode[] = {"INCR", "KEY", "SMOOTH", "QUANT"};

const char* const kStealPolicy[] = {"OLD", "QUIET", "LO", "HI"};
const char* const kVoiceMode[] = {"POLY", "MONO", "LEGATO", "DUO"};
const char* const kNotePriority[] = {"LAST", "LOW", "HIGH"};
const char* const kGlideMode[] = {"OFF", "ALWAYS", "LEGATO"};
const char* const kGlideLaw[] = {"TIME", "RATE"};
const char* const kTempoSource[] = {"HOST", "MANUAL"};
const char* const kMpeZone[] = {"OFF", "LOWER", "UPPER"};
const char* const kTuningScale[] = {"12-TET", "JUST",     "PYTHAG",  "MEANTONE", "WERCK 3", "KIRN 3", "19-EDO",
                                    "24-EDO", "31-EDO", "BOHLEN-P", "SLENDRO", "PELOG",   "FILE"};
const char* const kEngineQuality[] = {"LIVE", "STUDIO"};
const char* const kRenderQuality[] = {"ECO", "STUDIO LITE", "STUDIO", "MASTER LITE", "MASTER"};
// This is kRenderQuality moved up one place to make room for FOLLOW at 0. STUDIO is 2 there and 3
// here, so a new quality step has to go into both lists at matching places.
const char* const kQualityOverride[] = {"FOLLOW", "ECO", "STUDIO LITE", "STUDIO", "MASTER LITE", "MASTER"};

// Related modes are not neighbours: UP/DOWN is 2 and UP/DOWN 2 is 5, RANDOM is 3 and RANDOM 2 is
// 10. Grouping them would renumber the modes in between.
const char* const kArpMode[] = {"UP",        "DOWN",     "UP/DOWN", "RANDOM",   "AS PLAYED", "UP/DOWN 2", "DOWN/UP",
                                "DOWN/UP 2", "CONVERGE", "DIVERGE", "RANDOM 2", "CHORD",     "PLAYED REV"};
// Runs from the longest note to the shortest, with each triplet after its straight value: 1/8T
// lasts 1/12 of a whole note, between 1/8 and 1/16.
const char* const kArpRate[] = {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};
// Positions 1 to 3 stand for one repeat more than their number, so x3 is at 2; the last entry
// carries no count.
const char* const kArpRatchet[] = {"OFF", "x2", "x3", "x4", "RANDOM"};
const char* const kArpOctMode[] = {"UP", "DOWN", "ALTERNATE"};
// With AUTO at 0, the positions 1 to 16 equal the step count they show.
const char* const kArpSteps[] = {"AUTO", "1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                 "9",    "10", "11", "12", "13", "14", "15", "16"};
const char* const kArpRateMode[] = {"SYNC", "FREE"};
const char* const kArpDualMode[] = {"SINGLE", "LAYER", "SPLIT", "PING-PONG"};
const char* const kSeqMode[] = {"OFF", "ARP+SEQ", "SEQ ONLY"};
const char* const kStepAction[] = {"PLAY", "REST", "TIE", "SLIDE"};
// The count is the position plus one, as in kArpRatchet, but 0 reads 1x and there is no random
// entry.
const char* const kStepRatchet[] = {"1x", "2x", "3x", "4x"};

const char* const kFxBus[] = {"A", "B"};

// This order also fixes the order of the names inside each kStompVariant string. RAT is third, so
// its variants are the third names: WHITE, CLASSIC and TURBO.
const char* const kStompCircuit[] = {"SCREAM", "MUFF", "RAT", "OPMUFF", "KLON", "FACE"};
// Each variant names the variant of all six circuits at once, in circuit order.
const char* const kStompVariant[] = {"808 / TRIANGLE / WHITE / SMOOTH / SOFT / WORN",
                                     "9 / RAM / CLASSIC / V4 / 34A / GE",
                                     "HOT / GREEN / TURBO / BUZZ / HARD / SI"};
const char* const kAmpModel[] = {"CLEAN", "CRUNCH", "CHIME", "HI-GAIN", "SCOOP",
                                 "WARM",  "ROAR",   "TUBE",  "BASS",    "BASS XL"};
const char* const kCabIr[] = {"4X12",    "OPEN112", "2X10",    "BASS410", "1X15",
                              "LOFI108", "OPEN110", "BASS810", "SUB118",  "BIG412"};
// A short list of its own, not a slice of kModSource: MOD WHEEL is 2 here and 8 there, and PITCH
// BEND follows AFTERTOUCH instead of preceding it.
const char* const kCabSizeModSource[] = {"OFF", "ENV FOLLOW", "MOD WHEEL", "AFTERTOUCH", "PITCH BEND"};
const char* const kCabMic[] = {"STOCK", "DYNAMIC", "CONDENSER", "RIBBON"};
const char* const kMicPositionName[] = {"Cap", "Cap Edge", "Cone", "Cone Edge", "Off-Axis"};

const char* const kCompModel[] = {"VCA", "OPTO", "FET"};
const char* const kModFxMode[] = {"CHORUS", "FLANGER", "PHASER", "ENSEMBLE"};
// The labels are numbers, but the position is not the stage count: 8 stages is at position 2.
const char* const kModFxStages[] = {"4", "6", "8", "12"};
const char* const kWahMode[] = {"MANUAL", "ENV"};
// Three pedal wahs, then the synthesizer filter models in filter-model order.
const char* const kWahModel[] = {"WAH VOX",     "WAH MU-TRON", "WAH MORLEY",   "SYN LADDER", "SYN 1-POLE", "SYN DIODE",
                                 "SYN SVF",     "SYN COMB",    "SYN SALLEN-K", "SYN 15-MODE", "SYN CASCADE", "SYN LPG",
                                 "SYN STEINER", "SYN WASP",    "SYN FORMANT",  "SYN PRO 3",  "SYN PRO 2"};
const char* const kWahResponse[] = {"LOWPASS", "BANDPASS", "HIGHPASS"};
const char* const kFatMode[] = {"TAPE", "TUBE", "IRON", "SQUASH"};

const char* const kDelayMode[] = {"TAPE", "DIGITAL", "REVERSE", "MULTI"};
// Sorted by rising duration, dotted and triplet values included, the opposite direction to
// kArpRate. In whole notes, 1/8T is 1/12, 1/16D is 3/32 and 1/8 is 1/8, hence their places at 4, 5
// and 6.
const char* const kDelayNote[] = {"1/64", "1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8",
                                  "1/4T", "1/8D", "1/4",   "1/2T", "1/4D", "1/2",   "1/2D"};
const char* const kReverbModel[] = {"PLATE", "HALL", "ROOM", "VELM"};
// Shares HALL, PLATE and ROOM with kReverbModel at other positions: PLATE is 4 here and 0 there.
const char* const kVelmMode[] = {"HALL",     "BLOOM",        "DEEP SPACE", "CHORUS SPACE", "PLATE",
                                 "TAPE CHAMBER", "AMBIENCE", "GATED",      "REVERSE",      "ROOM"};
const char* const kVelmShimScale[] = {"CHROMATIC", "MAJOR", "MINOR", "PENTATONIC", "FIFTHS"};
const char* const kVelmClarityMode[] = {"NATURAL", "VOCAL", "DIALOGUE"};

}  // namespace param_choices
