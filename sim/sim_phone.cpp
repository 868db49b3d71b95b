/*
 * Assembles the phone: its services share one virtual clock, and its registry is read from the
 * device folder into memory at construction. Registry changes stay in memory until saveRegistry
 * writes the tree back as text. DevicePlatform hands out the bare services, which the tracing
 * layer wraps for the item. configureScreen can be called again later to change the screen's size
 * and density together.
 */
#include "sim_phone.h"

#include "support_errors.h"
#include "today/today_screen_rules.h"

namespace kavri::sim {

namespace {

// Names the same file as registryFile(), which gives the host path; change both together.
constexpr std::u16string_view registryDevicePath = u"\\registry.reg";

} // namespace

// Members are built in the order the header declares them, not by this list. The clock, trace,
// files and registry tree must stay declared ahead of the services that are handed references to
// them.
SimPhone::SimPhone(const std::filesystem::path& deviceFolder, ScreenConfig screen)
    : deviceFiles(deviceFolder), deviceRegistry(registryTree),
      windowManager(clock, screen.width, screen.height), deviceImages(deviceFiles),
      screenDrawing(windowManager, deviceImages, ScreenDensity{screen.dpiX, screen.dpiY}),
      deviceProcesses(deviceFiles, windowManager, trace), deviceLocale(clock),
      deviceShell(clock, windowManager), dialogControls(windowManager, screenDrawing, trace),
      screen_(screen) {
    // The lambda keeps this phone's address, so the phone must stay where it was built.
    trace.setClock([this] { return clock.now(); });
    clock.setLocalTime(hostLocalTime());
    const auto stored = registryFile();
    if (deviceFiles.isFolder(registryDevicePath)) {
        throw DeviceError(stored.string() + ": a folder, not a registry file");
    }
    const FileBytes bytes = deviceFiles.contents(registryDevicePath);
    // Only a missing result falls back to the default text. Nothing is written here: a new device
    // gets its registry file at the first saveRegistry.
    const std::string text =
        bytes ? std::string(bytes->begin(), bytes->end()) : std::string(defaultRegistryText());
    // A parse error ends construction, with a message in the form path:line: reason.
    if (const auto error = importRegText(registryTree, text)) {
        throw DeviceError(stored.string() + ":" + std::to_string(error->line) + ": " +
                          error->message);
    }
    // The members already have the screen's size; this call also sets the task bar height, which
    // they were not given.
    configureScreen(screen);
}

void SimPhone::configureScreen(const ScreenConfig& screen) {
    // Must come first, because scale() below reads the density from screen_: 192 dpi gives 2, 191
    // gives 1.
    screen_ = screen;
    windowManager.setScreenSize(screen.width, screen.height);
    screenDrawing.configure(screen.width, screen.height, ScreenDensity{screen.dpiX, screen.dpiY});
    deviceShell.taskBarHeight = today_screen::taskBarHeight(scale());
}

// These return the members directly. Going through phone_.windows() and its like would lead back
// into the tracing layer that is built over this object.
WindowService& DevicePlatform::windows() {
    return phone_.windowManager;
}
DrawingService& DevicePlatform::drawing() {
    return phone_.screenDrawing;
}
ImageService& DevicePlatform::images() {
    return phone_.deviceImages;
}
FileService& DevicePlatform::files() {
    return phone_.deviceFiles;
}
RegistryService& DevicePlatform::registry() {
    return phone_.deviceRegistry;
}
ProcessService& DevicePlatform::processes() {
    return phone_.deviceProcesses;
}
LocaleService& DevicePlatform::locale() {
    return phone_.deviceLocale;
}
TelephonyService& DevicePlatform::telephony() {
    return phone_.deviceTelephony;
}
ShellService& DevicePlatform::shell() {
    return phone_.deviceShell;
}

std::filesystem::path SimPhone::registryFile() const {
    return deviceFiles.root() / "registry.reg";
}

void SimPhone::saveRegistry() {
    const std::string text = exportRegText(registryTree);
    // A view of text, not a copy, so text must live until store() returns.
    const std::span bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (const auto error =
            deviceFiles.store(registryDevicePath, bytes, DeviceFiles::Durability::HostDisk)) {
        throw DeviceError(*error);
    }
}

// Writes an empty placeholder, and only when the path has no file yet, so a library already there
// keeps its contents.
void SimPhone::installLibrary(std::u16string_view path) {
    if (!deviceFiles.stamp(path)) {
        deviceFiles.writeFile(path, {});
    }
}

std::string_view defaultRegistryText() {
    return R"(Windows Registry Editor Version 5.00

; The notification kinds a new phone knows.
[HKEY_CURRENT_USER\ControlPanel\Notifications\{15F11F90-8A5F-454c-89FC-BA9B7AAB0CAD}]
@="Messaging: New text message"
"Wave"="\\Windows\\Infbeg.wav"
"Options"=dword:00000009

[HKEY_CURRENT_USER\ControlPanel\Notifications\{A877D65B-239C-47a7-9304-0D347F580408}]
@="Messaging: New e-mail message"
"Wave"="\\Windows\\Infend.wav"
"Options"=dword:00000009

[HKEY_CURRENT_USER\ControlPanel\Notifications\{0316CFD1-2F4F-4c3d-9A4E-5FA3F3F2EF49}]
@="ActiveSync: Begin sync"
"Options"=dword:00000000

[HKEY_CURRENT_USER\ControlPanel\Notifications\{A5A9AC0B-7B60-4bc6-8C3A-C3B5A8F2E4B1}]
@="Reminders"
"Wave"="\\Windows\\Alarm1.wav"
"Options"=dword:0000000d

[HKEY_CURRENT_USER\ControlPanel\Notifications\{DDBD3B44-80B0-4b24-9DC4-839FEA6E559E}]
@="Beam: Incoming beam"
"Wave"="\\Windows\\Beam.wav"
"Options"=dword:00000009

[HKEY_CURRENT_USER\ControlPanel\Notifications\{E2A7CC01-3E79-4b3a-B7E4-D37F1C8F6B42}]
@="Low battery"
"Wave"="\\Windows\\Critical.wav"
"Options"=dword:00000009

[HKEY_CURRENT_USER\ControlPanel\Notifications\Phone]
@="Phone: Incoming call"
"Wave"="\\Windows\\Ring.wav"
"Options"=dword:00000009

[HKEY_CURRENT_USER\ControlPanel\Notifications\Beep]
@="Beep"

; The Today screen's entry for the item, as its installation leaves it.
[HKEY_LOCAL_MACHINE\Software\Microsoft\Today\Items\KavriToday]
"DLL"="\\Program Files\\Kavri\\KavriToday.dll"
"Type"=dword:00000004
"Enabled"=dword:00000001
"Options"=dword:00000001
"Selectability"=dword:00000002
)";
}

} // namespace kavri::sim
