// A seeded stream of page events, ordinary and hostile, through the editor's
// handler: every type the handler knows (with its fields missing, of the wrong
// kind, NaN, infinite, huge, or text full of quotes and newlines), the patch
// library's types, unknown types, and events that are not objects at all; part
// of them as the raw text a page posts, some of that text broken. Between
// events the timer ticks, the processor renders, and the page answers or fails
// the scripts whose results the editor reads, and sometimes reloads.
//
// What must hold: nothing crashes (run under AddressSanitizer and
// UndefinedBehaviorSanitizer), every script the editor hands the page is one
// of its call forms with an argument that parses as JSON, no link but https
// opens, the window stays within its limits, and afterwards the processor
// still renders finite sound and the editor still answers.
//
// ORVANE_EVENT_FUZZ_EVENTS (default 1000) and ORVANE_EVENT_FUZZ_SEED (default
// 1) set the run's size and seed; the count that ran clean is printed.
#include "editor_fixture.h"
#include "patches/patch_files_test_access.h"
#include "support/machine_share.h"
#include "webview/testing/ScratchFolder.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <random>

namespace page_event_fuzz_test {

using editortest::EditorTest;

namespace {

uint64_t envNumber(const char* name, uint64_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    return end != nullptr && *end == '\0' ? static_cast<uint64_t>(v) : fallback;
}

struct TypeFields {
    const char* type;
    std::vector<const char*> fields;
    int weight = 12;
};

// The handler's types with the fields each reads, then the patch library's. A tuning text
// is parsed in a temporary engine, whose making costs milliseconds (hundreds under the
// sanitizers), so the two tuning loads come a twelfth as often as the rest.
const std::vector<TypeFields>& knownTypes() {
    static const std::vector<TypeFields> types = {
        {"setParam", {"id", "value"}},
        {"setModRoute", {"slot", "source", "destination"}},
        {"clearModRoute", {"slot"}},
        {"noteOn", {"note", "vel"}},
        {"noteOff", {"note"}},
        {"notePatch", {"edited", "name", "id"}},
        {"setWindowSize", {"width", "height"}},
        {"loadScl", {"kbm", "text", "file"}, 1},
        {"loadTun", {"kbm", "text", "file"}, 1},
        {"analysisView", {"view", "windowMs"}},
        {"fxShape", {}},
        {"filterResponse", {"slot"}},
        {"openUrl", {"url"}},
        {"checkForUpdate", {}},
        {"listPatches", {}},
        {"readPatch", {"id"}},
        {"writePatch", {"id", "name", "patch"}},
        {"deletePatch", {"id"}},
        {"writeFavorites", {"changes"}},
        {"exportFactory", {"bank"}},
        {"migrateFromBrowserStore", {"presets"}},
        {"revealFolder", {}},
    };
    return types;
}

class EventMaker {
public:
    explicit EventMaker(uint64_t seed) : rng_(seed) {}

    int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
    bool chance(int percent) { return below(100) < percent; }

    juce::String text() {
        static const char* const kTexts[] = {
            "", " ", "x", "12", "1.5", "-3", "NaN", "true", "spectrum", "scope", "cutoff", "osc1_wave", "mod1_depth",
            "arp_on", "https://example.org/a", "http://example.org", "javascript:alert(1)", "\"quoted\\\"",
            "line\nbreak\r\t", "</script><script>", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "'); alert(1); ('",
            "! s\n3-EDO\n3\n!\n400.0\n800.0\n2/1\n", "!\nbad\n-4\n", "12-TET", "../../etc/passwd"};
        juce::String t = juce::String::fromUTF8(kTexts[below(static_cast<int>(std::size(kTexts)))]);
        if (chance(10)) t = juce::String::repeatedString(t, 1 + below(200));
        return t;
    }

    juce::var number() {
        switch (below(10)) {
            case 0: return std::numeric_limits<double>::quiet_NaN();
            case 1: return chance(50) ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
            case 2: return static_cast<juce::int64>(rng_());  // beyond every int
            case 3: return chance(50) ? 1e300 : -1e300;
            case 4: return -0.0;
            case 5: return below(130) - 2;  // plausible slots, notes, sources
            case 6: return static_cast<double>(below(20000)) / 7.0;
            case 7: return below(3000);  // plausible sizes
            case 8: return 1.5;
            default: return -1;
        }
    }

