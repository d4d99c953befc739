#pragma once
// The imaging services the graphics code calls: the COM entry points that create the
// imaging factory, in-memory bitmaps with locks, and encoders that write a result image
// to a file. Only what the application uses is declared.
//
// Bitmaps are plain byte buffers tagged with a pixel-format identifier. Their bytes are
// never converted: what is written through a lock is what any later lock reads, whatever
// the tag says. Rows are 4-byte aligned: stride = width x bytes per pixel rounded up to a
// multiple of 4 (width x 4 for 32bppPBGRA), and the first row is 16-byte aligned, so the
// memory can be wrapped by an image of the 2-D layer as it is. New bitmaps read as zero.
//
// Encoders answer SetPixelFormat with GUID_WICPixelFormat24bppBGR and take the rows of
// WritePixels as bytes blue, green, red, which is the order the offscreen read-back delivers;
// the written file then shows exactly those colours. Asked for 48 bits a pixel, the PNG, TIFF
// and OpenRaster encoders answer GUID_WICPixelFormat48bppBGR and take rows of 16-bit blue,
// green, red in the machine's byte order, written as 16-bit files. Asked for 32bppRGBA or
// 64bppRGBA, the PNG encoder takes those rows as they are (red, green, blue and a fourth
// sample it leaves out), without a conversion into a copy.
//
// A stream opened on a path writes to a temporary file beside the target (created with the
// permissions of any new file). Only the commit of the encoder renames it over the target, so
// a save that fails at any step leaves an existing file untouched and, once its objects are
// released, no temporary file behind.
//
// Every method that can fail asks gpu::TakeFault (FaultInjection.h) on entry under the name
// "Interface::Method" of the interface the application calls it through, for example
// "IWICBitmap::Lock", "IWICBitmapLock::GetDataPointer", "IWICStream::InitializeFromFilename",
// "IWICBitmapFrameEncode::Commit", "IWICBitmapEncoder::Commit"; the free functions use their
// own name ("CoInitialize", "CoCreateInstance"). The stream's writing of the encoded file and
// its renaming over the target fail as "IWICStream::Write" and "IWICStream::Commit".
//
// Objects are used on one thread at a time, as the application does on its UI thread.

#include "platform/gpu/com/Com.h"

namespace gpu {
class PhotoMetadata;
struct OpenRasterLayers;
}

using DWORD = uint32_t;
using LPCWSTR = const wchar_t*;
using LPOLESTR = wchar_t*;
using VARTYPE = uint16_t;
using LPVOID = void*;
using WICInProcPointer = BYTE*;
using WICPixelFormatGUID = GUID;
using REFWICPixelFormatGUID = const GUID&;

// ---- Codes of the imaging layer and of COM creation -------------------------------------
constexpr HRESULT CO_E_NOTINITIALIZED = MakeHResult(0x800401F0);
constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
constexpr HRESULT WINCODEC_ERR_WRONGSTATE = MakeHResult(0x88982F04);
constexpr HRESULT WINCODEC_ERR_NOTINITIALIZED = MakeHResult(0x88982F0C);
constexpr HRESULT WINCODEC_ERR_ALREADYLOCKED = MakeHResult(0x88982F0D);
constexpr HRESULT WINCODEC_ERR_PROPERTYNOTFOUND = MakeHResult(0x88982F40);
constexpr HRESULT WINCODEC_ERR_CODECTOOMANYSCANLINES = MakeHResult(0x88982F46);
constexpr HRESULT WINCODEC_ERR_COMPONENTNOTFOUND = MakeHResult(0x88982F50);
constexpr HRESULT WINCODEC_ERR_FRAMEMISSING = MakeHResult(0x88982F62);
constexpr HRESULT WINCODEC_ERR_BADMETADATAHEADER = MakeHResult(0x88982F63);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDOPERATION = MakeHResult(0x88982F81);
constexpr HRESULT WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT = MakeHResult(0x88982F80);
constexpr HRESULT WINCODEC_ERR_INSUFFICIENTBUFFER = MakeHResult(0x88982F8C);
constexpr HRESULT WINCODEC_ERR_VALUEOVERFLOW = HRESULT_FROM_WIN32(ERROR_ARITHMETIC_OVERFLOW);

