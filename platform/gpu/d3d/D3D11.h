/*
 * Declares the constants, descriptor structs and abstract interfaces through which drawing code
 * talks to the device. A caller obtains a device and its immediate context from D3D11CreateDevice,
 * fills in descriptors and has the device create resources, shaders and states from them. Textures
 * are bound through views, buffers directly. The context keeps what has been bound, and a draw
 * uses the bindings in force at that moment, so the set calls must come before it.
 */
#pragma once
// The 3-D device the graphics code draws with: a software device with the conventions of
// the hardware it stands in for (pixel centres at +0.5, top-left fill rule, clip-space y up,
// culling by winding, bilinear CLAMP sampling, float to 8-bit unorm with rounding). Only
// what the application uses is declared.
//
// Shaders are C++ programs compiled into the application. Where a creating call takes
// shader bytecode, it takes a gpu::ShaderProgram (ShaderProgram.h) and its size:
//     device->CreateVertexShader(&DefaultVertexProgram, sizeof(DefaultVertexProgram), nullptr, &shader);
//
// Work is finished when a call returns (a draw has drawn), so Flush has nothing to wait for
// and Map never waits. Render targets and textures are R8G8B8A8_UNORM.
//
// Every method that can fail asks gpu::TakeFault (FaultInjection.h) on entry under the name
// "Interface::Method", for example "ID3D11Device::CreateTexture2D",
// "ID3D11DeviceContext::Map", "ID3D11Device::QueryInterface"; the free function uses
// "D3D11CreateDevice". An injected success code other than S_OK makes a creating call
// succeed without producing its object (the "returned null" paths of the callers).

#include "platform/gpu/com/Com.h"
#include "platform/gpu/dxgi/DXGI.h"

using LPCSTR = const char*;

// ---- Device creation ---------------------------------------------------------------------
enum D3D_DRIVER_TYPE : int32_t {
    D3D_DRIVER_TYPE_UNKNOWN = 0,
    D3D_DRIVER_TYPE_HARDWARE = 1,
    D3D_DRIVER_TYPE_REFERENCE = 2,
    D3D_DRIVER_TYPE_NULL = 3,
    D3D_DRIVER_TYPE_SOFTWARE = 4,
    D3D_DRIVER_TYPE_WARP = 5,
};

// The major version is in the top hexadecimal digit of the four and the minor in the next, so
// 0xB100 is 11.1. Later levels have larger values, which lets code test for a minimum with >=.
enum D3D_FEATURE_LEVEL : int32_t {
    D3D_FEATURE_LEVEL_9_1 = 0x9100,
    D3D_FEATURE_LEVEL_9_2 = 0x9200,
    D3D_FEATURE_LEVEL_9_3 = 0x9300,
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
};

// The creation flags are single bits, to be joined with | in the flags argument of
// D3D11CreateDevice.
constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1;
constexpr UINT D3D11_CREATE_DEVICE_DEBUG = 0x2;
// Direct3D asks for this flag when Direct2D is to draw on the device's surfaces.
constexpr UINT D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
constexpr UINT D3D11_SDK_VERSION = 7;

// The largest width or height of a 2-D texture; an image beyond it cannot be shown.
constexpr UINT D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION = 16384;

// ---- Resources ---------------------------------------------------------------------------
enum D3D11_USAGE : int32_t {
    // The usage decides which CPU access flags a description may carry. For buffers, DEFAULT and
    // IMMUTABLE take none, DYNAMIC takes exactly WRITE, and STAGING needs at least one and no bind
    // flag (see DescriptionValid in Buffer.cpp).
    D3D11_USAGE_DEFAULT = 0,
    D3D11_USAGE_IMMUTABLE = 1,
    D3D11_USAGE_DYNAMIC = 2,
    D3D11_USAGE_STAGING = 3,
};

// Single bits, joined with | in BindFlags; a texture that is drawn to and later sampled has 0x20 |
// 0x8 = 0x28. Joining two enumerators gives an integer, which is why the descriptors hold a UINT
// and not this type.
enum D3D11_BIND_FLAG : int32_t {
    D3D11_BIND_VERTEX_BUFFER = 0x1,
    D3D11_BIND_INDEX_BUFFER = 0x2,
    D3D11_BIND_CONSTANT_BUFFER = 0x4,
    D3D11_BIND_SHADER_RESOURCE = 0x8,
    D3D11_BIND_RENDER_TARGET = 0x20,
    D3D11_BIND_DEPTH_STENCIL = 0x40,
};

