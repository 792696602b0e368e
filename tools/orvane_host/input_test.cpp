// orvane_host_input_test: the offline host's reading of hostile input.
//
//   orvane_host_input_test [--host=ORVANE_HOST --bundle=BUNDLE --work=FOLDER] [gtest options]
//
// The MIDI file reader on tables of files (what is played, what is left out
// with which warning, what is refused and why); then, given the built host
// and bundle, files a host once fed the plug-in wrongly, through the host
// program itself: MIDI files whose system-exclusive messages crashed the
// plug-in or silenced the render, or whose notes of no length sounded to its
// end, and states whose framework part held the host for minutes or took its
// memory; and the host's outputs on a disk that is nearly full, and outputs
// that are pipes, devices or links. Each run of the host has a deadline; one that passes it
// fails its test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "EventsPerBlock.h"
#include "MidiFileReader.h"
#include "own_mounts.h"
#include "pipe_reader.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;

struct Paths {
    std::string host, bundle, work;
} gPaths;

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes vlq(uint32_t n) {
    Bytes out{static_cast<uint8_t>(n & 0x7f)};
    while ((n >>= 7) != 0) out.insert(out.begin(), static_cast<uint8_t>((n & 0x7f) | 0x80));
    return out;
}

Bytes be(uint32_t v, int bytes) {
    Bytes out;
    for (int k = bytes - 1; k >= 0; --k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
    return out;
}

Bytes chunk(const char* type, const Bytes& body) {
    return Bytes(type, type + 4) + be(static_cast<uint32_t>(body.size()), 4) + body;
}

const Bytes kEndOfTrack{0x00, 0xff, 0x2f, 0x00};

// A file of these tracks (each ended for the caller), 480 ticks per quarter note unless said.
Bytes midiFile(const std::vector<Bytes>& tracks, uint16_t format = 0, uint16_t division = 480) {
    Bytes file = chunk("MThd", be(format, 2) + be(static_cast<uint32_t>(tracks.size()), 2) + be(division, 2));
    for (const Bytes& t : tracks) {
        const Bytes c = chunk("MTrk", t + kEndOfTrack);
        file.insert(file.end(), c.begin(), c.end());
    }
    return file;
}

// Middle C struck at once and released a quarter note (480 ticks) later.
const Bytes kNote = Bytes{0x00, 0x90, 0x3c, 0x64} + vlq(480) + Bytes{0x80, 0x3c, 0x00};

std::string describe(const orvanehost::MidiFileEvents& events) {
    std::string out;
    for (int i = 0; i < events.sequence.getNumEvents(); ++i) {
        const juce::MidiMessage& m = events.sequence.getEventPointer(i)->message;
        out += juce::String(m.getTimeStamp(), 3).toStdString() + " " +
               juce::String::toHexString(m.getRawData(), m.getRawDataSize(), 0).toUpperCase().toStdString() + "; ";
    }
    return out;
}

orvanehost::MidiFileEvents read(const Bytes& file) {
    orvanehost::MidiFileEvents events;
    juce::String error;
    EXPECT_TRUE(orvanehost::readMidiFile(file.data(), file.size(), events, error)) << error;
    return events;
}

TEST(MidiFileReader, PlaysWhatAHostMaySendAndLeavesOutTheRestWithAWarning) {
    struct Row {
        const char* what;
        Bytes file;
        std::string played;    // time and bytes of each event played
        std::string warnings;  // the warnings, joined by "|"
    };
    const Bytes sysexBefore = Bytes{0x00, 0xf0, 0x05, 0x7e, 0x7f, 0x09, 0x01, 0xf7};
    // Middle C struck or released `delta` ticks after the event before.
    const auto on = [](uint32_t delta, uint8_t status = 0x90, uint8_t velocity = 0x64) {
        return vlq(delta) + Bytes{status, 0x3c, velocity};
    };
    const auto off = [](uint32_t delta, uint8_t status = 0x80) { return vlq(delta) + Bytes{status, 0x3c, 0x00}; };
    const Row rows[] = {
        {"a note", midiFile({kNote}), "0.000 903C64; 0.500 803C00; ", ""},
        {"a whole system-exclusive message, then a note", midiFile({sysexBefore + kNote}),
         "0.000 F07E7F0901F7; 0.000 903C64; 0.500 803C00; ", ""},
        {"a system-exclusive data byte of 0x80: left out, the note after it read as stored",
         midiFile({Bytes{0x00, 0xf0, 0x02, 0x80, 0xf7} + kNote}), "0.000 903C64; 0.500 803C00; ",
         "track 1 at 0.000 s (byte 23): left out F0 80 F7: a system-exclusive data byte is 0x80 or more"},
        {"a system-exclusive message without its end byte",
         midiFile({Bytes{0x00, 0xf0, 0x03, 0x43, 0x10, 0x4c} + kNote}), "0.000 903C64; 0.500 803C00; ",
         "track 1 at 0.000 s (byte 23): left out F0 43 10 4C: a system-exclusive message without its end byte F7 "
         "(one divided into packets is not played)"},
        {"an escaped event", midiFile({Bytes{0x00, 0xf7, 0x01, 0xf8} + kNote}), "0.000 903C64; 0.500 803C00; ",
         "track 1 at 0.000 s (byte 23): left out F7 01 F8: an escaped (F7) event is not played"},
        {"a channel message with a status byte among its data",
         midiFile({Bytes{0x00, 0xb0, 0x07, 0x90} + vlq(240) + Bytes{0xb0, 0x07, 0x40} + kNote}),
         "0.250 B00740; 0.250 903C64; 0.750 803C00; ",
         "track 1 at 0.000 s (byte 23): left out B0 07 90: a byte of 0x80 or more where a data byte belongs"},
        {"running status",
         midiFile({Bytes{0x00, 0x90, 0x3c, 0x64, 0x00, 0x40, 0x64} + vlq(480) + Bytes{0x3c, 0x00, 0x00, 0x40, 0x00}}),
         "0.000 903C64; 0.000 904064; 0.500 903C00; 0.500 904000; ", ""},
        {"60 bpm from the tempo track of a format 1 file",
         midiFile({Bytes{0x00, 0xff, 0x51, 0x03, 0x0f, 0x42, 0x40}, kNote}, 1), "0.000 903C64; 1.000 803C00; ", ""},
        {"a tempo event of two bytes: left out, 120 bpm kept",
         midiFile({Bytes{0x00, 0xff, 0x51, 0x02, 0x0f, 0x42} + kNote}), "0.000 903C64; 0.500 803C00; ",
         "track 1 at 0.000 s (byte 23): left out FF 51 02 0F 42: a tempo event of other than three bytes"},
        {"25 frames a second, 40 ticks a frame",
         midiFile({Bytes{0x00, 0x90, 0x3c, 0x64} + vlq(500) + Bytes{0x80, 0x3c, 0x00}}, 0, 0xe728),
         "0.000 903C64; 0.500 803C00; ", ""},
        // At one time a note-off goes first where it ends a note struck before then (or none);
        // where it can only end a note struck at that time it stays after its note-on.
        {"a note of no length: struck and ended at once", midiFile({on(0) + off(0)}), "0.000 903C64; 0.000 803C00; ",
         ""},
        {"a note of no length where the key's note before it ends, that note-off written first",
         midiFile({on(0) + off(480) + on(0) + off(0)}), "0.000 903C64; 0.500 803C00; 0.500 903C64; 0.500 803C00; ",
         ""},
        {"... written last", midiFile({on(0) + on(480) + off(0) + off(0)}),
         "0.000 903C64; 0.500 803C00; 0.500 903C64; 0.500 803C00; ", ""},
        {"a note struck again where its note before ends, the strike written first: it sounds on",
         midiFile({on(0) + on(480, 0x90, 0x50) + off(0) + off(480)}),
         "0.000 903C64; 0.500 803C00; 0.500 903C50; 1.000 803C00; ", ""},
        {"... written last", midiFile({on(0) + off(480) + on(0, 0x90, 0x50) + off(480)}),
         "0.000 903C64; 0.500 803C00; 0.500 903C50; 1.000 803C00; ", ""},
        {"a note of no length in one track where another track's note of the key ends",
         midiFile({on(0) + off(480), on(480) + off(0)}, 1),
         "0.000 903C64; 0.500 803C00; 0.500 903C64; 0.500 803C00; ", ""},
        {"a note struck again in one track where another track's note of the key ends: it sounds on",
         midiFile({on(480) + off(480), on(0) + off(480)}, 1),
         "0.000 903C64; 0.500 803C00; 0.500 903C64; 1.000 803C00; ", ""},
        {"a note-on and a note-off of its key on another channel at one time: that note-off ends nothing, the note "
         "sounds on",
         midiFile({on(0) + off(0, 0x81) + off(480)}), "0.000 813C00; 0.000 903C64; 0.500 803C00; ", ""},
        {"a note of no length on one channel while its key sounds on another",
         midiFile({on(0, 0x91) + on(480) + off(0) + off(480, 0x81)}),
         "0.000 913C64; 0.500 903C64; 0.500 803C00; 1.000 813C00; ", ""},
        {"a note struck again before its note-off: a note-off just before the second strike",
         midiFile({Bytes{0x00, 0x90, 0x3c, 0x64, 0x00, 0x90, 0x3c, 0x50, 0x00, 0x90, 0x3c, 0x40, 0x00, 0x91, 0x3c,
                         0x30} +
                   vlq(480) + Bytes{0x80, 0x3c, 0x00}}),
         "0.000 903C64; 0.000 803C00; 0.000 903C50; 0.000 803C00; 0.000 903C40; 0.000 913C30; 0.500 803C00; ", ""},
        {"tracks merged in time order, an earlier track first among events at one time, save a note-off that ends "
         "a note struck before then: it comes first of all",
         midiFile({Bytes{0x00, 0xb0, 0x07, 0x10} + vlq(480) + Bytes{0xb0, 0x07, 0x11},
                   Bytes{0x00, 0xb1, 0x07, 0x20} + vlq(240) + Bytes{0xb1, 0x07, 0x21} + vlq(240) +
                       Bytes{0xb1, 0x07, 0x22},
                   Bytes{0x00, 0x92, 0x3c, 0x64} + vlq(480) + Bytes{0x82, 0x3c, 0x00}},
                  1),
         "0.000 B00710; 0.000 B10720; 0.000 923C64; 0.250 B10721; 0.500 823C00; 0.500 B00711; 0.500 B10722; ", ""},
    };
    for (const Row& r : rows) {
        const orvanehost::MidiFileEvents events = read(r.file);
        EXPECT_EQ(describe(events), r.played) << r.what;
        EXPECT_EQ(events.warnings.joinIntoString("|").toStdString(), r.warnings) << r.what;
    }
}

TEST(MidiFileReader, RandomSystemExclusiveMessagesLeaveTheNoteAfterThemWhereItIs) {
    std::mt19937 random(93);
    Bytes track;
    int dirty = 0;
    for (int i = 0; i < 200; ++i) {
        Bytes data(1 + random() % 20);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        bool high = false;
        for (const uint8_t b : data) high = high || b >= 0x80;
        dirty += high ? 1 : 0;
        track = track + Bytes{0x00, 0xf0} + vlq(static_cast<uint32_t>(data.size() + 1)) + data + Bytes{0xf7};
    }
    const orvanehost::MidiFileEvents events = read(midiFile({track + kNote}));
    ASSERT_GT(dirty, 100);
    EXPECT_EQ(events.warnings.size(), dirty);
    const auto& last = events.sequence.getEventPointer(events.sequence.getNumEvents() - 1)->message;
    EXPECT_TRUE(last.isNoteOff() && last.getTimeStamp() == 0.5) << describe(events);
    EXPECT_EQ(events.sequence.getNumEvents(), 200 - dirty + 2);
    EXPECT_EQ(events.endSeconds, 0.5);
}

TEST(MidiFileReader, AFileWhoseStructureCannotBeFollowedIsRefusedWithTheReason) {
    const Bytes header = chunk("MThd", be(0, 2) + be(1, 2) + be(480, 2));
    struct Row {
        Bytes file;
        std::string reason;
    };
    const Row rows[] = {
        {Bytes{'R', 'I', 'F', 'F'}, "no MIDI file header (\"MThd\")"},
        {chunk("MThd", be(0, 2) + be(1, 2)), "the MIDI file header is cut short"},
        {chunk("MThd", be(3, 2) + be(1, 2) + be(480, 2)), "format 3 is none of 0, 1 and 2"},
        {chunk("MThd", be(0, 2) + be(2, 2) + be(480, 2)), "a format 0 file holds one track; the header announces 2"},
        {chunk("MThd", be(0, 2) + be(1, 2) + be(0, 2)), "the header's time division is 0 ticks per quarter note"},
        {chunk("MThd", be(0, 2) + be(1, 2) + be(0xe900, 2)),
         "the header's time division (SMPTE 23 frames per second, 0 ticks per frame) is not a valid one"},
        {header + Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 9, 0}, "track 1 at byte 14 claims 9 bytes; the file holds 1 more"},
        {header + chunk("MTrk", Bytes{0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 0x3c, 0x64}),
         "track 1, byte 22: a delta time of more than four bytes"},
        {header + chunk("MTrk", Bytes{0x00, 0x3c, 0x64}),
         "track 1, byte 23: a data byte (3C) with no status before it"},
        {header + chunk("MTrk", Bytes{0x00, 0xf2, 0x00, 0x00}),
         "track 1, byte 23: the byte F2 starts no event a MIDI file holds (system common and real-time messages are "
         "not stored in one)"},
        {header + chunk("MTrk", Bytes{0x00, 0xf0, 0x09, 0x01, 0xf7}),
         "track 1, byte 23: a system-exclusive event's length runs past the end of the track"},
        {header + chunk("MTrk", Bytes{0x00, 0x90, 0x3c}),
         "track 1, byte 23: a channel message runs past the end of the track"},
        {chunk("MThd", be(1, 2) + be(2, 2) + be(480, 2)) + chunk("MTrk", kEndOfTrack),
         "the header announces 2 tracks; the file holds 1"},
        {midiFile({kNote}) + Bytes{0, 0, 0}, "3 bytes after the last chunk are no chunk"},
    };
    for (const Row& r : rows) {
        orvanehost::MidiFileEvents events;
        juce::String error;
        EXPECT_FALSE(orvanehost::readMidiFile(r.file.data(), r.file.size(), events, error)) << r.reason;
        EXPECT_EQ(error.toStdString(), r.reason);
    }
    // A file of the four bytes "RIFF": the reader looks for the header in the
    // wrapper no further than the file's end, whatever lies after it in memory
    // (here a whole file, which a read past the end would take for the header).
    const Bytes riff = Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0} + midiFile({kNote});
    orvanehost::MidiFileEvents events;
    juce::String error;
    EXPECT_FALSE(orvanehost::readMidiFile(riff.data(), 4, events, error));
    EXPECT_EQ(error.toStdString(), "no MIDI file header (\"MThd\")");
}

