/* Frames between the plug-in and its web view helper process.
 *
 * A frame is an 8-byte prefix (header length, body length: two unsigned
 * 32-bit little-endian integers), the header (a flat JSON object in UTF-8)
 * and the body (raw bytes: a script, a URL, a resource's bytes, a result's
 * JSON text). Limits: header 1..65536 bytes, body 0..64 MiB; a prefix outside
 * them is a protocol error and the stream is given up, so a reader never
 * holds more than one frame's worth of memory.
 *
 * The header parser reads only flat objects (string, number, true, false and
 * null values; no nested objects or arrays) and keeps the keys of this
 * protocol: "type", "view", "id", "status", "mime", "window", "ok", "native",
 * "error". Unknown keys are skipped.
 *
 * Plain C so that the helper and the plug-in's tests share one parser. Cost:
 * linear in the bytes fed; one allocation per frame (its header and body). */
#ifndef ORVANE_WEBVIEW_FRAME_H
#define ORVANE_WEBVIEW_FRAME_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OV_FRAME_PREFIX_BYTES 8u
#define OV_FRAME_MAX_HEADER_BYTES 65536u
#define OV_FRAME_MAX_BODY_BYTES (64u * 1024u * 1024u)

#define OV_HEADER_MAX_TYPE 31u
#define OV_HEADER_MAX_MIME 255u
#define OV_HEADER_MAX_ERROR 31u

/* Incremental reader: feed it bytes as they arrive. */
typedef enum {
    OV_FRAME_NEED_MORE = 0, /* all fed bytes consumed, no frame complete yet */
    OV_FRAME_COMPLETE = 1,  /* a frame is ready in header/body */
    OV_FRAME_BROKEN = 2     /* protocol error; the reader stays broken */
} OvFrameStatus;

typedef struct {
    uint8_t prefix[OV_FRAME_PREFIX_BYTES];
    size_t prefix_fill;
    uint32_t header_len;
    uint32_t body_len;
    uint8_t* buffer; /* header_len + body_len + 1 bytes (a NUL after the body) */
    size_t buffer_fill;
    int broken;
    /* Valid after OV_FRAME_COMPLETE until the next feed: */
    const char* header;
    const uint8_t* body;
} OvFrameReader;

void ov_frame_reader_init(OvFrameReader* reader);
void ov_frame_reader_free(OvFrameReader* reader);

/* Consumes bytes until one frame completes or the input ends; *consumed says
 * how many were used. After OV_FRAME_COMPLETE feed the rest again. */
OvFrameStatus ov_frame_reader_feed(OvFrameReader* reader, const uint8_t* data, size_t size,
                                   size_t* consumed);

/* Writes the 8-byte prefix; returns 0, or -1 when a length is out of range. */
int ov_frame_encode_prefix(uint8_t out[OV_FRAME_PREFIX_BYTES], size_t header_len, size_t body_len);

typedef struct {
    char type[OV_HEADER_MAX_TYPE + 1];
    int has_view;
    uint32_t view;
    int has_id;
    uint32_t id;
    int has_status;
    int status; /* 100..599 */
    int has_mime;
    char mime[OV_HEADER_MAX_MIME + 1];
    int has_window;
    uint64_t window;
    int has_ok;
    int ok;
    int has_native;
    int native;
    char error[OV_HEADER_MAX_ERROR + 1];
} OvHeader;

/* Parses a flat JSON object. Returns 0, or -1 for anything malformed: bad
 * JSON, nesting, a known key with a value of the wrong kind or out of range,
 * a string holding a NUL or a control character, an oversized type, mime or
 * error, a missing or empty type. */
int ov_header_parse(const char* json, size_t size, OvHeader* out);

/* 1 when the bytes are well-formed UTF-8 without NUL characters, else 0. */
int ov_utf8_text_valid(const char* text, size_t size);

#ifdef __cplusplus
}
#endif

#endif
