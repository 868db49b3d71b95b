// coredll.dll on the host's side: what the phone's core library has and a desktop's kernel
// lacks. The line interface answers from the scenario's phone status: one application
// connection, line handles numbered from 1 by device; the document replace is the desktop's
// replacing rename, with the phone's rule that both files exist.
#include "phone_api.h"
#include "phone_status.h"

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
