// The trace: one JSON object a line for every effect the item asks of the platform, and for
// the host's own events, written at once to a sink and never kept.
#pragma once

#include "platform/records.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <type_traits>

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

// The fields of one JSON object, written in the order given into a string owned elsewhere.
class Fields {
  public:
    // Appends the opening brace.
    explicit Fields(std::string& out);

    Fields& number(std::string_view name, int64_t value);
    template <typename Integer>
    requires(std::is_integral_v<Integer> &&
             !std::is_same_v<Integer, bool>) Fields& number(std::string_view name, Integer value) {
        return number(name, static_cast<int64_t>(value));
    }
    Fields& flag(std::string_view name, bool value);
    // UTF-8; bytes that are not UTF-8 come out as U+FFFD.
    Fields& text(std::string_view name, std::string_view value);
    Fields& text(std::string_view name, std::u16string_view value);
    Fields& rect(std::string_view name, const Rect& value);
    // "#rrggbb"
    Fields& colour(std::string_view name, Colour value);
    // A value that is JSON already.
    Fields& json(std::string_view name, std::string_view value);
    // The members of a JSON object text, as fields of this one.
    Fields& members(std::string_view object);
    // Appends the closing brace.
    void close() { *out_ += '}'; }

  private:
    void key(std::string_view name);
    bool plainName(std::string_view name) const;

    std::string* out_;
    bool first_ = true;
};

void appendQuoted(std::string& out, std::string_view utf8);
void appendQuoted(std::string& out, std::u16string_view text);
void appendRect(std::string& out, const Rect& rect);
std::string colourText(Colour colour);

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

    template <typename Integer> Event& number(std::string_view name, Integer value) {
        if (trace_ != nullptr) {
            fields_.number(name, value);
        }
        return *this;
    }
    Event& flag(std::string_view name, bool value);
    Event& text(std::string_view name, std::string_view value);
    Event& text(std::string_view name, std::u16string_view value);
    Event& rect(std::string_view name, const Rect& value);
    Event& colour(std::string_view name, Colour value);
    Event& json(std::string_view name, std::string_view value);
    Event& members(std::string_view object);
    // Marks an event as the host's own, not the item's.
    Event& byHost() { return text("by", "host"); }

  private:
    Trace* trace_;
    std::string_view name_;
    std::string text_;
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
    Fields begin(std::string_view event, std::string& out) const;
    void write(std::string_view event, std::string_view line);

  private:
    friend class Event;

    Clock clock_;
    std::string spare_;
    Sink* sink_ = nullptr;
    Sink* observer_ = nullptr;
};

} // namespace kavri::trace
