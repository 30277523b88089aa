#include "frame/ProgBar.h"

#include <QCoreApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <algorithm>

#include "platform/Codepage.h"
#include "platform/Fonts.h"

TProgForm* ProgForm = nullptr;

namespace {

// Includes user input, so handlers of other windows can run inside this call too.
void runPendingEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace

TProgForm::TProgForm(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    const QFont font = kestrova::platform::FormFont(kestrova::platform::ProportionalGothicFace, 12);
    setFont(font);
    setFixedSize(BoxWidth, BoxHeight);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setLineWidth(2);
    Panel1->setGeometry(0, 0, BoxWidth, BoxHeight);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    QFont bold = font;
    bold.setBold(true);
    Label1->setFont(bold);
    // One line across the box: every text that fits the box fits the label, which so never
    // needs to be measured again as its text changes at every step.
    Label1->setText(QStringLiteral("0"));
    Label1->setGeometry(8, 8, BoxWidth - 16, Label1->sizeHint().height());
    Label1->clear();

    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(8, 30, 529, 20);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);

    BtnStop = new QPushButton(QStringLiteral("中断"), Panel1);
    BtnStop->setObjectName(QStringLiteral("BtnStop"));
    BtnStop->setGeometry(240, 56, 75, 25);
    BtnStop->hide();
    connect(BtnStop, &QPushButton::clicked, this, &TProgForm::BtnStopClick);

    catchUp_ = new QTimer(this);
    catchUp_->setSingleShot(true);
    connect(catchUp_, &QTimer::timeout, this, [this] {
        if (isVisible()) paintNow();
    });

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(PlacementFor(screen->availableGeometry()));
    }
}

TProgForm::~TProgForm() = default;

QPoint TProgForm::PlacementFor(const QRect& workArea) {
    // Integer division truncating toward zero, from the work area's extent alone.
    return {(workArea.width() - BoxWidth) / 2, (workArea.height() - BoxHeight) / 2};
}

void TProgForm::StartProgress(bool showStopButton) {
    BtnStop->setVisible(showStopButton);
    // Cleared before the box appears, so a stop from an earlier job does not end the new one.
    StopRequested = false;
    // Showing a hidden box reaches FormShow through showEvent; a box that is already visible keeps
    // its label and bar.
    show();
    raise();
    activateWindow();
}

void TProgForm::SetTitle(const std::string& title) {
    ProgressTitle = title;
    Label1->setText(kestrova::platform::fromAnsi(ProgressTitle));
    paintNow();
}

void TProgForm::paintNow() {
    catchUp_->stop();
    if (!updatesEnabled()) setUpdatesEnabled(true);
    repaint();
    lastPaint_.start();
}

void TProgForm::SetProgress(int position, int maximum, int kind) {
    // The bar holds the position within 0..maximum, as the job expects of a bar whose maximum
    // is set first; a maximum of 0 shows an empty bar (never the busy animation).
    const int top = std::max(maximum, 0);
    if (top == 0) {
        ProgressBar1->setRange(0, 1);
        ProgressBar1->setValue(0);
    } else {
        ProgressBar1->setRange(0, top);
        ProgressBar1->setValue(std::clamp(position, 0, top));
    }

    QString text = kestrova::platform::fromAnsi(ProgressTitle);
    if (kind == 1) {
        text += QStringLiteral("  [") + QString::number(position) + u'/' +
                QString::number(maximum) + u']';
    } else if (kind == 3) {
        text += QStringLiteral("　[") + QString::number(position) + QStringLiteral("件]");
    }
    Label1->setText(text);
    // Bar and label follow every step; the box is painted a few times a second at most, and
    // the state of the last step is painted at the end of the interval.
    const qint64 since = lastPaint_.isValid() ? lastPaint_.elapsed() : RepaintIntervalMs;
    if (since >= RepaintIntervalMs) {
        paintNow();
    } else {
        if (updatesEnabled()) setUpdatesEnabled(false);
        if (!catchUp_->isActive()) catchUp_->start(static_cast<int>(RepaintIntervalMs - since));
    }
    runPendingEvents();
}

void TProgForm::BtnStopClick() {
    // Set before the events run, so code reached from them already sees the stop.
    StopRequested = true;
    for (int i = 0; i < 3; ++i) runPendingEvents();
}

void TProgForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a window; they
    // must not wipe a running job's caption.
    if (!event->spontaneous()) FormShow();
}

void TProgForm::hideEvent(QHideEvent* event) {
    catchUp_->stop();
    if (!updatesEnabled()) setUpdatesEnabled(true);
    lastPaint_.invalidate();
    QDialog::hideEvent(event);
}

void TProgForm::FormShow() {
    catchUp_->stop();
    if (!updatesEnabled()) setUpdatesEnabled(true);
    lastPaint_.invalidate();
    ProgressBar1->setValue(0);
    Label1->clear();
}
