#pragma once

// One parameter change a test host hands the plug-in with the next block, at
// the sample offset given (the block's start unless said; a host may give any
// offset, even one outside the block), nothing allocated to make it; or none.

#include <pluginterfaces/vst/ivstparameterchanges.h>

class OneChange final : public Steinberg::Vst::IParameterChanges, public Steinberg::Vst::IParamValueQueue {
public:
    void set(Steinberg::Vst::ParamID id, double value, Steinberg::int32 sampleOffset = 0) {
        id_ = id;
        value_ = value;
        offset_ = sampleOffset;
        pending_ = true;
    }
    void clear() { pending_ = false; }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    Steinberg::int32 PLUGIN_API getParameterCount() override { return pending_ ? 1 : 0; }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override {
        return pending_ && index == 0 ? this : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32& index) override {
        index = 0;
        return nullptr;
    }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return id_; }
    Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                           Steinberg::Vst::ParamValue& value) override {
        if (index != 0) return Steinberg::kResultFalse;
        sampleOffset = offset_;
        value = value_;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                           Steinberg::int32& index) override {
        index = 0;
        return Steinberg::kResultFalse;
    }

private:
    Steinberg::Vst::ParamID id_ = 0;
    double value_ = 0.0;
    Steinberg::int32 offset_ = 0;
    bool pending_ = false;
};