// Where a render cuts its blocks: blocks of 10 samples at 1000 Hz (a sample a
// millisecond) holding at most 4 events, so that each case is a handful of
// events. Each row's events are (sample, bytes), played over `samples`
// samples as the render asks for blocks; `blocks` gives each block as its
// length, then its events as position:bytes, blocks apart by " | ".
TEST(EventsPerBlock, BlocksEndWhereAMoveOrAFullBlockNeedsAndEveryEventIsPassedInOrder) {
    struct Event {
        int sample;
        const char* hex;
    };
    struct Row {
        const char* what;
        std::vector<Event> events;
        int samples;
        std::string blocks;
    };
    const Row rows[] = {
        {"notes only: the blocks of the nominal size, every event where it falls",
         {{0, "903C64"}, {3, "803C00"}, {12, "903E64"}, {12, "F07E7F0901F7"}}, 25,
         "10: 0:903C64 3:803C00 | 10: 2:903E64 2:F07E7F0901F7 | 5: -"},
        {"a controller, channel pressure or pitch bend inside a block ends it just before, the next runs to "
         "the block's end",
         {{0, "903C64"}, {4, "B07B00"}, {6, "D040"}, {8, "903D64"}, {13, "E00050"}}, 20,
         "4: 0:903C64 | 2: 0:B07B00 | 4: 0:D040 2:903D64 | 3: - | 7: 0:E00050"},
        {"a pedal lifted and pressed again at one sample: the lift in a block of no samples",
         {{0, "B0407F"}, {0, "903C64"}, {1, "803C00"}, {5, "B04000"}, {5, "B0407F"}}, 10,
         "5: 0:B0407F 0:903C64 1:803C00 | 0: 0:B04000 | 5: 0:B0407F"},
        {"a note event before a move at its sample goes first, in a block of no samples",
         {{0, "903C64"}, {3, "903D64"}, {3, "B07B00"}, {3, "903E64"}}, 10,
         "3: 0:903C64 | 0: 0:903D64 | 7: 0:B07B00 0:903E64"},
        // The framework passes a block's moves channel by channel, each channel's controllers by
        // number, then its channel pressure and pitch bend.
        {"moves at one sample share a block while that order is the sequence's, the first out of it "
         "starts the next",
         {{2, "B00140"}, {2, "B00740"}, {2, "E00040"}, {2, "B10140"}, {2, "B00A40"}, {2, "D020"}, {2, "B00A41"}},
         10, "2: - | 0: 0:B00140 0:B00740 0:E00040 0:B10140 | 0: 0:B00A40 0:D020 | 8: 0:B00A41"},
        {"more events at one sample than a block holds: blocks of no samples until the rest fit",
         {{1, "903C64"}, {1, "903D64"}, {1, "903E64"}, {1, "903F64"}, {1, "904064"}, {1, "904164"}, {2, "904264"}},
         10, "1: - | 0: 0:903C64 0:903D64 0:903E64 0:903F64 | 9: 0:904064 0:904164 1:904264"},
        {"a full block ends at the sample of the event that does not fit",
         {{0, "903C64"}, {1, "903D64"}, {2, "903E64"}, {3, "903F64"}, {7, "904064"}, {7, "904164"}}, 10,
         "7: 0:903C64 1:903D64 2:903E64 3:903F64 | 3: 0:904064 0:904164"},
        {"... where it holds events of that sample already, they go on with it",
         {{0, "903C64"}, {1, "903D64"}, {3, "903E64"}, {3, "903F64"}, {3, "904064"}}, 10,
         "3: 0:903C64 1:903D64 | 7: 0:903E64 0:903F64 0:904064"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        juce::MidiMessageSequence sequence;
        for (const Event& e : r.events) {
            juce::MemoryBlock bytes;
            bytes.loadFromHexString(e.hex);
            sequence.addEvent(juce::MidiMessage(bytes.getData(), static_cast<int>(bytes.getSize()), e.sample / 1000.0));
        }
        orvanehost::EventsPerBlock events(sequence, 1000.0, 4);
        juce::StringArray blocks;
        int passed = 0;
        // As the render asks: each block at most to the next multiple of 10 and the end.
        for (int start = 0; start < r.samples && blocks.size() < 100;) {
            const int n = events.next(start, std::min(10 - start % 10, r.samples - start));
            juce::String block = juce::String(n) + ":";
            for (const auto& [m, position] : events.events())
                block << " " << position << ":"
                      << juce::String::toHexString(m->getRawData(), m->getRawDataSize(), 0).toUpperCase();
            blocks.add(events.events().empty() ? block + " -" : block);
            passed += static_cast<int>(events.events().size());
            start += n;
        }
        EXPECT_EQ(blocks.joinIntoString(" | ").toStdString(), r.blocks);
        EXPECT_EQ(passed, sequence.getNumEvents());
    }
}

// --- Through the host program ----------------------------------------------

struct HostRun {
    int status = -1;
    bool finished = false;
    std::string out, err;
};

std::string slurp(const std::string& path) {
    juce::MemoryBlock block;
    juce::File(path).loadFileAsData(block);
    return block.toString().toStdString();
}

// A file's bytes as they are (binary files too).
std::string bytesOf(const std::string& path) {
    juce::MemoryBlock block;
    juce::File(path).loadFileAsData(block);
    return std::string(static_cast<const char*>(block.getData()), block.getSize());
}

// The RMS level over every channel of a WAV file's last `seconds`; -1 when
// the file cannot be read as one.
double rmsOfLast(const std::string& path, double seconds) {
    juce::WavAudioFormat wav;
    const std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(new juce::FileInputStream(juce::File(path)), true));
    if (reader == nullptr || reader->lengthInSamples <= 0) return -1.0;
    const auto n = static_cast<int>(
        std::min<juce::int64>(reader->lengthInSamples, std::llround(seconds * reader->sampleRate)));
    const auto channels = static_cast<int>(reader->numChannels);
    juce::AudioBuffer<float> audio(channels, n);
    if (!reader->read(&audio, 0, n, reader->lengthInSamples - n, true, true)) return -1.0;
    double sum = 0.0;
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < n; ++i) sum += static_cast<double>(audio.getSample(c, i)) * audio.getSample(c, i);
    return std::sqrt(sum / (static_cast<double>(n) * channels));
}

