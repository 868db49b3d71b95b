// The phone's programs: never a host process. The companion program and the control panel are
// simulated; every start is recorded.
#pragma once

#include "device_files.h"
#include "platform/process_service.h"
#include "trace/trace.h"
#include "window_manager.h"

#include <map>
#include <string>

namespace kavri::sim {

class DeviceProcesses : public ProcessService {
  public:
    DeviceProcesses(DeviceFiles& files, WindowManager& windows, trace::Trace& trace)
        : files_(files), windows_(windows), trace_(trace) {}

    bool createProcess(std::u16string_view program, std::u16string_view commandLine,
                       uint32_t creationFlags) override;
    std::u16string moduleFileName(InstanceHandle module) override;

    InstanceHandle loadModule(std::u16string_view path);
    void unloadModule(InstanceHandle module);
    bool companionPresent = true;

  private:
    void runCompanion(std::u16string folder, std::u16string commandLine);

    DeviceFiles& files_;
    WindowManager& windows_;
    trace::Trace& trace_;
    std::map<uintptr_t, std::u16string> modules_;
    uintptr_t nextModule_ = 0x10000;
};

} // namespace kavri::sim
