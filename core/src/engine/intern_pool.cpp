// The process-wide intern pool for identifiers and display names that the
// declaration pass formats at run time ("osc%d_wave" -> "osc1_wave"). Entries
// are matched by content, so every engine after the first reuses them and the
// pool never grows past the registry's own strings. Construction runs on the
// message thread, one engine at a time, so the pool takes no lock.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/engine.h"

namespace ov {
namespace {

struct InternPool {
    char entries[Engine::kInternCapacity][Engine::kInternEntryBytes];
    size_t used = 0;
};

InternPool& pool() {
    static InternPool p{};
    return p;
}

}  // namespace

const char* Engine::strdupStatic(const char* s) {
    if (s == nullptr) s = "";
    InternPool& p = pool();
    for (size_t i = 0; i < p.used; ++i)
        if (std::strcmp(p.entries[i], s) == 0) return p.entries[i];
    if (p.used >= kInternCapacity) {
        std::fprintf(stderr,
                     "ov::Engine::strdupStatic: intern pool exhausted (%zu/%zu strings, kParamCount=%zu) -- "
                     "structurally should be impossible (capacity == kParamCount * 2); a single param is "
                     "interning more than 2 strings somewhere\n",
                     p.used, kInternCapacity, static_cast<size_t>(kParamCount));
        std::abort();
    }
    char* entry = p.entries[p.used++];
    std::strncpy(entry, s, kInternEntryBytes - 1);
    entry[kInternEntryBytes - 1] = '\0';
    return entry;
}

size_t Engine::internPoolUsed() { return pool().used; }

}  // namespace ov
