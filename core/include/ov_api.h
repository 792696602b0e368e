/* The engine's flat function interface. Every function accepts a null handle
 * (doing nothing, or returning 0 / "" / "[]" as stated), ignores indices out of
 * range (checked as unsigned, so negatives are out of range), and writes an
 * output array only when the pointer is set and the capacity suffices. No
 * exception ever crosses this boundary. */
#ifndef ORVANE_OV_API_H
#define ORVANE_OV_API_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OvEngine OvEngine; /* opaque: an ov::Engine */

/* Lifecycle (message thread; never concurrent with anything else). */
OvEngine* ov_create(double hostSampleRate); /* null when allocation fails */
void ov_prepare(OvEngine* e, double hostSampleRate);
void ov_destroy(OvEngine* e);
/* Threads that render voices beside the rendering thread when many sound:
 * 0..15, or -1 for the machine's default (one fewer than its hardware threads,
 * unless the ORVANE_RENDER_THREADS environment variable names a count). The
 * output is the same with any count. Returns the count now running. */
int32_t ov_set_render_threads(OvEngine* e, int32_t workers);

/* Registry. */
const char* ov_params_json(OvEngine* e); /* valid until the next call on e */
void ov_set_param(OvEngine* e, int32_t index, float value);
void ov_set_tempo(OvEngine* e, double bpm);

/* Rendering. */
void ov_render_io(OvEngine* e, const float* input, float* output, int32_t n);
void ov_render_io_stereo(OvEngine* e, const float* input, float* left, float* right, int32_t n);
void ov_set_output_clip(OvEngine* e, int32_t on);
int32_t ov_output_peaks(OvEngine* e, float* out, int32_t capacity); /* 4, then cleared */
int32_t ov_last_render_silent(OvEngine* e); /* 1: the last render wrote +0 to every sample */

/* Notes and MIDI. Channels 0..15, notes 0..127, velocity 0..1. */
void ov_note_on(OvEngine* e, int32_t note, float velocity, int32_t channel);
void ov_note_off(OvEngine* e, int32_t note, int32_t channel);
int32_t ov_midi_cc(OvEngine* e, int32_t channel, int32_t controller, int32_t value);
void ov_midi_pitch_bend(OvEngine* e, int32_t channel, int32_t value); /* 0..16383, centre 8192 */
void ov_midi_channel_pressure(OvEngine* e, int32_t channel, int32_t value);
void ov_midi_poly_pressure(OvEngine* e, int32_t channel, int32_t note, int32_t value);
int32_t ov_active_voices(OvEngine* e);

/* Modulation routes, slots 0..63. */
bool ov_set_mod_route(OvEngine* e, int32_t slot, int32_t source, int32_t destination);
void ov_clear_mod_route(OvEngine* e, int32_t slot);
int32_t ov_audio_patch_rejected(OvEngine* e);

/* Tuning. */
int32_t ov_load_scl(OvEngine* e, const char* scale, int32_t scaleLength, const char* keyboardMap, int32_t mapLength);
int32_t ov_load_tun(OvEngine* e, const char* text);
int32_t ov_set_tuning_table(OvEngine* e, const double* noteHz, int32_t count);
void ov_clear_tuning(OvEngine* e);
const char* ov_tuning_name(OvEngine* e);
double ov_note_to_hz(OvEngine* e, int32_t note);

/* Frames for the editor. */
int32_t ov_arp_state(OvEngine* e, float* out, int32_t capacity);
int32_t ov_arp_state_size(void);
int32_t ov_mod_snapshot(OvEngine* e, float* out, int32_t capacity);
int32_t ov_mod_snapshot_size(void);
int32_t ov_fx_meters(OvEngine* e, float* out, int32_t capacity);
int32_t ov_fx_meters_size(void);
int32_t ov_filter_response_ex(OvEngine* e, int32_t slot, float* out, int32_t points, float* info, int32_t infoCapacity);
double ov_filter_response_freq(int32_t i, int32_t n);
int32_t ov_filter_response_points(void);

/* Effects-chain vocabulary (constant). */
int32_t ov_fx_slot_count(void);
const char* ov_fx_slot_id(int32_t slot);
const char* ov_fx_slot_name(int32_t slot);
const char* ov_fx_slot_pos_param(int32_t slot);
int32_t ov_fx_aux_kind(int32_t slot, int32_t aux);
const char* ov_fx_aux_label(int32_t slot, int32_t aux);
float ov_fx_floor_db(void);
float ov_fx_over_db(void);
float ov_fx_spec_floor_db(void);
float ov_fx_spec_lo_hz(void);
float ov_fx_spec_hi_hz(void);

/* Cabinet models (constant). */
int32_t ov_cab_ir_count(void);
int32_t ov_cab_ir_spec(int32_t model, float* out, int32_t capacity);
int32_t ov_cab_ir_spec_size(void);

#ifdef __cplusplus
}
#endif

#endif /* ORVANE_OV_API_H */
