// GuardedController: the plug-in's notices to the host held back while the
// host is inside one of its state calls, and the layer in front of the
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
// here. While a state call runs (StateCallScope: the controller's
// setComponentState and setState, and the component's setState in
// GuardedComponent), nothing reaches the host:
//  - restartComponent's flags are gathered, and setDirty's last state kept;
//  - an edit (beginEdit, performEdit, endEdit) made on the thread of the
//    state call is the load's own doing, not a player's: it is dropped, a
//    value it sent becoming a values-changed restart; one made on another
//    thread (a player turning a knob meanwhile) waits, in order;
//  - requestOpenEditor and group edits are refused (kResultFalse).
// Once no state call runs, what waited goes to the host on the message
// thread (posted when the last state call ends, so after the host's call
// has returned), ahead of any later notice; outside state calls every call
// goes through at once, as the framework made it.
//
// Every other interface of the controller (connection point, unit and MIDI
// mapping info, IEditController2 ...) is the framework's own, as are the
// factory's component and the handler's other interfaces.
#pragma once

#include <pluginterfaces/base/ipluginbase.h>

namespace wrapperguard {

// A host state call in progress, for its lifetime (any thread).
class StateCallScope {
public:
    StateCallScope();
    ~StateCallScope();
    StateCallScope(const StateCallScope&) = delete;
    StateCallScope& operator=(const StateCallScope&) = delete;
};

// The module's factory: the framework's (made by frameworkEntry on the first
// call and kept while the host holds the factory) behind this layer. Like a
// module entry point, it hands out one more reference to the same factory on
// each call.
Steinberg::IPluginFactory* guardedFactory(Steinberg::IPluginFactory* (*frameworkEntry)());

}  // namespace wrapperguard
