// The forms joined as start-up joins them: the player and the list docked into the main window,
// the list's first recording opened cued at start, and the main window's buttons reaching the
// player and the list.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QTableView>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "app/Wiring.h"
#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Passinput.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/MapView.h"
#include "mainwindow/PassChange.h"
#include "mainwindow/Skin.h"
#include "platform/LineChartView.h"
#include "platform/media/VideoSurface.h"
#include "platform/web/MapBrowser.h"
#include "player/CameraViews.h"
#include "player/DoubleClick.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/PlayerFixture.h"
#include "tools/asfbuild/AsfBuilder.h"

using namespace kestrova::player;
using kestrova::frame::MainFormWindow;
using kestrova::library::RecordingModel;
using kestrova::mainwindow::SkinImage;

namespace kestrova::test {
namespace {

class WiringTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        const QString data = volumes.root + QStringLiteral("/DATA");
        ASSERT_TRUE(QDir().mkpath(data));
        first = data + QStringLiteral("/20230501_073000.asf");
        second = data + QStringLiteral("/20230501_073100.asf");
        ASSERT_TRUE(QFile::copy(Path(TestRecordings().plain), first));
        ASSERT_TRUE(QFile::copy(Path(TestRecordings().shortA), second));
        kestrova::mainwindow::SetSkinPictureSource([](const QString&) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::darkGray);
            return picture;
        });
        TMainForm::SetWorkAreaSource([] { return QRect(0, 0, 1920, 1080); });
        TMainForm::SetPauser([](int) {});
        PasswordOK = false;
        main = std::make_unique<TMainForm>();
        MainForm = main.get();
        MakePlayer(false);
        PlayControl = player.get();
        listForm = std::make_unique<TListControl>(nullptr);
        graph = std::make_unique<TGraphControl>(nullptr);
        GraphControl = graph.get();
        if (WithMap()) {
            map = std::make_unique<TMapControl>();
            MapControl = map.get();
        }
        kestrova::app::WireForms();
    }
    void TearDown() override {
        map.reset();
        kestrova::app::SetStillImageFileChooser(nullptr);
        graph.reset();
        listForm.reset();
        if (player) player->setParent(nullptr);
        PlayControl = nullptr;
        PlayerTest::TearDown();
        main.reset();
        MainForm = nullptr;
        PasswordOK = false;
        TMainForm::SetWorkAreaSource(nullptr);
        TMainForm::SetPauser(nullptr);
        kestrova::mainwindow::SetSkinPictureSource(nullptr);
        App().DestroyForms();
    }
    // Waits for the list's scan and the opening of its first row.
    bool OpenedFirstRow() {
        PasswordOK = true;
        return RunUntil([this] {
            QImage shown;
            return listForm->SelectedRow() == 0 && player->Media().FileLoaded &&
                   player->Media().MediaPrepared &&
                   player->Media().WindowlessControl->GetCurrentImage(shown) == media::S_OK;
        });
    }
    static void Click(kestrova::mainwindow::SkinImage* image) { image->OnClick(*image); }
    // Whether the forms include the map view.
    [[nodiscard]] virtual bool WithMap() const { return false; }

    std::unique_ptr<TMainForm> main;
    std::unique_ptr<TMapControl> map;
    std::unique_ptr<TListControl> listForm;
    std::unique_ptr<TGraphControl> graph;
    QString first;
    QString second;
};

TEST_F(WiringTest, PlayerAndListAreDockedIntoTheirPanels) {
    EXPECT_EQ(player->parentWidget(), main->PanelVideo);
    EXPECT_EQ(player->geometry(), main->PanelVideo->rect());
    EXPECT_EQ(listForm->parentWidget(), main->PanelList);
    EXPECT_EQ(listForm->geometry(), main->PanelList->rect());
    EXPECT_EQ(player->ViewSize(), main->PanelVideo->size());
    // The data folder is in the path box; nothing is open, so the transport is disabled.
    EXPECT_EQ(main->EditPath->text(), volumes.root + QStringLiteral("/DATA"));
    EXPECT_FALSE(main->ImagePlay->isEnabled());
    EXPECT_FALSE(main->ImageZoom1->isEnabled());
    ASSERT_EQ(ListControl, listForm.get());
}

