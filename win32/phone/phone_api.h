// The phone's own services that a desktop Windows lacks, declared with the phone's published
// names, records and calling conventions: the shell's (aygshell), the line interface's
// (coredll) and its cellular extension's (cellcore), and coredll's document replace and key
// copy of a picture. The library imports them by these names; under Wine the stand-ins beside
// the host export them.
#pragma once

#include "platform/telephony_service.h"

#include <cstddef>
#include <cstdint>
#include <windows.h>

namespace kavri::phone {

struct ShellGestureInfo { // SHRGINFO
    DWORD cbSize;
    HWND hwndClient;
    POINT ptDown;
    DWORD dwFlags;
};
static_assert(offsetof(ShellGestureInfo, ptDown) == 2 * sizeof(void*));
static_assert(sizeof(ShellGestureInfo) == (sizeof(void*) == 4 ? 20 : 32));

struct ShellDialogInit { // SHINITDLGINFO
    DWORD dwMask;
    HWND hDlg;
    DWORD dwFlags;
};
static_assert(offsetof(ShellDialogInit, hDlg) == sizeof(void*));
static_assert(sizeof(ShellDialogInit) == 3 * sizeof(void*));

struct LineInitializeParams { // LINEINITIALIZEEXPARAMS
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwOptions;
    HANDLE hEvent;
    DWORD dwCompletionKey;
};
static_assert(sizeof(void*) != 4 || sizeof(LineInitializeParams) == 24);

struct LineExtensionId { // LINEEXTENSIONID
    DWORD dwExtensionID0;
    DWORD dwExtensionID1;
    DWORD dwExtensionID2;
    DWORD dwExtensionID3;
};
static_assert(sizeof(LineExtensionId) == 16);

using LineCallback = void(CALLBACK*)(DWORD device, DWORD message, DWORD_PTR instance,
                                     DWORD_PTR first, DWORD_PTR second, DWORD_PTR third);

// SHGetUIMetrics, looked up by name: absent on older phones.
using UiMetricsFunction = HRESULT (*)(int metric, void* buffer, DWORD size, DWORD* needed);

constexpr DWORD returnCommand = 0x1;                                 // SHRG_RETURNCMD
constexpr DWORD contextMenu = 1000;                                  // GN_CONTEXTMENU
constexpr LONG operationUnavailable = static_cast<LONG>(0x80000048); // LINEERR_OPERATIONUNAVAIL
constexpr LONG structureTooSmall = static_cast<LONG>(0x8000004D);    // LINEERR_STRUCTURETOOSMALL

} // namespace kavri::phone

// The phone's exports, as its headers publish them: the shell's without WINAPI (the C
// convention), the line interface's with it.
extern "C" {
DWORD SHRecognizeGesture(kavri::phone::ShellGestureInfo* info);
HBITMAP SHLoadImageFile(LPCWSTR fileName);
HBITMAP SHLoadImageResource(HINSTANCE instance, UINT id);
BOOL SHInitDialog(kavri::phone::ShellDialogInit* info);
BOOL SHFullScreen(HWND window, DWORD state);

LONG WINAPI lineInitializeEx(DWORD* lineApp, HINSTANCE instance,
                             kavri::phone::LineCallback callback, LPCWSTR appName,
                             DWORD* deviceCount, DWORD* apiVersion,
                             kavri::phone::LineInitializeParams* parameters);
LONG WINAPI lineNegotiateAPIVersion(DWORD lineApp, DWORD deviceId, DWORD lowVersion,
                                    DWORD highVersion, DWORD* version,
                                    kavri::phone::LineExtensionId* extension);
LONG WINAPI lineGetDevCaps(DWORD lineApp, DWORD deviceId, DWORD apiVersion, DWORD extVersion,
                           kavri::LineDevCaps* caps);
LONG WINAPI lineOpen(DWORD lineApp, DWORD deviceId, DWORD* line, DWORD apiVersion, DWORD extVersion,
                     DWORD_PTR callbackInstance, DWORD privileges, DWORD mediaModes,
                     void* callParameters);
LONG WINAPI lineNegotiateExtVersion(DWORD lineApp, DWORD deviceId, DWORD apiVersion,
                                    DWORD lowVersion, DWORD highVersion, DWORD* extVersion);
LONG WINAPI lineGetLineDevStatus(DWORD line, kavri::LineDevStatus* status);
LONG WINAPI lineClose(DWORD line);
LONG WINAPI lineShutdown(DWORD lineApp);
LONG WINAPI lineGetCurrentOperator(DWORD line, kavri::LineOperator* lineOperator);

BOOL WINAPI DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source);
// The source is a context or a bitmap that no context holds.
BOOL WINAPI TransparentImage(HDC destination, LONG x, LONG y, LONG width, LONG height,
                             HANDLE source, LONG sourceX, LONG sourceY, LONG sourceWidth,
                             LONG sourceHeight, COLORREF key);
}
