#pragma once

// The event list a test host hands the plug-in with one block: a fixed number
// of slots filled before the block, so that making it allocates nothing.

#include <pluginterfaces/vst/ivstevents.h>

#include <array>
#include <cstddef>

template <size_t Capacity>
class FixedEventList final : public Steinberg::Vst::IEventList {
public:
    void clear() { count_ = 0; }

    void noteOn(Steinberg::int32 offset, Steinberg::int16 pitch) {
        Steinberg::Vst::Event* e = next(offset, Steinberg::Vst::Event::kNoteOnEvent);
        if (e == nullptr) return;
        e->noteOn.pitch = pitch;
        e->noteOn.velocity = 0.8f;
        e->noteOn.noteId = -1;
    }

    void noteOff(Steinberg::int32 offset, Steinberg::int16 pitch) {
        Steinberg::Vst::Event* e = next(offset, Steinberg::Vst::Event::kNoteOffEvent);
        if (e == nullptr) return;
        e->noteOff.pitch = pitch;
        e->noteOff.noteId = -1;
    }

    // A system-exclusive data event whose size the host states.
    void data(Steinberg::int32 offset, Steinberg::uint32 size, const Steinberg::uint8* bytes) {
        Steinberg::Vst::Event* e = next(offset, Steinberg::Vst::Event::kDataEvent);
        if (e == nullptr) return;
        e->data.type = Steinberg::Vst::DataEvent::kMidiSysEx;
        e->data.size = size;
        e->data.bytes = bytes;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::int32 PLUGIN_API getEventCount() override { return count_; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override {
        if (index < 0 || index >= count_) return Steinberg::kResultFalse;
        e = events_[static_cast<size_t>(index)];
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event&) override { return Steinberg::kResultFalse; }

private:
    // The next free slot, cleared and typed; none once the list is full.
    Steinberg::Vst::Event* next(Steinberg::int32 offset, Steinberg::uint16 type) {
        if (count_ >= static_cast<Steinberg::int32>(Capacity)) return nullptr;
        Steinberg::Vst::Event& e = events_[static_cast<size_t>(count_++)];
        e = {};
        e.type = type;
        e.sampleOffset = offset;
        return &e;
    }

    std::array<Steinberg::Vst::Event, Capacity> events_{};
    Steinberg::int32 count_ = 0;
};
