// A seeded mutation loop over real saved states and old-format documents:
// every mutated blob must be refused with nothing applied, or applied whole
// with only routable routes and in-range, on-step, finite values; a loaded
// state saved and loaded again must come back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

#include "state_test_support.h"
#include "support/machine_share.h"

namespace state_fuzz_test {

namespace {

using namespace statetest;

// A small repeatable generator: each call mixes the 64-bit state with three shifts and returns it,
// so from s = 1 the first result is 1082269761. The state must not be zero, since zero would stay
// zero.
struct XorShift {
    uint64_t s;
    uint64_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // Gives 0 to n - 1. For n = 0 it returns 0 without drawing, which avoids a division by zero,
    // so a caller that indexes with the result must know its container is not empty.
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
};

// A saved random state: half the slots routed, and an identity of awkward text.
Bytes savedState(const pluginstate::ParamCatalogue& catalogue, uint32_t seed) {
    return save(catalogue, randomSnapshot(catalogue, seed, 2,
                                          {"Factory/Keys", juce::String::fromUTF8("E-Piano \xC3\xA9 <1> & \"2\""), true}));
}

// Texts put in place of an attribute's value: non-finite words, exponents beyond a double,
// integers just past 32 bits, doubled signs and character references that XML forbids. Some, such
// as 1e38, are ordinary numbers and test the range check instead.
const char* const kHostileValues[] = {"nan", "-inf", "inf", "1e999", "-1e999", "", " ", "abc", "0x10", "1e-400",
                                      "-2147483649", "2147483648", "99999999999999999999", "+-1", "--1", "1.5.5",
                                      "&#0;", "&#xD800;", "&bogus;", "&", "3 4", "-0", "1e38", "-3.4e38"};
// Fragments dropped at any byte offset, even inside a tag or the header; some lack their other
// half and two are not valid UTF-8.
const char* const kHostileMarkup[] = {
    "<a>", "</PARAMETERS>", "<!--", "-->", "<![CDATA[", "]]>", "<?", "?>", "<!DOCTYPE x>", "\xFF", "\xC0\x80",
    "<Route slot=\"3\" source=\"999\" destination=\"-1\"/>", "<Route slot=\"3\" source=\"1\" destination=\"2\"/>",
    "<PARAM id=\"volume\" value=\"nan\"/>", "<PARAM id=\"mod1_depth\" value=\"1e30\"/>", "<ModRoutes/>",
    "<Patch id=\"x\" name=\"y\" edited=\"1\"/>", "<PARAMETERS/>", "\" x=\"", "'", "\"", "<", ">", "/>", "</a>"};

// Whole elements with hostile contents, inserted between tags so that the
// document often stays well-formed and reaches validation.
const char* const kHostileElements[] = {
    "<Route slot=\"3\" source=\"999\" destination=\"-1\"/>", "<Route slot=\"3\" source=\"1\" destination=\"2\"/>",
    "<Route slot=\"63\" source=\"49\" destination=\"215\"/>", "<Route slot=\"64\" source=\"1\" destination=\"1\"/>",
    "<Route/>", "<PARAM id=\"volume\" value=\"nan\"/>", "<PARAM id=\"mod1_depth\" value=\"1e30\"/>",
    "<PARAM id=\"poly\" value=\"-7.5\"/>", "<PARAM id=\"tape_fx_bus\"/>", "<PARAM value=\"1\"/>",
    "<ModRoutes/>", "<ModRoutes><Route slot=\"0\" source=\"13\" destination=\"0\"/></ModRoutes>",
    "<Patch id=\"x\" name=\"y\" edited=\"1\"/>", "<Patch name=\"&#xFFFF;&#x10FFFF;&#1;\"/>", "<PARAMETERS/>",
    "<PARAMETERS><PARAM id=\"lfo_to_cutoff\" value=\"-1e308\"/></PARAMETERS>", "<!-- note -->", "<?pi x?>",
    "<![CDATA[<OrvaneState>]]>", "<x a=\"1\" b='2'>text &amp; more</x>"};

// Copies the seed and applies a few random edits. Structural mode works on tags and attribute
// values and then rewrites the stored length, so that the text is judged and not the wrapper; the
// other mode edits raw bytes anywhere, the header included, and does not bring the length back in
// line.
Bytes mutate(const Bytes& seed, const std::vector<Bytes>& others, XorShift& r, bool structural) {
    Bytes b = seed;
    const int rounds = 1 + static_cast<int>(r.below(structural ? 4 : 3));
    // A truncation can leave nothing, and the edits index into b, so the loop stops once it is
    // empty.
    for (int round = 0; round < rounds && !b.empty(); ++round) {
        if (structural) {
            if (r.below(2) == 0) {  // an element inserted after a tag
                size_t at = r.below(b.size());
                while (at < b.size() && b[at] != '>') ++at;
                if (at >= b.size()) continue;
                const std::string e = kHostileElements[r.below(std::size(kHostileElements))];
                b.insert(b.begin() + static_cast<long>(at + 1), e.begin(), e.end());
                continue;
            }
            // Otherwise an attribute value replaced (below).
        }
        switch (structural ? 5 : r.below(9)) {
            case 0:  // bit flips
                // One to eight flips; the same bit may be hit twice, which undoes it.
                for (size_t k = 1 + r.below(8); k > 0; --k)
                    b[r.below(b.size())] ^= static_cast<unsigned char>(1u << r.below(8));
                break;
            case 1:  // random bytes
                for (size_t k = 1 + r.below(4); k > 0; --k) b[r.below(b.size())] = static_cast<unsigned char>(r.next());
                break;
            case 2:  // truncation
                // The new length is 0 to size - 1, so at least one byte is lost.
                b.resize(r.below(b.size()));
                break;
            case 3: {  // a range deleted
                const size_t at = r.below(b.size());
                const size_t end = std::min(b.size(), at + 1 + r.below(64));
                b.erase(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(end));
                break;
            }
            case 4: {  // a range repeated
                const size_t at = r.below(b.size());
                const size_t n = std::min(b.size() - at, 1 + r.below(256));
                // The chunk is copied out first, because inserting a vector's own range into
                // itself is not allowed.
                const Bytes chunk(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n));
                b.insert(b.begin() + static_cast<long>(r.below(b.size())), chunk.begin(), chunk.end());
                break;
            }
            case 5: {  // an attribute value replaced
                // Searches forward for an equals sign followed by a quote, then for the closing
                // quote. In a="12" the equals sign is at 1, so open becomes 2 and close 5, and
                // bytes 3 and 4 are replaced. With no match open ends at the size and close one
                // beyond it, so the check below leaves the blob alone.
                size_t open = r.below(b.size());
                while (open + 1 < b.size() && !(b[open] == '=' && b[open + 1] == '"')) ++open;
                ++open;
                size_t close = open + 1;
                while (close < b.size() && b[close] != '"') ++close;
                if (close >= b.size()) break;
                const std::string v = kHostileValues[r.below(std::size(kHostileValues))];
                b.erase(b.begin() + static_cast<long>(open + 1), b.begin() + static_cast<long>(close));
                b.insert(b.begin() + static_cast<long>(open + 1), v.begin(), v.end());
                break;
            }
            case 6:  // the stored length
                // Bytes 4 to 7 hold the length of the text; random ones will usually disagree with
                // what follows.
                for (int i = 0; i < 4 && b.size() >= 8; ++i)
                    b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(r.next());
                break;
            case 7: {  // markup inserted, or a nest of up to 40 open elements
                std::string m;
                if (r.below(8) == 0) {
                    for (size_t i = 0, depth = 1 + r.below(40); i < depth; ++i) m += "<a>";
                } else {
                    m = kHostileMarkup[r.below(std::size(kHostileMarkup))];
                }
                b.insert(b.begin() + static_cast<long>(r.below(b.size())), m.begin(), m.end());
                break;
            }
            case 8: {  // a piece of another state spliced in
                const Bytes& o = others[r.below(others.size())];
                const size_t at = r.below(o.size());
                const size_t n = std::min(o.size() - at, 1 + r.below(512));
                b.insert(b.begin() + static_cast<long>(r.below(b.size())), o.begin() + static_cast<long>(at),
                         o.begin() + static_cast<long>(at + n));
                break;
            }
        }
    }
    // A structural mutation keeps the wrapper consistent, as a host would.
    if (structural && b.size() >= 9) {
        // Nine bytes are not text: eight of header in front and one behind. The length is stored
        // lowest byte first, so a blob of 309 bytes gets 300, written as 2C 01 00 00.
        const auto n = static_cast<uint32_t>(b.size() - 9);
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(4 + i)] = static_cast<unsigned char>(n >> (8 * i));
    }
    return b;
}

