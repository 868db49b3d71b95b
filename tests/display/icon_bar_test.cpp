// The icon bar: where pictures are looked for, their measured size, the built-in ids, where and
// how large they are copied.
#include "display/display_test_support.h"
#include "display/icon_bar.h"
#include "display/paint.h"

#include <gtest/gtest.h>

namespace kavri {
namespace {

using display_test::iconSource;
using display_test::largeScreen;
using display_test::modeDocuments;
using display_test::opsOfKind;
using display_test::phoneSettings;
using display_test::SimSession;
using display_test::smallScreen;
using display_test::writeIcon;
using display_test::writePngIcon;

// An item started on a device with five modes and the given phone settings.
std::unique_ptr<SimSession> startedItem(sim::ScreenConfig screen,
                                        std::initializer_list<std::string_view> settings = {
                                            "DefaultMode : 3"}) {
    // Each document line ends with a newline, so "start" stands on a line of its own and runs
    // after the settings and the five modes are written.
    auto session = std::make_unique<SimSession>(screen);
    session->run(phoneSettings(settings) + modeDocuments(5) + "start");
    return session;
}

// Draws one picture onto a paint of the item window and returns that paint's image operations.
std::vector<nlohmann::json> drawnImages(SimSession& session, int32_t mode, int32_t checked,
                                        int32_t top) {
    DrawingService& drawing = session.phone().drawing();
    const WindowHandle window = session.host().itemWindow();
    ItemState& state = session.state();
    const DeviceContext context = drawing.beginPaint(window);
    EXPECT_EQ(state.iconBar->draw(context, drawing.paintArea(context), state.moduleHandle, mode,
                                  checked, top, state.rightMargin),
              0);
    drawing.endPaint(window, context);
    return opsOfKind(display_test::lastPaintOps(session), "image");
}

// With any count but one the result is a text such as "0 images", so a comparison fails with a
// readable message instead of indexing an empty vector.
std::string sourceOf(const std::vector<nlohmann::json>& images) {
    return images.size() == 1 ? images[0]["source"].get<std::string>()
                              : std::to_string(images.size()) + " images";
}

// --- Built-in ids

TEST(BuiltInIds, FollowTheTableForModesSettingsAndLock) {
    struct Row {
        int32_t mode;
        bool checked, lock, large;
        int32_t id;
    };
    // The mode ids run in blocks of seven: 117 + (mode - 1), plus 7 for large and 14 for checked.
    // Mode 3, checked and large, is thus 117 + 2 + 7 + 14 = 140. Mode 0 starts at 145 and adds 1
    // for large and 2 for lock. The extreme modes have to be refused by their range, not turned
    // into an id by arithmetic.
    const Row rows[] = {
        {1, false, false, false, 117},
        {7, false, false, false, 123},
        {3, false, false, false, 119},
        {3, true, false, false, 133},
        {1, true, false, false, 131},
        {7, true, false, false, 137},
        {3, false, false, true, 126},
        {3, true, false, true, 140},
        {1, false, false, true, 124},
        {7, true, false, true, 144},
        {0, false, false, false, 145},
        {0, false, false, true, 146},
        {0, false, true, false, 147},
        {0, false, true, true, 148},
        {0, true, false, false, 145}, // the settings column has no checked state
        // Past the seventh mode no built-in picture belongs to the mode.
        {8, false, false, false, pictures::none},
        {8, true, false, true, pictures::none},
        {32, false, false, false, pictures::none},
        {-1, false, false, false, pictures::none},
        {INT32_MAX, true, false, true, pictures::none},
        {INT32_MIN, false, false, false, pictures::none},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pictures::builtInId(row.mode, row.checked, row.lock, row.large), row.id)
            << row.mode << " checked " << row.checked << " lock " << row.lock << " large "
            << row.large;
    }
}

// One density with the picture sizes and resource ids expected there. The name becomes the suffix
// of the test's name through CaseName.
struct DensityCase {
    const char* name;
    sim::ScreenConfig screen;
    int32_t side;        // of the built-in mode pictures
    // At density 192 the 64-pixel picture gets a rectangle of 64 x 192 / 96 = 128, so the measured
    // side and the copied side differ.
    int32_t copySide;    // side x density / 96
    int32_t modeThree;   // unchecked
    int32_t modeThreeOn; // checked
    int32_t settings, lock;
};

class BuiltInPictures : public ::testing::TestWithParam<DensityCase> {};

TEST_P(BuiltInPictures, AreDrawnWithoutFilesByDensity) {
    const DensityCase& c = GetParam();
    auto session = startedItem(c.screen);
    IconBar& bar = *session->state().iconBar;
    EXPECT_EQ(bar.measure(IconSide::Width), c.side);
    EXPECT_EQ(bar.measure(IconSide::Height), c.side);

    const auto unchecked = drawnImages(*session, 3, 0, 0);
    EXPECT_EQ(sourceOf(unchecked), "res:" + std::to_string(c.modeThree));
    ASSERT_EQ(unchecked.size(), 1u);
    EXPECT_EQ(unchecked[0]["w"], c.copySide);
    EXPECT_EQ(unchecked[0]["h"], c.copySide);
    EXPECT_EQ(sourceOf(drawnImages(*session, 3, 1, 0)), "res:" + std::to_string(c.modeThreeOn));
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), "res:" + std::to_string(c.settings));

    session->run(phoneSettings({"DefaultMode : 3", "SwitchOption : 10"}));
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), "res:" + std::to_string(c.lock));
}

