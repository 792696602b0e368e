#include "MidiFileReader.h"

#include "ShownText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <vector>

namespace orvanehost {
namespace {

constexpr size_t kMaxFileBytes = 200u * 1024u * 1024u;
constexpr size_t kBytesShown = 16;  // of a message left out, in its warning
constexpr int kMaxWarnings = 1000;  // then one line counting the rest
constexpr double kDefaultSecondsPerQuarter = 0.5;

uint32_t be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

juce::String hexBytes(const uint8_t* p, size_t n) {
    juce::String out;
    for (size_t i = 0; i < std::min(n, kBytesShown); ++i)
        out << (i > 0 ? " " : "") << juce::String::toHexString(p[i]).paddedLeft('0', 2).toUpperCase();
    if (n > kBytesShown) out << " ... (" << static_cast<juce::int64>(n) << " bytes)";
    return out;
}

// A message left out, timed once the tempo map is known.
struct LeftOut {
    int64_t tick;
    int track;
    size_t offset;
    juce::String bytes;
    juce::String why;
};

struct TimedMessage {
    int64_t tick;
    juce::MidiMessage message;
};

// The order of the events at one time, and which notes sound after them.
//
// Each note-off there is placed by the note it ends:
// - a note of its channel and key sounding before that time (one note-off
//   per such note): it comes first among the events at that time, so that a
//   note ended and struck again at once sounds again, whatever the order the
//   file gives the two;
// - else a note struck at that time, a note-on of its channel and key before
//   it in the file not yet ended: it stays after that note-on, so that a note
//   struck and ended at one tick (a note of no length, which some editors and
//   generators write) is struck and ended at once, not ended first and left
//   sounding;
// - else none: it comes first too, so that it cannot end a note struck at that
//   time on another channel (outside MPE the plug-in ends a note whatever the
//   channel of its note-off).
// The rest keep their order (an earlier track's first, then the file's).
//
// "Sounding" is as the plug-in is played: a note struck again while it sounds
// is ended just before the new strike, so a channel's key sounds once at most.
class NoteOrder {
public:
    bool sounding(const juce::MidiMessage& e) const { return sounding_[key(e)]; }

    // After each note event played, in the order played.
    void played(const juce::MidiMessage& e) {
        if (e.isNoteOn() || e.isNoteOff()) sounding_[key(e)] = e.isNoteOn();
    }

    // For each event of [first, last), all at one time: whether it comes first.
    // Time in the number of these events only.
    void placeAtOneTime(const TimedMessage* first, const TimedMessage* last, std::vector<bool>& comesFirst) {
        comesFirst.assign(static_cast<size_t>(last - first), false);
        for (const TimedMessage* m = first; m != last; ++m) {
            const juce::MidiMessage& e = m->message;
            if (e.isNoteOn()) {
                ++struckNow_[key(e)];
            } else if (e.isNoteOff()) {
                const size_t k = key(e);
                const bool endsOneBefore = sounding_[k] && !endedBefore_[k];
                const bool endsOneNow = !endsOneBefore && struckNow_[k] > 0;
                if (endsOneBefore) endedBefore_[k] = true;
                if (endsOneNow) --struckNow_[k];
                comesFirst[static_cast<size_t>(m - first)] = !endsOneNow;
            }
        }
        for (const TimedMessage* m = first; m != last; ++m)
            if (m->message.isNoteOn() || m->message.isNoteOff()) {
                struckNow_[key(m->message)] = 0;
                endedBefore_[key(m->message)] = false;
            }
    }

private:
    static size_t key(const juce::MidiMessage& e) {
        return static_cast<size_t>((e.getChannel() - 1) * 128 + e.getNoteNumber());
    }

    std::array<bool, 16 * 128> sounding_{};
    std::array<uint32_t, 16 * 128> struckNow_{};  // note-ons at this time not yet ended at it
    std::array<bool, 16 * 128> endedBefore_{};    // the note sounding before this time is ended
};

// Ticks to seconds: through the tempo map, or the SMPTE frame rate.
class Clock {
public:
    void setTicksPerQuarter(int ticks) {
        ticksPerQuarter_ = ticks;
        secondsPerTickAtStart_ = kDefaultSecondsPerQuarter / ticks;
    }
    void setFrames(double framesPerSecond, int ticksPerFrame) {
        smpteSecondsPerTick_ = 1.0 / (framesPerSecond * ticksPerFrame);
    }
    void addTempo(int64_t tick, double secondsPerQuarter) { tempos_.push_back({tick, secondsPerQuarter}); }

