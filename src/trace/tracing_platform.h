// The platform as the item sees it, with every effect it asks for written to the trace: a
// Platform that forwards each call to an inner one, the same on every backend.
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
    struct Services;
    std::unique_ptr<Services> services_;
};

} // namespace kavri::trace
