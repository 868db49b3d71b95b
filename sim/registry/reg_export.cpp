// .reg text out of the tree: sorted, so equal trees give equal texts.
#include "common/utf8.h"
#include "registry/reg_roots.h"
#include "registry/registry_tree.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kavri::sim {
namespace {

constexpr size_t kLineWidth = 80;
constexpr size_t kContinuationIndent = 2;

std::string quoted(std::string_view text) {
    std::string result = "\"";
    for (const char byte : text) {
        if (byte == '\\' || byte == '"') {
            result += '\\';
        }
        result += byte;
    }
    return result + '"';
}

// The text of a REG_SZ value that reads back as the same bytes when written quoted: one
// terminating null and no other, no line end, valid UTF-16.
std::optional<std::string> plainText(const RegistryValue& value) {
    const std::vector<uint8_t>& data = value.data;
    if (value.type != kRegSz || data.size() < 2 || data.size() % 2 != 0) {
        return std::nullopt;
    }
    std::u16string text(data.size() / 2 - 1, u'\0');
    for (size_t index = 0; index < text.size(); ++index) {
        text[index] = static_cast<char16_t>(data[2 * index] | data[2 * index + 1] << 8);
    }
    if (data[data.size() - 2] != 0 || data.back() != 0 ||
        text.find_first_of(std::u16string_view(u"\0\n\r", 3)) != text.npos) {
        return std::nullopt;
    }
    return exactUtf8(text);
}

std::string hexNumberText(uint32_t number, int width) {
    std::array<char, 8> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), number, 16);
    const std::string text(digits.data(), result.ptr);
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(text.size()))),
                       '0') +
           text;
}

// Bytes as "01,02,..." wrapped before column 80 with "\" continuations.
void appendHexList(std::string& out, size_t column, const std::vector<uint8_t>& data) {
    for (size_t index = 0; index < data.size(); ++index) {
        if (column + 3 > kLineWidth - 1 && column > kContinuationIndent) {
            out += "\\\n";
            out.append(kContinuationIndent, ' ');
            column = kContinuationIndent;
        }
        out += hexNumberText(data[index], 2);
        column += 2;
        if (index + 1 < data.size()) {
            out += ',';
            ++column;
        }
    }
}

void appendValue(std::string& out, std::u16string_view name, const RegistryValue& value) {
    const size_t lineStart = out.size();
    out += name.empty() ? "@" : quoted(toUtf8(name));
    out += '=';
    if (const std::optional<std::string> text = plainText(value)) {
        out += quoted(*text);
    } else if (value.type == kRegDword && value.data.size() == 4) {
        const uint32_t number = value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                static_cast<uint32_t>(value.data[3]) << 24;
        out += "dword:" + hexNumberText(number, 8);
    } else {
        out += value.type == kRegBinary ? "hex:" : "hex(" + hexNumberText(value.type, 1) + "):";
        appendHexList(out, out.size() - lineStart, value.data);
    }
    out += '\n';
}

} // namespace

// Walks the keys directly: looking every path up again would cost the depth at every key.
class RegTextWriter {
  public:
    static void appendRoot(std::string& out, const RegistryTree& tree, const RootName& root) {
        std::string header = toUtf8(root.full);
        appendKey(out, tree.roots_.at(static_cast<size_t>(root.root)), header, true);
    }

  private:
    // The key and, depth first, its subkeys; header holds the key's name in the text and is
    // restored on return.
    static void appendKey(std::string& out, const RegistryTree::Key& key, std::string& header,
                          bool isRoot) {
        if (!isRoot || !key.values.empty()) {
            out += "\n[" + header + "]\n";
            for (const auto& entry : key.values) {
                appendValue(out, entry.second.name, entry.second.value);
            }
        }
        const size_t headerLength = header.size();
        for (const auto& entry : key.subkeys) {
            header += '\\';
            header += toUtf8(entry.second->name);
            appendKey(out, *entry.second, header, false);
            header.resize(headerLength);
        }
    }
};

std::string exportRegText(const RegistryTree& tree) {
    std::string out = "Windows Registry Editor Version 5.00\n";
    for (const RootName& root : kRootNames) {
        RegTextWriter::appendRoot(out, tree, root);
    }
    return out;
}

} // namespace kavri::sim
