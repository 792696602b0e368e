// A JSON string literal as the fixture and the ready payload write them: quoted and
// escaped as the engine's registry escapes its labels (quotes, backslashes, control bytes;
// UTF-8 as is).
#pragma once

#include <string>

#include "params/params.h"

namespace ui_fixture {

inline void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    appendEscapedLabel(out, s.c_str());
    out += '"';
}

}  // namespace ui_fixture