INSTANTIATE_TEST_SUITE_P(
    Densities, BuiltInPictures,
    ::testing::Values(DensityCase{"At96", smallScreen, 32, 32, 119, 133, 145, 147},
                      DensityCase{"At192", largeScreen, 64, 128, 126, 140, 146, 148}),
    display_test::CaseName());

TEST(BuiltInPictures, AModePastTheSeventhDrawsOnlyItsOwnFile) {
    for (const auto& screen : {smallScreen, largeScreen}) {
        auto session = startedItem(screen);
        // Eight cells, so that the eighth lies on the item.
        session->state().iconBar->modeCount = 8;
        EXPECT_TRUE(drawnImages(*session, 8, 0, 0).empty());
        EXPECT_TRUE(drawnImages(*session, 8, 1, 0).empty());
        EXPECT_TRUE(drawnImages(*session, 19, 1, 0).empty());
        ASSERT_TRUE(writePngIcon(*session, u"8.png", 20, 20));
        EXPECT_EQ(sourceOf(drawnImages(*session, 8, 0, 0)), iconSource(u"8.png"));
        EXPECT_EQ(session->phone().deviceImages.liveCount(), 0u);
    }
}

TEST(SettingsPicture, LockOnlyForSwitchOptionTen) {
    auto session = startedItem(smallScreen);
    // Only the whole value 10 shows the lock: 1 and 100 do not match, while an extra space before
    // the value is ignored. The last row writes DefaultMode twice, which leaves SwitchOption out
    // of the document.
    const std::pair<std::string, std::string> rows[] = {
        {"SwitchOption : 10", "res:147"},  {"SwitchOption :  10", "res:147"},
        {"SwitchOption : 1", "res:145"},   {"SwitchOption : ", "res:145"},
        {"SwitchOption : 100", "res:145"}, {"DefaultMode : 3", "res:145"}, // key missing
    };
    for (const auto& [entry, source] : rows) {
        // Each pass writes the whole document anew, so no SwitchOption is left over from the row
        // before.
        session->run(phoneSettings({"DefaultMode : 3", entry}));
        EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), source) << entry;
    }
    // With the document gone the option cannot be read, and the plain settings picture is
    // expected.
    session->run("delete " + display_test::quoted("KavriModes\\KavriPhone.txt"));
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), "res:145") << "no phone document";
}

// --- Files in the icon folder

// Every picture the icon bar asks for, in order: device paths of files, "res:<id>" of resources.
// The pictures of one resource may be given out as 230 wide.
class RecordingImages : public ImageService {
  public:
    explicit RecordingImages(ImageService& inner) : inner_(inner) {}
    ImageHandle loadFile(std::u16string_view path) override {
        asked.push_back(sim::toUtf8(path));
        return inner_.loadFile(path);
    }
    ImageHandle loadResource(InstanceHandle module, int32_t id) override {
        asked.push_back("res:" + std::to_string(id));
        const ImageHandle image = inner_.loadResource(module, id);
        if (id == widenedResource) {
            widened_.push_back(image);
        }
        return image;
    }
    ImageSize size(ImageHandle image) override {
        ImageSize size = inner_.size(image);
        if (std::find(widened_.begin(), widened_.end(), image) != widened_.end()) {
            size.width = 230;
        }
        return size;
    }
    void release(ImageHandle image) override { inner_.release(image); }

