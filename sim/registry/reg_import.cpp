// .reg text: its statements parsed whole into a list of key changes, then applied, so that a
// damaged text changes nothing.
#include "registry/reg_roots.h"
#include "registry/reg_statements.h"
#include "registry/registry_tree.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace kavri::sim {
namespace {

using reg_text::isBlank;
using reg_text::isValueLine;
using reg_text::LineReader;
using reg_text::Statement;
using reg_text::trimmed;

bool isHexDigit(char16_t unit) {
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

char16_t asciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool equalIgnoringAsciiCase(std::u16string_view left, std::u16string_view right) {
    // Ranges of different length are unequal, so a keyword does not match a text that ends partway
    // through it.
    return std::ranges::equal(
        left, right, [](char16_t a, char16_t b) { return asciiLower(a) == asciiLower(b); });
}

// Reads through one statement; every failure names the line of the position where it is.
class Cursor {
  public:
    // Keeps a reference, so the statement must outlive the cursor.
    explicit Cursor(const Statement& statement) : statement_(statement), text_(statement.text()) {}

    bool atEnd() const { return pos_ >= text_.size(); }
    bool at(char16_t unit) const { return !atEnd() && text_[pos_] == unit; }
    size_t position() const { return pos_; }
    std::u16string_view text() const { return text_; }
    // Limited to the end of the text, so npos can be passed to mean the end; parseKeyLine relies
    // on this.
    void moveTo(size_t position) { pos_ = std::min(position, text_.size()); }

    // Does not check for the end; the caller must have ruled out atEnd first.
    char16_t take() { return text_[pos_++]; }

    // A mismatch leaves the position alone, so callers can try one form after another.
    bool consume(char16_t unit) {
        if (!at(unit)) {
            return false;
        }
        ++pos_;
        return true;
    }

    // Keywords of the format ("dword:", "hex(") match in any case.
    bool consumeKeyword(std::u16string_view word) {
        const std::u16string_view next = text_.substr(pos_, word.size());
        if (!equalIgnoringAsciiCase(next, word)) {
            return false;
        }
        pos_ += word.size();
        return true;
    }

    void skipBlanks() {
        while (!atEnd() && isBlank(text_[pos_])) {
            ++pos_;
        }
    }

    template <typename Predicate> std::u16string_view takeWhile(Predicate predicate) {
        const size_t start = pos_;
        while (!atEnd() && predicate(text_[pos_])) {
            ++pos_;
        }
        return text_.substr(start, pos_ - start);
    }

    // Up to the next blank, comma or comment.
    std::u16string_view takeToken() {
        return takeWhile(
            [](char16_t unit) { return !isBlank(unit) && unit != u',' && unit != u';'; });
    }

    // Only blanks and a comment starting with ';' may follow a value.
    void expectEnd() {
        skipBlanks();
        if (!atEnd() && !at(u';')) {
            fail("text after the value");
        }
    }

    [[noreturn]] void fail(std::string_view what) const { failAt(pos_, what); }
    [[noreturn]] void failAt(size_t offset, std::string_view what) const {
        // The offset is turned into a line through the statement, so an error deep in a value
        // continued over several lines names the line it is on.
        reg_text::failAtLine(statement_.lineAt(offset), what);
    }

  private:
    const Statement& statement_;
    std::u16string_view text_;
    size_t pos_ = 0;
};

struct ValueChange {
    std::u16string name;
    std::optional<RegistryValue> value; // nullopt deletes the value
};

struct KeyChange {
    RegistryRoot root;
    std::u16string path;
    bool deleted;
    std::vector<ValueChange> values;
};

// Needs 1 to 8 hex digits, which always fit 32 bits; that is why the result of from_chars is not
// examined. isHexNumber makes this check for the callers.
uint32_t hexNumber(std::u16string_view digits) {
    std::string ascii(digits.begin(), digits.end()); // the caller has checked they are hex digits
    uint32_t number = 0;
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), number, 16);
    return number;
}

// Takes digits only, with no sign or prefix. The limit is 8 digits for a 32-bit number and 2 for a
// byte.
bool isHexNumber(std::u16string_view text, size_t maxDigits) {
    return !text.empty() && text.size() <= maxDigits && std::ranges::all_of(text, isHexDigit);
}

