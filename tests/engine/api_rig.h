// An engine driven through the ov_ API, with the engine object at hand for
// reading its state back.
#pragma once

#include <memory>

#include "engine/engine.h"
#include "ov_api.h"

namespace engine_test {

inline OvEngine* handleOf(ov::Engine& e) { return reinterpret_cast<OvEngine*>(&e); }

struct Rig {
    explicit Rig(double rate = 48000.0) { engine->prepare(rate); }
    std::unique_ptr<ov::Engine> engine = std::make_unique<ov::Engine>();
    OvEngine* h() { return handleOf(*engine); }
    void set(const char* id, float v) { ov_set_param(h(), engine->findParam(id), v); }
};

}  // namespace engine_test