    // After the last addTempo: the map's segments.
    void finish() {
        std::stable_sort(tempos_.begin(), tempos_.end(),
                         [](const Tempo& a, const Tempo& b) { return a.tick < b.tick; });
        segments_.clear();
        segments_.push_back({0, 0.0, secondsPerTickAtStart_});
        for (const Tempo& t : tempos_) {
            Segment& last = segments_.back();
            const double at = last.seconds + static_cast<double>(t.tick - last.tick) * last.secondsPerTick;
            const double perTick = t.secondsPerQuarter / ticksPerQuarter_;
            // A later change at the same tick wins.
            if (t.tick == last.tick)
                last.secondsPerTick = perTick;
            else
                segments_.push_back({t.tick, at, perTick});
        }
    }

    double seconds(int64_t tick) const {
        if (smpteSecondsPerTick_ > 0.0) return static_cast<double>(tick) * smpteSecondsPerTick_;
        const auto after = std::upper_bound(segments_.begin(), segments_.end(), tick,
                                            [](int64_t t, const Segment& s) { return t < s.tick; });
        const Segment& s = *(after - 1);
        return s.seconds + static_cast<double>(tick - s.tick) * s.secondsPerTick;
    }

private:
    struct Tempo {
        int64_t tick;
        double secondsPerQuarter;
    };
    struct Segment {
        int64_t tick;
        double seconds;
        double secondsPerTick;
    };
    int ticksPerQuarter_ = 1;
    double secondsPerTickAtStart_ = 0.0;
    double smpteSecondsPerTick_ = 0.0;
    std::vector<Tempo> tempos_;
    std::vector<Segment> segments_;
};

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool read(MidiFileEvents& out, juce::String& error) {
        size_t at = 0;
        if (!header(at, error)) return false;
        std::vector<std::vector<TimedMessage>> tracks;
        std::vector<int64_t> trackEnds;
        while (at < size_) {
            if (size_ - at < 8)
                return fail(error, juce::String(static_cast<juce::int64>(size_ - at)) +
                                       " bytes after the last chunk are no chunk");
            const uint32_t type = be32(data_ + at);
            const size_t length = be32(data_ + at + 4);
            const bool isTrack = type == be32(reinterpret_cast<const uint8_t*>("MTrk"));
            if (length > size_ - at - 8)
                return fail(error, juce::String(isTrack ? "track " + juce::String(static_cast<int>(tracks.size()) + 1)
                                                        : "a chunk") +
                                       " at byte " + juce::String(static_cast<juce::int64>(at)) + " claims " +
                                       juce::String(static_cast<juce::int64>(length)) + " bytes; the file holds " +
                                       juce::String(static_cast<juce::int64>(size_ - at - 8)) + " more");
            if (isTrack) {
                tracks.emplace_back();
                trackEnds.push_back(0);
                if (!track(static_cast<int>(tracks.size()), at + 8, at + 8 + length, tracks.back(), trackEnds.back(),
                           error))
                    return false;
            }
            at += 8 + length;
        }
        if (static_cast<int>(tracks.size()) != announcedTracks_)
            return fail(error, "the header announces " + juce::String(announcedTracks_) + " tracks; the file holds " +
                                   juce::String(static_cast<int>(tracks.size())));

        clock_.finish();
        out = {};
        // A track's events are read in time order; the tracks are merged in
        // one sort, an earlier track first among events at one time.
        std::vector<TimedMessage> all;
        for (size_t t = 0; t < tracks.size(); ++t) {
            std::move(tracks[t].begin(), tracks[t].end(), std::back_inserter(all));
            tracks[t] = {};
            out.endSeconds = std::max(out.endSeconds, clock_.seconds(trackEnds[t]));
        }
        std::stable_sort(all.begin(), all.end(),
                         [](const TimedMessage& a, const TimedMessage& b) { return a.tick < b.tick; });
        // Then each time's events in the order NoteOrder gives, a note struck
        // again while it sounds getting a note-off just before the new strike
        // (as the framework's matching of note-ons leaves it). Appended in time
        // order, each event takes the sequence's end at once.
        NoteOrder order;
        std::vector<bool> comesFirst;
        const auto add = [&](juce::MidiMessage& e, double seconds) {
            e.setTimeStamp(seconds);
            if (e.isNoteOn() && order.sounding(e)) {
                juce::MidiMessage off = juce::MidiMessage::noteOff(e.getChannel(), e.getNoteNumber());
                off.setTimeStamp(seconds);
                out.sequence.addEvent(off);
            }
            order.played(e);
            out.sequence.addEvent(e);
        };
        for (size_t from = 0; from < all.size();) {
            size_t to = from;
            while (to < all.size() && all[to].tick == all[from].tick) ++to;
            order.placeAtOneTime(all.data() + from, all.data() + to, comesFirst);
            const double seconds = clock_.seconds(all[from].tick);
            for (const bool first : {true, false})
                for (size_t i = from; i < to; ++i)
                    if (comesFirst[i - from] == first) add(all[i].message, seconds);
            from = to;
        }
        for (const LeftOut& w : leftOut_) {
            if (out.warnings.size() == kMaxWarnings) {
                out.warnings.add(juce::String(static_cast<int>(leftOut_.size()) - kMaxWarnings) +
                                 " more messages left out");
                break;
            }
            out.warnings.add("track " + juce::String(w.track) + " at " + juce::String(clock_.seconds(w.tick), 3) +
                             " s (byte " + juce::String(static_cast<juce::int64>(w.offset)) + "): left out " + w.bytes +
                             ": " + w.why);
        }
        return true;
    }

private:
    static bool fail(juce::String& error, const juce::String& why) {
        error = why;
        return false;
    }