// At the opening quote; handles the escapes \\ and \".
std::u16string parseQuoted(Cursor& cursor) {
    // Kept so that a string that never closes is reported where it opens, not at the end of the
    // statement.
    const size_t start = cursor.position();
    cursor.consume(u'"');
    std::u16string text;
    while (!cursor.atEnd()) {
        char16_t unit = cursor.take();
        if (unit == u'"') {
            return text;
        }
        if (unit == u'\\') {
            // A backslash as the last unit has nothing to escape and ends up as an unterminated
            // string.
            if (cursor.atEnd()) {
                break;
            }
            if (!cursor.at(u'\\') && !cursor.at(u'"')) {
                // take has already moved past the backslash, so one position back points at it.
                cursor.failAt(cursor.position() - 1,
                              "unknown escape in string; only \\\\ and \\\" are allowed");
            }
            // Taking the escaped unit here keeps it away from the closing quote test above: a\"b
            // reads as a"b.
            unit = cursor.take();
        }
        text.push_back(unit);
    }
    cursor.failAt(start, "unterminated string");
}

uint32_t parseDword(Cursor& cursor) {
    const size_t start = cursor.position();
    // The token runs to a blank, comma or comment, so "12g" is read whole and refused instead of
    // giving 12 with text left over. "1f" gives 31.
    const std::u16string_view digits = cursor.takeToken();
    if (!isHexNumber(digits, 8)) {
        cursor.failAt(start, "dword value needs 1 to 8 hex digits");
    }
    return hexNumber(digits);
}

// After "hex(": the type number and "):".
uint32_t parseHexType(Cursor& cursor) {
    const std::u16string_view digits = cursor.takeWhile(isHexDigit);
    // The digits are taken without the bracket, which the two consume calls then require in order:
    // "7):" gives type 7 and leaves the cursor at the first byte.
    if (!isHexNumber(digits, 8) || !cursor.consume(u')') || !cursor.consume(u':')) {
        cursor.fail("hex(N): needs a type number of 1 to 8 hex digits");
    }
    return hexNumber(digits);
}

std::vector<uint8_t> parseHexList(Cursor& cursor) {
    std::vector<uint8_t> bytes;
    cursor.skipBlanks();
    // An empty list is allowed and gives a value of zero bytes. After a comma, though, a byte must
    // follow, because the empty token then fails isHexNumber.
    if (cursor.atEnd() || cursor.at(u';')) {
        return bytes;
    }
    do {
        cursor.skipBlanks();
        const size_t start = cursor.position();
        const std::u16string_view digits = cursor.takeToken();
        if (!isHexNumber(digits, 2)) {
            cursor.failAt(start, "bad hex byte; expected two hex digits");
        }
        // Tested before the byte is added, so a value of exactly the limit passes and the list
        // never grows beyond it.
        if (bytes.size() == kMaxValueBytes) {
            cursor.failAt(start, "value larger than 1 MiB");
        }
        bytes.push_back(static_cast<uint8_t>(hexNumber(digits)));
        cursor.skipBlanks();
    } while (cursor.consume(u','));
    return bytes;
}

RegistryValue parseData(Cursor& cursor) {
    const size_t start = cursor.position();
    if (cursor.at(u'"')) {
        const std::u16string text = parseQuoted(cursor);
        // Counts the stored size: two bytes for each UTF-16 unit plus a terminating null, so "abc"
        // takes 8 bytes.
        if ((text.size() + 1) * 2 > kMaxValueBytes) {
            cursor.failAt(start, "value larger than 1 MiB");
        }
        return stringValue(text);
    }
    if (cursor.consumeKeyword(u"dword:")) {
        return dwordValue(parseDword(cursor));
    }
    if (cursor.consumeKeyword(u"hex:")) {
        return {kRegBinary, parseHexList(cursor)};
    }
    if (cursor.consumeKeyword(u"hex(")) {
        // The type is read first because parseHexType moves the cursor to where the list begins.
        const uint32_t type = parseHexType(cursor);
        return {type, parseHexList(cursor)};
    }
    cursor.fail("unknown value data; expected \"text\", dword:, hex:, hex(N): or -");
}

ValueChange parseValueLine(Cursor& cursor) {
    ValueChange change;
    // "@" stands for the value without a name, so change.name stays empty.
    if (!cursor.consume(u'@')) {
        const size_t start = cursor.position();
        change.name = parseQuoted(cursor);
        if (change.name.size() > kMaxValueNameLength) {
            cursor.failAt(start, "value name longer than 16383 characters");
        }
    }
    cursor.skipBlanks();
    if (!cursor.consume(u'=')) {
        cursor.fail("expected = after the value name");
    }
    cursor.skipBlanks();
    // A "-" leaves change.value empty, which marks a deletion. expectEnd then refuses anything
    // after it, so "=-5" is an error and not a deletion.
    if (!cursor.consume(u'-')) {
        change.value = parseData(cursor);
    }
    cursor.expectEnd();
    return change;
}

// The first ']' after which the line holds only blanks or a comment; key names may hold ']'.
size_t findKeyClose(std::u16string_view text, size_t from) {
    for (size_t close = text.find(u']', from); close != text.npos;
         close = text.find(u']', close + 1)) {
        // In "[HKCU\a]b] ; x]" the first bracket is followed by "b]" and is passed over; the
        // second is followed by a comment and closes the key.
        const std::u16string_view after = trimmed(text.substr(close + 1));
        if (after.empty() || after.front() == u';') {
            return close;
        }
    }
    return text.npos;
}

