/*
 * Turns the subkeys of the notifications registry key into entries of a mode document.
 * importNotifications walks the subkeys by index, importSubkey reads a name and a wave from each,
 * and addNotification builds the entry and inserts it. Each function closes the registry key it
 * opened, and a subkey that cannot be named or opened is passed over without ending the walk.
 */
#include "config/notification_import.h"

#include "common/fixed_text.h"
#include "common/text.h"

#include <string>
#include <vector>

namespace kavri {

namespace {

// Registry data read as UTF-16 text up to its first null, whatever its type.
std::u16string textOf(const std::vector<uint8_t>& bytes) {
    // Bytes are paired low byte first, so 41 00 42 00 00 00 (hex) gives "AB". A single byte left
    // at the end is ignored.
    std::u16string text;
    for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
        const auto unit = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
        if (unit == u'\0') {
            break;
        }
        text.push_back(unit);
    }
    return text;
}

template <size_t N>
FixedText<N> readText(RegistryService& registry, RegistryKey key, std::u16string_view name) {
    const auto bytes = registry.queryValue(key, name);
    return bytes ? FixedText<N>(textOf(*bytes)) : FixedText<N>();
}

void importSubkey(ConfigDocument& document, RegistryService& registry, RegistryKey root,
                  uint32_t index) {
    const auto name = registry.subkeyName(root, index);
    if (!name) {
        return;
    }
    const std::u16string fullName = std::u16string(notifications::rootKey) + u"\\" + *name;
    if (fullName == notifications::skippedKey) {
        return;
    }
    const RegistryKey subkey = registry.openKey(RegistryRoot::CurrentUser, fullName);
    if (subkey == RegistryKey::None) {
        return;
    }
    const auto displayName = readText<notifications::nameCapacity>(registry, subkey, u"");
    // The length is taken after the cut at ">", so "Mail>box" counts as four units and is left
    // out; at least six are needed.
    if (storableValue(displayName.view()).size() > 5) {
        const auto wave = readText<notifications::waveCapacity>(registry, subkey, u"Wave");
        addNotification(document, displayName.view(), wave.view());
    }
    registry.closeKey(subkey);
}

} // namespace

void importNotifications(ConfigDocument& document, RegistryService& registry) {
    const RegistryKey root = registry.openKey(RegistryRoot::CurrentUser, notifications::rootKey);
    if (root == RegistryKey::None) {
        return;
    }
    const auto count = registry.subkeyCount(root);
    // Without a count the loop body never runs, because count is tested before it is read.
    for (uint32_t index = 0; count && index < *count; ++index) {
        importSubkey(document, registry, root, index);
    }
    registry.closeKey(root);
}

void addNotification(ConfigDocument& document, std::u16string_view fullName,
                     std::u16string_view fullWave) {
    // A registry value cannot end or split the entry: both are cut as entry values are.
    const auto name = storableValue(fullName);
    const auto wave = storableValue(fullWave);
    const auto text = document.text();
    // The name is searched for in the whole text, not just in notification entries, so a match
    // anywhere suppresses the entry. An empty name is found at position 0 and adds nothing either.
    if (text.empty() || text.find(name) != std::u16string_view::npos) {
        return;
    }
    const std::u16string entry = u"\t<Notification : " + std::u16string(name) +
                                 u">\n\t\t<Options : " + decimalText(notifications::options) +
                                 u">\n\t\t<Duration : " + decimalText(notifications::duration) +
                                 u">\n\t\t<Wave : " + std::u16string(wave) + u">\n";
    // The first entry goes before the closing tag and each later one before the first
    // notification, so importing A and then B leaves B above A. An entry that does not fit is
    // dropped, as the result of insertAt is not used.
    for (const std::u16string_view anchor : {u"\t<Notification", u"<\\Mode"}) {
        const size_t at = text.find(anchor);
        if (at != std::u16string_view::npos) {
            document.insertAt(at, entry);
            return;
        }
    }
}

} // namespace kavri
