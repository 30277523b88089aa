// The main window's own messages: the still-image lock, activation and focus, the one-shot
// repaint timer, the focus timer that gives the keyboard back to the list, and the hand-off of a
// loaded recording's telemetry to the position timer and the graph view.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableView>
#include <QWindowStateChangeEvent>
#include <exception>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "frame/ProgBar.h"
#include "library/FileCopy1.h"
#include "library/Filecopy2.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "platform/ClickActivation.h"
#include "platform/Timer.h"
#include "platform/WindowMessage.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"
#include "reports/Tyouhyou.h"

namespace {

void LogFailure(const std::exception& error) { kestrova::frame::LogErrorLine(error.what()); }

bool Showing(const QWidget* window) { return window != nullptr && window->isVisible(); }

}  // namespace

bool TMainForm::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::WindowActivate: {
            // How the window was activated is known now; what follows runs after the activation.
            const bool clicked = kestrova::platform::ClickActivation::instance().ActivatedByClick();
            QMetaObject::invokeMethod(
                this, [this, clicked] { OnActivate(clicked); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::WindowDeactivate:
            // The focus went to another program (not to one of our own windows).
            if (QApplication::activeWindow() == nullptr) HadKillFocus = true;
            break;
        default:
            if (event->type() == kestrova::platform::WindowMessage::Type()) {
                Dispatch(static_cast<kestrova::platform::WindowMessage&>(*event));
                return true;
            }
            break;
    }
    return QWidget::event(event);
}

void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    if ((change->oldState() & Qt::WindowMinimized) != 0 && !isMinimized()) AppRestore();
}

void TMainForm::keyReleaseEvent(QKeyEvent* event) {
    FormKeyUp(event->key());
    QWidget::keyReleaseEvent(event);
}

void TMainForm::Dispatch(kestrova::platform::WindowMessage& message) {
    if (message.Msg == WM_SNAPSHOT_LOCK) OnSnapshotLock(message);
}

void TMainForm::OnSnapshotLock(const kestrova::platform::WindowMessage& message) {
    try {
        if (message.WParam != 0) {
            ImageScreenShot->setEnabled(false);
            ImagePrint->setEnabled(false);
            // A repaint still pending is cancelled.
            Timer1->SetEnabled(false);
            return;
        }
        // While the second window shows, the icons keep their state and nothing is repainted.
        if (ShowingSecondWindow() != nullptr) return;
        ImageScreenShot->setEnabled(true);
        ImagePrint->setEnabled(true);
        RequestRepaint();
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

void TMainForm::SecondWindowClosed() {
    try {
        // No recording listed: the icons stay as the list left them.
        if (!ImagePlay->isEnabled()) return;
        // Normal play, or speed play, which runs from a paused graph: the lock stands.
        if (PlayState == 2 || (PlayControl != nullptr && PlayControl->SpeedTimerOn())) return;
        ImageScreenShot->setEnabled(true);
        ImagePrint->setEnabled(true);
        RequestRepaint();
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

void TMainForm::OnActivate(bool clicked) {
    // Activated other than by a click: the player seeks its graphs to where they stand again.
    if (!clicked && PlayControl != nullptr) {
        try {
            PlayControl->RePositions();
        } catch (...) {
            // Focus and re-seek are best effort: a failure is ignored without a log line.
        }
    }
    OnSetFocus();
}

void TMainForm::OnSetFocus() {
    try {
        if (!DriveReady()) return;
        if (ListControl != nullptr && ListControl->isVisible()) FocusList();
        // A volume changed outside the program while it had no focus shows on the knob.
        if (PlayControl != nullptr && PlayControl->IsMediaPrepared() && HadKillFocus)
            SetVolumePos(PlayControl->GetVolume());
        HadKillFocus = false;
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

void TMainForm::Timer1Timer() {
    try {
        Timer1->SetEnabled(false);
        if (PlayControl != nullptr && PlayControl->IsMediaPrepared())
            kestrova::platform::PostMessage(PlayControl, WM_VIDEO_REPAINT, 0, 0);
    } catch (const std::exception& error) {
        LogFailure(error);
    }
}

bool TMainForm::DialogShowing() const {
    return Showing(PassWordInput) || Showing(SDDlg) || Showing(TimeSet) || Showing(TyouhyouDlg) ||
           Showing(NitijiSiteiDlg) || Showing(CopyFileForm1) || Showing(CopyFileForm2) ||
           Showing(ProgForm) || LaterDialogShowing();
}

void TMainForm::TimerFocusTimer() {
    try {
        // The user types a folder name.
        if (EditPath->hasFocus() && !EditPath->isReadOnly()) return;
        if (DialogShowing()) return;
        if (ListControl == nullptr) return;
        QTableView* list = ListControl->ListView1;
        if (list == nullptr || !list->isVisible() || !list->isEnabled() || list->hasFocus()) return;
        list->setFocus();
    } catch (...) {
        // Focus and re-seek are best effort: a failure is ignored without a log line.
    }
}

void TMainForm::AppRestore() { RequestRepaint(); }

void TMainForm::FormKeyUp(int key) {
    try {
        if (key != Qt::Key_Up && key != Qt::Key_Down) return;
        // The arrow keys go on moving through the list.
        const QWidget* focused = QApplication::focusWidget();
        if (focused == nullptr || focused == this) FocusList();
    } catch (...) {
        // Focus and re-seek are best effort: a failure is ignored without a log line.
    }
}

// ---- Telemetry hand-off ----

void TMainForm::RecordingOpening() {
    TimerGps->SetEnabled(false);
    ClearGraphView();
}

void TMainForm::TelemetryLoaded(TAsfFileInfo* info) {
    // The position timer's next tick is its first for this recording.
    StartGpsTrace();
    if (GraphControl != nullptr) GraphControl->SetGraphData(info);
}