// ---- COM library ------------------------------------------------------------------------
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD GENERIC_WRITE = 0x40000000;

// Per thread, counted: the first call answers S_OK, later ones S_FALSE; each call is
// balanced by one CoUninitialize. CoCreateInstance needs the calling thread initialised.
HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();
// The only class is CLSID_WICImagingFactory; outer must be null.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object);

// ---- Identifiers ------------------------------------------------------------------------
inline constexpr GUID CLSID_WICImagingFactory{
    0xCACAF262, 0x9370, 0x4615, {0xA1, 0x3B, 0x9F, 0x55, 0x39, 0xDA, 0x4C, 0x0A}};

inline constexpr GUID GUID_WICPixelFormat24bppRGB{
    0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0D}};
inline constexpr GUID GUID_WICPixelFormat24bppBGR{
    0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x0C}};
inline constexpr GUID GUID_WICPixelFormat48bppRGB{
    0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x15}};
inline constexpr GUID GUID_WICPixelFormat48bppBGR{
    0xE605A384, 0xB468, 0x46CE, {0xBB, 0x2E, 0x36, 0xF1, 0x80, 0xE6, 0x43, 0x13}};
inline constexpr GUID GUID_WICPixelFormat32bppRGBA{
    0xF5C7AD2D, 0x6A8D, 0x43DD, {0xA7, 0xA8, 0xA2, 0x99, 0x35, 0x26, 0x1A, 0xE9}};
inline constexpr GUID GUID_WICPixelFormat64bppRGBA{
    0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x16}};
inline constexpr GUID GUID_WICPixelFormat32bppPBGRA{
    0x6FDDC324, 0x4E03, 0x4BFE, {0xB1, 0x85, 0x3D, 0x77, 0x76, 0x8D, 0xC9, 0x10}};

inline constexpr GUID GUID_ContainerFormatBmp{
    0x0AF1D87E, 0xFCFE, 0x4188, {0xBD, 0xEB, 0xA7, 0x90, 0x64, 0x71, 0xCB, 0xE3}};
inline constexpr GUID GUID_ContainerFormatPng{
    0x1B7CFAF4, 0x713F, 0x473C, {0xBB, 0xCD, 0x61, 0x37, 0x42, 0x5F, 0xAE, 0xAF}};
inline constexpr GUID GUID_ContainerFormatJpeg{
    0x19E4A5AA, 0x5662, 0x4FC5, {0xA0, 0xC0, 0x17, 0x58, 0x02, 0x8E, 0x10, 0x57}};
inline constexpr GUID GUID_ContainerFormatTiff{
    0x163BCC30, 0xE2E9, 0x4F0B, {0x96, 0x1D, 0xA3, 0xE9, 0xFD, 0xB7, 0x88, 0xA3}};
// Our own container, which the system does not have: OpenRaster, a layered file.
inline constexpr GUID GUID_ContainerFormatOpenRaster{
    0x5C3A9B6E, 0x0F41, 0x4D2B, {0x8E, 0x17, 0x4A, 0x90, 0xC2, 0x6D, 0x31, 0xB8}};

// ---- Enumerations and plain types -------------------------------------------------------
enum WICBitmapCreateCacheOption : int32_t {
    WICBitmapNoCache = 0,
    WICBitmapCacheOnDemand = 1,
    WICBitmapCacheOnLoad = 2,
};

enum WICBitmapLockFlags : int32_t {
    WICBitmapLockRead = 1,
    WICBitmapLockWrite = 2,
};

enum WICBitmapEncoderCacheOption : int32_t {
    WICBitmapEncoderCacheInMemory = 0,
    WICBitmapEncoderCacheTempFile = 1,
    WICBitmapEncoderNoCache = 2,
};

// The chroma subsampling of a JPEG frame (the encoder option "JpegYCrCbSubsampling").
enum WICJpegYCrCbSubsamplingOption : BYTE {
    WICJpegYCrCbSubsampling420 = 1,
    WICJpegYCrCbSubsampling444 = 3,
};

