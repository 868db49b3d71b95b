// The line monitor against a scripted telephony layer: the line search, every way of failing to
// open the line, what is released, and the two queries.
#include "common/fixed_text.h"
#include "phone/line_monitor.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kavri {
namespace {

// The scripted calls succeed with 0 and treat any other scripted result as a failure, which they
// hand back unchanged.
constexpr int32_t failure = -1;
// Size of the first capability query, 292 bytes. The double also uses it to tell the first query
// from the second, larger one, and as the default start of the name.
constexpr uint32_t fixedCapsSize = sizeof(LineDevCaps);

// The defaults describe a device that answers each query and bears the wanted name, so a test case
// changes just the one property it is about.
struct ScriptedDevice {
    std::u16string name = u"Cellular Line";
    int32_t negotiateResult = 0;
    uint32_t negotiatedVersion = 0x20000;
    int32_t capsResult = 0;             // the query into the fixed record
    int32_t namedCapsResult = 0;        // the query into the buffer of the size asked for
    std::optional<uint32_t> nameOffset; // where the name is said to begin; 292 by default
    std::optional<uint32_t> neededSize; // by default just enough for the name at its offset
    bool nameTerminated = true;
};

// A telephony layer whose every call can fail; it records each call and keeps count of what is
// open, and of releases of anything that is not.
class ScriptedTelephony : public TelephonyService {
  public:
    std::vector<ScriptedDevice> devices;
    int32_t initializeResult = 0;
    int32_t openResult = 0;
    int32_t extResult = 0;
    int32_t statusResult = 0;
    int32_t operatorResult = 0;
    std::u16string operatorName = u"Net";
    uint32_t signalLevel = 40000;

    std::vector<std::string> calls;
    // Handles enter these two sets when a call hands them out and leave them on release, so an
    // empty set at the end means that nothing leaked.
    std::set<uintptr_t> openConnections;
    std::set<uintptr_t> openLines;
    // Counts a second release of the same handle as well as the release of one never given out.
    int strayReleases = 0;
    // Arguments worth checking, as the monitor passed them.
    uint32_t initializeVersionIn = 0;
    uint32_t initializeOptions = 0;
    // The sizes in call order, taken from the record's own dwTotalSize field and not from the
    // span.
    std::vector<uint32_t> capsTotalSizes;
    struct Open {
        uint32_t device, apiVersion, extVersion, privileges, mediaModes;
    };
    // Filled even when the call then fails, so nullopt means that opening was never attempted.
    std::optional<Open> opened;
    struct Ext {
        uint32_t device, apiVersion, low, high;
    };
    std::optional<Ext> negotiatedExt;

    int32_t initialize(LineAppHandle& lineApp, std::u16string_view appName, uint32_t& deviceCount,
                       uint32_t& apiVersion, uint32_t options) override {
        calls.push_back("initialize");
        EXPECT_FALSE(appName.empty());
        // apiVersion carries a value in both directions, so the caller's value has to be kept
        // before it is overwritten below.
        initializeVersionIn = apiVersion;
        initializeOptions = options;
        // A failed start hands out no handle and leaves the outputs alone, so there is nothing for
        // the monitor to shut down.
        if (initializeResult != 0) {
            return initializeResult;
        }
        lineApp = static_cast<LineAppHandle>(nextHandle_++);
        openConnections.insert(handleValue(lineApp));
        deviceCount = static_cast<uint32_t>(devices.size());
        apiVersion = 0x20000;
        return 0;
    }

    int32_t negotiateApiVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t lowVersion,
                                uint32_t highVersion, uint32_t& version) override {
        calls.push_back("negotiate " + std::to_string(deviceId));
        EXPECT_EQ(lowVersion, 0x10003u);
        EXPECT_EQ(highVersion, 0x20000u);
        if (!connected(lineApp) || deviceId >= devices.size()) {
            return failure;
        }
        const ScriptedDevice& device = devices[deviceId];
        // On failure the caller's version stays as it was, which lets a test see the version left
        // by an earlier successful negotiation.
        if (device.negotiateResult == 0) {
            version = device.negotiatedVersion;
        }
        return device.negotiateResult;
    }

