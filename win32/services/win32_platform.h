// The Platform aggregate on the real Windows API: one object of each service.
#pragma once

#include "platform/platform.h"
#include "win32_drawing.h"
#include "win32_files.h"
#include "win32_images.h"
#include "win32_locale.h"
#include "win32_processes.h"
#include "win32_registry.h"
#include "win32_shell.h"
#include "win32_telephony.h"
#include "win32_windows.h"

namespace kavri::win32 {

// Holds one object of each service and hands it out by reference, so a reference is good only
// while the platform lives. Some services keep state between calls: a paint or mapped file begun
// through one platform must be ended through the same one.
class Win32Platform : public Platform {
  public:
    WindowService& windows() override { return windows_; }
    DrawingService& drawing() override { return drawing_; }
    ImageService& images() override { return images_; }
    FileService& files() override { return files_; }
    RegistryService& registry() override { return registry_; }
    ProcessService& processes() override { return processes_; }
    LocaleService& locale() override { return locale_; }
    TelephonyService& telephony() override { return telephony_; }
    ShellService& shell() override { return shell_; }

  private:
    // Members are built in this order and destroyed in reverse; none is given another here.
    Win32Windows windows_;
    Win32Drawing drawing_;
    Win32Images images_;
    Win32Files files_;
    Win32Registry registry_;
    Win32Processes processes_;
    Win32Locale locale_;
    Win32Telephony telephony_;
    Win32Shell shell_;
};

} // namespace kavri::win32
