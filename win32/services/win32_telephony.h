// Telephony through the phone's line interface (TAPI 2.0 in coredll) and its cellular
// extension's operator query (cellcore), imported by the names the phone exports.
#pragma once

#include "platform/telephony_service.h"

#include <windows.h>

namespace kavri::win32 {

// Keeps no state of its own: the caller holds the handles. The application handle from initialize
// goes to the negotiation, capability and open calls and finally to shutdown; the line handle from
// openLine goes to the status, operator and close calls. Every method returns 0 for success or an
// error code.
class Win32Telephony : public TelephonyService {
  public:
    int32_t initialize(LineAppHandle& lineApp, std::u16string_view appName, uint32_t& deviceCount,
                       uint32_t& apiVersion, uint32_t options) override;
    int32_t negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t lowVersion,
                                uint32_t highVersion, uint32_t& version) override;
    // `apiVersion` should be the one negotiateApiVersion gave for the same device, since the
    // layout of the capabilities depends on it.
    int32_t deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                       uint32_t extVersion, std::span<uint8_t> caps) override;
    int32_t openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                     uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                     uint32_t mediaModes) override;
    int32_t negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                                uint32_t lowVersion, uint32_t highVersion,
                                uint32_t& extVersion) override;
    int32_t deviceStatus(LineHandle line, LineDevStatus& status) override;
    int32_t currentOperator(LineHandle line, LineOperator& lineOperator) override;
    int32_t closeLine(LineHandle line) override;
    int32_t shutdown(LineAppHandle lineApp) override;
};

} // namespace kavri::win32
