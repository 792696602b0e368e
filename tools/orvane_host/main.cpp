// orvane_host: a small offline VST3 host. It loads a .vst3 bundle with the
// framework's own VST3 hosting, reports what a host sees of it, optionally
// restores a state blob and sets parameters by their ids, names or indexes,
// or applies a patch snapshot (every value by id and the routes), plays a
// MIDI file, the built-in phrase or a held chord, and writes the output as a
// WAV file. `orvane_host --help` prints the options (kUsage below).
//
// State files are component states, the bytes a host stores for the plug-in
// (--state-in also takes the framework host's own state form). --dump-state
// prints the plug-in state read from --state-in ("state in") and the one the
// plug-in saves after the settings ("state out"), line by line.
//
// Arguments are read as UTF-8 text, as a Linux shell passes them (paths,
// --set names and values), and everything printed is UTF-8, a name quoted
// with its control characters as \xNN (ShownText.h). Every input is
// checked before anything is written: an argument that is not UTF-8 text, an
// unknown option, a missing file, a --set that names no parameter or value (ParameterKeys.h),
// a snapshot that is not JSON (nested too deep included) or names a
// parameter the plug-in lacks, a state file in the framework host's form
// whose XML cannot be read safely (StateFiles.h), a note outside 0..127, a
// MIDI file whose structure cannot be followed or a render longer than an
// hour prints one line and ends the run. Input the run can go on without is
// said in a warning line each ("orvane_host: warning: ..."): a state the
// plug-in did not take whole (its component answered that it refused part
// or all of it), and each message of a MIDI file that a host may not send a
// plug-in, which is left out (MidiFileReader.h). Every other event is played
// at its own sample and in the file's order, the blocks cut where the events
// need (EventsPerBlock.h). The WAV file is written
// beside its place and moved there once complete, so a failed run leaves no
// partial file (and an older file of that name as it was); --out and
// --state-out naming a link write its target, and a pipe or a character
// device is written into, never replaced (writeOutputFile).
//
// Exit status: 0 on success (and for --help), 1 when loading, a setting or
// rendering fails, 2 on a usage error.
#include "DemoPhrase.h"
#include "HeldChord.h"
#include "MidiFileReader.h"
#include "OfflineRender.h"
#include "ParameterKeys.h"
#include "PluginReport.h"
#include "ShownText.h"
#include "Snapshot.h"
#include "StateFiles.h"
#include "patches/PatchFileWriter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
    juce::String bundle;
    bool info = false;
    bool params = false;
    bool phrase = false;
    bool sidechain = false;
    bool dumpState = false;
    bool help = false;
    juce::String midiFile;
    juce::String outFile;
    juce::String stateIn;
    juce::String stateOut;
    juce::String snapshot;
    juce::StringArray sets;
    std::vector<int> notes;  // --notes: a held chord
    double velocity = 0.8;
    double holdSeconds = 1.0;
    orvanehost::RenderSettings render;
};

