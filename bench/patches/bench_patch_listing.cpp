// A folder of large patch files: 20 legal files of about 3.8 MB each (a routes
// array of 1.99 million zeros). The first listing of a fresh PatchFiles on the
// calling thread (every file read) and its peak memory; one read; a save sent
// behind reads of the others, served by the worker.
// "peak_rss_mb" is the process's peak resident memory after the runs (the
// folder's text is made before, and is part of it: about 4 MB).
#include "patch_files_test_access.h"
#include "webview/testing/MessagePump.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kFiles = 20;
constexpr int kRoutes = 1990000;

struct LargeFolder {
    LargeFolder()
    {
        folder.createDirectory();
        std::string routes;
        routes.reserve(2 * kRoutes);
        for (int i = 0; i < kRoutes; ++i)
            routes += i == 0 ? "0" : ",0";
        for (int f = 0; f < kFiles; ++f) {
            const auto text = "{\"schema\": \"orvane.patch\", \"format\": 12, \"id\": \"big" + std::to_string(f)
                              + "\", \"name\": \"Big " + std::to_string(f) + "\", \"routes\": [" + routes + "]}";
            folder.getChildFile("big" + juce::String(f) + ".json").replaceWithData(text.data(), text.size());
        }
        ::setenv("ORVANE_PATCH_DIR", folder.getFullPathName().toRawUTF8(), 1);
    }
    ~LargeFolder()
    {
        ::unsetenv("ORVANE_PATCH_DIR");
        root.deleteRecursively(false);
    }
    juce::File root = juce::File::createTempFile("orvane-bench-listing");
    juce::File folder = (root.createDirectory(), root.getChildFile("Presets"));
};

void BM_FirstListingOfLargeFiles(benchmark::State& state)
{
    LargeFolder large;
    for (auto _ : state) {
        auto files = PatchFiles::create();
        // No factory bank: the listing reads the folder and nothing else.
        PatchFilesTestAccess::setFactoryBankModule(*files, "");
        PatchFilesTestAccess::list(*files);
    }
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    state.counters["files"] = kFiles;
}
BENCHMARK(BM_FirstListingOfLargeFiles)->Unit(benchmark::kMillisecond)->Iterations(2);

// One read of a large file (its answer made, no page to send it to).
void BM_ReadOfLargeFile(benchmark::State& state)
{
    LargeFolder large;
    auto files = PatchFiles::create();
    PatchFilesTestAccess::setFactoryBankModule(*files, "");
    PatchFilesTestAccess::list(*files);
    for (auto _ : state)
        PatchFilesTestAccess::read(*files, "big3");
}
BENCHMARK(BM_ReadOfLargeFile)->Unit(benchmark::kMillisecond)->Iterations(3);

// A save sent behind reads of 19 of the large files (as a page asks for them
// after a listing): the time from the save's request to its answer on the
// message thread, and how many reads were answered before it.
void BM_SaveBehindNineteenReads(benchmark::State& state)
{
    LargeFolder large;
    const juce::ScopedJuceInitialiser_GUI gui;
    double readsFirst = 0.0;
    for (auto _ : state) {
        auto files = PatchFiles::create();
        PatchFilesTestAccess::setFactoryBankModule(*files, "");
        PatchFilesTestAccess::list(*files);  // the index, as the listing left it
        auto answers = std::make_shared<juce::StringArray>();
        files->setSink([answers](const juce::String& name, const juce::String&) { answers->add(name); });
        for (int f = 1; f < kFiles; ++f) {
            auto* read = new juce::DynamicObject();
            read->setProperty("id", "big" + juce::String(f));
            files->handleMessage("readPatch", juce::var(read));
        }
        auto* patch = new juce::DynamicObject();
        patch->setProperty("id", "saved");
        patch->setProperty("name", "Saved");
        auto* save = new juce::DynamicObject();
        save->setProperty("patch", juce::var(patch));
        const auto start = std::chrono::steady_clock::now();
        files->handleMessage("writePatch", juce::var(save));
        orvane::pumpMessagesUntil([&] { return answers->contains("patchWritten"); }, 600000);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        readsFirst += answers->indexOf("patchWritten");
        orvane::pumpMessagesUntil([&] { return answers->size() == kFiles; }, 600000);
        files.reset();
        large.folder.getChildFile("saved.saved.json").deleteFile();
    }
    state.counters["reads_answered_first"] = readsFirst / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SaveBehindNineteenReads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

} // namespace

BENCHMARK_MAIN();
