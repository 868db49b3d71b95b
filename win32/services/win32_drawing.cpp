#include "win32_drawing.h"

#include "native.h"
#include "phone/phone_api.h"

#include <algorithm>
#include <cstdlib>

namespace kavri::win32 {

namespace {

// Both systemFont and createFont start here, so a description read from one and passed to the
// other keeps the same base. A stock object needs no deleting.
LOGFONTW systemLogFont() {
    LOGFONTW font{};
    GetObjectW(GetStockObject(SYSTEM_FONT), sizeof font, &font);
    return font;
}

HDC dc(DeviceContext context) {
    return toNative<HDC>(context);
}

} // namespace

DeviceContext Win32Drawing::beginPaint(WindowHandle window) {
    const auto native = toNative<HWND>(window);
    PAINTSTRUCT paint{};
    const HDC context = BeginPaint(native, &paint);
    // A failed BeginPaint leaves no entry, which makes the matching endPaint do nothing.
    if (context != nullptr) {
        paints_[native] = paint;
    }
    return toHandle<DeviceContext>(context);
}

void Win32Drawing::endPaint(WindowHandle window, DeviceContext) {
    const auto native = toNative<HWND>(window);
    const auto found = paints_.find(native);
    if (found == paints_.end()) {
        return;
    }
    // EndPaint must get the structure that BeginPaint filled; it holds the context too, so the
    // context argument is not needed.
    EndPaint(native, &found->second);
    paints_.erase(found);
}

Rect Win32Drawing::paintArea(DeviceContext context) {
    const auto native = toNative<HDC>(context);
    // The map is keyed by window, so the context is searched for. One that did not come from a
    // paint in progress yields a default Rect.
    for (const auto& [window, paint] : paints_) {
        if (paint.hdc == native) {
            const RECT& area = paint.rcPaint;
            return Rect{area.left, area.top, area.right, area.bottom};
        }
    }
    return {};
}

FontDescription Win32Drawing::systemFont() {
    const LOGFONTW font = systemLogFont();
    return FontDescription{font.lfHeight, font.lfWeight, fromWide(font.lfFaceName)};
}

// Everything but the three fields the logic changes comes from the system font; the width
// follows the new height, since the system font's own average width would squeeze or stretch it.
FontHandle Win32Drawing::createFont(const FontDescription& description) {
    LOGFONTW font = systemLogFont();
    font.lfHeight = description.height;
    font.lfWidth = 0;
    font.lfWeight = description.weight;
    // The face name holds 31 characters and a terminator, so a name of 40 is cut to 31. Clearing
    // the array first supplies the terminator and removes the system font's name.
    const size_t length = std::min<size_t>(description.faceName.size(), LF_FACESIZE - 1);
    std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
    std::copy_n(description.faceName.begin(), length, font.lfFaceName);
    return toHandle<FontHandle>(CreateFontIndirectW(&font));
}

// Returns the font that was selected before; select it back before deleting the new one, since GDI
// objects must not be deleted while selected.
FontHandle Win32Drawing::selectFont(DeviceContext context, FontHandle font) {
    return toHandle<FontHandle>(SelectObject(dc(context), toNative<HFONT>(font)));
}

void Win32Drawing::deleteFont(FontHandle font) {
    DeleteObject(toNative<HFONT>(font));
}

BrushHandle Win32Drawing::createSolidBrush(Colour colour) {
    return toHandle<BrushHandle>(CreateSolidBrush(colour));
}

void Win32Drawing::deleteBrush(BrushHandle brush) {
    DeleteObject(toNative<HBRUSH>(brush));
}

void Win32Drawing::fillRect(DeviceContext context, const Rect& rect, BrushHandle brush) {
    const RECT native = toNative(rect);
    FillRect(dc(context), &native, toNative<HBRUSH>(brush));
}

void Win32Drawing::setTextColour(DeviceContext context, Colour colour) {
    SetTextColor(dc(context), colour);
}

void Win32Drawing::setBackgroundColour(DeviceContext context, Colour colour) {
    SetBkColor(dc(context), colour);
}

void Win32Drawing::setTransparentBackground(DeviceContext context) {
    SetBkMode(dc(context), TRANSPARENT);
}

void Win32Drawing::drawText(DeviceContext context, std::u16string_view text, const Rect& rect,
                            uint32_t format) {
    const std::wstring native = wide(text);
    // The API works on a local copy, so a format that makes it adjust the rectangle does not
    // change the caller's.
    RECT bounds = toNative(rect);
    DrawTextW(dc(context), native.c_str(), static_cast<int>(native.size()), &bounds, format);
}

TextExtent Win32Drawing::textExtent(DeviceContext context, std::u16string_view text) {
    const std::wstring native = wide(text);
    SIZE size{};
    if (GetTextExtentPoint32W(dc(context), native.c_str(), static_cast<int>(native.size()),
                              &size) == 0) {
        return {};
    }
    return TextExtent{size.cx, size.cy};
}

// No stretching: the copy covers the part of the destination that the picture fills.
void Win32Drawing::transparentImage(DeviceContext context, const Rect& destination,
                                    ImageHandle image, Colour key) {
    const auto bitmap = toNative<HBITMAP>(image);
    BITMAP picture{};
    if (GetObjectW(bitmap, sizeof picture, &picture) == 0) {
        return;
    }
    const int width = std::min<int>(destination.right - destination.left, picture.bmWidth);
    const int height =
        std::min<int>(destination.bottom - destination.top, std::abs(picture.bmHeight));
    if (width <= 0 || height <= 0) {
        return;
    }
    TransparentImage(dc(context), destination.left, destination.top, width, height, bitmap, 0, 0,
                     width, height, key);
}

ScreenDensity Win32Drawing::screenDensity() {
    const HDC screen = GetDC(nullptr);
    const ScreenDensity density{GetDeviceCaps(screen, LOGPIXELSX),
                                GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return density;
}

} // namespace kavri::win32