// The value types an encoder option takes.
constexpr VARTYPE VT_R4 = 4;
constexpr VARTYPE VT_UI1 = 17;

// An encoder option's name; of the fields of the system's structure only the name is used.
struct PROPBAG2 {
    LPOLESTR pstrName;
};

// An encoder option's value: a 32-bit float (VT_R4) or a byte (VT_UI1).
struct VARIANT {
    VARTYPE vt;
    union {
        FLOAT fltVal;
        BYTE bVal;
    };
};

struct WICRect {
    INT X;
    INT Y;
    INT Width;
    INT Height;
};

// ---- Interfaces -------------------------------------------------------------------------

// The options of a frame, handed out by CreateNewFrame and given back to the frame's
// Initialize. The JPEG encoder's are "ImageQuality" (VT_R4, 0 to 1, mapped to libjpeg's
// quality 1 to 100; 0.95 when not written) and "JpegYCrCbSubsampling" (VT_UI1, 4:2:0 or
// 4:4:4; 4:2:0 when not written); the other encoders have none. An unknown name fails with
// WINCODEC_ERR_PROPERTYNOTFOUND, a wrong type or value with E_INVALIDARG; the options
// written before the failing one are kept.
struct IPropertyBag2 : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x22F55882, 0x280B, 0x11D0, 0xA8, 0xA9, 0x00, 0xA0, 0xC9, 0x0C, 0x20, 0x04)
    virtual HRESULT Write(ULONG count, PROPBAG2* names, VARIANT* values) = 0;
};

// Access to the bytes of a rectangle of a bitmap while the lock lives. The data pointer
// points at the rectangle's top-left pixel; rows follow at the bitmap's stride.
struct IWICBitmapLock : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x00000123, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
    // Size of the locked rectangle in pixels.
    virtual HRESULT GetSize(UINT* width, UINT* height) = 0;
    // Bytes from one row to the next.
    virtual HRESULT GetStride(UINT* stride) = 0;
    // size: bytes from the data pointer to the end of the rectangle's last pixel.
    virtual HRESULT GetDataPointer(UINT* size, WICInProcPointer* data) = 0;
};

struct IWICBitmapSource : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x00000120, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
    virtual HRESULT GetSize(UINT* width, UINT* height) = 0;
    // The identifier given at creation; it only tags the bytes.
    virtual HRESULT GetPixelFormat(WICPixelFormatGUID* format) = 0;
};

struct IWICBitmap : IWICBitmapSource {
    FOTOWELD_INTERFACE_ID(IWICBitmapSource, 0x00000121, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
    // rect null: the whole bitmap. flags: WICBitmapLockRead and/or WICBitmapLockWrite.
    // Read locks may be held together; a write lock excludes every other lock
    // (WINCODEC_ERR_ALREADYLOCKED).
    virtual HRESULT Lock(const WICRect* rect, DWORD flags, IWICBitmapLock** lock) = 0;
};

// What an encoder writes to. The only streams are those of the imaging factory; the
// encoder reaches their file directly, so no byte-level methods are declared.
struct IStream : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
};

struct IWICStream : IStream {
    FOTOWELD_INTERFACE_ID(IStream, 0x135FF860, 0x22B7, 0x4DDF, 0xB0, 0xF6, 0x21, 0x8F, 0x4F, 0x29, 0x9A, 0x43)
    // access: GENERIC_WRITE (the only mode). Fails when the folder is missing
    // (HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)) or not writable (E_ACCESSDENIED).
    // The path is converted to UTF-8 file-name bytes.
    virtual HRESULT InitializeFromFilename(LPCWSTR fileName, DWORD access) = 0;
};

