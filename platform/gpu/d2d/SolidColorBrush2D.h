/*
 * Keeps a colour and an opacity that setters replace and getters read back, with a reference to
 * the factory it was made with.
 */
#pragma once
// A 2-D brush of one colour, which may change between draws.

#include "platform/gpu/d2d/D2D1.h"

namespace gpu {

class SolidColorBrush2D final : public Object<ID2D1SolidColorBrush> {
public:
    SolidColorBrush2D(ID2D1Factory* owner, const D2D1_COLOR_F& colour, FLOAT opacity)
        : factory(owner), color(colour), brushOpacity(opacity)
    {
    }

    // The temporary ComPtr takes a reference and Detach passes it to the caller, who must release
    // it.
    void GetFactory(ID2D1Factory** out) override { *out = ComPtr<ID2D1Factory>(factory).Detach(); }
    void SetOpacity(FLOAT opacity) override { brushOpacity = opacity; }
    FLOAT GetOpacity() override { return brushOpacity; }
    void SetColor(const D2D1_COLOR_F* colour) override
    {
        if (colour)
            color = *colour;
    }
    D2D1_COLOR_F GetColor() override { return color; }

private:
    ComPtr<ID2D1Factory> factory;
    D2D1_COLOR_F color;
    FLOAT brushOpacity;
};

} // namespace gpu
