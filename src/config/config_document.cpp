/*
 * Holds a settings text of `<key : value>` entries in a fixed buffer, finds and edits values in
 * it, and saves it through a temporary file that then replaces the original. Loading records how
 * the file opened and whether its path or text was cut; those records later decide whether an edit
 * or a save may go ahead. The edits of setValue end in replaceRange, which checks the size limits.
 * The file mapped by load stays held until release, which the next load, a save or the destructor
 * calls.
 */
#include "config/config_document.h"

#include "common/text.h"

#include <algorithm>
#include <string>

namespace kavri {

namespace {

constexpr std::u16string_view insertionAnchors[] = {u"\t<Notification", u"\t<SwitchMode",
                                                    u"\t<NumbersList"};
// The explicit length of 4 makes the null one of the characters searched for; without it the view
// would end before the null.
constexpr std::u16string_view valueEnds{u">\r\n\0", 4};

using SearchText = FixedText<ConfigDocument::pathCapacity>;
using WorkText = FixedText<ConfigDocument::textCapacity>;

// Units that save writes for `text`: carriage returns are dropped, each LF becomes CR LF.
size_t savedLength(std::u16string_view text) {
    size_t length = 0;
    for (const char16_t unit : text) {
        length += unit == u'\n' ? 2 : (unit == u'\r' ? 0 : 1);
    }
    return length;
}

// Must produce exactly the length that savedLength predicts, since replaceRange relies on that
// figure to keep a saved text loadable.
std::u16string withoutCarriageReturns(std::u16string_view text) {
    std::u16string copy;
    copy.reserve(text.size() + text.size() / 8);
    for (const char16_t unit : text) {
        if (unit == u'\n') {
            copy += u"\r\n";
        } else if (unit != u'\r') {
            copy.push_back(unit);
        }
    }
    return copy;
}

// The temporary file stays in the target's folder: \Docs\a.txt becomes \Docs\~a.txt.tmp.
std::u16string temporaryPathFor(std::u16string_view path) {
    const size_t slash = path.rfind(u'\\');
    const size_t nameStart = slash == std::u16string_view::npos ? 0 : slash + 1;
    // The "~" prefix keeps the file out of every document wildcard such as KavriMode*.txt.
    return std::u16string(path.substr(0, nameStart)) + u"~" +
           std::u16string(path.substr(nameStart)) + u".tmp";
}

} // namespace

// Cuts the value at the first character that would end or break its entry, so `a>b` is stored as
// `a`. With no such character find_first_of returns npos, and the minimum keeps the full length.
std::u16string_view storableValue(std::u16string_view value) {
    return value.substr(0, std::min(value.size(), value.find_first_of(valueEnds)));
}

ConfigDocument::ConfigDocument(FileService& files) : files_(files) {}

ConfigDocument::~ConfigDocument() {
    release();
    text_.clear();
}

// Returns 1 only when a file was read. On failure text_ keeps what it held before.
int32_t ConfigDocument::load(std::u16string_view path) {
    release();
    cutAtLoad_ = false;
    pathTooLong_ = !path_.assign(path);
    if (path.empty()) {
        lastOpen_ = OpenResult::Missing;
        return 0;
    }
    // path_ now holds only a shortened path, which could name a different file, so nothing is
    // opened under it.
    if (pathTooLong_) {
        lastOpen_ = OpenResult::Unreadable;
        return 0;
    }
    lastOpen_ = files_.openMapped(path, file_);
    if (lastOpen_ != OpenResult::Opened) {
        return 0;
    }
    const auto bytes = file_.bytes;
    // The text ends at the first zero byte. Whatever follows would vanish on saving, so its
    // presence counts as a cut, just like a text too long for the buffer.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    const bool fitted =
        text_.assign(files_.decodeText(bytes.first(static_cast<size_t>(end - bytes.begin()))));
    cutAtLoad_ = !fitted || end != bytes.end();
    return 1;
}

ConfigDocument::EntryLookup ConfigDocument::findEntry(std::u16string_view key, Entry& entry) const {
    if (key.size() > maxKeyLength) {
        return EntryLookup::Missing;
    }
    SearchText search(u"<");
    search.append(key);
    search.append(u" :");
    const auto text = text_.view();
    const size_t start = text.find(search.view());
    if (start == std::u16string_view::npos) {
        return EntryLookup::Missing;
    }
    const size_t close = text.find(u'>', start);
    if (close == std::u16string_view::npos) {
        return EntryLookup::Unclosed;
    }
    // The value starts after the colon and one blank. In `<Key : abc>` the colon is at 5, the
    // value at 7 and the close at 10. `<Key :>` is Unreadable because 7 lies past its close at 6,
    // while `<Key : >` has an empty value.
    const size_t colon = text.find(u':', start);
    if (colon == std::u16string_view::npos || colon + 2 > close) {
        return EntryLookup::Unreadable;
    }
    entry = Entry{colon + 2, close};
    return EntryLookup::Found;
}

// The result is a view into text_, or the caller's own key when that serves as default, so it must
// not be kept across a change of the text. An Unreadable entry gives an empty value even if the
// key was requested as default.
std::u16string_view ConfigDocument::valueOf(std::u16string_view key, int32_t keyAsDefault) const {
    Entry entry;
    switch (findEntry(key, entry)) {
    case EntryLookup::Found:
        return text_.view().substr(entry.valueStart, entry.valueEnd - entry.valueStart);
    case EntryLookup::Unreadable:
        return {};
    case EntryLookup::Missing:
    case EntryLookup::Unclosed:
        break;
    }
    return keyAsDefault == 1 ? key : std::u16string_view{};
}

// Returns 0 on every path, so the result does not tell whether the value was stored.
int32_t ConfigDocument::setValue(std::u16string_view key, std::u16string_view value) {
    if (key.empty() || key.size() > maxKeyLength) {
        return 0;
    }
    const auto stored = storableValue(value);
    Entry entry;
    const auto lookup = findEntry(key, entry);
    if (lookup == EntryLookup::Found) {
        replaceRange(entry.valueStart, entry.valueEnd, stored);
        return 0;
    }
    // An Unclosed or Unreadable entry is left alone: findEntry stops at the first match, so a
    // second entry added behind it would not be found.
    if (lookup != EntryLookup::Missing) {
        return 0;
    }
    const auto text = text_.view();
    // Anchors are tried in array order, not in the order they occur in the text; the new entry
    // goes right before the first one found.
    for (const auto anchor : insertionAnchors) {
        const size_t at = text.find(anchor);
        if (at != std::u16string_view::npos) {
            insertEntry(at, {u"\t<", key, u" : ", stored, u">\n"});
            return 0;
        }
    }
    insertEntry(text.size(), {u"<", key, u" : ", stored, u">\n\n"});
    return 0;
}

bool ConfigDocument::insertEntry(size_t position,
                                 std::initializer_list<std::u16string_view> parts) {
    WorkText entry;
    for (const auto part : parts) {
        // An entry that does not fit is dropped whole, so a truncated one without its closing
        // bracket cannot enter the text.
        if (!entry.append(part)) {
            return false;
        }
    }
    return insertAt(position, entry.view());
}

// Every change leaves a text that save writes whole and the next load reads whole.
bool ConfigDocument::replaceRange(size_t start, size_t end, std::u16string_view replacement) {
    const auto text = text_.view();
    const size_t length = text.size() - (end - start) + replacement.size();
    // The length counts unit by unit, so the replaced part can be subtracted and the new part
    // added. Line feeds make it exceed the length in memory: 10 units with 2 of them save as 12.
    const size_t saved =
        savedLength(text) - savedLength(text.substr(start, end - start)) + savedLength(replacement);
    if (cutAtLoad_ || length > WorkText::maxLength || saved > WorkText::maxLength) {
        return false;
    }
    // Built in a separate buffer because `text`, and possibly `replacement`, are views into text_
    // and would change while it was being written.
    WorkText changed(text.substr(0, start));
    changed.append(replacement);
    changed.append(text.substr(end));
    text_.assign(changed.view());
    return true;
}

bool ConfigDocument::insertAt(size_t position, std::u16string_view insertion) {
    return replaceRange(std::min(position, text_.size()), std::min(position, text_.size()),
                        insertion);
}

void ConfigDocument::replaceText(std::u16string_view text) {
    text_.assign(text);
}

bool ConfigDocument::mayReplaceFile() const {
    // Settings that exist but could not be read are never overwritten by defaults.
    // Nor is a file that load could only keep part of.
    return !pathTooLong_ && !cutAtLoad_ && !path_.empty() && lastOpen_ != OpenResult::Unreadable;
}

int32_t ConfigDocument::save() {
    release();
    if (text_.empty() || !mayReplaceFile()) {
        return 0;
    }
    const auto bytes = files_.encodeText(withoutCarriageReturns(text_.view()));
    const auto path = path_.view();
    const auto temporary = temporaryPathFor(path);
    // A save cut short (a kill, a power loss) leaves its temporary file, which would fail every
    // later exclusive create; only a plain file goes, a link or anything else still refuses.
    files_.remove(temporary);
    const FileHandle file = files_.createNew(temporary);
    if (file == FileHandle::None) {
        return 0;
    }
    const bool written = files_.write(file, bytes) && files_.flush(file);
    // Closing is a statement of its own so that the handle is released even when writing or
    // flushing failed.
    const bool closed = files_.close(file);
    // The original is replaced only after write, flush and close have all succeeded; until then it
    // keeps its old content.
    if (!written || !closed || !files_.replace(temporary, path)) {
        files_.remove(temporary);
        return 0;
    }
    files_.flushFolder(folderOf(path));
    return 0;
}

void ConfigDocument::release() {
    if (file_.handle != FileHandle::None) {
        files_.closeMapped(file_);
        // Resetting the record makes a repeated call do nothing, so the mapping is closed only
        // once.
        file_ = MappedFile{};
    }
}

} // namespace kavri