    int32_t deviceCaps(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                       uint32_t extVersion, std::span<uint8_t> caps) override {
        calls.push_back("caps " + std::to_string(deviceId));
        EXPECT_EQ(extVersion, 0u);
        EXPECT_GE(caps.size(), fixedCapsSize);
        // The expectation above does not stop the function, so the size is tested again before the
        // copy below reads a whole record from the span.
        if (!connected(lineApp) || deviceId >= devices.size() || caps.size() < fixedCapsSize) {
            return failure;
        }
        // The capability query must use the version just agreed for this same device, even though
        // the line may later be opened with another one.
        EXPECT_EQ(apiVersion, devices[deviceId].negotiatedVersion);
        LineDevCaps header;
        // The span is plain bytes with no promised alignment for the record, hence a copy instead
        // of a cast.
        std::memcpy(&header, caps.data(), sizeof header);
        capsTotalSizes.push_back(header.dwTotalSize);
        // The caller has to fill in dwTotalSize before the call, and it must match the buffer
        // actually passed.
        EXPECT_EQ(header.dwTotalSize, caps.size());
        const ScriptedDevice& device = devices[deviceId];
        // Size alone separates the two queries, which lets a device fail the first or the second
        // independently.
        const bool intoBuffer = caps.size() > fixedCapsSize;
        const int32_t result = intoBuffer ? device.namedCapsResult : device.capsResult;
        if (result != 0) {
            return result;
        }
        std::u16string text = device.name;
        if (device.nameTerminated) {
            text.push_back(u'\0');
        }
        // Counted in bytes and including the null when there is one: 13 characters and a null make
        // 14 * 2 = 28.
        const auto nameBytes = static_cast<uint32_t>(text.size() * sizeof(char16_t));
        const uint32_t offset = device.nameOffset.value_or(fixedCapsSize);
        header.dwLineNameOffset = offset;
        header.dwLineNameSize = nameBytes;
        // By default 292 + 28 = 320. With a name offset of 300 it becomes 328, so the buffer grows
        // along with the gap before the name.
        header.dwNeededSize = device.neededSize.value_or(offset + nameBytes);
        // The sum is made in 64 bits because a scripted offset of 0xFFFFFFF0 plus 28 would wrap to
        // 12 in 32 bits and pass the test, sending the copy far outside the buffer. For the first
        // query 292 + 28 exceeds 292, so no name is written.
        if (offset >= fixedCapsSize && offset + uint64_t{nameBytes} <= caps.size()) {
            std::memcpy(caps.data() + offset, text.data(), nameBytes);
        }
        // The record goes back even when the name did not fit; this is how the monitor learns the
        // needed size, and how a damaged offset reaches it.
        std::memcpy(caps.data(), &header, sizeof header);
        return 0;
    }

    int32_t openLine(LineAppHandle lineApp, uint32_t deviceId, LineHandle& line,
                     uint32_t apiVersion, uint32_t extVersion, uint32_t privileges,
                     uint32_t mediaModes) override {
        calls.push_back("open " + std::to_string(deviceId));
        // Recorded ahead of the checks, so the arguments of a refused call can be examined too.
        opened = Open{deviceId, apiVersion, extVersion, privileges, mediaModes};
        if (!connected(lineApp) || openResult != 0) {
            // A scripted error takes precedence; an unknown connection gives the general failure.
            return openResult != 0 ? openResult : failure;
        }
        line = static_cast<LineHandle>(nextHandle_++);
        openLines.insert(handleValue(line));
        return 0;
    }

    int32_t negotiateExtVersion(LineAppHandle lineApp, uint32_t deviceId, uint32_t apiVersion,
                                uint32_t lowVersion, uint32_t highVersion,
                                uint32_t& extVersion) override {
        calls.push_back("ext " + std::to_string(deviceId));
        negotiatedExt = Ext{deviceId, apiVersion, lowVersion, highVersion};
        if (!connected(lineApp) || extResult != 0) {
            return extResult != 0 ? extResult : failure;
        }
        // Agrees to the lowest version offered, so the result equals the request when both limits
        // are the same.
        extVersion = lowVersion;
        return 0;
    }

