// A .reg text as statements: its bytes decoded to UTF-16 lines, the header checked, and each
// value line joined with its continuation lines.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::sim::reg_text {

// Thrown inside the parser; importRegText returns it.
[[noreturn]] void failAtLine(size_t line, std::string_view what);

bool isBlank(char16_t unit);
// Drops the blanks around a line.
std::u16string_view trimmed(std::u16string_view text);
bool isValueLine(std::u16string_view text);

// One statement: a key or value line, a value line joined with its continuation lines. Knows
// which text line each part came from, so that errors name the line where they are.
class Statement {
  public:
    Statement(size_t line, std::u16string_view text) : text_(text), pieces_{{0, line}} {}

    bool continues() const { return isValueLine(text_) && text_.ends_with(u'\\'); }
    void continueWith(size_t line, std::u16string_view text);
    std::u16string_view text() const { return text_; }
    size_t lineAt(size_t offset) const;

  private:
    struct Piece {
        size_t start;
        size_t line;
    };
    std::u16string text_;
    std::vector<Piece> pieces_;
};

enum class Encoding { Utf8, Utf16Le, Windows1252 };

// The text's lines one at a time, decoded to UTF-16, numbered from 1. A line ends at LF, CR LF
// or a lone CR.
class LineReader {
  public:
    explicit LineReader(std::string_view bytes);
    // The next line without its line end; nullopt after the last one.
    std::optional<std::u16string> next();
    size_t lineNumber() const { return number_; }

  private:
    char16_t unitAt(size_t offset) const;
    bool isLineEnd(size_t offset) const;
    std::u16string decodeUtf16Le(std::string_view raw) const;
    std::u16string decodeUtf8(std::string_view raw) const;

    std::string_view rest_;
    Encoding encoding_ = Encoding::Utf8;
    bool halfUnitAtEnd_ = false;
    bool done_ = false;
    size_t number_ = 0;
};

// Reads up to the header line; fails unless it is the first line that is not blank.
void expectHeader(LineReader& reader);
// The next statement, skipping blank lines and comments.
std::optional<Statement> nextStatement(LineReader& reader);

} // namespace kavri::sim::reg_text