// The rules a load keeps whatever the input; an empty string when kept.
std::string violation(const pluginstate::ParamCatalogue& catalogue, const pluginstate::LoadReport& report,
                      const RecordingTarget& t) {
    if (!report.loaded()) return t.calls.empty() ? "" : "refused but applied";
    const std::vector<std::string> want = report.hasParameters
                                              ? std::vector<std::string>{"routes", "identity", "parameters"}
                                              : std::vector<std::string>{"routes", "identity"};
    // Comparing the whole list catches a missing, repeated or misplaced call alike.
    if (t.calls != want) return "applied out of order or in part";
    for (const RouteSlot& r : t.routes) {
        if (r.active && (r.source < 0 || r.source > 49 || r.destination < 0 || r.destination > 215))
            return "unroutable route";
        if (!r.active && (r.source != 0 || r.destination != 0)) return "inactive slot not reset";
    }
    if (!report.hasParameters) return "";
    if (t.values.size() != catalogue.size()) return "value count";
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const pluginstate::ParamInfo& p = catalogue[i];
        const float v = t.values[i];
        // isfinite comes first because a NaN answers false to both range comparisons and would
        // pass them.
        if (!std::isfinite(v) || v < p.min || v > p.max) return "value out of range: " + p.id;
        // A step of 0 marks a continuous value. fmod adds no rounding of its own, so there is no
        // tolerance: with min 0 and step 1, a value of 2.5 leaves 0.5 and is reported.
        if (p.step > 0.0f && std::fmod(v - p.min, p.step) != 0.0f) return "value off its step: " + p.id;
    }
    return "";
}