// A file of this track (`ticksSoFar` ticks long) that lasts 8.5 s (8160
// ticks at 120 bpm), so that the render lasts 10 s with its tail.
Bytes tenSecondFile(const Bytes& track, uint32_t ticksSoFar) {
    return midiFile({track + vlq(8160 - ticksSoFar) + Bytes{0xff, 0x01, 0x00}});
}

// Runs the host on the bundle (the built one unless said) with these
// arguments, its output into files; a run still going at the deadline is
// killed and counts as not finished.
HostRun runHost(const std::vector<std::string>& args, int deadlineSeconds = 120, const std::string& bundle = gPaths.bundle) {
    HostRun run;
    const std::string out = gPaths.work + "/run.out", err = gPaths.work + "/run.err";
    std::vector<std::string> all{gPaths.host, bundle};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        run.err = std::string("could not start ") + gPaths.host + ": " + std::strerror(spawned);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            run.out = slurp(out);
            run.err = slurp(err) + "\n(killed after " + std::to_string(deadlineSeconds) + " s)";
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.finished = true;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = slurp(out);
    run.err = slurp(err);
    return run;
}

// A state saved by the host with a cutoff of 1234 Hz, the bytes of the file
// written to path; empty (and the test failed) where the run did not save one.
Bytes savedState(const std::string& path) {
    const HostRun saved = runHost({"--set", "cutoff=1234", "--state-out", path});
    EXPECT_EQ(saved.status, 0) << saved.out << saved.err;
    const std::string bytes = saved.status == 0 ? bytesOf(path) : std::string();
    return Bytes(bytes.begin(), bytes.end());
}

class ThroughTheHost : public ::testing::Test {
protected:
    void SetUp() override {
        if (gPaths.host.empty() || gPaths.bundle.empty() || gPaths.work.empty())
            GTEST_SKIP() << "needs --host, --bundle and --work";
        juce::File(gPaths.work).createDirectory();
    }
    static std::string file(const std::string& name, const Bytes& bytes) {
        const std::string path = gPaths.work + "/" + name;
        juce::File(path).replaceWithData(bytes.data(), bytes.size());
        return path;
    }
    // Renders a file made by tenSecondFile under this name, with these
    // further arguments: the run gives exactly `err` and its last 2 s are
    // silent, or sound where said.
    static void renderTenSeconds(const std::string& name, const Bytes& bytes, const std::string& err,
                                 bool soundsAtTheEnd, const std::vector<std::string>& args = {}) {
        SCOPED_TRACE(name);
        const std::string wav = gPaths.work + "/ten-seconds.wav";
        std::filesystem::remove(wav);
        std::vector<std::string> all{"--midi", file(name, bytes), "--out", wav};
        all.insert(all.end(), args.begin(), args.end());
        const HostRun run = runHost(all);
        ASSERT_TRUE(run.finished) << run.err;
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("length: 10.000 s (480000 samples"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, err);
        const double rms = rmsOfLast(wav, 2.0);
        if (soundsAtTheEnd)
            EXPECT_GT(rms, 0.01) << "the note left sounding is not heard: RMS of the last 2 s: " << rms;
        else
            EXPECT_TRUE(rms >= 0.0 && rms < 1e-4) << "RMS of the last 2 s: " << rms;
    }
};

TEST_F(ThroughTheHost, MidiFilesWithHostileSystemExclusiveMessagesRenderTheirNotes) {
    std::mt19937 random(200);
    Bytes noise;
    for (int i = 0; i < 200; ++i) {
        Bytes data(1 + random() % 20);
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        noise = noise + Bytes{0x00, 0xf0} + vlq(static_cast<uint32_t>(data.size() + 1)) + data + Bytes{0xf7};
    }
    struct Row {
        const char* name;
        Bytes file;
        const char* warning;  // one the run must give
    };
    const Row rows[] = {
        {"sysex-80.mid", midiFile({Bytes{0x00, 0xf0, 0x02, 0x80, 0xf7} + kNote}),
         "a system-exclusive data byte is 0x80 or more"},
        {"sysex-noise.mid", midiFile({noise + kNote}), "a system-exclusive data byte is 0x80 or more"},
        {"sysex-unended.mid", midiFile({Bytes{0x00, 0xf0, 0x04, 0x43, 0x10, 0x4c, 0x00} + kNote}),
         "a system-exclusive message without its end byte F7"},
    };
    std::map<std::string, HostRun> runs;
    for (const Row& r : rows) {
        const std::string midi = file(r.name, r.file);
        const HostRun& run = runs[r.name] = runHost({"--midi", midi, "--out", gPaths.work + "/render.wav"});
        ASSERT_TRUE(run.finished) << r.name << ": " << run.err;
        EXPECT_EQ(run.status, 0) << r.name << ":\n" << run.out << run.err;
        // The note, released after half a second, and the tail of 1.5 s.
        EXPECT_NE(run.out.find("length: 2.000 s (96000 samples"), std::string::npos) << r.name << ":\n" << run.out;
        EXPECT_NE(run.out.find("non-finite samples: 0\n"), std::string::npos) << r.name;
        const size_t peak = run.out.find("peak: ");
        ASSERT_NE(peak, std::string::npos) << r.name;
        EXPECT_GT(std::stod(run.out.substr(peak + 6)), 0.001) << r.name << ": the note is not heard";
        EXPECT_NE(run.err.find(r.warning), std::string::npos) << r.name << ":\n" << run.err;
    }
    // One message left out, one line naming its time and bytes.
    EXPECT_EQ(runs["sysex-80.mid"].err, "orvane_host: warning: " + gPaths.work +
                                            "/sysex-80.mid: track 1 at 0.000 s (byte 23): left out F0 80 F7: a "
                                            "system-exclusive data byte is 0x80 or more\n");
}

