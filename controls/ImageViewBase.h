#pragma once
// The child control that shows one image on the GPU: a swap chain of its own on its
// window, the image drawn as a textured quad with a zoom and a pan, a 2-D target on the
// back buffer for overlays, and left-button drags turned into panning. What a derived
// control adds is plugged in through the virtual hooks below; the base decides when
// they run. The control shows exactly what its back buffer holds: it paints nothing
// with Qt beside the presented frame.

#include "controls/ImageEditObserver.h"
#include "controls/LinkedView.h"
#include "controls/ResultFileOptions.h"
#include "controls/ViewTransform.h"
#include "platform/framework/Window.h"
#include "platform/gpu/d2d/D2D1.h"
#include "platform/gpu/d3d/D3D11.h"
#include "platform/gpu/dxgi/DXGI.h"
#include "platform/gpu/imaging/WIC.h"

#include <array>
#include <cstdint>
#include <functional>

namespace cv {
class Mat;
}

namespace fw {
class Archive;
class View;
} // namespace fw

// One shown image.
struct ImageResources {
    gpu::ComPtr<IWICBitmap> bitmap;              // R, G, B, A bytes as decoded
    gpu::ComPtr<ID3D11Texture2D> texture;        // the same pixels on the GPU
    gpu::ComPtr<ID3D11ShaderResourceView> view;  // what the pixel programs read

    // Releases the bitmap, the texture and the view, in this order.
    void Release();
    // All three members exist.
    bool IsComplete() const { return bitmap && texture && view; }
};

class CImageViewBase : public fw::Window {
public:
    CImageViewBase();
    ~CImageViewBase() override;
    CImageViewBase(const CImageViewBase&) = delete;
    CImageViewBase& operator=(const CImageViewBase&) = delete;

    // The host view made active when the mouse moves over the control.
    void SetOwnerView(fw::View* view) { ownerView = view; }
    // Who is told when the user finishes an edit on this control (null: nobody).
    void SetEditObserver(CImageEditObserver* observer) { editObserver = observer; }
    // Whether DrawScene draws an image (the workflow's enabling rules ask it too); the
    // base: primaryImage is complete. A hook: the composite controls need all their images.
    virtual bool HasImage();

    // Creates the swap chain and the constant buffers if they do not exist yet.
    void CheckDirectX();
    // Adopts a new client size; the host calls it after resizing the control's window.
    void OnSize(UINT type, int cx, int cy) override;
    // Draws and presents one frame, unless the control is kept off screen.
    void DrawScene();
    // An export shows nothing: the control then never draws a frame or its overlay, whose
    // markers, labels and strokes would cost more than the result itself.
    void KeepOffScreen() { offScreen = true; }
    bool IsOffScreen() const { return offScreen; }
    // Keeps the view centre; a zoom not above the fit zoom (or NaN) becomes the fit zoom.
    void SetZoom(double newZoom, bool redraw);
    // Sets the pan (world units) within its limits, uploads it with the fade values, redraws.
    void SetPanOffsetFade(float x, float y);
    // Client pixels per image pixel at which the whole image fits the client area.
    double FitZoom() const;
    // The image point at the view's centre and the zoom; ShowViewPlace zooms and pans there
    // (within the limits) with one frame.
    imageview::ViewPlace GetViewPlace() const;
    void ShowViewPlace(const imageview::ViewPlace& place);
    // Called after every zoom or pan (null: nobody), also those ShowViewPlace makes.
    void SetViewChangedHandler(std::function<void()> handler) { viewChanged = std::move(handler); }
    // Client pixels -> image pixels; true when the point lies on the image's pixel centres.
    bool ClientToImage(int x, int y, float* ix, float* iy) const;
    // Drops the shown image and redraws the background.
    void ClearImage();
    // Decodes `image` (8-bit B, G, R or R, G, B, A, 16-bit B, G, R shown at 8 bits, or a
    // 1-channel mask) and uploads it into
    // `target`; true when all three members were made. Failures are logged, and leave
    // `target` empty except for a bitmap the decoder made before failing.
    static bool LoadImageData(const cv::Mat& image, ImageResources& target);
    // Renders what the control shows at the image's own size, independent of zoom, pan and
    // window size, and writes it to `path` as PNG, BMP, TIFF or JPEG by the file name's
    // extension, carrying the options' metadata when given (BMP carries none), a JPEG at the
    // options' quality. True when the file was written, even when its metadata could not
    // be; otherwise `failure`, when given, receives the failed step's code (E_INVALIDARG for
    // a name of no known type).
    bool SaveImage(const char* path, const imageview::ResultFileOptions& options = {}, HRESULT* failure = nullptr);
    // Writes `image` (B, G, R or R, G, B, A of 8 or 16 bits) as SaveImage writes what a control
    // shows: the same formats, options and failures, without rendering anything. A 16-bit image
    // gives a 16-bit PNG, TIFF or OpenRaster file; JPEG and BMP take its high bytes, rounded.
    static bool SaveImageFile(const cv::Mat& image, const char* path, const imageview::ResultFileOptions& options = {},
                              HRESULT* failure = nullptr);
    // The cause of a failed SaveImage for a message: "There is not enough space on the disk.", ...
    static QString SaveFailureText(HRESULT failure);

