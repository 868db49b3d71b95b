/*
 * Decides which program starts succeed and plays out what the companion does to the settings file.
 * createProcess matches the program's path and, for the companion, hands runCompanion to the
 * window manager as a call from another process. runCompanion then parses the command line,
 * rewrites the settings and tells the item. Module handles are kept apart from this: they only map
 * a number to the path given at loading.
 */
#include "device_processes.h"

#include "common/text.h"
#include "companion/companion_rules.h"
#include "item/today_contract.h"
#include "text_codec.h"

#include <string>

namespace kavri::sim {

namespace {

constexpr std::u16string_view companionName = u"kavritools.exe";
constexpr std::u16string_view controlPanelPath = u"\\windows\\ctlpnl.exe";

std::u16string_view fileNameOf(std::u16string_view path) {
    const size_t slash = path.rfind(u'\\');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

bool DeviceProcesses::createProcess(std::u16string_view program, std::u16string_view commandLine,
                                    uint32_t) {
    // The companion matches by file name in whatever folder it lies, while the control panel needs
    // its full path. Both constants are in folded case, so only the argument is folded.
    const bool companion = foldCase(fileNameOf(program)) == companionName;
    const bool controlPanel = foldCase(program) == controlPanelPath;
    const bool started = (companion && companionPresent) || controlPanel;
    if (started && companion) {
        // The closure owns copies of the folder and the command line, because the views passed in
        // may be gone when it runs.
        windows_.postFromAnotherProcess(
            [this, folder = std::u16string(folderOf(program)), line = std::u16string(commandLine)] {
                runCompanion(folder, line);
            });
    }
    return started;
}

// The companion stores a chosen mode as the settings' "DefaultMode" and tells the item; it
// creates no settings document that is missing.
void DeviceProcesses::runCompanion(std::u16string folder, std::u16string commandLine) {
    trace_.record("companion").byHost().text("cmdline", commandLine);
    const companion::Command command = companion::parseCommand(std::u16string_view(commandLine));
    const std::u16string path = folder + std::u16string(companion::phoneSettingsTail);
    // Only a SetMode command reads the file, so other commands and a missing file both end with
    // nothing written and no message sent.
    const auto bytes = command.kind == companion::CommandKind::SetMode
                           ? files_.readFile(path)
                           : std::optional<std::vector<uint8_t>>();
    if (!bytes) {
        return;
    }
    const std::string text = companion::documentText(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    const std::string changed =
        companion::withSetting(text, companion::modeKey, std::to_string(command.mode));
    files_.writeFile(path,
                     std::span(reinterpret_cast<const uint8_t*>(changed.data()), changed.size()));
    // The item is told after the write, so a handler that reads the settings again finds the new
    // mode.
    const WindowHandle item = windows_.findByTitle(today::itemTitle);
    if (item != WindowHandle::None) {
        windows_.sendMessage(item, today::RefreshMessage, 0, 0);
    }
}

// An unknown or unloaded module gives an empty path.
std::u16string DeviceProcesses::moduleFileName(InstanceHandle module) {
    const auto found = modules_.find(handleValue(module));
    return found == modules_.end() ? std::u16string() : found->second;
}

// Loading one path twice gives two handles, 0x10000 and then 0x10001, and each is unloaded
// separately.
InstanceHandle DeviceProcesses::loadModule(std::u16string_view path) {
    const uintptr_t handle = nextModule_++;
    modules_[handle] = std::u16string(path);
    return static_cast<InstanceHandle>(handle);
}

void DeviceProcesses::unloadModule(InstanceHandle module) {
    modules_.erase(handleValue(module));
}

} // namespace kavri::sim
