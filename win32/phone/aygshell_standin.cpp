// aygshell.dll on the host's side: the phone shell's calls in their closest desktop form.
// - tap-and-hold: the press counts as held when no button-up reaches the window, and the
//   pointer stays inside the drag rectangle, for the hold time (a short modal wait on the
//   window's queue, which leaves every message in place);
// - pictures from files and from a module's "GIF" resources, decoded through WIC;
// - the full-screen dialog: the page covers the work area below a task bar of the phone's
//   height, and is brought to the front;
// - the UI metrics: the phone's text is 12 pixels high, doubled from 192 dpi on, as its task
//   bar is.
#include "phone_api.h"
#include "wic_pictures.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

constexpr DWORD holdMilliseconds = 1000;
// The phone's task bar above a full-screen page, unscaled.
constexpr int taskBarHeight = 26;
constexpr int largeDensity = 192;
constexpr int textPixels = 12;
constexpr int metricFontHundredthsOfPoint = 1; // SHUIM_FONTSIZE_POINT
constexpr int metricFontPixels = 2;            // SHUIM_FONTSIZE_PIXEL
constexpr int metricScalePercent = 3;          // SHUIM_FONTSIZE_PERCENTAGE

bool movedBeyondDrag(const MSG& move, POINT start) {
    const int x = static_cast<short>(LOWORD(move.lParam));
    const int y = static_cast<short>(HIWORD(move.lParam));
    return std::abs(x - start.x) > GetSystemMetrics(SM_CXDRAG) ||
           std::abs(y - start.y) > GetSystemMetrics(SM_CYDRAG);
}

bool buttonHeld(HWND window, POINT start) {
    const DWORD begun = GetTickCount();
    for (;;) {
        MSG message{};
        if (PeekMessageW(&message, window, WM_LBUTTONUP, WM_LBUTTONUP, PM_NOREMOVE) != 0) {
            return false;
        }
        while (PeekMessageW(&message, window, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE) != 0) {
            if (movedBeyondDrag(message, start)) {
                return false;
            }
        }
        const DWORD elapsed = GetTickCount() - begun;
        if (elapsed >= holdMilliseconds) {
            return true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, holdMilliseconds - elapsed,
                                  QS_MOUSE | QS_POSTMESSAGE);
    }
}

struct ScreenDensity {
    int x;
    int y;
};

// Wine takes the screen's density once, when the process starts; asking the screen again for each
// metric would cost a request to the Wine server each time for the same answer.
ScreenDensity readScreenDensity() {
    const HDC screen = GetDC(nullptr);
    const ScreenDensity density{GetDeviceCaps(screen, LOGPIXELSX),
                                GetDeviceCaps(screen, LOGPIXELSY)};
    ReleaseDC(nullptr, screen);
    return density;
}

int screenDensity(int axis) {
    static const ScreenDensity density = readScreenDensity();
    return axis == LOGPIXELSX ? density.x : density.y;
}

int densityScale() {
    return screenDensity(LOGPIXELSX) >= largeDensity ? 2 : 1;
}

std::optional<DWORD> uiMetric(int metric) {
    const int pixels = textPixels * densityScale();
    switch (metric) {
    case metricFontHundredthsOfPoint:
        return static_cast<DWORD>(pixels * 7200 / std::max(screenDensity(LOGPIXELSY), 1));
    case metricFontPixels:
        return static_cast<DWORD>(pixels);
    case metricScalePercent:
        return 100;
    default:
        return std::nullopt;
    }
}

} // namespace

extern "C" DWORD SHRecognizeGesture(kavri::phone::ShellGestureInfo* info) {
    if (info == nullptr || info->cbSize < sizeof *info ||
        (info->dwFlags & kavri::phone::returnCommand) == 0) {
        return 0;
    }
    return buttonHeld(info->hwndClient, info->ptDown) ? kavri::phone::contextMenu : 0;
}

extern "C" HBITMAP SHLoadImageFile(LPCWSTR fileName) {
    return fileName == nullptr ? nullptr : kavri::win32::pictureFromFile(fileName);
}

extern "C" HBITMAP SHLoadImageResource(HINSTANCE instance, UINT id) {
    if (id == 0 || id > 0xFFFF) {
        return nullptr;
    }
    const HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(static_cast<WORD>(id)), L"GIF");
    const HGLOBAL loaded = resource == nullptr ? nullptr : LoadResource(instance, resource);
    const void* bytes = loaded == nullptr ? nullptr : LockResource(loaded);
    if (bytes == nullptr) {
        return nullptr;
    }
    return kavri::win32::pictureFromBytes(
        {static_cast<const uint8_t*>(bytes), SizeofResource(instance, resource)});
}

extern "C" BOOL SHInitDialog(kavri::phone::ShellDialogInit* info) {
    if (info == nullptr || info->hDlg == nullptr) {
        return FALSE;
    }
    RECT workArea{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &workArea, 0);
    const int top = workArea.top + taskBarHeight * densityScale();
    return MoveWindow(info->hDlg, workArea.left, top, workArea.right - workArea.left,
                      workArea.bottom - top, TRUE);
}

extern "C" BOOL SHFullScreen(HWND window, DWORD) {
    return SetForegroundWindow(window);
}

// A buffer below 4 bytes is told the size it needs and gets nothing; an unknown metric gets
// nothing.
extern "C" HRESULT SHGetUIMetrics(int metric, void* buffer, DWORD size, DWORD* needed) {
    if (buffer == nullptr || size < sizeof(DWORD)) {
        if (needed != nullptr) {
            *needed = sizeof(DWORD);
        }
        return S_OK;
    }
    if (const auto value = uiMetric(metric)) {
        std::memcpy(buffer, &*value, sizeof *value);
    }
    return S_OK;
}