constexpr const char* kUsage =
    "orvane_host: plays MIDI through the Orvane VST3 plug-in offline and writes a WAV file,\n"
    "or shows what a host sees of the plug-in.\n"
    "\n"
    "usage: orvane_host BUNDLE [options]\n"
    "\n"
    "  BUNDLE              the plug-in, e.g. ~/.vst3/Orvane.vst3\n"
    "  --midi FILE         play a standard MIDI file (.mid); a message a host may not send (a system-\n"
    "                      exclusive one with a data byte of 0x80 or more, say) is left out with a warning\n"
    "  --phrase            play the built-in demo phrase instead\n"
    "  --notes N,N,...     play these notes (0..127) together, held for --hold, then released\n"
    "  --velocity V        velocity of --notes, 0 to 1 (0.8)\n"
    "  --hold SECONDS      how long --notes are held, 0 to 60 (1.0)\n"
    "  --out FILE.wav      write what the plug-in plays (32-bit float WAV); needed with --midi, --phrase\n"
    "                      or --notes\n"
    "  --set KEY=VALUE     set a parameter before playing, as often as needed. KEY is the parameter's id\n"
    "                      (filter_model), its name (\"Filter Model\", any case) or its index (78); VALUE is\n"
    "                      the text the plug-in shows (cutoff=2000, voice_mode=MONO): a number, with the\n"
    "                      parameter's unit or not (cutoff=800 Hz), and for a list of named values also\n"
    "                      the position in the list (filter_model=3)\n"
    "  --params            list every parameter: index, name, value, default and id\n"
    "  --info              what a host sees: identity, MIDI, tail, buses and layouts\n"
    "  --state-in FILE     restore a saved state first (the bytes a host stores for the plug-in); a warning\n"
    "                      says when the plug-in did not take all of it\n"
    "  --snapshot FILE     then set the whole patch from a snapshot, JSON {\"values\": {id: number},\n"
    "                      \"routes\": [{slot, source, destination}]}, as the editor expands a patch:\n"
    "                      a parameter it leaves out takes its default, a slot it leaves out is cleared\n"
    "  --state-out FILE    save the state after the settings\n"
    "  --dump-state        print the state read and the state saved, line by line\n"
    "  --rate HZ           sample rate, 8000 to 384000 (48000)\n"
    "  --block N           block size, 1 to 65536 (512)\n"
    "  --tail SECONDS      time rendered after the last MIDI event, 0 to 60 (1.5)\n"
    "  --sidechain         turn the stereo sidechain input on (fed silence)\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 on success, 1 when loading, a setting or rendering fails, 2 on a usage error.\n";

int usage(const juce::String& why) {
    std::fprintf(stderr, "orvane_host: %s (orvane_host --help lists the options)\n", why.toRawUTF8());
    return 2;
}

int fail(const juce::String& message) {
    std::fprintf(stderr, "orvane_host: %s\n", message.toRawUTF8());
    return 1;
}

void warn(const juce::String& message) { std::fprintf(stderr, "orvane_host: warning: %s\n", message.toRawUTF8()); }

// A plain decimal (digits and a point, no sign) from 0 to max, into out.
bool unsignedIn(const juce::String& text, double max, double& out) {
    const juce::String t = text.trim();
    if (t.isEmpty() || !t.containsOnly("0123456789.")) return false;
    out = t.getDoubleValue();
    return out >= 0.0 && out <= max;
}

// The length of the well-formed UTF-8 sequence at the start of s (n bytes
// left), or 0 where none starts there: a stray continuation byte, a sequence
// cut short, an overlong form, a surrogate or a code point past U+10FFFF.
int utf8SequenceAt(const unsigned char* s, size_t n) {
    const unsigned char b = s[0];
    if (b < 0x80) return 1;
    const int length = b >= 0xc2 && b <= 0xdf ? 2 : (b & 0xf0) == 0xe0 ? 3 : b >= 0xf0 && b <= 0xf4 ? 4 : 0;
    if (length == 0 || n < static_cast<size_t>(length)) return 0;
    // The second byte's range rules out the overlong forms, the surrogates and what lies past U+10FFFF.
    const unsigned char lo = b == 0xe0 ? 0xa0 : b == 0xf0 ? 0x90 : 0x80;
    const unsigned char hi = b == 0xed ? 0x9f : b == 0xf4 ? 0x8f : 0xbf;
    if (s[1] < lo || s[1] > hi) return 0;
    for (int k = 2; k < length; ++k)
        if ((s[k] & 0xc0) != 0x80) return 0;
    return length;
}