    std::vector<std::string> asked;
    int32_t widenedResource = pictures::none;

  private:
    ImageService& inner_;
    std::vector<ImageHandle> widened_;
};

// The phone's files, counting the folder listings asked for.
class CountingFiles : public FileService {
  public:
    // Every call goes to the wrapped service, which has to outlive this object; only findFiles
    // leaves a record.
    explicit CountingFiles(FileService& inner) : inner_(inner) {}
    OpenResult openMapped(std::u16string_view path, MappedFile& file) override {
        return inner_.openMapped(path, file);
    }
    void closeMapped(MappedFile& file) override { inner_.closeMapped(file); }
    FileHandle createNew(std::u16string_view path) override { return inner_.createNew(path); }
    bool write(FileHandle file, std::span<const uint8_t> bytes) override {
        return inner_.write(file, bytes);
    }
    bool flush(FileHandle file) override { return inner_.flush(file); }
    bool close(FileHandle file) override { return inner_.close(file); }
    bool replace(std::u16string_view from, std::u16string_view to) override {
        return inner_.replace(from, to);
    }
    bool flushFolder(std::u16string_view folder) override { return inner_.flushFolder(folder); }
    bool remove(std::u16string_view path) override { return inner_.remove(path); }
    bool createFolder(std::u16string_view path) override { return inner_.createFolder(path); }
    void findFiles(std::u16string_view wildcard,
                   const std::function<void(std::u16string_view name)>& visit) override {
        // The wildcard is kept as well as the number of calls, so a test can tell listings of the
        // icon folder from those of other folders.
        listings.push_back(sim::toUtf8(wildcard));
        inner_.findFiles(wildcard, visit);
    }
    std::u16string decodeText(std::span<const uint8_t> bytes) override {
        return inner_.decodeText(bytes);
    }
    std::vector<uint8_t> encodeText(std::u16string_view text) override {
        return inner_.encodeText(text);
    }

    std::vector<std::string> listings;

  private:
    FileService& inner_;
};

// The simulated phone with its images and files wrapped for recording; the other services are the
// phone's own. An icon bar built on this platform is recorded, while the session's own bar keeps
// using the phone directly and leaves no trace here. The phone has to outlive the platform.
class RecordingPlatform : public Platform {
  public:
    explicit RecordingPlatform(sim::SimPhone& phone)
        : phone_(phone), images_(phone.images()), files_(phone.files()) {}
    WindowService& windows() override { return phone_.windows(); }
    DrawingService& drawing() override { return phone_.drawing(); }
    ImageService& images() override { return images_; }
    FileService& files() override { return files_; }
    RegistryService& registry() override { return phone_.registry(); }
    ProcessService& processes() override { return phone_.processes(); }
    LocaleService& locale() override { return phone_.locale(); }
    TelephonyService& telephony() override { return phone_.telephony(); }
    ShellService& shell() override { return phone_.shell(); }
    // These two return the concrete wrappers, because the service interfaces give no access to the
    // recorded lists.
    RecordingImages& recorded() { return images_; }
    CountingFiles& counted() { return files_; }

  private:
    sim::SimPhone& phone_;
    RecordingImages images_;
    CountingFiles files_;
};

// Gives the path in UTF-8, the form in which RecordingImages notes it, so the two can be compared
// as strings.
std::string iconPath(const std::string& fileName) {
    return sim::toUtf8(display_test::iconFolder) + "\\" + fileName;
}

void drawOnce(Platform& platform, IconBar& bar, const ItemState& state, int32_t mode,
              int32_t checked) {
    const DeviceContext context = platform.drawing().beginPaint(state.itemWindow);
    bar.draw(context, platform.drawing().paintArea(context), state.moduleHandle, mode, checked, 0,
             state.rightMargin);
    platform.drawing().endPaint(state.itemWindow, context);
}

