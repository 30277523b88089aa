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
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "mainwindow/Main.h"
#include "platform/IniFile.h"
#include "platform/WindowMessage.h"
#include "player/CameraViews.h"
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

// The recording list as the player asks for it. A child of the list form: it goes with the form
// and then leaves the player without a list.
class TListForPlayer final : public QObject, public IPlayerList {
public:
    explicit TListForPlayer(TListControl& list) : QObject(&list), list_(list) {}
    ~TListForPlayer() override {
        if (PlayControl != nullptr && PlayControl->List == this) PlayControl->List = nullptr;
    }
    TListForPlayer(const TListForPlayer&) = delete;
    TListForPlayer& operator=(const TListForPlayer&) = delete;

    [[nodiscard]] int ItemIndex() const override { return list_.SelectedRow(); }
    [[nodiscard]] QString CurrentPath() const override { return list_.currentPath; }
    void PlayNextFile() override { list_.PlayNextFile(); }
    void PlayPrevFile() override { list_.PlayPrevFile(); }
    void SetFolderChangeEnabled(bool enabled) override { list_.SetFolderChangeEnabled(enabled); }

private:
    TListControl& list_;
};

// A click handler of the main window: a framework exception is logged, never shown.
void Guarded(const char* where, const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        LogErrorLine(std::string(where) + " ERROR:" + e.what());
    }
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
    const auto onClick = [](TSkinImage* image, const char* where, std::function<void()> action) {
        image->OnClick = [where, action = std::move(action)](TSkinImage&) {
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

void WirePlayer(TPlayControl& player) {
    TPlayerHooks& hooks = player.Hooks;
    hooks.SetTrackEnabled = [](bool enabled) {
        if (MainForm != nullptr) MainForm->ImageTrack->setEnabled(enabled);
    };
    hooks.SetPlayHint = [](const QString& hint) { SetPlayHint(hint); };
    hooks.SetTrackPos = [](double position) {
        if (MainForm == nullptr) return;
        const double clamped = position < 0.0 ? 0.0 : (position > 1.0 ? 1.0 : position);
        const int x = MainForm->TrackMinX +
                      static_cast<int>(clamped * (MainForm->TrackMaxX - MainForm->TrackMinX));
        MainForm->ImageTrack->move(x, MainForm->ImageTrack->y());
    };
    hooks.UpdateSpeedButtons = [] {
        if (MainForm != nullptr && PlayControl != nullptr)
            MainForm->UpdateSpeedButtons(PlayControl->PlayRate);
    };
    hooks.CameraLayout = [] { return MainForm != nullptr ? MainForm->CameraLayout : 2; };
    hooks.OnVideoRepaint = [] {
        if (PlayControl == nullptr || ListControl == nullptr || !DriveReady()) return;
        if (PlayControl->WindowlessControl) PlayControl->WindowlessControl->RepaintVideo();
    };
}

void WireList(TListControl& list) {
    TListControlHooks& hooks = list.Hooks;
    hooks.SetPathText = [](const QString& text) {
        if (MainForm != nullptr) MainForm->EditPath->setText(text);
    };
    hooks.SetPathHint = [](const QString& hint) {
        // A folder name is plain text: escaped inside a rich-text tooltip, it shows as it is.
        if (MainForm != nullptr)
            MainForm->EditPath->setToolTip(QStringLiteral("<qt>") + hint.toHtmlEscaped());
    };
    hooks.SetFolderChangeEnabled = [](bool enabled) {
        if (MainForm == nullptr) return;
        MainForm->EditPath->setReadOnly(!enabled);
        MainForm->ImageFolderSel->setEnabled(enabled);
    };
    hooks.EnablePlayControls = [](bool enable) {
        if (MainForm != nullptr) MainForm->EnablePlayControls(enable);
    };
    hooks.PlayFile = [](const QString&) {
        // The player takes the path from the list (IPlayerList::CurrentPath).
        return PlayControl == nullptr || PlayControl->PlayFile();
    };
    hooks.StopPlayer = [] {
        if (PlayControl != nullptr) PlayControl->ImageStopClick();
    };
    hooks.PrepareDummyMedia = [] {
        if (PlayControl != nullptr) PlayControl->PrepareDummyMedia();
    };
    hooks.ClearStoppedOnce = [] {
        if (PlayControl != nullptr) PlayControl->StoppedOnce = false;
    };
    // The second video window does not exist yet.
    hooks.SecondWindowShowing = [] { return false; };
    hooks.PlayerWindow = []() -> QObject* { return PlayControl; };
    hooks.MainWindow = []() -> QObject* { return MainForm; };
    hooks.MainClientWidth = [] { return MainForm != nullptr ? MainForm->width() : 0; };
}

void WireMainWindowHooks(TMainForm& main) {
    TMainFormHooks& hooks = main.Hooks;
    hooks.PlayResizeView = [] {
        if (PlayControl != nullptr) PlayControl->ResizeView();
    };
    hooks.ListAdjustLayout = [] {
        if (ListControl != nullptr) ListControl->AdjustLayout();
    };
    hooks.EnablePlayControls = [](bool enable) {
        if (MainForm != nullptr) MainForm->EnablePlayControls(enable);
    };
    hooks.StopPlayerSpeedTimer = [] {
        if (PlayControl != nullptr) PlayControl->TimerSpeed.SetEnabled(false);
    };
    hooks.CloseListForm = [] {
        if (ListControl == nullptr) return;
        ListControl->TimerInit->SetEnabled(false);
        ListControl->close();
    };
    hooks.ClosePlayerForm = [] {
        if (PlayControl != nullptr) PlayControl->close();
    };
}

}  // namespace

void SetStillImageFileChooser(StillImageFileChooser chooser) {
    FileChooserSlot() = std::move(chooser);
}

void WireForms() {
    if (MainForm != nullptr) {
        WireMainWindowHooks(*MainForm);
        WireMainWindowControls(*MainForm);
        // No recording is open yet.
        MainForm->EnablePlayControls(false);
    }
    if (PlayControl != nullptr) {
        WirePlayer(*PlayControl);
        if (MainForm != nullptr) Dock(*PlayControl, *MainForm->PanelVideo);
        PlayControl->FormCreate();
    }
    if (ListControl != nullptr) {
        WireList(*ListControl);
        if (PlayControl != nullptr) PlayControl->List = new TListForPlayer(*ListControl);
        if (MainForm != nullptr) {
            Dock(*ListControl, *MainForm->PanelList);
            MainForm->EditPath->setText(ListControl->dataFolder);
        }
        ListControl->AdjustLayout();
        if (NitijiSiteiDlg != nullptr) NitijiSiteiDlg->SetRecordingRows(ListControl);
    }
}
