#include "reports/ReportLinks.h"

#include <QPointer>
#include <QWidget>

#include "frame/ProgBar.h"
#include "reports/Tyouhyou.h"

namespace {

// Guarded: the main window may go before the dialogs that enable its icon.
QPointer<QWidget>& reportIcon() {
    static QPointer<QWidget> icon;
    return icon;
}

}  // namespace

void SetReportIcon(QWidget* icon) { reportIcon() = icon; }

void EnableReportIcon(bool enabled) {
    if (QWidget* icon = reportIcon().data()) icon->setEnabled(enabled);
}

bool LongJobRunning() {
    return TTyouhyouDlg::BuildRunning() || (ProgForm != nullptr && ProgForm->isVisible());
}
