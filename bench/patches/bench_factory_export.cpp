// The factory export on the patch-library thread: a forced export of a bank
// the size of the shipped one (52 entries with their values and routes) into
// a fresh "Factory", and a listing when the exported copy is up to date
// (one small marker read, then the scan of the folder).
#include "patch_files_test_access.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kEntries = 52;
constexpr int kValuesPerEntry = 160;
constexpr int kRoutesPerEntry = 6;

juce::String benchBankModule()
{
    juce::StringArray entries;
    for (int e = 0; e < kEntries; ++e) {
        juce::StringArray values, routes;
        for (int v = 0; v < kValuesPerEntry; ++v)
            values.add("\"param_" + juce::String(v) + "\": " + juce::String(0.001 * ((e * 37 + v * 11) % 1000), 3));
        for (int r = 0; r < kRoutesPerEntry; ++r)
            routes.add("{\"slot\": " + juce::String(r) + ", \"source\": 3, \"sourceName\": \"LFO 1\", \"destination\": "
                       + juce::String(r + 10) + ", \"destName\": \"Cutoff\", \"depth\": 0.25}");
        entries.add("{\"id\": \"factory:entry-" + juce::String(e) + "\", \"name\": \"Bench Entry " + juce::String(e)
                    + " Lead\", \"category\": \"Lead\", \"format\": 4, \"teaches\": \"Why this patch is in the bank, in one line.\","
                      " \"values\": {" + values.joinIntoString(", ") + "}, \"routes\": [" + routes.joinIntoString(", ") + "]}");
    }
    return "// bench bank\nexport const FACTORY_BANK =\n{\"schema\": \"orvane.factory-bank\", \"schemaVersion\": 1, "
           "\"bankVersion\": 1, \"presets\": [" + entries.joinIntoString(",\n") + "]}\n;\nexport default FACTORY_BANK;\n";
}

// A patch folder of its own, removed afterwards, and a PatchFiles using it
// with the bench bank.
struct BenchFolder {
    BenchFolder()
    {
        root.createDirectory();
        ::setenv("ORVANE_PATCH_DIR", root.getChildFile("Presets").getFullPathName().toRawUTF8(), 1);
        files = PatchFiles::create();
        PatchFilesTestAccess::setFactoryBankModule(*files, benchBankModule());
    }
    // A forced export, after which the marker is up to date.
    bool exportAll(int& written, juce::String& error)
    {
        return PatchFilesTestAccess::exportFactory(*files, true, written, error);
    }
    ~BenchFolder()
    {
        files.reset();
        ::unsetenv("ORVANE_PATCH_DIR");
        root.deleteRecursively(false);
    }
    juce::File root = juce::File::createTempFile("orvane-bench-factory");
    PatchFiles::Owned files;
};

void BM_FactoryExportFull(benchmark::State& state)
{
    BenchFolder folder;
    int written = 0;
    juce::String error;
    for (auto _ : state) {
        if (!folder.exportAll(written, error) || written != kEntries)
            state.SkipWithError(error.toRawUTF8());
    }
    state.counters["files"] = written;
}
BENCHMARK(BM_FactoryExportFull)->Unit(benchmark::kMillisecond);

void BM_ListingUpToDate(benchmark::State& state)
{
    BenchFolder folder;
    int written = 0;
    juce::String error;
    if (!folder.exportAll(written, error))
        state.SkipWithError(error.toRawUTF8());
    for (auto _ : state)
        PatchFilesTestAccess::list(*folder.files);
}
BENCHMARK(BM_ListingUpToDate)->Unit(benchmark::kMicrosecond);

void BM_ExportCheckUpToDate(benchmark::State& state)
{
    BenchFolder folder;
    int written = 0;
    juce::String error;
    folder.exportAll(written, error);
    for (auto _ : state) {
        if (!PatchFilesTestAccess::exportFactory(*folder.files, false, written, error) || written != 0)
            state.SkipWithError("the export was not up to date");
    }
}
BENCHMARK(BM_ExportCheckUpToDate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
