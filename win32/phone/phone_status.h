// The scenario's phone status, held by the coredll stand-in: the line devices' names, the
// registered operator and the signal level. The cellcore stand-in and the host reach it through
// coredll's one export beyond the phone's own.
#pragma once

#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace kavri::phone {

struct PhoneStatus {
    // The default device: one cellular line, no operator, no signal.
    std::vector<std::wstring> lines{L"Cellular Line"};
    std::optional<std::wstring> operatorName;
    DWORD signalLevel = 0;
};

} // namespace kavri::phone

extern "C" kavri::phone::PhoneStatus* KavriPhoneStatus();
