// The platform as the item sees it, with every effect it asks for written to the trace: a
// Platform that forwards each call to an inner one, the same on every backend.
#pragma once

#include "platform/platform.h"
#include "trace/trace.h"

#include <memory>

namespace kavri::trace {

// A service of the inner platform, asked for at its first use and kept: the item asks for a
// service at every call, and an inner platform need not offer the services never used.
template <typename Service, Service& (Platform::*Get)()> class InnerService {
  public:
    explicit InnerService(Platform& platform) : platform_(platform) {}
    Service& operator()() {
        if (service_ == nullptr) {
            service_ = &(platform_.*Get)();
        }
        return *service_;
    }

  private:
    Platform& platform_;
    Service* service_ = nullptr;
};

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
    LocaleService& locale() override { return locale_(); }
    TelephonyService& telephony() override { return telephony_(); }
    ShellService& shell() override { return shell_(); }

  private:
    struct Services;
    std::unique_ptr<Services> services_;
    // The wrappers, found once: the item asks for one at every call.
    WindowService& windows_;
    DrawingService& drawing_;
    ImageService& images_;
    FileService& files_;
    RegistryService& registry_;
    ProcessService& processes_;
    InnerService<LocaleService, &Platform::locale> locale_;
    InnerService<TelephonyService, &Platform::telephony> telephony_;
    InnerService<ShellService, &Platform::shell> shell_;
};

} // namespace kavri::trace
