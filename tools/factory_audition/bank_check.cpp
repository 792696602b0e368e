// orvane_bank_check: renders every factory patch through the built VST3 bundle, as the
// editor page expands it (the snapshots and auditions tools/factory_audition/
// bank_snapshots.mjs writes), and measures each render as a bank is checked before a
// release: integrated loudness (ITU-R BS.1770, gated), sample peak, the DC offset while
// it sounds, the level at the end of the audition's tail and the level long after the
// notes.
//
//   orvane_bank_check BUNDLE SNAPSHOT_DIR [options]
//
//   --rate HZ            sample rate (48000)
//   --block N            block size (512)
//   --after SECONDS      where the "after" level is read, counted from the last note-off (30)
//   --notes N,N,...      play this chord for every patch instead of its own audition,
//   --velocity V         at this velocity (0.8),
//   --hold SECONDS       held this long (2)
//   --tail SECONDS       measure this long after the notes instead of the audition's own tail
//   --only SLUG,...      only these patches
//   --wav DIR            also write each render as DIR/<slug>.wav (to the "after" point)
//   --check              judge the renders by the bank's rules (below); exit status 1 on a fault
//   --exempt SLUG,...    patches the level and peak rules leave out (judged for the rest)
//
// Each patch is rendered from a fresh engine for its hold and the longer of its tail and the
// "after" time. One row per patch: peak (dBFS) and loudness (LUFS) over the audition (hold
// and tail), DC (dcWhileItSounds below), the peak of the tail's last 100 ms and of the 500 ms
// before the "after" point (dBFS), non-finite samples, when it falls for good below -60 dBFS
// (seconds after the note-off) and the render's processor time; then the bank's median and
// spread. --check first reads signals of known level through the meter (meterFaults).
// The rules of --check, for the auditions:
// every sample finite; no patch silent (loudness above -70 LUFS, peak above -40 dBFS);
// every peak at or below -1 dBFS; every loudness within 3 LU of the bank's median (a
// Percussion patch within 6 LU under it and 3 LU over it); below -60 dBFS at the end of
// the audition's tail and at the "after" point; no DC offset above 0.005 while it sounds.
//
// Exit status: 0 when every render passed (or without --check), 1 on a fault or a
// failure to load, 2 on a usage error.
#include "HeldChord.h"
#include "OfflineRender.h"
#include "ParameterKeys.h"
#include "Snapshot.h"
#include "level_meter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <vector>