    // Reads or writes the control's part of a project; the base has none.
    virtual void Serialize(fw::Archive& archive);

    // What the control shows of its image; the getters below read it.
    const imageview::ViewTransform& GetViewTransform() const { return viewTransform; }
    double GetZoom() const { return viewTransform.Zoom(); }
    double GetMinZoom() const { return viewTransform.MinZoom(); }
    float GetPanX() const { return viewTransform.Pan().x; }
    float GetPanY() const { return viewTransform.Pan().y; }
    // World extent of the pixel centres: (0, 0, w - 1, h - 1) once an image is placed.
    const imageview::WorldRect& GetImageRect() const { return viewTransform.ImageRect(); }
    std::uint32_t GetImageWidth() const { return viewTransform.ImageWidth(); }
    std::uint32_t GetImageHeight() const { return viewTransform.ImageHeight(); }
    int GetClientWidth() const { return viewTransform.ClientWidth(); }
    int GetClientHeight() const { return viewTransform.ClientHeight(); }

protected:
    // ---- Hooks, in the order of the class's table -------------------------------------
    // After ClearImage released primaryImage.
    virtual void OnImageCleared() {}
    virtual void BindVertexShader() {}
    virtual void BindPixelShader() {}
    virtual void BindShaderResources() {}
    // The two values written after the pan into cbChangeOnPanFade; both preset to 0.
    virtual void GetFadeValues(float* /*a*/, float* /*b*/) {}
    // After the image, only when HasImage.
    virtual void DrawOverlay() {}
    // After OnSize made (or failed to make) d2dRenderTarget; before it released it.
    virtual void OnD2DRenderTargetCreated() {}
    virtual void OnD2DRenderTargetReleased() {}
    // Mouse hooks, in client pixels: true lets the base start, continue or end a pan drag;
    // false means the derived control used the event.
    virtual bool OnImageLButtonDown(int /*x*/, int /*y*/) { return true; }
    virtual bool OnImageLButtonUp(int /*x*/, int /*y*/) { return true; }
    virtual bool OnImageCaptureChanged() { return true; }
    virtual bool OnImageRButtonDown(int /*x*/, int /*y*/) { return true; }
    virtual bool OnImageRButtonUp(int /*x*/, int /*y*/) { return true; }
    virtual bool OnImageMouseMove(int /*x*/, int /*y*/) { return true; }
    // The pointer left the control.
    virtual void OnImageMouseLeave() {}

    // ---- For the derived controls ----------------------------------------------------
    // Binds the state every image draw shares (not the shaders or the textures).
    void BindCommonState();
    // Image placement after the resources were loaded: the view transform places an image
    // of primaryImage.bitmap's size.
    void SetImageGeometry();
    // Last placement step: fit zoom, zoom to it, pan to the image centre (draws).
    void ShowImageFitted();
    // Image pixels -> client pixels, unrounded; the inverse of ClientToImage.
    imageview::ClientPoint ImageToClient(float ix, float iy) const { return viewTransform.ImageToClient(ix, iy); }
    // The user finished an edit named `editName`: tells the edit observer, if any.
    void NotifyEdited(const char* editName);

    // ---- Window messages ------------------------------------------------------------
    int OnCreate(const fw::CreateContext* context) override;
    bool OnEraseBkgnd(QPainter& painter) override;
    void OnPaint(QPainter& painter) override;
    void OnLButtonDown(UINT flags, QPoint point) override;
    void OnLButtonUp(UINT flags, QPoint point) override;
    void OnRButtonDown(UINT flags, QPoint point) override;
    void OnRButtonUp(UINT flags, QPoint point) override;
    void OnMouseMove(UINT flags, QPoint point) override;
    void OnCaptureChanged(fw::Window* newCapture) override;
    void leaveEvent(QEvent* event) override;

    gpu::ComPtr<ID2D1RenderTarget> d2dRenderTarget; // the 2-D target on the back buffer
    ImageResources primaryImage;

private:
    fw::View* ownerView = nullptr;
    CImageEditObserver* editObserver = nullptr;
    std::function<void()> viewChanged;
    bool directXReady = false; // this control holds a use of the CGlobal objects
    bool offScreen = false;
    imageview::ViewTransform viewTransform;
    std::array<float, 4> clearColour{0.7647059f, 0.7921569f, 0.8509804f, 1.0f}; // 195, 202, 217
    D3D11_VIEWPORT viewport{};
    gpu::ComPtr<IDXGISwapChain> swapChain;
    gpu::ComPtr<ID3D11RenderTargetView> renderTargetView;
    gpu::ComPtr<ID3D11Buffer> perObjectBuffer; // cbPerObject, 64 bytes
    gpu::ComPtr<ID3D11Buffer> resizeBuffer;    // cbChangeOnResize, 64 bytes
    gpu::ComPtr<ID3D11Buffer> panFadeBuffer;   // cbChangeOnPanFade, 16 bytes

    // Records and uploads a zoom without drawing; false without a swap chain.
    bool UploadZoom(double newZoom);
    bool CreateSwapChain();
    bool CreateConstantBuffers();
    void ReleaseBackBufferTargets();
    bool ResizeBackBuffer(int cx, int cy);
    void CreateRenderTargetView();
    void CreateD2DRenderTarget();
    void ActivateOwnerView();
};
