// JSON text for the patch library, on top of JUCE's JSON parser.
//
// Reading guards what JUCE's recursive-descent parser cannot: text nested
// deeper than kMaxJsonDepth (which would exhaust the worker's stack), text
// that is not UTF-8, and text after the end of the value (which JUCE quietly
// ignores); it reads every number itself, exactly (the nearest double), since
// JUCE's reader rounds some texts to a neighbour, and takes only what JSON
// writes as a number (JUCE's reader takes "800.0.5" or "5e1e2" into one).
// A refusal of these says where, as "line:column: error: ..." (the form of
// JUCE's own messages). Writing uses JUCE's layout
// with only standard escapes, so every answer and file is strict JSON that a
// browser's JSON.parse accepts, and writes each double as the shortest text
// that reads back to the same value; non-finite numbers are written as null.
// Cost: linear in the text.
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <initializer_list>
#include <utility>
#include <vector>

// Deepest nesting of arrays and objects accepted when reading. Patch
// documents and the page's messages nest a few levels; the bound only
// protects the stack.
inline constexpr int kMaxJsonDepth = 256;

// Parses UTF-8 bytes (an optional UTF-8 byte-order mark is skipped) as one
// JSON value of any kind. On failure the Result's message says why, without
// a prefix; `out` is then void.
juce::Result parseJsonBytes(const void* data, size_t numBytes, juce::var& out);

// True when the bytes are well-formed UTF-8 holding no zero byte: no
// overlong forms, no UTF-16 surrogates, nothing above U+10FFFF.
bool isCleanUtf8(const void* data, size_t numBytes);

// The value as one line of strict JSON.
juce::String toSingleLineJson(const juce::var& value);

// Plain JSON read without building it. Most files the library reads are in
// plain JSON: strings without control characters and with JSON's own escapes
// only (this library's writer escapes every character outside printable
// ASCII), standard numbers, no repeated key in an object, none of the
// framework reader's leniencies (single quotes, trailing commas, other
// escapes). For such a text, the members
// of its top-level object are found, checked and measured, and any value can
// be written in the single-line form toSingleLineJson would give it after
// parseJsonBytes, without a tree of values in memory (a file of two million
// numbers would need 16 bytes for each). For any other text these say no,
// and the caller parses it (which also gives the error when it is not JSON).

// One member of a plain top-level object: its key, where its value's text
// lies, and the byte lengths of the key and the value in single-line form.
struct PlainMember {
    juce::String key;
    size_t begin = 0, end = 0;
    size_t keyBytes = 0, valueBytes = 0;
};

// The members of a text (UTF-8, an optional byte-order mark, white space
// around) that is one plain JSON object; false when the text is anything else.
bool splitPlainObject(const void* data, size_t numBytes, std::vector<PlainMember>& members);

// Writes the single-line form of one member's value (a span splitPlainObject
// gave for the same bytes) to `out`.
void writePlainValue(const void* data, const PlainMember& member, juce::MemoryOutputStream& out);

// Writes a value in single-line form to `out` (as toSingleLineJson does).
void writeSingleLineJson(juce::MemoryOutputStream& out, const juce::var& value);

// The value as indented, multi-line strict JSON with line feeds only.
juce::String toMultiLineJson(const juce::var& value);

// A new object holding `object`'s members (values shared, not copied), or a
// new empty object when `object` is not one. Members can then be set or
// removed without touching the original.
juce::var shallowCopyObject(const juce::var& object);

// Sets a member in place when present, else appends it; no-op on a non-object.
void setMember(juce::var& object, const juce::Identifier& key, const juce::var& value);

// A new object with these members in this order (an answer's payload).
juce::var jsonObject(std::initializer_list<std::pair<const char*, juce::var>> members);

// Null for an empty text (an answer's "error" when all went well), else the text.
juce::var nullIfEmpty(const juce::String& text);
