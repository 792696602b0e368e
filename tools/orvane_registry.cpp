// orvane_registry: creates an engine at a sample rate and prints its registry
// JSON (the document the plug-in builds its host parameters from), or a
// one-line summary with --summary.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ov_api.h"

int main(int argc, char** argv) {
    double rate = 48000.0;
    bool summary = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--summary") == 0) {
            summary = true;
        } else if (std::strcmp(argv[i], "--rate") == 0 && i + 1 < argc) {
            rate = std::strtod(argv[++i], nullptr);
        } else {
            std::fprintf(stderr, "usage: %s [--rate HZ] [--summary]\n", argv[0]);
            return 2;
        }
    }
    OvEngine* engine = ov_create(rate);
    if (engine == nullptr) {
        std::fprintf(stderr, "orvane_registry: could not create the engine\n");
        return 1;
    }
    const std::string json = ov_params_json(engine);
    if (summary) {
        size_t count = 0;
        for (size_t p = json.find("{\"id\":"); p != std::string::npos; p = json.find("{\"id\":", p + 1)) ++count;
        std::printf("Orvane engine at %.0f Hz: %zu parameters, registry JSON %zu bytes, tuning %s\n", rate, count,
                    json.size(), ov_tuning_name(engine));
    } else {
        std::fwrite(json.data(), 1, json.size(), stdout);
        std::fputc('\n', stdout);
    }
    ov_destroy(engine);
    return 0;
}