    int32_t deviceStatus(LineHandle line, LineDevStatus& status) override {
        calls.push_back("status");
        // As with the capability record, the size field must be set by the caller beforehand.
        EXPECT_EQ(status.dwTotalSize, sizeof(LineDevStatus));
        if (!openLines.contains(handleValue(line)) || statusResult != 0) {
            return statusResult != 0 ? statusResult : failure;
        }
        status.dwSignalLevel = signalLevel;
        return 0;
    }

    int32_t currentOperator(LineHandle line, LineOperator& lineOperator) override {
        calls.push_back("operator");
        if (!openLines.contains(handleValue(line)) || operatorResult != 0) {
            return operatorResult != 0 ? operatorResult : failure;
        }
        // Clearing the record first leaves zeros after a short name, which serve as its
        // terminator.
        lineOperator = LineOperator{};
        // A name as long as the array or longer fills it without a null, so a reader that relies
        // on finding one would run past the field.
        std::copy_n(operatorName.begin(),
                    std::min(operatorName.size(), std::size(lineOperator.lpszLongName)),
                    lineOperator.lpszLongName);
        // Differs from the long name on purpose of the comparison: if the monitor took the short
        // name, the tests expecting "Net" would fail.
        std::copy_n(u"Short", 5, lineOperator.lpszShortName);
        return 0;
    }

    int32_t closeLine(LineHandle line) override {
        calls.push_back("close line");
        // erase returns how many entries it removed, so closing an unknown or already closed line
        // yields 0 and is counted as stray.
        strayReleases += openLines.erase(handleValue(line)) == 1 ? 0 : 1;
        return 0;
    }

    int32_t shutdown(LineAppHandle lineApp) override {
        calls.push_back("shutdown");
        // A line still open does not make this call fail; the order of line before connection is
        // checked through the recorded calls.
        strayReleases += openConnections.erase(handleValue(lineApp)) == 1 ? 0 : 1;
        return 0;
    }

    void clearCalls() { calls.clear(); }

  private:
    bool connected(LineAppHandle lineApp) const {
        return openConnections.contains(handleValue(lineApp));
    }
    // One counter serves connections and lines, so the two kinds never share a number and a handle
    // passed to the wrong call is not found.
    uintptr_t nextHandle_ = 0x40;
};

std::vector<ScriptedDevice> named(std::initializer_list<std::u16string> names) {
    std::vector<ScriptedDevice> devices;
    for (const auto& name : names) {
        ScriptedDevice device;
        device.name = name;
        devices.push_back(device);
    }
    return devices;
}

// Everything is released exactly once, when the monitor goes.
void expectAllReleasedAfter(std::unique_ptr<LineMonitor>& monitor, ScriptedTelephony& telephony) {
    // The destructor has to run before the sets are examined, which is why tests using this helper
    // hold the monitor in a unique_ptr.
    monitor.reset();
    EXPECT_TRUE(telephony.openConnections.empty());
    EXPECT_TRUE(telephony.openLines.empty());
    EXPECT_EQ(telephony.strayReleases, 0);
}

// --- Opening

