// Starting programs with CreateProcessW and the path of a loaded module.
#pragma once

#include "platform/process_service.h"

namespace kavri::win32 {

class Win32Processes : public ProcessService {
  public:
    bool createProcess(std::u16string_view program, std::u16string_view commandLine,
                       uint32_t creationFlags) override;
    std::u16string moduleFileName(InstanceHandle module) override;
};

} // namespace kavri::win32