namespace {

using orvanebank::Channels;

// The bank's rules.
constexpr double kPeakCeilingDb = -1.0;
constexpr double kBandLu = 3.0;               // either side of the median
constexpr double kPercussionBelowLu = 6.0;    // a percussion patch may sit this far under it
constexpr double kSilenceDb = -60.0;          // the end of a tail, and long after the notes
constexpr double kDcLimit = 0.005;
constexpr double kSilentLufs = -70.0;
constexpr double kSilentPeakDb = -40.0;
constexpr double kTailWindowSeconds = 0.1;    // the "tail end" is the peak of the last 100 ms
constexpr double kAfterWindowSeconds = 0.5;   // the "after" level is the peak of the 500 ms before it

struct Options {
    juce::String bundle;
    juce::String dir;
    orvanehost::RenderSettings render;
    double afterSeconds = 30.0;
    std::vector<int> chord;
    double velocity = 0.8;
    double holdSeconds = 2.0;
    double tailSeconds = -1.0;  // the audition's own tail when negative
    juce::StringArray only;
    juce::StringArray exempt;
    juce::String wavDir;
    bool check = false;
};

struct Audition {
    juce::String slug;
    std::vector<int> notes;
    double velocity = 0.8;
    double hold = 1.0;
    double tail = 1.0;
};

struct Measure {
    juce::String slug;
    juce::String category;
    double peakDb = 0.0;
    double lufs = 0.0;
    double dc = 0.0;
    double tailEndDb = 0.0;
    double afterDb = 0.0;
    double quietAfter = 0.0;  // seconds from the last note-off until it stays below -60 dBFS
    double cpuSeconds = 0.0;
    int64_t nonFinite = 0;
};

int usage(const juce::String& why) {
    std::fprintf(stderr, "orvane_bank_check: %s\n", why.toRawUTF8());
    return 2;
}

int fail(const juce::String& message) {
    std::fprintf(stderr, "orvane_bank_check: %s\n", message.toRawUTF8());
    return 1;
}

bool parse(int argc, char** argv, Options& o, juce::String& error) {
    for (int i = 1; i < argc; ++i) {
        const juce::String a = argv[i];
        auto value = [&]() -> juce::String {
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return {};
            }
            return argv[++i];
        };
        if (a == "--check") {
            o.check = true;
        } else if (a == "--rate") {
            o.render.sampleRate = value().getDoubleValue();
        } else if (a == "--block") {
            o.render.blockSize = value().getIntValue();
        } else if (a == "--after") {
            o.afterSeconds = value().getDoubleValue();
        } else if (a == "--notes") {
            if (!orvanehost::parseNoteList(value(), o.chord, error)) return false;
        } else if (a == "--velocity") {
            o.velocity = value().getDoubleValue();
        } else if (a == "--hold") {
            o.holdSeconds = value().getDoubleValue();
        } else if (a == "--tail") {
            o.tailSeconds = value().getDoubleValue();
            if (!(o.tailSeconds >= 0.0 && o.tailSeconds <= 60.0)) error = "--tail must be 0..60";
        } else if (a == "--only") {
            o.only.addTokens(value(), ",", "");
        } else if (a == "--exempt") {
            o.exempt.addTokens(value(), ",", "");
        } else if (a == "--wav") {
            o.wavDir = value();
        } else if (a.startsWith("--")) {
            error = "unknown option " + a;
        } else if (o.bundle.isEmpty()) {
            o.bundle = a;
        } else if (o.dir.isEmpty()) {
            o.dir = a;
        } else {
            error = "more than two paths given";
        }
        if (error.isNotEmpty()) return false;
    }
    if (o.dir.isEmpty()) error = "usage: orvane_bank_check BUNDLE SNAPSHOT_DIR [options]";
    else if (!(o.render.sampleRate >= 8000.0 && o.render.sampleRate <= 384000.0)) error = "--rate must be 8000..384000";
    else if (o.render.blockSize < 1 || o.render.blockSize > 65536) error = "--block must be 1..65536";
    else if (!(o.afterSeconds >= 1.0 && o.afterSeconds <= 120.0)) error = "--after must be 1..120";
    else if (!(o.velocity > 0.0 && o.velocity <= 1.0)) error = "--velocity must be above 0 and at most 1";
    else if (!(o.holdSeconds > 0.0 && o.holdSeconds <= 60.0)) error = "--hold must be above 0 and at most 60";
    return error.isEmpty();
}

// auditions.txt: "<slug> <notes, comma-separated> <velocity> <hold> <tail>" per line.
bool readAuditions(const juce::File& file, std::vector<Audition>& out, juce::String& error) {
    juce::StringArray lines;
    file.readLines(lines);
    for (const juce::String& line : lines) {
        if (line.trim().isEmpty()) continue;
        juce::StringArray f;
        f.addTokens(line, " ", "");
        f.removeEmptyStrings();
        Audition a;
        if (f.size() != 5 || !orvanehost::parseNoteList(f[1], a.notes, error)) {
            error = file.getFileName() + ": not an audition line: \"" + line + "\"";
            return false;
        }
        a.slug = f[0];
        a.velocity = f[2].getDoubleValue();
        a.hold = f[3].getDoubleValue();
        a.tail = f[4].getDoubleValue();
        out.push_back(a);
    }
    if (out.empty()) error = file.getFullPathName() + " lists no auditions";
    return error.isEmpty();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n == 0 ? 0.0 : (n % 2 == 1 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]));
}