// The command line's arguments as the UTF-8 text a Linux shell passes (the
// framework's String from a char pointer would take each byte for a Latin-1
// character); false with error naming the first argument that is no such
// text by its position, shown with each byte out of place and each control
// character as \xNN and a backslash doubled.
bool utf8Arguments(int argc, char** argv, juce::StringArray& out, juce::String& error) {
    for (int i = 1; i < argc; ++i) {
        const auto* s = reinterpret_cast<const unsigned char*>(argv[i]);
        const size_t n = std::strlen(argv[i]);
        std::string shown;
        bool valid = true;
        for (size_t at = 0; at < n;) {
            const int length = utf8SequenceAt(s + at, n - at);
            if (length == 0 || s[at] < 0x20 || s[at] == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02X", s[at]);
                shown += escaped;
                valid = valid && length != 0;
                at += 1;
            } else if (s[at] == '\\') {
                shown += "\\\\";
                at += 1;
            } else {
                shown.append(argv[i] + at, static_cast<size_t>(length));
                at += static_cast<size_t>(length);
            }
        }
        if (!valid) {
            error = "argument " + juce::String(i) + " is not UTF-8 text: \"" + juce::String::fromUTF8(shown.c_str()) +
                    "\" (\\xNN marks a byte that is not, or a control character)";
            return false;
        }
        out.add(juce::String::fromUTF8(argv[i], static_cast<int>(n)));
    }
    return true;
}

bool parse(const juce::StringArray& args, Options& o, juce::String& error) {
    const int count = args.size();
    for (int i = 0; i < count; ++i) {
        const juce::String& a = args[i];
        auto value = [&](juce::String& into) {
            if (i + 1 >= count) {
                error = a + " needs a value";
                return false;
            }
            into = args[++i];
            return true;
        };
        juce::String v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--info") {
            o.info = true;
        } else if (a == "--params") {
            o.params = true;
        } else if (a == "--phrase") {
            o.phrase = true;
        } else if (a == "--sidechain") {
            o.sidechain = true;
        } else if (a == "--dump-state") {
            o.dumpState = true;
        } else if (a == "--midi") {
            if (!value(o.midiFile)) return false;
        } else if (a == "--out") {
            if (!value(o.outFile)) return false;
        } else if (a == "--state-in") {
            if (!value(o.stateIn)) return false;
        } else if (a == "--state-out") {
            if (!value(o.stateOut)) return false;
        } else if (a == "--snapshot") {
            if (!value(o.snapshot)) return false;
        } else if (a == "--notes") {
            if (!value(v) || !orvanehost::parseNoteList(v, o.notes, error)) return false;
        } else if (a == "--velocity") {
            if (!value(v) || !unsignedIn(v, 1.0, o.velocity)) {
                error = "--velocity must be 0..1";
                return false;
            }
        } else if (a == "--hold") {
            if (!value(v) || !unsignedIn(v, 60.0, o.holdSeconds)) {
                error = "--hold must be 0..60";
                return false;
            }
        } else if (a == "--set") {
            if (!value(v)) return false;
            if (!v.contains("=")) {
                error = "--set wants KEY=VALUE (an id, name or index, then the value), not \"" + orvanehost::shown(v) + "\"";
                return false;
            }
            o.sets.add(v);
        } else if (a == "--rate") {
            if (!value(v)) return false;
            o.render.sampleRate = v.getDoubleValue();
        } else if (a == "--block") {
            if (!value(v)) return false;
            o.render.blockSize = v.getIntValue();
        } else if (a == "--tail") {
            if (!value(v)) return false;
            o.render.tailSeconds = v.getDoubleValue();
        } else if (a.startsWith("--")) {
            error = "unknown option " + orvanehost::shown(a);
            return false;
        } else if (o.bundle.isEmpty()) {
            o.bundle = a;
        } else {
            error = "more than one bundle given";
            return false;
        }
    }
    if (o.help) return true;
    if (o.bundle.isEmpty()) error = "no bundle given";
    else if (int(o.phrase) + int(o.midiFile.isNotEmpty()) + int(!o.notes.empty()) > 1)
        error = "--phrase, --midi and --notes exclude each other";
    else if ((o.phrase || o.midiFile.isNotEmpty() || !o.notes.empty()) != o.outFile.isNotEmpty())
        error = "a render needs both a source and --out";
    else if (!(o.render.sampleRate >= 8000.0 && o.render.sampleRate <= 384000.0)) error = "--rate must be 8000..384000";
    else if (o.render.blockSize < 1 || o.render.blockSize > 65536) error = "--block must be 1..65536";
    else if (!(o.render.tailSeconds >= 0.0 && o.render.tailSeconds <= 60.0)) error = "--tail must be 0..60";
    return error.isEmpty();
}