    juce::var value(int depth = 0) {
        switch (below(depth < 2 ? 9 : 6)) {
            case 0: return {};
            case 1: return chance(50);
            case 2:
            case 3: return number();
            case 4:
            case 5: return text();
            case 6: {
                juce::Array<juce::var> list;
                for (int i = below(5); i > 0; --i) list.add(value(depth + 1));
                return list;
            }
            default: {
                auto object = std::make_unique<juce::DynamicObject>();
                for (int i = below(4); i > 0; --i) object->setProperty(text().isEmpty() ? "k" : text(), value(depth + 1));
                return juce::var(object.release());
            }
        }
    }

    juce::var event() {
        if (chance(3)) return value(1);  // not an object, or an object without a type
        auto object = std::make_unique<juce::DynamicObject>();
        const auto& types = knownTypes();
        const TypeFields* known = nullptr;
        if (chance(90)) {
            static const int total = [&] {
                int sum = 0;
                for (const TypeFields& t : types) sum += t.weight;
                return sum;
            }();
            int pick = below(total);
            for (const TypeFields& t : types) {
                if (pick < t.weight) {
                    known = &t;
                    break;
                }
                pick -= t.weight;
            }
            object->setProperty("type", known->type);
        } else {
            static const char* const kUnknown[] = {"", "SetParam", "setparam", "setParam ", "noteon", "bogus",
                                                   "__proto__", "constructor"};
            object->setProperty("type", chance(80) ? juce::var(kUnknown[below(static_cast<int>(std::size(kUnknown)))])
                                                   : value(1));
        }
        if (known != nullptr)
            for (const char* field : known->fields)
                if (!chance(20)) object->setProperty(field, value());
        for (int i = below(3); i > 0; --i) object->setProperty(text().isEmpty() ? "extra" : text(), value());
        return juce::var(object.release());
    }

