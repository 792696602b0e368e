// orvane_state_damage: restores damaged states into the built VST3 bundle,
// through the framework's VST3 hosting as a host restores a saved project,
// and checks that none crashes the host, that a refused one leaves the
// plug-in's state whole, and that the plug-in still plays afterwards.
//
//   orvane_state_damage BUNDLE STATE_FILE [--count N] [--seed S]
//
// STATE_FILE is a saved state; the plug-in restores it and saves it again, so
// the blob damaged is exactly what the plug-in writes (its own state and the
// wrapper's trailer). The damages, each restored over that good state:
//  - the wrapper trailer's size field: its top bit, every bit of its low
//    bytes, sizes just past the blob and up to a few megabytes, all ones;
//  - truncations, at every length near both ends, every 97th length and at
//    random ones;
//  - single bit flips over the whole blob (at random, and every bit of the
//    trailer);
//  - hostile documents in place of the plug-in's own (deep nesting, a huge
//    attribute, entity declarations, bytes that are not UTF-8, a foreign
//    root, numbers out of range or not numbers), each with a sound trailer.
// N is the number of random truncations and flips (400 by default). After a
// damaged restore the saved state is either the good one (refused, kept
// whole) or a state the plug-in restores to the same bytes (taken); a damaged
// trailer and every truncation must be refused: the plug-in's component
// answers that it did not take the state whole (as a host hears it), and the
// state is kept (a cut right after the plug-in's own part leaves a state
// without the framework's part, which is taken whole). Last, a note renders finite through the plug-in.
//
// Prints one line per kind and "N passed, N failed"; exit status 0 when every
// case passed, 1 otherwise, 2 on a usage error.
#include "StateFiles.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<char>;

constexpr const char* kTrailerId = "JUCEPrivateData";
constexpr size_t kTrailerIdBytes = 15;
constexpr size_t kSizeField = 8;

Bytes bytesOf(const juce::MemoryBlock& m) {
    const char* p = static_cast<const char*>(m.getData());
    return Bytes(p, p + m.getSize());
}

juce::MemoryBlock blockOf(const Bytes& b) { return juce::MemoryBlock(b.data(), b.size()); }

// What a damaged restore must end in: anything a state of the plug-in's own
// (any), the good state kept (kept), or that and the host told the state was
// not taken whole (refused).
enum class Verdict { any, kept, refused };

struct Tally {
    int passed = 0;
    int failed = 0;
    int kept = 0;
    int taken = 0;
};

class Bench {
public:
    explicit Bench(juce::AudioPluginInstance& plugin) : plugin_(plugin) {}

    Bytes save() { return bytesOf(orvanehost::saveComponentState(plugin_)); }
    // Whether the plug-in's component answered that it took the state whole.
    bool restore(const Bytes& state) { return orvanehost::restoreState(plugin_, blockOf(state)); }

    void setGood(const Bytes& good) {
        good_ = good;
        current_ = good;
    }

    // Restores a damaged blob over the good state and judges what the plug-in
    // kept and answered.
    void run(const char* kind, const Bytes& damaged, Verdict verdict, Tally& tally) {
        if (current_ != good_) {
            restore(good_);
            current_ = save();
        }
        const bool takenWhole = restore(damaged);
        const Bytes after = save();
        current_ = after;
        if (verdict == Verdict::refused && takenWhole) {
            fail(tally, kind, damaged.size(), "was answered as taken whole");
            return;
        }
        if (after == good_) {
            ++tally.kept;
            ++tally.passed;
            return;
        }
        if (verdict != Verdict::any) {
            fail(tally, kind, damaged.size(), "was not refused: the state changed");
            return;
        }
        // Taken: what the plug-in now holds must be a state of its own.
        restore(after);
        current_ = save();
        if (current_ != after) {
            fail(tally, kind, damaged.size(), "was taken, but the state it left does not restore to itself");
            return;
        }
        ++tally.taken;
        ++tally.passed;
    }

private:
    static void fail(Tally& tally, const char* kind, size_t size, const char* what) {
        ++tally.failed;
        std::printf("FAILED: %s (%zu bytes) %s\n", kind, size, what);
    }

    juce::AudioPluginInstance& plugin_;
    Bytes good_;
    Bytes current_;
};

// Where the wrapper's trailer starts (its zero field) and the size it stores.
struct Trailer {
    size_t pluginBytes = 0;
    uint64_t privateBytes = 0;
};