TEST(SearchOrder, OnlyFilesTheFolderHoldsAreAskedForThenTheBuiltInPicture) {
    auto session = startedItem(smallScreen);
    RecordingPlatform platform(session->phone());
    ItemState& state = session->state();
    IconBar bar(platform, state);
    auto& asked = platform.recorded().asked;

    bar.measure(IconSide::Width);
    EXPECT_EQ(asked, std::vector<std::string>{}) << "measuring never asks for a resource";

    const struct {
        int32_t mode, checked;
        std::vector<std::string> expected;
    } draws[] = {
        {2, 1, {"res:132"}},
        {4, 0, {"res:120"}},
        {0, 0, {"res:145"}},
        {0, 1, {"res:145"}}, // the settings column is always drawn with the empty suffix
    };
    for (const auto& draw : draws) {
        asked.clear();
        drawOnce(platform, bar, state, draw.mode, draw.checked);
        EXPECT_EQ(asked, draw.expected) << draw.mode << " " << draw.checked;
    }

    // Files that do not load are passed over in the order of their extensions.
    const std::vector<uint8_t> damaged = {'B', 'M', 1, 2, 3};
    for (const auto* name : {u"2_checked.png", u"2_checked.gif", u"2.jpg", u"settings.bmp",
                             u"settings.jpg", u"lock.gif", u"1.jpg", u"1.png"}) {
        ASSERT_TRUE(writeIcon(*session, name, damaged));
    }
    asked.clear();
    bar.measure(IconSide::Width);
    EXPECT_EQ(asked, (std::vector<std::string>{iconPath("1.jpg"), iconPath("1.png")}));
    const struct {
        int32_t mode, checked;
        std::vector<std::string> expected;
    } withFiles[] = {
        {2, 1, {iconPath("2_checked.gif"), iconPath("2_checked.png"), "res:132"}},
        {2, 0, {iconPath("2.jpg"), "res:118"}},
        {0, 1, {iconPath("settings.bmp"), iconPath("settings.jpg"), "res:145"}},
    };
    for (const auto& draw : withFiles) {
        asked.clear();
        drawOnce(platform, bar, state, draw.mode, draw.checked);
        EXPECT_EQ(asked, draw.expected) << draw.mode << " " << draw.checked;
    }

    session->run(phoneSettings({"DefaultMode : 3", "SwitchOption : 10"}));
    asked.clear();
    drawOnce(platform, bar, state, 0, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{iconPath("lock.gif"), "res:147"}));
}

TEST(SearchOrder, NamesMatchWhateverTheirCase) {
    auto session = startedItem(smallScreen);
    // The files carry mixed case, but the expected sources are in lower case: the path that is
    // opened is built from the wanted name, not from the listed one.
    ASSERT_TRUE(writePngIcon(*session, u"3_CHECKED.Png", 20, 20));
    ASSERT_TRUE(writePngIcon(*session, u"Settings.PNG", 16, 16));
    ASSERT_TRUE(writeIcon(*session, u"4.BMP", display_test::bmpFile(32, 32)));
    ASSERT_TRUE(writePngIcon(*session, u"4.png", 32, 32));
    EXPECT_EQ(sourceOf(drawnImages(*session, 3, 1, 0)), iconSource(u"3_checked.png"));
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), iconSource(u"settings.png"));
    // Both 4.BMP and 4.png would load; bmp comes first among the extensions, whatever its case.
    EXPECT_EQ(sourceOf(drawnImages(*session, 4, 0, 0)), iconSource(u"4.bmp"));
}

TEST(SearchOrder, ListedNamesMayBeWantedOnesOnlyWhenEveryUnitCanMatch) {
    const struct {
        std::u16string_view listed, wanted;
        bool may;
    } rows[] = {
        {u"1.bmp", u"1.bmp", true},
        {u"1.BMP", u"1.bmp", true},
        {u"SeTTings.Gif", u"settings.gif", true},
        {u"\u017fettings.gif", u"settings.gif", true},   // the long s folds onto s
        {u"2_chec\u212aed.png", u"2_checked.png", true}, // and the Kelvin sign onto k
        {u"1.bmp", u"1.gif", false},
        {u"11.bmp", u"1.bmp", false},
        {u"1.bmp.bmp", u"1.bmp", false},
        {u"\uff11.bmp", u"1.bmp", false}, // no digit folds onto an ASCII one
        {u"2-checked.png", u"2_checked.png", false},
        {u"1\u00e9bmp", u"1.bmp", false},
        {u"", u"1.bmp", false},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(mayBeIconName(row.listed, row.wanted), row.may) << sim::toUtf8(row.listed);
    }
}