    // The text a page would post for the event; now and then cut short or with a byte changed.
    juce::String rawMessage(const juce::var& payload) {
        auto message = std::make_unique<juce::DynamicObject>();
        message->setProperty("eventId", chance(95) ? juce::var("orvane") : value(1));
        message->setProperty("payload", payload);
        std::string raw = juce::JSON::toString(juce::var(message.release()), true).toStdString();
        if (chance(10) && !raw.empty()) raw.resize(static_cast<size_t>(below(static_cast<int>(raw.size()))));
        if (chance(10) && !raw.empty()) raw[static_cast<size_t>(below(static_cast<int>(raw.size())))] = static_cast<char>(below(256));
        return juce::String::fromUTF8(raw.data(), static_cast<int>(raw.size()));
    }

private:
    std::mt19937_64 rng_;
};

// Empty when the script is one of the editor's call forms with an argument that parses as
// JSON; else what is wrong with it.
juce::String scriptProblem(const juce::String& script) {
    struct Form {
        juce::String head, tail;
    };
    static const Form kForms[] = {
        {editortest::kReadyHead, editortest::kReadyTail},
        {editortest::kFxShapeHead, editortest::kFxShapeTail},
    };
    juce::String argument;
    bool matched = false;
    for (const Form& form : kForms) {
        if (script.startsWith(form.head) && script.endsWith(form.tail)) {
            argument = script.substring(form.head.length(), script.length() - form.tail.length());
            matched = true;
        }
    }
    if (!matched) {
        if (!script.startsWith(editortest::kCallPrefix) || !script.endsWith(");")) return "not a call form";
        // "name(" or "name && window.orvaneFromHost.name(", the method a plain identifier.
        const juce::String rest = script.substring(editortest::kCallPrefix.length());
        const int open = rest.indexOfChar('(');
        if (open <= 0) return "no argument";
        juce::String method = rest.substring(0, open);
        const juce::String guard = " && window.orvaneFromHost.";
        if (method.contains(guard)) {
            const juce::String first = method.upToFirstOccurrenceOf(guard, false, false);
            if (method != first + guard + first) return "a guard naming another method";
            method = first;
        }
        if (method.isEmpty() || !method.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"))
            return "method " + method;
        argument = rest.substring(open + 1, rest.length() - 2);
    }
    juce::var parsed;
    const juce::Result result = juce::JSON::parse(argument, parsed);
    if (result.failed()) return "argument is not JSON: " + result.getErrorMessage();
    return {};
}

}  // namespace

TEST_F(EditorTest, SeededPageEventsNeverHarmTheEditorOrTheProcessor) {
    // A small machine plays the first part of the seed's sequence.
    const int events =
        static_cast<int>(envNumber("ORVANE_EVENT_FUZZ_EVENTS", static_cast<uint64_t>(ovtest::casesForThisMachine(1000, 300))));
    const uint64_t seed = envNumber("ORVANE_EVENT_FUZZ_SEED", 1);
    const orvane::ScratchFolder scratch("orvane-event-fuzz");
    ASSERT_TRUE(scratch.get().isDirectory());
    // An update check, should one start, fails at once on a closed local port.
    struct ReleaseUrl {
        ReleaseUrl() { ::setenv("ORVANE_RELEASE_URL", "https://127.0.0.1:9/release.json", 1); }
        ~ReleaseUrl() { ::unsetenv("ORVANE_RELEASE_URL"); }
    } releaseUrl;
    reopenWithPatchFolder(scratch.get());
    PatchFilesTestAccess::setReveal(processor->patchFiles(), [](const juce::File&) {});
    juce::StringArray opened;
    editor->launchUrl = [&](const juce::URL& url) { opened.add(url.toString(true)); };
    prepare();
    page.finishPageLoad();

    EventMaker maker(seed);
    int scripts = 0;
    auto checkScripts = [&](int upTo) {
        for (const auto& e : page.evaluations()) {
            ++scripts;
            const juce::String problem = scriptProblem(e.script);
            ASSERT_TRUE(problem.isEmpty()) << problem << " after event " << upTo << " (seed " << seed
                                           << "): " << e.script.substring(0, 300);
        }
        page.clearEvaluations();
    };
    for (int i = 0; i < events; ++i) {
        const juce::var event = maker.event();
        if (maker.chance(20))
            page.emitRawMessage(maker.rawMessage(event));
        else
            editor->handleUiEvent(event);

        if (maker.chance(6)) editor->timerCallback();
        if (maker.chance(3)) block();
        if (maker.chance(4)) {
            if (maker.chance(70))
                page.resolveNext(maker.chance(70) ? juce::var(true) : maker.value());
            else
                page.failNext("TypeError");
        }
        if (maker.chance(1)) page.finishPageLoad();
        if (i % 64 == 63) {
            checkScripts(i);
            if (HasFatalFailure()) return;
        }
    }
    checkScripts(events);
    if (HasFatalFailure()) return;

    for (const juce::String& url : opened) EXPECT_TRUE(url.startsWith("https://")) << url;
    EXPECT_GE(editor->getWidth(), OrvaneAudioProcessorEditor::kMinWidth);
    EXPECT_LE(editor->getWidth(), OrvaneAudioProcessorEditor::kMaxWidth);
    EXPECT_GE(editor->getHeight(), OrvaneAudioProcessorEditor::kMinHeight);
    EXPECT_LE(editor->getHeight(), OrvaneAudioProcessorEditor::kMaxHeight);

    // The processor still plays: a held note sounds, finite.
    juce::AudioBuffer<float> buffer(2, 256);
    float loudest = 0.0f;
    bool finite = true;
    editor->handleUiEvent(juce::JSON::parse(R"({"type":"noteOn","note":60,"vel":1})"));
    for (int b = 0; b < 40; ++b) {
        buffer.clear();
        juce::MidiBuffer midi;
        processor->processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int s = 0; s < 256; ++s) {
                finite = finite && std::isfinite(buffer.getSample(c, s));
                loudest = std::max(loudest, std::abs(buffer.getSample(c, s)));
            }
    }
    EXPECT_TRUE(finite);
    EXPECT_GT(loudest, 0.0f) << "a held note after the run";

    // The editor still answers.
    page.clearEvaluations();
    editor->handleUiEvent(juce::JSON::parse(R"({"type":"filterResponse","slot":2})"));
    const auto answers = calls("filterResponse");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(static_cast<int>(answers[0]["slot"]), 2);

    std::cout << "[ fuzz     ] " << events << " page events (seed " << seed << ") ran clean; " << scripts
              << " scripts checked" << std::endl;
    RecordProperty("events", events);
    editor.reset();
    processor.reset();
}

}  // namespace page_event_fuzz_test
