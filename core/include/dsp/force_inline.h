#pragma once
// Forced inlining for the per-sample paths whose speed depends on it (a solver nest the compiler
// would otherwise leave as calls), and flattening (everything a function calls inlined into it). In
// the AddressSanitizer build every inlined copy is instrumented and a deep nest of forced inlines
// keeps the compiler busy for many minutes on one file, so there the compiler inlines by its own
// judgement (the same operations, only the code layout differs).
#if defined(__SANITIZE_ADDRESS__)
#define OV_FORCE_INLINE inline
#define OV_FLATTEN
#else
#define OV_FORCE_INLINE [[gnu::always_inline]] inline
#define OV_FLATTEN [[gnu::flatten]]
#endif
