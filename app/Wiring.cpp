#include "app/Wiring.h"

#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/DriveCheck.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "library/FileCopy1.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/PassChange.h"
#include "platform/IniFile.h"
#include "platform/WindowMessage.h"
#include "player/CameraViews.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"

namespace platform = kestrova::platform;

namespace {

StillImageFileChooser& FileChooserSlot() {
    static StillImageFileChooser chooser;
    return chooser;
}

QString ChooseStillImageFile(const QString& title, const QString& name) {
    if (FileChooserSlot()) return FileChooserSlot()(title, name);
    return QFileDialog::getSaveFileName(nullptr, title, name, QStringLiteral("jpg (*.jpg)"));
}

void ShowNumbered(int number) {
    if (SDDlg != nullptr) SDDlg->ShowMsg(number);
}

QString StillImageName() {
    QString name;
    if (ListControl != nullptr) ListControl->GetScreeshotFileName(name);
    return name;
}

bool DriveReady() { return IsDriveReady(AppDriveRoot); }
bool RowSelected() { return ListControl != nullptr && ListControl->SelectedRow() >= 0; }

void FocusList() {
    if (ListControl != nullptr) ListControl->ListView1->setFocus();
}

void SetPlayHint(const QString& hint) {
    if (MainForm != nullptr) MainForm->ImagePlay->setToolTip(hint);
}

// The picture is repainted 100 ms later (the main window's one-shot repaint timer).
void RequestRepaint() {
    if (MainForm != nullptr) MainForm->Timer1->SetEnabled(true);
}

// "screen" of the settings file: 2 two cameras, anything else four (default 4).
int StoredScreen() {
    try {
        const platform::IniFile settings(AppPath + QStringLiteral("/Icon/view"));
        return settings.readInteger("SYSTEM", "screen", 4);
    } catch (const std::exception& e) {
        LogErrorLine(e.what());
        return 4;
    }
}

void ShowChannel(int mode) {
    if (PlayControl != nullptr) PlayControl->ShowChanel(mode);
}

void ShowDialog(QWidget* dialog) {
    if (dialog == nullptr) return;
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// Makes form a child that fills panel.
void Dock(QWidget& form, QFrame& panel) {
    form.setParent(&panel, Qt::Widget);
    form.setGeometry(panel.rect());
    form.show();
}

void SwitchTwoFour(TMainForm& main) {
    const bool twoShown = StoredScreen() == 2;
    main.LabelIcon[1]->setText(twoShown ? QStringLiteral("２画面表示")
                                        : QStringLiteral("４画面表示"));
    ShowChannel(twoShown ? ScreenModeFourCameras : ScreenModeTwoCameras);
    main.CameraLayout = twoShown ? 2 : 1;
    main.ImageZoom3->setEnabled(twoShown);
    main.ImageZoom4->setEnabled(twoShown);
    main.SaveSettings();
    RequestRepaint();
}

void WireMainWindowControls(TMainForm& main) {
    const auto onClick = [](SkinImage* image, const char* where, std::function<void()> action) {
        image->OnClick = [where, action = std::move(action)](SkinImage&) {
            Guarded(where, action);
        };
    };
    onClick(main.Image2Screen, "TMainForm::Image2ScreenClick", [] { ShowDialog(NitijiSiteiDlg); });
    onClick(main.Image4Screen, "TMainForm::Image4ScreenClick", [&main] {
        if (RowSelected()) SwitchTwoFour(main);
    });
    // Still image: not while playing at normal speed; saved where the user chooses.
    onClick(main.ImageScreenShot, "TMainForm::ImageScreenShotClick", [] {
        if (PlayState == 2 || !RowSelected() || PlayControl == nullptr) return;
        QString path = ChooseStillImageFile(QStringLiteral("静止画ファイル保存"), StillImageName());
        if (path.isEmpty()) return;
        if (!path.endsWith(QStringLiteral(".jpg"), Qt::CaseInsensitive))
            path += QStringLiteral(".jpg");
        ShowNumbered(PlayControl->SaveBMP(path, false) ? 2 : 3);
    });
    onClick(main.ImagePrint, "TMainForm::ImagePrintClick", [] {
        if (!DriveReady() || !RowSelected() || PlayControl == nullptr) return;
        if (!PlayControl->SaveBMP(StillImageName(), true)) ShowNumbered(5);
    });
    onClick(main.ImageTime, "TMainForm::ImageTimeClick", [] {
        if (DriveReady()) ShowDialog(TimeSet);
    });
    // Copy (and convert): the copy-mode dialog, modeless; nothing while a job runs.
    onClick(main.ImageDL, "TMainForm::ImageDLClick", [] {
        if (!DriveReady() || CopyFileForm1 == nullptr || LongJobRunning()) return;
        CopyFileForm1->show();
        CopyFileForm1->raise();
        CopyFileForm1->activateWindow();
    });
    onClick(main.ImageFolderSel, "TMainForm::ImageFolderSelClick", [] {
        if (DriveReady() && ListControl != nullptr) ListControl->ImageFolderClick();
    });
    QObject::connect(main.EditPath, &QLineEdit::textChanged, &main, [](const QString& text) {
        Guarded("TMainForm::EditPathChange", [&text] {
            if (ListControl != nullptr) ListControl->Edit2Change(text);
        });
    });

    onClick(main.ImageComaPre, "TMainForm::ImageComaPreClick", [] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImageComaPreClick();
        SetPlayHint(QStringLiteral("再生"));
    });
    onClick(main.ImagePlay, "TMainForm::ImagePlayClick", [] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImagePlayClick();
        SetPlayHint(PlayControl->NotPlaying ? QStringLiteral("再生") : QStringLiteral("一時停止"));
    });
    onClick(main.ImageComaNext, "TMainForm::ImageComaNextClick", [] {
        if (!DriveReady() || PlayControl == nullptr) return;
        FocusList();
        PlayControl->ImageComaNextClick();
        SetPlayHint(QStringLiteral("再生"));
    });
    // Stop works with the drive gone as well.
    onClick(main.ImageStop, "TMainForm::ImageStopClick", [] {
        if (PlayControl != nullptr) PlayControl->ImageStopClick();
    });
    onClick(main.ImageSpeedDown, "TMainForm::ImageSpeedDownClick", [] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedDownClick();
    });
    onClick(main.ImageSpeedNone, "TMainForm::ImageSpeedNoneClick", [] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedNoneClick();
    });
    onClick(main.ImageSpeedUp, "TMainForm::ImageSpeedUpClick", [] {
        if (DriveReady() && RowSelected() && PlayControl != nullptr)
            PlayControl->ImageSpeedUpClick();
    });

    const auto zoom = [&main](int mode, bool bottom) {
        return [&main, mode, bottom] {
            if (!RowSelected()) return;
            if (bottom && main.CameraLayout == 1) return;
            ShowChannel(mode);
            RequestRepaint();
        };
    };
    onClick(main.ImageZoom1, "TMainForm::ImageZoom1Click", zoom(ScreenModeTopLeft, false));
    onClick(main.ImageZoom2, "TMainForm::ImageZoom2Click", zoom(ScreenModeTopRight, false));
    onClick(main.ImageZoom3, "TMainForm::ImageZoom3Click", zoom(ScreenModeBottomLeft, true));
    onClick(main.ImageZoom4, "TMainForm::ImageZoom4Click", zoom(ScreenModeBottomRight, true));
    onClick(main.ImageZoom0, "TMainForm::ImageZoom0Click", [] {
        if (!RowSelected()) return;
        ShowChannel(StoredScreen() == 2 ? ScreenModeTwoCameras : ScreenModeFourCameras);
    });

    // The one-shot repaint: the player draws its current frame again.
    main.Timer1->SetOnTimer([&main] {
        main.Timer1->SetEnabled(false);
        if (PlayControl != nullptr) platform::PostMessage(PlayControl, WM_VIDEO_REPAINT, 0, 0);
    });
}

