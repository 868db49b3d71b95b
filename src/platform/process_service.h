// Processes and modules: starting a program without waiting, and the path of a loaded library.
#pragma once

#include "platform/handles.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kavri {

class ProcessService {
  public:
    virtual ~ProcessService() = default;

    // Starts the program and keeps none of its handles; false when it could not start.
    virtual bool createProcess(std::u16string_view program, std::u16string_view commandLine,
                               uint32_t creationFlags) = 0;
    virtual std::u16string moduleFileName(InstanceHandle module) = 0;
};

} // namespace kavri