TEST_F(WiringTest, TheGraphShowsTheLoadedTelemetryAndIsClearedByListAndPlayer) {
    EXPECT_EQ(graph->parentWidget(), main->PanelGraph);
    EXPECT_EQ(graph->size(), main->PanelGraph->size());
    // The first recording with a drive's telemetry: a GPS fix a second, ten G samples a second.
    {
        namespace ab = kestrova::asfbuild;
        ab::CompositeOptions options;
        options.durationMs = 3000;
        options.width = 320;
        options.height = 240;
        options.keyInterval = 15;
        ab::RecordingPlan plan;
        plan.durationMs = options.durationMs;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = ab::encodeCompositeH264(options);
        ab::DriveOptions drive;
        drive.durationMs = options.durationMs;
        plan.telemetry = ab::driveTelemetry(drive);
        ASSERT_TRUE(ab::writeFile(first.toStdString(), ab::buildRecording(plan).bytes));
    }
    // Left from an earlier recording.
    main->LastGpsTime = 5000;
    main->LastPosMs = 5000;
    ASSERT_TRUE(OpenedFirstRow());
    // The load's answer reaches the graph: one point per G sample and per GPS speed.
    kestrova::platform::LineChart& chart = graph->ChartSD->Model();
    ASSERT_TRUE(RunUntil([&chart] { return chart.Series(TGraphControl::SeriesGZ).Count() > 0; }));
    // The position timer starts afresh for this recording.
    EXPECT_TRUE(main->TimerGps->Enabled());
    EXPECT_EQ(main->LastGpsTime, -1);
    EXPECT_EQ(main->LastPosMs, -1);
    const TAsfFileInfo& info = *player->Media().FileInfo;
    int speeds = 0;
    for (const auto& gps : *info.GpsInfoList) speeds += gps->Speed.empty() ? 0 : 1;
    EXPECT_EQ(chart.Series(TGraphControl::SeriesGZ).Count(),
              static_cast<std::size_t>(info.GSensorInfoList->Count()));
    EXPECT_EQ(chart.Series(TGraphControl::SeriesSpeed).Count(), static_cast<std::size_t>(speeds));

    emit listForm->graphClearRequested();
    EXPECT_EQ(chart.Series(TGraphControl::SeriesGZ).Count(), 0u);
    graph->SetGraphData(player->Media().FileInfo.get());
    ASSERT_GT(chart.Series(TGraphControl::SeriesGZ).Count(), 0u);
    emit player->recordingOpening();
    EXPECT_EQ(chart.Series(TGraphControl::SeriesGZ).Count(), 0u);
    EXPECT_FALSE(main->TimerGps->Enabled());
}

// A telemetry load that fails: the position timer stays off and the recording
// plays all the same.
TEST_F(WiringTest, AFailedTelemetryLoadLeavesThePositionTimerOffAndTheRecordingPlays) {
    // The reader's failure code for a recording it cannot read.
    player->Media().Loader =
        std::make_unique<TDataLoad>([](const QString&, TAsfFileInfo&) { return 3; });
    ASSERT_TRUE(OpenedFirstRow());
    ASSERT_TRUE(RunUntil([this] { return !player->Media().Loader->Busy(); }));
    RunUntil([] { return false; }, 100);
    EXPECT_FALSE(main->TimerGps->Enabled());
    EXPECT_EQ(graph->ChartSD->Model().Series(TGraphControl::SeriesGZ).Count(), 0u);
    Click(main->ImagePlay);
    EXPECT_EQ(PlayState, 2);
    EXPECT_FALSE(main->TimerGps->Enabled());
}

// The player goes while its loader still reads: the loader's end waits for the read, and its
// answer reaches neither the graph view nor the position timer.
TEST_F(WiringTest, DestroyingThePlayerDuringALoadNeitherHangsNorReachesTheViews) {
    std::atomic<bool> reading{false};
    player->Media().Loader =
        std::make_unique<TDataLoad>([&reading](const QString&, TAsfFileInfo& info) {
            reading = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(800));
            auto sample = std::make_unique<TGSensorInfo>();
            sample->GZ = 0.3F;
            info.AddGSensorInfo(std::move(sample));
            return 0;
        });
    PasswordOK = true;
    ASSERT_TRUE(RunUntil([&reading] { return reading.load(); }));
    player.reset();
    EXPECT_EQ(PlayControl, nullptr);
    RunUntil([] { return false; }, 1200);
    EXPECT_EQ(graph->ChartSD->Model().Series(TGraphControl::SeriesGZ).Count(), 0u);
    EXPECT_FALSE(main->TimerGps->Enabled());
}

