/*
 * Builds JSON lines field by field and passes finished ones to sinks. An Event opens its line with
 * the time and name, its setters add fields through Fields, and its destructor closes the object
 * and sends it through Trace::write to the sink, then the observer. Text that needs no escape
 * takes a short route through FieldWriter; the rest goes through key() and appendQuoted.
 * Successive events reuse one spare string held by the trace. Nothing here takes a lock, so calls
 * on one trace must not overlap across threads.
 */
#include "trace/trace.h"

#include "common/utf8.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>
#include <type_traits>
#include <utility>

namespace kavri::trace {

namespace {

void appendCodePoint(std::string& out, uint32_t code) {
    if (code < 0x20 || code == '"' || code == '\\') {
        static constexpr char hex[] = "0123456789abcdef";
        switch (code) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            out += "\\u00";
            out += hex[code >> 4];
            out += hex[code & 0xF];
            return;
        }
    }
    appendUtf8(out, code);
}

template <typename Visit> void forEachCodePoint(std::u16string_view text, Visit visit) {
    // The loop has no step of its own: nextUtf16CodePoint takes `at` by reference and moves it
    // past what it decoded.
    for (size_t at = 0; at < text.size();) {
        visit(nextUtf16CodePoint(text, at));
    }
}

bool plainAscii(char byte) {
    const auto code = static_cast<uint8_t>(byte);
    return code >= 0x20 && code < 0x80 && code != '"' && code != '\\';
}

void appendColour(std::string& out, Colour colour) {
    static constexpr char hex[] = "0123456789abcdef";
    // Red sits in the low byte, so the bytes are read from the lowest up: 0x563412 gives #123456.
    // The top byte is ignored, and the array has no terminating null, so its size is the text's
    // length.
    const char text[] = {'#',
                         hex[(colour >> 4) & 0xF],
                         hex[colour & 0xF],
                         hex[(colour >> 12) & 0xF],
                         hex[(colour >> 8) & 0xF],
                         hex[(colour >> 20) & 0xF],
                         hex[(colour >> 16) & 0xF]};
    out.append(text, sizeof text);
}

// A moved string may still hold old text, so Event empties it here before Fields appends the
// opening brace.
std::string& clearFirst(std::string& text) {
    text.clear();
    return text;
}

void appendNumber(std::string& out, int64_t value) {
    char digits[24];
    // to_chars writes no terminating null; the end it returns sets the length. The lowest int64_t
    // takes 20 characters, so 24 bytes suffice.
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    out.append(digits, end);
}

} // namespace

void appendQuoted(std::string& out, std::string_view utf8) {
    out += '"';
    for (size_t at = 0; at < utf8.size();) {
        // Runs that need no escape and no decoding, names and most values, go in whole.
        size_t run = at;
        while (run < utf8.size() && plainAscii(utf8[run])) {
            ++run;
        }
        out.append(utf8.substr(at, run - at));
        at = run;
        if (at == utf8.size()) {
            break;
        }
        // Handles one escape or one decoded character and moves `at` past it, then the search for
        // a plain run starts again.
        appendCodePoint(out, nextCodePointOrReplacement(utf8, at));
    }
    out += '"';
}

void appendQuoted(std::string& out, std::u16string_view text) {
    const auto plain = [](char16_t unit) {
        // The range test must come before the cast, which drops the high byte: 0x0141 would
        // otherwise pass as the letter A (0x41).
        return unit < 0x80 && plainAscii(static_cast<char>(unit));
    };
    out += '"';
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        while (at < text.size() && plain(text[at])) {
            ++at;
        }
        const size_t end = out.size();
        // Plain units are ASCII, one byte each in UTF-8, so the room needed equals the number of
        // units in the run.
        out.resize(end + (at - start));
        std::transform(text.begin() + static_cast<ptrdiff_t>(start),
                       text.begin() + static_cast<ptrdiff_t>(at),
                       out.begin() + static_cast<ptrdiff_t>(end),
                       [](char16_t unit) { return static_cast<char>(unit); });
        // What lies between plain runs is decoded; no surrogate pair is plain, so none is split.
        const size_t other = at;
        while (at < text.size() && !plain(text[at])) {
            ++at;
        }
        forEachCodePoint(text.substr(other, at - other),
                         [&](uint32_t code) { appendCodePoint(out, code); });
    }
    out += '"';
}

void appendRect(std::string& out, const Rect& rect) {
    out += '[';
    appendNumber(out, rect.left);
    out += ',';
    appendNumber(out, rect.top);
    out += ',';
    appendNumber(out, rect.right);
    out += ',';
    appendNumber(out, rect.bottom);
    out += ']';
}

