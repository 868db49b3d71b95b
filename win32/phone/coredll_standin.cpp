// coredll.dll on the host's side: what the phone's core library has and a desktop's kernel
// lacks. The line interface answers from the scenario's phone status: one application
// connection, line handles numbered from 1 by device; the document replace is the desktop's
// replacing rename, with the phone's rule that both files exist; the key copy of a picture is
// made of plain block copies in bitmaps kept from one copy to the next.
#include "phone_api.h"
#include "phone_status.h"

#include <algorithm>
#include <cstring>

using kavri::phone::operationUnavailable;
using kavri::phone::structureTooSmall;

namespace {

// This is the one application handle there is: lineInitializeEx hands it out every time, and later
// calls compare against it, so no table of connections is kept.
constexpr DWORD connection = 1;
constexpr LONG badDevice = static_cast<LONG>(0x80000010);    // LINEERR_BADDEVICEID
constexpr LONG badHandle = static_cast<LONG>(0x8000002B);    // LINEERR_INVALLINEHANDLE
constexpr LONG badAppHandle = static_cast<LONG>(0x80000015); // LINEERR_INVALAPPHANDLE
constexpr DWORD lineVersion = 0x20000;
constexpr DWORD extensionVersion = 0x10000;

// The status is built on the first call, so a caller never meets it unconstructed, whatever the
// order of static initialisation.
kavri::phone::PhoneStatus& status() {
    static kavri::phone::PhoneStatus phone;
    return phone;
}

// Device ids count from 0: with one line, id 0 passes and id 1 fails. Callers report a wrong
// application handle as a bad device as well.
bool knownDevice(DWORD lineApp, DWORD deviceId) {
    return lineApp == connection && deviceId < status().lines.size();
}

constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

// A bitmap in a context of its own, kept from one copy to the next.
struct ScratchBitmap {
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ original = nullptr;
};

// The picture's copy has no alpha byte, which the key's comparison would take in: a 24-bit DIB
// section, as the system's own key copy makes for a screen.
HBITMAP workBitmap(int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
}

// The scratch's context takes the new bitmap; the one it grew out of goes.
bool growScratch(ScratchBitmap& scratch, HBITMAP bitmap) {
    if (scratch.context == nullptr) {
        scratch.context = CreateCompatibleDC(nullptr);
    }
    if (scratch.context == nullptr || bitmap == nullptr) {
        DeleteObject(bitmap);
        return false;
    }
    const HGDIOBJ previous = SelectObject(scratch.context, bitmap);
    if (scratch.bitmap != nullptr) {
        DeleteObject(scratch.bitmap);
    } else {
        scratch.original = previous;
    }
    scratch.bitmap = bitmap;
    return true;
}

void releaseScratch(ScratchBitmap& scratch) {
    if (scratch.context != nullptr) {
        SelectObject(scratch.context, scratch.original);
        DeleteDC(scratch.context);
    }
    DeleteObject(scratch.bitmap);
}

// What a key copy works in: a context for a source bitmap, a mask of the key pixels and a copy
// with those pixels black, grown to the largest copy, so that a copy makes no bitmap or context
// of its own. Copies take their turns in it.
struct KeyedCopyScratch {
    SRWLOCK turn = SRWLOCK_INIT;
    HDC picture = nullptr;
    ScratchBitmap mask;
    ScratchBitmap work;
    int width = 0;
    int height = 0;

