// The Windows services' own checks, run under Wine beside the phone's stand-ins: what the
// item's pictures and traces cannot show, because both engines would agree on a wrong answer
// or the fault only shows on another machine's settings. Run in a process whose ANSI code page
// is not Windows-1252, so that a document read in the ANSI code page reads differently.
// Prints "ok NAME" or "FAIL NAME: WHY" a check, and exits 1 when any fails.
#include "display/icon_bar.h"
#include "phone/phone_api.h"
#include "phone/wic_pictures.h"
#include "services/native.h"
#include "services/win32_drawing.h"
#include "services/win32_files.h"
#include "services/win32_images.h"
#include "services/win32_registry.h"
#include "services/win32_shell.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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

// A picture wider than high and one higher than wide, as a picture file in the icon folder may
// be (the built-in ones are square), drawn as the icon bar draws it: loaded through the shell,
// copied with the transparent key into a destination scaled for the density.
struct PictureCase {
    int32_t width;
    int32_t height;
    int32_t density;
};

constexpr PictureCase pictureCases[] = {{5, 3, 96}, {3, 5, 96}, {5, 3, 192}, {3, 5, 192}};
constexpr kavri::Colour canvasColour = kavri::rgb(0x10, 0x20, 0x30);
constexpr int32_t pictureLeft = 3;
constexpr int32_t pictureTop = 2;
// Untouched pixels checked beyond the destination on the right and below.
constexpr int32_t ring = 3;

// Each column has its own red and each row its own green, so a turned or shifted copy shows;
// the diagonal is the key, which leaves the canvas as it was.
kavri::Colour picturePixel(int32_t column, int32_t row) {
    if (column == row) {
        return kavri::pictures::transparentKey;
    }
    return kavri::rgb(static_cast<uint8_t>(0x20 + 0x28 * column),
                      static_cast<uint8_t>(0x30 + 0x28 * row), 0x80);
}

uint32_t bgra(kavri::Colour colour) {
    return 0xFF000000u | ((colour & 0xFFu) << 16) | (colour & 0xFF00u) | ((colour >> 16) & 0xFFu);
}

std::string colourText(kavri::Colour colour) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06x", static_cast<unsigned>(bgra(colour) & 0xFFFFFFu));
    return text;
}

std::string caseName(const PictureCase& c) {
    return std::to_string(c.width) + " x " + std::to_string(c.height) + " at " +
           std::to_string(c.density) + " dpi";
}

std::optional<std::wstring> writePictureFile(const PictureCase& c) {
    std::vector<uint32_t> pixels;
    for (int32_t row = 0; row < c.height; ++row) {
        for (int32_t column = 0; column < c.width; ++column) {
            pixels.push_back(bgra(picturePixel(column, row)));
        }
    }
    std::array<wchar_t, MAX_PATH + 1> folder{};
    const DWORD length = GetTempPathW(MAX_PATH, folder.data());
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    const std::wstring path = std::wstring(folder.data(), length) + L"kavri-check-" +
                              std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) + L".png";
    if (!kavri::win32::writePng(path, c.width, c.height, pixels)) {
        return std::nullopt;
    }
    return path;
}

// A canvas like the screen the item draws on, filled with the canvas colour. A bitmap of the
// screen's own format, not a 32-bit DIB section: Wine's key copy onto a DIB section takes the
// alpha byte into the comparison, and the key pixels of a picture decoded opaque never match.
struct Canvas {
    HDC context = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;
    Canvas(int32_t width, int32_t height) {
        const HDC screen = GetDC(nullptr);
        context = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        if (context == nullptr || bitmap == nullptr) {
            return;
        }
        previous = SelectObject(context, bitmap);
        kavri::win32::Win32Drawing drawing;
        const kavri::BrushHandle brush = drawing.createSolidBrush(canvasColour);
        drawing.fillRect(handle(), kavri::Rect{0, 0, width, height}, brush);
        drawing.deleteBrush(brush);
    }
    ~Canvas() {
        if (previous != nullptr) {
            SelectObject(context, previous);
        }
        if (bitmap != nullptr) {
            DeleteObject(bitmap);
        }
        if (context != nullptr) {
            DeleteDC(context);
        }
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ready() const { return previous != nullptr; }
    kavri::DeviceContext handle() const { return toHandle<kavri::DeviceContext>(context); }
};

kavri::Colour expectedPixel(const PictureCase& c, int32_t x, int32_t y) {
    const int32_t column = x - pictureLeft;
    const int32_t row = y - pictureTop;
    if (column < 0 || column >= c.width || row < 0 || row >= c.height ||
        picturePixel(column, row) == kavri::pictures::transparentKey) {
        return canvasColour;
    }
    return picturePixel(column, row);
}

// Every pixel of the destination and of a ring around it: the picture at its own size in the
// destination's top-left corner, the key and the rest untouched. Names the first wrong pixel.
Failure comparePixels(const PictureCase& c, const Canvas& canvas, int32_t width, int32_t height) {
    int wrong = 0;
    std::string first;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const kavri::Colour expected = expectedPixel(c, x, y);
            const kavri::Colour found = GetPixel(canvas.context, x, y);
            if (found != expected && wrong++ == 0) {
                first = "at (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                        colourText(found) + ", not " + colourText(expected);
            }
        }
    }
    if (wrong == 0) {
        return std::nullopt;
    }
    return caseName(c) + ", placed at (" + std::to_string(pictureLeft) + ", " +
           std::to_string(pictureTop) + "): " + std::to_string(wrong) +
           " pixels wrong, the first " + first;
}