TEST_F(WiringTest, TheLoadStartsThePositionTimerAndOpeningOrTheListStopsIt) {
    ASSERT_TRUE(OpenedFirstRow());
    ASSERT_TRUE(RunUntil([this] { return main->TimerGps->Enabled(); }));
    emit player->recordingOpening();
    EXPECT_FALSE(main->TimerGps->Enabled());
    main->TimerGps->SetEnabled(true);
    emit listForm->gpsTraceStopRequested();
    EXPECT_FALSE(main->TimerGps->Enabled());
}

TEST_F(WiringTest, FirstRowOpensCuedAndNothingPlays) {
    ASSERT_TRUE(OpenedFirstRow());
    EXPECT_EQ(ListControl->currentPath, first);
    EXPECT_EQ(ListControl->SelectedRow(), 0);
    EXPECT_EQ(PlayState, 0);
    EXPECT_TRUE(player->Media().NotPlaying);
    EXPECT_TRUE(main->ImagePlay->isEnabled());
    EXPECT_TRUE(main->ImageZoom3->isEnabled());  // four cameras
    EXPECT_TRUE(main->ImageTrack->isEnabled());
}

TEST_F(WiringTest, TransportButtonsReachThePlayer) {
    ASSERT_TRUE(OpenedFirstRow());
    Click(main->ImagePlay);
    EXPECT_EQ(PlayState, 2);
    EXPECT_EQ(main->ImagePlay->toolTip(), QStringLiteral("一時停止"));
    Click(main->ImagePlay);
    EXPECT_EQ(PlayState, 1);
    EXPECT_EQ(main->ImagePlay->toolTip(), QStringLiteral("再生"));
    Click(main->ImageStop);
    EXPECT_EQ(PlayState, 0);
    Click(main->ImageSpeedUp);
    EXPECT_EQ(player->Media().PlayRate, 2.0F);
    EXPECT_EQ(main->LabelSpeed->text(), QStringLiteral("×2   "));
    Click(main->ImageSpeedNone);
    EXPECT_EQ(player->Media().PlayRate, 1.0F);
    EXPECT_EQ(main->LabelSpeed->text(), QStringLiteral("×1   "));
}

TEST_F(WiringTest, ThePasswordIconShowsThePasswordChangeDialog) {
    TPWChange dialog;
    PWChange = &dialog;
    Click(main->ImagePassword);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    dialog.hide();
    volumes.present = false;  // the drive is gone: nothing
    Click(main->ImagePassword);
    EXPECT_FALSE(dialog.isVisible());
}

// The second window follows the play and stop buttons, and the view icons follow it.
TEST_F(WiringTest, TheSecondWindowFollowsTheButtonsAndLocksTheViewIcons) {
    ASSERT_TRUE(OpenedFirstRow());
    TForm1 window;
    Form1 = &window;
    const auto viewIcons = [this] {
        std::vector<bool> enabled;
        for (kestrova::mainwindow::SkinImage* icon :
             {main->ImageTime, main->Image4Screen, main->ImageZoom0, main->ImageZoom1,
              main->ImageZoom2, main->ImageZoom3, main->ImageZoom4})
            enabled.push_back(icon->isEnabled());
        return enabled;
    };
    const std::vector<bool> before = viewIcons();
    ASSERT_EQ(before, std::vector<bool>(7, true));
    player->Panel9DblClick();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(viewIcons(), std::vector<bool>(7, false));
    const auto state = [&window] {
        QCoreApplication::sendPostedEvents(&window);
        media::FILTER_STATE s = media::State_Stopped;
        window.MediaControl->GetState(2000, &s);
        return s;
    };
    EXPECT_EQ(state(), media::State_Paused);
    Click(main->ImagePlay);
    EXPECT_EQ(state(), media::State_Running);
    Click(main->ImagePlay);
    EXPECT_EQ(state(), media::State_Paused);
    Click(main->ImageStop);
    EXPECT_EQ(state(), media::State_Stopped);
    media::REFERENCE_TIME position = -1;
    window.MediaSeeking->GetCurrentPosition(&position);
    EXPECT_EQ(position, 0);
    window.close();
    EXPECT_EQ(viewIcons(), before);
    Form1 = nullptr;
}