TEST(LineMonitorOpen, OpensTheCellularLineWithTheAgreedVersions) {
    ScriptedTelephony telephony;
    telephony.devices = named({u"Cellular Line"});
    auto monitor = std::make_unique<LineMonitor>(telephony);
    EXPECT_EQ(monitor->lineApp, LineAppHandle::None);
    EXPECT_EQ(monitor->deviceId, -1);
    monitor->open();

    // The two capability calls for device 0 belong to one lookup. The extension version is
    // negotiated after the line is open, so a failure there has a line to release.
    EXPECT_EQ(telephony.calls, (std::vector<std::string>{"initialize", "negotiate 0", "caps 0",
                                                         "caps 0", "open 0", "ext 0"}));
    EXPECT_EQ(telephony.initializeVersionIn, 0x20000u);
    EXPECT_EQ(telephony.initializeOptions, 2u);
    // The fixed record first, then a buffer of the size it asked for.
    EXPECT_EQ(telephony.capsTotalSizes, (std::vector<uint32_t>{292, 292 + 14 * 2}));
    ASSERT_TRUE(telephony.opened.has_value());
    EXPECT_EQ(telephony.opened->apiVersion, 0x20000u);
    EXPECT_EQ(telephony.opened->extVersion, 0u);
    EXPECT_EQ(telephony.opened->privileges, 4u);
    EXPECT_EQ(telephony.opened->mediaModes, 0x10u);
    ASSERT_TRUE(telephony.negotiatedExt.has_value());
    // Equal limits leave no choice of version: 0x10000 or nothing.
    EXPECT_EQ(telephony.negotiatedExt->low, 0x10000u);
    EXPECT_EQ(telephony.negotiatedExt->high, 0x10000u);

    EXPECT_EQ(monitor->deviceCount, 1u);
    EXPECT_EQ(monitor->deviceId, 0);
    EXPECT_EQ(monitor->extVersion, 0x10000u);
    EXPECT_NE(monitor->lineApp, LineAppHandle::None);
    EXPECT_NE(monitor->line, LineHandle::None);
    EXPECT_EQ(telephony.openLines.size(), 1u);

    telephony.clearCalls();
    expectAllReleasedAfter(monitor, telephony);
    // The line must go before the connection it was opened on.
    EXPECT_EQ(telephony.calls, (std::vector<std::string>{"close line", "shutdown"}));
}

// The line is opened with the version the last successful negotiation of the search left.
TEST(LineMonitorOpen, UsesTheVersionTheSearchLeft) {
    ScriptedTelephony telephony;
    telephony.devices = named({u"Cellular Line", u"Modem"});
    // The search ends on device 1, so its version 0x20000 is the one in force, although the line
    // is opened on device 0, which had agreed to 0x10004.
    telephony.devices[0].negotiatedVersion = 0x10004;
    telephony.devices[1].negotiatedVersion = 0x20000;
    LineMonitor monitor(telephony);
    monitor.open();
    ASSERT_TRUE(telephony.opened.has_value());
    EXPECT_EQ(telephony.opened->device, 0u);
    EXPECT_EQ(telephony.opened->apiVersion, 0x20000u);
    EXPECT_EQ(telephony.negotiatedExt->apiVersion, 0x20000u);
    EXPECT_EQ(monitor.apiVersion, 0x20000u);
}

struct SearchCase {
    const char* name;
    std::vector<ScriptedDevice> devices;
    int32_t deviceId;
};

class LineSearch : public ::testing::TestWithParam<SearchCase> {};

// A deviceId of -1 expects no match; other values count devices from 0.
TEST_P(LineSearch, FindsTheLastDeviceNamedCellularLine) {
    const SearchCase& c = GetParam();
    ScriptedTelephony telephony;
    telephony.devices = c.devices;
    auto monitor = std::make_unique<LineMonitor>(telephony);
    monitor->open();
    EXPECT_EQ(monitor->deviceId, c.deviceId);
    // Every device is looked at: the search never stops early.
    for (size_t id = 0; id < c.devices.size(); ++id) {
        EXPECT_NE(std::find(telephony.calls.begin(), telephony.calls.end(),
                            "negotiate " + std::to_string(id)),
                  telephony.calls.end())
            << id;
    }
    // Without a match the connection is given up inside open() and does not linger until the
    // monitor is destroyed.
    if (c.deviceId == -1) {
        EXPECT_EQ(telephony.calls.back(), "shutdown") << "the connection closes at once";
        EXPECT_FALSE(telephony.opened.has_value());
        EXPECT_EQ(monitor->lineApp, LineAppHandle::None);
        EXPECT_TRUE(telephony.openConnections.empty());
    } else {
        ASSERT_TRUE(telephony.opened.has_value());
        EXPECT_EQ(telephony.opened->device, static_cast<uint32_t>(c.deviceId));
    }
    // After a search without a match, destruction must add no call at all, since a second shutdown
    // would release a handle that is already gone.
    const size_t callsBefore = telephony.calls.size();
    expectAllReleasedAfter(monitor, telephony);
    if (c.deviceId == -1) {
        EXPECT_EQ(telephony.calls.size(), callsBefore) << "released twice";
    }
}

