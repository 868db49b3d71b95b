#include "registry/reg_statements.h"

#include "common/utf8.h"
#include "common/windows_1252.h"
#include "registry/registry_tree.h"

#include <algorithm>

namespace kavri::sim::reg_text {
namespace {

constexpr size_t kMaxRegTextBytes = size_t{16} << 20;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::u16string_view kVersion5Header = u"Windows Registry Editor Version 5.00";
constexpr std::u16string_view kVersion4Header = u"REGEDIT4";

// Without a byte order mark, a "REGEDIT4" text is in Windows-1252, as that editor writes it, and
// any other in UTF-8.
Encoding encodingOf(std::string_view& bytes) {
    // Either mark is cut from the caller's view, so that it does not end up in the first line and
    // spoil the header comparison.
    if (bytes.starts_with(kUtf16LeBom)) {
        bytes.remove_prefix(kUtf16LeBom.size());
        return Encoding::Utf16Le;
    }
    if (bytes.starts_with(kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
        return Encoding::Utf8;
    }
    // Finds the first line with content while still in bytes. Without a line end, npos minus first
    // is a huge count that substr clamps; with blanks only, the header is empty and npos + 1 wraps
    // to 0.
    const size_t first = std::min(bytes.find_first_not_of(" \t\r\n"), bytes.size());
    std::string_view header = bytes.substr(first, bytes.find_first_of("\r\n", first) - first);
    header = header.substr(0, header.find_last_not_of(" \t") + 1);
    return header == "REGEDIT4" ? Encoding::Windows1252 : Encoding::Utf8;
}

std::u16string decodeWindows1252(std::string_view raw) {
    std::u16string text;
    text.reserve(raw.size());
    for (const char byte : raw) {
        text.push_back(fromWindows1252(static_cast<uint8_t>(byte)));
    }
    return text;
}

} // namespace

void failAtLine(size_t line, std::string_view what) {
    throw RegFileError{line, std::string(what)};
}

bool isBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

bool isValueLine(std::u16string_view text) {
    return !text.empty() && (text.front() == u'"' || text.front() == u'@');
}

void Statement::continueWith(size_t line, std::u16string_view text) {
    text_.pop_back();
    pieces_.push_back({text_.size(), line});
    text_ += text;
}

size_t Statement::lineAt(size_t offset) const {
    // The last piece starting at or before the offset wins. The first starts at 0, so one is found
    // for every offset; with starts 0 and 11, offset 10 is on the first line.
    const auto piece = std::ranges::find_if(pieces_.rbegin(), pieces_.rend(),
                                            [offset](const Piece& p) { return p.start <= offset; });
    return piece->line;
}

LineReader::LineReader(std::string_view bytes) : rest_(bytes) {
    if (bytes.size() > kMaxRegTextBytes) {
        failAtLine(1, "the text is larger than 16 MiB");
    }
    encoding_ = encodingOf(rest_);
    if (encoding_ == Encoding::Utf16Le) {
        // The odd byte is cut so that unitAt can read offset + 1 in steps of 2. next() reports it
        // only at the last line, after errors on earlier lines.
        halfUnitAtEnd_ = rest_.size() % 2 != 0;
        rest_.remove_suffix(rest_.size() % 2);
    }
}

std::optional<std::u16string> LineReader::next() {
    if (done_) {
        return std::nullopt;
    }
    ++number_;
    const size_t unit = encoding_ == Encoding::Utf16Le ? 2 : 1;
    size_t end = 0;
    while (end < rest_.size() && !isLineEnd(end)) {
        end += unit;
    }
    const std::string_view raw = rest_.substr(0, end);
    // A text ending in LF yields one more, empty line, since only a line without an end is the
    // last.
    done_ = end == rest_.size();
    const bool crLf =
        !done_ && unitAt(end) == '\r' && end + unit < rest_.size() && unitAt(end + unit) == '\n';
    rest_.remove_prefix(done_ ? end : end + (crLf ? 2 : 1) * unit);
    if (done_ && halfUnitAtEnd_) {
        failAtLine(number_, "the UTF-16 text ends in half a character");
    }
    switch (encoding_) {
    case Encoding::Utf16Le:
        return decodeUtf16Le(raw);
    case Encoding::Windows1252:
        return decodeWindows1252(raw);
    case Encoding::Utf8:
        break;
    }
    return decodeUtf8(raw);
}

char16_t LineReader::unitAt(size_t offset) const {
    const auto low = static_cast<uint8_t>(rest_[offset]);
    if (encoding_ != Encoding::Utf16Le) {
        return low;
    }
    // The bytes are joined before any comparison, so U+0A41, stored as 41 0A, is not taken for a
    // line feed.
    return static_cast<char16_t>(low | static_cast<uint8_t>(rest_[offset + 1]) << 8);
}

bool LineReader::isLineEnd(size_t offset) const {
    const char16_t unit = unitAt(offset);
    return unit == u'\n' || unit == u'\r';
}

std::u16string LineReader::decodeUtf16Le(std::string_view raw) const {
    std::u16string text(raw.size() / 2, u'\0');
    for (size_t index = 0; index < text.size(); ++index) {
        const auto low = static_cast<uint8_t>(raw[2 * index]);
        const auto high = static_cast<uint8_t>(raw[2 * index + 1]);
        text[index] = static_cast<char16_t>(low | high << 8);
    }
    if (!isWellFormedUtf16(text)) {
        failAtLine(number_, "the text is not valid UTF-16");
    }
    return text;
}

std::u16string LineReader::decodeUtf8(std::string_view raw) const {
    auto text = exactUtf16(raw);
    if (!text) {
        failAtLine(number_, "the text is not valid UTF-8");
    }
    return *std::move(text);
}

void expectHeader(LineReader& reader) {
    while (const std::optional<std::u16string> line = reader.next()) {
        const std::u16string_view text = trimmed(*line);
        if (text.empty()) {
            continue;
        }
        if (text == kVersion5Header || text == kVersion4Header) {
            return;
        }
        break;
    }
    failAtLine(1,
               "the text must start with \"Windows Registry Editor Version 5.00\" or \"REGEDIT4\"");
}

// The next statement, skipping blank lines and comments.
std::optional<Statement> nextStatement(LineReader& reader) {
    while (const std::optional<std::u16string> line = reader.next()) {
        const std::u16string_view text = trimmed(*line);
        if (text.empty() || text.front() == u';') {
            continue;
        }
        Statement statement(reader.lineNumber(), text);
        // If the text ends after a backslash, an empty piece is joined. Each such round removes
        // one backslash, so the loop still ends.
        while (statement.continues()) {
            const std::optional<std::u16string> continuation = reader.next();
            statement.continueWith(reader.lineNumber(),
                                   continuation ? trimmed(*continuation) : u"");
        }
        return statement;
    }
    return std::nullopt;
}

} // namespace kavri::sim::reg_text
