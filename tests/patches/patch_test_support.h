// Shared fixture of the patch-library tests: a JUCE message loop on the test
// thread (answers arrive through MessageManager::callAsync), a fresh patch
// folder per test named by ORVANE_PATCH_DIR, a sink that records answers, and
// access to PatchFiles' test seams (the worker probes and the reveal action).
#pragma once

#include "patches/PatchFiles.h"
#include "patches/PatchJson.h"
#include "patch_files_test_access.h"
#include "support/juce_environment.h"
#include "webview/testing/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include "support/wait_limits.h"

namespace patchtest {

// Runs the message loop until `done` holds or the time runs out.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = ovtest::kEventWaitMs)
{
    return orvane::pumpMessagesUntil(done, timeoutMs);
}

struct Answer {
    juce::String name;
    juce::String text;
    juce::var json;
};

inline juce::var parse(const juce::String& text)
{
    juce::var v;
    const auto r = parseJsonBytes(text.toRawUTF8(), text.getNumBytesAsUTF8(), v);
    EXPECT_TRUE(r.wasOk()) << r.getErrorMessage();
    return v;
}

inline juce::var obj(std::initializer_list<std::pair<const char*, juce::var>> members)
{
    auto* o = new juce::DynamicObject();
    for (const auto& [k, v] : members)
        o->setProperty(k, v);
    return juce::var(o);
}

// One change of a "writeFavorites" request: the member `key` of one map
// ("favorites", "acknowledged", "banks") set to `to`, or taken away when
// `to` is void (null in the page's JSON).
struct StarChange {
    juce::String map;
    juce::String key;
    juce::var to;
};

// A "writeFavorites" request carrying these changes, in order.
inline juce::var starChanges(const std::vector<StarChange>& changes)
{
    juce::Array<juce::var> list;
    for (const auto& c : changes)
        list.add(obj({ { "map", c.map }, { "key", c.key }, { "to", c.to } }));
    return obj({ { "changes", list } });
}

// The changes that set every member of `members` in `map`.
inline std::vector<StarChange> settingEach(const juce::String& map, const juce::var& members)
{
    std::vector<StarChange> changes;
    if (auto* o = members.getDynamicObject())
        for (const auto& m : o->getProperties())
            changes.push_back({ map, m.name.toString(), m.value });
    return changes;
}

// "a,b,c": the member names of an object in order.
inline juce::String keysOf(const juce::var& object)
{
    juce::StringArray keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& m : o->getProperties())
            keys.add(m.name.toString());
    return keys.joinIntoString(",");
}

// Strict JSON (RFC 8259) check of a whole text, as a browser's JSON.parse
// would judge it; JUCE's own reader is more lenient.
class StrictJson {
public:
    static bool valid(const juce::String& text)
    {
        StrictJson p { text.toRawUTF8() };
        p.space();
        if (!p.value(0))
            return false;
        p.space();
        return *p.s_ == 0;
    }

private:
    explicit StrictJson(const char* s) : s_(s) {}
    void space()
    {
        while (*s_ == ' ' || *s_ == '\t' || *s_ == '\n' || *s_ == '\r')
            ++s_;
    }
    bool literal(const char* word)
    {
        for (; *word != 0; ++word, ++s_)
            if (*s_ != *word)
                return false;
        return true;
    }
    bool string()
    {
        ++s_;
        for (;;) {
            const auto c = static_cast<unsigned char>(*s_++);
            if (c == '"')
                return true;
            if (c < 0x20)
                return false;
            if (c == '\\') {
                const char e = *s_++;
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i, ++s_)
                        if (juce::CharacterFunctions::getHexDigitValue(static_cast<juce::juce_wchar>(*s_)) < 0)
                            return false;
                } else if (juce::String("\"\\/bfnrt").indexOfChar(static_cast<juce::juce_wchar>(e)) < 0 || e == 0) {
                    return false;
                }
            }
        }
    }
    bool digits()
    {
        if (!juce::CharacterFunctions::isDigit(*s_))
            return false;
        while (juce::CharacterFunctions::isDigit(*s_))
            ++s_;
        return true;
    }
    bool number()
    {
        if (*s_ == '-')
            ++s_;
        if (*s_ == '0')
            ++s_;
        else if (!digits())
            return false;
        if (*s_ == '.' && (++s_, !digits()))
            return false;
        if (*s_ == 'e' || *s_ == 'E') {
            ++s_;
            if (*s_ == '+' || *s_ == '-')
                ++s_;
            if (!digits())
                return false;
        }
        return true;
    }
    bool value(int depth)
    {
        if (depth > 1000)
            return false;
        switch (*s_) {
        case '"':
            return string();
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        case '[':
        case '{': {
            const char close = *s_ == '[' ? ']' : '}';
            const bool isObject = close == '}';
            ++s_;
            space();
            if (*s_ == close)
                return ++s_, true;
            for (;;) {
                if (isObject) {
                    if (*s_ != '"' || !string())
                        return false;
                    space();
                    if (*s_++ != ':')
                        return false;
                    space();
                }
                if (!value(depth + 1))
                    return false;
                space();
                if (*s_ == ',') {
                    ++s_;
                    space();
                    continue;
                }
                return *s_++ == close;
            }
        }
        default:
            return number();
        }
    }
    const char* s_;
};

