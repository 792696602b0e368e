// ProbeReaper: reaps the desktop probes the framework starts and then stops waiting for.
//
// When the framework first looks at the screens and the desktop's theme (as its desktop
// object is made, before the first window), it asks the desktop's settings through child
// programs (gsettings, and dconf where installed) and waits 200 ms for each answer. A probe
// that answers later (a busy machine, a slow settings service) is given up on: its process
// object is destroyed without waiting for it, and once it exits it stays a defunct child of
// this process for the process's life. Every editor adopts, as it opens, this process's
// children that run one of those programs, and waits for each (a message-thread timer, only
// while one is left): a probe that has exited is reaped at once, one still running as soon
// as it exits. Other children are never touched, so no exit status another part of the
// process (or a host) waits for is taken from it. A probe still running when the editor
// closes is adopted again by the next editor.
//
// Message thread only.
#pragma once

#include <juce_events/juce_events.h>

#include <vector>

class ProbeReaper : private juce::Timer {
public:
    static constexpr int kPollIntervalMs = 100;

    ProbeReaper() = default;
    ~ProbeReaper() override;

    // Adopts this process's probe children not adopted yet; reaps those that have exited.
    void adoptProbes();

    // The probes adopted and not reaped yet.
    int waiting() const noexcept { return static_cast<int>(probes_.size()); }

    // Whether a program of that name (a process's command name) is one of the probes.
    static bool isProbe(const juce::String& command);

private:
    void timerCallback() override;
    // Reaps what has exited; keeps polling while a probe runs.
    void reapExited();

    std::vector<int> probes_;

    JUCE_DECLARE_NON_COPYABLE(ProbeReaper)
};
