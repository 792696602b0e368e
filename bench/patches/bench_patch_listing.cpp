// A listing of a folder of large patch files on the calling thread: 20 legal
// files of about 3.8 MB each (a routes array of 1.99 million zeros), the
// first listing of a fresh PatchFiles (every file read), and its peak memory.
// "peak_rss_mb" is the process's peak resident memory after the runs (the
// folder's text is made before, and is part of it: about 4 MB).
#include "patch_files_test_access.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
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

} // namespace

BENCHMARK_MAIN();
