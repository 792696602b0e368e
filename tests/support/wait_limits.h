// The limit of a test's wait for an event (a reply, a listing, a page's
// message): far past what a loaded two-core machine takes, and longer under
// the sanitizers, whose programs run several times slower. A wait ends the
// moment its event arrives; the limit only ends a test that would never see
// it.
#pragma once

namespace ovtest {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kSanitizerSlowdown = 5;
#else
inline constexpr int kSanitizerSlowdown = 1;
#endif

inline constexpr int kEventWaitMs = 60000 * kSanitizerSlowdown;

}  // namespace ovtest
