#include "frame/Dlg.h"

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStringList>
#include <algorithm>
#include <utility>

#include "frame/AppGlobals.h"
#include "platform/Fonts.h"

TSDDlg* SDDlg = nullptr;

namespace {

const QString initialTitle = QStringLiteral("ダイアログ");
const QString defaultFirstCaption = QStringLiteral("OK");

constexpr int labelLeft = 27;
constexpr int labelTop = 24;
constexpr int buttonTop = 84;
constexpr int firstButtonLeft = 35;
constexpr int firstButtonWidth = 60;
constexpr int secondButtonLeft = 112;
constexpr int secondButtonWidth = 79;
constexpr int buttonHeight = 22;
constexpr int buttonGap = 30;

// A static inside the function is built on first use, so a hook can be set before any dialog
// exists, whatever the order of static initialisation.
TSDDlg::Answerer& answerer() {
    static TSDDlg::Answerer instance;
    return instance;
}

TSDDlg::TargetSource& targetSource() {
    static TSDDlg::TargetSource instance;
    return instance;
}

const kestrova::frame::SDDlgMessage* findMessage(int number) {
    const auto it = std::find_if(
        kestrova::frame::SDDlgMessages.begin(), kestrova::frame::SDDlgMessages.end(),
        [number](const kestrova::frame::SDDlgMessage& m) { return m.number == number; });
    return it == kestrova::frame::SDDlgMessages.end() ? nullptr : &*it;
}

}  // namespace

TSDDlg::TSDDlg(QWidget* owner)
    : QDialog(owner,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint) {
    setFont(kestrova::platform::FormFont(kestrova::platform::GothicFace, 16));
    setModal(true);
    setFixedSize(DesignClientWidth, DesignClientHeight);

    Line2Label = new QLabel(this);
    Line2Label->setObjectName(QStringLiteral("Line2Label"));
    Line2Label->setTextFormat(Qt::PlainText);
    Line2Label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Line2Label->setAttribute(Qt::WA_TranslucentBackground);
    Line2Label->move(labelLeft, labelTop);

    OKSDLabel = new QPushButton(this);
    OKSDLabel->setObjectName(QStringLiteral("OKSDLabel"));
    OKSDLabel->setGeometry(firstButtonLeft, buttonTop, firstButtonWidth, buttonHeight);
    NGLabel = new QPushButton(this);
    NGLabel->setObjectName(QStringLiteral("NGLabel"));
    NGLabel->setGeometry(secondButtonLeft, buttonTop, secondButtonWidth, buttonHeight);
    connect(OKSDLabel, &QPushButton::clicked, this, &TSDDlg::OKSDLabelClick);
    connect(NGLabel, &QPushButton::clicked, this, &TSDDlg::NGLabelClick);

    setWindowTitle(initialTitle);
    // Has to follow the creation of the label and buttons, because it clears them through their
    // pointers.
    FormCreate();
}

TSDDlg::~TSDDlg() = default;

void TSDDlg::SetAnswerer(Answerer answerer_) { answerer() = std::move(answerer_); }

void TSDDlg::SetLastTargetSource(TargetSource source) { targetSource() = std::move(source); }

QString TSDDlg::FileNamePart(const QString& path) {
    qsizetype cut = -1;
    // The rightmost of the three separators counts: in "C:\data\a.asf" they sit at 1, 2 and 7, so
    // the cut is 7 and "a.asf" remains. Without a separator the cut stays -1 and the whole text is
    // returned.
    for (const QChar separator : {QChar(u'\\'), QChar(u'/'), QChar(u':')}) {
        cut = std::max(cut, path.lastIndexOf(separator));
    }
    return path.mid(cut + 1);
}

void TSDDlg::FormCreate() {
    ClearControls();
    InShowMsg = false;
}

void TSDDlg::ClearControls() {
    OKSDLabel->hide();
    NGLabel->hide();
    Line2Label->clear();
    OKSDLabel->setText(QString());
    NGLabel->setText(QString());
}

void TSDDlg::OKSDLabelClick() {
    InShowMsg = false;
    done(1);
}