// A path as given on the command line, relative to the working directory.
juce::File pathOf(const juce::String& path) { return juce::File::getCurrentWorkingDirectory().getChildFile(path); }

// The files the run reads, checked before the plug-in loads: an empty text
// when all are there, else what is missing.
juce::String missingInput(const Options& o) {
    if (!pathOf(o.bundle).exists()) return "no such bundle: " + orvanehost::shown(o.bundle);
    if (o.midiFile.isNotEmpty() && !pathOf(o.midiFile).existsAsFile()) return "no such MIDI file: " + orvanehost::shown(o.midiFile);
    if (o.stateIn.isNotEmpty() && !pathOf(o.stateIn).existsAsFile()) return "no such state file: " + orvanehost::shown(o.stateIn);
    if (o.snapshot.isNotEmpty() && !pathOf(o.snapshot).existsAsFile()) return "no such snapshot file: " + orvanehost::shown(o.snapshot);
    return {};
}

int run(const Options& o) {
    if (const juce::String missing = missingInput(o); missing.isNotEmpty()) return fail(missing);
    const juce::File bundle = pathOf(o.bundle);
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, bundle.getFullPathName());
    if (found.isEmpty()) return fail("no VST3 plug-in found in " + orvanehost::shown(bundle.getFullPathName()));
    const juce::PluginDescription& description = *found[0];

    juce::String error;
    std::unique_ptr<juce::AudioPluginInstance> plugin =
        format.createInstanceFromDescription(description, o.render.sampleRate, o.render.blockSize, error);
    if (plugin == nullptr) return fail("could not create " + description.name + ": " + error);

    if (o.info) orvanehost::printPluginInfo(description, *plugin);

    if (o.stateIn.isNotEmpty()) {
        juce::MemoryBlock state;
        if (!pathOf(o.stateIn).loadFileAsData(state)) return fail("cannot read state " + orvanehost::shown(o.stateIn));
        if (juce::String why; !orvanehost::readableState(state, why))
            return fail("the state in " + orvanehost::shown(o.stateIn) + " cannot be restored: " + why);
        const bool whole = orvanehost::restoreState(*plugin, state);
        std::printf("restored state: %zu bytes\n", state.getSize());
        if (!whole)
            warn("the plug-in did not take all of the state in " + orvanehost::shown(o.stateIn)
                 + " (its component refused what it could not read; it keeps what it could)");
        if (o.dumpState) orvanehost::printStateSummary("in", orvanehost::componentStateOf(state));
    }
    const bool needIds = !o.sets.isEmpty() || o.params || o.snapshot.isNotEmpty();
    const juce::StringArray ids = needIds ? orvanehost::parameterIds(*plugin) : juce::StringArray();
    if (o.snapshot.isNotEmpty()) {
        orvanehost::Snapshot snapshot;
        if (!orvanehost::loadSnapshot(pathOf(o.snapshot), ids, snapshot, error) ||
            !orvanehost::applySnapshot(*plugin, snapshot, error))
            return fail(error);
        std::printf("applied snapshot: %zu values, %zu routes\n", snapshot.values.size(), snapshot.routes.size());
    }
    for (const juce::String& s : o.sets) {
        const juce::String key = s.upToFirstOccurrenceOf("=", false, false);
        const juce::String text = s.fromFirstOccurrenceOf("=", false, false);
        juce::AudioProcessorParameter* p = orvanehost::findParameter(*plugin, ids, key, error);
        float normalised = 0.0f;
        if (p == nullptr || !orvanehost::valueForText(*p, text, normalised, error)) return fail(error);
        p->setValueNotifyingHost(normalised);
        std::printf("set \"%s\" from \"%s\": %s (normalised %g)\n", p->getName(256).toRawUTF8(),
                    orvanehost::shown(text).toRawUTF8(),
                    p->getCurrentValueAsText().toRawUTF8(), static_cast<double>(p->getValue()));
    }
    if (o.params) orvanehost::printParameters(*plugin, ids);
    if (o.stateOut.isNotEmpty() || o.dumpState) {
        const juce::MemoryBlock state = orvanehost::saveComponentState(*plugin);
        if (o.stateOut.isNotEmpty()) {
            const juce::Result written = writeOutputFile(pathOf(o.stateOut), [&](juce::OutputStream& out) {
                return out.write(state.getData(), state.getSize());
            });
            if (written.failed())
                return fail("cannot write state " + orvanehost::shown(o.stateOut) + " (" + written.getErrorMessage() + ")");
            std::printf("saved state: %zu bytes\n", state.getSize());
        }
        if (o.dumpState) orvanehost::printStateSummary("out", state);
    }

    if (o.outFile.isEmpty()) return 0;
    juce::MidiMessageSequence sequence;
    orvanehost::RenderSettings settings = o.render;
    if (o.phrase) {
        sequence = orvanehost::demoPhrase();
    } else if (!o.notes.empty()) {
        sequence = orvanehost::heldChord(o.notes, o.velocity, o.holdSeconds);
    } else {
        orvanehost::MidiFileEvents file;
        if (!orvanehost::loadMidiFile(pathOf(o.midiFile), file, error)) return fail(error);
        for (const juce::String& w : file.warnings) warn(orvanehost::shown(o.midiFile) + ": " + w);
        sequence = std::move(file.sequence);
        settings.endSeconds = file.endSeconds;
    }
    if (const double seconds = orvanehost::renderSeconds(sequence, settings); seconds > orvanehost::kMaxRenderSeconds)
        return fail("the render would last " + juce::String(seconds, 3) + " s, longer than the "
                    + juce::String(orvanehost::kMaxRenderSeconds, 0) + " s the host renders");
    if (o.sidechain) {
        auto layout = plugin->getBusesLayout();
        if (!layout.inputBuses.isEmpty()) layout.inputBuses.getReference(0) = juce::AudioChannelSet::stereo();
        if (!plugin->setBusesLayout(layout)) return fail("the plug-in refused a stereo sidechain");
    }
    juce::AudioBuffer<float> audio;
    const orvanehost::RenderStats stats = orvanehost::render(*plugin, sequence, settings, audio);
    const juce::File out = pathOf(o.outFile);
    if (!orvanehost::writeWav(out, audio, settings.sampleRate, error)) return fail(error);
    const double peakDb = stats.peak > 0.0f ? 20.0 * std::log10(static_cast<double>(stats.peak)) : -HUGE_VAL;
    std::printf("wrote: %s\n", orvanehost::shown(out.getFullPathName()).toRawUTF8());
    std::printf("length: %.3f s (%lld samples, %d channels at %.0f Hz)\n", stats.seconds,
                static_cast<long long>(stats.samples), stats.channels, o.render.sampleRate);
    std::printf("peak: %.9g (%.2f dBFS)\n", static_cast<double>(stats.peak), peakDb);
    const double rmsDb = stats.rms > 0.0 ? 20.0 * std::log10(stats.rms) : -HUGE_VAL;
    std::printf("rms: %.9g (%.2f dBFS)\n", stats.rms, rmsDb);
    std::printf("non-finite samples: %lld\n", static_cast<long long>(stats.nonFinite));
    return stats.nonFinite == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    juce::StringArray args;
    juce::String error;
    if (!utf8Arguments(argc, argv, args, error) || !parse(args, options, error)) return usage(error);
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const int status = run(options);
    std::fflush(stdout);
    return status;
}
