/*
 * Wraps each line call in the same way: handles are narrowed to the DWORDs the interface uses, the
 * call runs on local variables where it yields new values, and its result code is returned
 * unchanged. Those locals reach the caller's references only when the result is 0, so a failed
 * call leaves earlier values intact. Structures that the caller supplies are instead filled in
 * place.
 */
#include "win32_telephony.h"

#include "native.h"
#include "phone/phone_api.h"

namespace kavri::win32 {

namespace {

DWORD app(LineAppHandle handle) {
    return static_cast<DWORD>(handleValue(handle));
}

DWORD lineOf(LineHandle handle) {
    return static_cast<DWORD>(handleValue(handle));
}

} // namespace

int32_t Win32Telephony::initialize(LineAppHandle& lineApp, std::u16string_view appName,
                                   uint32_t& deviceCount, uint32_t& apiVersion, uint32_t options) {
    const std::wstring name = wide(appName);
    phone::LineInitializeParams parameters{};
    // The size must be set before the call, since TAPI uses it to tell how much of the structure
    // it may fill.
    parameters.dwTotalSize = sizeof parameters;
    parameters.dwOptions = options;
    DWORD opened = 0;
    DWORD devices = 0;
    // Goes in as the highest version the caller supports and comes back as the one TAPI settled
    // on, hence the copy of the caller's value rather than a zero.
    DWORD version = apiVersion;
    const LONG result =
        lineInitializeEx(&opened, nullptr, nullptr, name.c_str(), &devices, &version, &parameters);
    if (result == 0) {
        lineApp = static_cast<LineAppHandle>(opened);
        deviceCount = devices;
        apiVersion = version;
    }
    return static_cast<int32_t>(result);
}

int32_t Win32Telephony::negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId,
                                            uint32_t lowVersion, uint32_t highVersion,
                                            uint32_t& version) {
    DWORD negotiated = 0;
    // The call needs somewhere to put the extension's identity; it is not handed on to the caller.
    phone::LineExtensionId extension{};
    const LONG result = lineNegotiateAPIVersion(app(lineApp), deviceId, lowVersion, highVersion,
                                                &negotiated, &extension);
    if (result == 0) {
        version = negotiated;
    }
    return static_cast<int32_t>(result);
}

int32_t Win32Telephony::deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                                   uint32_t extVersion, std::span<uint8_t> caps) {
    // A buffer that cannot hold the fixed part is turned away before the call, with TAPI's own
    // kind of error code. Larger buffers leave room for the variable data behind that part. The
    // bytes go through as they are, so the caller must already have written the total size into
    // them.
    if (caps.size() < sizeof(LineDevCaps)) {
        return phone::structureTooSmall;
    }
    return static_cast<int32_t>(lineGetDevCaps(app(lineApp), deviceId, apiVersion, extVersion,
                                               reinterpret_cast<LineDevCaps*>(caps.data())));
}

int32_t Win32Telephony::openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                                 uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                                 uint32_t mediaModes) {
    DWORD opened = 0;
    // The 0 is the callback instance and the final null the call parameters; neither is used here.
    const LONG result = lineOpen(app(lineApp), deviceId, &opened, apiVersion, extVersion, 0,
                                 privileges, mediaModes, nullptr);
    if (result == 0) {
        line = static_cast<LineHandle>(opened);
    }
    return static_cast<int32_t>(result);
}

int32_t Win32Telephony::negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId,
                                            uint32_t apiVersion, uint32_t lowVersion,
                                            uint32_t highVersion, uint32_t& extVersion) {
    DWORD negotiated = 0;
    const LONG result = lineNegotiateExtVersion(app(lineApp), deviceId, apiVersion, lowVersion,
                                                highVersion, &negotiated);
    if (result == 0) {
        extVersion = negotiated;
    }
    return static_cast<int32_t>(result);
}

int32_t Win32Telephony::deviceStatus(LineHandle line, LineDevStatus& status) {
    // Filled directly, so the caller sets the structure's total size first and relies on its
    // contents only when 0 is returned.
    return static_cast<int32_t>(lineGetLineDevStatus(lineOf(line), &status));
}

int32_t Win32Telephony::currentOperator(LineHandle line, LineOperator& lineOperator) {
    return static_cast<int32_t>(lineGetCurrentOperator(lineOf(line), &lineOperator));
}

int32_t Win32Telephony::closeLine(LineHandle line) {
    return static_cast<int32_t>(lineClose(lineOf(line)));
}

int32_t Win32Telephony::shutdown(LineAppHandle lineApp) {
    // TAPI also closes lines still open under this handle, so their line handles are no longer
    // valid afterwards.
    return static_cast<int32_t>(lineShutdown(app(lineApp)));
}

} // namespace kavri::win32