void TSDDlg::NGLabelClick() {
    InShowMsg = false;
    done(2);
}

// QDialog's own reject() would end with 0; this one gives 2, the second button's result.
void TSDDlg::reject() {
    InShowMsg = false;
    done(2);
}

void TSDDlg::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    ClearControls();
}

void TSDDlg::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    ClearControls();
}

void TSDDlg::Fill(int number) {
    QString text;
    QString first;
    QString second;
    if (const kestrova::frame::SDDlgMessage* message = findMessage(number)) {
        text = QString::fromUtf8(message->text);
        first = QString::fromUtf8(message->first);
        second = QString::fromUtf8(message->second);
        if (*message->title != '\0') setWindowTitle(QString::fromUtf8(message->title));
        if (number == 10) {
            // The name goes in as plain text: whatever it holds is shown as it is.
            const QString target = targetSource() ? targetSource()() : QString();
            const qsizetype at = text.indexOf(QStringLiteral("%s"));
            if (at >= 0) text.replace(at, 2, FileNamePart(target));
        }
    } else {
        text = QStringLiteral("B_no = ") + QString::number(number);
        first = defaultFirstCaption;
    }

    Line2Label->setText(text);
    OKSDLabel->setText(first);
    NGLabel->setText(second);

    // The label is as wide as its longest line and as high as its lines take in its font.
    const QFontMetrics metrics(Line2Label->font());
    const QStringList lines = text.split(u'\n');
    int labelWidth = 0;
    for (const QString& line : lines)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(line));
    Line2Label->setGeometry(labelLeft, labelTop, labelWidth, metrics.size(0, text).height());

    const int width = labelWidth + 100;
    setFixedSize(width, DesignClientHeight);

    const int firstWidth = OKSDLabel->width();
    if (second.isEmpty()) {
        OKSDLabel->move((width - firstWidth) / 2, buttonTop);
        OKSDLabel->show();
    } else {
        const int rest = width - firstWidth - NGLabel->width();
        const int firstLeft = (rest - buttonGap) / 2;
        OKSDLabel->move(firstLeft, buttonTop);
        NGLabel->move(firstLeft + firstWidth + buttonGap, buttonTop);
        OKSDLabel->show();
        NGLabel->show();
    }
}

void TSDDlg::PlaceOverMainForm() {
    QRect over;
    if (kestrova::frame::MainFormWindow != nullptr &&
        kestrova::frame::MainFormWindow->isVisible()) {
        over = kestrova::frame::MainFormWindow->frameGeometry();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    move(over.left() + (over.width() - width()) / 2, over.top() + (over.height() - height()) / 2);
}

int TSDDlg::ShowMsg(int number) {
    try {
        Fill(number);

        if (InShowMsg) {
            // Called from inside the open message's loop (a timer, a posted message): the open
            // message ends with the second button's result, and so does this call.
            closedByNextMessage_ = true;
            InShowMsg = false;
            done(2);
            return 2;
        }

        PlaceOverMainForm();
        closedByNextMessage_ = false;
        InShowMsg = true;
        int result = 2;
        if (answerer()) {
            // Clears the result of the previous message. An answerer that presses nothing and
            // returns result() thus gives 0, which becomes 2 below.
            setResult(0);
            result = answerer()(number, *this);
            if (isVisible()) hide();
        } else {
            result = exec();
        }
        InShowMsg = false;
        // Hiding already clears the captions, but an answerer may finish without the dialog ever
        // being shown, and then no hide event comes.
        ClearControls();
        // The re-entrant close outranks the answerer's value: even a returned 1 becomes 2 if
        // another message came in between.
        if (closedByNextMessage_ || (result != 1 && result != 2)) result = 2;
        closedByNextMessage_ = false;
        return result;
    } catch (...) {
        // A message that cannot be prepared or shown answers with the second button, without a
        // log line: the callers call this from inside their own failure handlers.
        InShowMsg = false;
        try {
            ClearControls();
        } catch (...) {
        }
        return 2;
    }
}