// Files whose events pile up at one time. A block carries at most the 2048
// events a VST3 host passes a plug-in at once (the 2048th once left out the
// note after 2047 controller moves), and a controller moved again at one
// time takes a block of its own: the rest go on in further blocks of no
// samples, none left out, and the note after the pile is heard. Each file is
// read and rendered in time that grows with its
// size: these once took time in the square of their events (each event put in
// its block by a walk from the block's start: the 10^6 controller changes
// took 24 minutes of processor time; a note-off inserted after a walk forward
// from each strike: 2 * 10^6 strikes, 17 minutes on a busy machine; all tracks
// sorted again after each one: 65535 tracks of 10 events, over 18 minutes),
// while now each run takes seconds (the 2 * 10^6 strikes, every one of them
// played by the plug-in, about 20). The deadline of a run (runHost's
// two minutes) leaves room for a busy machine and is far below the old cost.
TEST_F(ThroughTheHost, EventsPiledUpAtOneTimeAreReadAndPlayedInTimeThatGrowsWithTheirNumber) {
    const auto repeated = [](const Bytes& event, size_t times) {
        Bytes out;
        out.reserve(event.size() * times);
        for (size_t i = 0; i < times; ++i) out.insert(out.end(), event.begin(), event.end());
        return out;
    };
    const Bytes controller{0x00, 0xb0, 0x07, 0x40};
    // E above middle C, half a second (480 ticks) in: audible once the pile has passed.
    const Bytes laterNote = vlq(480) + Bytes{0x90, 0x40, 0x64} + vlq(480) + Bytes{0x80, 0x40, 0x00};
    std::vector<Bytes> tracks(65535, repeated(controller, 10));
    tracks[0] = tracks[0] + laterNote;
    struct Row {
        const char* name;
        Bytes file;
    };
    const Row rows[] = {
        {"controllers-2047.mid", midiFile({repeated(controller, 2047) + kNote})},
        {"controllers-2048.mid", midiFile({repeated(controller, 2048) + kNote})},
        {"controllers-1000000.mid", midiFile({repeated(controller, 1000000) + laterNote})},
        // Each strike after the first is ended just before it: 3999999 events at once, 1999999 of
        // them note-offs the reader puts in, all passed in the file's order.
        {"strikes-2000000.mid", midiFile({repeated(Bytes{0x00, 0x90, 0x3c, 0x64}, 2000000) + laterNote})},
        {"tracks-65535.mid", midiFile(tracks, 1)},
    };
    for (const Row& r : rows) {
        const HostRun run = runHost({"--midi", file(r.name, r.file), "--out", gPaths.work + "/render.wav"});
        if (!run.finished) {
            ADD_FAILURE() << r.name << ": " << run.err;
            continue;
        }
        EXPECT_EQ(run.status, 0) << r.name << ":\n" << run.out << run.err;
        EXPECT_EQ(run.err, "") << r.name;
        const size_t peak = run.out.find("peak: ");
        ASSERT_NE(peak, std::string::npos) << r.name << ":\n" << run.out;
        EXPECT_GT(std::stod(run.out.substr(peak + 6)), 0.001) << r.name << ": the note is not heard\n" << run.out;
    }
}

// Bursts of thousands of events at one time, among them the event that ends
// a note: a note-off one tick after its note-on, the sustain pedal's release
// or an all-notes-off. Each once sat past the 2048 a block carries and was
// left out, and the note sounded to the end of the 10 s render (RMS 0.034
// over its last 2 s). Now every event of a burst is passed, over as many
// blocks as it fills, and the render ends in silence without a warning; a
// note no event ends sounds on (the measure hears it).
TEST_F(ThroughTheHost, EventsThatEndSoundAreNeverLeftOutOfABurst) {
    const auto times = [](const std::function<Bytes(int)>& event, int n) {
        Bytes out;
        for (int i = 0; i < n; ++i) out = out + event(i);
        return out;
    };
    const auto controllers = [&](int n) {
        return times([](int i) { return Bytes{0x00, 0xb0, 0x01, static_cast<uint8_t>(i % 128)}; }, n);
    };
    const Bytes strike{0x00, 0x90, 0x3c, 0x64};
    const Bytes releaseOneTickOn = vlq(1) + Bytes{0x80, 0x3c, 0x00};
    const auto moveAfter = [](uint32_t ticks) { return vlq(ticks) + Bytes{0xb0, 0x01, 0x00}; };
    struct Row {
        const char* name;
        Bytes file;
        bool soundsAtTheEnd;
    };
    const Row rows[] = {
        {"note-off.mid", tenSecondFile(strike + controllers(3000) + releaseOneTickOn, 1), false},
        {"pedal-release.mid",
         tenSecondFile(strike + Bytes{0x00, 0xb0, 0x40, 0x7f} + releaseOneTickOn + moveAfter(479) + controllers(2499) +
                           Bytes{0x00, 0xb0, 0x40, 0x00} + controllers(500),
                       480),
         false},
        {"all-notes-off.mid",
         tenSecondFile(
             strike + moveAfter(480) + controllers(2499) + Bytes{0x00, 0xb0, 0x7b, 0x00} + controllers(500), 480),
         false},
        {"kinds.mid",
         tenSecondFile(strike + controllers(1200) +
                           times([](int i) { return Bytes{0x00, 0xe0, 0x00, static_cast<uint8_t>(i % 128)}; }, 1200) +
                           times([](int i) { return Bytes{0x00, 0xd0, static_cast<uint8_t>(i % 128)}; }, 600) +
                           releaseOneTickOn,
                       1),
         false},
        // More that end sound than a block holds.
        {"all-notes-off-3000.mid",
         tenSecondFile(strike + vlq(480) + Bytes{0xb0, 0x7b, 0x00} +
                           times([](int) { return Bytes{0x00, 0xb0, 0x7b, 0x00}; }, 2999),
                       480),
         false},
        {"note-off-3000.mid",
         tenSecondFile(strike + vlq(480) + Bytes{0x80, 0x3c, 0x00} +
                           times([](int) { return Bytes{0x00, 0x80, 0x3c, 0x00}; }, 2999),
                       480),
         false},
        {"held.mid", tenSecondFile(strike + controllers(3000), 0), true},
    };
    for (const Row& r : rows) renderTenSeconds(r.name, r.file, "", r.soundsAtTheEnd);
}

// A note struck and ended at one tick (a note of no length) once reached the
// plug-in ended first and struck after, and sounded to the end of the 10 s
// render (RMS 0.034 over its last 2 s). Now the plug-in gets the strike and
// then its note-off at the same sample, and the note ends: the render ends in
// silence. A note-off that ends a note struck before comes first at its time,
// and so does one of another channel that ends nothing (outside MPE the
// plug-in ends a note whatever the channel of its note-off): the note struck
// then sounds on.
TEST_F(ThroughTheHost, ANoteStruckAndEndedAtOneTickEnds) {
    const Bytes strike{0x00, 0x90, 0x3c, 0x64}, release{0x00, 0x80, 0x3c, 0x00};
    const Bytes strikeLater = vlq(480) + Bytes{0x90, 0x3c, 0x64};
    struct Row {
        const char* name;
        Bytes file;
        bool soundsAtTheEnd;
    };
    const Row rows[] = {
        {"no-length.mid", tenSecondFile(strike + release, 0), false},
        {"no-length-where-a-note-ends.mid", tenSecondFile(strike + strikeLater + release + release, 480), false},
        {"struck-again-where-it-ends.mid", tenSecondFile(strike + strikeLater + release, 480), true},
        {"other-channel-note-off.mid", tenSecondFile(strike + Bytes{0x00, 0x81, 0x3c, 0x00}, 0), true},
    };
    for (const Row& r : rows) renderTenSeconds(r.name, r.file, "", r.soundsAtTheEnd);
}

