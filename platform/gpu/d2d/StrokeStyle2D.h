/*
 * Holds a stroke's properties in one copy taken at construction and answers each query from it;
 * there is no setter, so a style cannot change between the draws that share it.
 */
#pragma once
// A 2-D stroke style: caps, join and dash of the lines drawn with it.

#include "platform/gpu/d2d/D2D1.h"

namespace gpu {

class StrokeStyle2D final : public Object<ID2D1StrokeStyle> {
public:
    StrokeStyle2D(ID2D1Factory* owner, const D2D1_STROKE_STYLE_PROPERTIES& properties)
        : factory(owner), props(properties)
    {
    }

    // Hands out a new reference, which the caller must release.
    void GetFactory(ID2D1Factory** out) override { *out = ComPtr<ID2D1Factory>(factory).Detach(); }
    D2D1_CAP_STYLE GetStartCap() override { return props.startCap; }
    D2D1_CAP_STYLE GetEndCap() override { return props.endCap; }
    D2D1_CAP_STYLE GetDashCap() override { return props.dashCap; }
    FLOAT GetMiterLimit() override { return props.miterLimit; }
    D2D1_LINE_JOIN GetLineJoin() override { return props.lineJoin; }
    FLOAT GetDashOffset() override { return props.dashOffset; }
    D2D1_DASH_STYLE GetDashStyle() override { return props.dashStyle; }

    // The reference is good only while this object lives.
    const D2D1_STROKE_STYLE_PROPERTIES& Properties() const { return props; }

private:
    ComPtr<ID2D1Factory> factory;
    D2D1_STROKE_STYLE_PROPERTIES props;
};

} // namespace gpu
