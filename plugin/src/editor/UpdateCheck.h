// UpdateCheck: the native half of the release check. One check is one GET of
// a small JSON release manifest, made on a short-lived thread of its own
// (updateCheckWorker); the answer goes to the page as one updateInfo call,
// posted to the message thread and applied only while the editor lives.
// The request carries nothing but the running version, in its user agent.
//
// The version rule (isReleaseVersion): exactly three groups of 1 to 9 ASCII
// digits separated by ".". Versions compare group by group as numbers, so
// "001.0.0" equals "1.0.0".
#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace updatecheck {

inline constexpr const char* kRunningVersion = "0.5.0";
inline constexpr int kConnectTimeoutMs = 8000;
inline constexpr int kMaxRedirects = 3;
inline constexpr int kMaxBodyBytes = 65536;
inline constexpr int kReadChunkBytes = 4096;
inline constexpr const char* kDefaultReleaseUrl = "https://plugins.orvane.audio/api/products/orvane/release";

struct ReleaseInfo {
    juce::String version;
    juce::String downloadUrl;
    juce::String notes;
    juce::String publishedAt;
    juce::String minimumVersion;
};

bool isReleaseVersion(const juce::String& text);
// -1, 0 or 1; both texts must pass isReleaseVersion (others count as 0.0.0).
int compareReleaseVersions(const juce::String& a, const juce::String& b);

// ORVANE_RELEASE_URL, trimmed, when set and not blank; else the default.
juce::String resolveReleaseUrl();

// One GET: true with the body (at most kMaxBodyBytes, as UTF-8) for status
// 0 or 200; false with error "network" (no stream) or "http <status>".
bool fetchReleaseText(const juce::String& url, juce::String& body, juce::String& error);

// True and out filled when body is an accepted manifest; out is left
// unchanged otherwise.
bool parseReleaseInfo(const juce::String& body, ReleaseInfo& out);

// The update answer as one-line JSON, keys in the page's order: ok, current,
// version, downloadUrl, notes, publishedAt, minimumVersion, error.
juce::String updateAnswerJson(bool ok, const ReleaseInfo& info, const juce::String& error);

// Fetch, parse and build the page's script (the thread body's work, without
// the delivery).
juce::String runUpdateCheck(const juce::String& url);

}  // namespace updatecheck
