// Copies the system's notification kinds from the registry into a new mode document.
#pragma once

#include "config/config_document.h"
#include "platform/registry_service.h"

#include <string_view>

namespace kavri {

namespace notifications {
constexpr std::u16string_view rootKey = u"\\ControlPanel\\Notifications";
constexpr std::u16string_view skippedKey = u"\\ControlPanel\\Notifications\\Phone";
constexpr int32_t options = 1073741832;
constexpr int32_t duration = 10;
constexpr size_t nameCapacity = 98; // 196 bytes with the null
constexpr size_t waveCapacity = 75; // 150 bytes with the null
} // namespace notifications

void importNotifications(ConfigDocument& document, RegistryService& registry);
void addNotification(ConfigDocument& document, std::u16string_view name, std::u16string_view wave);

} // namespace kavri