    KeyedCopyScratch() = default;
    ~KeyedCopyScratch() {
        releaseScratch(mask);
        releaseScratch(work);
        if (picture != nullptr) {
            DeleteDC(picture);
        }
    }
    KeyedCopyScratch(const KeyedCopyScratch&) = delete;
    KeyedCopyScratch& operator=(const KeyedCopyScratch&) = delete;
};

KeyedCopyScratch& keyedCopyScratch() {
    static KeyedCopyScratch scratch;
    return scratch;
}

bool prepareScratch(KeyedCopyScratch& scratch, int width, int height) {
    if (scratch.picture == nullptr) {
        scratch.picture = CreateCompatibleDC(nullptr);
    }
    if (scratch.picture == nullptr) {
        return false;
    }
    if (width <= scratch.width && height <= scratch.height) {
        return true;
    }
    const int grownWidth = std::max(width, scratch.width);
    const int grownHeight = std::max(height, scratch.height);
    if (!growScratch(scratch.mask, CreateBitmap(grownWidth, grownHeight, 1, 1, nullptr)) ||
        !growScratch(scratch.work, workBitmap(grownWidth, grownHeight))) {
        return false;
    }
    scratch.width = grownWidth;
    scratch.height = grownHeight;
    return true;
}

// The steps of the system's own key copy, in the kept scratch: a copy of the source, a mask of
// its key pixels, the copy with those pixels black, the destination cleared where the mask is
// not, and the two put together. The destination's colours are put back.
bool keyedCopy(KeyedCopyScratch& scratch, HDC target, POINT at, SIZE size, HDC source, POINT from,
               COLORREF key) {
    const HDC mask = scratch.mask.context;
    const HDC work = scratch.work.context;
    if (BitBlt(work, 0, 0, size.cx, size.cy, source, from.x, from.y, SRCCOPY) == 0) {
        return false;
    }
    SetBkColor(work, key);
    BitBlt(mask, 0, 0, size.cx, size.cy, work, 0, 0, SRCCOPY);
    SetBkColor(work, black);
    SetTextColor(work, white);
    BitBlt(work, 0, 0, size.cx, size.cy, mask, 0, 0, SRCAND);
    const COLORREF background = SetBkColor(target, white);
    const COLORREF text = SetTextColor(target, black);
    const bool drawn = BitBlt(target, at.x, at.y, size.cx, size.cy, mask, 0, 0, SRCAND) != 0 &&
                       BitBlt(target, at.x, at.y, size.cx, size.cy, work, 0, 0, SRCPAINT) != 0;
    SetBkColor(target, background);
    SetTextColor(target, text);
    return drawn;
}

// A source bitmap is copied from the scratch's picture context, which holds it for the copy.
bool keyedCopyFrom(KeyedCopyScratch& scratch, HDC target, POINT at, SIZE size, HANDLE source,
                   POINT from, COLORREF key) {
    if (!prepareScratch(scratch, size.cx, size.cy)) {
        return false;
    }
    const DWORD kind = GetObjectType(source);
    if (kind == OBJ_DC || kind == OBJ_MEMDC) {
        return keyedCopy(scratch, target, at, size, static_cast<HDC>(source), from, key);
    }
    const HGDIOBJ previous = kind == OBJ_BITMAP ? SelectObject(scratch.picture, source) : nullptr;
    if (previous == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    const bool drawn = keyedCopy(scratch, target, at, size, scratch.picture, from, key);
    SelectObject(scratch.picture, previous);
    return drawn;
}

} // namespace

// The caller gets the live object, not a copy, so whatever it changes shows in the next line call.
// Access is not locked.
extern "C" kavri::phone::PhoneStatus* KavriPhoneStatus() {
    return &status();
}

// Both the callback and the event fields of the parameters are ignored, so no line messages are
// ever delivered from here.
extern "C" LONG WINAPI lineInitializeEx(DWORD* lineApp, HINSTANCE, kavri::phone::LineCallback,
                                        LPCWSTR, DWORD* deviceCount, DWORD* apiVersion,
                                        kavri::phone::LineInitializeParams* parameters) {
    if (lineApp == nullptr || deviceCount == nullptr || apiVersion == nullptr ||
        parameters == nullptr || parameters->dwTotalSize < sizeof *parameters) {
        return structureTooSmall;
    }
    *lineApp = connection;
    *deviceCount = static_cast<DWORD>(status().lines.size());
    *apiVersion = lineVersion;
    return 0;
}

extern "C" LONG WINAPI lineNegotiateAPIVersion(DWORD lineApp, DWORD deviceId, DWORD lowVersion,
                                               DWORD highVersion, DWORD* version,
                                               kavri::phone::LineExtensionId* extension) {
    if (!knownDevice(lineApp, deviceId)) {
        return badDevice;
    }
    // The single version offered must lie within the caller's range: 0x10000 to 0x20000 is
    // accepted, 0x10000 to 0x1FFFF is refused.
    if (lowVersion > lineVersion || highVersion < lineVersion || version == nullptr) {
        return operationUnavailable;
    }
    *version = lineVersion;
    if (extension != nullptr) {
        *extension = {};
    }
    return 0;
}

// The line name follows the fixed record; a record too small for it is told the size needed.
extern "C" LONG WINAPI lineGetDevCaps(DWORD lineApp, DWORD deviceId, DWORD, DWORD,
                                      kavri::LineDevCaps* caps) {
    if (!knownDevice(lineApp, deviceId)) {
        return badDevice;
    }
    if (caps == nullptr || caps->dwTotalSize < sizeof *caps) {
        return structureTooSmall;
    }
    const std::wstring& name = status().lines[deviceId];
    // The size counts bytes and includes the terminating null: "Cellular Line" has 13 characters,
    // so it needs 14 * 2 = 28.
    const auto nameBytes = static_cast<DWORD>((name.size() + 1) * sizeof(wchar_t));
    const DWORD total = caps->dwTotalSize;
    // Clearing starts after the first DWORD, so the caller's dwTotalSize survives while the name's
    // size and offset start at zero.
    std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, sizeof *caps - sizeof(DWORD));
    caps->dwNeededSize = static_cast<DWORD>(sizeof *caps) + nameBytes;
    caps->dwUsedSize = static_cast<DWORD>(sizeof *caps);
    // The call succeeds even when the name does not fit. The caller sees dwNeededSize above its
    // dwTotalSize and can ask again with a larger record.
    if (total >= caps->dwNeededSize) {
        std::memcpy(reinterpret_cast<BYTE*>(caps) + sizeof *caps, name.c_str(), nameBytes);
        caps->dwLineNameSize = nameBytes;
        caps->dwLineNameOffset = static_cast<DWORD>(sizeof *caps);
        caps->dwUsedSize = caps->dwNeededSize;
    }
    return 0;
}