// The rule faults of one patch, one line each, with the median it is judged against.
juce::StringArray faultsOf(const Measure& m, double bankMedian, bool exempt) {
    juce::StringArray faults;
    auto db = [](double v) { return juce::String(v, 2); };
    if (m.nonFinite > 0) faults.add(juce::String(m.nonFinite) + " samples are not finite");
    if (!(m.lufs > kSilentLufs) || !(m.peakDb > kSilentPeakDb)) {
        faults.add("silent (" + db(m.lufs) + " LUFS, peak " + db(m.peakDb) + " dBFS)");
        return faults;
    }
    if (!exempt && m.peakDb > kPeakCeilingDb) faults.add("peaks at " + db(m.peakDb) + " dBFS, over -1 dBFS");
    const double below = m.category == "Percussion" ? kPercussionBelowLu : kBandLu;
    const double offset = m.lufs - bankMedian;
    if (!exempt && (offset < -below || offset > kBandLu))
        faults.add(db(m.lufs) + " LUFS is " + db(offset) + " LU from the bank's median " + db(bankMedian) +
                   " (allowed -" + db(below) + " to +" + db(kBandLu) + ")");
    if (m.tailEndDb > kSilenceDb) faults.add("still at " + db(m.tailEndDb) + " dBFS when its audition's tail ends");
    if (m.afterDb > kSilenceDb) faults.add("still at " + db(m.afterDb) + " dBFS long after its notes");
    if (m.dc > kDcLimit) faults.add("a DC offset of " + juce::String(m.dc, 4) + " while it sounds");
    return faults;
}

// The DC offset while the patch sounds: the mean over the held notes and over their ringing
// until they fall below -60 dBFS, each from 0.5 s after the note event that starts it. The
// voice path is AC-coupled at 5 Hz, so a note that starts or stops with an offset inside the
// voice (a narrow pulse carries one) leaves a subsonic swing that dies within a few tenths of
// a second; what outlasts it is an offset (an effect's, or a loop's). Stretches under 0.4 s
// are left out.
double dcWhileItSounds(const Channels& audio, double rate, double hold, double ringing) {
    auto at = [rate](double seconds) { return static_cast<int64_t>(std::llround(seconds * rate)); };
    double dc = 0.0;
    const double settle = 0.5, shortest = 0.4;
    if (hold - settle >= shortest) dc = orvanebank::dcOffset(audio, at(settle), at(hold));
    if (ringing - settle >= shortest)
        dc = std::max(dc, orvanebank::dcOffset(audio, at(hold + settle), at(hold + ringing)));
    return dc;
}