// Every name directly in a folder, hidden ones and folders included, sorted.
inline juce::StringArray visibleAndHidden(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
        names.add(f.getFileName());
    names.sort(false);
    return names;
}

// A fresh patch folder per test, named by ORVANE_PATCH_DIR, and a PatchFiles
// whose answers are recorded.
class PatchFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root_ = juce::File::createTempFile("orvane-patch-test");
        root_.createDirectory();
        folder_ = root_.getChildFile("Presets");
        useFolder(folder_.getFullPathName());
    }

    void TearDown() override
    {
        files_.reset();
        ::unsetenv("ORVANE_PATCH_DIR");
        root_.deleteRecursively(false);
    }

    void useFolder(const juce::String& path) { ::setenv("ORVANE_PATCH_DIR", path.toRawUTF8(), 1); }

    // Creates the PatchFiles under test (after the environment is set) and
    // installs the recording sink.
    PatchFiles& files()
    {
        if (files_ == nullptr) {
            files_ = PatchFiles::create();
            auto log = answers_;
            files_->setSink([log](const juce::String& name, const juce::String& text) {
                log->push_back({ name, text, parse(text) });
            });
        }
        return *files_;
    }

    // For tests about something other than the factory export: a bank with
    // no entries, whose export writes its marker alone and leaves
    // "library.json" unwritten. Call before the first request.
    void useEmptyFactoryBank()
    {
        PatchFilesTestAccess::setFactoryBankModule(
            files(), "// no entries\nexport const FACTORY_BANK =\n{\"schema\": \"orvane.factory-bank\", \"schemaVersion\": 1, "
                     "\"presets\": []}\n;\nexport default FACTORY_BANK;\n");
    }

    void send(const juce::String& type, const juce::var& event = {})
    {
        auto e = event.isVoid() ? obj({}) : event;
        if (auto* o = e.getDynamicObject())
            o->setProperty("type", type);
        EXPECT_TRUE(files().handleMessage(type, type == "listPatches" ? juce::var() : e));
    }

    int count(const juce::String& name) const
    {
        int n = 0;
        for (const auto& a : *answers_)
            n += a.name == name ? 1 : 0;
        return n;
    }

    // The last answer of that name (after waiting for `atLeast` of them).
    juce::var waitFor(const juce::String& name, int atLeast = 1)
    {
        EXPECT_TRUE(pumpUntil([&] { return count(name) >= atLeast; })) << "no answer " << name;
        for (auto it = answers_->rbegin(); it != answers_->rend(); ++it)
            if (it->name == name)
                return it->json;
        return {};
    }

    // Every request sent before it has been served and answered once this
    // returns: reads are served in their order and nothing else waits behind
    // a later read, and posted answers are first in, first out.
    void barrier()
    {
        // An id the id rule refuses, so the read touches nothing; unique, so
        // its answer is told apart from those of earlier reads.
        const juce::String marker = "barrier " + juce::String(++barriers_);
        send("readPatch", obj({ { "id", marker } }));
        EXPECT_TRUE(pumpUntil([&] {
            for (const auto& a : *answers_)
                if (a.name == "patchRead" && a.json["id"].toString() == marker)
                    return true;
            return false;
        })) << "barrier not reached";
    }

    // The chunks of one listing generation, in order, once the last arrived.
    std::vector<juce::var> listing(int generation)
    {
        std::vector<juce::var> chunks;
        EXPECT_TRUE(pumpUntil([&] {
            chunks.clear();
            for (const auto& a : *answers_)
                if (a.name == "patchesListed" && static_cast<int>(a.json["generation"]) == generation)
                    chunks.push_back(a.json);
            return !chunks.empty() && static_cast<int>(chunks.size()) == static_cast<int>(chunks[0]["chunks"]);
        })) << "listing " << generation << " incomplete";
        return chunks;
    }

    // The newest listing generation answered so far (0: none). Answers come
    // in the order they were made, so once a request's answer is in, every
    // listing made before it (a poll's among them) is in too.
    int latestGeneration() const
    {
        int latest = 0;
        for (const auto& a : *answers_)
            if (a.name == "patchesListed")
                latest = std::max(latest, static_cast<int>(a.json["generation"]));
        return latest;
    }

    // The first chunk of one listing generation (void when it never came,
    // which the wait has already reported).
    juce::var firstChunk(int generation)
    {
        const auto chunks = listing(generation);
        return chunks.empty() ? juce::var() : chunks[0];
    }

    // All entries of one listing generation, chunk after chunk.
    juce::Array<juce::var> listedEntries(int generation)
    {
        juce::Array<juce::var> all;
        for (const auto& chunk : listing(generation))
            if (auto* entries = chunk["entries"].getArray())
                all.addArray(*entries);
        return all;
    }

    juce::File writeFile(const juce::String& name, const juce::String& text, juce::int64 mtimeSeconds = 0)
    {
        folder_.createDirectory();
        auto f = folder_.getChildFile(name);
        f.replaceWithText(text, false, false, nullptr);
        if (mtimeSeconds != 0)
            f.setLastModificationTime(juce::Time(mtimeSeconds * 1000));
        return f;
    }

    static juce::String patchText(const juce::String& id, const juce::String& name, const juce::String& extra = {})
    {
        return "{\"schema\": \"orvane.patch\", \"format\": 3, \"id\": \"" + id + "\", \"name\": \"" + name
               + "\", \"values\": {\"cutoff\": 0.5}, \"routes\": []" + extra + "}";
    }

    juce::File root_;
    juce::File folder_;
    std::shared_ptr<std::vector<Answer>> answers_ = std::make_shared<std::vector<Answer>>();
    PatchFiles::Owned files_;
    int barriers_ = 0;
};

// Holds the worker at the first probe stage that `matches`, until released.
struct WorkerGate {
    juce::WaitableEvent entered;
    juce::WaitableEvent release;
    std::mutex mutex;
    std::vector<juce::String> stages;
    std::function<bool(const juce::String&)> matches;
    bool used = false;

    void install(PatchFiles& files)
    {
        PatchFilesTestAccess::setProbe(files, [this](const juce::String& stage) {
            bool hold = false;
            {
                std::lock_guard<std::mutex> lock(mutex);
                stages.push_back(stage);
                hold = !used && matches && matches(stage);
                used = used || hold;
            }
            if (hold) {
                entered.signal();
                release.wait(20000);
            }
        });
    }

    // "request:1,request:0": the request stages seen so far.
    juce::String requests()
    {
        std::lock_guard<std::mutex> lock(mutex);
        juce::StringArray r;
        for (const auto& s : stages)
            if (s.startsWith("request:"))
                r.add(s);
        return r.joinIntoString(",");
    }
};

} // namespace patchtest