// The destination's own colours, which a copy puts back.
constexpr kavri::Colour destinationText = kavri::rgb(0x01, 0x02, 0x03);
constexpr kavri::Colour destinationBackground = kavri::rgb(0x04, 0x05, 0x06);

// The destination as the icon bar makes it: the picture's sides scaled for the density.
Failure copyPicture(kavri::win32::Win32Drawing& drawing, const PictureCase& c,
                    kavri::ImageHandle image, kavri::ImageSize size) {
    const kavri::Rect destination{pictureLeft, pictureTop,
                                  pictureLeft + kavri::pictures::scaledSide(size.width, c.density),
                                  pictureTop + kavri::pictures::scaledSide(size.height, c.density)};
    const Canvas canvas(destination.right + ring, destination.bottom + ring);
    if (!canvas.ready()) {
        return caseName(c) + ": no canvas";
    }
    SetTextColor(canvas.context, destinationText);
    SetBkColor(canvas.context, destinationBackground);
    drawing.transparentImage(canvas.handle(), destination, image, kavri::pictures::transparentKey);
    if (GetTextColor(canvas.context) != destinationText ||
        GetBkColor(canvas.context) != destinationBackground) {
        return caseName(c) + ": the copy left the destination's colours changed";
    }
    return comparePixels(c, canvas, destination.right + ring, destination.bottom + ring);
}

Failure drawPicture(kavri::win32::Win32Drawing& drawing, const PictureCase& c,
                    const std::wstring& path) {
    kavri::win32::Win32Images images;
    const kavri::ImageHandle image = images.loadFile(kavri::win32::fromWide(path));
    if (image == kavri::ImageHandle::None) {
        return caseName(c) + ": the shell loaded no picture";
    }
    const kavri::ImageSize size = images.size(image);
    const Failure failure = size.width == c.width && size.height == c.height
                                ? copyPicture(drawing, c, image, size)
                                : caseName(c) + ": the picture measures " +
                                      std::to_string(size.width) + " x " +
                                      std::to_string(size.height);
    images.release(image);
    return failure;
}

// One drawing service for every case, as the item has, and one phone library under it: what the
// library keeps for its key copies from a wider picture serves a higher one after it.
Failure nonSquarePicturesDrawnAtTheirSize() {
    kavri::win32::Win32Drawing drawing;
    for (const PictureCase& c : pictureCases) {
        const std::optional<std::wstring> path = writePictureFile(c);
        if (!path) {
            return caseName(c) + ": the picture file was not written";
        }
        const Failure failure = drawPicture(drawing, c, *path);
        DeleteFileW(path->c_str());
        if (failure) {
            return failure;
        }
    }
    return std::nullopt;
}

// The phone's key copy called as a program may call it, from a context that holds the picture:
// the same pixels as from the bitmap. A copy that would stretch is refused and draws nothing.
Failure copiedFromContext(const PictureCase& c, HBITMAP picture) {
    const Canvas canvas(pictureLeft + c.width + ring, pictureTop + c.height + ring);
    const HDC source = CreateCompatibleDC(nullptr);
    const HGDIOBJ previous = source == nullptr ? nullptr : SelectObject(source, picture);
    if (!canvas.ready() || previous == nullptr) {
        DeleteDC(source);
        return caseName(c) + ": no canvas or no context for the picture";
    }
    const COLORREF key = kavri::pictures::transparentKey;
    const BOOL copied = TransparentImage(canvas.context, pictureLeft, pictureTop, c.width, c.height,
                                         source, 0, 0, c.width, c.height, key);
    const BOOL stretched = TransparentImage(canvas.context, 0, 0, 2 * c.width, 2 * c.height, source,
                                            0, 0, c.width, c.height, key);
    SelectObject(source, previous);
    DeleteDC(source);
    if (copied == FALSE || stretched != FALSE) {
        return caseName(c) + ": the copy " + (copied == FALSE ? "failed" : "was made") +
               " and the stretch " + (stretched == FALSE ? "was refused" : "was made");
    }
    return comparePixels(c, canvas, pictureLeft + c.width + ring, pictureTop + c.height + ring);
}