struct IWICBitmapFrameEncode : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x00000105, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
    // options: null (the defaults) or the bag CreateNewFrame gave for this frame (else
    // E_INVALIDARG); its values are taken at this call.
    virtual HRESULT Initialize(IPropertyBag2* options) = 0;
    virtual HRESULT SetSize(UINT width, UINT height) = 0;
    // Answers through format the format the frame takes: the one asked for when it is
    // 32bppRGBA or 64bppRGBA and the container is PNG; GUID_WICPixelFormat48bppBGR when asked
    // for 48 or 64 bits a pixel and the container keeps 16 bits; otherwise
    // GUID_WICPixelFormat24bppBGR.
    virtual HRESULT SetPixelFormat(WICPixelFormatGUID* format) = 0;
    // lineCount rows, stride bytes apart, each width pixels in the answered format (blue,
    // green, red of 3 bytes or three 16-bit samples; red, green, blue, alpha of 4 bytes or
    // four 16-bit samples). Rows may
    // come in several calls; the buffer is needed only during the call. The call that brings
    // the last row encodes the image (rows given all at once are encoded in place).
    virtual HRESULT WritePixels(UINT lineCount, UINT stride, UINT bufferSize, BYTE* pixels) = 0;
    // Needs every row written (the encoded image is in the stream's temporary file by then).
    virtual HRESULT Commit() = 0;
};

struct IWICBitmapEncoder : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0x00000103, 0xA8F2, 0x4877, 0xBA, 0x0A, 0xFD, 0x2B, 0x66, 0x45, 0xFB, 0x94)
    // stream: one made by the factory's CreateStream, opened on its path (else E_INVALIDARG).
    virtual HRESULT Initialize(IStream* stream, WICBitmapEncoderCacheOption cacheOption) = 0;
    // One frame per encoder. options, when not null, receives a new bag of the frame's options.
    virtual HRESULT CreateNewFrame(IWICBitmapFrameEncode** frame, IPropertyBag2** options) = 0;
    // Our own addition: writes the colour profile, Exif and XMP of `metadata` into the
    // committed frame's file before Commit puts it in place, fitted to the frame (see
    // PhotoMetadata.h); BMP carries none. A failure leaves the written image as it was, and
    // Commit still puts it in place.
    virtual HRESULT WriteMetadata(const gpu::PhotoMetadata& metadata) = 0;
    // Our own addition: the layers of an OpenRaster file (copied, the pixels shared), given
    // before its frame's rows, which become the file's merged image (ImagingOraWriter.h).
    // WINCODEC_ERR_UNSUPPORTEDOPERATION for the other containers; an OpenRaster frame
    // without layers fails its rows with WINCODEC_ERR_WRONGSTATE.
    virtual HRESULT SetLayers(const gpu::OpenRasterLayers& layers) = 0;
    // Needs the frame committed; commits the stream, which puts the file in place.
    virtual HRESULT Commit() = 0;
};

struct IWICImagingFactory : IUnknown {
    FOTOWELD_INTERFACE_ID(IUnknown, 0xEC5EC8A9, 0xC395, 0x4314, 0x9C, 0x77, 0x54, 0xD7, 0xA9, 0x35, 0xFF, 0x70)
    // Formats: 32bppPBGRA, 24bppBGR, 24bppRGB. Every cache option keeps one buffer.
    virtual HRESULT CreateBitmap(UINT width, UINT height, REFWICPixelFormatGUID format,
                                 WICBitmapCreateCacheOption option, IWICBitmap** bitmap) = 0;
    // A bitmap holding the pixels at `buffer`, rows `stride` bytes apart. It shares the bytes of
    // a whole application image listed as written (SharedPixels::ListWritten) instead of
    // copying them; a later write to the bitmap copies them first.
    virtual HRESULT CreateBitmapFromMemory(UINT width, UINT height, REFWICPixelFormatGUID format, UINT stride,
                                           UINT bufferSize, BYTE* buffer, IWICBitmap** bitmap) = 0;
    virtual HRESULT CreateStream(IWICStream** stream) = 0;
    // Containers: Png, Bmp, Tiff, Jpeg, OpenRaster. vendor is ignored (may be null).
    virtual HRESULT CreateEncoder(REFGUID container, const GUID* vendor, IWICBitmapEncoder** encoder) = 0;
};

// The identifier name callers pass to CoCreateInstance.
inline constexpr const GUID& IID_IWICImagingFactory = IWICImagingFactory::InterfaceId;
