// The search of a tagged document: getValue and setValue on a full document against a plain
// std::u16string_view::find of the same search text, and the heap allocations of each call
// (none: the search text is built in a fixed buffer).
#include "config/config_document.h"
#include "device_files.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdlib>
#include <new>
#include <string>

namespace {

size_t allocations = 0;

void* counted(std::size_t size) {
    ++allocations;
    if (void* block = std::malloc(size == 0 ? 1 : size)) {
        return block;
    }
    throw std::bad_alloc();
}

} // namespace

// Every allocation of the program is counted.
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace kavri {
namespace {

// Entries up to the capacity; the key looked for is the last one, so each search runs over the
// whole text.
std::u16string fullText() {
    std::u16string text;
    for (int entry = 0;; ++entry) {
        const std::u16string line = u"\t<Key " + std::u16string(entry % 10 + 1, u'k') + u" " +
                                    std::u16string(1, static_cast<char16_t>(u'a' + entry % 26)) +
                                    u" : value>\r\n";
        if (text.size() + line.size() + 22 > ConfigDocument::textCapacity - 1) {
            break;
        }
        text += line;
    }
    return text + u"\t<Last Key : found>\r\n";
}

// The search text as getValue builds it, known only at run time as there.
std::u16string_view searchText() {
    static const std::u16string text = u"<Last Key :";
    static std::u16string_view view = text;
    benchmark::DoNotOptimize(view);
    return view;
}

struct Document {
    sim::ScratchFolder folder;
    sim::DeviceFiles files{folder.path()};
    ConfigDocument document{files};
    Document() { document.replaceText(fullText()); }
};

double nanosecondsPerFind(std::u16string_view text, int64_t calls) {
    const std::u16string_view search = searchText();
    const auto start = std::chrono::steady_clock::now();
    for (int64_t call = 0; call < calls; ++call) {
        benchmark::DoNotOptimize(text.find(search));
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / static_cast<double>(calls);
}

void reportAllocations(benchmark::State& state, size_t counted) {
    state.counters["allocations_per_call"] =
        static_cast<double>(counted) / static_cast<double>(state.iterations());
}

void BM_GetValueOnAFullDocument(benchmark::State& state) {
    Document full;
    FixedText<260> value;
    size_t counted = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const size_t before = allocations;
        full.document.getValue(u"Last Key", value, 0);
        counted += allocations - before;
        benchmark::DoNotOptimize(value);
    }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    if (value.view() != u"found") {
        state.SkipWithError("the last key was not found");
        return;
    }
    reportAllocations(state, counted);
    const double findNanoseconds = nanosecondsPerFind(full.document.text(), state.iterations());
    state.counters["find_ns"] = findNanoseconds;
    state.counters["ratio_to_find"] =
        spent.count() / static_cast<double>(state.iterations()) / findNanoseconds;
}
BENCHMARK(BM_GetValueOnAFullDocument);

void BM_FindOnAFullDocument(benchmark::State& state) {
    Document full;
    const std::u16string_view text = full.document.text();
    const std::u16string_view search = searchText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.find(search));
    }
}
BENCHMARK(BM_FindOnAFullDocument);

// Replacing the last value by one of the same length keeps the document full.
void BM_SetValueOnAFullDocument(benchmark::State& state) {
    Document full;
    size_t counted = 0;
    int flip = 0;
    for (auto _ : state) {
        const size_t before = allocations;
        full.document.setValue(u"Last Key", (++flip % 2) == 0 ? u"found" : u"fixed");
        counted += allocations - before;
    }
    reportAllocations(state, counted);
}
BENCHMARK(BM_SetValueOnAFullDocument);

} // namespace
} // namespace kavri
