/* Frame reader and flat JSON header parser; see frame.h. */
#include "frame.h"

#include <stdlib.h>
#include <string.h>

/* Zeroes are the whole start state: no prefix bytes, no buffer, no ready frame, not broken. Call
   it before the first feed, since feed and free both read these fields. */
void ov_frame_reader_init(OvFrameReader* reader)
{
    memset(reader, 0, sizeof *reader);
}

/* Returns to the start state after freeing, so a broken reader can be used again and a second call
   only frees NULL. Pointers taken from header and body die with the buffer. */
void ov_frame_reader_free(OvFrameReader* reader)
{
    free(reader->buffer);
    ov_frame_reader_init(reader);
}

/* Built by shifts, so the host's byte order does not matter: 00 01 00 00 gives 256. The casts come
   first because a promoted byte is a signed int, which a top byte of 0x80 or more would overflow
   when shifted by 24. */
static uint32_t read_u32le(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void write_u32le(uint8_t* p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

int ov_frame_encode_prefix(uint8_t out[OV_FRAME_PREFIX_BYTES], size_t header_len, size_t body_len)
{
    /* Compared as size_t before the casts to 32 bits, so a huge length cannot be cut down to one
       that looks valid. On -1 out is left untouched. */
    if (header_len == 0 || header_len > OV_FRAME_MAX_HEADER_BYTES || body_len > OV_FRAME_MAX_BODY_BYTES)
        return -1;
    write_u32le(out, (uint32_t)header_len);
    write_u32le(out + 4, (uint32_t)body_len);
    return 0;
}

/* Drops the partial frame and latches the broken flag, since after a bad prefix nothing tells
   where the next frame starts. A failed malloc ends here too. */
static OvFrameStatus break_reader(OvFrameReader* reader)
{
    free(reader->buffer);
    reader->buffer = NULL;
    reader->broken = 1;
    return OV_FRAME_BROKEN;
}

/* Fills the prefix first, then the buffer, and keeps both fill counts in the reader so that a
   frame may arrive split at any byte. It stops after one frame, so the caller goes on from data +
   *consumed. Even a call with size 0 releases the previous frame. */
OvFrameStatus ov_frame_reader_feed(OvFrameReader* reader, const uint8_t* data, size_t size,
                                   size_t* consumed)
{
    size_t used = 0;
    *consumed = 0;
    if (reader->broken)
        return OV_FRAME_BROKEN;

    /* The previous frame's storage lives until this call. */
    if (reader->header != NULL) {
        free(reader->buffer);
        reader->buffer = NULL;
        reader->buffer_fill = 0;
        reader->prefix_fill = 0;
        /* header doubles as the mark of a delivered frame; left set, it would make the next call
           throw away a partly read one. */
        reader->header = NULL;
        reader->body = NULL;
    }

    while (used < size) {
        if (reader->prefix_fill < OV_FRAME_PREFIX_BYTES) {
            size_t take = OV_FRAME_PREFIX_BYTES - reader->prefix_fill;
            if (take > size - used)
                take = size - used;
            memcpy(reader->prefix + reader->prefix_fill, data + used, take);
            reader->prefix_fill += take;
            used += take;
            if (reader->prefix_fill < OV_FRAME_PREFIX_BYTES)
                break;
            reader->header_len = read_u32le(reader->prefix);
            reader->body_len = read_u32le(reader->prefix + 4);
            /* Checked before the malloc, so a prefix cannot ask for more memory than the limits
               allow. An empty body passes, an empty header does not. */
            if (reader->header_len == 0 || reader->header_len > OV_FRAME_MAX_HEADER_BYTES
                || reader->body_len > OV_FRAME_MAX_BODY_BYTES) {
                *consumed = used;
                return break_reader(reader);
            }
            /* Header, NUL, body, NUL: both parts read as C strings when text. */
            reader->buffer = (uint8_t*)malloc((size_t)reader->header_len + reader->body_len + 2);
            if (reader->buffer == NULL) {
                *consumed = used;
                return break_reader(reader);
            }
            reader->buffer_fill = 0;
        }

        {
            /* buffer_fill counts frame bytes without the two NULs. With header 20 and body 10,
               total is 30: byte 19 lands at index 19, byte 20 at 21, and the NULs go to 20 and 31
               of the 32 allocated. When the input ends right after the prefix, take is 0 and
               nothing is copied. */
            const size_t total = (size_t)reader->header_len + reader->body_len;
            size_t take = total - reader->buffer_fill;
            if (take > size - used)
                take = size - used;
            /* Bytes up to header_len go before the NUL, the rest after it. */
            while (take > 0) {
                size_t pos = reader->buffer_fill;
                size_t chunk = take;
                size_t dest = pos;
                if (pos < reader->header_len) {
                    /* Cut at the header's end so that one copy never runs across the gap kept for
                       the NUL; the next round copies the body part. */
                    if (chunk > reader->header_len - pos)
                        chunk = reader->header_len - pos;
                } else {
                    dest = pos + 1;
                }
                memcpy(reader->buffer + dest, data + used, chunk);
                reader->buffer_fill += chunk;
                used += chunk;
                take -= chunk;
            }
            /* With an empty body this holds as soon as the header is in, and body then points at
               its closing NUL. */
            if (reader->buffer_fill == total) {
                reader->buffer[reader->header_len] = 0;
                reader->buffer[total + 1] = 0;
                reader->header = (const char*)reader->buffer;
                reader->body = reader->buffer + reader->header_len + 1;
                *consumed = used;
                return OV_FRAME_COMPLETE;
            }
        }
    }
    *consumed = used;
    return OV_FRAME_NEED_MORE;
}

static size_t utf8_sequence(const unsigned char* p, const unsigned char* end);

/* Walks whole sequences and stops at the first bad one; empty text is valid. NUL needs its own
   test because utf8_sequence accepts it as a one-byte character. */
int ov_utf8_text_valid(const char* text, size_t size)
{
    const unsigned char* p = (const unsigned char*)text;
    const unsigned char* end = p + size;
    while (p < end) {
        size_t n;
        if (*p == 0)
            return 0;
        n = utf8_sequence(p, end);
        if (n == 0)
            return 0;
        p += n;
    }
    return 1;
}

/* ---- Flat JSON object parser ------------------------------------------- */

typedef struct {
    /* The text need not end in a NUL, so readers compare p with end before they look at a byte. */
    const unsigned char* p;
    const unsigned char* end;
} Cursor;

/* Takes JSON's four whitespace characters only; isspace would also let vertical tab and form feed
   through. */
static void skip_space(Cursor* c)
{
    while (c->p < c->end && (*c->p == ' ' || *c->p == '\t' || *c->p == '\n' || *c->p == '\r'))
        ++c->p;
}

static int hex_value(unsigned char ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

/* Needs four digits and moves the cursor only on success: 00e9 gives 0xE9. */
static int read_hex4(Cursor* c, unsigned* out)
{
    unsigned v = 0;
    if (c->end - c->p < 4)
        return -1;
    for (int i = 0; i < 4; ++i) {
        int h = hex_value(c->p[i]);
        if (h < 0)
            return -1;
        v = (v << 4) | (unsigned)h;
    }
    c->p += 4;
    *out = v;
    return 0;
}

/* Length of the well-formed UTF-8 sequence at p (1..4), or 0. */
static size_t utf8_sequence(const unsigned char* p, const unsigned char* end)
{
    /* The caller must ensure p < end, since the first byte is read unchecked. */
    unsigned char b = p[0];
    size_t n;
    unsigned cp;
    if (b < 0x80)
        return 1;
    /* Starting at 0xC2 shuts out 0xC0 and 0xC1, which could only spell values below 0x80 in two
       bytes. */
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if ((size_t)(end - p) < n)
        return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        /* Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC. */
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    /* Refuses forms longer than needed (E0 80 80 gives 0), surrogates, and values past the end of
       Unicode (F4 90 80 80 gives 0x110000). */
    if ((n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return n;
}

typedef struct {
    char* out;       /* NULL: validate only */
    size_t capacity; /* bytes available before the NUL */
    size_t length;
    int overflow;
} StringSink;

/* Writes a piece whole or not at all, so no character is split. length grows even when nothing is
   written, which keeps a later, shorter piece from slipping in: at capacity 15 and length 14, two
   bytes raise length to 16 and whatever follows fails as well. */
static void sink_put(StringSink* s, const unsigned char* bytes, size_t n)
{
    if (s->out != NULL && s->length + n <= s->capacity)
        memcpy(s->out + s->length, bytes, n);
    else if (s->out != NULL)
        s->overflow = 1;
    s->length += n;
}

/* Picks the shortest UTF-8 form, so 0x1F600 becomes F0 9F 98 80. Surrogates are not checked here;
   parse_string has already refused or combined them. */
static void sink_put_code_point(StringSink* s, unsigned cp)
{
    unsigned char buf[4];
    size_t n;
    if (cp < 0x80) {
        buf[0] = (unsigned char)cp;
        n = 1;
    } else if (cp < 0x800) {
        buf[0] = (unsigned char)(0xC0 | (cp >> 6));
        buf[1] = (unsigned char)(0x80 | (cp & 0x3F));
        n = 2;
    } else if (cp < 0x10000) {
        buf[0] = (unsigned char)(0xE0 | (cp >> 12));
        buf[1] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        buf[2] = (unsigned char)(0x80 | (cp & 0x3F));
        n = 3;
    } else {
        buf[0] = (unsigned char)(0xF0 | (cp >> 18));
        buf[1] = (unsigned char)(0x80 | ((cp >> 12) & 0x3F));
        buf[2] = (unsigned char)(0x80 | ((cp >> 6) & 0x3F));
        buf[3] = (unsigned char)(0x80 | (cp & 0x3F));
        n = 4;
    }
    sink_put(s, buf, n);
}

/* A JSON string at the cursor (opening quote included). NUL characters
 * (raw or escaped) are refused, since the values end up as C strings. */
static int parse_string(Cursor* c, StringSink* sink)
{
    if (c->p >= c->end || *c->p != '"')
        return -1;
    ++c->p;
    while (c->p < c->end) {
        unsigned char ch = *c->p;
        if (ch == '"') {
            ++c->p;
            /* After an overflow length may lie past the array, so the string is ended at index 0
               instead. Callers must look at overflow to tell this from a string that is really
               empty. */
            if (sink->out != NULL)
                sink->out[sink->overflow ? 0 : sink->length] = 0;
            return 0;
        }
        if (ch < 0x20)
            return -1;
        if (ch == '\\') {
            unsigned char e;
            ++c->p;
            if (c->p >= c->end)
                return -1;
            e = *c->p++;
            switch (e) {
            case '"': sink_put(sink, (const unsigned char*)"\"", 1); break;
            case '\\': sink_put(sink, (const unsigned char*)"\\", 1); break;
            case '/': sink_put(sink, (const unsigned char*)"/", 1); break;
            case 'b': sink_put(sink, (const unsigned char*)"\b", 1); break;
            case 'f': sink_put(sink, (const unsigned char*)"\f", 1); break;
            case 'n': sink_put(sink, (const unsigned char*)"\n", 1); break;
            case 'r': sink_put(sink, (const unsigned char*)"\r", 1); break;
            case 't': sink_put(sink, (const unsigned char*)"\t", 1); break;
            case 'u': {
                unsigned cp;
                if (read_hex4(c, &cp) != 0 || cp == 0)
                    return -1;
                /* A low surrogate may only follow a high one, and that case is read below together
                   with its first half. */
                if (cp >= 0xDC00 && cp <= 0xDFFF)
                    return -1;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    unsigned low;
                    if (c->end - c->p < 2 || c->p[0] != '\\' || c->p[1] != 'u')
                        return -1;
                    c->p += 2;
                    if (read_hex4(c, &low) != 0 || low < 0xDC00 || low > 0xDFFF)
                        return -1;
                    /* Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 =
                       0x1F600. */
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                }
                sink_put_code_point(sink, cp);
                break;
            }
            default:
                return -1;
            }
            continue;
        }
        {
            /* Copying whole, checked sequences keeps the decoded string well-formed, and a
               character cut off by the end of the input is refused. */
            size_t n = utf8_sequence(c->p, c->end);
            if (n == 0)
                return -1;
            sink_put(sink, c->p, n);
            c->p += n;
        }
    }
    /* The input ended before the closing quote. */
    return -1;
}

/* A JSON number. When it is a plain non-negative integer that fits, *value
 * holds it and *is_integer is 1. */
static int parse_number(Cursor* c, uint64_t* value, int* is_integer)
{
    const unsigned char* start = c->p;
    int integer = 1;
    int overflow = 0;
    uint64_t v = 0;
    if (c->p < c->end && *c->p == '-') {
        /* Any minus sign rules out an integer, even in -0, because the values are kept unsigned. */
        integer = 0;
        ++c->p;
    }
    if (c->p >= c->end)
        return -1;
    /* A leading zero stands alone: 01 stops after the 0, and the caller then refuses the 1 where
       it expects a comma or a brace. */
    if (*c->p == '0') {
        ++c->p;
    } else if (*c->p >= '1' && *c->p <= '9') {
        while (c->p < c->end && *c->p >= '0' && *c->p <= '9') {
            unsigned d = (unsigned)(*c->p - '0');
            /* Tests v * 10 + d against the maximum without computing it. For v =
               1844674407370955161 the digit 5 still fits exactly, while 6 sets overflow. The
               remaining digits are still consumed, so the number stays valid syntax for an unknown
               key. */
            if (v > (UINT64_MAX - d) / 10)
                overflow = 1;
            else
                v = v * 10 + d;
            ++c->p;
        }
    } else {
        return -1;
    }
    if (c->p < c->end && *c->p == '.') {
        integer = 0;
        ++c->p;
        if (c->p >= c->end || *c->p < '0' || *c->p > '9')
            return -1;
        while (c->p < c->end && *c->p >= '0' && *c->p <= '9')
            ++c->p;
    }
    if (c->p < c->end && (*c->p == 'e' || *c->p == 'E')) {
        /* Judged by spelling, not value: 1e2 is no integer here, so a status written that way is
           refused. */
        integer = 0;
        ++c->p;
        if (c->p < c->end && (*c->p == '+' || *c->p == '-'))
            ++c->p;
        if (c->p >= c->end || *c->p < '0' || *c->p > '9')
            return -1;
        while (c->p < c->end && *c->p >= '0' && *c->p <= '9')
            ++c->p;
    }
    if (c->p == start)
        return -1;
    *is_integer = integer && !overflow;
    *value = v;
    return 0;
}

static int match_literal(Cursor* c, const char* word)
{
    /* Does not look past the word: trueX matches here and fails in the caller at the X. */
    size_t n = strlen(word);
    if ((size_t)(c->end - c->p) < n || memcmp(c->p, word, n) != 0)
        return -1;
    c->p += n;
    return 0;
}

enum Key { KEY_OTHER, KEY_TYPE, KEY_VIEW, KEY_ID, KEY_STATUS, KEY_MIME, KEY_WINDOW, KEY_OK, KEY_NATIVE, KEY_ERROR };

static enum Key key_of(const char* name, int overflow)
{
    if (overflow)
        return KEY_OTHER;
    if (strcmp(name, "type") == 0)
        return KEY_TYPE;
    if (strcmp(name, "view") == 0)
        return KEY_VIEW;
    if (strcmp(name, "id") == 0)
        return KEY_ID;
    if (strcmp(name, "status") == 0)
        return KEY_STATUS;
    if (strcmp(name, "mime") == 0)
        return KEY_MIME;
    if (strcmp(name, "window") == 0)
        return KEY_WINDOW;
    if (strcmp(name, "ok") == 0)
        return KEY_OK;
    if (strcmp(name, "native") == 0)
        return KEY_NATIVE;
    if (strcmp(name, "error") == 0)
        return KEY_ERROR;
    return KEY_OTHER;
}

/* Reads name and value pairs in one pass and stores known ones as it meets them. After -1 out may
   hold fields from before the failure, so use it only on 0. A repeated key overwrites the earlier
   value. */
int ov_header_parse(const char* json, size_t size, OvHeader* out)
{
    Cursor c;
    memset(out, 0, sizeof *out);
    c.p = (const unsigned char*)json;
    c.end = c.p + size;

    skip_space(&c);
    if (c.p >= c.end || *c.p != '{')
        return -1;
    ++c.p;
    skip_space(&c);
    if (c.p < c.end && *c.p == '}') {
        ++c.p;
    } else {
        for (;;) {
            char name[16];
            StringSink key_sink = { name, sizeof name - 1, 0, 0 };
            enum Key key;
            skip_space(&c);
            if (parse_string(&c, &key_sink) != 0)
                return -1;
            key = key_of(name, key_sink.overflow);
            skip_space(&c);
            if (c.p >= c.end || *c.p != ':')
                return -1;
            ++c.p;
            skip_space(&c);
            if (c.p >= c.end)
                return -1;

            if (*c.p == '"') {
                /* With out left NULL, an unknown key's string is still checked in full, but at any
                   length and without being stored. */
                StringSink value = { NULL, 0, 0, 0 };
                if (key == KEY_TYPE) {
                    value.out = out->type;
                    value.capacity = OV_HEADER_MAX_TYPE;
                } else if (key == KEY_MIME) {
                    value.out = out->mime;
                    value.capacity = OV_HEADER_MAX_MIME;
                } else if (key == KEY_ERROR) {
                    value.out = out->error;
                    value.capacity = OV_HEADER_MAX_ERROR;
                } else if (key != KEY_OTHER) {
                    return -1;
                }
                if (parse_string(&c, &value) != 0 || value.overflow)
                    return -1;
                /* The flag tells an empty mime from an absent one; error has no flag, so there the
                   two look the same. */
                if (key == KEY_MIME)
                    out->has_mime = 1;
            } else if (*c.p == '-' || (*c.p >= '0' && *c.p <= '9')) {
                uint64_t v;
                int integer;
                if (parse_number(&c, &v, &integer) != 0)
                    return -1;
                if (key == KEY_ID || key == KEY_VIEW) {
                    /* v has 64 bits, so the range is tested before the cast; otherwise 4294967296
                       would turn into id 0. */
                    if (!integer || v > UINT32_MAX)
                        return -1;
                    if (key == KEY_ID) {
                        out->has_id = 1;
                        out->id = (uint32_t)v;
                    } else {
                        out->has_view = 1;
                        out->view = (uint32_t)v;
                    }
                } else if (key == KEY_STATUS) {
                    if (!integer || v < 100 || v > 599)
                        return -1;
                    out->has_status = 1;
                    out->status = (int)v;
                } else if (key == KEY_WINDOW) {
                    if (!integer)
                        return -1;
                    out->has_window = 1;
                    out->window = v;
                } else if (key != KEY_OTHER) {
                    return -1;
                }
            } else if (*c.p == 't' || *c.p == 'f') {
                /* The first letter picks the word to expect, and match_literal checks the rest of
                   it. */
                const int truth = *c.p == 't';
                if (match_literal(&c, truth ? "true" : "false") != 0)
                    return -1;
                if (key == KEY_OK) {
                    out->has_ok = 1;
                    out->ok = truth;
                } else if (key == KEY_NATIVE) {
                    out->has_native = 1;
                    out->native = truth;
                } else if (key != KEY_OTHER) {
                    return -1;
                }
            } else if (key == KEY_OTHER && match_literal(&c, "null") == 0) {
                /* accepted and ignored */
            } else {
                return -1;
            }

            skip_space(&c);
            if (c.p >= c.end)
                return -1;
            if (*c.p == ',') {
                ++c.p;
                /* The next round demands a quoted name, so a comma right before the closing brace
                   is refused. */
                continue;
            }
            if (*c.p == '}') {
                ++c.p;
                break;
            }
            return -1;
        }
    }
    skip_space(&c);
    /* Only whitespace may follow the object. An empty object gets this far too, but fails because
       type is still empty. */
    if (c.p != c.end || out->type[0] == 0)
        return -1;
    return 0;
}