// Also single bits: a staging resource that is both read and written has 0x30000.
enum D3D11_CPU_ACCESS_FLAG : int32_t {
    D3D11_CPU_ACCESS_WRITE = 0x10000,
    D3D11_CPU_ACCESS_READ = 0x20000,
};

enum D3D11_RESOURCE_DIMENSION : int32_t {
    D3D11_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D11_RESOURCE_DIMENSION_BUFFER = 1,
    D3D11_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D11_RESOURCE_DIMENSION_TEXTURE2D = 3,
};

// ByteWidth is the whole size in bytes, not the size of one element: four vertices of 20 bytes
// need 80.
struct D3D11_BUFFER_DESC {
    UINT ByteWidth;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
    UINT StructureByteStride;
};

// MipLevels and ArraySize count levels and slices, so a plain image has 1 in both. In Direct3D a
// MipLevels of 0 asks for the full chain down to 1 x 1.
struct D3D11_TEXTURE2D_DESC {
    UINT Width;
    UINT Height;
    UINT MipLevels;
    UINT ArraySize;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    D3D11_USAGE Usage;
    UINT BindFlags;
    UINT CPUAccessFlags;
    UINT MiscFlags;
};

// Points at the caller's memory, which must stay valid during the creating call. For a texture,
// SysMemPitch is the distance in bytes between the starts of two rows; a buffer has no rows and
// does not use it.
struct D3D11_SUBRESOURCE_DATA {
    const void* pSysMem;
    UINT SysMemPitch;
    UINT SysMemSlicePitch;
};

// Row y starts at pData + y x RowPitch. Rows may be padded, so step by RowPitch and not by width x
// 4: at 100 pixels and a pitch of 512, row 3 starts at byte 1536 and not at 1200. The pointer is
// good only until Unmap.
struct D3D11_MAPPED_SUBRESOURCE {
    void* pData;
    UINT RowPitch;
    UINT DepthPitch;
};

// Left, top and front are inside the box; right, bottom and back are just outside. Left 10 and
// right 14 cover the four columns 10 to 13, and a region of a 2-D texture has front 0 and back 1.
struct D3D11_BOX {
    UINT left;
    UINT top;
    UINT front;
    UINT right;
    UINT bottom;
    UINT back;
};

// One mode is chosen per Map call. WRITE_DISCARD gives up the old contents, so the caller must
// write everything a later draw will read. WRITE_NO_OVERWRITE is a promise to leave alone the
// parts that earlier draws use.
enum D3D11_MAP : int32_t {
    D3D11_MAP_READ = 1,
    D3D11_MAP_WRITE = 2,
    D3D11_MAP_READ_WRITE = 3,
    D3D11_MAP_WRITE_DISCARD = 4,
    D3D11_MAP_WRITE_NO_OVERWRITE = 5,
};

// Has no effect on timing here, since Map never waits.
constexpr UINT D3D11_MAP_FLAG_DO_NOT_WAIT = 0x100000;

// ---- Views -------------------------------------------------------------------------------
enum D3D11_SRV_DIMENSION : int32_t {
    D3D11_SRV_DIMENSION_UNKNOWN = 0,
    D3D11_SRV_DIMENSION_BUFFER = 1,
    D3D11_SRV_DIMENSION_TEXTURE1D = 2,
    D3D11_SRV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_SRV_DIMENSION_TEXTURE2D = 4,
};

enum D3D11_RTV_DIMENSION : int32_t {
    D3D11_RTV_DIMENSION_UNKNOWN = 0,
    D3D11_RTV_DIMENSION_BUFFER = 1,
    D3D11_RTV_DIMENSION_TEXTURE1D = 2,
    D3D11_RTV_DIMENSION_TEXTURE1DARRAY = 3,
    D3D11_RTV_DIMENSION_TEXTURE2D = 4,
};

// MostDetailedMip is the index of the first level the shader can see, and MipLevels counts from
// there. In Direct3D a count of -1, stored as the largest UINT, means all remaining levels.
struct D3D11_TEX2D_SRV {
    UINT MostDetailedMip;
    UINT MipLevels;
};

// ViewDimension says which member of the union is in use, so it must be set to TEXTURE2D when
// Texture2D is filled in.
struct D3D11_SHADER_RESOURCE_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_SRV_DIMENSION ViewDimension;
    union {
        D3D11_TEX2D_SRV Texture2D;
    };
};

