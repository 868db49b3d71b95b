// What the simulated phone refuses to run with, said with its place.
#pragma once

#include <stdexcept>
#include <string>

namespace kavri::sim {

struct DeviceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

} // namespace kavri::sim
