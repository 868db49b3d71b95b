// Documents and pictures laid on the simulated device, and readings of the item's paints, for the
// display tests.
#pragma once

#include "common/text.h"
#include "display/icon_bar.h"
#include "imaging/picture.h"
#include "item/today_contract.h"
#include "sim_phone.h"
#include "support/sim_session.h"
#include "text_codec.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::display_test {

using test::SimSession;

inline const std::u16string moduleFolder = std::u16string(folderOf(today::defaultModulePath));
inline const std::u16string iconFolder = moduleFolder + u"\\KavriIcons";

constexpr sim::ScreenConfig smallScreen{240, 320, 96, 96};
constexpr sim::ScreenConfig largeScreen{480, 640, 192, 192};

// Names the cases of a parameterised test after their `name` field.
struct CaseName {
    template <typename Info> std::string operator()(const Info& parameter) const {
        return parameter.param.name;
    }
};

// A quoted scenario word: backslashes doubled, so that device paths pass the escapes unchanged.
inline std::string quoted(std::string_view text) {
    std::string word = "\"";
    for (const char c : text) {
        word += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return word + "\"";
}

// A `write` line for a tagged document with one CR LF ended "<entry>" line per entry.
inline std::string writeDocument(std::string_view path,
                                 std::initializer_list<std::string_view> entries) {
    std::string text;
    for (const auto entry : entries) {
        text += "<" + std::string(entry) + ">\\r\\n";
    }
    return "write " + quoted(path) + " \"" + text + "\"\n";
}

// Settings written before the start, so that the start is not a first start and no default
// mode document appears.
inline std::string phoneSettings(std::initializer_list<std::string_view> entries) {
    return writeDocument("KavriModes\\KavriPhone.txt", entries);
}

inline std::string modeDocument(int number, std::string_view name) {
    const std::string entry = "Mode Name : " + std::string(name);
    return writeDocument("KavriModes\\KavriMode" + std::to_string(number) + ".txt", {entry});
}

// Mode documents 1 to `count` with the default names Mute, Quiet, Normal, Loud, Soft, then
// "Mode 6" and on.
inline std::string modeDocuments(int count) {
    constexpr std::string_view names[] = {"Mute", "Quiet", "Normal", "Loud", "Soft"};
    std::string lines;
    for (int mode = 1; mode <= count; ++mode) {
        lines += modeDocument(mode, mode <= 5 ? std::string(names[mode - 1])
                                              : "Mode " + std::to_string(mode));
    }
    return lines;
}

// An opaque picture of one colour.
inline sim::Picture solidPicture(int32_t width, int32_t height, uint32_t rgb = 0x336699) {
    return sim::Picture{
        width, height,
        std::vector<uint32_t>(static_cast<size_t>(width) * height, 0xFF000000u | rgb)};
}

// A 24-bit bottom-up BMP file of one colour.
std::vector<uint8_t> bmpFile(int32_t width, int32_t height, uint32_t rgb = 0x993366);

inline bool writeDeviceFile(SimSession& session, std::u16string_view path,
                            const std::vector<uint8_t>& bytes) {
    return session.phone().deviceFiles.writeFile(path, bytes);
}

inline bool writeIcon(SimSession& session, std::u16string_view fileName,
                      const std::vector<uint8_t>& bytes) {
    return writeDeviceFile(session, iconFolder + u"\\" + std::u16string(fileName), bytes);
}

inline bool writePngIcon(SimSession& session, std::u16string_view fileName, int32_t width,
                         int32_t height) {
    return writeIcon(session, fileName, sim::encodePng(solidPicture(width, height)));
}

inline std::string iconSource(std::u16string_view fileName) {
    return "file:" + sim::toUtf8(iconFolder) + "\\" + sim::toUtf8(fileName);
}

// Invalidates the whole item, lets the phone paint it, and returns that paint's operations.
nlohmann::json repaint(SimSession& session);

// The operations of the last paint in the trace.
nlohmann::json lastPaintOps(const SimSession& session);

// The operations of one kind ("text", "image", "fill") among a paint's operations.
std::vector<nlohmann::json> opsOfKind(const nlohmann::json& ops, std::string_view kind);

// The texts drawn, in order.
std::vector<std::string> textsOf(const nlohmann::json& ops);

} // namespace kavri::display_test