// Controller moves at their own samples, in order with the notes, whatever
// the block size. The framework's VST3 hosting turns a controller into a
// parameter change at its block's first sample, ahead of the block's notes,
// with the last value only. In blocks of 512 samples each of these once went
// wrong (the figure: RMS of the last 2 s of the 10 s render): a sustain pedal
// lifted and pressed again 6 ticks apart, or at one tick, was never lifted
// and the note it held sounded to the end (0.034); an all-notes-off or
// all-sound-off 2 ticks after a note-on came before it and the note sounded
// on (0.034); where 2100 note-offs at one tick filled the block on their own,
// a note struck 1 tick later was left out (0); and the pedal pressed on
// channel 2 and lifted on channel 1 at one tick (outside MPE the plug-in has
// one pedal) came in the framework's parameter order, lifted then pressed,
// and held the note (0.034). In blocks of 64 the moves a few ticks after the
// event before them came right, the others went wrong alike. Now each ends
// its note, or the note sounds, at either block size.
TEST_F(ThroughTheHost, ControllerMovesTakeEffectAtTheirSampleAndInTheFileOrderWhateverTheBlockSize) {
    const auto times = [](const Bytes& event, int n) {
        Bytes out;
        for (int i = 0; i < n; ++i) out = out + event;
        return out;
    };
    const Bytes strike{0x00, 0x90, 0x3c, 0x64};
    const Bytes pedalDown{0x00, 0xb0, 0x40, 0x7f};
    // The pedal down, middle C struck and released under it, then the pedal
    // lifted at tick 1026 (sample 51300, 100 samples into a block of 512)
    // and pressed again `ticks` later.
    const auto liftAndPress = [&](uint32_t ticks) {
        return tenSecondFile(pedalDown + strike + vlq(480) + Bytes{0x80, 0x3c, 0x00} + vlq(546) +
                                 Bytes{0xb0, 0x40, 0x00} + vlq(ticks) + Bytes{0xb0, 0x40, 0x7f},
                             1026 + ticks);
    };
    const auto twoTicksAfterTheStrike = [&](uint8_t controller) {
        return tenSecondFile(strike + vlq(2) + Bytes{0xb0, controller, 0x00}, 2);
    };
    const Bytes noteOffsThenAStrike =
        tenSecondFile(times(Bytes{0x00, 0x80, 0x3c, 0x00}, 2100) + times(Bytes{0x00, 0xb0, 0x01, 0x40}, 3000) + vlq(1) +
                          Bytes{0x90, 0x40, 0x64},
                      1);
    // The pedal pressed on channel 2 and lifted on channel 1 at tick 240, the note released at 480.
    const Bytes twoPedals = tenSecondFile(strike + pedalDown + vlq(240) + Bytes{0xb1, 0x40, 0x7f} +
                                              Bytes{0x00, 0xb0, 0x40, 0x00} + vlq(240) + Bytes{0x80, 0x3c, 0x00},
                                          480);
    struct Row {
        const char* name;
        Bytes file;
        bool soundsAtTheEnd;
    };
    const Row rows[] = {
        {"pedal-lift-and-press-6-ticks.mid", liftAndPress(6), false},
        {"pedal-lift-and-press-at-one-tick.mid", liftAndPress(0), false},
        {"all-notes-off-after-a-strike.mid", twoTicksAfterTheStrike(123), false},
        {"all-sound-off-after-a-strike.mid", twoTicksAfterTheStrike(120), false},
        {"a-strike-after-2100-note-offs.mid", noteOffsThenAStrike, true},
        {"pedals-of-two-channels-at-one-tick.mid", twoPedals, false},
    };
    for (const char* block : {"512", "64"})
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string("--block ") + block);
            renderTenSeconds(r.name, r.file, "", r.soundsAtTheEnd, {"--block", block});
        }
}

// Arguments are UTF-8 text: paths named in other letters are the files
// read and written under those very names (a state file named as the
// Latin-1 misreading of another's name lies beside it, holding another
// cutoff, so that reading the wrong one shows), the names and values of
// --set are read as given, and every line quotes them as given, save that a
// control character shows as \xNN and a backslash doubled (a name holding
// them once went out raw: "x<01>y.wav" showed as "xy.wav"). An argument that
// is not UTF-8 is refused in one line that names its position and shows its
// bytes the same way, with the status of a usage error and no file written.
TEST_F(ThroughTheHost, ArgumentsAreUtf8TextAndOtherBytesAreRefused) {
    const std::string dir = gPaths.work + "/utf8";
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(std::filesystem::create_directory(dir));
    const auto stateWith = [&](const char* cutoff, const std::string& name) {
        const std::string ascii = dir + "/fixture.state";
        const HostRun saved = runHost({"--set", std::string("cutoff=") + cutoff, "--state-out", ascii});
        ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
        std::filesystem::rename(ascii, dir + "/" + name);
    };
    stateWith("800", "stäte.bin");
    stateWith("300", "stÃ¤te.bin");  // the name above, its UTF-8 bytes taken for Latin-1 characters
    file("utf8/nö.mid", midiFile({kNote}));
    file("utf8/sys\x01" "ex.mid", midiFile({Bytes{0x00, 0xf0, 0x02, 0x80, 0xf7} + kNote}));
    juce::File(dir + "/snäp.json").replaceWithText("{\"values\": {\"cutoff\": 800}}");
    std::filesystem::create_directory(dir + "/bündel");
    std::filesystem::create_directory_symlink(std::filesystem::absolute(gPaths.bundle), dir + "/bündel/Orvane.vst3");

    const auto names = [&] {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) found.insert(entry.path().filename().string());
        return found;
    };
    const std::set<std::string> fixtures = names();
    const std::vector<std::string> shortRender{"--notes", "60", "--hold", "0.1", "--tail", "0.1", "--out"};
    const auto render = [&](const std::string& out) {
        std::vector<std::string> args = shortRender;
        args.push_back(out);
        return args;
    };
    const std::string notUtf8 = "\" (\\xNN marks a byte that is not, or a control character) (orvane_host --help "
                                "lists the options)\n";
    struct Row {
        const char* what;
        std::vector<std::string> args;
        std::string bundle;  // the built one when empty
        int status;
        std::string out;  // a line the output holds (none when empty)
        std::string err;  // the whole error stream (when it ends in "...", how it starts)
        std::set<std::string> written;
    };
    const Row rows[] = {
        {"--out", render(dir + "/ü.wav"), "", 0, "wrote: " + dir + "/ü.wav\n", "", {"ü.wav"}},
        {"--state-in, beside the misread name", {"--state-in", dir + "/stäte.bin", "--dump-state"}, "", 0,
         "state out param cutoff=800\n", "", {}},
        {"--state-out", {"--set", "cutoff=1234", "--state-out", dir + "/状態.bin"}, "", 0, "saved state: ", "",
         {"状態.bin"}},
        {"--midi", {"--midi", dir + "/nö.mid", "--out", dir + "/nö.wav"}, "", 0, "wrote: " + dir + "/nö.wav\n", "",
         {"nö.wav"}},
        {"--snapshot", {"--snapshot", dir + "/snäp.json", "--dump-state"}, "", 0, "applied snapshot: 1 values, 0 routes\n",
         "", {}},
        {"the bundle", {"--info"}, dir + "/bündel/Orvane.vst3", 0, "name: Orvane\n", "", {}},
        {"a missing MIDI file", {"--midi", dir + "/fehlt-ö.mid", "--out", dir + "/x.wav"}, "", 1, "",
         "orvane_host: no such MIDI file: " + dir + "/fehlt-ö.mid\n", {}},
        {"a --set value in full-width digits", {"--set", "cutoff=８００"}, "", 1, "",
         "orvane_host: \"Cutoff\" has no value \"８００\"; it takes a number from 20.0000000 to 20000.0000000 Hz\n", {}},
        {"a --set name no parameter has", {"--set", "cütoff=800"}, "", 1, "",
         "orvane_host: no parameter \"cütoff\"; close: ...", {}},
        {"--out with a control character", render(dir + "/x\x01y.wav"), "", 0, "wrote: " + dir + "/x\\x01y.wav\n", "",
         {"x\x01y.wav"}},
        {"--out with a backslash", render(dir + "/a\\b.wav"), "", 0, "wrote: " + dir + "/a\\\\b.wav\n", "",
         {"a\\b.wav"}},
        {"a warning on a MIDI file named with a control character",
         {"--midi", dir + "/sys\x01" "ex.mid", "--out", dir + "/s.wav"}, "", 0, "wrote: " + dir + "/s.wav\n",
         "orvane_host: warning: " + dir + "/sys\\x01ex.mid: track 1 at 0.000 s (byte 23): left out F0 80 F7: a "
         "system-exclusive data byte is 0x80 or more\n",
         {"s.wav"}},
        {"a missing MIDI file named with an escape sequence",
         {"--midi", dir + "/fehlt\x1b[2J.mid", "--out", dir + "/x.wav"}, "", 1, "",
         "orvane_host: no such MIDI file: " + dir + "/fehlt\\x1B[2J.mid\n", {}},
        {"a --set name with a control character", {"--set", "cut\x7foff=800"}, "", 1, "",
         "orvane_host: no parameter \"cut\\x7Foff\"...", {}},
        {"--out of a byte 0xFF", render(dir + "/\xff.wav"), "", 2, "",
         "orvane_host: argument 9 is not UTF-8 text: \"" + dir + "/\\xFF.wav" + notUtf8, {}},
        {"--state-out ending in a lone lead byte", {"--set", "cutoff=1", "--state-out", dir + "/st\xc3"}, "", 2, "",
         "orvane_host: argument 5 is not UTF-8 text: \"" + dir + "/st\\xC3" + notUtf8, {}},
        {"--out with an overlong '/' and a tab", render(dir + "/a\xc0\xaf" "b\t.wav"), "", 2, "",
         "orvane_host: argument 9 is not UTF-8 text: \"" + dir + "/a\\xC0\\xAFb\\x09.wav" + notUtf8, {}},
        {"--midi with a surrogate", {"--midi", dir + "/\xed\xa0\x80.mid", "--out", dir + "/y.wav"}, "", 2, "",
         "orvane_host: argument 3 is not UTF-8 text: \"" + dir + "/\\xED\\xA0\\x80.mid" + notUtf8, {}},
        {"a --set value", {"--set", "cutoff=8\xe4" "0"}, "", 2, "",
         "orvane_host: argument 3 is not UTF-8 text: \"cutoff=8\\xE40" + notUtf8, {}},
        {"the bundle", {"--info"}, dir + "/b\xfcndel/Orvane.vst3", 2, "",
         "orvane_host: argument 1 is not UTF-8 text: \"" + dir + "/b\\xFCndel/Orvane.vst3" + notUtf8, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const HostRun run = runHost(r.args, 120, r.bundle.empty() ? gPaths.bundle : r.bundle);
        ASSERT_TRUE(run.finished) << run.err;
        EXPECT_EQ(run.status, r.status) << run.out << run.err;
        if (!r.out.empty()) {
            EXPECT_NE(run.out.find(r.out), std::string::npos) << run.out;
        }
        if (r.err.size() > 3 && r.err.compare(r.err.size() - 3, 3, "...") == 0) {
            EXPECT_EQ(run.err.rfind(r.err.substr(0, r.err.size() - 3), 0), 0u) << run.err;
        } else {
            EXPECT_EQ(run.err, r.err);
        }
        std::set<std::string> written;
        for (const std::string& name : names())
            if (fixtures.count(name) == 0) written.insert(name);
        EXPECT_EQ(written, r.written);
        for (const std::string& name : written) std::filesystem::remove(dir + "/" + name);
    }
}

