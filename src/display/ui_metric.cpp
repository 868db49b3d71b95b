#include "display/ui_metric.h"

#include "display/geometry.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace kavri {

namespace {

std::optional<int32_t> fallbackUiMetric(Platform& platform, int32_t metric) {
    const auto font = platform.drawing().systemFont();
    switch (metric) {
    case ui_metric::fontHundredthsOfPoint: {
        const int64_t density = std::max(platform.drawing().screenDensity().dpiY, 1);
        return saturate(-int64_t{font.height} * 7200 / density);
    }
    case ui_metric::fontPixels:
        return saturate(-int64_t{font.height});
    case ui_metric::scalePercent:
        return 100;
    default:
        return std::nullopt;
    }
}

} // namespace

int32_t getUiMetric(Platform& platform, int32_t metric, std::span<uint8_t> buffer,
                    uint32_t* requiredSize) {
    if (const auto status = platform.shell().callUiMetrics(metric, buffer, requiredSize)) {
        return *status;
    }
    if (buffer.size() < sizeof(int32_t)) {
        if (requiredSize != nullptr) {
            *requiredSize = sizeof(int32_t);
        }
        return 0;
    }
    if (const auto value = fallbackUiMetric(platform, metric)) {
        std::memcpy(buffer.data(), &*value, sizeof *value);
    }
    return 0;
}

} // namespace kavri