Failure keyCopyFromAContext() {
    const PictureCase& c = pictureCases[0];
    const std::optional<std::wstring> path = writePictureFile(c);
    if (!path) {
        return caseName(c) + ": the picture file was not written";
    }
    kavri::win32::Win32Images images;
    const kavri::ImageHandle image = images.loadFile(kavri::win32::fromWide(*path));
    DeleteFileW(path->c_str());
    if (image == kavri::ImageHandle::None) {
        return caseName(c) + ": the shell loaded no picture";
    }
    const Failure failure = copiedFromContext(c, kavri::win32::toNative<HBITMAP>(image));
    images.release(image);
    return failure;
}

// A folder of the temporary folder for the file checks, empty.
std::optional<std::wstring> freshFolder(const wchar_t* name) {
    std::array<wchar_t, MAX_PATH + 1> temporary{};
    const DWORD length = GetTempPathW(MAX_PATH, temporary.data());
    if (length == 0 || length > MAX_PATH) {
        return std::nullopt;
    }
    const std::wstring folder = std::wstring(temporary.data(), length) + name;
    if (CreateDirectoryW(folder.c_str(), nullptr) == 0) {
        return std::nullopt;
    }
    return folder;
}

bool writeFile(const std::wstring& path, std::string_view text) {
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    const bool done =
        file != INVALID_HANDLE_VALUE &&
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
        written == text.size();
    CloseHandle(file);
    return done;
}

std::string listed(kavri::win32::Win32Files& files, const std::wstring& folder) {
    std::string names;
    files.findFiles(kavri::win32::fromWide(folder + L"\\*.txt"),
                    [&names](std::u16string_view name) {
                        names += (names.empty() ? "" : " ") + std::string(name.begin(), name.end());
                    });
    return "[" + names + "]";
}

// What a read of a document finds: "missing", "unreadable", "empty" or its text.
std::string readDocument(kavri::win32::Win32Files& files, const std::wstring& path) {
    kavri::MappedFile file;
    switch (files.openMapped(kavri::win32::fromWide(path), file)) {
    case kavri::OpenResult::Missing:
        return "missing";
    case kavri::OpenResult::Unreadable:
        return "unreadable";
    case kavri::OpenResult::Empty:
        return "empty";
    case kavri::OpenResult::Opened:
        break;
    }
    std::string text(file.bytes.begin(), file.bytes.end());
    files.closeMapped(file);
    return text;
}

// Each step changes the folder, or not, and says what a listing of its documents and a read of
// a.txt then find, twice over, as paint after paint asks.
struct FolderStep {
    const char* change;
    std::function<bool(const std::wstring& folder)> make;
    const char* listing;
    const char* document;
};

bool removeFolder(const std::wstring& folder) {
    for (const wchar_t* name : {L"\\a.txt", L"\\b.txt", L"\\c.txt"}) {
        DeleteFileW((folder + name).c_str());
    }
    RemoveDirectoryW((folder + L"\\d.txt").c_str());
    return RemoveDirectoryW(folder.c_str()) != 0;
}

