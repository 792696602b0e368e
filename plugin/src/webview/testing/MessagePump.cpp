#include "webview/testing/MessagePump.h"

namespace juce {
// The Linux message loop's single step; the framework declares it the same
// way where it drives the loop itself. false: wait for the next message.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}  // namespace juce

namespace orvane {

namespace {

// Ticks while a pump runs, so the blocking wait wakes now and then even when
// nothing else arrives and the deadline is seen.
class Waker final : public juce::Timer {
public:
    Waker() { startTimer(20); }
    ~Waker() override { stopTimer(); }
    void timerCallback() override {}
};

}  // namespace

bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs)
{
    const Waker waker;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (!done()) {
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            return false;
        // Deliver what is pending, else wait for the next message or X event
        // (the waker's tick at the latest).
        if (!juce::dispatchNextMessageOnSystemQueue(true) && !done())
            juce::dispatchNextMessageOnSystemQueue(false);
    }
    return true;
}

}  // namespace orvane
