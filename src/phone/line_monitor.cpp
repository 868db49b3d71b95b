#include "phone/line_monitor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace kavri {

LineMonitor::LineMonitor(TelephonyService& telephony) : telephony_(telephony) {}

LineMonitor::~LineMonitor() {
    close();
}

// Overwrites both handles without releasing them, so a monitor that is already open must be closed
// first. Failure is not returned; it shows in line and lineApp being None afterwards.
void LineMonitor::open() {
    apiVersion = highestApiVersion;
    lineApp = LineAppHandle::None;
    line = LineHandle::None;
    extVersion = 0;
    if (telephony_.initialize(lineApp, applicationName, deviceCount, apiVersion,
                              tapi::InitializeUseEvent) != 0) {
        lineApp = LineAppHandle::None;
        return;
    }
    deviceId = findLine(cellularLineName);
    if (deviceId == -1) {
        shutdownConnection();
        return;
    }
    const auto device = static_cast<uint32_t>(deviceId);
    if (telephony_.openLine(lineApp, device, line, apiVersion, 0, tapi::PrivilegeOwner,
                            tapi::MediaDataModem) != 0) {
        line = LineHandle::None;
        shutdownConnection();
        return;
    }
    // The same version is given as lower and upper bound, so no other one is acceptable, and a
    // refusal closes the line just opened.
    if (telephony_.negotiateExtVersion(lineApp, device, apiVersion, extensionVersion,
                                       extensionVersion, extVersion) != 0) {
        close();
    }
}

// The loop does not stop at a match, so the last device with the name wins; -1 means none has it.
int32_t LineMonitor::findLine(std::u16string_view name) {
    int32_t result = -1;
    for (uint32_t device = 0; device < deviceCount; ++device) {
        if (deviceIsNamed(device, name)) {
            result = static_cast<int32_t>(device);
        }
    }
    return result;
}

bool LineMonitor::deviceIsNamed(uint32_t device, std::u16string_view name) {
    uint32_t negotiated = 0;
    if (telephony_.negotiateApiVersion(lineApp, device, lowestApiVersion, highestApiVersion,
                                       negotiated) != 0) {
        return false;
    }
    apiVersion = negotiated;
    LineDevCaps fixed;
    fixed.dwTotalSize = sizeof(LineDevCaps);
    if (telephony_.deviceCaps(lineApp, device, apiVersion, 0,
                              std::span(reinterpret_cast<uint8_t*>(&fixed), sizeof fixed)) != 0) {
        return false;
    }
    // The first query, with only the fixed part, reports the full size needed for the second. The
    // lower bound keeps the buffer large enough for the header copied out of it below.
    const uint32_t needed = std::max<uint32_t>(fixed.dwNeededSize, sizeof(LineDevCaps));
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[needed]());
    if (!buffer) {
        return false;
    }
    // The record begins with its total size, which has to be filled in before the query.
    std::memcpy(buffer.get(), &needed, sizeof needed);
    const std::span caps(buffer.get(), needed);
    if (telephony_.deviceCaps(lineApp, device, apiVersion, 0, caps) != 0) {
        return false;
    }
    LineDevCaps header;
    std::memcpy(&header, buffer.get(), sizeof header);
    // The name is a null-terminated text inside the buffer; it never reads past its end.
    if (header.dwLineNameOffset >= needed) {
        return false;
    }
    // With 600 bytes needed and the name at offset 560, at most (600 - 560) / 2 = 20 units are
    // read. A name without a terminator among them is no match.
    const size_t units = (needed - header.dwLineNameOffset) / sizeof(char16_t);
    std::u16string lineName;
    for (size_t i = 0; i < units; ++i) {
        char16_t unit = 0;
        // Copied bytewise because the offset need not be aligned for char16_t.
        std::memcpy(&unit, buffer.get() + header.dwLineNameOffset + i * sizeof(char16_t),
                    sizeof unit);
        if (unit == u'\0') {
            return lineName == name;
        }
        lineName.push_back(unit);
    }
    return false;
}

std::u16string_view LineMonitor::longName(const LineOperator& record) {
    const std::u16string_view whole(record.lpszLongName, std::size(record.lpszLongName));
    // Without a terminator find gives npos, and the minimum then selects the whole array.
    return whole.substr(0, std::min(whole.size(), whole.find(u'\0')));
}

std::optional<uint32_t> LineMonitor::lineSignalLevel() {
    LineDevStatus status;
    status.dwTotalSize = sizeof(LineDevStatus);
    if (telephony_.deviceStatus(line, status) != 0) {
        return std::nullopt;
    }
    return status.dwSignalLevel;
}

uint32_t LineMonitor::readSignalLevel() {
    const std::optional<uint32_t> level = lineSignalLevel();
    if (!level) {
        return 0;
    }
    LineOperator record;
    if (telephony_.currentOperator(line, record) != 0 || longName(record).empty()) {
        return 0;
    }
    return *level;
}

// The line is closed before the connection it belongs to. Both handles are reset, so a repeated
// call, such as the destructor's, does nothing more.
void LineMonitor::close() {
    if (line != LineHandle::None) {
        telephony_.closeLine(line);
        line = LineHandle::None;
    }
    shutdownConnection();
}

void LineMonitor::shutdownConnection() {
    if (lineApp != LineAppHandle::None) {
        telephony_.shutdown(lineApp);
        lineApp = LineAppHandle::None;
    }
}

} // namespace kavri
