#include "display/paint.h"

#include "common/text.h"
#include "config/config_document.h"
#include "config/default_documents.h"
#include "display/geometry.h"
#include "display/icon_bar.h"
#include "display/layout.h"
#include "display/ui_metric.h"
#include "item/today_contract.h"
#include "phone/line_monitor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>

namespace kavri {

namespace {

using PaintText = FixedText<260>;

// At most N values in place: a paint's lines and their texts' forms allocate nothing.
template <typename Value, size_t N> class FixedList {
  public:
    // Provided, so that a list made empty ({} in a text's fields) is not cleared whole first.
    FixedList() {}
    FixedList(std::initializer_list<Value> values) {
        for (const Value& value : values) {
            push_back(value);
        }
    }
    // A value past the capacity is dropped; no line has more texts, no text more forms.
    void push_back(const Value& value) {
        if (count_ < N) {
            values_[count_++] = value;
        }
    }
    size_t size() const { return count_; }
    Value& operator[](size_t index) { return values_[index]; }
    const Value& operator[](size_t index) const { return values_[index]; }
    Value& back() { return values_[count_ - 1]; }
    Value* begin() { return values_.data(); }
    Value* end() { return values_.data() + count_; }
    const Value* begin() const { return values_.data(); }
    const Value* end() const { return values_.data() + count_; }

  private:
    std::array<Value, N> values_{};
    size_t count_ = 0;
};

constexpr int32_t defaultFontPixels = 12;

// The phone's status that a line shows: as the paint reads it afresh, or as last shown.
struct PhoneStatus {
    LocalTime clock{};
    int32_t percent = 0; // the signal level as its texts show it
    FixedText<150> operatorName{};
};

// Everything one paint needs, opened at its start and released at its end.
struct PaintRun {
    Platform& platform;
    ItemState& state;
    DeviceContext context = DeviceContext::None;
    Rect client{};
    Rect text{};
    int32_t screenWidth = 0;
    int32_t s = 1;
    FontDescription baseFont{};
    FontHandle previousFont = FontHandle::None;
    FontHandle normalFont = FontHandle::None;
    FontHandle secondFont = FontHandle::None;
    // What this paint redraws, and the status it reads afresh.
    Rect area{};
    PhoneStatus fresh{};
    int32_t rawLevel = 0; // the line monitor's signal level, 0 to 65535
    // Whether the texts of the date, the time and the signal are drawn whole within `area`; only
    // a status drawn whole counts as shown for the status timer.
    bool dateWhole = true;
    bool timeWhole = true;
    bool signalWhole = true;

