// The trace: one JSON object a line for every effect the item asks of the platform, and for
// the host's own events, written at once to a sink and never kept.
#pragma once

#include "platform/records.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kavri::trace {

// Takes whole lines, without their line end.
class Sink {
  public:
    virtual ~Sink() = default;
    virtual void write(std::string_view event, std::string_view line) = 0;
};

// Appends each line and a line end to a stream, in blocks of many lines: a paint's line is
// longer than a file stream buffers, which would make each line a system call. A failed write
// shows in the stream's state after flush().
class StreamSink : public Sink {
  public:
    explicit StreamSink(std::ostream& stream) : stream_(stream) {}
    StreamSink(const StreamSink&) = delete;
    StreamSink& operator=(const StreamSink&) = delete;
    ~StreamSink() override { flush(); }
    void write(std::string_view event, std::string_view line) override;
    // Hands the lines held so far to the stream.
    void flush();

  private:
    static constexpr size_t blockBytes = size_t{64} << 10;

    std::ostream& stream_;
    std::string pending_;
};

// Keeps the last `capacity` lines, for tests and for whatever looks back a little.
class MemorySink : public Sink {
  public:
    explicit MemorySink(size_t capacity) : capacity_(capacity) {}
    void write(std::string_view event, std::string_view line) override;

    const std::deque<std::string>& lines() const { return lines_; }
    // Every line ever written, dropped ones included: a mark that stays valid.
    size_t written() const { return dropped_ + lines_.size(); }
    size_t dropped() const { return dropped_; }
    void clear();

  private:
    size_t capacity_;
    std::deque<std::string> lines_;
    size_t dropped_ = 0;
};

// Writes one line to several sinks.
class TeeSink : public Sink {
  public:
    TeeSink(Sink& first, Sink& second) : first_(first), second_(second) {}
    void write(std::string_view event, std::string_view line) override;

  private:
    Sink& first_;
    Sink& second_;
};

// A line being written: bytes added at the end without being cleared first, for writers that
// know how much room a piece takes at most. Its capacity stays when it is cleared.
class LineText {
  public:
    LineText() = default;
    LineText(LineText&& other) noexcept;
    LineText& operator=(LineText&& other) noexcept;
    LineText(const LineText&) = delete;
    LineText& operator=(const LineText&) = delete;

    std::string_view view() const { return {data_.get(), size_}; }
    size_t size() const { return size_; }
    void clear() { size_ = 0; }
    // Room for `bytes` more at the end, valid until the next change.
    char* room(size_t bytes) {
        if (capacity_ - size_ < bytes) {
            grow(bytes);
        }
        return data_.get() + size_;
    }
    // Ends the line at `end`, within the room last given.
    void commit(const char* end) { size_ = static_cast<size_t>(end - data_.get()); }
    void append(std::string_view text) {
        char* at = room(text.size());
        commit(std::copy(text.begin(), text.end(), at));
    }
    void push_back(char unit) {
        *room(1) = unit;
        ++size_;
    }

  private:
    void grow(size_t bytes);

    std::unique_ptr<char[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// A field's name, its check folded away where the name is a literal: the program's own names
// need no escape and are written as they are. Two words, passed in registers. (Not consteval:
// clang 14 then keeps the temporaries of the whole expression, an event among them, to the end
// of the block.)
class Key {
  public:
    template <size_t N>
    constexpr Key(const char (&name)[N])
        : name_(name), size_(N - 1), plain_(plainName({name, N - 1}) ? 1 : 0) {}

    std::string_view name() const { return {name_, size_}; }
    bool plain() const { return plain_ != 0; }

  private:
    static constexpr bool plainName(std::string_view name) {
        for (const char unit : name) {
            const auto code = static_cast<unsigned char>(unit);
            if (code < 0x20 || code >= 0x80 || code == '"' || code == '\\') {
                return false;
            }
        }
        return true;
    }

    const char* name_;
    uint32_t size_;
    uint32_t plain_;
};

// The fields of one JSON object, written in the order given into a line owned elsewhere.
class Fields {
  public:
    // Appends the opening brace.
    explicit Fields(LineText& out);

    Fields& number(Key name, int64_t value);
    template <typename Integer>
    requires(std::is_integral_v<Integer> &&
             !std::is_same_v<Integer, bool>) Fields& number(Key name, Integer value) {
        return number(name, static_cast<int64_t>(value));
    }
    Fields& flag(Key name, bool value);
    // UTF-8; bytes that are not UTF-8 come out as U+FFFD.
    Fields& text(Key name, std::string_view value);
    Fields& text(Key name, std::u16string_view value);
    Fields& rect(Key name, const Rect& value);
    // "#rrggbb"
    Fields& colour(Key name, Colour value);
    // A value that is JSON already.
    Fields& json(Key name, std::string_view value);
    // The members of a JSON object text, as fields of this one.
    Fields& members(std::string_view object);
    // Appends the closing brace.
    void close() { out_->push_back('}'); }

  private:
    friend class Event;
    // Writes nothing, not even the brace: the fields of an event that no trace takes.
    struct Unopened {};
    Fields(LineText& out, Unopened) : out_(&out) {}

    // Room for the separator, the name and `valueBound` bytes of value, the name written.
    char* key(Key name, size_t valueBound) {
        if (!name.plain()) {
            return escapedKey(name, valueBound);
        }
        char* at = out_->room(name.name().size() + 4 + valueBound);
        if (!std::exchange(first_, false)) {
            *at++ = ',';
        }
        *at++ = '"';
        at = std::copy(name.name().begin(), name.name().end(), at);
        *at++ = '"';
        *at++ = ':';
        return at;
    }
    char* escapedKey(Key name, size_t valueBound);
    Fields& escapedText(Key name, std::string_view value);

    LineText* out_;
    bool first_ = true;
};

// The writers that most fields take are defined here, so that a literal name and a short
// value become a few stores where the field is written.
namespace detail {

constexpr char hexDigits[] = "0123456789abcdef";
constexpr size_t numberBound = 20;
char* writeLongNumber(char* at, int64_t value);

// "00" to "99", two bytes a number: one store writes two digits.
constexpr std::array<char, 200> digitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t number = 0; number < 100; ++number) {
        pairs[2 * number] = static_cast<char>('0' + number / 10);
        pairs[2 * number + 1] = static_cast<char>('0' + number % 10);
    }
    return pairs;
}();

// Most numbers of a line are coordinates and sizes, of three digits at most.
inline char* writeNumber(char* at, int64_t value) {
    if (value < 0 || value >= 1000) {
        return writeLongNumber(at, value);
    }
    auto number = static_cast<unsigned>(value);
    if (number < 10) {
        *at = static_cast<char>('0' + number);
        return at + 1;
    }
    if (number >= 100) {
        *at++ = static_cast<char>('0' + number / 100);
        number %= 100;
    }
    return std::copy_n(digitPairs.data() + 2 * number, 2, at);
}

// Without an early exit, so that the test runs on whole vectors.
template <typename Unit> bool plainText(std::basic_string_view<Unit> text) {
    bool plain = true;
    for (const Unit unit : text) {
        const auto code = static_cast<uint32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        plain &= (code >= 0x20) & (code < 0x80) & (code != '"') & (code != '\\');
    }
    return plain;
}

} // namespace detail

