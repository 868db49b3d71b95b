// What kavri-sim prints after a run, gathered from the trace as it streams past: the files the
// item wrote, its launches, the screenshots and the count of each event.
#pragma once

#include "trace/trace.h"

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kavri::app {

class TraceSummary : public trace::Sink {
  public:
    void write(std::string_view event, std::string_view line) override;

    // One line per file written, in the order of first writing, with how often it was written.
    void printWrites(std::ostream& output) const;
    void print(std::ostream& output) const;

  private:
    // Lines in the order of their first time, with how often each came.
    struct Repeats {
        std::vector<std::string> order;
        std::map<std::string, size_t> times;
        void add(std::string line);
        void print(std::ostream& output, std::string_view verb) const;
    };

    Repeats writes_;
    Repeats launches_;
    std::vector<std::string> shots_;
    std::map<std::string, size_t, std::less<>> counts_;
    size_t events_ = 0;
};

} // namespace kavri::app
