// The simulated phone: every platform service of the item, on one virtual clock and one trace.
#pragma once

#include "device_files.h"
#include "device_images.h"
#include "device_processes.h"
#include "device_registry.h"
#include "device_services.h"
#include "dialog_controls.h"
#include "platform/platform.h"
#include "registry/registry_tree.h"
#include "screen_drawing.h"
#include "trace.h"
#include "virtual_clock.h"
#include "window_manager.h"

#include <filesystem>
#include <optional>
#include <string>

namespace kavri::sim {

struct ScreenConfig {
    int32_t width = 240;
    int32_t height = 320;
    int32_t dpiX = 96;
    int32_t dpiY = 96;
};

class SimPhone : public Platform {
  public:
    // The device's files live in `deviceFolder`; its registry is kept there as registry.reg, and
    // a device without one starts from the default device's registry.
    explicit SimPhone(const std::filesystem::path& deviceFolder, ScreenConfig screen = {});

    WindowService& windows() override { return windowManager; }
    DrawingService& drawing() override { return screenDrawing; }
    ImageService& images() override { return deviceImages; }
    FileService& files() override { return deviceFiles; }
    RegistryService& registry() override { return deviceRegistry; }
    ProcessService& processes() override { return deviceProcesses; }
    LocaleService& locale() override { return deviceLocale; }
    TelephonyService& telephony() override { return deviceTelephony; }
    ShellService& shell() override { return deviceShell; }

    void configureScreen(const ScreenConfig& screen);
    const ScreenConfig& screenConfig() const { return screen_; }
    int32_t scale() const { return screen_.dpiX >= 192 ? 2 : 1; }
    std::filesystem::path registryFile() const;
    // Writes the registry to the device folder whole or not at all; throws DeviceError naming
    // the file and why when it cannot.
    void saveRegistry();
    // Puts the item's library file in its device folder, as its installation does.
    void installLibrary(std::u16string_view path);

    Trace trace;
    VirtualClock clock;
    DeviceFiles deviceFiles;
    RegistryTree registryTree;
    DeviceRegistry deviceRegistry;
    WindowManager windowManager;
    DeviceImages deviceImages;
    ScreenDrawing screenDrawing;
    DeviceProcesses deviceProcesses;
    DeviceLocale deviceLocale;
    DeviceTelephony deviceTelephony;
    DeviceShell deviceShell;
    DialogControls dialogControls;

  private:
    ScreenConfig screen_;
};

// The default device's registry: notification kinds, and the Today screen's entry for the item.
std::string_view defaultRegistryText();
constexpr std::u16string_view defaultModulePath = u"\\Program Files\\Kavri\\KavriToday.dll";

} // namespace kavri::sim
