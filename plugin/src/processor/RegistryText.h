// The engine's registry as JSON text, for the host parameter layout and the
// editor's ready payload. The text is taken once per process from a temporary
// engine at 44100 Hz (the registry is compiled in, and a fresh engine's values
// are its defaults, so every temporary engine would give the same text) and
// kept until the library unloads: a project that loads many instances makes
// one temporary engine, not one per instance, and builds no tables for a rate
// its engines do not run at for each of them. "[]" when no engine could be made.
// Message thread; the first call is guarded by the one-time initialisation of a
// function-local static.
#pragma once

#include <string>

const std::string& registryJsonText();