    FontHandle makeFont(int32_t weight) {
        FontDescription description = baseFont;
        description.weight = weight;
        return platform.drawing().createFont(description);
    }
    // Draws from (left, top), clipped at `right`.
    void drawAt(std::u16string_view content, int32_t left, int32_t top, int32_t right) {
        const Rect rect{left, top, right, client.bottom};
        platform.drawing().drawText(context, PaintText(content).view(), rect, draw::TextLeft);
    }
    void drawAt(std::u16string_view content, int32_t left, int32_t top) {
        drawAt(content, left, top, client.right);
    }
    Rect withinClient(const Rect& rect) const {
        return Rect{std::max(rect.left, client.left), std::max(rect.top, client.top),
                    std::min(rect.right, client.right), std::min(rect.bottom, client.bottom)};
    }
    // Whether this paint redraws all of a text's place on its line: from its left edge to the end
    // of its room, one text line high.
    bool redrawsWhole(int32_t left, int32_t top, int32_t right) const {
        const Rect place =
            withinClient(Rect{left, top, right, saturate(int64_t{top} + textLineHeight(s))});
        const bool empty = place.left >= place.right || place.top >= place.bottom;
        return empty || (area.left <= place.left && area.top <= place.top &&
                         area.right >= place.right && area.bottom >= place.bottom);
    }
    // Where a signal text is shown, a paint records the level as a percentage.
    PhoneStatus shown() const {
        return PhoneStatus{state.clock, state.signalLevel, state.operatorName};
    }
    void releaseSecondFont() {
        if (secondFont != FontHandle::None) {
            platform.drawing().selectFont(context, normalFont);
            platform.drawing().deleteFont(secondFont);
            secondFont = FontHandle::None;
        }
    }
};

Colour todayColour(PaintRun& run, uintptr_t index) {
    const WindowHandle host = run.platform.windows().parent(run.state.itemWindow);
    return static_cast<Colour>(run.platform.windows().sendMessage(host, today::GetColor, index, 0));
}

int32_t uiFontPixels(Platform& platform) {
    int32_t pixels = defaultFontPixels;
    std::array<uint8_t, sizeof(int32_t)> buffer{};
    std::memcpy(buffer.data(), &pixels, sizeof pixels);
    getUiMetric(platform, ui_metric::fontPixels, buffer, nullptr);
    std::memcpy(&pixels, buffer.data(), sizeof pixels);
    return pixels;
}

PaintText modeName(PaintRun& run) {
    ConfigDocument mode(run.platform.files());
    DataPathText path = dataPathText(run.state, paths::modeDocumentPrefix);
    if (!path.empty()) {
        appendDecimal(path, run.state.currentMode);
        path.append(u".txt");
    }
    mode.load(path.view());
    PaintText name;
    mode.getValue(u"Mode Name", name, 0);
    return name;
}

struct SignalLabels {
    PaintText noOperator;
    PaintText signal;
    PaintText noSignal;
};

SignalLabels signalLabels(PaintRun& run) {
    ConfigDocument language(run.platform.files());
    language.load(dataPathText(run.state, paths::languageDocument).view());
    SignalLabels labels;
    language.getValue(u"No Operator", labels.noOperator, 1);
    language.getValue(u"Signal", labels.signal, 1);
    language.getValue(u"No signal", labels.noSignal, 1);
    return labels;
}

// Text length plus one, as the platform's formatter reports the buffer it needs.
struct FormattedText {
    PaintText text;
    int32_t characters = 0;
};

template <typename Format> FormattedText formatted(const Format& format) {
    std::array<char16_t, 260> buffer;
    const size_t written = format(buffer);
    FormattedText result;
    result.text.assign(std::u16string_view(buffer.data(), written > 0 ? written - 1 : 0));
    // A text that fitted counts what the size query would report; only a longer one asks.
    result.characters = static_cast<int32_t>(written > 0 ? written : format({}));
    return result;
}

FormattedText formattedTime(PaintRun& run, const LocalTime& clock) {
    return formatted([&run, &clock](std::span<char16_t> buffer) {
        return run.platform.locale().formatTime(clock, true, buffer);
    });
}

FormattedText formattedDate(PaintRun& run, const LocalTime& clock, DateForm form) {
    return formatted([&run, &clock, form](std::span<char16_t> buffer) {
        return run.platform.locale().formatDate(clock, form, buffer);
    });
}

// With the settings icon only its corner is highlighted, and no text stands on it: the texts keep
// the text colour. Without it the whole item is highlighted and so are the texts.
void fillHighlight(PaintRun& run) {
    if (run.state.selected != 1) {
        return;
    }
    if (!settingsIconShown(run.state)) {
        run.platform.drawing().setTextColour(run.context,
                                             todayColour(run, today::ColorHighlightedText));
    }
    const BrushHandle brush =
        run.platform.drawing().createSolidBrush(todayColour(run, today::ColorHighlight));
    const Rect rect = highlightRect(run.state, run.screenWidth);
    run.platform.drawing().fillRect(run.context, rect, brush);
    run.platform.drawing().deleteBrush(brush);
}

void drawSettingsColumn(PaintRun& run, int32_t top) {
    if (settingsIconShown(run.state)) {
        run.state.iconBar->draw(run.context, run.state.moduleHandle, 0, 0, top,
                                run.state.rightMargin);
    }
}

void drawSettingsColumnInTextBox(PaintRun& run) {
    if (settingsIconShown(run.state)) {
        run.state.iconBar->iconWidth = 20 * run.s;
        run.state.iconBar->iconHeight = 20 * run.s;
        drawSettingsColumn(run, 0);
    }
}

int32_t rightAligned(PaintRun& run, int64_t characters) {
    return rightAlignedLeft(run.screenWidth, characters, run.state.rightMargin, run.s);
}

// One text of a line at the place the design gives it. A status text (date, time, signal) is
// drawn whole or not at all, in the first of its forms that fits its room; a signal text that
// does not fit may move left to end at its room's end, into the room of the name before it. A
// name (the mode's, the operator's) is cut at the end of its room.
using TextForms = FixedList<PaintText, 2>; // the long and the short date at most

struct LineText {
    TextForms forms;
    int32_t left = 0;
    FontHandle font = FontHandle::None;
    bool status = false;
    bool* whole = nullptr; // the timer's "drawn whole" flag that the text feeds, if any
    bool mayMoveLeft = false;
    int32_t limit = std::numeric_limits<int32_t>::max(); // a right edge of its own
    int32_t chosen = -1;                                 // the form drawn; -1: it gives way
    int32_t right = 0;                                   // the end of its room
};

int64_t widthOf(PaintRun& run, const LineText& text, const PaintText& form) {
    run.platform.drawing().selectFont(run.context, text.font);
    return run.platform.drawing().textExtent(run.context, form.view()).width;
}

// Chooses the form of a status text, moving the last form left where that is allowed.
void chooseForm(PaintRun& run, LineText& text) {
    const int32_t firstLeft = firstTextLeft(run.state);
    for (size_t form = 0; form < text.forms.size(); ++form) {
        const int64_t width = widthOf(run, text, text.forms[form]);
        const bool last = form + 1 == text.forms.size();
        const int64_t left = text.mayMoveLeft && last
                                 ? std::min<int64_t>(text.left, int64_t{text.right} - width)
                                 : int64_t{text.left};
        if (left >= firstLeft && left + width <= text.right) {
            text.left = saturate(left);
            text.chosen = static_cast<int32_t>(form);
            return;
        }
    }
}

// Rooms are given from the right: each text's room ends one blank column before the nearest text
// drawn to its right, so a text that gives way leaves its room to the text on its left.
using Line = FixedList<LineText, 4>; // the mode name, the signal, the date and the time

void placeLine(PaintRun& run, Line& line) {
    FixedList<LineText*, 4> fromTheRight;
    for (LineText& text : line) {
        fromTheRight.push_back(&text);
    }
    // From the right; texts that start together keep their order (a stable insertion sort, with
    // no buffer to take, of at most four).
    for (size_t sorted = 1; sorted < fromTheRight.size(); ++sorted) {
        for (size_t at = sorted; at > 0 && fromTheRight[at - 1]->left < fromTheRight[at]->left;
             --at) {
            std::swap(fromTheRight[at - 1], fromTheRight[at]);
        }
    }
    int64_t nextLeft = int64_t{run.client.right} + textGap(run.s);
    for (LineText* text : fromTheRight) {
        text->right = saturate(std::min<int64_t>(nextLeft - textGap(run.s), text->limit));
        if (text->status) {
            chooseForm(run, *text);
        } else if (text->left >= firstTextLeft(run.state) && text->right > text->left) {
            text->chosen = 0;
        }
        if (text->chosen >= 0) {
            nextLeft = text->left;
        }
    }
}

// Whether this paint redraws all of a text's place. A text that gives way has no place left of
// where a line's texts may start, so that a tick's whole row covers it.
bool placeRedrawn(const PaintRun& run, const LineText& text, int32_t top) {
    return run.redrawsWhole(std::max(text.left, firstTextLeft(run.state)), top, text.right);
}

// Takes the shown value of the status that `whole` stands for into `status`.
void keepShown(const PaintRun& run, const bool* whole, PhoneStatus& status) {
    const PhoneStatus shown = run.shown();
    if (whole == &run.dateWhole) {
        status.clock.year = shown.clock.year;
        status.clock.month = shown.clock.month;
        status.clock.dayOfWeek = shown.clock.dayOfWeek;
        status.clock.day = shown.clock.day;
    } else if (whole == &run.timeWhole) {
        status.clock.hour = shown.clock.hour;
        status.clock.minute = shown.clock.minute;
        status.clock.second = shown.clock.second;
        status.clock.milliseconds = shown.clock.milliseconds;
    } else {
        status.percent = shown.percent;
        status.operatorName = shown.operatorName;
    }
}

// The line as this paint draws it; `build` makes the line's texts for a status. Where the paint
// redraws a text only in part, at its place as shown or as it would stand now, that text keeps
// the value it showed, so that none is half old and half new, and its status stays unrecorded
// for the next status tick, which repaints it whole. A kept value may move its neighbours, so
// the check repeats until no more is kept.
template <typename Build> Line lineToDraw(PaintRun& run, const Build& build, int32_t top) {
    Line line = build(run.fresh);
    placeLine(run, line);
    if (run.redrawsWhole(firstTextLeft(run.state), top, run.client.right)) {
        return line;
    }
    Line shownLine = build(run.shown());
    placeLine(run, shownLine);
    PhoneStatus status = run.fresh;
    for (bool kept = true; kept;) {
        kept = false;
        for (size_t index = 0; index < line.size(); ++index) {
            bool* whole = line[index].whole;
            if (whole != nullptr && *whole &&
                !(placeRedrawn(run, line[index], top) &&
                  placeRedrawn(run, shownLine[index], top))) {
                *whole = false;
                keepShown(run, whole, status);
                kept = true;
            }
        }
        if (kept) {
            line = build(status);
            placeLine(run, line);
        }
    }
    return line;
}

template <typename Build> void drawLine(PaintRun& run, const Build& build, int32_t top) {
    for (const LineText& text : lineToDraw(run, build, top)) {
        if (text.chosen >= 0) {
            run.platform.drawing().selectFont(run.context, text.font);
            run.drawAt(text.forms[static_cast<size_t>(text.chosen)].view(), text.left, top,
                       text.right);
        }
    }
    run.platform.drawing().selectFont(run.context, run.normalFont);
}

LineText nameText(std::u16string_view name, int32_t left, FontHandle font, bool* whole) {
    return LineText{{PaintText(name)}, left, font, false, whole};
}

LineText statusText(const TextForms& forms, int32_t left, FontHandle font, bool* whole,
                    bool mayMoveLeft = false) {
    return LineText{forms, left, font, true, whole, mayMoveLeft};
}

PaintText percentText(int32_t level) {
    PaintText percent;
    appendDecimal(percent, level);
    percent.append(u"%");
    return percent;
}

void paintOneLine(PaintRun& run) {
    ItemState& state = run.state;
    fillHighlight(run);
    const PaintText name = modeName(run);
    drawLine(
        run,
        [&run, &state, &name](const PhoneStatus& status) {
            const auto time = formattedTime(run, status.clock);
            const auto date = formattedDate(run, status.clock, DateForm::Short);
            const auto lefts =
                oneLineLefts(state, run.screenWidth, time.characters, date.characters);
            Line line;
            // The mode name keeps to the mode-name area (up to the signal's place), which is what
            // a pick repaints.
            line.push_back(nameText(name.view(), run.text.left, run.normalFont, nullptr));
            line.back().limit = lefts.signal;
            if (state.showSignal == 1) {
                PaintText signal;
                if (state.showDate != 1) {
                    signal.assign(status.operatorName.view());
                    signal.append(u"  ");
                }
                signal.append(percentText(status.percent).view());
                line.push_back(
                    statusText({signal}, lefts.signal, run.normalFont, &run.signalWhole, true));
            }
            if (state.showDate == 1) {
                line.push_back(statusText({date.text}, lefts.date, run.normalFont, &run.dateWhole));
                line.push_back(statusText({time.text}, lefts.time, run.normalFont, &run.timeWhole));
            }
            return line;
        },
        run.text.top);
    drawSettingsColumnInTextBox(run);
}

// The long date gives way to the short one when the estimate says it is too long, or when it does
// not fit before the time; the short one gives way when it does not fit either.
void paintDateLine(PaintRun& run, int32_t x0) {
    drawLine(
        run,
        [&run, x0](const PhoneStatus& status) {
            const auto time = formattedTime(run, status.clock);
            const auto longDate = formattedDate(run, status.clock, DateForm::Long);
            const auto shortDate = formattedDate(run, status.clock, DateForm::Short);
            const TextForms dates =
                longDateFits(run.state, run.screenWidth, x0, longDate.characters, time.characters)
                    ? TextForms{longDate.text, shortDate.text}
                    : TextForms{shortDate.text};
            return Line{statusText(dates, run.text.left, run.secondFont, &run.dateWhole),
                        statusText({time.text}, rightAligned(run, time.characters), run.normalFont,
                                   &run.timeWhole)};
        },
        run.text.top);
    run.releaseSecondFont();
    run.text.top += textLineHeight(run.s);
}

void paintSignalLine(PaintRun& run) {
    const auto labels = signalLabels(run);
    const FontHandle leftFont =
        run.secondFont != FontHandle::None ? run.secondFont : run.normalFont;
    drawLine(
        run,
        [&run, &labels, leftFont](const PhoneStatus& status) {
            const bool known = status.percent != 0;
            PaintText right;
            if (known) {
                right.assign(labels.signal.view());
                right.append(u" : ");
                right.append(percentText(status.percent).view());
            } else {
                right.assign(labels.noSignal.view());
            }
            return Line{nameText(known ? status.operatorName.view() : labels.noOperator.view(),
                                 run.text.left, leftFont, &run.signalWhole),
                        statusText({right}, rightAligned(run, static_cast<int64_t>(right.size())),
                                   run.normalFont, &run.signalWhole, true)};
        },
        run.text.top);
    run.releaseSecondFont();
}

void paintModeText(PaintRun& run) {
    PaintText line(run.state.modeLabel.view());
    line.append(u" : ");
    line.append(modeName(run).view());
    run.drawAt(line.view(), textColumnEdge(run.state), modeTextTop(run.state));
    drawSettingsColumnInTextBox(run);
}

void paintIconRow(PaintRun& run) {
    ItemState& state = run.state;
    IconBar& bar = *state.iconBar;
    const int32_t iconWidth = bar.measure(IconSide::Width);
    if (!iconRowCells(state, run.screenWidth, iconWidth)) {
        const int64_t width =
            run.platform.drawing().textExtent(run.context, state.tooManyModesText.view()).width;
        run.platform.drawing().drawText(
            run.context, state.tooManyModesText.view(), tooManyModesArea(state, run.client, width),
            draw::TextCenter | draw::TextVCenter | draw::TextSingleLine);
    } else {
        const int32_t rowTop = iconRowTop(state);
        for (int32_t mode = 1; mode <= state.modeCount; ++mode) {
            bar.draw(run.context, state.moduleHandle, mode, mode == state.currentMode ? 1 : 0,
                     rowTop, state.rightMargin);
        }
    }
    drawSettingsColumn(run, -1);
}

void paintTwoLines(PaintRun& run) {
    ItemState& state = run.state;
    run.secondFont = run.makeFont(state.showDate == 1 ? draw::WeightBold : draw::WeightNormal);
    run.platform.drawing().selectFont(run.context, run.secondFont);
    const int32_t x0 = run.text.left;
    fillHighlight(run);
    if (state.showDate == 1) {
        paintDateLine(run, x0);
    }
    run.text.left = x0;
    if (state.showSignal == 1) {
        paintSignalLine(run);
    }
    if (state.textMode == 1) {
        paintModeText(run);
    } else {
        paintIconRow(run);
    }
}

// The status timer compares the phone with what the screen shows, so a paint records only the
// status whose texts it drew whole: a paint of the mode area alone leaves yesterday's date, the
// old operator and level recorded, and the next tick repaints them.
void recordShown(PaintRun& run) {
    ItemState& state = run.state;
    if (run.signalWhole) {
        state.operatorName = run.fresh.operatorName;
        // Where the signal is hidden the raw level stands.
        state.signalLevel = state.showSignal == 1 ? run.fresh.percent : run.rawLevel;
    }
    if (run.dateWhole) {
        state.clock.year = run.fresh.clock.year;
        state.clock.month = run.fresh.clock.month;
        state.clock.dayOfWeek = run.fresh.clock.dayOfWeek;
        state.clock.day = run.fresh.clock.day;
    }
    if (run.timeWhole) {
        state.clock.hour = run.fresh.clock.hour;
        state.clock.minute = run.fresh.clock.minute;
        state.clock.second = run.fresh.clock.second;
        state.clock.milliseconds = run.fresh.clock.milliseconds;
    }
}

} // namespace

int32_t signalPercent(int32_t rawLevel) {
    return static_cast<int32_t>(static_cast<uint32_t>(rawLevel) / 655u);
}

int32_t paintItem(Platform& platform, ItemState& state) {
    PaintRun run{platform, state};
    run.client = platform.windows().clientRect(state.itemWindow);
    run.text = run.client;
    run.context = platform.drawing().beginPaint(state.itemWindow);
    // The icon folder is listed once for every picture this paint measures and draws.
    const IconBar::PaintListing iconFolder(*state.iconBar);
    run.screenWidth = platform.windows().screenWidth();
    run.s = state.scale;

    run.baseFont = platform.drawing().systemFont();
    run.baseFont.height = -uiFontPixels(platform);
    run.normalFont = run.makeFont(draw::WeightNormal);
    run.previousFont = platform.drawing().selectFont(run.context, run.normalFont);
    platform.drawing().setTransparentBackground(run.context);

    run.text.left = textColumnEdge(state);
    run.text.top = firstLineTop(run.s);
    platform.drawing().setTextColour(run.context, todayColour(run, today::ColorText));
    run.area = platform.drawing().paintArea(run.context);
    state.lineMonitor->readOperatorName(run.fresh.operatorName);
    run.rawLevel = saturate(state.lineMonitor->readSignalLevel());
    run.fresh.percent = signalPercent(run.rawLevel);
    run.fresh.clock = platform.locale().localTime();

    if (state.oneLine == 1) {
        paintOneLine(run);
    } else {
        paintTwoLines(run);
    }

    recordShown(run);
    platform.drawing().selectFont(run.context, run.previousFont);
    if (run.secondFont != FontHandle::None) {
        platform.drawing().deleteFont(run.secondFont);
    }
    platform.drawing().deleteFont(run.normalFont);
    platform.drawing().endPaint(state.itemWindow, run.context);
    return 0;
}

} // namespace kavri