std::string colourText(Colour colour) {
    std::string text;
    appendColour(text, colour);
    return text;
}

void StreamSink::write(std::string_view, std::string_view line) {
    pending_ += line;
    pending_ += '\n';
    // The size is tested after the line end is added, so a block handed to the stream holds whole
    // lines and can exceed blockBytes by part of the last one.
    if (pending_.size() >= blockBytes) {
        flush();
    }
}

// Only empties pending_ into the stream; the stream's own flush is not called. The destructor
// calls this too, so the stream must outlive the sink.
void StreamSink::flush() {
    stream_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
}

void MemorySink::write(std::string_view, std::string_view line) {
    // With no capacity the deque stays empty, and the size test below would call pop_front on it.
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    // With capacity 2, a third line pushes out the first: two lines kept, one dropped, and
    // written() gives 3.
    if (lines_.size() == capacity_) {
        lines_.pop_front();
        ++dropped_;
    }
    lines_.emplace_back(line);
}

void MemorySink::clear() {
    // Counting the cleared lines as dropped keeps written() from going back. It must happen before
    // the deque is emptied.
    dropped_ += lines_.size();
    lines_.clear();
}

void TeeSink::write(std::string_view event, std::string_view line) {
    first_.write(event, line);
    second_.write(event, line);
}

// Keeps a pointer to the string, which must stay in place and alive as long as fields are added.
Fields::Fields(std::string& out) : out_(&out) {
    *out_ += '{';
}

namespace {

// A field written through a pointer into room made once: the program's own names and most
// values need no escape, and a field then costs one size check instead of one per piece.
class FieldWriter {
  public:
    // Room for the separator, the name and `valueBound` bytes of value.
    FieldWriter(std::string& out, bool first, std::string_view name, size_t valueBound)
        : out_(out), at_(out.size()) {
        // The 4 covers the comma, two quotes and the colon. The put methods check no bounds, so
        // valueBound must cover the whole value, and nothing else may resize the string while the
        // writer lives.
        out_.resize(at_ + name.size() + 4 + valueBound);
        write_ = out_.data() + at_;
        if (!first) {
            *write_++ = ',';
        }
        put('"');
        put(name);
        put('"');
        put(':');
    }
    FieldWriter(const FieldWriter&) = delete;
    FieldWriter& operator=(const FieldWriter&) = delete;
    // Cuts off the unused room. Until this runs the string ends in filler bytes, so the writer
    // must be gone before anyone else appends or reads.
    ~FieldWriter() { out_.resize(static_cast<size_t>(write_ - out_.data())); }

    void put(char unit) { *write_++ = unit; }
    void put(std::string_view text) { write_ = std::copy(text.begin(), text.end(), write_); }
    void put(std::u16string_view ascii) {
        write_ = std::transform(ascii.begin(), ascii.end(), write_,
                                [](char16_t unit) { return static_cast<char>(unit); });
    }
    void number(int64_t value) { write_ = std::to_chars(write_, write_ + 20, value).ptr; }

  private:
    std::string& out_;
    size_t at_;
    char* write_ = nullptr;
};

constexpr size_t numberBound = 20;

// Without an early exit, so that the test runs on whole vectors.
template <typename Unit> bool plainText(std::basic_string_view<Unit> text) {
    // Accepts the same characters as plainAscii. Empty text counts as plain.
    bool plain = true;
    for (const Unit unit : text) {
        const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        plain &= (code >= 0x20) & (code < 0x80) & (code != '"') & (code != '\\');
    }
    return plain;
}

// Writes a text field whole when neither its name nor its value needs an escape; false if not.
template <typename Text>
bool writePlain(std::string& out, bool& first, std::string_view name, Text value) {
    // Tested before anything is written: on false both the string and `first` are unchanged, so
    // the caller can start the field again through key().
    if (!plainText(name) || !plainText(value)) {
        return false;
    }
    FieldWriter field(out, std::exchange(first, false), name, value.size() + 2);
    field.put('"');
    field.put(value);
    field.put('"');
    return true;
}

} // namespace

void Fields::key(std::string_view name) {
    if (!first_) {
        *out_ += ',';
    }
    first_ = false;
    appendQuoted((*out_), name);
    *out_ += ':';
}

bool Fields::plainName(std::string_view name) const {
    return plainText(name);
}

Fields& Fields::number(std::string_view name, int64_t value) {
    if (plainName(name)) {
        // The temporary writer is destroyed at the end of this statement, which trims the string
        // before the return.
        FieldWriter(*out_, std::exchange(first_, false), name, numberBound).number(value);
        return *this;
    }
    key(name);
    appendNumber(*out_, value);
    return *this;
}

