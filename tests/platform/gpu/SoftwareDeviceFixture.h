/*
 * Gives a test a software D3D11 device and a colour target, and turns what was drawn or uploaded
 * back into pixels it can compare. MakeTarget makes the device if there is none yet, then creates
 * the target and binds it with its viewport. Clear and ReadBack work on that target, so MakeTarget
 * has to come first; MakeTexture and MakeConstantBuffer need just the device. The device, context,
 * target and its size are shared state that these methods hand to one another.
 */
#pragma once
// A software device with a render target of its own size, and read-back of what was drawn.

#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/com/FaultInjection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

class SoftwareDeviceFixture : public testing::Test {
protected:
    using Pixel = std::array<uint8_t, 4>;

    // Injected faults are set through free functions, not through this object, so one that a test
    // leaves unused could fail a later test in the same process. A derived class that overrides
    // TearDown has to call this one.
    void TearDown() override { gpu::ClearFaults(); }

    void MakeDevice()
    {
        // ASSERT_EQ leaves only this function, so after a failure the calling test still runs on,
        // with `device` empty.
        ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION,
                                    &device, nullptr, &context),
                  S_OK);
    }

    // A width x height render target, bound with a viewport covering it.
    void MakeTarget(UINT width, UINT height)
    {
        // A device the test has already made is kept, and a second call changes the target without
        // changing the device.
        if (!device)
            MakeDevice();
        targetWidth = width;
        targetHeight = height;
        const D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_RENDER_TARGET | D3D11_BIND_SHADER_RESOURCE, 0, 0};
        ASSERT_EQ(device->CreateTexture2D(&desc, nullptr, &target), S_OK);
        ASSERT_EQ(device->CreateRenderTargetView(target.Get(), nullptr, &targetView), S_OK);
        ID3D11RenderTargetView* views[] = {targetView.Get()};
        context->OMSetRenderTargets(1, views, nullptr);
        const D3D11_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
        context->RSSetViewports(1, &viewport);
        context->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    }

    // A shader-resource texture holding `pixels` (R, G, B, A, row after row).
    gpu::ComPtr<ID3D11ShaderResourceView> MakeTexture(UINT width, UINT height, const std::vector<uint8_t>& pixels)
    {
        const D3D11_TEXTURE2D_DESC desc{width, height, 1, 1, DXGI_FORMAT_R8G8B8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT,
                                        D3D11_BIND_SHADER_RESOURCE, 0, 0};
        gpu::ComPtr<ID3D11Texture2D> texture;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &texture), S_OK);
        // The upload covers the whole texture, so `pixels` must hold at least width * height * 4
        // bytes.
        context->UpdateSubresource(texture.Get(), 0, nullptr, pixels.data(), width * 4, width * height * 4);
        gpu::ComPtr<ID3D11ShaderResourceView> view;
        EXPECT_EQ(device->CreateShaderResourceView(texture.Get(), nullptr, &view), S_OK);
        return view;
    }

    // Direct3D 11 wants `size` to be a multiple of 16 for a constant buffer. The upload reads
    // `size` bytes from `data`; a buffer has no rows, hence the zero pitches.
    gpu::ComPtr<ID3D11Buffer> MakeConstantBuffer(const void* data, UINT size)
    {
        const D3D11_BUFFER_DESC desc{size, D3D11_USAGE_DEFAULT, D3D11_BIND_CONSTANT_BUFFER, 0, 0, 0};
        gpu::ComPtr<ID3D11Buffer> buffer;
        EXPECT_EQ(device->CreateBuffer(&desc, nullptr, &buffer), S_OK);
        context->UpdateSubresource(buffer.Get(), 0, nullptr, data, 0, 0);
        return buffer;
    }

    void Clear(float r, float g, float b, float a)
    {
        const float colour[4] = {r, g, b, a};
        context->ClearRenderTargetView(targetView.Get(), colour);
    }

    // The target through a staging copy, honouring the mapped row pitch.
    std::vector<Pixel> ReadBack()
    {
        D3D11_TEXTURE2D_DESC desc;
        target->GetDesc(&desc);
        // The target has default usage and no CPU access, so it can't be mapped itself. A staging
        // texture may not have bind flags, which is why those copied from the target are cleared.
        desc.Usage = D3D11_USAGE_STAGING;
        desc.BindFlags = 0;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
        gpu::ComPtr<ID3D11Texture2D> staging;
        EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &staging), S_OK);
        context->CopyResource(staging.Get(), target.Get());
        D3D11_MAPPED_SUBRESOURCE mapped{};
        EXPECT_EQ(context->Map(staging.Get(), 0, D3D11_MAP_READ, 0, &mapped), S_OK);
        // The result is packed without padding: pixel (1, 2) of a target 4 wide is at index 2 * 4
        // + 1 = 9.
        std::vector<Pixel> pixels(std::size_t(targetWidth) * targetHeight);
        for (UINT y = 0; y < targetHeight; ++y)
            std::memcpy(&pixels[y * targetWidth], static_cast<uint8_t*>(mapped.pData) + y * mapped.RowPitch,
                        targetWidth * 4);
        context->Unmap(staging.Get(), 0);
        return pixels;
    }

    gpu::ComPtr<ID3D11Device> device;
    gpu::ComPtr<ID3D11DeviceContext> context;
    gpu::ComPtr<ID3D11Texture2D> target;
    gpu::ComPtr<ID3D11RenderTargetView> targetView;
    UINT targetWidth = 0;
    UINT targetHeight = 0;
};