    bool header(size_t& at, juce::String& error) {
        const auto chunk = [&](size_t p, const char* id) {
            // p may lie past the end of a short file (the wrapper's words are looked at up to byte 32).
            return p <= size_ && size_ - p >= 4 && be32(data_ + p) == be32(reinterpret_cast<const uint8_t*>(id));
        };
        // A file in a RIFF wrapper ("RMID") holds the header a few words in.
        if (chunk(0, "RIFF"))
            for (size_t p = 4; p <= 32; p += 4)
                if (chunk(p, "MThd")) {
                    at = p;
                    break;
                }
        if (!chunk(at, "MThd")) return fail(error, "no MIDI file header (\"MThd\")");
        if (size_ - at < 14 || be32(data_ + at + 4) < 6 || be32(data_ + at + 4) > size_ - at - 8)
            return fail(error, "the MIDI file header is cut short");
        const int format = be16(data_ + at + 8);
        announcedTracks_ = be16(data_ + at + 10);
        const uint16_t division = be16(data_ + at + 12);
        if (format > 2) return fail(error, "format " + juce::String(format) + " is none of 0, 1 and 2");
        if (format == 0 && announcedTracks_ != 1)
            return fail(error,
                        "a format 0 file holds one track; the header announces " + juce::String(announcedTracks_));
        if ((division & 0x8000) != 0) {
            // SMPTE: minus the frame rate in the high byte, ticks per frame in the low one.
            const int frames = -static_cast<int8_t>(division >> 8);
            const int ticks = division & 0xff;
            if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || ticks == 0)
                return fail(error, "the header's time division (SMPTE " + juce::String(frames) +
                                       " frames per second, " + juce::String(ticks) +
                                       " ticks per frame) is not a valid one");
            clock_.setFrames(frames == 29 ? 30000.0 / 1001.0 : frames, ticks);
        } else {
            if (division == 0) return fail(error, "the header's time division is 0 ticks per quarter note");
            clock_.setTicksPerQuarter(division);
        }
        at += 8 + be32(data_ + at + 4);
        return true;
    }