// Starts from a working device and applies one change. Lambdas without captures convert to this
// plain function pointer.
ScriptedDevice cellular(void (*change)(ScriptedDevice&)) {
    ScriptedDevice device;
    change(device);
    return device;
}

// The broken device stands after the good one in the skipping cases: a result of 0 shows that its
// failure neither overwrote the earlier match nor ended the search with none. Names must match in
// full and in case, so one leading space is enough to refuse them.
INSTANTIATE_TEST_SUITE_P(
    Devices, LineSearch,
    ::testing::Values(
        SearchCase{"NoDevice", {}, -1},
        SearchCase{"OnlyOtherNames", named({u"Modem", u"IrDA"}), -1},
        SearchCase{"CaseMatters", named({u"cellular line", u"CELLULAR LINE"}), -1},
        SearchCase{"WholeNameOnly", named({u"Cellular Line 2", u"Cellular Lin", u" Cellular Line"}),
                   -1},
        SearchCase{"OneAmongOthers", named({u"Modem", u"Cellular Line", u"IrDA"}), 1},
        SearchCase{"TwoNamedSoTheHigherWins",
                   named({u"Modem", u"Cellular Line", u"IrDA", u"Cellular Line"}), 3},
        SearchCase{"FailedNegotiationSkipsTheDevice",
                   {ScriptedDevice{}, cellular([](auto& d) { d.negotiateResult = failure; })},
                   0},
        SearchCase{"FailedCapsSkipsTheDevice",
                   {ScriptedDevice{}, cellular([](auto& d) { d.capsResult = failure; })},
                   0},
        SearchCase{"FailedNamedCapsSkipsTheDevice",
                   {ScriptedDevice{}, cellular([](auto& d) { d.namedCapsResult = failure; })},
                   0},
        SearchCase{"EverySkippedDeviceLeavesNone",
                   {cellular([](auto& d) { d.negotiateResult = failure; }),
                    cellular([](auto& d) { d.capsResult = failure; }),
                    cellular([](auto& d) { d.namedCapsResult = failure; })},
                   -1},
        // The name is read where the record says it begins.
        SearchCase{"NameFurtherOn", {cellular([](auto& d) { d.nameOffset = 300; })}, 0},
        SearchCase{"NameAtAnOddOffset", {cellular([](auto& d) { d.nameOffset = 301; })}, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A name offset outside the buffer, or a name without its null, is no name; nothing is read
// beyond the buffer (the address sanitizer build checks the reads).
TEST(LineSearch, NeverReadsOutsideTheCapabilityBuffer) {
    // The name "Cellular Line" with its null takes 28 bytes: a buffer of 320.
    void (*const damages[])(ScriptedDevice&) = {
        [](ScriptedDevice& d) { d.nameOffset = 320, d.neededSize = 320; }, // at the buffer's end
        [](ScriptedDevice& d) { d.nameOffset = 319, d.neededSize = 320; }, // one byte before it
        [](ScriptedDevice& d) { d.nameOffset = 0xFFFFFFF0u, d.neededSize = 320; },
        [](ScriptedDevice& d) { d.nameOffset = 0xFFFFFFFFu, d.neededSize = 320; },
        [](ScriptedDevice& d) { d.nameTerminated = false; }, // runs to the very end
    };
    // Offset 320 leaves no byte of the 320, and 319 leaves one, half a character. The two huge
    // offsets would wrap if a length were added in 32 bits. Without its null the name takes 26
    // bytes, so the buffer is 318 long and ends with the last letter. None of these may count as a
    // match.
    for (const auto damage : damages) {
        ScriptedTelephony telephony;
        telephony.devices = {cellular(damage)};
        auto monitor = std::make_unique<LineMonitor>(telephony);
        monitor->open();
        EXPECT_EQ(monitor->deviceId, -1);
        expectAllReleasedAfter(monitor, telephony);
    }
}

// The script runs before the monitor exists, so its failure is in place from the first call.
struct FailureCase {
    const char* name;
    void (*script)(ScriptedTelephony&);
    std::vector<std::string> calls; // made by open
};

class OpenFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OpenFailure, ReleasesWhatItAcquiredOnce) {
    const FailureCase& c = GetParam();
    ScriptedTelephony telephony;
    telephony.devices = named({u"Cellular Line"});
    c.script(telephony);
    auto monitor = std::make_unique<LineMonitor>(telephony);
    monitor->open();
    EXPECT_EQ(telephony.calls, c.calls);
    EXPECT_EQ(monitor->lineApp, LineAppHandle::None);
    EXPECT_EQ(monitor->line, LineHandle::None);
    EXPECT_TRUE(telephony.openConnections.empty());
    EXPECT_TRUE(telephony.openLines.empty());

    // Without a line the queries answer an empty name and level 0.
    FixedText<150> name(u"stale");
    // The buffer starts with old text to show that a query without a line clears it and does not
    // merely return 0.
    EXPECT_EQ(monitor->readOperatorName(name), 0);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(monitor->readSignalLevel(), 0u);

    telephony.clearCalls();
    expectAllReleasedAfter(monitor, telephony);
    EXPECT_TRUE(telephony.calls.empty()) << "released twice";
}

// Releases mirror what was acquired. A failed start needs no shutdown, a failed line open needs
// just the shutdown, and a failed extension version closes the line first and then the connection.
INSTANTIATE_TEST_SUITE_P(
    Steps, OpenFailure,
    ::testing::Values(
        FailureCase{"Initialize",
                    [](ScriptedTelephony& scripted) { scripted.initializeResult = failure; },
                    {"initialize"}},
        FailureCase{"LineOpen",
                    [](ScriptedTelephony& scripted) { scripted.openResult = failure; },
                    {"initialize", "negotiate 0", "caps 0", "caps 0", "open 0", "shutdown"}},
        FailureCase{"ExtensionVersion",
                    [](ScriptedTelephony& scripted) { scripted.extResult = failure; },
                    {"initialize", "negotiate 0", "caps 0", "caps 0", "open 0", "ext 0",
                     "close line", "shutdown"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(LineMonitorClose, AnExplicitCloseLeavesNothingForTheDestructor) {
    ScriptedTelephony telephony;
    telephony.devices = named({u"Cellular Line"});
    auto monitor = std::make_unique<LineMonitor>(telephony);
    monitor->open();
    monitor->close();
    // Closing again must do nothing, because the first close has already given up both handles.
    monitor->close();
    EXPECT_EQ(std::count(telephony.calls.begin(), telephony.calls.end(), "close line"), 1);
    EXPECT_EQ(std::count(telephony.calls.begin(), telephony.calls.end(), "shutdown"), 1);
    expectAllReleasedAfter(monitor, telephony);
    EXPECT_EQ(std::count(telephony.calls.begin(), telephony.calls.end(), "shutdown"), 1);
}

// --- Queries

class Queries : public ::testing::Test {
  protected:
    // The calls made by opening are dropped, so the tests can compare the list with the calls of
    // their own queries.
    void SetUp() override {
        telephony.devices = named({u"Cellular Line"});
        monitor.open();
        telephony.clearCalls();
    }
    // Must be declared before the monitor: members are destroyed in reverse order, and the
    // monitor's destructor still calls into the telephony object.
    ScriptedTelephony telephony;
    LineMonitor monitor{telephony};
};

TEST_F(Queries, ARegisteredOperatorAndItsLevel) {
    telephony.signalLevel = 65535;
    FixedText<150> name;
    EXPECT_EQ(monitor.readOperatorName(name), 1);
    EXPECT_EQ(name.view(), u"Net");
    EXPECT_EQ(monitor.readSignalLevel(), 65535u);
    // One platform call for the name, two for the level; nothing remembered.
    EXPECT_EQ(telephony.calls, (std::vector<std::string>{"operator", "status", "operator"}));
    telephony.signalLevel = 12345;
    // The level changed without reopening, so a remembered answer of 65535 would fail here.
    EXPECT_EQ(monitor.readSignalLevel(), 12345u);
}

TEST_F(Queries, AnEmptyOperatorNameMeansNoLevel) {
    telephony.operatorName.clear();
    FixedText<150> name(u"stale");
    // The query itself succeeded, so the result is 1 even though the name is empty. The level
    // depends on the name and not on this result, and therefore drops to 0.
    EXPECT_EQ(monitor.readOperatorName(name), 1);
    EXPECT_TRUE(name.empty());
    EXPECT_EQ(monitor.readSignalLevel(), 0u);
}

TEST_F(Queries, AFailedOperatorQueryEmptiesBothAnswers) {
    telephony.operatorResult = failure;
    FixedText<150> name(u"stale");
    EXPECT_EQ(monitor.readOperatorName(name), 0);
    EXPECT_TRUE(name.empty());
    // The status call would still deliver 40000; the failed operator query alone forces the level
    // to 0.
    EXPECT_EQ(monitor.readSignalLevel(), 0u);
}

TEST_F(Queries, AFailedStatusQueryGivesLevelZeroWithoutAskingTheOperator) {
    telephony.statusResult = failure;
    EXPECT_EQ(monitor.readSignalLevel(), 0u);
    // Status is asked first, and its failure settles the answer, so a second call would be wasted.
    EXPECT_EQ(telephony.calls, (std::vector<std::string>{"status"}));
}

// The paint and the status tick read both at once: the same answers as the two reads give, from
// one query of each.
TEST_F(Queries, NameAndLevelTogetherAnswerAsTheTwoReads) {
    struct Row {
        const char* name;
        std::u16string operatorName;
        int32_t operatorResult, statusResult;
        std::u16string_view expectedName;
        uint32_t expectedLevel;
    };
    const Row rows[] = {
        {"registered", u"Net", 0, 0, u"Net", 47815},
        {"no name", u"", 0, 0, u"", 0},
        {"operator fails", u"Net", failure, 0, u"", 0},
        {"status fails", u"Net", 0, failure, u"Net", 0},
        {"both fail", u"Net", failure, failure, u"", 0},
    };
    for (const Row& row : rows) {
        telephony.signalLevel = 47815;
        telephony.operatorName = row.operatorName;
        telephony.operatorResult = row.operatorResult;
        telephony.statusResult = row.statusResult;
        FixedText<150> separate(u"stale");
        monitor.readOperatorName(separate);
        const uint32_t separateLevel = monitor.readSignalLevel();
        telephony.clearCalls();
        FixedText<150> name(u"stale");
        EXPECT_EQ(monitor.readNameAndLevel(name), row.expectedLevel) << row.name;
        EXPECT_EQ(name.view(), row.expectedName) << row.name;
        EXPECT_EQ(row.expectedLevel, separateLevel) << row.name;
        EXPECT_EQ(row.expectedName, separate.view()) << row.name;
        EXPECT_EQ(telephony.calls, (std::vector<std::string>{"status", "operator"})) << row.name;
    }
}

TEST_F(Queries, TheLongNameIsAtMost32Characters) {
    telephony.operatorName = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; // 36: the record keeps 32
    FixedText<150> name;
    EXPECT_EQ(monitor.readOperatorName(name), 1);
    // The 32 units fill the record with no null behind them, so the length of the field has to end
    // the name.
    EXPECT_EQ(name.view(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345");
    EXPECT_EQ(monitor.readSignalLevel(), 40000u);
    FixedText<10> small;
    monitor.readOperatorName(small);
    // Nine characters remain of the 32, because the tenth unit of the buffer is taken by the
    // terminating null.
    EXPECT_EQ(small.view(), u"ABCDEFGHI") << "cut to the caller's buffer of 10 units";
}

} // namespace
} // namespace kavri