struct D3D11_TEX2D_RTV {
    UINT MipSlice;
};

// As with the shader resource view, ViewDimension must match the union member. A target view
// selects one mip level, not a range.
struct D3D11_RENDER_TARGET_VIEW_DESC {
    DXGI_FORMAT Format;
    D3D11_RTV_DIMENSION ViewDimension;
    union {
        D3D11_TEX2D_RTV Texture2D;
    };
};

// ---- Input assembler ---------------------------------------------------------------------
enum D3D11_INPUT_CLASSIFICATION : int32_t {
    D3D11_INPUT_PER_VERTEX_DATA = 0,
    D3D11_INPUT_PER_INSTANCE_DATA = 1,
};

// Used as AlignedByteOffset, it places an element straight after the previous one in the same
// slot, with alignment where needed. After a position of two floats at offset 0, the next element
// lands at 8.
constexpr UINT D3D11_APPEND_ALIGNED_ELEMENT = 0xFFFFFFFF;

// SemanticName and SemanticIndex together match an element to a shader input, so TEXCOORD with
// index 1 is a different input from index 0. AlignedByteOffset counts from the start of a vertex.
// InstanceDataStepRate is 0 for per-vertex data.
struct D3D11_INPUT_ELEMENT_DESC {
    LPCSTR SemanticName;
    UINT SemanticIndex;
    DXGI_FORMAT Format;
    UINT InputSlot;
    UINT AlignedByteOffset;
    D3D11_INPUT_CLASSIFICATION InputSlotClass;
    UINT InstanceDataStepRate;
};

// The topology decides how the vertices of a draw are grouped. Six vertices make two separate
// triangles as a list, but four as a strip, where each vertex after the second adds one.
enum D3D11_PRIMITIVE_TOPOLOGY : int32_t {
    D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D11_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D11_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
};
using D3D_PRIMITIVE_TOPOLOGY = D3D11_PRIMITIVE_TOPOLOGY;
// The alias above renames only the type; its enumerators keep their D3D11 names, so this spelling
// needs a constant of its own.
constexpr D3D11_PRIMITIVE_TOPOLOGY D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST = D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST;

// ---- States ------------------------------------------------------------------------------
enum D3D11_FILTER : int32_t {
    // Direct3D gives minification, magnification and mip selection a bit each (0x10, 0x4 and 0x1).
    // All three set to linear make 0x15, and none set means point sampling throughout.
    D3D11_FILTER_MIN_MAG_MIP_POINT = 0,
    D3D11_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
};

// Says what a coordinate outside 0 to 1 reads. At u = 1.25, WRAP reads at 0.25, MIRROR at 0.75,
// CLAMP the edge texel and BORDER the sampler's BorderColor. No mode has the value 0, so a zeroed
// descriptor must have its address modes filled in.
enum D3D11_TEXTURE_ADDRESS_MODE : int32_t {
    D3D11_TEXTURE_ADDRESS_WRAP = 1,
    D3D11_TEXTURE_ADDRESS_MIRROR = 2,
    D3D11_TEXTURE_ADDRESS_CLAMP = 3,
    D3D11_TEXTURE_ADDRESS_BORDER = 4,
};

// The new value stands on the left: LESS passes when it is smaller than the stored one. Less 1,
// the values are bit sets of less (1), equal (2) and greater (4); LESS_EQUAL is 4 - 1 = 3 = 1 | 2.
enum D3D11_COMPARISON_FUNC : int32_t {
    D3D11_COMPARISON_NEVER = 1,
    D3D11_COMPARISON_LESS = 2,
    D3D11_COMPARISON_EQUAL = 3,
    D3D11_COMPARISON_LESS_EQUAL = 4,
    D3D11_COMPARISON_GREATER = 5,
    D3D11_COMPARISON_NOT_EQUAL = 6,
    D3D11_COMPARISON_GREATER_EQUAL = 7,
    D3D11_COMPARISON_ALWAYS = 8,
};

// The largest finite float. As MaxLOD it leaves the mip level without an upper bound.
constexpr FLOAT D3D11_FLOAT32_MAX = 3.402823466e+38f;