// The pause or stop while the second window showed left the still-image and print icons off;
// once it closes they follow the player again: on unless a recording plays.
TEST_F(WiringTest, TheStillImageIconsFollowThePlayerOnceTheSecondWindowCloses) {
    ASSERT_TRUE(OpenedFirstRow());
    // The player's lock messages go to the main window, as start-up names it.
    kestrova::frame::MainFormWindow = main.get();
    const std::unique_ptr<QWidget*, void (*)(QWidget**)> unname(&kestrova::frame::MainFormWindow,
                                                                [](QWidget** w) { *w = nullptr; });
    const struct {
        const char* name;
        std::vector<kestrova::mainwindow::SkinImage*> whileOpen;
        bool enabledAfter;
    } cases[] = {{"paused", {main->ImagePlay}, true},
                 {"stopped", {main->ImageStop}, true},
                 {"paused and played again", {main->ImagePlay, main->ImagePlay}, false}};
    const auto stillIcons = [this] {
        QCoreApplication::sendPostedEvents();
        return std::vector<bool>{main->ImageScreenShot->isEnabled(), main->ImagePrint->isEnabled()};
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TForm1 window;
        Form1 = &window;
        Click(main->ImagePlay);
        ASSERT_EQ(PlayState, 2);
        ASSERT_EQ(stillIcons(), std::vector<bool>(2, false));
        player->Panel9DblClick();
        ASSERT_TRUE(window.isVisible());
        for (kestrova::mainwindow::SkinImage* button : c.whileOpen) Click(button);
        EXPECT_EQ(stillIcons(), std::vector<bool>(2, false));
        window.close();
        EXPECT_EQ(stillIcons(), std::vector<bool>(2, c.enabledAfter));
        Form1 = nullptr;
        Click(main->ImageStop);
        ASSERT_EQ(stillIcons(), std::vector<bool>(2, true));
    }
}

TEST_F(WiringTest, ZoomButtonsChooseTheCameraView) {
    ASSERT_TRUE(OpenedFirstRow());
    const struct {
        const char* name;
        kestrova::mainwindow::SkinImage* TMainForm::*button;
        int mode;
    } cases[] = {{"zoom 1", &TMainForm::ImageZoom1, ScreenModeTopLeft},
                 {"zoom 2", &TMainForm::ImageZoom2, ScreenModeTopRight},
                 {"zoom 3", &TMainForm::ImageZoom3, ScreenModeBottomLeft},
                 {"zoom 4", &TMainForm::ImageZoom4, ScreenModeBottomRight},
                 {"all cameras", &TMainForm::ImageZoom0, ScreenModeFourCameras}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Click((*main).*c.button);
        EXPECT_EQ(ScreenMode, c.mode);
    }
    // The two/four icon: two cameras, the bottom zooms off and doing nothing, the choice stored.
    Click(main->Image4Screen);
    EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
    EXPECT_EQ(main->CameraLayout, 1);
    EXPECT_FALSE(main->ImageZoom3->isEnabled());
    Click(main->ImageZoom3);
    EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
    Click(main->ImageZoom0);
    EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
    Click(main->Image4Screen);
    EXPECT_EQ(ScreenMode, ScreenModeFourCameras);
    EXPECT_EQ(main->CameraLayout, 2);
}

TEST_F(WiringTest, NextRowThroughThePlayerWrapsRound) {
    ASSERT_TRUE(OpenedFirstRow());
    // With two rows the selection goes from 0 to 1 and then back to 0.
    ListControl->PlayNextFile();
    EXPECT_EQ(listForm->SelectedRow(), 1);
    EXPECT_EQ(ListControl->currentPath, second);
    ListControl->PlayNextFile();
    EXPECT_EQ(listForm->SelectedRow(), 0);
    EXPECT_EQ(ListControl->currentPath, first);
}

