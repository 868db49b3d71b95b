/*
 * Builds a bitmap file byte by byte for the display tests and reads paint records back from a
 * session's trace. A repaint invalidates the item window, runs the phone until it is idle and only
 * then takes the newest paint, so the order of these steps matters. The filters pick operations
 * out of such a record by their "op" field and keep the order in which they were drawn.
 */
#include "display/display_test_support.h"

#include <gtest/gtest.h>

namespace kavri::display_test {

namespace {

// The caller sizes the vector beforehand, as nothing here grows it. With a count of 3, 0x993366 is
// stored as 66 33 99, which is blue first.
void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }
}

} // namespace

std::vector<uint8_t> bmpFile(int32_t width, int32_t height, uint32_t rgb) {
    constexpr size_t headerBytes = 14 + 40;
    // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes, and (15 + 3) / 4 *
    // 4 gives 16.
    const auto rowBytes = static_cast<size_t>((width * 3 + 3) / 4 * 4);
    std::vector<uint8_t> bytes(headerBytes + rowBytes * static_cast<size_t>(height), 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    putLittleEndian(bytes, 2, static_cast<uint32_t>(bytes.size()), 4);
    putLittleEndian(bytes, 10, headerBytes, 4);
    putLittleEndian(bytes, 14, 40, 4);
    putLittleEndian(bytes, 18, static_cast<uint32_t>(width), 4);
    putLittleEndian(bytes, 22, static_cast<uint32_t>(height), 4);
    putLittleEndian(bytes, 26, 1, 2);
    putLittleEndian(bytes, 28, 24, 2);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            // Pixels are stored blue, green, red.
            putLittleEndian(
                bytes, headerBytes + static_cast<size_t>(y) * rowBytes + static_cast<size_t>(x) * 3,
                rgb, 3);
        }
    }
    return bytes;
}

nlohmann::json repaint(SimSession& session) {
    session.phone().windowManager.invalidate(session.host().itemWindow(), nullptr, true);
    session.phone().windowManager.runUntilIdle();
    return lastPaintOps(session);
}

nlohmann::json lastPaintOps(const SimSession& session) {
    const auto paints = session.events("paint");
    EXPECT_FALSE(paints.empty()) << "no paint in the trace";
    // An empty trace fails the test but still yields an array, so callers can loop over the
    // result.
    return paints.empty() ? nlohmann::json::array() : paints.back()["ops"];
}

std::vector<nlohmann::json> opsOfKind(const nlohmann::json& ops, std::string_view kind) {
    std::vector<nlohmann::json> found;
    for (const auto& op : ops) {
        if (op["op"] == kind) {
            found.push_back(op);
        }
    }
    return found;
}

std::vector<std::string> textsOf(const nlohmann::json& ops) {
    std::vector<std::string> texts;
    for (const auto& op : opsOfKind(ops, "text")) {
        texts.push_back(op["text"].get<std::string>());
    }
    return texts;
}

} // namespace kavri::display_test
