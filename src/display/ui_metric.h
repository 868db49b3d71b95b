// The user-interface metric: the shell's answer where it has the function, else a fallback from
// the stock system font.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <span>

namespace kavri {

namespace ui_metric {
constexpr int32_t fontHundredthsOfPoint = 1;
constexpr int32_t fontPixels = 2;
constexpr int32_t scalePercent = 3;
} // namespace ui_metric

// Writes one 32-bit value of `metric` into `buffer` and returns the status; a buffer shorter than
// the value asks for its size in `requiredSize` instead.
int32_t getUiMetric(Platform& platform, int32_t metric, std::span<uint8_t> buffer,
                    uint32_t* requiredSize);

} // namespace kavri