// Opening keeps no state: device 0 always gives handle 1, however often it is opened, and 0 is
// never a valid handle.
extern "C" LONG WINAPI lineOpen(DWORD lineApp, DWORD deviceId, DWORD* line, DWORD, DWORD, DWORD_PTR,
                                DWORD, DWORD, void*) {
    if (!knownDevice(lineApp, deviceId) || line == nullptr) {
        return badDevice;
    }
    *line = deviceId + 1;
    return 0;
}

extern "C" LONG WINAPI lineNegotiateExtVersion(DWORD lineApp, DWORD deviceId, DWORD,
                                               DWORD lowVersion, DWORD highVersion,
                                               DWORD* extVersion) {
    if (!knownDevice(lineApp, deviceId)) {
        return badDevice;
    }
    if (lowVersion > extensionVersion || highVersion < extensionVersion || extVersion == nullptr) {
        return operationUnavailable;
    }
    *extVersion = extensionVersion;
    return 0;
}

extern "C" LONG WINAPI lineGetLineDevStatus(DWORD line, kavri::LineDevStatus* lineStatus) {
    if (line == 0 || line > status().lines.size()) {
        return badHandle;
    }
    if (lineStatus == nullptr || lineStatus->dwTotalSize < sizeof *lineStatus) {
        return structureTooSmall;
    }
    // Only the signal level is written; the other fields keep what the caller put there.
    lineStatus->dwSignalLevel = status().signalLevel;
    return 0;
}

// The handle is only checked against the number of lines, so closing does not invalidate it for
// later calls.
extern "C" LONG WINAPI lineClose(DWORD line) {
    return line == 0 || line > status().lines.size() ? badHandle : 0;
}

extern "C" LONG WINAPI lineShutdown(DWORD lineApp) {
    return lineApp == connection ? 0 : badAppHandle;
}

extern "C" BOOL WINAPI DeleteAndRenameFile(LPCWSTR destination, LPCWSTR source) {
    // MoveFileExW alone would also succeed with no destination present, so both files are checked
    // first.
    if (GetFileAttributesW(destination) == INVALID_FILE_ATTRIBUTES ||
        GetFileAttributesW(source) == INVALID_FILE_ATTRIBUTES) {
        return FALSE;
    }
    // Write-through delays the return until the move has reached the disk. Without
    // MOVEFILE_COPY_ALLOWED, a source on another volume fails.
    return MoveFileExW(source, destination, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

// Stretching is not made: the item copies a picture at its own size, and a copy that would
// stretch fails.
extern "C" BOOL WINAPI TransparentImage(HDC destination, LONG x, LONG y, LONG width, LONG height,
                                        HANDLE source, LONG sourceX, LONG sourceY, LONG sourceWidth,
                                        LONG sourceHeight, COLORREF key) {
    if (width <= 0 || height <= 0 || sourceWidth != width || sourceHeight != height) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    KeyedCopyScratch& scratch = keyedCopyScratch();
    AcquireSRWLockExclusive(&scratch.turn);
    const bool drawn = keyedCopyFrom(scratch, destination, POINT{x, y}, SIZE{width, height}, source,
                                     POINT{sourceX, sourceY}, key);
    ReleaseSRWLockExclusive(&scratch.turn);
    return drawn ? TRUE : FALSE;
}