// The card pulled while the program runs: the player opens nothing (silently) and keeps the
// recording it shows, so the list stays on that recording's row whatever is chosen meanwhile, by
// a click, the next or previous row or the event-only view; with the card back, play plays the
// recording of the highlighted row and choosing a row opens it.
TEST_F(WiringTest, ARowChosenWhileTheCardIsAwayLeavesTheListOnTheRecordingShown) {
    const QString event = volumes.root + QStringLiteral("/DATA/20230501_073200_SAVE.asf");
    ASSERT_TRUE(QFile::copy(Path(TestRecordings().shortB), event));
    ASSERT_TRUE(OpenedFirstRow());
    ASSERT_EQ(listForm->Model->RowCount(), 3);
    // The builder's lengths: the first recording 2 s, the others 1 s.
    ASSERT_EQ(MediaDuration, 20000000);
    const auto shownRow = [this] {
        return std::pair{listForm->SelectedRow(), listForm->currentRow};
    };
    // No row but the one shown was opened: none carries the played mark (nor the shown one).
    const auto marks = [this] {
        std::vector<int> images;
        for (int r = 0; r < listForm->Model->RowCount(); ++r)
            images.push_back(listForm->Model->MarkImage(r));
        return images;
    };
    messages.clear();
    volumes.present = false;
    const struct {
        const char* name;
        std::function<void()> choose;
        std::pair<int, int> shown;
    } choices[] = {
        {"a click on the second row", [this] { listForm->SelectRow(1); }, {0, 0}},
        {"the next row", [] { ListControl->PlayNextFile(); }, {0, 0}},
        {"the previous row (the last)", [] { ListControl->PlayPrevFile(); }, {0, 0}},
        // Only the event recording is listed there: the recording shown has no row.
        {"the event-only view",
         [this] { listForm->ListView1ColumnClick(RecordingModel::ColumnEventMark); },
         {-1, -1}},
        {"all rows again",
         [this] { listForm->ListView1ColumnClick(RecordingModel::ColumnEventMark); },
         {0, 0}},
    };
    for (const auto& c : choices) {
        SCOPED_TRACE(c.name);
        c.choose();
        RunUntil([] { return false; }, 50);
        EXPECT_EQ(MediaDuration, 20000000);
        EXPECT_EQ(ListControl->currentPath, first);
        EXPECT_EQ(shownRow(), c.shown);
        EXPECT_EQ(marks(), std::vector<int>(listForm->Model->RowCount(), -1));
    }
    EXPECT_TRUE(messages.empty());

    volumes.present = true;
    Click(main->ImagePlay);
    EXPECT_EQ(PlayState, 2);
    EXPECT_EQ(MediaDuration, 20000000);
    EXPECT_EQ(shownRow(), std::pair(0, 0));
    Click(main->ImageStop);
    listForm->SelectRow(1);
    ASSERT_TRUE(RunUntil([] { return MediaDuration == 10000000; }));
    EXPECT_EQ(shownRow(), std::pair(1, 1));
    EXPECT_EQ(ListControl->currentPath, second);
    EXPECT_TRUE(messages.empty());
}

// A row whose recording does not open, with the card there: the player shows its message and
// holds its idle clip, and the list stays on the row chosen.
TEST_F(WiringTest, ARowThatDoesNotOpenStaysChosen) {
    const QString damaged = volumes.root + QStringLiteral("/DATA/20230501_073200.asf");
    ASSERT_TRUE(QFile::copy(Path(TestRecordings().notAsf), damaged));
    PasswordOK = true;
    ASSERT_TRUE(RunUntil([this] { return listForm->Model->RowCount() == 3; }));
    const auto rowOf = [this](const QString& path) {
        for (int r = 0; r < listForm->Model->RowCount(); ++r)
            if (listForm->Model->FullPath(r) == path) return r;
        return -1;
    };
    // The first recording open (the 2 s one).
    listForm->SelectRow(rowOf(first));
    ASSERT_TRUE(RunUntil([this] { return player->Media().FileLoaded; }));
    ASSERT_EQ(MediaDuration, 20000000);
    const int row = rowOf(damaged);
    ASSERT_GE(row, 0);
    messages.clear();
    listForm->SelectRow(row);
    RunUntil([] { return false; }, 50);
    EXPECT_FALSE(messages.empty());
    EXPECT_FALSE(player->Media().FileLoaded);
    EXPECT_EQ(MediaDuration, 0);
    EXPECT_EQ(listForm->SelectedRow(), row);
    EXPECT_EQ(listForm->currentRow, row);
    EXPECT_EQ(ListControl->currentPath, damaged);
}

TEST_F(WiringTest, ClosingTheMainWindowStopsThePlayersSpeedTimerAndClosesTheForms) {
    ASSERT_TRUE(OpenedFirstRow());
    main->show();
    Click(main->ImageSpeedUp);
    Click(main->ImagePlay);
    ASSERT_TRUE(player->SpeedTimerOn());
    EXPECT_TRUE(main->close());
    EXPECT_FALSE(player->SpeedTimerOn());
    EXPECT_FALSE(listForm->isVisible());
    EXPECT_FALSE(listForm->TimerInit->Enabled());
    EXPECT_FALSE(player->isVisible());
}