TEST(Listing, APaintListsTheFolderOnceAndTheNextPaintAfresh) {
    auto session = startedItem(smallScreen);
    RecordingPlatform platform(session->phone());
    ItemState& state = session->state();
    IconBar bar(platform, state);
    auto& listings = platform.counted().listings;
    const std::vector<std::string> one = {sim::toUtf8(display_test::iconFolder) + "\\*"};
    {
        const IconBar::PaintListing listing(bar);
        bar.measure(IconSide::Width);
        for (int32_t mode = 0; mode <= 5; ++mode) {
            drawOnce(platform, bar, state, mode, mode == 3 ? 1 : 0);
        }
        EXPECT_EQ(listings, one);
    }
    ASSERT_TRUE(writePngIcon(*session, u"1.png", 40, 30));
    listings.clear();
    {
        const IconBar::PaintListing listing(bar);
        EXPECT_EQ(bar.measure(IconSide::Height), 30) << "a new file shows at the next paint";
        EXPECT_EQ(listings, one);
    }
    // Without a paint's listing every call lists the folder for itself.
    listings.clear();
    bar.measure(IconSide::Width);
    drawOnce(platform, bar, state, 1, 0);
    EXPECT_EQ(listings.size(), 2u);
}

TEST(SearchOrder, TheFirstFileThatLoadsWins) {
    auto session = startedItem(smallScreen);
    ASSERT_TRUE(writeIcon(*session, u"3.bmp", display_test::bmpFile(32, 32)));
    ASSERT_TRUE(writePngIcon(*session, u"3.png", 32, 32));
    EXPECT_EQ(sourceOf(drawnImages(*session, 3, 0, 0)), iconSource(u"3.bmp"));

    // A file that is not a picture is passed over.
    const std::vector<uint8_t> damaged = {'B', 'M', 1, 2, 3};
    // The second write to the same path replaces the good bitmap, so 3.png is now the first file
    // that loads.
    ASSERT_TRUE(writeIcon(*session, u"3.bmp", damaged));
    EXPECT_EQ(sourceOf(drawnImages(*session, 3, 0, 0)), iconSource(u"3.png"));
}

TEST(SearchOrder, ACheckedCellNeverFallsBackToTheNormalFile) {
    auto session = startedItem(smallScreen);
    ASSERT_TRUE(writeIcon(*session, u"2.bmp", display_test::bmpFile(32, 32)));
    // 2.bmp exists but belongs to the unchecked state. The checked cell takes the built-in 132
    // until a file of its own is written.
    EXPECT_EQ(sourceOf(drawnImages(*session, 2, 1, 0)), "res:132");
    EXPECT_EQ(sourceOf(drawnImages(*session, 2, 0, 0)), iconSource(u"2.bmp"));
    ASSERT_TRUE(writePngIcon(*session, u"2_checked.png", 32, 32));
    EXPECT_EQ(sourceOf(drawnImages(*session, 2, 1, 0)), iconSource(u"2_checked.png"));
}

TEST(SearchOrder, TheLockFileReplacesTheLockPictureOnly) {
    auto session = startedItem(smallScreen);
    ASSERT_TRUE(writePngIcon(*session, u"lock.png", 16, 16));
    // lock.png alone changes nothing while SwitchOption is missing; the file counts only once the
    // lock is to be shown.
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), "res:145");
    session->run(phoneSettings({"DefaultMode : 3", "SwitchOption : 10"}));
    EXPECT_EQ(sourceOf(drawnImages(*session, 0, 0, 0)), iconSource(u"lock.png"));
}

// --- Measuring

TEST(Measure, ModeOnesFileStandsForEveryIcon) {
    for (const auto& screen : {smallScreen, largeScreen}) {
        auto session = startedItem(screen);
        ASSERT_TRUE(writePngIcon(*session, u"1.png", 40, 30));
        ASSERT_TRUE(writePngIcon(*session, u"2.png", 50, 50));
        IconBar& bar = *session->state().iconBar;
        EXPECT_EQ(bar.measure(IconSide::Width), 40);
        EXPECT_EQ(bar.measure(IconSide::Height), 30);
        bar.iconWidth = 0;
        bar.iconHeight = 0;
        EXPECT_EQ(bar.measure(IconSide::Height), 30) << "measuring either side takes both";
        EXPECT_EQ(bar.iconWidth, 40);
        EXPECT_EQ(bar.iconHeight, 30);
        EXPECT_EQ(session->phone().deviceImages.liveCount(), 0u);
    }
}

