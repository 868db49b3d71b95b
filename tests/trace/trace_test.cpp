// The trace's JSON text, its sinks, and what the tracing layer records of an item on the
// simulated phone.
#include "common/handle_table.h"
#include "common/utf8.h"
#include "support/sim_session.h"
#include "trace/trace.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kavri {
namespace {

using nlohmann::json;

// Text that is not valid UTF-8 must still give valid JSON, so in these cases each byte that cannot
// belong to a character becomes one U+FFFD (ef bf bd). The cut e6 97 therefore reads back as two
// of them and the surrogate ed a0 80 as three, while the valid bytes around them stay. The case
// with a NUL passes its length, 7, since a literal alone would end at the NUL.
TEST(TraceText, EveryTextIsValidJsonWithItsCharacters) {
    const struct {
        std::string utf8;
        std::string shown; // what a JSON reader gets back
    } cases[] = {
        {"plain", "plain"},
        {"a \"quoted\" \\ back", "a \"quoted\" \\ back"},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("nul\0x\x01\x1f", 7), std::string("nul\0x\x01\x1f", 7)},
        {"\xc3\x89t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "\xc3\x89t\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"code page \xe9 byte", "code page \xef\xbf\xbd byte"},
        {"cut \xe6\x97", "cut \xef\xbf\xbd\xef\xbf\xbd"},
        {"overlong \xc0\xaf", "overlong \xef\xbf\xbd\xef\xbf\xbd"},
        {"surrogate \xed\xa0\x80", "surrogate \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"no lead \xf8\x80\x80", "no lead \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        std::string quoted;
        trace::appendQuoted(quoted, c.utf8);
        // json::parse throws on malformed text, raw control characters and broken UTF-8 included,
        // so a missing escape fails the test even before the comparison.
        EXPECT_EQ(json::parse(quoted).get<std::string>(), c.shown) << quoted;
    }
}

TEST(TraceText, Utf16ComesOutAsUtf8AndBack) {
    const std::u16string text = u"\u00c9t\u00e9 \u65e5 \U0001F600 \"\\";
    std::string quoted;
    trace::appendQuoted(quoted, text);
    // toUtf8 is the yardstick for the quoted text here, and the next line in turn checks toUtf8
    // against fromUtf8.
    EXPECT_EQ(json::parse(quoted).get<std::string>(), toUtf8(text));
    EXPECT_EQ(fromUtf8(toUtf8(text)), text);
    // An unpaired surrogate has no UTF-8 form, so it turns into U+FFFD; such text does not survive
    // the way there and back.
    EXPECT_EQ(toUtf8(std::u16string(u"lone \xd800 high")), "lone \xef\xbf\xbd high");
}

TEST(TraceText, Utf16QuotesAsJsonTextWhereverItsSpecialCharactersFall) {
    const struct {
        std::u16string text;
        std::string quoted;
    } cases[] = {
        {u"", R"("")"},
        {u"plain text", R"("plain text")"},
        {u"\u00e9 first", "\"\xc3\xa9 first\""},
        {u"last \U0001F600", "\"last \xf0\x9f\x98\x80\""},
        {u"a\tb\"c\\d\x01", R"("a\tb\"c\\d\u0001")"},
        {u"\"\u65e5\"", "\"\\\"\xe6\x97\xa5\\\"\""},
        {std::u16string(u"lone \xdc00 low \xd800"), "\"lone \xef\xbf\xbd low \xef\xbf\xbd\""},
    };
    for (const auto& c : cases) {
        // The x already there must survive: appendQuoted adds to the string and does not replace
        // it.
        std::string quoted = "x";
        trace::appendQuoted(quoted, c.text);
        EXPECT_EQ(quoted, "x" + c.quoted);
    }
}

// Plain fields are written whole, others escaped: both give the same JSON, each field after a
// comma but the first, and a line already begun keeps its text.
TEST(TraceText, FieldsOfEveryKindReadBackAsWritten) {
    trace::LineText text;
    text.append("prefix:");
    trace::Fields fields(text);
    fields.number("n", INT64_MIN)
        .number("big", INT64_MAX)
        .text("plain", "text")
        .text("quoted \"name\"", "a \"b\" \\ c")
        .text("wide", std::u16string_view(u"wide plain"))
        .text("wide escaped", std::u16string_view(u"\u00e9\t\"x\""))
        .text("empty", "")
        .rect("rect", Rect{INT32_MIN, -1, 0, INT32_MAX})
        .colour("color", rgb(0xAB, 0x01, 0xEF))
        .flag("on", false)
        .close();
    const std::string_view line = text.view();
    ASSERT_EQ(line.substr(0, 7), "prefix:");
    const json read = json::parse(line.substr(7));
    EXPECT_EQ(read["n"], INT64_MIN);
    EXPECT_EQ(read["big"], INT64_MAX);
    EXPECT_EQ(read["plain"], "text");
    EXPECT_EQ(read["quoted \"name\""], "a \"b\" \\ c");
    EXPECT_EQ(read["wide"], "wide plain");
    EXPECT_EQ(read["wide escaped"], "\xc3\xa9\t\"x\"");
    EXPECT_EQ(read["empty"], "");
    EXPECT_EQ(read["rect"], json::array({INT32_MIN, -1, 0, INT32_MAX}));
    EXPECT_EQ(read["color"], "#ab01ef");
    EXPECT_EQ(read["on"], false);
    EXPECT_EQ(line.substr(7, 22), R"({"n":-9223372036854775)");
}

// A line grows far past its first room and keeps every byte; a wide text whose escape comes
// late is written again whole, with nothing of its first try left.
TEST(TraceText, ALongLineKeepsEveryFieldAsItGrows) {
    trace::LineText text;
    trace::Fields fields(text);
    std::vector<std::u16string> values;
    for (int i = 0; i < 120; ++i) {
        std::u16string value(static_cast<size_t>(i * 7), u'a' + static_cast<char16_t>(i % 26));
        if (i % 3 == 0) {
            value += u"\"end\"";
        }
        values.push_back(value);
        fields.text("wide", std::u16string_view(values.back())).number("n", i);
    }
    fields.close();
    const std::string line(text.view());
    size_t at = 0;
    for (int i = 0; i < 120; ++i) {
        std::string field = std::string(i == 0 ? "{" : ",") + R"("wide":)";
        trace::appendQuoted(field, std::u16string_view(values[static_cast<size_t>(i)]));
        field += R"(,"n":)" + std::to_string(i);
        ASSERT_EQ(line.substr(at, field.size()), field) << "field " << i;
        at += field.size();
    }
    EXPECT_EQ(line.substr(at), "}");
    EXPECT_TRUE(json::accept(line));
}

// Numbers of every length and sign, the short ones written by hand, read as themselves.
TEST(TraceText, NumbersOfEveryLengthAreWrittenInFull) {
    std::vector<int64_t> numbers = {65535, -1, -999, INT32_MIN};
    for (int64_t number = 0; number <= 1010; ++number) {
        numbers.push_back(number);
    }
    for (const int64_t number : numbers) {
        trace::LineText text;
        trace::Fields(text).number("n", number).rect("r", Rect{0, 0, 240, 999}).close();
        EXPECT_EQ(text.view(), R"({"n":)" + std::to_string(number) + R"(,"r":[0,0,240,999]})");
    }
}

TEST(HandleTables, KeepEachHandlesValueAndReuseTheSlotsOfErasedOnes) {
    HandleTable<std::string> table;
    table.put(1) = "one";
    std::string& two = table.put(2);
    two = "two";
    // Adds 37 handles, 3 to 39, for 39 in all, while the reference to the value of 2 is held
    // across every put.
    for (uintptr_t more = 3; more < 40; ++more) {
        table.put(more) = std::to_string(more);
    }
    EXPECT_EQ(&two, table.find(2)) << "a value stays where it is while others are added";
    EXPECT_EQ(table.size(), 39u);
    EXPECT_TRUE(table.erase(1));
    EXPECT_FALSE(table.erase(1)) << "erased already";
    EXPECT_FALSE(table.erase(99)) << "never held";
    EXPECT_EQ(table.find(1), nullptr);
    // put() hands back the slot as its last owner left it, so a caller must assign the value
    // before reading it.
    std::string& reused = table.put(100);
    EXPECT_EQ(reused, "one") << "the erased slot is taken again, its value left to overwrite";
    reused = "hundred";
    EXPECT_EQ(&table.put(100), &reused) << "a held handle keeps its slot";
    EXPECT_EQ(*table.find(100), "hundred");
    EXPECT_EQ(*table.find(2), "two");
    EXPECT_EQ(*std::as_const(table).find(39), "39");
    // 39 less the erased 1 plus the new 100; putting 100 a second time added nothing.
    EXPECT_EQ(table.size(), 39u);
}

// The slot found last is tried first; it answers only for the handle it holds while it lives.
TEST(HandleTables, AnswerForTheSlotFoundLastOnlyWhileItHoldsThatHandle) {
    HandleTable<int> table;
    table.put(1) = 10;
    table.put(2) = 20;
    ASSERT_NE(table.find(1), nullptr);
    EXPECT_EQ(*table.find(1), 10);
    EXPECT_TRUE(table.erase(1));
    EXPECT_EQ(table.find(1), nullptr) << "erased after it was found";
    table.put(3) = 30; // takes the slot that held 1
    EXPECT_EQ(table.find(1), nullptr);
    ASSERT_NE(table.find(3), nullptr);
    EXPECT_EQ(*table.find(3), 30);
    EXPECT_EQ(*table.find(2), 20);
    const HandleTable<int> copy = table;
    ASSERT_NE(copy.find(2), nullptr);
    EXPECT_EQ(*copy.find(2), 20);
    EXPECT_NE(copy.find(2), table.find(2)) << "a copy answers from its own slots";
    EXPECT_EQ(*copy.find(3), 30);
}

TEST(TraceEvents, AStreamSinkHandsOnEveryLineInOrder) {
    std::ostringstream stream;
    std::string expected;
    {
        // The sink lives in an inner scope, so that the last check sees what has reached the
        // stream once its destructor has run, without another flush. The stream has to outlive it.
        trace::StreamSink sink(stream);
        // Lines as long as a paint's, enough for several blocks and a part of one.
        for (int i = 0; i < 300; ++i) {
            // The numbers show up a lost, doubled or swapped line. With their newlines the 300
            // lines make 211,090 bytes.
            const std::string line = std::to_string(i) + std::string(700, 'x');
            // The event name, the first argument, does not reach the stream; only the line and a
            // newline do.
            sink.write("paint", line);
            expected += line + '\n';
        }
        sink.write("last", "kept until flushed");
        expected += "kept until flushed\n";
        sink.flush();
        EXPECT_EQ(stream.str(), expected);
        sink.write("after", "at the end");
        expected += "at the end\n";
    }
    EXPECT_EQ(stream.str(), expected);
}

TEST(TraceEvents, FieldsKeepTheirOrderAfterTimeAndName) {
    trace::MemorySink sink(10);
    trace::Trace trace;
    trace.setClock([] { return int64_t{1234}; });
    // No sink is set yet, so this record leaves nothing behind, but its chain of fields must still
    // be callable.
    trace.record("dropped").number("x", 1);
    trace.setSink(&sink);
    // A record needs no close() here, unlike the Fields used directly above: its line is complete,
    // brace and all, by the time the lines are read.
    trace.record("launch").text("cmdline", "SetMode 4").number("flags", 16u).flag("started", true);
    trace.record("invalidate").rect("rect", Rect{0, 35, 240, 70}).colour("color", rgb(1, 2, 255));
    // members() takes a whole JSON object and splices what is inside its braces into the line,
    // after the by that byHost() added.
    trace.record("state").byHost().members(R"({"a":1,"b":[2]})");
    ASSERT_EQ(sink.lines().size(), 3u);
    EXPECT_EQ(sink.lines()[0],
              R"({"t":1234,"ev":"launch","cmdline":"SetMode 4","flags":16,"started":true})");
    EXPECT_EQ(sink.lines()[1],
              R"({"t":1234,"ev":"invalidate","rect":[0,35,240,70],"color":"#0102ff"})");
    EXPECT_EQ(sink.lines()[2], R"({"t":1234,"ev":"state","by":"host","a":1,"b":[2]})");
}

TEST(TraceEvents, AMemorySinkKeepsOnlyItsLatestLines) {
    trace::MemorySink sink(3);
    for (int i = 0; i < 5; ++i) {
        sink.write("e", std::to_string(i));
    }
    // With room for 3, writing 0 to 4 pushes out 0 and 1, hence 2 dropped and 5 written.
    EXPECT_EQ(sink.lines(), (std::deque<std::string>{"2", "3", "4"}));
    EXPECT_EQ(sink.dropped(), 2u);
    EXPECT_EQ(sink.written(), 5u);
    sink.clear();
    EXPECT_TRUE(sink.lines().empty());
    // clear() empties the lines but leaves the running total alone.
    EXPECT_EQ(sink.written(), 5u);
}

// Every line of a run is the item's (no "by"), the host's or the scenario's, each kind from its
// own set of events.
TEST(TracingLayer, EachEventComesFromTheItemTheHostOrTheScenario) {
    test::SimSession session;
    // The script has to bring about each event in the item set, as the last loop demands; taking
    // out a command may leave one of them unseen.
    session.run("start\nselect\nkey right\naction\ntap 150 50\nwait 2000\nclearcache\n"
                "options open\noptions click \"Text\"\noptions ok\nrefresh\ninspect\n"
                "shot item \"item.png\"");
    const std::set<std::string> item = {"launch",     "invalidate", "set-timer",
                                        "kill-timer", "paint",      "answer",
                                        "height",     "file-write", "registry-set"};
    const std::set<std::string> host = {"entry",   "shot",      "dialog-open", "dialog-end",
                                        "control", "companion", "state"};
    std::set<std::string> seen;
    for (const auto& line : session.events()) {
        const std::string ev = line["ev"];
        const std::string by = line.value("by", "item");
        seen.insert(ev);
        if (by == "item") {
            EXPECT_TRUE(item.contains(ev)) << line.dump();
        } else if (by == "host") {
            EXPECT_TRUE(host.contains(ev)) << line.dump();
        } else {
            EXPECT_EQ(by, "scenario") << line.dump();
            EXPECT_EQ(ev, "command") << line.dump();
            EXPECT_GT(line["line"].get<int>(), 0);
        }
    }
    // Only the item's events must all occur; the host's set just bounds what may appear.
    for (const auto& ev : item) {
        EXPECT_TRUE(seen.contains(ev)) << "no " << ev;
    }
}

// The answers to clearing the cache and to the height query, and the height the item wrote into the
// record; a paint of a window the item did not make (its options page) is marked as the dialog's.
TEST(TracingLayer, AnswersHeightsAndTheDialogsPaints) {
    test::SimSession session;
    session.run("start");
    // Marked after the start, so that whatever the start recorded is left out and answers[0] is
    // the one to clearcache.
    const size_t mark = session.mark();
    session.run("clearcache\noptions open\noptions ok");
    const auto answers = session.eventsSince(mark, "answer");
    ASSERT_GE(answers.size(), 2u);
    EXPECT_EQ(answers[0]["msg"], 0x4F2);
    EXPECT_EQ(answers[1]["msg"], 0x4F3);
    EXPECT_EQ(answers[1]["result"], 1);
    const auto heights = session.eventsSince(mark, "height");
    ASSERT_FALSE(heights.empty());
    EXPECT_EQ(heights[0]["value"], 70);
    size_t dialogPaints = 0;
    for (const auto& paint : session.eventsSince(mark, "paint")) {
        if (paint.value("window", "") == "dialog") {
            ++dialogPaints;
            // What is drawn in the dialog's window is not listed, only the fact that it was
            // painted.
            EXPECT_TRUE(paint["ops"].empty());
        } else {
            EXPECT_FALSE(paint.contains("window"));
        }
    }
    // Without this the loop would also pass on a run that had no dialog paint to look at.
    EXPECT_GE(dialogPaints, 1u);
}

} // namespace
} // namespace kavri
