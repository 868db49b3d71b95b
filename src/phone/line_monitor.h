// The operator's name and the raw signal level of the cellular line, polled on demand.
#pragma once

#include "common/fixed_text.h"
#include "platform/telephony_service.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kavri {

class LineMonitor {
  public:
    static constexpr uint32_t highestApiVersion = 0x20000;
    static constexpr uint32_t lowestApiVersion = 0x10003;
    static constexpr uint32_t extensionVersion = 0x10000;
    static constexpr std::u16string_view cellularLineName = u"Cellular Line";
    static constexpr std::u16string_view applicationName = u"KavriToday";

    explicit LineMonitor(TelephonyService& telephony);
    ~LineMonitor();
    LineMonitor(const LineMonitor&) = delete;
    LineMonitor& operator=(const LineMonitor&) = delete;

    void open();
    template <size_t N> int32_t readOperatorName(FixedText<N>& text) {
        LineOperator record;
        if (telephony_.currentOperator(line, record) != 0) {
            text.clear();
            return 0;
        }
        text.assign(longName(record));
        return 1;
    }
    uint32_t readSignalLevel();
    // The operator's name as readOperatorName gives it and the level as readSignalLevel does,
    // from one status query and one operator query.
    template <size_t N> uint32_t readNameAndLevel(FixedText<N>& name) {
        const std::optional<uint32_t> level = lineSignalLevel();
        LineOperator record;
        if (telephony_.currentOperator(line, record) != 0) {
            name.clear();
            return 0;
        }
        name.assign(longName(record));
        return level && !longName(record).empty() ? *level : 0;
    }
    void close();
    int32_t findLine(std::u16string_view name);

    uint32_t deviceCount = 0;
    uint32_t apiVersion = highestApiVersion;
    LineAppHandle lineApp = LineAppHandle::None;
    LineHandle line = LineHandle::None;
    uint32_t extVersion = 0;
    int32_t deviceId = -1;

  private:
    static std::u16string_view longName(const LineOperator& record);
    // The line status's level; none where the status query fails.
    std::optional<uint32_t> lineSignalLevel();
    bool deviceIsNamed(uint32_t device, std::u16string_view name);
    void shutdownConnection();

    // Held by reference and used by the destructor, so the service must outlive the monitor.
    TelephonyService& telephony_;
};

} // namespace kavri