    // A variable-length quantity of at most four bytes, inside [at, end).
    bool quantity(size_t& at, size_t end, uint32_t& out) {
        out = 0;
        for (int n = 0; n < 4; ++n) {
            if (at >= end) return false;
            const uint8_t b = data_[at++];
            out = (out << 7) | (b & 0x7fu);
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }

    bool track(int number, size_t at, size_t end, std::vector<TimedMessage>& events, int64_t& endTick,
               juce::String& error) {
        const juce::String where = "track " + juce::String(number) + ", byte ";
        const auto broken = [&](size_t p, const juce::String& why) {
            return fail(error, where + juce::String(static_cast<juce::int64>(p)) + ": " + why);
        };
        int64_t tick = 0;
        uint8_t running = 0;
        while (at < end) {
            const size_t eventAt = at;
            uint32_t delta = 0;
            if (!quantity(at, end, delta))
                return broken(eventAt, at >= end ? "a delta time runs past the end of the track"
                                                 : "a delta time of more than four bytes");
            tick += delta;
            if (at >= end) return broken(eventAt, "the track ends after a delta time, without its event");
            const size_t messageAt = at;
            uint8_t status = data_[at];
            if (status < 0x80) {
                if (running == 0)
                    return broken(at, "a data byte (" + hexBytes(data_ + at, 1) + ") with no status before it");
                status = running;
            } else {
                ++at;
            }
            if (status < 0xf0) {
                const size_t count = (status & 0xe0) == 0xc0 ? 1 : 2;
                if (end - at < count) return broken(messageAt, "a channel message runs past the end of the track");
                running = status;
                uint8_t bytes[3] = {status, 0, 0};
                std::copy(data_ + at, data_ + at + count, bytes + 1);
                at += count;
                if (bytes[1] >= 0x80 || (count == 2 && bytes[2] >= 0x80))
                    leaveOut(tick, number, messageAt, bytes, count + 1,
                             "a byte of 0x80 or more where a data byte belongs");
                else
                    events.push_back({tick, juce::MidiMessage(bytes, static_cast<int>(count) + 1)});
            } else if (status == 0xf0 || status == 0xf7) {
                uint32_t length = 0;
                if (!quantity(at, end, length) || length > end - at)
                    return broken(messageAt, "a system-exclusive event's length runs past the end of the track");
                const uint8_t* body = data_ + at;
                at += length;
                if (status == 0xf7) {
                    leaveOut(tick, number, messageAt, data_ + messageAt, at - messageAt,
                             "an escaped (F7) event is not played");
                    continue;
                }
                std::vector<uint8_t> message(1, 0xf0);
                message.insert(message.end(), body, body + length);
                const bool whole = length >= 1 && body[length - 1] == 0xf7;
                const bool clean =
                    std::all_of(body, body + (whole ? length - 1 : length), [](uint8_t b) { return b < 0x80; });
                if (!clean)
                    leaveOut(tick, number, messageAt, message.data(), message.size(),
                             "a system-exclusive data byte is 0x80 or more");
                else if (!whole)
                    leaveOut(
                        tick, number, messageAt, message.data(), message.size(),
                        "a system-exclusive message without its end byte F7 (one divided into packets is not played)");
                else
                    events.push_back({tick, juce::MidiMessage(message.data(), static_cast<int>(message.size()))});
            } else if (status == 0xff) {
                uint32_t length = 0;
                if (at >= end) return broken(messageAt, "a meta event runs past the end of the track");
                const uint8_t type = data_[at++];
                if (!quantity(at, end, length) || length > end - at)
                    return broken(messageAt, "a meta event's length runs past the end of the track");
                const uint8_t* body = data_ + at;
                at += length;
                if (type == 0x2f) {
                    endTick = tick;
                    if (at < end)
                        leaveOut(tick, number, at, data_ + at, end - at,
                                 "bytes after the end of the track are not read");
                    return true;
                }
                if (type == 0x51) {
                    const uint32_t microseconds =
                        length == 3 ? (uint32_t{body[0]} << 16) | (uint32_t{body[1]} << 8) | body[2] : 0;
                    if (length != 3)
                        leaveOut(tick, number, messageAt, data_ + messageAt, at - messageAt,
                                 "a tempo event of other than three bytes");
                    else if (microseconds == 0)
                        leaveOut(tick, number, messageAt, data_ + messageAt, at - messageAt,
                                 "a tempo of 0 microseconds per quarter note");
                    else
                        clock_.addTempo(tick, microseconds / 1.0e6);
                }
            } else {
                return broken(messageAt, "the byte " + hexBytes(data_ + messageAt, 1) +
                                             " starts no event a MIDI file holds (system common and real-time "
                                             "messages are not stored in one)");
            }
        }
        endTick = tick;
        return true;
    }

    void leaveOut(int64_t tick, int trackNumber, size_t offset, const uint8_t* bytes, size_t n, const char* why) {
        leftOut_.push_back({tick, trackNumber, offset, hexBytes(bytes, n), why});
    }

    const uint8_t* data_;
    size_t size_;
    int announcedTracks_ = 0;
    Clock clock_;
    std::vector<LeftOut> leftOut_;
};

}  // namespace

bool readMidiFile(const void* data, size_t size, MidiFileEvents& out, juce::String& error) {
    return Reader(static_cast<const uint8_t*>(data), size).read(out, error);
}

bool loadMidiFile(const juce::File& file, MidiFileEvents& out, juce::String& error) {
    juce::FileInputStream in(file);
    if (!in.openedOk()) {
        error = "cannot open " + shown(file.getFullPathName());
        return false;
    }
    juce::MemoryBlock bytes;
    if (in.getTotalLength() > static_cast<juce::int64>(kMaxFileBytes)) {
        error = shown(file.getFullPathName()) + " is larger than 200 MB, more than a MIDI file holds";
        return false;
    }
    in.readIntoMemoryBlock(bytes, static_cast<ssize_t>(kMaxFileBytes));
    if (!readMidiFile(bytes.getData(), bytes.getSize(), out, error)) {
        error = "not a MIDI file the host can read: " + shown(file.getFullPathName()) + ": " + error;
        return false;
    }
    return true;
}

}  // namespace orvanehost
