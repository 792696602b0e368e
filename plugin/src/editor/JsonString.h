// A JSON string literal as the ready payload writes it (and the page tests' engine fixture
// with it): quoted and escaped as the engine's registry escapes its labels (quotes,
// backslashes, control bytes; UTF-8 as is).
#pragma once

#include <string>

#include "params/params.h"

namespace orvane {

inline void appendJsonString(std::string& out, const std::string& s) {
    out += '"';
    appendEscapedLabel(out, s.c_str());
    out += '"';
}

}  // namespace orvane