inline Fields& Fields::text(Key name, std::string_view value) {
    if (!detail::plainText(value)) {
        return escapedText(name, value);
    }
    char* at = key(name, value.size() + 2);
    *at++ = '"';
    at = std::copy(value.begin(), value.end(), at);
    *at++ = '"';
    out_->commit(at);
    return *this;
}

inline Fields& Fields::json(Key name, std::string_view value) {
    out_->commit(std::copy(value.begin(), value.end(), key(name, value.size())));
    return *this;
}

inline Fields& Fields::flag(Key name, bool value) {
    const std::string_view text = value ? "true" : "false";
    out_->commit(std::copy(text.begin(), text.end(), key(name, text.size())));
    return *this;
}

inline Fields& Fields::colour(Key name, Colour value) {
    using detail::hexDigits;
    const char text[] = {'"',
                         '#',
                         hexDigits[(value >> 4) & 0xF],
                         hexDigits[value & 0xF],
                         hexDigits[(value >> 12) & 0xF],
                         hexDigits[(value >> 8) & 0xF],
                         hexDigits[(value >> 20) & 0xF],
                         hexDigits[(value >> 16) & 0xF],
                         '"'};
    out_->commit(std::copy(std::begin(text), std::end(text), key(name, sizeof text)));
    return *this;
}

inline Fields& Fields::number(Key name, int64_t value) {
    out_->commit(detail::writeNumber(key(name, detail::numberBound), value));
    return *this;
}

inline Fields& Fields::rect(Key name, const Rect& value) {
    char* at = key(name, 4 * (detail::numberBound + 1) + 1);
    *at++ = '[';
    at = detail::writeNumber(at, value.left);
    *at++ = ',';
    at = detail::writeNumber(at, value.top);
    *at++ = ',';
    at = detail::writeNumber(at, value.right);
    *at++ = ',';
    at = detail::writeNumber(at, value.bottom);
    *at++ = ']';
    out_->commit(at);
    return *this;
}

void appendQuoted(std::string& out, std::string_view utf8);
void appendQuoted(std::string& out, std::u16string_view text);

class Trace;

// An event being recorded: it is written when it goes out of scope. Without a sink it costs
// nothing and writes nothing.
class Event {
  public:
    // The line is built in the trace's spare text, whose capacity the event hands back.
    Event(Trace* trace, std::string_view name);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    ~Event();

    template <typename Integer> Event& number(Key name, Integer value) {
        if (trace_ != nullptr) {
            fields_.number(name, value);
        }
        return *this;
    }
    Event& flag(Key name, bool value);
    Event& text(Key name, std::string_view value);
    Event& text(Key name, std::u16string_view value);
    Event& rect(Key name, const Rect& value);
    Event& colour(Key name, Colour value);
    Event& json(Key name, std::string_view value);
    Event& members(std::string_view object);
    // Marks an event as the host's own, not the item's.
    Event& byHost() { return text("by", "host"); }

  private:
    Trace* trace_;
    std::string_view name_;
    LineText text_;
    Fields fields_;
};

class Trace {
  public:
    // Milliseconds: virtual on the simulated phone, elapsed on a real one.
    using Clock = std::function<int64_t()>;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    void setSink(Sink* sink) { sink_ = sink; }
    Sink* sink() const { return sink_; }
    // A second sink that watches every line as well, whatever the first one is.
    void setObserver(Sink* observer) { observer_ = observer; }
    bool active() const { return sink_ != nullptr || observer_ != nullptr; }
    int64_t now() const { return clock_ ? clock_() : 0; }

    Event record(std::string_view event) { return Event(active() ? this : nullptr, event); }
    // Begins a line in `out` with the time and the event's name, for a writer that builds the
    // rest in place and passes the closed line to `write`.
    Fields begin(std::string_view event, LineText& out) const;
    void write(std::string_view event, std::string_view line);

  private:
    friend class Event;

    Clock clock_;
    LineText spare_;
    Sink* sink_ = nullptr;
    Sink* observer_ = nullptr;
};

} // namespace kavri::trace