// MinLOD and MaxLOD bound the mip level that is chosen. BorderColor matters only with BORDER
// addressing, and ComparisonFunc only with comparison filters.
struct D3D11_SAMPLER_DESC {
    D3D11_FILTER Filter;
    D3D11_TEXTURE_ADDRESS_MODE AddressU;
    D3D11_TEXTURE_ADDRESS_MODE AddressV;
    D3D11_TEXTURE_ADDRESS_MODE AddressW;
    FLOAT MipLODBias;
    UINT MaxAnisotropy;
    D3D11_COMPARISON_FUNC ComparisonFunc;
    FLOAT BorderColor[4];
    FLOAT MinLOD;
    FLOAT MaxLOD;
};

enum D3D11_FILL_MODE : int32_t {
    D3D11_FILL_WIREFRAME = 2,
    D3D11_FILL_SOLID = 3,
};

// Names the side that is dropped, not the one that is kept. Which side is the front follows from
// FrontCounterClockwise in the rasterizer description.
enum D3D11_CULL_MODE : int32_t {
    D3D11_CULL_NONE = 1,
    D3D11_CULL_FRONT = 2,
    D3D11_CULL_BACK = 3,
};

// With FrontCounterClockwise false, triangles that run clockwise on the target are front faces.
// Mirroring a drawing along one axis reverses the winding, so with culling on it makes the visible
// side vanish. Fill and cull modes have no 0 value and must be set even in a zeroed descriptor.
struct D3D11_RASTERIZER_DESC {
    D3D11_FILL_MODE FillMode;
    D3D11_CULL_MODE CullMode;
    BOOL FrontCounterClockwise;
    INT DepthBias;
    FLOAT DepthBiasClamp;
    FLOAT SlopeScaledDepthBias;
    BOOL DepthClipEnable;
    BOOL ScissorEnable;
    BOOL MultisampleEnable;
    BOOL AntialiasedLineEnable;
};

enum D3D11_DEPTH_WRITE_MASK : int32_t {
    D3D11_DEPTH_WRITE_MASK_ZERO = 0,
    D3D11_DEPTH_WRITE_MASK_ALL = 1,
};

// The SAT forms stop at the ends of the range and the plain ones wrap: from 255, INCR_SAT stays at
// 255 while INCR goes to 0.
enum D3D11_STENCIL_OP : int32_t {
    D3D11_STENCIL_OP_KEEP = 1,
    D3D11_STENCIL_OP_ZERO = 2,
    D3D11_STENCIL_OP_REPLACE = 3,
    D3D11_STENCIL_OP_INCR_SAT = 4,
    D3D11_STENCIL_OP_DECR_SAT = 5,
    D3D11_STENCIL_OP_INVERT = 6,
    D3D11_STENCIL_OP_INCR = 7,
    D3D11_STENCIL_OP_DECR = 8,
};

// All eight stencil bits take part in reading, and below in writing.
constexpr UINT8 D3D11_DEFAULT_STENCIL_READ_MASK = 0xFF;
constexpr UINT8 D3D11_DEFAULT_STENCIL_WRITE_MASK = 0xFF;

// The three operations cover the outcomes of the tests: stencil failed, stencil passed but depth
// failed, and both passed.
struct D3D11_DEPTH_STENCILOP_DESC {
    D3D11_STENCIL_OP StencilFailOp;
    D3D11_STENCIL_OP StencilDepthFailOp;
    D3D11_STENCIL_OP StencilPassOp;
    D3D11_COMPARISON_FUNC StencilFunc;
};

// The face descriptions count only while StencilEnable is true, and the depth function only while
// DepthEnable is.
struct D3D11_DEPTH_STENCIL_DESC {
    BOOL DepthEnable;
    D3D11_DEPTH_WRITE_MASK DepthWriteMask;
    D3D11_COMPARISON_FUNC DepthFunc;
    BOOL StencilEnable;
    UINT8 StencilReadMask;
    UINT8 StencilWriteMask;
    D3D11_DEPTH_STENCILOP_DESC FrontFace;
    D3D11_DEPTH_STENCILOP_DESC BackFace;
};

// Maps clip space to pixels, with y turned over: x = TopLeftX + (cx + 1) / 2 x Width and y =
// TopLeftY + (1 - cy) / 2 x Height. In a viewport of 800 x 600 at the origin, (-1, 1) falls on (0,
// 0) and (0, 0) on (400, 300).
struct D3D11_VIEWPORT {
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

// ---- Interfaces --------------------------------------------------------------------------
struct ID3D11Device;

// The first macro argument repeats the base class, here and in the interfaces below; when a base
// changes, both must change together.
struct ID3D11DeviceChild : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x1841E5C8, 0x16B0, 0x489B, 0xBC, 0xC8, 0x44, 0xCF, 0xB0, 0xD5, 0xDE, 0xAE)
    virtual void GetDevice(ID3D11Device** device) = 0;
};

