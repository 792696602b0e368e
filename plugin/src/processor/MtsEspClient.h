// The MTS-ESP tuning client. MTS-ESP is a published microtuning protocol:
// one tuning master publishes a 128-key frequency table through a shared
// master library, and every client instrument reads it from there.
//
// The master library is looked for once, when the plug-in library loads: on
// Linux as "libMTS.so" in the dynamic loader's usual folders (the
// LD_LIBRARY_PATH, the loader cache, /lib and /usr/lib). Without it, or
// without a running master, every query degrades to 12-tone equal
// temperament from A4 = 440 Hz and the instrument keeps its own tuning.
// Nothing is reported to the player. A library installed later is seen only
// after the plug-in library is loaded again.
//
// The processor holds one client as an opaque owning pointer and polls it
// from the audio thread every 16th block; the queries read the master's
// table entries without a lock, as the protocol intends.
#pragma once

#include <cstdint>

struct MtsClient;

extern "C" {

// A new client, registered with the master library when one was loaded;
// never null.
MtsClient* mtsClientCreate();
// Deregisters and frees the client; null is allowed.
void mtsClientDestroy(MtsClient* client);
// True only when the library is loaded, its tuning table was obtained and a
// master is running.
bool mtsClientHasMaster(const MtsClient* client);
// Frequency in Hz of key (taken modulo 128) under the master's tuning;
// channel 0..15 is a MIDI channel, any other value (255) means the global
// table. Without a master, the client's 12-TET value.
double mtsClientNoteToHz(MtsClient* client, int key, int channel);

}  // extern "C"