bool findTrailer(const Bytes& blob, Trailer& t) {
    const size_t n = blob.size();
    if (n < kTrailerIdBytes + 2 * kSizeField || std::memcmp(blob.data() + n - kTrailerIdBytes, kTrailerId, kTrailerIdBytes) != 0)
        return false;
    std::memcpy(&t.privateBytes, blob.data() + n - kTrailerIdBytes - kSizeField, kSizeField);
    if (t.privateBytes > n - kTrailerIdBytes - 2 * kSizeField) return false;
    t.pluginBytes = n - kTrailerIdBytes - 2 * kSizeField - static_cast<size_t>(t.privateBytes);
    return true;
}

Bytes withTrailerSize(Bytes blob, uint64_t size) {
    std::memcpy(blob.data() + blob.size() - kTrailerIdBytes - kSizeField, &size, kSizeField);
    return blob;
}

// A document in the framework's binary XML form (the plug-in's own state
// form: magic, length, text and its terminating zero), then the good trailer.
Bytes documentWithTrailer(const std::string& xml, const Bytes& good, const Trailer& t) {
    const uint32_t head[2] = {0x21324356, static_cast<uint32_t>(xml.size() + 1)};
    const size_t trailerBytes = good.size() - t.pluginBytes;
    Bytes out(sizeof(head) + xml.size() + 1 + trailerBytes, '\0');
    std::memcpy(out.data(), head, sizeof(head));
    std::memcpy(out.data() + sizeof(head), xml.data(), xml.size());
    std::memcpy(out.data() + sizeof(head) + xml.size() + 1, good.data() + t.pluginBytes, trailerBytes);
    return out;
}

std::vector<std::string> hostileDocuments(const std::string& good) {
    std::vector<std::string> docs;
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    docs.push_back("<OrvaneState formatVersion=\"9\">" + deep);
    docs.push_back("<OrvaneState formatVersion=\"9\" x=\"" + std::string(4 << 20, 'x') + "\"/>");
    docs.push_back("<!DOCTYPE s [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                   "<OrvaneState formatVersion=\"9\" n=\"&b;\"/>");
    docs.push_back("<OrvaneState formatVersion=\"9\"><PARAMETERS><PARAM id=\"\xff\xfe\" value=\"1\"/></PARAMETERS></OrvaneState>");
    docs.push_back("<SomethingElse formatVersion=\"9\"/>");
    docs.push_back("<OrvaneState formatVersion=\"99999999999999999999\"/>");
    docs.push_back("<OrvaneState formatVersion=\"9\" formatVersion=\"8\"/>");
    for (const char* number : {"nan", "inf", "-inf", "1e999", "0x10", " 1", "", "1e-400"}) {
        std::string doc = good;
        const size_t at = doc.find("value=\"");
        if (at == std::string::npos) break;
        const size_t end = doc.find('"', at + 7);
        doc.replace(at + 7, end - at - 7, number);
        docs.push_back(doc);
    }
    docs.push_back(good.substr(0, good.size() / 2));
    return docs;
}

bool rendersFinite(juce::AudioPluginInstance& plugin) {
    constexpr int kBlock = 256;
    plugin.prepareToPlay(48000.0, kBlock);
    juce::AudioBuffer<float> buffer(std::max(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()),
                                    kBlock);
    juce::MidiBuffer midi;
    bool finite = true;
    float peak = 0.0f;
    for (int b = 0; b < 40; ++b) {
        midi.clear();
        if (b == 0) midi.addEvent(juce::MidiMessage::noteOn(1, 60, 0.8f), 0);
        buffer.clear();
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < kBlock; ++i) {
                const float v = buffer.getSample(c, i);
                finite = finite && std::isfinite(v);
                peak = std::max(peak, std::fabs(v));
            }
    }
    plugin.releaseResources();
    return finite && peak > 0.0f;
}

int usage(const char* why) {
    std::fprintf(stderr, "orvane_state_damage: %s\nusage: orvane_state_damage BUNDLE STATE_FILE [--count N] [--seed S]\n",
                 why);
    return 2;
}

