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

constexpr bool plainCode(uint32_t code) {
    return code >= 0x20 && code < 0x80 && code != '"' && code != '\\';
}

bool plainAscii(char byte) {
    return plainCode(static_cast<uint8_t>(byte));
}

template <typename Out> void appendCodePoint(Out& out, uint32_t code) {
    if (code >= 0x20 && code != '"' && code != '\\') {
        std::string bytes; // a code point's few bytes stay in the string itself
        appendUtf8(bytes, code);
        out.append(bytes);
        return;
    }
    switch (code) {
    case '"':
        out.append("\\\"");
        return;
    case '\\':
        out.append("\\\\");
        return;
    case '\n':
        out.append("\\n");
        return;
    case '\r':
        out.append("\\r");
        return;
    case '\t':
        out.append("\\t");
        return;
    default:
        out.append("\\u00");
        out.push_back(detail::hexDigits[code >> 4]);
        out.push_back(detail::hexDigits[code & 0xF]);
        return;
    }
}

// ASCII units, one byte each.
void appendNarrow(std::string& out, std::u16string_view ascii) {
    const size_t end = out.size();
    out.resize(end + ascii.size());
    std::transform(ascii.begin(), ascii.end(), out.begin() + static_cast<ptrdiff_t>(end),
                   [](char16_t unit) { return static_cast<char>(unit); });
}

void appendNarrow(LineText& out, std::u16string_view ascii) {
    out.commit(std::transform(ascii.begin(), ascii.end(), out.room(ascii.size()),
                              [](char16_t unit) { return static_cast<char>(unit); }));
}

template <typename Out> void quoteUtf8(Out& out, std::string_view utf8) {
    out.push_back('"');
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
        appendCodePoint(out, nextCodePointOrReplacement(utf8, at));
    }
    out.push_back('"');
}

template <typename Out> void quoteUtf16(Out& out, std::u16string_view text) {
    const auto plain = [](char16_t unit) { return plainCode(unit); };
    out.push_back('"');
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        while (at < text.size() && plain(text[at])) {
            ++at;
        }
        appendNarrow(out, text.substr(start, at - start));
        // What lies between plain runs is decoded; no surrogate pair is plain, so none is split.
        const size_t other = at;
        while (at < text.size() && !plain(text[at])) {
            ++at;
        }
        const std::u16string_view between = text.substr(other, at - other);
        for (size_t next = 0; next < between.size();) {
            appendCodePoint(out, nextUtf16CodePoint(between, next));
        }
    }
    out.push_back('"');
}

LineText& clearFirst(LineText& text) {
    text.clear();
    return text;
}

} // namespace

char* detail::writeLongNumber(char* at, int64_t value) {
    return std::to_chars(at, at + numberBound, value).ptr;
}

void appendQuoted(std::string& out, std::string_view utf8) {
    quoteUtf8(out, utf8);
}

void appendQuoted(std::string& out, std::u16string_view text) {
    quoteUtf16(out, text);
}

LineText::LineText(LineText&& other) noexcept
    : data_(std::move(other.data_)), size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LineText& LineText::operator=(LineText&& other) noexcept {
    data_ = std::move(other.data_);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    return *this;
}

void LineText::grow(size_t bytes) {
    const size_t capacity = std::max({capacity_ * 2, size_ + bytes, size_t{256}});
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    std::copy_n(data_.get(), size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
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

Fields::Fields(LineText& out) : out_(&out) {
    out_->push_back('{');
}

char* Fields::escapedKey(Key name, size_t valueBound) {
    if (!std::exchange(first_, false)) {
        out_->push_back(',');
    }
    quoteUtf8(*out_, name.name());
    out_->push_back(':');
    return out_->room(valueBound);
}

Fields& Fields::escapedText(Key name, std::string_view value) {
    out_->commit(key(name, 0));
    quoteUtf8(*out_, value);
    return *this;
}

// Narrowed and checked in one pass; a text that needs an escape is written again escaped.
Fields& Fields::text(Key name, std::u16string_view value) {
    char* const start = key(name, value.size() + 2);
    char* at = start;
    *at++ = '"';
    bool plain = true;
    for (const char16_t unit : value) {
        plain &= (unit >= 0x20) & (unit < 0x80) & (unit != u'"') & (unit != u'\\');
        *at++ = static_cast<char>(unit);
    }
    *at++ = '"';
    out_->commit(plain ? at : start);
    if (!plain) {
        quoteUtf16(*out_, value);
    }
    return *this;
}

Fields& Fields::members(std::string_view object) {
    if (object.size() > 2 && object.front() == '{' && object.back() == '}') {
        if (!std::exchange(first_, false)) {
            out_->push_back(',');
        }
        out_->append(object.substr(1, object.size() - 2));
    }
    return *this;
}

Event& Event::members(std::string_view object) {
    if (trace_ != nullptr) {
        fields_.members(object);
    }
    return *this;
}

Event::Event(Trace* trace, std::string_view name)
    : trace_(trace), name_(name), text_(trace != nullptr ? std::move(trace->spare_) : LineText()),
      fields_(text_, Fields::Unopened{}) {
    if (trace_ != nullptr) {
        fields_ = Fields(clearFirst(text_));
        fields_.number("t", trace_->now()).text("ev", name);
    }
}

Event::~Event() {
    if (trace_ != nullptr) {
        fields_.close();
        trace_->write(name_, text_.view());
        trace_->spare_ = std::move(text_);
    }
}

Event& Event::flag(Key name, bool value) {
    if (trace_ != nullptr) {
        fields_.flag(name, value);
    }
    return *this;
}

Event& Event::text(Key name, std::string_view value) {
    if (trace_ != nullptr) {
        fields_.text(name, value);
    }
    return *this;
}

Event& Event::text(Key name, std::u16string_view value) {
    if (trace_ != nullptr) {
        fields_.text(name, value);
    }
    return *this;
}

Event& Event::rect(Key name, const Rect& value) {
    if (trace_ != nullptr) {
        fields_.rect(name, value);
    }
    return *this;
}

Event& Event::colour(Key name, Colour value) {
    if (trace_ != nullptr) {
        fields_.colour(name, value);
    }
    return *this;
}

Event& Event::json(Key name, std::string_view value) {
    if (trace_ != nullptr) {
        fields_.json(name, value);
    }
    return *this;
}

Fields Trace::begin(std::string_view event, LineText& out) const {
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
