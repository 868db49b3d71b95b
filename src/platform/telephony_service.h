// Telephony: the line interface and its cellular extension, as the line monitor uses them.
// Results are 0 on success; the records are the platform's, declared here with their sizes.
#pragma once

#include "platform/handles.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kavri {

// Fixed part of the line capabilities; the platform may ask for a larger buffer that begins
// with it and holds the texts the offsets point to.
struct LineDevCaps {
    uint32_t dwTotalSize = 0;
    uint32_t dwNeededSize = 0;
    uint32_t dwUsedSize = 0;
    uint32_t dwProviderInfoSize = 0;
    uint32_t dwProviderInfoOffset = 0;
    uint32_t dwSwitchInfoSize = 0;
    uint32_t dwSwitchInfoOffset = 0;
    uint32_t dwPermanentLineID = 0;
    uint32_t dwLineNameSize = 0;
    uint32_t dwLineNameOffset = 0;
    uint32_t rest[63] = {};
};
static_assert(sizeof(LineDevCaps) == 292);

struct LineDevStatus {
    uint32_t dwTotalSize = 0;
    uint32_t dwNeededSize = 0;
    uint32_t dwUsedSize = 0;
    uint32_t dwNumOpens = 0;
    uint32_t dwOpenMediaModes = 0;
    uint32_t dwNumActiveCalls = 0;
    uint32_t dwNumOnHoldCalls = 0;
    uint32_t dwNumOnHoldPendCalls = 0;
    uint32_t dwLineFeatures = 0;
    uint32_t dwNumCallCompletions = 0;
    uint32_t dwRingMode = 0;
    uint32_t dwSignalLevel = 0;
    uint32_t rest[10] = {};
};
static_assert(sizeof(LineDevStatus) == 88);
static_assert(offsetof(LineDevStatus, dwSignalLevel) == 44);

struct LineOperator {
    uint32_t dwIndex = 0;
    uint32_t dwValidFields = 0;
    uint32_t dwStatus = 0;
    char16_t lpszLongName[32] = {};
    char16_t lpszShortName[16] = {};
    char16_t lpszNumName[16] = {};
};
static_assert(sizeof(LineOperator) == 140);

namespace tapi {
constexpr uint32_t InitializeUseEvent = 2;
constexpr uint32_t PrivilegeOwner = 4;
constexpr uint32_t MediaDataModem = 0x10;
} // namespace tapi

class TelephonyService {
  public:
    virtual ~TelephonyService() = default;

    virtual int32_t initialize(LineAppHandle& lineApp, std::u16string_view appName,
                               uint32_t& deviceCount, uint32_t& apiVersion, uint32_t options) = 0;
    virtual int32_t negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId,
                                        uint32_t lowVersion, uint32_t highVersion,
                                        uint32_t& version) = 0;
    // `caps` begins with a LineDevCaps whose dwTotalSize says how many bytes it has.
    virtual int32_t deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                               uint32_t extVersion, std::span<uint8_t> caps) = 0;
    virtual int32_t openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                             uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                             uint32_t mediaModes) = 0;
    virtual int32_t negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId,
                                        uint32_t apiVersion, uint32_t lowVersion,
                                        uint32_t highVersion, uint32_t& extVersion) = 0;
    virtual int32_t deviceStatus(LineHandle line, LineDevStatus& status) = 0;
    virtual int32_t currentOperator(LineHandle line, LineOperator& lineOperator) = 0;
    virtual int32_t closeLine(LineHandle line) = 0;
    virtual int32_t shutdown(LineAppHandle lineApp) = 0;
};

} // namespace kavri
