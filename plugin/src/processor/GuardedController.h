// GuardedController: the plug-in's notices to the host held back while the
// host loads a state, and the layer in front of the
// framework's VST3 factory and edit controller that does it.
//
// A host may hold a lock of its own around the state calls it makes (a
// project or preset load: the component's setState, then the controller's
// setComponentState) and take the same lock when the plug-in calls it back.
// The framework's controller calls the host from inside setComponentState
// (restartComponent, to say the values changed), and its restarts, edits and
// the dirty flag may reach the host during a state call from the message
// thread as well: a host that holds its lock waits for itself for good.
//
// So the plug-in's module entry point (PluginEntry.cpp) hands the host this
// layer's factory, which is the framework's except that each edit
// controller it makes is wrapped: the host's calls reach the framework's
// controller as they came, and the component handler the host gives it is
// wrapped too, so that every call the controller makes of the host passes
// here. While the host loads a state, nothing reaches the host, from any
// thread. A load runs while one of its state calls is inside the plug-in
// (StateCallScope: the controller's setComponentState and setState, and the
// component's setState in GuardedComponent), and also from a component's
// setState until the controller's setComponentState that a host makes next:
// a host holds its lock across both, and the plug-in's message thread, a
// thread of its own when the host gave no run loop, would otherwise reach
// it in between (with a restart held by the first call, or the latency of a
// block the host played meanwhile). A host that leaves the controller's call
// out has ended its load once it calls the controller otherwise. While a
// load runs:
//  - restartComponent's flags are gathered;
//  - an edit (beginEdit, performEdit, endEdit) and the dirty flag, on any
//    thread, are the load's doing (the framework's controller, or the editor,
//    following the loaded values), not a player's: a load is no edit, and a
//    host hearing one would mark its preset modified. They are dropped, a
//    value an edit sent becoming a values-changed restart, except the end of
//    a gesture whose beginning the host heard, which waits;
//  - requestOpenEditor and group edits are refused (kResultFalse).
// Once the load is over, what waited goes to the host on the
// message thread (posted when the load ends, so after the host's call has
// returned), ahead of any later notice; outside loads every call goes
// through at once, as the framework made it. A controller's setState after
// its setComponentState is a load of its own: a host that makes it from the
// plug-in's message thread (as one that gave a run loop does) hears nothing
// in between, since the delivery is posted there.
//
// The controller's setComponentState answers kResultOk when the framework's
// controller copied its processor's values (it holds its parameters), where
// the framework answers its base class's kNotImplemented whatever it did: a
// host reads the values back inside its load only when the controller says
// it took the state (Ardour), and a value it first learns from the notice
// after the load reads to it as a player's change.
//
// Every other interface of the controller (connection point, unit and MIDI
// mapping info, IEditController2 ...) is the framework's own, as are the
// factory's component and the handler's other interfaces.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

namespace wrapperguard {

// The host's state calls.
enum class StateCall { componentSetState, controllerSetComponentState, controllerSetState };

// A host state call in progress, for its lifetime (any thread).
class StateCallScope {
public:
    explicit StateCallScope(StateCall call);
    ~StateCallScope();
    StateCallScope(const StateCallScope&) = delete;
    StateCallScope& operator=(const StateCallScope&) = delete;

private:
    StateCall call_;
};

// The module's factory: the framework's (made by frameworkEntry on the first
// call and kept while the host holds the factory) behind this layer. Like a
// module entry point, it hands out one more reference to the same factory on
// each call.
Steinberg::IPluginFactory* guardedFactory(Steinberg::IPluginFactory* (*frameworkEntry)());

}  // namespace wrapperguard