struct ID3D11Resource : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xDC8E63F3, 0xD12B, 0x4952, 0xB4, 0x7B, 0x5E, 0x45, 0x02, 0x6A, 0x86, 0x2D)
    virtual void GetType(D3D11_RESOURCE_DIMENSION* dimension) = 0;
};

struct ID3D11Buffer : ID3D11Resource {
    FOTOWELD_INTERFACE_ID(ID3D11Resource, 0x48570B85, 0xD1EE, 0x4FCD, 0xA2, 0x50, 0xEB, 0x35, 0x07, 0x22, 0xB0, 0x37)
    virtual void GetDesc(D3D11_BUFFER_DESC* desc) = 0;
};

struct ID3D11Texture2D : ID3D11Resource {
    FOTOWELD_INTERFACE_ID(ID3D11Resource, 0x6F15AAF2, 0xD208, 0x4E89, 0x9A, 0xB4, 0x48, 0x95, 0x35, 0xD3, 0x4F, 0x9C)
    virtual void GetDesc(D3D11_TEXTURE2D_DESC* desc) = 0;
};

// A view stands between a resource and a binding point, so one texture can be drawn to through one
// view and sampled through another.
struct ID3D11View : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0x839D1216, 0xBB2E, 0x412B, 0xB7, 0xF4, 0xA9, 0xDB, 0xEB, 0xE0, 0x8E, 0xD1)
    virtual void GetResource(ID3D11Resource** resource) = 0;
};

struct ID3D11ShaderResourceView : ID3D11View {
    FOTOWELD_INTERFACE_ID(ID3D11View, 0xB0E06FE0, 0x8192, 0x4E1A, 0xB1, 0xCA, 0x36, 0xD7, 0x41, 0x47, 0x10, 0xB2)
    virtual void GetDesc(D3D11_SHADER_RESOURCE_VIEW_DESC* desc) = 0;
};

struct ID3D11RenderTargetView : ID3D11View {
    FOTOWELD_INTERFACE_ID(ID3D11View, 0xDFDBA067, 0x0B8D, 0x4865, 0x87, 0x5B, 0xD7, 0xB4, 0x51, 0x6C, 0xC1, 0x64)
    virtual void GetDesc(D3D11_RENDER_TARGET_VIEW_DESC* desc) = 0;
};

struct ID3D11DepthStencilView : ID3D11View {
    FOTOWELD_INTERFACE_ID(ID3D11View, 0x9FDAC92A, 0x1876, 0x48C3, 0xAF, 0xAD, 0x25, 0xB9, 0x4F, 0x84, 0xA9, 0xB6)
};

struct ID3D11VertexShader : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0x3B301D64, 0xD678, 0x4289, 0x88, 0x97, 0x22, 0xF8, 0x92, 0x8B, 0x72, 0xF3)
};

struct ID3D11PixelShader : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xEA82E40D, 0x51DC, 0x4F33, 0x93, 0xD4, 0xDB, 0x7C, 0x91, 0x25, 0xAE, 0x8C)
};

// Dynamic shader linkage; this device has none, callers pass null.
struct ID3D11ClassLinkage : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xDDF57CBA, 0x9543, 0x46E4, 0xA1, 0x2B, 0xF2, 0x07, 0xA0, 0xFE, 0x7F, 0xED)
};

// Dynamic shader linkage; this device has none, callers pass null.
struct ID3D11ClassInstance : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xA6CD7FAA, 0xB0B7, 0x4A2F, 0x94, 0x36, 0x86, 0x62, 0xA6, 0x57, 0x97, 0xCB)
};

struct ID3D11InputLayout : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xE4819DDC, 0x4CF0, 0x4025, 0xBD, 0x26, 0x5D, 0xE8, 0x2A, 0x3E, 0x07, 0xB7)
};

struct ID3D11SamplerState : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xDA6FEA51, 0x564C, 0x4487, 0x98, 0x10, 0xF0, 0xD0, 0xF9, 0xB4, 0xE3, 0xA5)
    virtual void GetDesc(D3D11_SAMPLER_DESC* desc) = 0;
};