// The meter's own readings of signals whose levels are known, so that a meter gone wrong
// cannot pass the bank: the K-weighting at 48 kHz against the standard's coefficients; a
// 997 Hz sine at -20 dBFS on both channels reads -20 LUFS (its peak -20 dBFS, no offset).
// Five seconds of it and five 20 dB lower: the relative gate drops the quiet blocks and keeps
// the 47 loud ones and the three that straddle the step (a quarter, half and three quarters
// quiet), (47 + 0.7525 + 0.505 + 0.2575) / 50 of the loud power, -20.131 LUFS; 10 dB lower
// every block is kept, (47 + 0.775 + 0.55 + 0.325 + 47 x 0.1) / 97 = 0.55 of it, -22.596 LUFS.
// With 0.01 added, an offset of 0.01; silence reads -inf. One line per reading that misses.
juce::StringArray meterFaults() {
    constexpr double kRate = 48000.0;
    constexpr double kPi = 3.14159265358979323846;
    juce::StringArray faults;
    auto expect = [&](const char* what, double got, double want, double tolerance) {
        if (!(std::abs(got - want) <= tolerance) && !(std::isinf(want) && got == want))
            faults.add(juce::String("meter: ") + what + " reads " + juce::String(got, 9) + ", not " +
                       juce::String(want, 9));
    };
    const orvanebank::Biquad shelf = orvanebank::kWeightingShelf(kRate);
    const orvanebank::Biquad highPass = orvanebank::kWeightingHighPass(kRate);
    const double coefficients[][2] = {{shelf.b0, 1.53512485958697}, {shelf.b1, -2.69169618940638},
                                      {shelf.b2, 1.19839281085285}, {shelf.a1, -1.69065929318241},
                                      {shelf.a2, 0.73248077421585}, {highPass.a1, -1.99004745483398},
                                      {highPass.a2, 0.99007225036621}};
    for (const auto& [got, want] : coefficients) expect("a K-weighting coefficient", got, want, 1e-8);

    const auto second = static_cast<int64_t>(kRate);
    std::vector<float> signal(static_cast<size_t>(10 * second));
    auto level = [&](double secondHalfDb, double offset) {
        for (int64_t i = 0; i < 10 * second; ++i) {
            const double gain = std::pow(10.0, (i < 5 * second ? -20.0 : secondHalfDb) / 20.0);
            signal[static_cast<size_t>(i)] =
                static_cast<float>(gain * std::sin(2.0 * kPi * 997.0 * static_cast<double>(i) / kRate) + offset);
        }
        Channels view;
        view.data = {signal.data(), signal.data()};
        view.length = 10 * second;
        return view;
    };
    const Channels tone = level(-20.0, 0.0);
    expect("a -20 dBFS sine's loudness", orvanebank::integratedLoudness(tone, kRate, 0, 5 * second), -20.0, 0.02);
    expect("a -20 dBFS sine's peak", orvanebank::peakDb(tone, 0, 5 * second), -20.0, 0.01);
    expect("a sine's DC", orvanebank::dcOffset(tone, 0, 5 * second), 0.0, 1e-5);
    expect("a sine then 20 dB less", orvanebank::integratedLoudness(level(-40.0, 0.0), kRate, 0, 10 * second),
           -20.0 + 10.0 * std::log10(48.515 / 50.0), 0.005);
    expect("a sine then 10 dB less", orvanebank::integratedLoudness(level(-30.0, 0.0), kRate, 0, 10 * second),
           -20.0 + 10.0 * std::log10(0.55), 0.005);
    expect("a sine with 0.01 added, its DC", orvanebank::dcOffset(level(-20.0, 0.01), 0, 5 * second), 0.01, 1e-5);
    std::fill(signal.begin(), signal.end(), 0.0f);
    Channels silence;
    silence.data = {signal.data(), signal.data()};
    silence.length = 10 * second;
    expect("silence", orvanebank::integratedLoudness(silence, kRate, 0, 10 * second),
           -std::numeric_limits<double>::infinity(), 0.0);
    return faults;
}

juce::String categoryOf(const juce::File& snapshot) {
    return juce::JSON::parse(snapshot.loadFileAsString())["category"].toString();
}

