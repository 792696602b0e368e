// The run loop a Linux VST3 host gives a plug-in's views (Linux::IRunLoop, asked for through the
// view's frame): the plug-in registers its file descriptors and timers, and the host's own event
// loop runs them, on the host's thread, one turn at each step(). One loop serves every view of
// the host, as a desktop host's one event loop does. It keeps no reference on the handlers (the
// plug-in unregisters them), and knows nothing of the framework, so that a host made with it
// drives a plug-in module as an outside program does.
#pragma once

#include <pluginterfaces/gui/iplugview.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace realeditor {

class HostRunLoop : public Steinberg::Linux::IRunLoop {
public:
    // One turn: waits up to `maxWaitMs` (less when a timer is due sooner) for one of the
    // plug-in's descriptors, then calls the handlers of those that are ready and the timers
    // that are due.
    void step(int maxWaitMs)
    {
        const auto now = Clock::now();
        auto wait = std::chrono::milliseconds(maxWaitMs);
        for (const auto& t : timers_)
            wait = std::min(wait, std::max(std::chrono::milliseconds(0),
                                           std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now)));
        std::vector<pollfd> fds;
        for (const auto& h : handlers_)
            fds.push_back({ h.fd, POLLIN, 0 });
        ::poll(fds.data(), fds.size(), static_cast<int>(wait.count()));
        for (const auto& p : fds) {
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                continue;
            // A handler may have gone (or moved) while an earlier one ran.
            const auto it = std::find_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.fd == p.fd; });
            if (it != handlers_.end())
                it->handler->onFDIsSet(p.fd);
        }
        const auto after = Clock::now();
        for (auto t : std::vector<Timer>(timers_))
            if (t.due <= after) {
                for (auto& kept : timers_)
                    if (kept.handler == t.handler)
                        kept.due = after + kept.interval;
                t.handler->onTimer();
            }
    }

    // The plug-in's descriptors and timers the loop runs now.
    std::size_t handlerCount() const { return handlers_.size(); }
    std::size_t timerCount() const { return timers_.size(); }

    Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                       Steinberg::Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;
        handlers_.push_back({ handler, fd });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override
    {
        handlers_.erase(std::remove_if(handlers_.begin(), handlers_.end(), [&](const Handler& h) { return h.handler == handler; }),
                        handlers_.end());
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API registerTimer(Steinberg::Linux::ITimerHandler* handler,
                                                Steinberg::Linux::TimerInterval ms) override
    {
        if (handler == nullptr)
            return Steinberg::kInvalidArgument;
        const auto interval = std::chrono::milliseconds(ms);
        timers_.push_back({ handler, interval, Clock::now() + interval });
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override
    {
        timers_.erase(std::remove_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.handler == handler; }),
                      timers_.end());
        return Steinberg::kResultTrue;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::IRunLoop_iid)
            || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown_iid)) {
            *obj = static_cast<Steinberg::Linux::IRunLoop*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    using Clock = std::chrono::steady_clock;
    struct Handler {
        Steinberg::Linux::IEventHandler* handler;
        Steinberg::Linux::FileDescriptor fd;
    };
    struct Timer {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        Clock::time_point due;
    };

    std::vector<Handler> handlers_;
    std::vector<Timer> timers_;
};

}  // namespace realeditor