Failure folderSteps(kavri::win32::Win32Files& files, const std::wstring& folder) {
    const FolderStep steps[] = {
        {"nothing yet", [](const std::wstring&) { return true; }, "[]", "missing"},
        {"a.txt written", [](const std::wstring& f) { return writeFile(f + L"\\a.txt", "one"); },
         "[a.txt]", "one"},
        {"a.txt rewritten", [](const std::wstring& f) { return writeFile(f + L"\\a.txt", "two"); },
         "[a.txt]", "two"},
        {"a folder d.txt made",
         [](const std::wstring& f) {
             return CreateDirectoryW((f + L"\\d.txt").c_str(), nullptr) != 0;
         },
         "[a.txt]", "two"},
        {"a.txt renamed b.txt",
         [](const std::wstring& f) {
             return MoveFileW((f + L"\\a.txt").c_str(), (f + L"\\b.txt").c_str()) != 0;
         },
         "[b.txt]", "missing"},
        {"b.txt deleted",
         [](const std::wstring& f) { return DeleteFileW((f + L"\\b.txt").c_str()) != 0; }, "[]",
         "missing"},
        {"the folder deleted", removeFolder, "[]", "missing"},
        {"the folder made again with c.txt",
         [](const std::wstring& f) {
             return CreateDirectoryW(f.c_str(), nullptr) != 0 && writeFile(f + L"\\c.txt", "three");
         },
         "[c.txt]", "missing"},
        {"a.txt written in the new folder",
         [](const std::wstring& f) { return writeFile(f + L"\\a.txt", "four"); }, "[a.txt c.txt]",
         "four"},
    };
    for (const FolderStep& step : steps) {
        if (!step.make(folder)) {
            return std::string(step.change) + ": the change could not be made";
        }
        for (int look = 1; look <= 2; ++look) {
            const std::string names = listed(files, folder);
            const std::string text = readDocument(files, folder + L"\\a.txt");
            if (names != step.listing || text != step.document) {
                return std::string(step.change) + ", look " + std::to_string(look) + ": listed " +
                       names + " and read a.txt as " + text + ", not " + step.listing + " and " +
                       step.document;
            }
        }
    }
    return std::nullopt;
}

// A check with a file service of its own in an empty folder, which goes after the service.
Failure inFreshFolder(const wchar_t* name,
                      const std::function<Failure(kavri::win32::Win32Files& files,
                                                  const std::wstring& folder)>& check) {
    const std::optional<std::wstring> folder = freshFolder(name);
    if (!folder) {
        return std::string("no folder for the check");
    }
    Failure failure;
    {
        kavri::win32::Win32Files files;
        failure = check(files, *folder);
    }
    removeFolder(*folder);
    return failure;
}

Failure folderFollowed(kavri::win32::Win32Files& files, const std::wstring& folder) {
    const Failure failure = folderSteps(files, folder);
    const HANDLE held = CreateFileW((folder + L"\\a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string text = readDocument(files, folder + L"\\a.txt");
    CloseHandle(held);
    if (!failure && text != "unreadable") {
        return "a.txt held without sharing read as " + text + ", not unreadable";
    }
    return failure;
}

// The file service keeps what a folder held while the folder's watch vouches for it: a listing,
// and a document found missing. Every change to the folder shows at the next look, and a
// document held open by another program without sharing still reads as unreadable.
Failure foldersSeenAsTheyAre() {
    return inFreshFolder(L"kavri-check-folder", folderFollowed);
}

// Whether another program can open the file for itself alone.
bool openedAlone(const std::wstring& path) {
    const HANDLE alone = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(alone);
    return alone != INVALID_HANDLE_VALUE;
}

Failure documentHeld(kavri::win32::Win32Files& files, const std::wstring& folder) {
    const std::wstring path = folder + L"\\a.txt";
    if (!writeFile(path, "held")) {
        return std::string("the document was not written");
    }
    kavri::MappedFile file;
    if (files.openMapped(kavri::win32::fromWide(path), file) != kavri::OpenResult::Opened) {
        return std::string("the document did not open");
    }
    const std::string text(file.bytes.begin(), file.bytes.end());
    const bool heldOpen = !openedAlone(path);
    files.closeMapped(file);
    if (text != "held" || !heldOpen || !openedAlone(path)) {
        return "read as " + text + (heldOpen ? ", held" : ", not held") + " while open, and " +
               (openedAlone(path) ? "free" : "still held") + " once closed";
    }
    if (!writeFile(path, "") ||
        files.openMapped(kavri::win32::fromWide(path), file) != kavri::OpenResult::Empty ||
        !openedAlone(path)) {
        return std::string("an empty document is not left alone as empty");
    }
    return std::nullopt;
}

// A document holds its file, mapping and view from its opening until it is closed, as on the
// phone; an empty one holds nothing.
Failure documentsHoldTheirFile() {
    return inFreshFolder(L"kavri-check-held", documentHeld);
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
        {"a picture that is not square is copied at its own size",
         nonSquarePicturesDrawnAtTheirSize},
        {"the phone's key copy takes a context as its source, and does not stretch",
         keyCopyFromAContext},
        {"listings and missing documents follow every change to their folder",
         foldersSeenAsTheyAre},
        {"a document holds its file until it is closed", documentsHoldTheirFile},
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