// Accepts both the full and the short name of a root, in any ASCII letter case.
std::optional<RegistryRoot> rootNamed(std::u16string_view name) {
    for (const RootName& entry : kRootNames) {
        if (equalIgnoringAsciiCase(name, entry.full) || equalIgnoringAsciiCase(name, entry.brief)) {
            return entry.root;
        }
    }
    return std::nullopt;
}

KeyChange parseKeyLine(Cursor& cursor) {
    cursor.consume(u'[');
    const bool deleted = cursor.consume(u'-');
    const size_t start = cursor.position();
    const size_t close = findKeyClose(cursor.text(), start);
    if (close == cursor.text().npos) {
        // Two failures share this path. With a ']' present the cursor goes to the first one, as
        // text must follow it; with none, npos moves it to the end, and atEnd picks the other
        // message.
        cursor.moveTo(cursor.text().find(u']', start));
        cursor.fail(cursor.atEnd() ? "key line needs a closing ]" : "text after the key name");
    }
    const std::u16string_view inside = cursor.text().substr(start, close - start);
    // Without a backslash find returns npos and the whole text is the root's name.
    const std::u16string_view rootText = inside.substr(0, inside.find(u'\\'));
    const std::optional<RegistryRoot> root = rootNamed(rootText);
    if (!root) {
        cursor.fail("unknown root key; expected HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, "
                    "HKEY_LOCAL_MACHINE, HKEY_USERS or HKCR, HKCU, HKLM, HKU");
    }
    // Skips the root and its backslash: in "HKCU\Software" the path starts at 5. For a bare "HKCU"
    // the minimum keeps the start at 4, the end of the text, where substr gives an empty path;
    // starting at 5 would throw.
    const std::u16string_view path = inside.substr(std::min(rootText.size() + 1, inside.size()));
    if (!isValidKeyPath(path)) {
        cursor.fail("key path too long: names up to 255 characters, up to 512 levels");
    }
    // An empty path, or one of backslashes alone, means the root itself.
    if (deleted && path.find_first_not_of(u'\\') == path.npos) {
        cursor.fail("a root key cannot be deleted");
    }
    return {*root, std::u16string(path), deleted, {}};
}

// Collects the changes in text order, each value line joining the latest key line. A key named
// twice gets two entries, so later lines act on the outcome of earlier ones. A failure leaves by
// exception and the partial list is dropped.
std::vector<KeyChange> parseRegText(std::string_view bytes) {
    LineReader reader(bytes);
    reg_text::expectHeader(reader);
    std::vector<KeyChange> changes;
    while (const std::optional<Statement> statement = reg_text::nextStatement(reader)) {
        Cursor cursor(*statement);
        if (cursor.at(u'[')) {
            changes.push_back(parseKeyLine(cursor));
        } else if (!isValueLine(statement->text())) {
            cursor.fail("expected a [key] line, a value line or a ; comment");
        } else if (changes.empty()) {
            // Must be ruled out before the next test, since back() needs a list that is not empty.
            cursor.fail("value line before any key line");
        } else if (changes.back().deleted) {
            cursor.fail("value line under a key being deleted");
        } else {
            changes.back().values.push_back(parseValueLine(cursor));
        }
    }
    return changes;
}

} // namespace

class RegTextReader {
  public:
    // Parsing has checked every limit, so each change succeeds.
    static void apply(RegistryTree& tree, KeyChange& change) {
        if (change.deleted) {
            tree.deleteKey(change.root, change.path);
            return;
        }
        // Done even when no values follow, so a key line alone creates its key. One lookup serves
        // all values of the change.
        RegistryTree::Key& key = *tree.findOrCreateKey(change.root, change.path);
        for (ValueChange& value : change.values) {
            if (value.value) {
                // Moves the data out of the change, so a change can be applied only once.
                RegistryTree::storeValue(key, value.name, std::move(*value.value));
            } else {
                RegistryTree::eraseValue(key, value.name);
            }
        }
    }
};

// Returns nullopt on success. Order matters when applying: "[-HKCU\A]" followed by "[HKCU\A]"
// first removes the key and then makes it anew, so only the values listed after it remain.
std::optional<RegFileError> importRegText(RegistryTree& tree, std::string_view text) {
    std::vector<KeyChange> changes;
    try {
        changes = parseRegText(text);
    } catch (const RegFileError& error) {
        return error;
    }
    for (KeyChange& change : changes) {
        RegTextReader::apply(tree, change);
    }
    return std::nullopt;
}

} // namespace kavri::sim
