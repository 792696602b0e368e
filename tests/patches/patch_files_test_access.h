// Access to PatchFiles' test seams (it names this struct its friend): the
// worker's probes, which see each stage as it is served ("request:<kind>"
// among them), the reveal action, and its locks.
#pragma once

#include "patches/PatchFiles.h"

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

struct PatchFilesTestAccess {
    static void setProbe(PatchFiles& files, std::function<void(const juce::String&)> probe)
    {
        files.probe_ = std::move(probe);
    }
    static void setIdleProbe(PatchFiles& files, std::function<void(const juce::String&)> probe)
    {
        files.idleProbe_ = std::move(probe);
    }
    // How long the worker waits between polls of a watched folder; set before
    // the first listing request.
    static void setPollInterval(PatchFiles& files, int ms) { files.pollIntervalMs_.store(ms); }
    static void setReveal(PatchFiles& files, std::function<void(const juce::File&)> reveal)
    {
        files.reveal_ = std::move(reveal);
    }
    // The file manager launches of the default reveal action still watched.
    static int revealsWatched(const PatchFiles& files) { return files.desktop_.watching(); }
    // The factory-bank module text used instead of the compiled one; set
    // before the first request.
    static void setFactoryBankModule(PatchFiles& files, const juce::String& moduleText)
    {
        files.bankModule_ = moduleText;
    }
    // The factory export, the list request and a read run on the calling
    // thread, for programs that measure them without the worker (no request
    // queued).
    static bool exportFactory(PatchFiles& files, bool force, int& written, juce::String& error)
    {
        files.ensureChecked();
        return files.exportFactoryBank(force, {}, written, error);
    }
    static void list(PatchFiles& files) { files.handleList(); }
    static void read(PatchFiles& files, const juce::String& id)
    {
        auto* event = new juce::DynamicObject();
        event->setProperty("id", id);
        files.handleReadPatch(juce::var(event));
    }
    // What the file index keeps of one file: its patch's members, in order,
    // and the byte count of the whole patch as single-line JSON (-1 when the
    // file is not indexed).
    static juce::String indexedMembers(PatchFiles& files, const juce::String& fileName, int& jsonBytes)
    {
        const juce::ScopedLock lock(files.indexLock_);
        const auto it = files.entriesByFile_.find(fileName);
        jsonBytes = it == files.entriesByFile_.end() ? -1 : it->second.jsonBytes;
        juce::StringArray keys;
        if (it != files.entriesByFile_.end())
            if (auto* o = it->second.patch.getDynamicObject())
                for (const auto& m : o->getProperties())
                    keys.add(m.name.toString());
        return keys.joinIntoString(",");
    }
    // True when another thread can take each of the three locks. Called from
    // the worker's probe, which holds the worker still: a lock the worker holds
    // stays taken for as long as the probe waits, while the test's own thread
    // (queueing its next request) holds one only for a moment, so each lock is
    // tried until it is taken or two seconds have passed.
    static bool locksFree(PatchFiles& files)
    {
        bool free = true;
        std::thread other([&] {
            for (auto* lock : { &files.indexLock_, &files.queueLock_, &files.sinkLock_ }) {
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                bool taken = lock->tryEnter();
                while (!taken && std::chrono::steady_clock::now() < giveUp) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    taken = lock->tryEnter();
                }
                if (taken)
                    lock->exit();
                else
                    free = false;
            }
        });
        other.join();
        return free;
    }
};
