// The editor's answers to the page's "filterResponse" request for slots 1 and 2, as the
// page's fixture records them: measured on a prepared engine with the same call the editor
// makes, built by the editor's own answer builder and written by its own one-line JSON
// writer, so the page's tests read exactly what the editor would send.
#pragma once

#include <string>
#include <string_view>

struct OvEngine;

namespace ui_fixture {

// Appends a JSON array of the two answers (slot 1 first), one answer to a line, each line
// starting with indent and the closing bracket two spaces less indented.
void appendFilterAnswers(OvEngine* engine, std::string& out, std::string_view indent);

}  // namespace ui_fixture