// What the player tells the main window. The graph view and the position timer join here as
// they are built.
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
    player.TrackPosReader = [main] { return main->GetTrackPos(); };
    QObject::connect(&player, &TPlayControl::playRateChanged, main, &TMainForm::UpdateSpeedButtons);
    // Before every load the graph is emptied; the finished load is drawn.
    QObject::connect(&player, &TPlayControl::recordingOpening, main, &TMainForm::ClearGraphView);
    if (GraphControl != nullptr) {
        QObject::connect(&player, &TPlayControl::telemetryLoaded, GraphControl,
                         &TGraphControl::SetGraphData);
    }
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
        QObject::connect(&list, &TListControl::graphClearRequested, main,
                         &TMainForm::ClearGraphView);
        QObject::connect(&list, &TListControl::snapshotLockPosted, main,
                         [main](std::uintptr_t wParam) {
                             platform::PostMessage(main, WM_SNAPSHOT_LOCK, wParam, 0);
                         });
    }
    if (player != nullptr) {
        QObject::connect(&list, &TListControl::playFileRequested, player,
                         [player](const QString& path, const std::string& nativePath) {
                             player->PlayFile(path, nativePath);
                         });
        QObject::connect(&list, &TListControl::playerStopRequested, player,
                         [player] { player->ImageStopClick(); });
        QObject::connect(&list, &TListControl::dummyMediaRequested, player,
                         [player] { player->PrepareDummyMedia(); });
        QObject::connect(&list, &TListControl::stoppedOnceCleared, player,
                         [player] { player->StoppedOnce = false; });
        QObject::connect(&list, &TListControl::videoRepaintPosted, player,
                         [player](std::uintptr_t wParam) {
                             platform::PostMessage(player, WM_VIDEO_REPAINT, wParam, 0);
                         });
    }
}

