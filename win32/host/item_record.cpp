/*
 * Builds the item's record as raw bytes and keeps a second copy to compare with. Filling sets both
 * alike; each check then looks for the first byte that differs, leaving the height field out.
 */
#include "item_record.h"

#include <algorithm>
#include <cstring>

namespace kavri::host {

namespace {

constexpr size_t nameOffset = 0;
constexpr size_t nameCapacity = 32;
constexpr size_t typeOffset = 64;
constexpr uint32_t customItem = 4;
constexpr size_t pathCapacity = 260;

} // namespace

void ItemRecord::put(size_t offset, const void* value, size_t size) {
    std::memcpy(bytes_.data() + offset, value, size);
}

void ItemRecord::fill(std::wstring_view name, std::u16string_view libraryPath, HMODULE instance,
                      bool enabled) {
    bytes_.fill(0);
    // Sizes are in bytes, two per UTF-16 unit. At most 31 units are copied, so the zeroed last
    // unit ends the name before the type at 64. The path likewise keeps 259 units: 88 + 260 * 2 is
    // 608, where the instance begins.
    put(nameOffset, name.data(), std::min(name.size(), nameCapacity - 1) * 2);
    put(typeOffset, &customItem, 4);
    put(hostLayout.szDLLPath, libraryPath.data(),
        std::min(libraryPath.size(), pathCapacity - 1) * 2);
    const int32_t flag = enabled ? 1 : 0;
    put(hostLayout.fEnabled, &flag, 4);
    put(hostLayout.hinstDLL, &instance, sizeof instance);
    expected_ = bytes_;
}

uint32_t ItemRecord::cyp() const {
    uint32_t value = 0;
    std::memcpy(&value, bytes_.data() + hostLayout.cyp, 4);
    return value;
}

bool ItemRecord::enabled() const {
    int32_t value = 0;
    std::memcpy(&value, bytes_.data() + hostLayout.fEnabled, 4);
    return value == 1;
}

std::string ItemRecord::strayWrite() {
    // Copying the current height into the expected bytes makes any change to it count as equal.
    std::memcpy(expected_.data() + hostLayout.cyp, bytes_.data() + hostLayout.cyp, 4);
    const auto [mine, theirs] = std::mismatch(bytes_.begin(), bytes_.end(), expected_.begin());
    if (mine == bytes_.end()) {
        return {};
    }
    const auto offset = static_cast<size_t>(mine - bytes_.begin());
    // The changed bytes become the new baseline, so one stray write is reported once.
    expected_ = bytes_;
    return "the item wrote its record at byte " + std::to_string(offset) + ", outside cyp (byte " +
           std::to_string(hostLayout.cyp) + ")";
}

} // namespace kavri::host
