// The editor's answer to the page's "filterResponse" request: the object the
// script hands to window.orvaneFromHost.filterResponse, keys in this order,
// each present only as stated:
//   "slot"   always: the slot asked for, 1 or 2;
//   "db"     when the whole curve was measured (measured equals points): the
//            points dB values at 20 x 1000^(i / (points - 1)) Hz;
//   "loHz", "hiHz"  with "db": the first and last points' frequencies;
//   "status" when the status record is valid (its [0] equals statusCount):
//            the statusCount values of the record.
// A curve that was not measured whole is left out rather than sent in part,
// so the page shows the slot as dark instead of a broken curve.
#pragma once

#include <juce_core/juce_core.h>

juce::var filterResponseAnswer(int slot, const float* db, int points, int measured, const float* status,
                               int statusCount);
