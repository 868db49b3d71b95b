// The simulated phone: every platform service of the item, on one virtual clock, seen by the
// item through the tracing layer.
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
#include "trace/tracing_platform.h"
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

class SimPhone;

// The phone's own services, untraced: what the tracing layer wraps.
class DevicePlatform : public Platform {
  public:
    explicit DevicePlatform(SimPhone& phone) : phone_(phone) {}
    WindowService& windows() override;
    DrawingService& drawing() override;
    ImageService& images() override;
    FileService& files() override;
    RegistryService& registry() override;
    ProcessService& processes() override;
    LocaleService& locale() override;
    TelephonyService& telephony() override;
    ShellService& shell() override;

  private:
    SimPhone& phone_;
};

// As a Platform, the phone is what the item sees: every call traced. The host's side uses the
// services below directly and records its own events, marked as the host's.
class SimPhone : public Platform {
  public:
    // The device's files live in `deviceFolder`; its registry is kept there as registry.reg, and
    // a device without one starts from the default device's registry.
    explicit SimPhone(const std::filesystem::path& deviceFolder, ScreenConfig screen = {});

    WindowService& windows() override { return traced_.windows(); }
    DrawingService& drawing() override { return traced_.drawing(); }
    ImageService& images() override { return traced_.images(); }
    FileService& files() override { return traced_.files(); }
    RegistryService& registry() override { return traced_.registry(); }
    ProcessService& processes() override { return traced_.processes(); }
    LocaleService& locale() override { return traced_.locale(); }
    TelephonyService& telephony() override { return traced_.telephony(); }
    ShellService& shell() override { return traced_.shell(); }

    void configureScreen(const ScreenConfig& screen);
    const ScreenConfig& screenConfig() const { return screen_; }
    int32_t scale() const { return screen_.dpiX >= 192 ? 2 : 1; }
    std::filesystem::path registryFile() const;
    // Writes the registry to the device folder whole or not at all; throws DeviceError naming
    // the file and why when it cannot.
    void saveRegistry();
    // Puts the item's library file in its device folder, as its installation does.
    void installLibrary(std::u16string_view path);

    // Written to whatever sink is set; without one nothing is recorded.
    trace::Trace trace;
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
    DevicePlatform device_{*this};
    trace::TracingPlatform traced_{device_, trace};
};

// The default device's registry: notification kinds, and the Today screen's entry for the item.
std::string_view defaultRegistryText();

} // namespace kavri::sim
