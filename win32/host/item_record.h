// The item record as an independent Today screen lays it out: bytes at the platform's published
// offsets for the host's pointer width, not the library's own declaration. After each call into
// the item the host checks that only `cyp` changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <windows.h>

namespace kavri::host {

struct ItemRecordLayout {
    size_t cyp;
    size_t fEnabled;
    size_t szDLLPath;
    size_t hinstDLL;
    size_t size; // with dwSelectability
};

// 32-bit: cyp 72, fEnabled 76, hinstDLL 608, 628 bytes without dwSelectability, 632 with it.
constexpr ItemRecordLayout layout32{72, 76, 88, 608, 632};
constexpr ItemRecordLayout layout64{72, 76, 88, 608, 648};
constexpr ItemRecordLayout hostLayout = sizeof(void*) == 4 ? layout32 : layout64;

class ItemRecord {
  public:
    void fill(std::wstring_view name, std::u16string_view libraryPath, HMODULE instance,
              bool enabled);
    void* data() { return bytes_.data(); }
    uint32_t cyp() const;
    bool enabled() const;
    // Empty when the item changed nothing but `cyp` since the last fill or check; else what.
    std::string strayWrite();

  private:
    void put(size_t offset, const void* value, size_t size);
    alignas(8) std::array<uint8_t, hostLayout.size> bytes_{};
    std::array<uint8_t, hostLayout.size> expected_{};
};

} // namespace kavri::host