TEST_F(ThroughTheHost, AStateWhoseFrameworkPartCannotBeReadLoadsThePluginPartAndSaysSo) {
    const std::string good = gPaths.work + "/good.state";
    const Bytes state = savedState(good);
    ASSERT_FALSE(state.empty());
    // The framework part: the zero field, the private data, their size, the identifier.
    const std::string id = "JUCEPrivateData";
    uint64_t privateBytes = 0;
    ASSERT_GT(state.size(), id.size() + 16);
    std::memcpy(&privateBytes, state.data() + state.size() - id.size() - 8, 8);
    ASSERT_EQ(privateBytes, 29u) << "what the wrapper writes";
    const Bytes pluginPart(state.begin(), state.end() - static_cast<long>(id.size() + 16 + privateBytes));
    const Bytes written(state.end() - static_cast<long>(id.size() + 8 + privateBytes),
                        state.end() - static_cast<long>(id.size() + 8));
    auto withPrivate = [&](const Bytes& privateData) {
        Bytes size(8);
        const uint64_t n = privateData.size();
        std::memcpy(size.data(), &n, 8);
        return pluginPart + Bytes(8, 0) + privateData + size + Bytes(id.begin(), id.end());
    };
    const Bytes type = Bytes(id.begin(), id.end()) + Bytes{0};
    const Bytes huge{0x04, 0xff, 0xff, 0xff, 0x7f};
    const struct {
        const char* name;
        Bytes privateData;
    } rows[] = {
        {"properties.state", type + huge},
        {"array.state", type + Bytes{0x01, 0x01, 'B', 'y', 'p', 'a', 's', 's', 0x00, 0x01, 0x06, 0x07} + huge},
        {"cut.state", Bytes(written.begin(), written.begin() + 20)},
    };
    for (const auto& r : rows) {
        const HostRun run = runHost({"--state-in", file(r.name, withPrivate(r.privateData)), "--dump-state"});
        ASSERT_TRUE(run.finished) << r.name << ": " << run.err;
        EXPECT_EQ(run.status, 0) << r.name << ":\n" << run.err;
        EXPECT_NE(run.err.find("orvane_host: warning: the plug-in did not take all of the state in"), std::string::npos)
            << r.name << ":\n"
            << run.err;
        EXPECT_NE(run.out.find("\nstate out param cutoff=1234\n"), std::string::npos)
            << r.name << ": the plug-in's part was not loaded";
    }
    // The state as it was saved: taken whole, no warning.
    const HostRun whole = runHost({"--state-in", good, "--dump-state"});
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.err, "");
    EXPECT_NE(whole.out.find("\nstate out param cutoff=1234\n"), std::string::npos);
}