TEST(Measure, AChangedFileIsMeasuredAfresh) {
    auto session = startedItem(smallScreen);
    IconBar& bar = *session->state().iconBar;
    ASSERT_TRUE(writePngIcon(*session, u"1.png", 40, 30));
    EXPECT_EQ(bar.measure(IconSide::Height), 30);
    session->run("delete " + display_test::quoted("KavriIcons\\1.png"));
    EXPECT_EQ(bar.measure(IconSide::Height), 32);
}

// --- Positions and the copy rectangle

TEST(Positions, ModeIconsAreCentredInTheirCells) {
    // An icon starts at its cell's left edge plus (cell - icon) / 2, rounded down. Cells of 40
    // leave no space, so x is 24, 64 and on; cells of 45 leave 5 / 2 = 2, so x is 2, 47 and on.
    struct Row {
        std::string_view settingsIcon;
        int32_t x[5];
    };
    // Cells of 40 (from 24) and of 45 (from 0); 40-pixel icons from 1.png.
    const Row rows[] = {{"KavriTodaySettingsIcon : 1", {24, 64, 104, 144, 184}},
                        {"KavriTodaySettingsIcon : 0", {2, 47, 92, 137, 182}}};
    for (const Row& row : rows) {
        auto session = startedItem(smallScreen, {"DefaultMode : 3", row.settingsIcon});
        // Only mode 1 has a file, but its width of 40 is used to centre all five icons, even
        // though the other four are the built-in 32-pixel pictures.
        ASSERT_TRUE(writePngIcon(*session, u"1.png", 40, 30));
        // The start painted before 1.png existed, so a new paint is needed for the positions to
        // follow the file.
        const auto images = opsOfKind(display_test::repaint(*session), "image");
        ASSERT_GE(images.size(), 5u);
        for (int32_t mode = 1; mode <= 5; ++mode) {
            // The mode pictures come first in the paint, in mode order, so mode n is image n - 1.
            EXPECT_EQ(images[mode - 1]["x"], row.x[mode - 1]) << row.settingsIcon << mode;
            EXPECT_EQ(images[mode - 1]["y"], 36) << mode;
        }
    }
}

TEST(Positions, SettingsPictureTopByLayoutAndDensity) {
    struct Row {
        const char* name;
        sim::ScreenConfig screen;
        std::string_view layout;
        int32_t x, y;
    };
    const Row rows[] = {
        {"icons at 96", smallScreen, "KavriTodayIcon : 1", 2, 7}, // (32 - 16) / 2 - 1
        {"text at 96", smallScreen, "KavriTodayIcon : 0", 2, 2},  // (20 - 16) / 2
        {"one line at 96", smallScreen, "KavriOneLine : 1", 2, 2},
        {"icons at 192", largeScreen, "KavriTodayIcon : 1", 4, 15}, // (64 - 32) / 2 - 1
        {"text at 192", largeScreen, "KavriTodayIcon : 0", 4, 4},   // (40 - 32) / 2
    };
    for (const Row& row : rows) {
        auto session = startedItem(row.screen, {"DefaultMode : 3", row.layout});
        // No file is added after the start, so the start's own paint can be read as it is.
        const auto images = opsOfKind(display_test::lastPaintOps(*session), "image");
        ASSERT_FALSE(images.empty()) << row.name;
        // The settings picture is drawn after the mode pictures. In the layouts without mode
        // pictures it is the only image, and back() finds it in either case.
        const auto& settings = images.back();
        EXPECT_EQ(settings["source"], row.screen.dpiX < 192 ? "res:145" : "res:146") << row.name;
        EXPECT_EQ(settings["x"], row.x) << row.name;
        EXPECT_EQ(settings["y"], row.y) << row.name;
    }
}

TEST(Positions, ASettingsPictureTallerThanItsBoxStartsAtTheTop) {
    auto session = startedItem(smallScreen, {"DefaultMode : 3", "KavriTodayIcon : 0"});
    // The box is 20 high, so centring a 30-pixel picture would give (20 - 30) / 2 = -5. The top is
    // held at 0 instead.
    ASSERT_TRUE(writePngIcon(*session, u"settings.png", 16, 30));
    const auto images = opsOfKind(display_test::repaint(*session), "image");
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["source"], iconSource(u"settings.png"));
    EXPECT_EQ(images[0]["y"], 0);
}

