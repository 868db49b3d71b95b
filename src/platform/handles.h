// Opaque handles of our own: the logic never looks inside them, each backend maps them to its own.
#pragma once

#include <cstdint>

namespace kavri {

enum class InstanceHandle : uintptr_t { None = 0 };
enum class WindowHandle : uintptr_t { None = 0 };
enum class DeviceContext : uintptr_t { None = 0 };
enum class FontHandle : uintptr_t { None = 0 };
enum class BrushHandle : uintptr_t { None = 0 };
enum class ImageHandle : uintptr_t { None = 0 };
enum class FileHandle : uintptr_t { None = 0 };
enum class RegistryKey : uintptr_t { None = 0 };
enum class LineAppHandle : uintptr_t { None = 0 };
enum class LineHandle : uintptr_t { None = 0 };

template <typename Handle> constexpr uintptr_t handleValue(Handle handle) {
    return static_cast<uintptr_t>(handle);
}

} // namespace kavri