// Snapshots and states nested deeper than their readers take: each is
// refused in one line before anything is written (the framework's readers
// recurse once per level, and 60000 levels of a snapshot or 50000 of a
// state's XML once overflowed the stack), while shallower ones go on as
// they did.
TEST_F(ThroughTheHost, SnapshotsAndStatesNestedTooDeepAreRefusedInOneLine) {
    const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    const auto times = [](const std::string& t, size_t n) {
        std::string out;
        out.reserve(t.size() * n);
        for (size_t i = 0; i < n; ++i) out += t;
        return out;
    };
    // XML in the framework's binary form: its number, the length, the text and a zero byte.
    const auto binaryXml = [](const std::string& xml) {
        Bytes out = {0x56, 0x43, 0x32, 0x21};
        const auto n = static_cast<uint32_t>(xml.size() + 1);
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(n >> (8 * k)));
        out.insert(out.end(), xml.begin(), xml.end());
        out.push_back(0);
        return out;
    };
    // The framework host's state form around the given inside of its root.
    const auto hostForm = [&](const std::string& inside) {
        return binaryXml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<VST3PluginState>" + inside +
                         "</VST3PluginState>\n");
    };
    const auto nested = [&](const std::string& open, const std::string& close, size_t depth) {
        return times(open, depth) + times(close, depth);
    };

    const std::string good = gPaths.work + "/deep-good.state";
    const HostRun saved = runHost({"--set", "cutoff=1234", "--state-out", good});
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    juce::MemoryBlock component;
    ASSERT_TRUE(juce::File(good).loadFileAsData(component));
    const std::string componentXml = "<IComponent>" + component.toBase64Encoding().toStdString() + "</IComponent>";

    struct Row {
        const char* name;
        const char* option;
        Bytes file;
        int status;
        std::string line;  // how the one line on the error stream starts (none when empty)
        std::string also;  // what that line names further on
        std::string out;   // a line the output holds
    };
    const std::string deepJson = "nested deeper than 256 levels)";
    const std::string deepXml = "it begins as the framework host's state form, and its XML cannot be read: "
                                "elements nested deeper than 16";
    const auto snapshot = [](const std::string& name) { return "orvane_host: snapshot " + name + ": "; };
    const auto state = [](const std::string& name) {
        return "orvane_host: the state in " + gPaths.work + "/" + name + " cannot be restored: ";
    };
    const Row rows[] = {
        {"arrays-256.json", "--snapshot", text(nested("[", "]", 256)), 1, snapshot("arrays-256.json"),
         "no \"values\" object", ""},
        {"arrays-257.json", "--snapshot", text(nested("[", "]", 257)), 1, snapshot("arrays-257.json"),
         "not JSON (1:257: error: " + deepJson, ""},
        {"arrays-60000.json", "--snapshot", text(nested("[", "]", 60000)), 1, snapshot("arrays-60000.json"),
         "not JSON (1:257: error: " + deepJson, ""},
        {"objects-60000.json", "--snapshot", text(nested("{\"a\": ", "}", 60000)), 1,
         snapshot("objects-60000.json"), deepJson, ""},
        {"value-60000.json", "--snapshot", text("{\"values\": {\"cutoff\": " + times("[", 60000)), 1,
         snapshot("value-60000.json"), deepJson, ""},
        {"quoted-60000.json", "--snapshot", text("{\"values\": {}, \"x\": ['\"', " + times("[", 60000)), 1,
         snapshot("quoted-60000.json"), deepJson, ""},
        {"host-form.state", "--state-in", hostForm(componentXml), 0, "", "", "state out param cutoff=1234\n"},
        {"host-form-16.state", "--state-in", hostForm(nested("<a>", "</a>", 15) + componentXml), 0, "", "",
         "state out param cutoff=1234\n"},
        {"host-form-17.state", "--state-in", hostForm(nested("<a>", "</a>", 16) + componentXml), 1,
         state("host-form-17.state"), deepXml, ""},
        {"host-form-50000.state", "--state-in", hostForm(nested("<a>", "</a>", 50000)), 1,
         state("host-form-50000.state"), deepXml, ""},
        {"host-form-unclosed.state", "--state-in", hostForm(times("<a>", 50000)), 1,
         state("host-form-unclosed.state"), deepXml, ""},
        // Not the host's form: the plug-in's own, which it judges: it takes none of it and says so, and the
        // run goes on with the sound as it was.
        {"component-50000.state", "--state-in",
         binaryXml("<OrvaneState>" + nested("<a>", "</a>", 50000) + "</OrvaneState>"), 0,
         "orvane_host: warning: the plug-in did not take all of the state in " + gPaths.work + "/component-50000.state",
         "its component refused what it could not read", "state in: no state document ("},
    };
    const std::string wav = gPaths.work + "/deep.wav";
    for (const Row& r : rows) {
        juce::File(wav).replaceWithText("older");
        const HostRun run = runHost({r.option, file(r.name, r.file), "--dump-state", "--notes", "60", "--hold", "0.1",
                                     "--tail", "0", "--out", wav});
        ASSERT_TRUE(run.finished) << r.name << ": " << run.err;
        EXPECT_EQ(run.status, r.status) << r.name << ":\n" << run.err;
        EXPECT_EQ(run.err.rfind(r.line, 0), 0u) << r.name << ":\n" << run.err;
        EXPECT_NE(run.err.find(r.also), std::string::npos) << r.name << ":\n" << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), r.line.empty() ? 0 : 1) << r.name << ":\n"
                                                                                            << run.err;
        EXPECT_NE(run.out.find(r.out), std::string::npos) << r.name << ":\n" << run.out;
        EXPECT_EQ(slurp(wav) == "older", r.status != 0) << r.name << ": the WAV file is written only by a run that goes on";
    }
}

