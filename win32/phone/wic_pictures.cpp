#include "wic_pictures.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>
#include <wincodec.h>

namespace kavri::win32 {

namespace {

// The limit also keeps the byte counts within 32 bits: 4096 * 4096 * 4 is 67,108,864.
constexpr UINT largestSide = 4096;
constexpr uint32_t opaqueAlpha = 0xFF000000;
constexpr uint8_t alphaThreshold = 128;

// Owns one reference; put() hands the slot to a call that fills it.
template <typename Interface> class ComRef {
  public:
    ComRef() = default;
    ~ComRef() { reset(); }
    // The source is emptied, so that only one of the two objects releases the reference.
    ComRef(ComRef&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;

    Interface* get() const { return raw_; }
    Interface* operator->() const { return raw_; }
    explicit operator bool() const { return raw_ != nullptr; }
    // The old reference is released first; otherwise refilling a used slot would leak it.
    Interface** put() {
        reset();
        return &raw_;
    }

  private:
    void reset() {
        if (raw_ != nullptr) {
            raw_->Release();
            raw_ = nullptr;
        }
    }
    Interface* raw_ = nullptr;
};

// COM for the length of one call; a thread that has it already keeps its own.
class ComScope {
  public:
    ComScope() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComScope() {
        // S_FALSE, for a thread already initialised in this mode, is a success and needs its
        // matching CoUninitialize. A thread in another mode gets a failure code, and closing COM
        // here would undo someone else's initialisation.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

  private:
    HRESULT result_;
};

// The result code is dropped: a failed creation leaves the reference empty, which callers test
// before use.
ComRef<IWICImagingFactory> imagingFactory() {
    ComRef<IWICImagingFactory> factory;
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                     reinterpret_cast<void**>(factory.put()));
    return factory;
}

void keyTransparentPixels(std::span<uint32_t> pixels) {
    for (uint32_t& pixel : pixels) {
        // Alpha is the top byte and is not blended: 0x7F112233 (alpha 127) becomes keyPixel, while
        // 0x80112233 (alpha 128) becomes 0xFF112233.
        pixel = (pixel >> 24) < alphaThreshold ? keyPixel : (pixel | opaqueAlpha);
    }
}

// A picture's pixels, top-down, with the mostly transparent ones keyed.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> values;
};

std::optional<Pixels> firstFramePixels(IWICImagingFactory& factory, IWICBitmapDecoder& decoder) {
    ComRef<IWICBitmapFrameDecode> frame;
    ComRef<IWICFormatConverter> converter;
    if (FAILED(decoder.GetFrame(0, frame.put())) ||
        FAILED(factory.CreateFormatConverter(converter.put())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom))) {
        return std::nullopt;
    }
    UINT width = 0;
    UINT height = 0;
    if (FAILED(converter->GetSize(&width, &height)) || width == 0 || height == 0 ||
        width > largestSide || height > largestSide) {
        return std::nullopt;
    }
    Pixels pixels{static_cast<int>(width), static_cast<int>(height),
                  std::vector<uint32_t>(size_t{width} * height)};
    const UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(nullptr, stride, stride * height,
                                     reinterpret_cast<BYTE*>(pixels.values.data())))) {
        return std::nullopt;
    }
    keyTransparentPixels(pixels.values);
    return pixels;
}

// Each load has a bitmap of its own, which the caller deletes.
HBITMAP bitmapOf(const Pixels& pixels) {
    const BITMAPINFO info = topDownInfo(pixels.width, pixels.height);
    void* bits = nullptr;
    const HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        std::copy(pixels.values.begin(), pixels.values.end(), static_cast<uint32_t*>(bits));
    }
    return bitmap;
}

// The pictures of a library's resources, decoded once: a loaded library's resources never
// change, and WIC sets up COM and looks its decoders up in the registry for every picture.
struct DecodedResource {
    std::vector<uint8_t> bytes;
    Pixels pixels;
};
constexpr size_t decodedResourcesKept = 64;

std::vector<DecodedResource>& decodedResources() {
    static std::vector<DecodedResource> decoded;
    return decoded;
}

std::optional<Pixels> decodeBytes(std::span<const uint8_t> bytes) {
    const ComScope com;
    const auto factory = imagingFactory();
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapDecoder> decoder;
    // The stream only reads the bytes.
    if (!factory || FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                            static_cast<DWORD>(bytes.size()))) ||
        FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                                WICDecodeMetadataCacheOnDemand, decoder.put()))) {
        return std::nullopt;
    }
    return firstFramePixels(*factory.get(), *decoder.get());
}

} // namespace

HBITMAP pictureFromFile(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return nullptr;
    }
    const ComScope com;
    const auto factory = imagingFactory();
    ComRef<IWICBitmapDecoder> decoder;
    if (!factory ||
        FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand, decoder.put()))) {
        return nullptr;
    }
    const auto pixels = firstFramePixels(*factory.get(), *decoder.get());
    return pixels ? bitmapOf(*pixels) : nullptr;
}

HBITMAP pictureFromBytes(std::span<const uint8_t> bytes) {
    if (bytes.empty() || bytes.size() > MAXDWORD) {
        return nullptr;
    }
    auto& decoded = decodedResources();
    const auto known = std::find_if(decoded.begin(), decoded.end(), [bytes](const auto& picture) {
        return std::equal(picture.bytes.begin(), picture.bytes.end(), bytes.begin(), bytes.end());
    });
    if (known != decoded.end()) {
        return bitmapOf(known->pixels);
    }
    auto pixels = decodeBytes(bytes);
    if (!pixels) {
        return nullptr;
    }
    if (decoded.size() == decodedResourcesKept) {
        decoded.erase(decoded.begin());
    }
    decoded.push_back({std::vector<uint8_t>(bytes.begin(), bytes.end()), std::move(*pixels)});
    return bitmapOf(decoded.back().pixels);
}

bool writePng(const std::wstring& path, int width, int height, std::span<const uint32_t> pixels) {
    // Both sides are widened before multiplying, so the product cannot overflow an int. Surplus
    // pixels are allowed and ignored.
    if (width <= 0 || height <= 0 || pixels.size() < size_t(width) * size_t(height)) {
        return false;
    }
    const ComScope com;
    const auto factory = imagingFactory();
    ComRef<IWICStream> stream;
    ComRef<IWICBitmapEncoder> encoder;
    ComRef<IWICBitmapFrameEncode> frame;
    if (!factory || FAILED(factory->CreateStream(stream.put())) ||
        FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE)) ||
        FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
        FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache)) ||
        FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) ||
        FAILED(frame->Initialize(nullptr))) {
        return false;
    }
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    const auto w = static_cast<UINT>(width);
    const auto h = static_cast<UINT>(height);
    const UINT stride = w * 4;
    // The order matters: size and format precede the pixels, and the frame is committed before the
    // encoder, which completes the file. The chain stops at the first failure.
    return SUCCEEDED(frame->SetSize(w, h)) && SUCCEEDED(frame->SetPixelFormat(&format)) &&
           SUCCEEDED(
               frame->WritePixels(h, stride, stride * h,
                                  reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.data())))) &&
           SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
}

BITMAPINFO topDownInfo(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the first row in memory the top one; a positive height would turn
    // the picture upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace kavri::win32