// A file name that is no valid text: the list shows it with a replacement character and the
// player opens it by the scan's own bytes.
TEST_F(WiringTest, ARecordingWhoseNameIsNoTextOpensFromTheList) {
    const std::string native =
        QFile::encodeName(volumes.root + QStringLiteral("/DATA")).toStdString() +
        "/20230501_0732\xff.asf";
    std::filesystem::copy_file(TestRecordings().shortB, native);
    ASSERT_TRUE(OpenedFirstRow());
    int row = -1;
    for (int r = 0; r < listForm->Model->RowCount(); ++r)
        if (listForm->Model->FullPath(r).contains(QChar(0xFFFD))) row = r;
    ASSERT_GE(row, 0);
    messages.clear();
    listForm->SelectRow(row);
    ASSERT_TRUE(
        RunUntil([&] { return ListControl->currentPath == listForm->Model->FullPath(row); }));
    EXPECT_TRUE(player->Media().FileLoaded);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WiringTest, PathBoxChangeScansTheNewFolder) {
    ASSERT_TRUE(OpenedFirstRow());
    const QString other = volumes.root + QStringLiteral("/other");
    // Folder and recording are complete before the path changes, because the change itself starts
    // the scan.
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(QFile::copy(Path(TestRecordings().shortB), other + "/20230502_080000.asf"));
    main->EditPath->setText(other);
    ASSERT_TRUE(RunUntil([this] { return listForm->SelectedRow() == 0; }));
    // One row and not three: the new folder's list replaces the old one.
    EXPECT_EQ(listForm->Model->RowCount(), 1);
    EXPECT_EQ(ListControl->currentPath, other + "/20230502_080000.asf");
}

TEST_F(WiringTest, StillImageIsSavedInTheViewsSizeWhereTheUserChooses) {
    ASSERT_TRUE(OpenedFirstRow());
    QString proposed;
    QString chosen;
    int asked = 0;
    kestrova::app::SetStillImageFileChooser([&](const QString& title, const QString& name) {
        ++asked;
        EXPECT_EQ(title, QStringLiteral("静止画ファイル保存"));
        proposed = name;
        return chosen;
    });
    // Sizes as identify reads them from the written file: the native 320 x 240, half high in
    // the two-camera view, one camera scaled up to the native size.
    const struct {
        const char* name;
        int mode;
        const char* size;
    } cases[] = {{"four cameras", ScreenModeFourCameras, "320x240"},
                 {"two cameras", ScreenModeTwoCameras, "320x120"},
                 {"bottom right enlarged", ScreenModeBottomRight, "320x240"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->ShowChanel(c.mode);
        chosen = dir.filePath(QStringLiteral("still-%1").arg(c.mode));  // no extension given
        messages.clear();
        Click(main->ImageScreenShot);
        EXPECT_TRUE(proposed.endsWith(QStringLiteral("_20230501_073000.jpg")))
            << proposed.toStdString();
        EXPECT_EQ(messages, std::vector<int>{2});
        const RunResult identify =
            run({"identify", "-format", "%wx%h %Q", (chosen + ".jpg").toStdString()});
        EXPECT_EQ(identify.exitCode, 0);
        EXPECT_EQ(identify.output, std::string(c.size) + " 100");
    }
    // A cancelled dialog saves nothing and says nothing; while playing the dialog never opens.
    chosen.clear();
    messages.clear();
    Click(main->ImageScreenShot);
    EXPECT_TRUE(messages.empty());
    const int before = asked;
    Click(main->ImagePlay);
    ASSERT_EQ(PlayState, 2);
    Click(main->ImageScreenShot);
    EXPECT_EQ(asked, before);
}

TEST_F(WiringTest, PrintAsksThePrinterWithTheStillImageName) {
    ASSERT_TRUE(OpenedFirstRow());
    // Stands in for the print dialog: it notes what the printer was set up with and returns false,
    // as a user who cancels would. The values are copied inside Ask because they are checked after
    // the click.
    struct Cancelling final : IStillPrinter {
        bool Ask(QPrinter& printer) override {
            title = printer.docName();
            landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
            return false;
        }
        QString title;
        bool landscape = false;
    } printer;
    SetStillPrinter(&printer);
    messages.clear();
    Click(main->ImagePrint);
    // The registered pointer refers to a local object, so it is withdrawn before the test ends.
    SetStillPrinter(nullptr);
    EXPECT_TRUE(printer.title.endsWith(QStringLiteral("_20230501_073000.jpg")))
        << printer.title.toStdString();
    EXPECT_TRUE(printer.landscape);
    EXPECT_TRUE(messages.empty());  // a cancelled print dialog is no failure
}

// The map view joined too, its browser a stand-in that notes when it is made.
class MapWiringTest : public WiringTest {
protected:
    void SetUp() override {
        TMapControl::SetBrowserFactory([this](QWidget*) {
            made = true;
            pictureBeforeBrowser = picturePainted;
            return std::make_unique<QuietBrowser>();
        });
        WiringTest::SetUp();
    }
    void TearDown() override {
        WiringTest::TearDown();
        TMapControl::SetBrowserFactory(nullptr);
    }
    [[nodiscard]] bool WithMap() const override { return true; }

    class QuietBrowser final : public platform::MapBrowser {
    public:
        QWidget* View() override { return nullptr; }
        void NavigateToFile(const QString&) override {}
        void ExecuteScript(const QString&) override {}
        QString DocumentTitle() const override { return {}; }
    };
    // Notes a paint of the picture surface that shows a frame.
    class PaintProbe final : public QObject {
    public:
        explicit PaintProbe(MapWiringTest& test) : test_(test) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint && PlayControl != nullptr &&
                PlayControl->Media().WindowlessControl &&
                PlayControl->Media().WindowlessControl->Frames()->Count() > 0)
                test_.picturePainted = true;
            return false;
        }

    private:
        MapWiringTest& test_;
    };

    bool made = false;
    bool picturePainted = false;
    bool pictureBeforeBrowser = false;
};

