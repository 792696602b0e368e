#include "fx/fx_slot_vocabulary.h"

namespace ov {

// clang-format off
const FxSlotVocabulary kFxSlotVocabulary[kFxSlotCount] = {
    {"stomp",      "Stomp",      "stomp_pos", {"input level", "clipping", "circuit peak"},       {1, 2, 1}},
    {"amp",        "Amp",        "amp_pos",   {"preamp level", "clipping", "rail droop"},        {1, 2, 2}},
    {"cab",        "Cab",        "cab_pos",   {"low-band level", "room send", ""},               {1, 5, 0}},
    {"comp",       "Comp",       "comp_pos",  {"gain reduction", "detector level", "max band GR"}, {5, 5, 5}},
    {"eq",         "EQ",         "eq_pos",    {"after low", "after mid", "after high"},          {1, 1, 1}},
    {"wah",        "Wah",        "wah_pos",   {"envelope", "corner", "resonance Q"},             {2, 3, 2}},
    {"fat",        "Fat",        "fat_pos",   {"gain change", "drive peak", "transient gain"},   {5, 1, 5}},
    {"ensemble",   "Ensemble",   "ens_pos",   {"LFO phase", "wet level", "delay"},               {2, 1, 4}},
    {"tape",       "Tape",       "tape_pos",  {"delay now", "loop level", "record saturation"},  {4, 1, 2}},
    {"plate",      "Plate",      "plate_pos", {"tail level", "tank energy", "damped band"},      {1, 1, 1}},
    {"modulation", "Modulation", "modfx_pos", {"LFO phase", "wet level", "delay"},               {2, 1, 4}},
};
// clang-format on

}  // namespace ov
