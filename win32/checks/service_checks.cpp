// The Windows services' own checks, run under Wine beside the phone's stand-ins: what the
// item's pictures and traces cannot show, because both engines would agree on a wrong answer
// or the fault only shows on another machine's settings. Run in a process whose ANSI code page
// is not Windows-1252, so that a document read in the ANSI code page reads differently.
// Prints "ok NAME" or "FAIL NAME: WHY" a check, and exits 1 when any fails.
#include "services/native.h"
#include "services/win32_files.h"
#include "services/win32_registry.h"
#include "services/win32_shell.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace {

using kavri::RegistryKey;
using kavri::win32::toHandle;
using Failure = std::optional<std::string>;

constexpr UINT documentCodePage = 1252;
constexpr wchar_t checkKey[] = L"Software\\Kavri\\ServiceChecks";
constexpr int32_t preset = 777;

std::string hex(std::span<const uint8_t> bytes) {
    std::string text;
    for (const uint8_t byte : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, " %02x", byte);
        text += digits;
    }
    return text;
}

std::string hex(std::u16string_view text) {
    std::string out;
    for (const char16_t unit : text) {
        char digits[8];
        std::snprintf(digits, sizeof digits, " %04x", static_cast<unsigned>(unit));
        out += digits;
    }
    return out;
}

Failure ansiCodePageIsAnother() {
    if (GetACP() == documentCodePage) {
        return "the ANSI code page is 1252, so the document checks prove nothing";
    }
    return std::nullopt;
}

// Bytes 0x80 to 0x9F are where Windows-1252 differs from ISO 8859-1 and from the other ANSI
// code pages.
Failure documentsReadInWindows1252() {
    const std::vector<uint8_t> bytes{0x41, 0x80, 0x8A, 0x9F, 0xE9};
    const std::u16string expected = u"A\u20AC\u0160\u0178\u00E9";
    kavri::win32::Win32Files files;
    const std::u16string text = files.decodeText(bytes);
    if (text != expected) {
        return "read" + hex(bytes) + " as" + hex(text) + ", not" + hex(expected);
    }
    return std::nullopt;
}

// A character outside the code page becomes "?", never a look-alike of the page's.
Failure documentsWrittenWithoutBestFit() {
    const std::u16string text = u"\u0100\u0142\u20AC\u00E9";
    const std::vector<uint8_t> expected{'?', '?', 0x80, 0xE9};
    kavri::win32::Win32Files files;
    const std::vector<uint8_t> bytes = files.encodeText(text);
    if (bytes != expected) {
        return "wrote" + hex(text) + " as" + hex(bytes) + ", not" + hex(expected);
    }
    return std::nullopt;
}

struct CheckKey {
    HKEY key = nullptr;
    explicit CheckKey(REGSAM access) {
        RegCreateKeyExW(HKEY_CURRENT_USER, checkKey, 0, nullptr, 0, access, nullptr, &key, nullptr);
    }
    ~CheckKey() {
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
    RegistryKey handle() const { return toHandle<RegistryKey>(key); }
};

Failure registryWriteStored() {
    CheckKey writable(KEY_READ | KEY_SET_VALUE);
    kavri::win32::Win32Registry registry;
    if (!registry.setDword(writable.handle(), u"Value", 0x12345678)) {
        return "a write to a writable key reported failure";
    }
    const auto stored = registry.queryValue(writable.handle(), u"Value");
    const std::vector<uint8_t> expected{0x78, 0x56, 0x34, 0x12};
    if (stored != expected) {
        return "the written value reads back as" +
               (stored ? hex(*stored) : std::string(" nothing"));
    }
    return std::nullopt;
}

// Writes the registry refuses: a key opened for reading alone, and a key deleted meanwhile.
Failure registryWriteFailuresReported() {
    kavri::win32::Win32Registry registry;
    {
        CheckKey readOnly(KEY_READ);
        if (registry.setDword(readOnly.handle(), u"Value", 1)) {
            return "a write through a key opened for reading reported success";
        }
    }
    CheckKey deleted(KEY_READ | KEY_SET_VALUE);
    RegDeleteKeyW(HKEY_CURRENT_USER, checkKey);
    if (registry.setDword(deleted.handle(), u"Value", 1)) {
        return "a write to a deleted key reported success";
    }
    return std::nullopt;
}

struct MetricAnswer {
    std::optional<int32_t> status;
    int32_t value = preset;
    uint32_t required = 0;
};

MetricAnswer uiMetric(int32_t metric, size_t bufferSize) {
    std::array<uint8_t, sizeof(int32_t)> buffer{};
    std::memcpy(buffer.data(), &preset, sizeof preset);
    MetricAnswer answer;
    kavri::win32::Win32Shell shell;
    answer.status =
        shell.callUiMetrics(metric, std::span(buffer).first(bufferSize), &answer.required);
    std::memcpy(&answer.value, buffer.data(), sizeof answer.value);
    return answer;
}

// The shell's text size at this prefix's 96 dpi: 12 pixels, 9 points.
Failure uiMetricsPassedWholeBuffer() {
    struct Case {
        int32_t metric;
        int32_t expected;
    };
    for (const Case c : {Case{2, 12}, Case{1, 900}, Case{3, 100}, Case{4, preset}}) {
        const MetricAnswer answer = uiMetric(c.metric, sizeof(int32_t));
        if (!answer.status) {
            return std::string("aygshell has no SHGetUIMetrics");
        }
        if (*answer.status != 0 || answer.value != c.expected) {
            return "metric " + std::to_string(c.metric) + " answered " +
                   std::to_string(*answer.status) + " with " + std::to_string(answer.value) +
                   ", not 0 with " + std::to_string(c.expected);
        }
    }
    return std::nullopt;
}

Failure uiMetricsShortBufferAsksForFourBytes() {
    const MetricAnswer answer = uiMetric(2, sizeof(int32_t) - 1);
    if (!answer.status || answer.required != sizeof(int32_t) || answer.value != preset) {
        return "a 3-byte buffer got " + std::to_string(answer.value) + ", required size " +
               std::to_string(answer.required) + ", not nothing and 4";
    }
    return std::nullopt;
}

struct Check {
    const char* name;
    std::function<Failure()> run;
};

} // namespace

int main() {
    const Check checks[] = {
        {"the ANSI code page is not Windows-1252", ansiCodePageIsAnother},
        {"documents are read in Windows-1252", documentsReadInWindows1252},
        {"documents are written without best-fit characters", documentsWrittenWithoutBestFit},
        {"a registry write is stored", registryWriteStored},
        {"a refused registry write is reported", registryWriteFailuresReported},
        {"SHGetUIMetrics gets the whole buffer", uiMetricsPassedWholeBuffer},
        {"SHGetUIMetrics asks for 4 bytes of a shorter buffer",
         uiMetricsShortBufferAsksForFourBytes},
    };
    int failed = 0;
    for (const Check& check : checks) {
        if (const Failure failure = check.run()) {
            std::printf("FAIL %s: %s\n", check.name, failure->c_str());
            ++failed;
        } else {
            std::printf("ok   %s\n", check.name);
        }
    }
    return failed == 0 ? 0 : 1;
}
