#include "win32_telephony.h"

#include "native.h"

#include <tapi.h>

namespace kavri::win32 {

namespace {

constexpr int32_t unavailable = static_cast<int32_t>(LINEERR_OPERATIONUNAVAIL);

// Calls the line interface's function by name, or answers "unavailable" without it.
template <typename Function, typename... Arguments>
int32_t callLine(HMODULE library, const char* name, Arguments... arguments) {
    const auto function = library == nullptr ? nullptr : procedureAddress<Function>(library, name);
    return function == nullptr ? unavailable : static_cast<int32_t>(function(arguments...));
}

HLINEAPP app(LineAppHandle handle) {
    return static_cast<HLINEAPP>(handleValue(handle));
}

HLINE lineOf(LineHandle handle) {
    return static_cast<HLINE>(handleValue(handle));
}

} // namespace

HMODULE Win32Telephony::library() {
    if (!looked_) {
        looked_ = true;
        library_ = LoadLibraryExW(L"tapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    }
    return library_;
}

int32_t Win32Telephony::initialize(LineAppHandle& lineApp, std::u16string_view appName,
                                   uint32_t& deviceCount, uint32_t& apiVersion, uint32_t options) {
    const std::wstring name = wide(appName);
    LINEINITIALIZEEXPARAMS parameters{};
    parameters.dwTotalSize = sizeof parameters;
    parameters.dwOptions = options;
    HLINEAPP opened = 0;
    DWORD devices = 0;
    DWORD version = apiVersion;
    const int32_t result = callLine<decltype(&lineInitializeExW)>(
        library(), "lineInitializeExW", &opened, static_cast<HINSTANCE>(nullptr),
        static_cast<LINECALLBACK>(nullptr), name.c_str(), &devices, &version, &parameters);
    if (result == 0) {
        lineApp = static_cast<LineAppHandle>(opened);
        deviceCount = devices;
        apiVersion = version;
    }
    return result;
}

int32_t Win32Telephony::negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId,
                                            uint32_t lowVersion, uint32_t highVersion,
                                            uint32_t& version) {
    DWORD negotiated = 0;
    LINEEXTENSIONID extension{};
    const int32_t result = callLine<decltype(&lineNegotiateAPIVersion)>(
        library(), "lineNegotiateAPIVersion", app(lineApp), DWORD{deviceId}, DWORD{lowVersion},
        DWORD{highVersion}, &negotiated, &extension);
    if (result == 0) {
        version = negotiated;
    }
    return result;
}

int32_t Win32Telephony::deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                                   uint32_t extVersion, std::span<uint8_t> caps) {
    if (caps.size() < sizeof(LineDevCaps)) {
        return static_cast<int32_t>(LINEERR_STRUCTURETOOSMALL);
    }
    return callLine<decltype(&lineGetDevCapsW)>(
        library(), "lineGetDevCapsW", app(lineApp), DWORD{deviceId}, DWORD{apiVersion},
        DWORD{extVersion}, reinterpret_cast<LPLINEDEVCAPS>(caps.data()));
}

int32_t Win32Telephony::openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                                 uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                                 uint32_t mediaModes) {
    HLINE opened = 0;
    const int32_t result = callLine<decltype(&lineOpenW)>(
        library(), "lineOpenW", app(lineApp), DWORD{deviceId}, &opened, DWORD{apiVersion},
        DWORD{extVersion}, DWORD_PTR{0}, DWORD{privileges}, DWORD{mediaModes},
        static_cast<LPLINECALLPARAMS>(nullptr));
    if (result == 0) {
        line = static_cast<LineHandle>(opened);
    }
    return result;
}

int32_t Win32Telephony::negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId,
                                            uint32_t apiVersion, uint32_t lowVersion,
                                            uint32_t highVersion, uint32_t& extVersion) {
    DWORD negotiated = 0;
    const int32_t result = callLine<decltype(&lineNegotiateExtVersion)>(
        library(), "lineNegotiateExtVersion", app(lineApp), DWORD{deviceId}, DWORD{apiVersion},
        DWORD{lowVersion}, DWORD{highVersion}, &negotiated);
    if (result == 0) {
        extVersion = negotiated;
    }
    return result;
}

int32_t Win32Telephony::deviceStatus(LineHandle line, LineDevStatus& status) {
    return callLine<decltype(&lineGetLineDevStatusW)>(library(), "lineGetLineDevStatusW",
                                                      lineOf(line),
                                                      reinterpret_cast<LPLINEDEVSTATUS>(&status));
}

int32_t Win32Telephony::currentOperator(LineHandle, LineOperator&) {
    return unavailable;
}

int32_t Win32Telephony::closeLine(LineHandle line) {
    return callLine<decltype(&lineClose)>(library(), "lineClose", lineOf(line));
}

int32_t Win32Telephony::shutdown(LineAppHandle lineApp) {
    return callLine<decltype(&lineShutdown)>(library(), "lineShutdown", app(lineApp));
}

} // namespace kavri::win32
