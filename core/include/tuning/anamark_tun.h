#pragma once
// Reader of AnaMark tuning texts (".tun", versions 1 and 2), which give the frequency of each of
// the 128 MIDI keys directly, in one of three sections:
//   [Tuning]            note N = cents above 8.175798915643707 Hz (key 0 at A = 440 Hz)
//   [Exact Tuning]      note N = cents above BaseFreq; when the highest key h given is 1..126,
//                       the keys above it repeat the scale with period cents(h)
//   [Functional Tuning] InitEqual = (note, Hz) and note N = expressions of other keys
// A [Functional Tuning] with notes wins, then an [Exact Tuning] with notes, then any [Tuning];
// keys the chosen section does not set keep 12-tone equal temperament. Text after ";" is a comment; section names and keys are
// compared without white space and case; malformed lines are skipped, not refused. Only the
// first [Scale Begin] block of a multi-scale file is read.
// Cost: one pass over the text (up to its first NUL), at most 128 exp2 calls per InitEqual line,
// no allocation; about 4 KiB of stack.
#include "tuning/note_frequency_table.h"
#include "tuning/tuning_result.h"

namespace ov {

// Fills *table (isDefault false, resolved true). Writes ok, message, degrees (keys set by the
// section used), formatVersion, the saw* flags and periodExtended of *result. Failures leave the
// table empty; the messages are "no text", "no [Tuning], [Exact Tuning] or [Functional Tuning]
// section" and "resolved a non-finite or non-positive frequency".
bool loadTun(const char* text, NoteFrequencyTable* table, TuningResult* result);

// True when [keyBegin, keyEnd) and the NUL-terminated name are equal with white space removed and
// A-Z folded to lower case, each text limited to its first 31 remaining characters.
bool matchTunKey(const char* keyBegin, const char* keyEnd, const char* name);

}  // namespace ov