// The password icon shows the password-change dialog (modeless) while the drive is there.
void WirePasswordChange(TMainForm& main) {
    main.ImagePassword->OnClick = [](SkinImage&) {
        Guarded("TMainForm::ImagePasswordClick", [] {
            if (!DriveReady() || PWChange == nullptr) return;
            PWChange->show();
            PWChange->raise();
            PWChange->activateWindow();
        });
    };
}

// The second video window: the player's view icons while it shows, and the play and stop
// buttons, which tell it after the player has handled them.
void WireSecondWindow(TMainForm& main, TPlayControl* player) {
    if (player != nullptr) {
        QObject::connect(
            player, &TPlayControl::viewButtonsEnabledChanged, &main, [&main](bool enabled) {
                for (SkinImage* icon :
                     {main.ImageTime, main.Image4Screen, main.ImageZoom0, main.ImageZoom1,
                      main.ImageZoom2, main.ImageZoom3, main.ImageZoom4})
                    icon->setEnabled(enabled);
            });
    }
    const auto thenPost = [](SkinImage* button, unsigned message) {
        button->OnClick = [handled = std::move(button->OnClick), message](SkinImage& image) {
            if (handled) handled(image);
            if (Form1 != nullptr && Form1->isVisible()) platform::PostMessage(Form1, message, 1, 0);
        };
    };
    thenPost(main.ImagePlay, WM_ENLARGED_PLAY);
    thenPost(main.ImageStop, WM_ENLARGED_STOP);
}

}  // namespace

void SetStillImageFileChooser(StillImageFileChooser chooser) {
    FileChooserSlot() = std::move(chooser);
}

void WireForms() {
    if (MainForm != nullptr) {
        WireMainWindowControls(*MainForm);
        WirePasswordChange(*MainForm);
        WireSecondWindow(*MainForm, PlayControl);
        // No recording is open yet.
        MainForm->EnablePlayControls(false);
    }
    if (PlayControl != nullptr) {
        WirePlayer(*PlayControl, MainForm);
        if (MainForm != nullptr) Dock(*PlayControl, *MainForm->PanelVideo);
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