int run(const juce::File& bundle, const juce::File& stateFile, int count, uint32_t seed) {
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty()) return usage("no VST3 plug-in in the bundle");
    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin = format.createInstanceFromDescription(*found[0], 48000.0, 512, error);
    if (plugin == nullptr) return usage(error.toRawUTF8());
    juce::MemoryBlock file;
    if (!stateFile.loadFileAsData(file)) return usage("cannot read the state file");

    Bench bench(*plugin);
    bench.restore(bytesOf(file));
    const Bytes good = bench.save();
    Trailer trailer;
    if (!findTrailer(good, trailer)) return usage("the saved state has no wrapper trailer");
    bench.setGood(good);
    const size_t n = good.size();
    std::mt19937 random(seed);
    Tally all;

    const auto report = [&all](const char* kind, const Tally& t) {
        std::printf("%-22s %5d cases: %d refused and kept whole, %d taken, %d failed\n", kind, t.passed + t.failed, t.kept,
                    t.taken, t.failed);
        all.passed += t.passed;
        all.failed += t.failed;
    };

    {
        Tally t;
        const size_t sizeAt = n - kTrailerIdBytes - kSizeField;
        Bytes flipped = good;
        flipped[sizeAt + 7] = static_cast<char>(flipped[sizeAt + 7] ^ 0x80);
        bench.run("trailer size top bit", flipped, Verdict::refused, t);
        for (uint64_t size : {uint64_t{n}, uint64_t{n} + 1, uint64_t{33000}, uint64_t{1} << 20, uint64_t{4} << 20,
                              ~uint64_t{0}, uint64_t{n} - kTrailerIdBytes - 2 * kSizeField + 1})
            bench.run("trailer size", withTrailerSize(good, size), Verdict::refused, t);
        // Every bit of the size field: a flip that keeps the size inside the
        // blob may be taken, so only the judged outcome counts here.
        for (size_t byte = 0; byte < kSizeField; ++byte)
            for (int bit = 0; bit < 8; ++bit) {
                Bytes b = good;
                b[sizeAt + byte] = static_cast<char>(b[sizeAt + byte] ^ (1 << bit));
                bench.run("trailer size bit", b, Verdict::any, t);
            }
        report("damaged trailer size", t);
    }
    {
        Tally t;
        // Every bit of the trailer after the plug-in's part, and its identifier cut.
        for (size_t at = trailer.pluginBytes; at < n; ++at)
            for (int bit = 0; bit < 8; ++bit) {
                Bytes b = good;
                b[at] = static_cast<char>(b[at] ^ (1 << bit));
                bench.run("trailer bit", b, Verdict::any, t);
            }
        report("trailer bit flips", t);
    }
    {
        Tally t;
        std::vector<size_t> lengths;
        for (size_t k = 0; k < 48 && k < n; ++k) {
            lengths.push_back(k);
            lengths.push_back(n - 1 - k);
        }
        for (size_t len = 0; len < n; len += 97) lengths.push_back(len);
        std::uniform_int_distribution<size_t> anyLength(0, n - 1);
        for (int i = 0; i < count / 2; ++i) lengths.push_back(anyLength(random));
        // Cut exactly after the plug-in's part, the state is one without the
        // framework's part, which the plug-in takes whole; any other cut is refused.
        for (size_t len : lengths)
            bench.run("truncation", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(len)),
                      len == trailer.pluginBytes ? Verdict::kept : Verdict::refused, t);
        report("truncations", t);
    }
    {
        Tally t;
        std::uniform_int_distribution<size_t> anyByte(0, n - 1);
        std::uniform_int_distribution<int> anyBit(0, 7);
        for (int i = 0; i < count - count / 2; ++i) {
            Bytes b = good;
            const size_t at = anyByte(random);
            b[at] = static_cast<char>(b[at] ^ (1 << anyBit(random)));
            bench.run("bit flip", b, Verdict::any, t);
        }
        report("bit flips", t);
    }
    {
        Tally t;
        const std::string xml(good.begin() + 8, good.begin() + static_cast<std::ptrdiff_t>(trailer.pluginBytes) - 1);
        for (const std::string& doc : hostileDocuments(xml))
            bench.run("hostile document", documentWithTrailer(doc, good, trailer), Verdict::any, t);
        report("hostile documents", t);
    }

    if (rendersFinite(*plugin)) {
        ++all.passed;
    } else {
        ++all.failed;
        std::printf("FAILED: after the damaged states a note does not render finite and audible\n");
    }
    std::printf("%d passed, %d failed\n", all.passed, all.failed);
    return all.failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line out before a crash could lose it
    if (argc < 3) return usage("a bundle and a state file are needed");
    int count = 400;
    uint32_t seed = 1;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) return usage("an option needs a value");
        if (a == "--count") {
            count = std::max(0, std::atoi(argv[++i]));
        } else if (a == "--seed") {
            seed = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            return usage("unknown option");
        }
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const int status = run(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]),
                           juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]), count, seed);
    std::fflush(stdout);
    return status;
}