int run(const Options& o) {
    if (o.check) {
        const juce::StringArray faults = meterFaults();
        if (!faults.isEmpty()) return fail(faults.joinIntoString("\n"));
    }
    const juce::File cwd = juce::File::getCurrentWorkingDirectory();
    const juce::File dir = cwd.getChildFile(o.dir);
    std::vector<Audition> auditions;
    juce::String error;
    if (!readAuditions(dir.getChildFile("auditions.txt"), auditions, error)) return fail(error);

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, cwd.getChildFile(o.bundle).getFullPathName());
    if (found.isEmpty()) return fail("no VST3 plug-in found in " + o.bundle);
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(*found[0], o.render.sampleRate, o.render.blockSize, error);
    if (plugin == nullptr) return fail("could not create the plug-in: " + error);
    const juce::StringArray ids = orvanehost::parameterIds(*plugin);

    const double rate = o.render.sampleRate;
    std::vector<Measure> measures;
    std::printf("%-24s %8s %8s %8s %9s %9s %10s %8s %6s\n", "patch", "peak", "LUFS", "DC", "tail end", "after",
                "non-finite", "quiet at", "cpu s");
    for (const Audition& a : auditions) {
        if (!o.only.isEmpty() && !o.only.contains(a.slug)) continue;
        const juce::File file = dir.getChildFile(a.slug + ".json");
        orvanehost::Snapshot snapshot;
        if (!orvanehost::loadSnapshot(file, ids, snapshot, error) || !orvanehost::applySnapshot(*plugin, snapshot, error))
            return fail(error);

        const bool chord = !o.chord.empty();
        const double hold = chord ? o.holdSeconds : a.hold;
        const double tail = o.tailSeconds >= 0.0 ? o.tailSeconds : a.tail;
        const juce::MidiMessageSequence notes =
            orvanehost::heldChord(chord ? o.chord : a.notes, chord ? o.velocity : a.velocity, hold);
        orvanehost::RenderSettings settings = o.render;
        settings.tailSeconds = std::max(tail, o.afterSeconds);
        juce::AudioBuffer<float> audio;
        const std::clock_t started = std::clock();
        orvanehost::render(*plugin, notes, settings, audio);
        const double cpuSeconds = static_cast<double>(std::clock() - started) / CLOCKS_PER_SEC;
        if (o.wavDir.isNotEmpty() &&
            !orvanehost::writeWav(cwd.getChildFile(o.wavDir).getChildFile(a.slug + ".wav"), audio, rate, error))
            return fail(error);

        Channels view;
        for (int c = 0; c < audio.getNumChannels(); ++c) view.data.push_back(audio.getReadPointer(c));
        view.length = audio.getNumSamples();
        auto at = [rate](double seconds) { return static_cast<int64_t>(std::llround(seconds * rate)); };
        const int64_t end = at(hold + tail);
        const int64_t after = at(hold + o.afterSeconds);
        Measure m;
        m.slug = a.slug;
        m.category = categoryOf(file);
        m.peakDb = orvanebank::peakDb(view, 0, end);
        m.lufs = orvanebank::integratedLoudness(view, rate, 0, end);
        m.quietAfter = orvanebank::quietAfter(view, rate, at(hold), kSilenceDb);
        m.dc = dcWhileItSounds(view, rate, hold, m.quietAfter);
        m.tailEndDb = orvanebank::peakDb(view, end - at(kTailWindowSeconds), end);
        m.afterDb = orvanebank::peakDb(view, after - at(kAfterWindowSeconds), after);
        m.nonFinite = orvanebank::nonFiniteCount(view);
        m.cpuSeconds = cpuSeconds;
        std::printf("%-24s %8.2f %8.2f %8.4f %9.1f %9.1f %10lld %8.1f %6.2f\n", a.slug.toRawUTF8(), m.peakDb, m.lufs,
                    m.dc, m.tailEndDb, m.afterDb, static_cast<long long>(m.nonFinite), m.quietAfter, m.cpuSeconds);
        std::fflush(stdout);
        measures.push_back(m);
    }

    std::vector<double> levels;
    for (const Measure& m : measures) {
        if (std::isfinite(m.lufs)) levels.push_back(m.lufs);
    }
    const double bankMedian = median(levels);
    const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
    std::printf("median %.2f LUFS, spread %.2f dB (%.2f to %.2f)\n", bankMedian,
                levels.empty() ? 0.0 : *hi - *lo, levels.empty() ? 0.0 : *lo, levels.empty() ? 0.0 : *hi);
    if (!o.check) return 0;

    int failed = 0;
    for (const Measure& m : measures) {
        const juce::StringArray faults = faultsOf(m, bankMedian, o.exempt.contains(m.slug));
        for (const juce::String& f : faults) std::printf("FAULT %s: %s\n", m.slug.toRawUTF8(), f.toRawUTF8());
        failed += faults.isEmpty() ? 0 : 1;
    }
    std::printf("%d of %zu patches pass\n", static_cast<int>(measures.size()) - failed, measures.size());
    return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    juce::String error;
    if (!parse(argc, argv, options, error)) return usage(error);
    const juce::ScopedJuceInitialiser_GUI juce;
    const int status = run(options);
    std::fflush(stdout);
    return status;
}
