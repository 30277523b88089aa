#include "app/Wiring.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "frame/AppGlobals.h"
#include "library/FileCopy1.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/MapView.h"
#include "platform/WindowMessage.h"
#include "platform/media/VideoSurface.h"
#include "player/Playback.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"

namespace kestrova::app {

namespace {

// Starts the map page's browser once the picture surface has painted a frame: the browser's
// start takes the message loop for a while, and the first picture is on screen before it. A
// surface that paints no frame leaves it to the map view's own start timer.
class BrowserAfterFirstPicture final : public QObject {
public:
    using QObject::QObject;
    // Watches the player's picture surfaces from now on.
    void Watch(TPlayControl& player) {
        if (started_) return;
        player_ = &player;
        for (auto* surface : player.findChildren<kestrova::media::VideoSurface*>()) {
            if (watched_.contains(surface)) continue;
            watched_.append(surface);
            surface->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || player_ == nullptr || !player_->PictureShown())
            return false;
        for (const QPointer<QObject>& surface : watched_)
            if (surface != nullptr) surface->removeEventFilter(this);
        watched_.clear();
        started_ = true;
        // After this paint and the window's flush.
        QTimer::singleShot(0, MapControl, [] {
            if (MapControl != nullptr) MapControl->StartBrowser();
        });
        (void)watched;
        return false;
    }

private:
    QList<QPointer<QObject>> watched_;
    QPointer<TPlayControl> player_;
    bool started_ = false;
};

// Makes form a child that fills panel.
void Dock(QWidget& form, QFrame& panel) {
    // Qt::Widget drops the window flags, so the form loses its own frame and title bar. setParent
    // also hides the widget, which is why show() must follow. The geometry is taken from the panel
    // once, here; a later resize of the panel is not followed by this function.
    form.setParent(&panel, Qt::Widget);
    form.setGeometry(panel.rect());
    form.show();
}

// What the player tells the main window.
void WirePlayer(TPlayControl& player, TMainForm* main) {
    if (main == nullptr) return;
    QObject::connect(&player, &TPlayControl::trackEnabledChanged, main,
                     [main](bool enabled) { main->ImageTrack->setEnabled(enabled); });
    QObject::connect(&player, &TPlayControl::playHintChanged, main,
                     [main](const QString& hint) { main->ImagePlay->setToolTip(hint); });
    QObject::connect(&player, &TPlayControl::trackPositionChanged, main, &TMainForm::SetTrackPos);
    QObject::connect(&player, &TPlayControl::trackScaleChanged, main, &TMainForm::SetTrackScale);
    QObject::connect(&player, &TPlayControl::timeTextChanged, main->LabelPlayTime,
                     &QLabel::setText);
    QObject::connect(&player, &TPlayControl::volumePositionChanged, main, &TMainForm::SetVolumePos);
    player.SetTrackPosReader([main] { return main->GetTrackPos(); });
    main->SetPlayback(&player.Media());
    QObject::connect(&player.Media(), &kestrova::player::Playback::rateChanged, main,
                     [main](float) { main->UpdateSpeedButtons(); });
    // Before every load the position timer stops and the graph is emptied; a finished load
    // starts the timer afresh and is drawn.
    QObject::connect(&player, &TPlayControl::recordingOpening, main, &TMainForm::RecordingOpening);
    QObject::connect(&player, &TPlayControl::telemetryLoaded, main, &TMainForm::TelemetryLoaded);
}

// What the list asks of the main window and the player.
void WireList(TListControl& list, TMainForm* main, TPlayControl* player) {
    if (main != nullptr) {
        QObject::connect(&list, &TListControl::pathTextChanged, main,
                         [main](const QString& text) { main->EditPath->setText(text); });
        QObject::connect(&list, &TListControl::pathHintChanged, main, [main](const QString& hint) {
            // A folder name is plain text: escaped inside a rich-text tooltip, it shows as it is.
            main->EditPath->setToolTip(QStringLiteral("<qt>") + hint.toHtmlEscaped());
        });
        QObject::connect(&list, &TListControl::folderChangeEnabledChanged, main,
                         [main](bool enabled) {
                             main->EditPath->setReadOnly(!enabled);
                             main->ImageFolderSel->setEnabled(enabled);
                         });
        QObject::connect(&list, &TListControl::playControlsEnabledChanged, main,
                         &TMainForm::EnablePlayControls);
        QObject::connect(&list, &TListControl::gpsTraceStopRequested, main,
                         &TMainForm::StopGpsTrace);
        QObject::connect(&list, &TListControl::graphClearRequested, main,
                         &TMainForm::ClearGraphView);
        QObject::connect(&list, &TListControl::snapshotLockPosted, main,
                         [main](std::uintptr_t wParam) {
                             platform::PostMessage(main, WM_SNAPSHOT_LOCK, wParam, 0);
                         });
    }
    if (player != nullptr) {
        QObject::connect(&list, &TListControl::playFileRequested, player,
                         [&list, player](const QString& path, const std::string& nativePath,
                                         const QString& lengthText) {
                             using Answer = TListControl::PlayAnswer;
                             switch (player->OpenRecording(path, nativePath, lengthText)) {
                                 case kestrova::player::OpenResult::Opened:
                                     list.AnswerPlayFile(Answer::Opened);
                                     break;
                                 case kestrova::player::OpenResult::NotOpened:
                                     list.AnswerPlayFile(Answer::NotOpened);
                                     break;
                                 case kestrova::player::OpenResult::Declined:
                                     list.AnswerPlayFile(Answer::Declined);
                                     break;
                             }
                         });
        QObject::connect(&list, &TListControl::playerStopRequested, player,
                         [player] { player->ImageStopClick(); });
        QObject::connect(&list, &TListControl::dummyMediaRequested, player,
                         [player] { player->PrepareDummyMedia(); });
        QObject::connect(&list, &TListControl::stoppedOnceCleared, player,
                         &TPlayControl::ClearStoppedOnce);
        QObject::connect(&list, &TListControl::videoRepaintPosted, player,
                         [player](std::uintptr_t wParam) {
                             platform::PostMessage(player, WM_VIDEO_REPAINT, wParam, 0);
                         });
    }
}

// The second video window: the player's view icons are off while it shows, and the list then
// stays enabled while it opens a row.
void WireSecondWindow(TMainForm& main, TPlayControl* player) {
    if (player != nullptr) {
        QObject::connect(
            player, &TPlayControl::viewButtonsEnabledChanged, &main, [&main](bool enabled) {
                for (kestrova::mainwindow::SkinImage* icon :
                     {main.ImageTime, main.Image4Screen, main.ImageZoom0, main.ImageZoom1,
                      main.ImageZoom2, main.ImageZoom3, main.ImageZoom4})
                    icon->setEnabled(enabled);
                if (ListControl != nullptr) ListControl->SecondWindowShowing = !enabled;
                if (enabled) main.SecondWindowClosed();
            });
    }
}

}  // namespace

void SetStillImageFileChooser(StillImageFileChooser chooser) {
    TMainForm::SetStillImageFileChooser(std::move(chooser));
}

void WireForms() {
    if (MainForm != nullptr) {
        WireSecondWindow(*MainForm, PlayControl);
        // No recording is open yet.
        MainForm->EnablePlayControls(false);
    }
    if (PlayControl != nullptr && MapControl != nullptr) {
        // The map page's browser starts once the first recording is cued and its picture is on
        // screen.
        auto* starter = new BrowserAfterFirstPicture(MapControl);
        QObject::connect(PlayControl, &TPlayControl::trackEnabledChanged, starter,
                         [starter](bool enabled) {
                             if (enabled && PlayControl != nullptr) starter->Watch(*PlayControl);
                         });
    }
    if (PlayControl != nullptr) {
        WirePlayer(*PlayControl, MainForm);
        if (MainForm != nullptr) {
            Dock(*PlayControl, *MainForm->PanelVideo);
            // The player's black covers its panel: with the panel opaque, a new frame does
            // not paint the skin under it again.
            MainForm->PanelVideo->setAutoFillBackground(true);
        }
        PlayControl->FormCreate(MainForm != nullptr ? MainForm->CameraLayout : 2);
    }
    if (NitijiSiteiDlg != nullptr && MainForm != nullptr) {
        QObject::connect(NitijiSiteiDlg, &TNitijiSiteiDlg::reportIconEnabledChanged,
                         MainForm->Image2Screen, &QWidget::setEnabled);
    }
    if (CopyFileForm1 != nullptr && MainForm != nullptr) {
        QObject::connect(CopyFileForm1, &TCopyFileForm1::copyIconEnabledChanged, MainForm->ImageDL,
                         &QWidget::setEnabled);
    }
    if (ListControl != nullptr) {
        WireList(*ListControl, MainForm, PlayControl);
        if (MainForm != nullptr) {
            Dock(*ListControl, *MainForm->PanelList);
            MainForm->EditPath->setText(ListControl->dataFolder);
        }
        ListControl->AdjustLayout();
        if (NitijiSiteiDlg != nullptr) NitijiSiteiDlg->SetRecordingRows(ListControl);
    }
}

}  // namespace kestrova::app
