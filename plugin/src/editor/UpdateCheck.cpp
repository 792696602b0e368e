/*
 * Fetches a release manifest, checks it field by field and turns the outcome into one script call
 * for the page. runUpdateCheck drives the sequence: fetchReleaseText supplies the text,
 * parseReleaseInfo admits or refuses it, and updateAnswerJson writes either result under the same
 * keys. Nothing is kept between calls, and a failure reaches the page as a short error text.
 */
#include "editor/UpdateCheck.h"

#include "patches/PatchJson.h"

#include <array>
#include <cstdlib>

namespace updatecheck {

// One pass that treats the terminating null as a last separator, so the final group gets the same
// non-empty test as the others. "1.2.3" ends with dots at 2 and passes; "1..2" fails at its second
// dot, where groupDigits is 0.
bool isReleaseVersion(const juce::String& text) {
    int groupDigits = 0;
    int dots = 0;
    for (auto p = text.getCharPointer();; ++p) {
        const juce::juce_wchar c = *p;
        if (c >= '0' && c <= '9') {
            // Nine digits keep a group below one billion, so the 64-bit conversion in
            // compareReleaseVersions cannot overflow.
            if (++groupDigits > 9) return false;
        } else if (c == '.' || c == 0) {
            if (groupDigits == 0) return false;
            if (c == 0) break;
            if (++dots > 2) return false;
            groupDigits = 0;
        } else {
            return false;
        }
    }
    return dots == 2;
}

// Numeric groups matter for "1.10.0" against "1.9.3": the first groups tie, then 10 against 9
// gives 1, where comparing the texts would give the opposite.
int compareReleaseVersions(const juce::String& a, const juce::String& b) {
    const auto groups = [](const juce::String& s) {
        std::array<long long, 3> g{};
        if (!isReleaseVersion(s)) return g;
        const auto parts = juce::StringArray::fromTokens(s, ".", "");
        for (int i = 0; i < 3; ++i) g[static_cast<size_t>(i)] = parts[i].getLargeIntValue();
        return g;
    };
    const auto ga = groups(a), gb = groups(b);
    for (size_t i = 0; i < 3; ++i)
        if (ga[i] != gb[i]) return ga[i] < gb[i] ? -1 : 1;
    return 0;
}

juce::String resolveReleaseUrl() {
    if (const char* env = std::getenv("ORVANE_RELEASE_URL")) {
        const auto url = juce::String::fromUTF8(env).trim();
        if (url.isNotEmpty()) return url;
    }
    return kDefaultReleaseUrl;
}

bool fetchReleaseText(const juce::String& url, juce::String& body, juce::String& error) {
    // Stays 0 when the stream reports no HTTP status, which is why 0 is accepted below.
    int status = 0;
    const auto options = juce::URL::InputStreamOptions(juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs(kConnectTimeoutMs)
                             .withNumRedirectsToFollow(kMaxRedirects)
                             .withExtraHeaders(juce::String("User-Agent: Orvane/") + kRunningVersion)
                             .withStatusCode(&status);
    const auto stream = juce::URL(url).createInputStream(options);
    if (stream == nullptr) {
        error = "network";
        return false;
    }
    if (status != 0 && status != 200) {
        error = "http " + juce::String(status);
        return false;
    }
    juce::MemoryBlock data;
    char chunk[kReadChunkBytes];
    while (static_cast<int>(data.getSize()) < kMaxBodyBytes) {
        // The last read shrinks to the room left: with 65000 bytes held, want is 536. A longer
        // body is cut at the limit, not refused here.
        const int want = juce::jmin(kReadChunkBytes, kMaxBodyBytes - static_cast<int>(data.getSize()));
        const int got = stream->read(chunk, want);
        if (got < 1) break;
        data.append(chunk, static_cast<size_t>(got));
    }
    body = juce::String::fromUTF8(static_cast<const char*>(data.getData()), static_cast<int>(data.getSize()));
    return true;
}

bool parseReleaseInfo(const juce::String& body, ReleaseInfo& out) {
    // The patch library's reader: it walks the text as the framework's parser
    // will (strings in double or single quotes alike) and refuses nesting that
    // would exhaust the update thread's stack, text that is not UTF-8 and
    // anything after the value, before that parser sees it.
    juce::var root;
    if (parseJsonBytes(body.toRawUTF8(), body.getNumBytesAsUTF8(), root).failed() || !root.isObject()) return false;
    const juce::var release = root.getProperty("release", {});
    if (!release.isObject()) return false;
    const juce::var version = release.getProperty("version", {});
    if (!version.isString() || !isReleaseVersion(version.toString())) return false;
    const juce::var address = release.getProperty("downloadUrl", {});
    if (!address.isString()) return false;
    const juce::String url = address.toString().trim();
    if (!url.startsWith("https://") || url.length() < 9) return false;

    // Optional fields: a missing one, or one that is not a string, becomes empty text and does not
    // refuse the manifest.
    const auto stringOrEmpty = [&release](const char* key) {
        const juce::var v = release.getProperty(key, {});
        return v.isString() ? v.toString() : juce::String();
    };
    ReleaseInfo info;
    info.version = version.toString();
    info.downloadUrl = url;
    info.notes = stringOrEmpty("notes");
    info.publishedAt = stringOrEmpty("publishedAt");
    const juce::String minimum = stringOrEmpty("minimumVersion");
    // A malformed minimum is dropped alone; the field stays empty and updateAnswerJson then writes
    // null.
    if (isReleaseVersion(minimum)) info.minimumVersion = minimum;
    out = info;
    return true;
}

juce::String updateAnswerJson(bool ok, const ReleaseInfo& info, const juce::String& error) {
    auto* answer = new juce::DynamicObject();
    // Owns the reference-counted object, so the raw pointer stays valid until the return and
    // nothing needs deleting.
    const juce::var keep(answer);
    answer->setProperty("ok", ok);
    answer->setProperty("current", kRunningVersion);
    answer->setProperty("version", ok ? info.version : juce::String());
    answer->setProperty("downloadUrl", ok ? info.downloadUrl : juce::String());
    answer->setProperty("notes", ok ? info.notes : juce::String());
    answer->setProperty("publishedAt", ok ? info.publishedAt : juce::String());
    // Null, not empty text, marks an absent minimum; error likewise is null on success.
    answer->setProperty("minimumVersion",
                        ok && info.minimumVersion.isNotEmpty() ? juce::var(info.minimumVersion) : juce::var());
    answer->setProperty("error", ok ? juce::var() : juce::var(error));
    return juce::JSON::toString(keep, true, 15);
}

juce::String runUpdateCheck(const juce::String& url) {
    juce::String body, error;
    ReleaseInfo info;
    bool ok = fetchReleaseText(url, body, error);
    // Parsing runs only after a successful fetch, so "parse" never replaces "network" or "http
    // 404".
    if (ok && !parseReleaseInfo(body, info)) {
        ok = false;
        error = "parse";
    }
    // The && chain makes the script do nothing while the page has not defined updateInfo.
    return "window.orvaneFromHost && window.orvaneFromHost.updateInfo && window.orvaneFromHost.updateInfo(" +
           updateAnswerJson(ok, info, error) + ");";
}

}  // namespace updatecheck