TEST(CopyRectangle, ScalesWithTheDensityRoundedToNearest) {
    EXPECT_EQ(pictures::scaledSide(32, 96), 32);
    EXPECT_EQ(pictures::scaledSide(32, 131), 44); // 43.67
    EXPECT_EQ(pictures::scaledSide(16, 131), 22); // 21.83
    EXPECT_EQ(pictures::scaledSide(3, 112), 4);   // 3.5, half away from zero
    EXPECT_EQ(pictures::scaledSide(-3, 112), -4);
    EXPECT_EQ(pictures::scaledSide(64, 192), 128);
    // Doubling INT32_MAX does not fit in 32 bits, so the result has to stop at the largest value
    // instead of wrapping round to a negative one.
    EXPECT_EQ(pictures::scaledSide(INT32_MAX, 192), INT32_MAX);
}

TEST(CopyRectangle, At131TheRectangleGrowsButOnlyThePictureIsDrawn) {
    // Density 131 still uses the small pictures, 32 for a mode and 16 for settings; only the
    // rectangle grows, to 44 and 22.
    auto session = startedItem(sim::ScreenConfig{240, 320, 131, 131});
    const auto images = drawnImages(*session, 3, 0, 0);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]["w"], 44);
    EXPECT_EQ(images[0]["h"], 44);
    const auto settings = drawnImages(*session, 0, 0, 0);
    ASSERT_EQ(settings.size(), 1u);
    EXPECT_EQ(settings[0]["w"], 22);

    // Unequal densities show that each side is scaled by its own axis: the width stays 32 at 96
    // while the height becomes 44 at 131.
    auto unequal = startedItem(sim::ScreenConfig{240, 320, 96, 131});
    const auto tall = drawnImages(*unequal, 3, 0, 0);
    ASSERT_EQ(tall.size(), 1u);
    EXPECT_EQ(tall[0]["w"], 32);
    EXPECT_EQ(tall[0]["h"], 44);
}

// A 32 x 32 file, left half magenta and right half blue, copied at density 131 over the built-in
// picture that the start drew in mode 3's cell (x = 24 + 2 x 40 + (40 - 32) / 2).
TEST(CopyRectangle, MagentaIsTransparentAndNothingIsStretched) {
    auto session = startedItem(sim::ScreenConfig{240, 320, 131, 131});
    sim::Picture picture = display_test::solidPicture(32, 32, 0x0000FF);
    for (int32_t y = 0; y < 32; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // Opaque magenta, so the pixel's alpha cannot be what makes it transparent.
            picture.pixels[static_cast<size_t>(y * 32 + x)] = 0xFFFF00FFu;
        }
    }
    ASSERT_TRUE(writeIcon(*session, u"3.png", sim::encodePng(picture)));
    const auto& screen = session->phone().screenDrawing.screen();
    const Rect item = session->host().itemScreenRect();
    // 108 is the x worked out above, 24 + 80 + 4, and 36 is the top passed to the draw below. Both
    // are moved by the item's place on the screen, because pixels are read in screen coordinates.
    const int32_t left = item.left + 108;
    const int32_t top = item.top + 36;
    const Point keyed{left + 5, top + 5};
    // These points lie inside the 44 x 44 copy rectangle but outside the 32 x 32 picture, where a
    // stretched copy would leave colour.
    const Point beyond[] = {{left + 33, top + 10}, {left + 10, top + 33}, {left + 40, top + 40}};
    // The old pixels have to be read before the draw, as they are what the magenta half and the
    // uncovered strip must still show afterwards.
    const uint32_t keyedBefore = screen.pixel(keyed.x, keyed.y);
    std::vector<uint32_t> beyondBefore;
    for (const Point& point : beyond) {
        beyondBefore.push_back(screen.pixel(point.x, point.y));
    }

    const auto images = drawnImages(*session, 3, 0, 36);
    ASSERT_EQ(images.size(), 1u);
    // The pixel checks are only meaningful if the picture landed at the assumed place, so a wrong
    // position or width ends the test here.
    ASSERT_EQ(images[0]["x"], 108);
    ASSERT_EQ(images[0]["w"], 44);
    // Column 16 is the first blue one. Stretched to 44 pixels, the magenta half would reach to
    // column 22 and cover this point.
    EXPECT_EQ(screen.pixel(left + 16, top), 0x0000FFu);
    EXPECT_EQ(screen.pixel(left + 31, top + 31), 0x0000FFu);
    EXPECT_EQ(screen.pixel(keyed.x, keyed.y), keyedBefore) << "magenta is drawn";
    for (size_t i = 0; i < std::size(beyond); ++i) {
        EXPECT_EQ(screen.pixel(beyond[i].x, beyond[i].y), beyondBefore[i])
            << "drawn beyond the picture at " << beyond[i].x - left << ", " << beyond[i].y - top;
    }
}