struct ID3D11RasterizerState : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0x9BB4AB81, 0xAB1A, 0x4D8F, 0xB5, 0x06, 0xFC, 0x04, 0x20, 0x0B, 0x6E, 0xE7)
    virtual void GetDesc(D3D11_RASTERIZER_DESC* desc) = 0;
};

struct ID3D11DepthStencilState : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0x03823EFB, 0x8D8F, 0x4E1C, 0x9A, 0xA2, 0xF6, 0x4B, 0xB2, 0xCB, 0xFD, 0xF1)
    virtual void GetDesc(D3D11_DEPTH_STENCIL_DESC* desc) = 0;
};

// Carries all binding and drawing. The VS, PS, IA, RS and OM prefixes name the pipeline stage that
// a call configures. Slot arrays hold as many entries as the count says, the first going to
// startSlot.
struct ID3D11DeviceContext : ID3D11DeviceChild {
    FOTOWELD_INTERFACE_ID(ID3D11DeviceChild, 0xC0BFA96C, 0xE089, 0x44FB, 0x8E, 0xAF, 0x26, 0xF8, 0x79, 0x61, 0x90, 0xDA)
    virtual void VSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;
    virtual void PSSetShaderResources(UINT startSlot, UINT numViews, ID3D11ShaderResourceView* const* views) = 0;
    virtual void PSSetShader(ID3D11PixelShader* shader, ID3D11ClassInstance* const* classInstances,
                             UINT numClassInstances) = 0;
    virtual void PSSetSamplers(UINT startSlot, UINT numSamplers, ID3D11SamplerState* const* samplers) = 0;
    virtual void VSSetShader(ID3D11VertexShader* shader, ID3D11ClassInstance* const* classInstances,
                             UINT numClassInstances) = 0;
    // baseVertexLocation is added to each index before the vertex is fetched: index 2 with base 4
    // reads vertex 6. Several meshes can thus share a vertex buffer and keep indices that start at
    // 0.
    virtual void DrawIndexed(UINT indexCount, UINT startIndexLocation, INT baseVertexLocation) = 0;
    virtual void Draw(UINT vertexCount, UINT startVertexLocation) = 0;
    // Subresource 0 only. A texture maps its rows in place (RowPitch bytes apart); a
    // staging texture maps for READ/WRITE, a DYNAMIC buffer for WRITE_DISCARD.
    virtual HRESULT Map(ID3D11Resource* resource, UINT subresource, D3D11_MAP mapType, UINT mapFlags,
                        D3D11_MAPPED_SUBRESOURCE* mapped) = 0;
    // Ends the access begun by Map, with the same resource and subresource; pointers from that Map
    // must not be used afterwards.
    virtual void Unmap(ID3D11Resource* resource, UINT subresource) = 0;
    virtual void PSSetConstantBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* buffers) = 0;
    virtual void IASetInputLayout(ID3D11InputLayout* inputLayout) = 0;
    // Strides and offsets are in bytes and run parallel to vertexBuffers, one entry for each.
    // Vertex n starts at offset + n x stride, so the stride must fit the input layout in use.
    virtual void IASetVertexBuffers(UINT startSlot, UINT numBuffers, ID3D11Buffer* const* vertexBuffers,
                                    const UINT* strides, const UINT* offsets) = 0;
    // The offset is in bytes, whereas startIndexLocation of DrawIndexed counts indices. With
    // 16-bit indices, offset 12 and start 3 begin reading at byte 12 + 3 x 2 = 18.
    virtual void IASetIndexBuffer(ID3D11Buffer* indexBuffer, DXGI_FORMAT format, UINT offset) = 0;
    virtual void IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY topology) = 0;
    // Replaces the whole set of targets, including the depth view, which is null when no depth
    // buffer is used.
    virtual void OMSetRenderTargets(UINT numViews, ID3D11RenderTargetView* const* renderTargetViews,
                                    ID3D11DepthStencilView* depthStencilView) = 0;
    virtual void OMSetDepthStencilState(ID3D11DepthStencilState* depthStencilState, UINT stencilRef) = 0;
    virtual void RSSetState(ID3D11RasterizerState* rasterizerState) = 0;
    virtual void RSSetViewports(UINT numViewports, const D3D11_VIEWPORT* viewports) = 0;
    // The destination comes first. Direct3D requires both resources to be of the same type and
    // size, as nothing is scaled.
    virtual void CopyResource(ID3D11Resource* dstResource, ID3D11Resource* srcResource) = 0;
    // Whole resource when box is null; srcRowPitch is the distance between source rows.
    virtual void UpdateSubresource(ID3D11Resource* dstResource, UINT dstSubresource, const D3D11_BOX* dstBox,
                                   const void* srcData, UINT srcRowPitch, UINT srcDepthPitch) = 0;
    // Colour components run from 0 to 1 and are rounded to bytes: 0.5 gives 127.5, stored as 128.
    virtual void ClearRenderTargetView(ID3D11RenderTargetView* renderTargetView, const FLOAT colorRGBA[4]) = 0;
    // Puts every binding back to its default, so shaders, buffers, targets and viewport must be
    // set again before the next draw.
    virtual void ClearState() = 0;
    virtual void Flush() = 0;
};

