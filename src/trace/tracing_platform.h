// The platform as the item sees it, with every effect it asks for written to the trace: a
// Platform that forwards each call to an inner one, the same on every backend. The services are
// found once: the item asks for one at every call.
#pragma once

#include "platform/platform.h"
#include "trace/trace.h"

#include <memory>

namespace kavri::trace {

class TracingPlatform : public Platform {
  public:
    TracingPlatform(Platform& inner, Trace& trace);
    ~TracingPlatform() override;
    TracingPlatform(const TracingPlatform&) = delete;
    TracingPlatform& operator=(const TracingPlatform&) = delete;

    WindowService& windows() override { return windows_; }
    DrawingService& drawing() override { return drawing_; }
    ImageService& images() override { return images_; }
    FileService& files() override { return files_; }
    RegistryService& registry() override { return registry_; }
    ProcessService& processes() override { return processes_; }
    // What the item reads and never changes is the inner platform's, untouched.
    LocaleService& locale() override { return locale_; }
    TelephonyService& telephony() override { return telephony_; }
    ShellService& shell() override { return shell_; }

  private:
    struct Services;
    std::unique_ptr<Services> services_;
    WindowService& windows_;
    DrawingService& drawing_;
    ImageService& images_;
    FileService& files_;
    RegistryService& registry_;
    ProcessService& processes_;
    LocaleService& locale_;
    TelephonyService& telephony_;
    ShellService& shell_;
};

} // namespace kavri::trace