Fields& Fields::flag(std::string_view name, bool value) {
    key(name);
    *out_ += value ? "true" : "false";
    return *this;
}

Fields& Fields::text(std::string_view name, std::string_view value) {
    if (!writePlain(*out_, first_, name, value)) {
        key(name);
        appendQuoted((*out_), value);
    }
    return *this;
}

Fields& Fields::text(std::string_view name, std::u16string_view value) {
    if (!writePlain(*out_, first_, name, value)) {
        key(name);
        appendQuoted((*out_), value);
    }
    return *this;
}

Fields& Fields::rect(std::string_view name, const Rect& value) {
    if (plainName(name)) {
        // Room for four numbers of up to 20 characters, three commas and two brackets: 80 + 5 =
        // 85, the same as 4 * 21 + 1.
        FieldWriter field(*out_, std::exchange(first_, false), name, 4 * (numberBound + 1) + 1);
        field.put('[');
        field.number(value.left);
        field.put(',');
        field.number(value.top);
        field.put(',');
        field.number(value.right);
        field.put(',');
        field.number(value.bottom);
        field.put(']');
        return *this;
    }
    key(name);
    appendRect((*out_), value);
    return *this;
}

Fields& Fields::colour(std::string_view name, Colour value) {
    key(name);
    *out_ += '"';
    appendColour(*out_, value);
    *out_ += '"';
    return *this;
}

// The value goes in unchecked and unescaped, so a caller that passes malformed JSON spoils the
// whole line.
Fields& Fields::json(std::string_view name, std::string_view value) {
    key(name);
    *out_ += value;
    return *this;
}

Fields& Fields::members(std::string_view object) {
    // An empty object {} has size 2 and is skipped, which avoids a stray comma. From {"a":1} the
    // text "a":1 is added without its braces. Text not enclosed in braces is ignored silently.
    if (object.size() > 2 && object.front() == '{' && object.back() == '}') {
        if (!first_) {
            *out_ += ',';
        }
        first_ = false;
        *out_ += object.substr(1, object.size() - 2);
    }
    return *this;
}

Event& Event::members(std::string_view object) {
    if (trace_ != nullptr) {
        fields_.members(object);
    }
    return *this;
}

// Takes the spare string, so a second event begun while this one lives starts with whatever the
// move left there. The name is kept as a view and read again in the destructor, so its text must
// outlive the event.
Event::Event(Trace* trace, std::string_view name)
    : trace_(trace), name_(name),
      text_(trace != nullptr ? std::move(trace->spare_) : std::string()),
      fields_(clearFirst(text_)) {
    if (trace_ != nullptr) {
        fields_.number("t", trace_->now()).text("ev", name);
    }
}

Event::~Event() {
    if (trace_ != nullptr) {
        fields_.close();
        trace_->write(name_, text_);
        // Handed back only after the write, since the sinks read the line through a view of this
        // string.
        trace_->spare_ = std::move(text_);
    }
}

Event& Event::flag(std::string_view name, bool value) {
    if (trace_ != nullptr) {
        fields_.flag(name, value);
    }
    return *this;
}

Event& Event::text(std::string_view name, std::string_view value) {
    if (trace_ != nullptr) {
        fields_.text(name, value);
    }
    return *this;
}

Event& Event::text(std::string_view name, std::u16string_view value) {
    if (trace_ != nullptr) {
        fields_.text(name, value);
    }
    return *this;
}

Event& Event::rect(std::string_view name, const Rect& value) {
    if (trace_ != nullptr) {
        fields_.rect(name, value);
    }
    return *this;
}

Event& Event::colour(std::string_view name, Colour value) {
    if (trace_ != nullptr) {
        fields_.colour(name, value);
    }
    return *this;
}

Event& Event::json(std::string_view name, std::string_view value) {
    if (trace_ != nullptr) {
        fields_.json(name, value);
    }
    return *this;
}

// Appends to `out` without clearing it and without asking whether a sink is set. The caller must
// close the returned fields before passing the line on, and keep `out` alive until then.
Fields Trace::begin(std::string_view event, std::string& out) const {
    Fields fields(out);
    fields.number("t", now()).text("ev", event);
    return fields;
}

void Trace::write(std::string_view event, std::string_view line) {
    if (sink_ != nullptr) {
        sink_->write(event, line);
    }
    if (observer_ != nullptr) {
        observer_->write(event, line);
    }
}

} // namespace kavri::trace