// Makes the objects; it draws nothing itself. Descriptors are passed by pointer, and results come
// back through the last argument as references that the caller must release.
struct ID3D11Device : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0xDB6F6DDB, 0xAC77, 0x4E88, 0x82, 0x53, 0x81, 0x9D, 0xF9, 0xBB, 0xF1, 0x40)
    virtual HRESULT CreateBuffer(const D3D11_BUFFER_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                 ID3D11Buffer** buffer) = 0;
    // initialData supplies the pixels row by row at its SysMemPitch; without it, the texture is
    // filled later through the context.
    virtual HRESULT CreateTexture2D(const D3D11_TEXTURE2D_DESC* desc, const D3D11_SUBRESOURCE_DATA* initialData,
                                    ID3D11Texture2D** texture) = 0;
    // In Direct3D a null desc views the whole resource in its own format.
    virtual HRESULT CreateShaderResourceView(ID3D11Resource* resource, const D3D11_SHADER_RESOURCE_VIEW_DESC* desc,
                                             ID3D11ShaderResourceView** view) = 0;
    virtual HRESULT CreateRenderTargetView(ID3D11Resource* resource, const D3D11_RENDER_TARGET_VIEW_DESC* desc,
                                           ID3D11RenderTargetView** view) = 0;
    // shaderBytecodeWithInputSignature: a vertex gpu::ShaderProgram; every element the
    // program reads must be in the layout with enough components (else E_INVALIDARG).
    virtual HRESULT CreateInputLayout(const D3D11_INPUT_ELEMENT_DESC* inputElementDescs, UINT numElements,
                                      const void* shaderBytecodeWithInputSignature, SIZE_T bytecodeLength,
                                      ID3D11InputLayout** inputLayout) = 0;
    // shaderBytecode: a gpu::ShaderProgram of the matching stage, bytecodeLength its size.
    virtual HRESULT CreateVertexShader(const void* shaderBytecode, SIZE_T bytecodeLength,
                                       ID3D11ClassLinkage* classLinkage, ID3D11VertexShader** vertexShader) = 0;
    virtual HRESULT CreatePixelShader(const void* shaderBytecode, SIZE_T bytecodeLength,
                                      ID3D11ClassLinkage* classLinkage, ID3D11PixelShader** pixelShader) = 0;
    // States are built once from a description and have no setters, so a different setting needs
    // another object.
    virtual HRESULT CreateSamplerState(const D3D11_SAMPLER_DESC* samplerDesc, ID3D11SamplerState** samplerState) = 0;
    virtual HRESULT CreateRasterizerState(const D3D11_RASTERIZER_DESC* rasterizerDesc,
                                          ID3D11RasterizerState** rasterizerState) = 0;
    virtual HRESULT CreateDepthStencilState(const D3D11_DEPTH_STENCIL_DESC* depthStencilDesc,
                                            ID3D11DepthStencilState** depthStencilState) = 0;
    // Returns the one context that belongs to the device, not a new one, so bindings made through
    // any pointer to it are shared.
    virtual void GetImmediateContext(ID3D11DeviceContext** immediateContext) = 0;
    virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
};

// Creates a software device. adapter and software must be null. The device supports every
// level up to 11_1 and is granted the first of featureLevels (with no list, 11_0); a test
// can force the granted level (gpu::ForceGrantedFeatureLevel, FaultInjection.h).
// Any out-argument may be null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driverType, void* software, UINT flags,
                          const D3D_FEATURE_LEVEL* featureLevels, UINT numFeatureLevels, UINT sdkVersion,
                          ID3D11Device** device, D3D_FEATURE_LEVEL* featureLevel,
                          ID3D11DeviceContext** immediateContext);