// A paint right of the settings column draws the built-in settings or lock picture where the one
// the phone document chooses reaches it, as any other paint does.
TEST(SettingsPicture, RightOfTheColumnTheChosenBuiltInOneIsDrawnWhereItReaches) {
    struct Row {
        const char* name;
        const char* switchOption;
        int32_t widened;
        const char* drawn;
    };
    const Row rows[] = {
        {"the wide lock chosen", "SwitchOption : 10", pictures::lockSmall, "res:147"},
        {"the wide lock not chosen", "SwitchOption : 1", pictures::lockSmall, "0 images"},
        {"the wide settings chosen", "SwitchOption : 1", pictures::settingsSmall, "res:145"},
        {"the wide settings not chosen", "SwitchOption : 10", pictures::settingsSmall, "0 images"},
        {"both narrow", "SwitchOption : 10", pictures::none, "0 images"},
    };
    for (const Row& row : rows) {
        auto session = startedItem(smallScreen, {"DefaultMode : 3", row.switchOption});
        RecordingPlatform platform(session->phone());
        platform.recorded().widenedResource = row.widened;
        ItemState& state = session->state();
        IconBar bar(platform, state);
        const Rect timePlace{180, 0, 240, 20};
        session->phone().windowManager.invalidate(state.itemWindow, &timePlace, false);
        {
            const IconBar::PaintListing listing(bar);
            drawOnce(platform, bar, state, 0, 0);
        }
        const auto paints = session->events("paint");
        ASSERT_FALSE(paints.empty());
        EXPECT_EQ(paints.back()["clip"], nlohmann::json({180, 0, 240, 20})) << row.name;
        EXPECT_EQ(sourceOf(opsOfKind(paints.back()["ops"], "image")), row.drawn) << row.name;
        EXPECT_EQ(session->phone().deviceImages.liveCount(), 0u) << row.name;
    }
}

TEST(Draw, ReleasesEveryPictureAndRereadsEveryCall) {
    auto session = startedItem(smallScreen);
    // The first draw finds no file and uses the resource. The file written next shows in the
    // following draw of the same bar, so the earlier result was not kept.
    EXPECT_EQ(sourceOf(drawnImages(*session, 1, 0, 0)), "res:117");
    ASSERT_TRUE(writePngIcon(*session, u"1.png", 32, 32));
    EXPECT_EQ(sourceOf(drawnImages(*session, 1, 0, 0)), iconSource(u"1.png"));
    EXPECT_EQ(session->phone().deviceImages.liveCount(), 0u);
}

TEST(Listing, APaintOfTheIconRowListsTheIconFolderOnce) {
    auto session = startedItem(smallScreen);
    RecordingPlatform platform(session->phone());
    ItemState& state = session->state();
    auto bar = std::make_unique<IconBar>(platform, state);
    // The new bar has not been through the session's layout, so the cell start and mode count are
    // copied from the bar it stands in for.
    bar->cellsLeft = state.iconBar->cellsLeft;
    bar->modeCount = state.iconBar->modeCount;
    std::swap(state.iconBar, bar);
    ASSERT_TRUE(writePngIcon(*session, u"2.png", 32, 32));
    paintItem(platform, state);
    // The session's own bar goes back before the test ends. The session outlives the platform
    // declared after it, so its state must not be left owning a bar built on that platform.
    std::swap(state.iconBar, bar);
    const std::string iconWildcard = sim::toUtf8(display_test::iconFolder) + "\\*";
    // Only listings of the icon folder are counted, so a look at another folder during the paint
    // would not disturb the result. The six pictures are the settings picture and the five modes.
    EXPECT_EQ(std::count(platform.counted().listings.begin(), platform.counted().listings.end(),
                         iconWildcard),
              1)
        << "a measure and six pictures";
    // Finding 2.png among the requests shows that the paint really went through the recording bar
    // and used what the single listing found.
    EXPECT_NE(std::find(platform.recorded().asked.begin(), platform.recorded().asked.end(),
                        iconPath("2.png")),
              platform.recorded().asked.end());
}

} // namespace
} // namespace kavri