// A state cut short: where the cut leaves the plug-in's own part incomplete,
// nothing of it is loaded (the sound stays as it was, here the defaults);
// where it leaves that part whole and cuts the framework's part, the part
// loads. Either way the run warns that the plug-in did not take all of the
// state, and goes on.
TEST_F(ThroughTheHost, AStateCutShortIsNotTakenAndTheRunSaysSo) {
    const std::string good = gPaths.work + "/whole.state";
    const Bytes state = savedState(good);
    ASSERT_FALSE(state.empty());
    // The plug-in's part: the 8-byte header, the document its length names, a zero.
    ASSERT_GT(state.size(), 9u);
    uint32_t documentBytes = 0;
    std::memcpy(&documentBytes, state.data() + 4, 4);
    const size_t pluginBytes = 9 + documentBytes;
    ASSERT_LT(pluginBytes, state.size()) << "the framework's part follows the plug-in's";
    // The plug-in's state after a run, as it saves it: the "state out" lines.
    const auto stateOut = [](const std::string& out) {
        std::string lines;
        for (size_t at = out.find("state out"); at != std::string::npos; at = out.find("state out", at + 1))
            lines += out.substr(at, out.find('\n', at) + 1 - at);
        return lines;
    };
    const HostRun plain = runHost({"--dump-state"});
    const HostRun whole = runHost({"--state-in", good, "--dump-state"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    ASSERT_EQ(whole.status, 0) << whole.err;
    ASSERT_NE(whole.out.find("\nstate out param cutoff=1234\n"), std::string::npos) << whole.out;
    ASSERT_NE(stateOut(plain.out), stateOut(whole.out));

    const struct {
        const char* name;
        size_t length;
        bool pluginPartLoads;
    } rows[] = {
        {"in the header", 6, false},
        {"just after the header", 9, false},
        {"in the document", pluginBytes / 2, false},
        {"before the document's last byte", pluginBytes - 2, false},
        {"before the plug-in part's closing zero", pluginBytes - 1, true},
        {"in the framework's part", state.size() - 20, true},
        {"before the last byte", state.size() - 1, true},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path =
            file("cut-" + std::to_string(r.length) + ".state", Bytes(state.begin(), state.begin() + static_cast<long>(r.length)));
        const HostRun run = runHost({"--state-in", path, "--dump-state"});
        ASSERT_TRUE(run.finished) << run.err;
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("orvane_host: warning: the plug-in did not take all of the state in " + path),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(stateOut(run.out), stateOut((r.pluginPartLoads ? whole : plain).out))
            << (r.pluginPartLoads ? "the plug-in's whole part was not loaded" : "a part of the state was loaded");
    }
}

// The WAVs of renders and a saved state, each written on a disk that is
// nearly full, on a real file system: a tmpfs mounted in the test's own mount
// namespace (own_mounts.h), with an older file under the output's name,
// filled until a chosen number of bytes is free. For a table of free-space
// amounts around the output's size, the run either writes the whole output
// (byte for byte what it writes on a roomy disk) and says so, or ends with a
// non-zero status and one line saying the disk is full, the older file as it
// was and no other file left beside it.
TEST_F(ThroughTheHost, OutputsOnANearlyFullDiskAreWholeOrTheRunSaysWhy) {
    if (!patchtest::runsInOwnMounts()) return;
    constexpr juce::int64 kPage = 4096;
    struct Output {
        const char* name;
        std::vector<std::string> args;  // the run, the output's path after them
        const char* done;               // the start of the line a run that wrote it prints
        const char* refused;            // the start of the reason a run that did not gives
    };
    // A short render (its samples written in one piece, smaller than a file
    // stream's buffer), a longer one, and a state.
    const Output outputs[] = {
        {"short.wav", {"--notes", "60", "--hold", "0.1", "--tail", "0.1", "--rate", "8000", "--out"}, "wrote: ",
         "cannot write "},
        {"long.wav", {"--notes", "60", "--hold", "0.5", "--tail", "0.5", "--rate", "8000", "--out"}, "wrote: ",
         "cannot write "},
        {"saved.state", {"--set", "cutoff=1234", "--state-out"}, "saved state: ", "cannot write state "},
    };
    struct Space {
        const char* what;
        juce::int64 (*freeFor)(juce::int64 size);
        bool fits;
    };
    const Space spaces[] = {
        {"no byte free", [](juce::int64) { return juce::int64{0}; }, false},
        {"half the output", [](juce::int64 size) { return size / 2 / kPage * kPage; }, false},
        {"all but the output's last bytes", [](juce::int64 size) { return size / kPage * kPage; }, false},
        {"exactly enough", [](juce::int64 size) { return (size + kPage - 1) / kPage * kPage; }, true},
        {"a page to spare", [](juce::int64 size) { return (size + kPage - 1) / kPage * kPage + kPage; }, true},
    };
    const Bytes older(3000, 'o');
    for (const Output& output : outputs) {
        std::vector<std::string> args = output.args;
        args.push_back(gPaths.work + "/roomy-" + output.name);
        const HostRun roomy = runHost(args);
        ASSERT_EQ(roomy.status, 0) << output.name << ":\n" << roomy.out << roomy.err;
        const std::string whole = bytesOf(args.back());
        ASSERT_NE(whole.size() % kPage, 0u) << output.name << " fills its last page: \"all but the last bytes\" is no case";
        for (const Space& space : spaces) {
            SCOPED_TRACE(std::string(output.name) + ", " + space.what);
            patchtest::SmallDisk disk(juce::File(gPaths.work).getChildFile("small-disk"), 256 * 1024);
            ASSERT_TRUE(disk.mounted);
            const juce::File target = disk.folder.getChildFile(output.name);
            ASSERT_TRUE(target.replaceWithData(older.data(), older.size()));
            ASSERT_TRUE(disk.leaveFree(space.freeFor(static_cast<juce::int64>(whole.size()))));
            args.back() = target.getFullPathName().toStdString();
            const HostRun run = runHost(args);
            ASSERT_TRUE(run.finished) << run.err;
            juce::StringArray names;
            for (const auto& f : disk.folder.findChildFiles(juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no))
                if (f.getFileName() != "filler") names.add(f.getFileName());
            EXPECT_EQ(names.joinIntoString(" "), output.name) << "files beside the output";
            if (space.fits) {
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_NE(run.out.find(output.done), std::string::npos) << run.out;
                EXPECT_TRUE(bytesOf(args.back()) == whole) << "the output is not what the run writes on a roomy disk";
            } else {
                EXPECT_NE(run.status, 0);
                EXPECT_EQ(run.out.find(output.done), std::string::npos) << run.out;
                const std::string reason = "orvane_host: " + std::string(output.refused) + args.back() + " (the disk is full";
                EXPECT_EQ(run.err.rfind(reason, 0), 0u) << run.err;
                EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
                EXPECT_TRUE(bytesOf(args.back()) == std::string(older.begin(), older.end())) << "the older file changed";
            }
        }
    }
}

// --out and --state-out naming what is no regular file, or a link. A pipe
// is written into: its reader gets the very bytes a regular file gets; so is
// a character device (a node made for the test, so that the machine's own
// are never at stake; without root, a link to the machine's, which a user
// cannot replace). A link's target is replaced whole and the link stays. A
// full device, a pipe whose reader closes it early, a folder and a block
// device end the run with one line, and no "wrote". The name itself is
// never replaced.
TEST_F(ThroughTheHost, OutputsThatAreNoRegularFileAreWrittenIntoOrThroughOrRefused) {
    const std::vector<std::string> shortWav{"--notes", "60", "--hold", "0.1", "--tail", "0.1", "--rate", "8000", "--out"};
    // 16000 frames of 8 bytes: more than a pipe holds, so a reader that closes early is seen.
    const std::vector<std::string> longWav{"--notes", "60", "--hold", "1", "--tail", "1", "--rate", "8000", "--out"};
    const std::vector<std::string> state{"--set", "cutoff=1234", "--state-out"};
    const std::string folder = gPaths.work + "/kinds";
    const auto reference = [&](std::vector<std::string> args, const std::string& name) {
        args.push_back(gPaths.work + "/" + name);
        const HostRun run = runHost(args);
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        return bytesOf(args.back());
    };
    const std::string wavBytes = reference(shortWav, "kinds-reference.wav");
    const std::string stateBytes = reference(state, "kinds-reference.state");
    ASSERT_FALSE(wavBytes.empty() || stateBytes.empty());

    const std::string out = folder + "/out", target = folder + "/target", pipe = folder + "/pipe";
    const bool root = ::geteuid() == 0;
    const auto device = [&](unsigned minor, const char* machines) {
        return root ? ::mknod(out.c_str(), S_IFCHR | 0666, makedev(1, minor)) == 0 : ::symlink(machines, out.c_str()) == 0;
    };
    const auto kind = [](const std::string& path) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) return std::string("none");
        return std::string(S_ISLNK(st.st_mode) ? "link" : S_ISFIFO(st.st_mode) ? "pipe" : S_ISCHR(st.st_mode) ? "chr"
                           : S_ISBLK(st.st_mode) ? "blk" : S_ISDIR(st.st_mode) ? "folder" : "file");
    };
    enum class Reader { none, reads, closes };
    struct Row {
        const char* what;
        const std::vector<std::string>* args;
        std::function<bool()> make;
        Reader reader;
        const char* readAt;       // the pipe the reader reads
        const std::string* want;  // the bytes the pipe's reader or the link's target get (none: refused)
        std::string refused;      // what the one line says after the path (empty: written)
    };
    const Row rows[] = {
        {"a pipe, --out", &shortWav, [&] { return ::mkfifo(out.c_str(), 0644) == 0; }, Reader::reads, "out", &wavBytes, ""},
        {"a pipe, --state-out", &state, [&] { return ::mkfifo(out.c_str(), 0644) == 0; }, Reader::reads, "out",
         &stateBytes, ""},
        {"a link to a pipe", &shortWav, [&] { return ::mkfifo(pipe.c_str(), 0644) == 0 && ::symlink("pipe", out.c_str()) == 0; },
         Reader::reads, "pipe", &wavBytes, ""},
        {"a link to a file, --out", &shortWav,
         [&] { return juce::File(target).replaceWithText("older") && ::symlink("target", out.c_str()) == 0; }, Reader::none,
         "", &wavBytes, ""},
        {"a link to a file, --state-out", &state,
         [&] { return juce::File(target).replaceWithText("older") && ::symlink("target", out.c_str()) == 0; }, Reader::none,
         "", &stateBytes, ""},
        {"a character device", &shortWav, [&] { return device(3, "/dev/null"); }, Reader::none, "", nullptr, ""},
        {"a full device", &shortWav, [&] { return device(7, "/dev/full"); }, Reader::none, "", nullptr,
         " (the disk is full; 0 of " + std::to_string(wavBytes.size()) + " bytes written)"},
        {"a pipe whose reader closes it", &longWav, [&] { return ::mkfifo(out.c_str(), 0644) == 0; }, Reader::closes, "out",
         nullptr, " (the pipe's reader closed it; "},
        {"a folder", &shortWav, [&] { return juce::File(out).createDirectory().wasOk(); }, Reader::none, "", nullptr,
         " (Is a directory)"},
        {"a block device", &shortWav, [&] { return root && ::mknod(out.c_str(), S_IFBLK | 0600, makedev(0, 0)) == 0; },
         Reader::none, "", nullptr, " (it is a block device; a regular file, a pipe or a character device is written)"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::filesystem::remove_all(folder);
        ASSERT_TRUE(juce::File(folder).createDirectory());
        if (!r.make()) {
            EXPECT_FALSE(root) << "could not make the output: " << std::strerror(errno);  // a block device needs root
            continue;
        }
        const std::string before = kind(out);
        std::unique_ptr<patchtest::PipeReader> reader;
        if (r.reader != Reader::none)
            reader = std::make_unique<patchtest::PipeReader>(folder + "/" + r.readAt, r.reader == Reader::closes);
        std::vector<std::string> args = *r.args;
        args.push_back(out);
        const HostRun run = runHost(args);
        const std::string read = reader != nullptr ? reader->finish() : std::string();
        ASSERT_TRUE(run.finished) << run.err;
        const bool wav = r.args != &state;
        const char* done = wav ? "wrote: " : "saved state: ";
        EXPECT_EQ(kind(out), before) << "the output's name was replaced";
        if (r.refused.empty()) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_NE(run.out.find(done), std::string::npos) << run.out;
            if (r.reader == Reader::reads) {
                EXPECT_TRUE(read == *r.want) << read.size() << " bytes came through the pipe";
            } else if (r.want != nullptr) {
                EXPECT_TRUE(bytesOf(target) == *r.want) << "the link's target is not the whole output";
            }
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out.find(done), std::string::npos) << run.out;
            const std::string line = std::string("orvane_host: cannot write ") + (wav ? "" : "state ") + out + r.refused;
            EXPECT_EQ(run.err.substr(0, line.size()), line);
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        }
    }
}

}  // namespace

// A test that runs again in a mount namespace of its own (own_mounts.h) is
// given only its name on the command line: the paths reach it through the
// environment, where main() leaves them.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const struct {
        const char* option;
        const char* variable;
        std::string& into;
    } paths[] = {{"--host=", "ORVANE_HOST_TEST_HOST", gPaths.host},
                 {"--bundle=", "ORVANE_HOST_TEST_BUNDLE", gPaths.bundle},
                 {"--work=", "ORVANE_HOST_TEST_WORK", gPaths.work}};
    for (const auto& p : paths) {
        if (const char* inherited = std::getenv(p.variable)) p.into = inherited;
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], p.option, std::strlen(p.option)) == 0) p.into = argv[i] + std::strlen(p.option);
        if (!p.into.empty()) ::setenv(p.variable, p.into.c_str(), 1);
    }
    return RUN_ALL_TESTS();
}