TEST_F(MapWiringTest, TheMapsBrowserStartsOnceTheFirstPictureIsPainted) {
    PaintProbe probe(*this);
    QObject::connect(player.get(), &TPlayControl::trackEnabledChanged, &probe, [&](bool enabled) {
        if (!enabled) return;
        for (auto* surface : player->findChildren<media::VideoSurface*>())
            surface->installEventFilter(&probe);
    });
    main->show();
    ASSERT_TRUE(OpenedFirstRow());
    ASSERT_TRUE(RunUntil([this] { return made; }, 10000));
    EXPECT_TRUE(pictureBeforeBrowser);
}

}  // namespace
}  // namespace kestrova::test

namespace kestrova::test {
namespace {

// Deleting the row being played, whatever the play state (playing, paused, speed play): the
// player stops, and the next row opens cued at its first frame; nothing plays.
struct PlayingRowCase {
    const char* what;
    bool pause;
    bool speedUp;
};

class DeletingThePlayingRow : public WiringTest,
                              public ::testing::WithParamInterface<PlayingRowCase> {};

TEST_P(DeletingThePlayingRow, LeavesTheNextOneCued) {
    const PlayingRowCase& c = GetParam();
    TSDDlg dialog;
    SDDlg = &dialog;
    TSDDlg::SetAnswerer([](int number, TSDDlg&) { return number == 12 ? 1 : 2; });
    ASSERT_TRUE(OpenedFirstRow());
    if (c.speedUp) Click(main->ImageSpeedUp);
    Click(main->ImagePlay);
    if (c.pause) Click(main->ImagePlay);
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(PlayState, c.speedUp || c.pause ? 1 : 2);
    listForm->Model->SetChecked(0, true);
    Click(main->ImageDel);
    RunUntil([] { return false; }, 500);
    TSDDlg::SetAnswerer(nullptr);
    SDDlg = nullptr;
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(ListControl->currentPath, second);
    EXPECT_EQ(listForm->SelectedRow(), 0);
    EXPECT_EQ(PlayState, 0);
    EXPECT_TRUE(player->Media().NotPlaying);
    EXPECT_FALSE(player->SpeedTimerOn());
    EXPECT_FALSE(player->PositionTimerOn());
}

INSTANTIATE_TEST_SUITE_P(InEveryPlayState, DeletingThePlayingRow,
                         ::testing::Values(PlayingRowCase{"playing", false, false},
                                           PlayingRowCase{"paused", true, false},
                                           PlayingRowCase{"speed play", false, true}),
                         [](const auto& info) {
                             return std::string(info.param.pause     ? "Paused"
                                                : info.param.speedUp ? "SpeedPlay"
                                                                     : "Playing");
                         });

}  // namespace
}  // namespace kestrova::test
