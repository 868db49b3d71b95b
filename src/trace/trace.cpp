#include "trace/trace.h"

#include "common/utf8.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <ostream>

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
    for (size_t at = 0; at < text.size();) {
        visit(nextUtf16CodePoint(text, at));
    }
}

bool plainAscii(char byte) {
    const auto code = static_cast<uint8_t>(byte);
    return code >= 0x20 && code < 0x80 && code != '"' && code != '\\';
}

void appendNumber(std::string& out, int64_t value) {
    char digits[24];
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
        appendCodePoint(out, nextCodePointOrReplacement(utf8, at));
    }
    out += '"';
}

void appendQuoted(std::string& out, std::u16string_view text) {
    const auto plain = [](char16_t unit) {
        return unit < 0x80 && plainAscii(static_cast<char>(unit));
    };
    out += '"';
    for (size_t at = 0; at < text.size();) {
        const size_t start = at;
        while (at < text.size() && plain(text[at])) {
            ++at;
        }
        std::transform(text.begin() + static_cast<ptrdiff_t>(start),
                       text.begin() + static_cast<ptrdiff_t>(at), std::back_inserter(out),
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
    static constexpr char hex[] = "0123456789abcdef";
    std::string text = "#";
    for (const uint32_t channel : {colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF}) {
        text += hex[channel >> 4];
        text += hex[channel & 0xF];
    }
    return text;
}

void StreamSink::write(std::string_view, std::string_view line) {
    pending_ += line;
    pending_ += '\n';
    if (pending_.size() >= blockBytes) {
        flush();
    }
}

void StreamSink::flush() {
    stream_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
}

void MemorySink::write(std::string_view, std::string_view line) {
    if (capacity_ == 0) {
        ++dropped_;
        return;
    }
    if (lines_.size() == capacity_) {
        lines_.pop_front();
        ++dropped_;
    }
    lines_.emplace_back(line);
}

void MemorySink::clear() {
    dropped_ += lines_.size();
    lines_.clear();
}

void TeeSink::write(std::string_view event, std::string_view line) {
    first_.write(event, line);
    second_.write(event, line);
}

Fields::Fields(std::string& out) : out_(&out) {
    *out_ += '{';
}

void Fields::key(std::string_view name) {
    if (!first_) {
        *out_ += ',';
    }
    first_ = false;
    appendQuoted((*out_), name);
    *out_ += ':';
}

Fields& Fields::number(std::string_view name, int64_t value) {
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
    key(name);
    appendQuoted((*out_), value);
    return *this;
}

Fields& Fields::text(std::string_view name, std::u16string_view value) {
    key(name);
    appendQuoted((*out_), value);
    return *this;
}

Fields& Fields::rect(std::string_view name, const Rect& value) {
    key(name);
    appendRect((*out_), value);
    return *this;
}

Fields& Fields::colour(std::string_view name, Colour value) {
    return text(name, colourText(value));
}

Fields& Fields::json(std::string_view name, std::string_view value) {
    key(name);
    *out_ += value;
    return *this;
}

Fields& Fields::members(std::string_view object) {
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

Event::Event(Trace* trace, std::string_view name) : trace_(trace), name_(name), fields_(text_) {
    if (trace_ != nullptr) {
        fields_.number("t", trace_->now()).text("ev", name);
    }
}

Event::~Event() {
    if (trace_ != nullptr) {
        fields_.close();
        trace_->write(name_, text_);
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