bool sameRoutes(const pluginstate::RouteSlots& a, const pluginstate::RouteSlots& b) {
    for (size_t slot = 0; slot < a.size(); ++slot)
        if (a[slot].active != b[slot].active || a[slot].source != b[slot].source ||
            a[slot].destination != b[slot].destination)
            return false;
    return true;
}

// The identity a saved state carries: none while the name is empty (a
// loaded "Patch" may have an id or the edited flag without a name).
PatchIdentity savedIdentity(const PatchIdentity& identity) {
    return identity.name.isEmpty() ? PatchIdentity{} : identity;
}

bool sameIdentity(const PatchIdentity& a, const PatchIdentity& b) {
    return a.id == b.id && a.name == b.name && a.edited == b.edited;
}

TEST(StateFuzz, MutatedStatesAreRefusedOrAppliedWhole) {
    const pluginstate::ParamCatalogue& catalogue = registryCatalogue();
    std::vector<Bytes> seeds = {savedState(catalogue, 1), savedState(catalogue, 2)};
    const std::vector<StoredParam> session = {
        {"volume", "1"},     {"reverb_model", "0"}, {"ens_on", "1"},           {"modfx_on", "0"},
        {"wah_voice", "5e4"}, {"wah_reso", "1"},    {"cab_size_mod_src", "2"}, {"cab_size_mod_depth", "0.4"},
        {"vca1_cv", "2"},    {"outa_pan_src", "3"}, {"outa_pan_depth", "-1"},  {"lfo_to_cutoff", "7"},
        {"osc1_mod_mode", "9"}, {"osc1_mod_amt", "-4"}, {"lfo_rate", "3"},     {"mod1_depth", "2"}};
    // The current format is 9, so these eight documents are the ones that make the load migrate;
    // with the two saved states they give ten seeds.
    for (int version = 1; version <= 8; ++version)
        seeds.push_back(blobOf(documentText(version, session, {{0, 13, 5}, {1, 0, 0}, {2, 3, 178}})));

    // A longer or different run: ORVANE_STATE_FUZZ_BLOBS, ORVANE_STATE_FUZZ_SEED. A small
    // machine runs the first blobs of the same sequence.
    const char* blobsEnv = std::getenv("ORVANE_STATE_FUZZ_BLOBS");
    const char* seedEnv = std::getenv("ORVANE_STATE_FUZZ_SEED");
    // A variable that is not a number reads as 0, and max turns that into one blob.
    const int kBlobs = blobsEnv != nullptr ? std::max(1, std::atoi(blobsEnv)) : ovtest::casesForThisMachine(4000, 1000);
    // The fixed constant makes the default run repeatable; the variable is mixed in by exclusive
    // or, so a seed of 0 gives the default sequence.
    XorShift rng{seedEnv != nullptr ? 0x5eed0f57a7e5ULL ^ std::strtoull(seedEnv, nullptr, 10) : 0x5eed0f57a7e5ULL};
    int clean = 0;
    std::map<std::string, int> outcomes;
    for (int n = 0; n < kBlobs; ++n) {
        // Seeds are taken in turn; even n mutates structurally and odd n edits raw bytes. All
        // blobs draw from one generator, so a failing number is reached again by running the
        // sequence from the start with the same seed.
        const Bytes blob = mutate(seeds[static_cast<size_t>(n) % seeds.size()], seeds, rng, n % 2 == 0);
        RecordingTarget target;
        const pluginstate::LoadReport report = pluginstate::loadState(blob.data(), blob.size(), catalogue, target);
        ++outcomes[pluginstate::describe(report.outcome)];
        std::string problem = violation(catalogue, report, target);
        // Only a load that delivered parameters is repeated, since otherwise no values were handed
        // over to write.
        if (problem.empty() && report.loaded() && report.hasParameters) {
            // Saved and loaded again, the state is the same.
            pluginstate::StateSnapshot s{target.values, target.routes, target.identity};
            juce::MemoryBlock again;
            pluginstate::writeState(catalogue, s, again);
            RecordingTarget second;
            pluginstate::loadState(again.getData(), again.getSize(), catalogue, second);
            if (second.values != target.values) problem = "values not stable under a second save and load";
            else if (!sameRoutes(second.routes, target.routes))
                problem = "routes not stable under a second save and load";
            else if (!sameIdentity(second.identity, savedIdentity(target.identity)))
                problem = "identity not stable under a second save and load";
        }
        if (problem.empty()) ++clean;
        else ADD_FAILURE() << "blob " << n << ": " << problem;
    }
    std::printf("[ state fuzz ] %d of %d mutated blobs ran clean;", clean, kBlobs);
    for (const auto& [outcome, count] : outcomes) std::printf(" %s: %d;", outcome.c_str(), count);
    std::printf("\n");
    std::fflush(stdout);
    // The counts go into the test report as well. The printed tally by outcome shows whether
    // enough blobs still load to reach the later checks.
    RecordProperty("clean_blobs", clean);
    RecordProperty("mutated_blobs", kBlobs);
    EXPECT_EQ(clean, kBlobs);
}

}  // namespace

}  // namespace state_fuzz_test
