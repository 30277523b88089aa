/*
 * Runs the report dialog, which builds a driving-event report or loads a stored one, shows it,
 * takes a comment and saves or prints it. Each showing leads to FormShow, which by mode calls
 * BuildReport or getData; both put their texts into result_, bring them to the labels with
 * ShowResult and fill the four strips. A save takes those texts from result_, while a print draws
 * what the controls show. MemoCommandChange holds typed comments to six rows, with memoText and
 * memoCaret as the last accepted state and memoCheck as the switch for changes made by the code.
 * The build handles window messages while it runs, so buildsRunning keeps a second one from
 * starting.
 */
#include "reports/Tyouhyou.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "catalogue/EventThresholds.h"
#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/FormFont.h"
#include "reports/ReportBuild.h"
#include "reports/ReportFile.h"
#include "reports/ReportPrint.h"

TTyouhyouDlg* TyouhyouDlg = nullptr;

namespace kestrova::reports {
namespace {

// The comment memo: tells the dialog of a mouse press once the caret has moved to it.
class CommentMemo final : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
    // May be empty, as it is until the dialog sets it.
    std::function<void()> pressed;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base class goes first: the callback reads the text cursor, which would otherwise
        // still be at the old place.
        QPlainTextEdit::mousePressEvent(event);
        if (pressed) pressed();
    }
};

// The comment as stored (lines joined by CR LF) and as the memo holds it (LF).
QString storedComment(const QString& memoText) {
    QString text = memoText;
    // Expects LF alone, as toPlainText gives it; a CR LF already in the text would become CR CR
    // LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}
QString memoComment(const QString& stored) {
    QString text = stored;
    // The pair is replaced before the single CR. The other way round, "a\r\nb" would become
    // "a\n\nb" and gain an empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Without the message dialog the answer is 2, which saveFile takes as a refusal to overwrite,
// since it goes on only for 1.
int showMessage(int number) { return SDDlg != nullptr ? SDDlg->ShowMsg(number) : 2; }

constexpr int StripWidth = 400;

// Shared by all dialogs of this type and not atomic, so it has to be changed from one thread.
int buildsRunning = 0;

// Marks a report build as running for its lifetime, and as a long job.
class BuildMark {
public:
    // The long job starts before the count goes up and ends after it has gone down, because
    // members are constructed before this body and destroyed after the destructor's.
    BuildMark() { ++buildsRunning; }
    ~BuildMark() { --buildsRunning; }
    // A copy would lower the count a second time.
    BuildMark(const BuildMark&) = delete;
    BuildMark& operator=(const BuildMark&) = delete;

private:
    const frame::LongJob job_;
};

QLabel* makeLabel(QWidget* parent, const QString& text, int left, int top, int width, int height) {
    auto* label = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and a text read from a report file that looks like
    // markup would be drawn as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(left, top, width, height);
    return label;
}

// Every label keeps its design box at the least and grows to the right and down to hold its
// text, as the class library's self-sizing labels do (the faces that stand in for the design's
// set digits wider and lines taller).
void growLabelsToText(const QWidget& form) {
    // The search is recursive, so the labels inside the group box are included.
    for (QLabel* label : form.findChildren<QLabel*>()) {
        // Takes the larger value in each direction: a box of 20 by 13 with a hint of 27 by 15
        // becomes 27 by 15, one of 122 by 13 with a hint of 110 by 15 becomes 122 by 15. Repeated
        // calls therefore never shrink a label.
        label->resize(label->size().expandedTo(label->sizeHint()));
    }
}

QFrame* makePanel(QWidget* parent, int left, int top, int width, int height) {
    auto* panel = new QFrame(parent);
    panel->setFrameShape(QFrame::Box);
    panel->setLineWidth(1);
    // A plain child widget does not paint its own background; without this the white set below
    // would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setGeometry(left, top, width, height);
    return panel;
}

QString countText(int count) {
    // Puts the counter word behind the number: 3 gives "3回".
    return QString::fromStdString(platform::intToText(count)) + QStringLiteral("回");
}

// The progress of a build, shown for its lifetime: started at once, finished on every way out.
class ShownProgress {
public:
    explicit ShownProgress(ReportProgress& shown) : progress(shown) { progress.Start(); }
    ~ShownProgress() { progress.Finish(); }
    ShownProgress(const ShownProgress&) = delete;
    ShownProgress& operator=(const ShownProgress&) = delete;

    ReportProgress& progress;
};

}  // namespace
}  // namespace kestrova::reports

// The form's own helpers.
using kestrova::reports::BuildMark;
using kestrova::reports::buildsRunning;
using kestrova::reports::CommentMemo;
using kestrova::reports::countText;
using kestrova::reports::growLabelsToText;
using kestrova::reports::makeLabel;
using kestrova::reports::makePanel;
using kestrova::reports::memoComment;
using kestrova::reports::showMessage;
using kestrova::reports::ShownProgress;
using kestrova::reports::storedComment;
using kestrova::reports::StripWidth;

// Builds the whole form in code. The order at the end counts: fonts are set once all the children
// exist, result_ is then taken from the labels, and the labels grow last because their size hints
// depend on font and text.
TTyouhyouDlg::TTyouhyouDlg(QWidget* owner) : QDialog(owner) {
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("帳票出力画面"));
    setFixedSize(669, 402);
    setFont(kestrova::reports::proportionalGothicFont(11));
    const QFont controlFont = kestrova::reports::proportionalGothicFont(13);

    LblDateTime = makeLabel(this, QStringLiteral("期間"), 16, 8, 26, 13);
    LblDateTimeFrom = makeLabel(this, QStringLiteral("2012年06月29日13時"), 64, 8, 122, 13);
    Label1 = makeLabel(this, QStringLiteral("～"), 208, 8, 13, 13);
    LblDateTimeTo = makeLabel(this, QStringLiteral("2012年06月29日16時"), 240, 8, 122, 13);
    LblDrive = makeLabel(this, QStringLiteral("運転者"), 58, 34, 39, 13);
    TxtDrive = new QLineEdit(this);
    TxtDrive->setGeometry(117, 31, 112, 21);
    // The limit also holds for text set by the code, so a loaded name shows at most its first
    // eight characters.
    TxtDrive->setMaxLength(8);
    LblCarNum = makeLabel(this, QStringLiteral("車両番号"), 253, 34, 52, 13);
    TxtCarNum = new QLineEdit(this);
    TxtCarNum->setGeometry(335, 31, 112, 21);
    TxtCarNum->setMaxLength(8);

    // Makes a panel with its strip and stores both through the references. The strip is moved in
    // by the frame width, since child positions count from the panel's outer corner and the strip
    // would cover the border.
    const auto makeStrip = [this](QFrame*& panel, kestrova::reports::EventStrip*& strip, int top,
                                  int height) {
        panel = makePanel(this, 117, top, 405, 39);
        strip = new kestrova::reports::EventStrip(panel, StripWidth, height);
        strip->move(panel->frameWidth(), panel->frameWidth());
    };
    Label2 = makeLabel(this, QStringLiteral("急加速"), 58, 61, 39, 13);
    makeStrip(Panel1, Image1, 61, 34);
    Label3 = makeLabel(this, QStringLiteral("急ブレーキ"), 38, 105, 59, 13);
    makeStrip(Panel2, Image2, 105, 35);
    Label4 = makeLabel(this, QStringLiteral("急ハンドル"), 38, 149, 59, 13);
    makeStrip(Panel3, Image3, 149, 35);
    Label5 = makeLabel(this, QStringLiteral("速度超過"), 45, 193, 52, 13);
    makeStrip(Panel4, Image4, 193, 35);

    LblTimeFrom = makeLabel(this, QStringLiteral("13:00"), 102, 231, 31, 13);
    LblTimeMiddle = makeLabel(this, QStringLiteral("15:00"), 318, 231, 31, 13);
    LblTimeTo = makeLabel(this, QStringLiteral("17:00"), 510, 231, 31, 13);
    Label8 = makeLabel(this, QStringLiteral("コメント記入欄"), 20, 248, 77, 13);
    Panel5 = makePanel(this, 118, 250, 535, 89);
    // Kept in a local of its own type because the callback is not part of QPlainTextEdit.
    auto* memo = new CommentMemo(Panel5);
    memo->pressed = [this] { MemoCommandMouseDown(); };
    MemoCommand = memo;
    MemoCommand->setGeometry(Panel5->contentsRect());
    MemoCommand->setFrameShape(QFrame::NoFrame);
    // With both bars off the user cannot see that there is more text than fits, which goes
    // together with the row limit in MemoCommandChange.
    MemoCommand->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MemoCommand->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // MemoVisualLines repeats this wrapping, so a change of the mode has to be made there too.
    MemoCommand->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Sent for changes by the code as well as by the user; memoCheck tells the handler which to
    // ignore.
    connect(MemoCommand, &QPlainTextEdit::textChanged, this, [this] { MemoCommandChange(); });

    GroupBox1 = new QGroupBox(QStringLiteral("集計"), this);
    // The labels below are placed relative to the box: (72, 28) in it is (604, 89) in the dialog.
    // PrintPicture adds the two positions for this reason.
    GroupBox1->setGeometry(532, 61, 121, 171);
    Label6 = makeLabel(GroupBox1, QStringLiteral("急加速"), 9, 28, 39, 13);
    LblKasoku = makeLabel(GroupBox1, QStringLiteral("3回"), 72, 28, 20, 13);
    Label7 = makeLabel(GroupBox1, QStringLiteral("急ブレーキ"), 9, 55, 59, 13);
    LblBreak = makeLabel(GroupBox1, QStringLiteral("4回"), 72, 55, 20, 13);
    lable8 = makeLabel(GroupBox1, QStringLiteral("急ハンドル"), 9, 81, 59, 13);
    LblHandle = makeLabel(GroupBox1, QStringLiteral("13回"), 72, 81, 27, 13);
    Label9 = makeLabel(GroupBox1, QStringLiteral("速度超過"), 9, 110, 52, 13);
    LblChouka = makeLabel(GroupBox1, QStringLiteral("7回"), 72, 110, 20, 13);
    Label10 = makeLabel(GroupBox1, QStringLiteral("合計"), 9, 139, 26, 13);
    LblGoukei = makeLabel(GroupBox1, QStringLiteral("27回"), 72, 139, 27, 13);

    BtnSave = new QPushButton(QStringLiteral("保存"), this);
    BtnSave->setGeometry(419, 367, 54, 25);
    BtnPrint = new QPushButton(QStringLiteral("印刷"), this);
    BtnPrint->setGeometry(496, 367, 54, 25);
    BtnClose = new QPushButton(QStringLiteral("閉じる"), this);
    BtnClose->setGeometry(568, 367, 54, 25);
    // Keeps Enter in the name edits from pressing a button.
    for (QPushButton* button : {BtnSave, BtnPrint, BtnClose}) button->setAutoDefault(false);
    connect(BtnSave, &QPushButton::clicked, this, [this] { BtnSaveClick(); });
    connect(BtnPrint, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });

    // A replaceable function, so the file can be chosen without a window; an empty answer means
    // cancelled.
    ChooseSaveFile = [this](const QString& proposed) {
        // The overwrite question comes once the final name (with ".dat") is known.
        return QFileDialog::getSaveFileName(this, QString(), proposed, QStringLiteral("*.dat"),
                                            nullptr, QFileDialog::DontConfirmOverwrite);
    };

    // Finds the children at every depth, so controls added to the form later must be created
    // before this loop.
    for (QWidget* child : findChildren<QWidget*>()) {
        if (qobject_cast<kestrova::reports::EventStrip*>(child) == nullptr)
            child->setFont(controlFont);
    }
    // Until a build or a load, the result is the design's texts that its labels start with.
    const auto labels = ResultLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) result_.at(i) = labels[i]->text();
    growLabelsToText(*this);
    FormCreate();
}

TTyouhyouDlg::~TTyouhyouDlg() {}

// Asks about builds in all dialogs of this type, not just this one.
bool TTyouhyouDlg::BuildRunning() { return buildsRunning > 0; }

void TTyouhyouDlg::FormCreate() {}

void TTyouhyouDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;  // restored by the window system: nothing to build
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    // Returns when the build or the load has ended.
    FormShow();
    growLabelsToText(*this);  // the texts of the build or the load
}

void TTyouhyouDlg::closeEvent(QCloseEvent* event) {
    QDialog::closeEvent(event);
    FormClose();
}

void TTyouhyouDlg::FormClose() {
    kestrova::frame::Guarded("TTyouhyouDlg::FormClose", [this] {
        // The report may be made again from the main window.
        emit reportIconEnabledChanged(true);
        // The lists serve one showing; a later build needs them filled again before the dialog is
        // shown.
        fileList.clear();
        fileTimeList.clear();
        nativeFileList.clear();
    });
}

void TTyouhyouDlg::BtnCloseClick() { close(); }

void TTyouhyouDlg::BtnSaveClick() {
    kestrova::frame::Guarded("TTyouhyouDlg::BtnSaveClick", [this] { saveFile(); });
}

void TTyouhyouDlg::saveFile() {
    // The period comes from result_ and not from its label, as do the other result texts in the
    // file.
    const QString proposed = kestrova::reports::ProposedReportName(
        TxtDrive->text(), TxtCarNum->text(),
        result_.text(kestrova::reports::ReportText::DateTimeFrom));
    const QString chosen = ChooseSaveFile ? ChooseSaveFile(proposed) : QString();
    // Cancelled, or no chooser is installed.
    if (chosen.isEmpty()) return;
    const QString path = kestrova::reports::ReportFileName(chosen);
    // The dialog saw the chosen name, not always the one saved to: ask here, for both.
    if (QFileInfo::exists(path) && showMessage(38) != 1) return;

    kestrova::reports::ReportContents contents;
    const std::array<const kestrova::reports::EventStrip*, kestrova::reports::ReportStripRecords>
        strips{Image1, Image2, Image3, Image4};
    // The position in the array is the strip's record in the file, and getData puts the records
    // back in the same order.
    for (std::size_t i = 0; i < strips.size(); ++i) contents.strips[i] = strips[i]->Picture();
    using T = kestrova::reports::ReportText;
    contents.text(T::Driver) = TxtDrive->text();
    contents.text(T::CarNumber) = TxtCarNum->text();
    // Counts from First, so i = 0 is DateTimeFrom and i = Count - 1 is Total. A text added between
    // them is saved without a change here.
    for (std::size_t i = 0; i < kestrova::reports::ReportResult::Count; ++i) {
        const auto which =
            static_cast<T>(static_cast<std::size_t>(kestrova::reports::ReportResult::First) + i);
        contents.text(which) = result_.text(which);
    }
    contents.text(T::Comment) = storedComment(MemoCommand->toPlainText());
    // Stays false for a refused write and for an exception alike; both end in message 40.
    bool written = false;
    try {
        // The false return is turned into an exception so that it is logged in the same place as
        // the others.
        if (!kestrova::reports::WriteReportFile(path, contents)) {
            throw kestrova::platform::Exception("the report file cannot be written: " +
                                                kestrova::platform::toAnsi(path));
        }
        written = true;
    } catch (const std::exception& error) {
        kestrova::frame::LogMethodError("TTyouhyouDlg::saveFile", error);
    }
    // A failed write leaves an old file as it was: nothing is cut short.
    showMessage(written ? 39 : 40);
}

void TTyouhyouDlg::getData() {
    if (!QFileInfo::exists(reportFile)) {
        kestrova::frame::LogBoxLine(
            kestrova::platform::toAnsi(QStringLiteral("イベント集計ファイルが見つかりません。")),
            2);
        return;
    }
    kestrova::reports::ReportReadResult read;
    try {
        read = kestrova::reports::ReadReportFile(reportFile);
    } catch (const std::exception& error) {
        // Drops whatever had been read and keeps just the reason, so the form ends up blank.
        read = {};
        read.failure = error.what();
    }
    const std::array<kestrova::reports::EventStrip*, kestrova::reports::ReportStripRecords> strips{
        Image1, Image2, Image3, Image4};
    // The form starts from sample figures; whatever a damaged file cannot give is shown blank,
    // so that no count or period appears that the file does not hold.
    for (kestrova::reports::EventStrip* strip : strips) strip->SetPicture(QImage());
    TxtDrive->clear();
    TxtCarNum->clear();
    result_ = {};
    {
        // Clearing the memo sends textChanged at once. The check is put back to its earlier state,
        // not simply on, and the remembered text and caret are reset by hand because the handler
        // was off.
        const bool check = memoCheck;
        memoCheck = false;
        MemoCommand->clear();
        memoCheck = check;
        memoText.clear();
        memoCaret = 0;
    }
    // Limited by both sizes: a file that ends early leaves the remaining strips blank.
    for (std::size_t i = 0; i < read.strips.size() && i < strips.size(); ++i) {
        strips[i]->SetPicture(read.strips[i]);
    }
    // The position decides the target: 0 is the driver, 1 the car number, 2 to 11 the ten result
    // texts and 12 the comment. The subtraction cannot wrap, because 0 and 1 are handled first.
    for (std::size_t i = 0; i < read.texts.size(); ++i) {
        const QString& text = read.texts[i];
        if (i == 0) {
            TxtDrive->setText(text);
        } else if (i == 1) {
            TxtCarNum->setText(text);
        } else if (i - 2 < kestrova::reports::ReportResult::Count) {
            result_.at(i - 2) = text;
        } else {
            // A stored comment loads whole, whatever its line count.
            const bool check = memoCheck;
            memoCheck = false;
            MemoCommand->setPlainText(memoComment(text));
            memoCheck = check;
            // Read back from the memo, not taken from the file, so that it has the memo's own line
            // ends when it is put back later.
            memoText = MemoCommand->toPlainText();
            memoCaret = 0;
        }
    }
    // Also runs after a failed read, so the texts that did arrive are shown and the rest are
    // blank.
    ShowResult();
    if (read.failure) {
        kestrova::frame::LogMethodError("TTyouhyouDlg::getData",
                                        kestrova::platform::Exception(*read.failure));
        // A half-loaded report must not pass for the whole one.
        kestrova::frame::LogBoxLine(
            kestrova::platform::toAnsi(QStringLiteral(
                "帳票ファイルを最後まで読み込めませんでした。表示は読み込めた所までです。")),
            2);
    }
}

// Gives the comment as the rows seen on screen, by laying out each paragraph again with the memo's
// width, font and text options. The row limit and the print both use it, so they agree on where a
// line breaks.
QStringList TTyouhyouDlg::MemoVisualLines() const {
    QStringList lines;
    const QTextDocument* document = MemoCommand->document();
    // The text area is narrower than the viewport by the document's margin on both sides; without
    // that the rows would break later than on screen.
    const qreal width = MemoCommand->viewport()->width() - 2 * document->documentMargin();
    const QTextOption option = document->defaultTextOption();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // Leaves out the empty paragraph behind a final line end: "a\n" gives one row and "a\n\n"
        // gives two. A wholly empty memo still gives one blank row, because its only paragraph is
        // the first.
        if (!block.next().isValid() && text.isEmpty() && block != document->begin()) break;
        QTextLayout layout(text, MemoCommand->font(), MemoCommand->viewport());
        layout.setTextOption(option);
        layout.beginLayout();
        int count = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width has to be set before the range is read, as it decides how much text the
            // row takes.
            line.setLineWidth(width);
            lines.append(text.mid(line.textStart(), line.textLength()));
            ++count;
        }
        layout.endLayout();
        // A paragraph that gave no row still takes up one, so the rows after it keep their place.
        if (count == 0) lines.append(QString());
    }
    return lines;
}

int TTyouhyouDlg::MemoLineCount() const {
    // Needed because MemoVisualLines gives one blank row for an empty memo.
    if (MemoCommand->document()->isEmpty()) return 0;
    return static_cast<int>(MemoVisualLines().size());
}

void TTyouhyouDlg::MemoCommandMouseDown() {
    // Remembers where the user clicked, so that an edit refused next puts the caret back there.
    kestrova::frame::Guarded("TTyouhyouDlg::MemoCommandMouseDown",
                             [this] { memoCaret = MemoCommand->textCursor().selectionStart(); });
}

void TTyouhyouDlg::MemoCommandChange() {
    kestrova::frame::Guarded("TTyouhyouDlg::MemoCommandChange", [this] {
        if (!memoCheck) return;
        // Up to six rows are accepted and become the state to go back to. Enter at the end of the
        // sixth row still passes, as the empty last paragraph is not counted; the first character
        // typed there makes seven and is undone.
        if (MemoLineCount() < 7) {
            memoCaret = MemoCommand->textCursor().position();
            memoText = MemoCommand->toPlainText();
            return;
        }
        // Putting the text back sends textChanged again. With the check on, the nested call would
        // overwrite memoCaret, and for a loaded comment of more than six rows it would repeat
        // without end.
        memoCheck = false;
        MemoCommand->setPlainText(memoText);
        QTextCursor cursor = MemoCommand->textCursor();
        // Keeps the position inside the restored text; setPosition does not move the cursor to one
        // outside it.
        cursor.setPosition(std::clamp(memoCaret, 0, static_cast<int>(memoText.size())));
        MemoCommand->setTextCursor(cursor);
        memoCheck = true;
    });
}

// Describes the form as a list of items in the dialog's coordinates and has them drawn at three
// times the size. The order of the list is the drawing order, so each frame comes before what lies
// in it.
QImage TTyouhyouDlg::PrintPicture() const {
    using Item = kestrova::reports::ReportPrintItem;
    std::vector<Item> items;
    const auto text = [&items](const QWidget* control, const QString& shown, QPoint at,
                               QPoint offset) {
        Item item;
        item.kind = Item::Kind::Text;
        item.at = at;
        item.offset = offset;
        item.text = shown;
        item.font = control->font();
        items.push_back(item);
    };
    // The labels first, then the edits, panels and the group box, as the form stacks them.
    for (const QLabel* label :
         {LblDateTime, LblDateTimeFrom, Label1, LblDateTimeTo, LblDrive, LblCarNum, Label2, Label3,
          Label4, Label5, LblTimeFrom, LblTimeMiddle, LblTimeTo, Label8}) {
        text(label, label->text(), label->pos(), {});
    }
    // The offset is in picture pixels and is not tripled: the driver edit at (117, 31) puts its
    // text at (351, 103).
    for (const QLineEdit* edit : {TxtDrive, TxtCarNum})
        text(edit, edit->text(), edit->pos(), {0, 10});
    for (const auto& [panel, strip] : {std::pair{Panel1, Image1}, std::pair{Panel2, Image2},
                                       std::pair{Panel3, Image3}, std::pair{Panel4, Image4}}) {
        Item frame;
        frame.kind = Item::Kind::Frame;
        frame.area = panel->geometry();
        // One picture pixel on each side keeps the border outside the strip picture, which covers
        // the panel's whole area.
        frame.growLeft = frame.growTop = frame.growRight = frame.growBottom = 1;
        items.push_back(frame);
        Item picture;
        picture.kind = Item::Kind::Picture;
        // The panel's area, not the strip's own, so the picture is stretched slightly to fill the
        // frame.
        picture.area = panel->geometry();
        picture.picture = strip->Picture();
        items.push_back(picture);
    }
    {
        Item frame;
        frame.kind = Item::Kind::Frame;
        frame.area = Panel5->geometry();
        // With the panel at (118, 250) the frame starts at (354 - 5, 750 - 8) = (349, 742), which
        // leaves room around the text.
        frame.growLeft = 5;
        frame.growTop = 8;
        frame.growRight = 14;
        frame.growBottom = 1;
        items.push_back(frame);
        Item lines;
        lines.kind = Item::Kind::MemoLines;
        // The memo's position is relative to its panel. At (1, 1) inside it, the first row starts
        // at (357, 753) and the second 45 picture pixels lower, at 798.
        lines.at = Panel5->pos() + MemoCommand->pos();
        lines.font = MemoCommand->font();
        lines.lines = MemoVisualLines();
        items.push_back(lines);
    }
    {
        Item frame;
        frame.kind = Item::Kind::Frame;
        frame.area = GroupBox1->geometry();
        items.push_back(frame);
        // Moves the title in from the corner and up by 12 picture pixels, so that it starts above
        // the box's upper edge: (532, 61) gives (1608, 171).
        text(GroupBox1, GroupBox1->title(), GroupBox1->pos(), {12, -12});
        for (const QLabel* label : {Label6, LblKasoku, Label7, LblBreak, lable8, LblHandle, Label9,
                                    LblChouka, Label10, LblGoukei}) {
            text(label, label->text(), GroupBox1->pos() + label->pos(), {});
        }
    }
    // The size is 669 + 16 by 402 + 23, so the picture measures 2055 by 1275 pixels.
    return kestrova::reports::ReportPrintPicture(size() + kestrova::reports::NominalFrame, items);
}

void TTyouhyouDlg::BtnPrintClick() {
    kestrova::frame::Guarded("TTyouhyouDlg::BtnPrintClick", [this] {
        // The result is not needed: false means that the user cancelled, and a printer error
        // arrives as an exception.
        kestrova::reports::PrintReportPicture(PrintPicture(), windowTitle());
    });
}

void TTyouhyouDlg::FormShow() {
    // A show while this or another report is being built (the build pumps window messages)
    // must not start a second build over the same strips and progress box.
    if (BuildRunning()) return;
    // Taken before the first step that can handle messages, and held for a load too. It is
    // released on every way out.
    const BuildMark running;
    kestrova::frame::Guarded(kestrova::reports::ReportBuildMethod, [this] {
        emit reportIconEnabledChanged(false);
        // From here typed comments are checked; getData switches this off for its own changes and
        // puts it back.
        memoCheck = true;
        if (mode == ModeLoad) {
            getData();
            return;
        }
        if (mode != ModeBuild) return;
        // Made in build mode only, so a load shows no progress. It lives inside the lambda and
        // therefore finishes before the build mark is released.
        const ShownProgress shown(kestrova::reports::CurrentReportProgress());
        const std::optional<std::string> failure = BuildReport(shown.progress);
        // A failure that came back as a text takes the same way out as a thrown one, and the
        // progress is finished while the exception passes.
        if (failure) throw kestrova::platform::Exception(*failure);
    });
}

// Returns the reason when the build reports a failure, and nothing on success; a missing period is
// thrown instead.
std::optional<std::string> TTyouhyouDlg::BuildReport(kestrova::reports::ReportProgress& progress) {
    kestrova::reports::ReportBuildRequest request;
    // Read for each build, so changed thresholds apply to the next report without a restart.
    request.Thresholds = kestrova::catalogue::ReadEventThresholds();

    using T = kestrova::reports::ReportText;
    // Tested before the result or the strips are changed, and before the two optionals are read.
    if (!startDateTime || !endDateTime)
        throw kestrova::platform::EConvertError("the report has no period");
    const kestrova::reports::PeriodLabels labels =
        kestrova::reports::ReportPeriodLabels(*startDateTime, *endDateTime);
    result_.text(T::DateTimeFrom) = labels.DateTimeFrom;
    result_.text(T::DateTimeTo) = labels.DateTimeTo;
    result_.text(T::TimeFrom) = labels.TimeFrom;
    result_.text(T::TimeTo) = labels.TimeTo;
    result_.text(T::TimeMiddle) = labels.TimeMiddle;
    // Shows the period before the long part starts; the counts follow at the end.
    ShowResult();

    // Indexed by ReportStrip.
    const std::array<kestrova::reports::EventStrip*, kestrova::reports::ReportStripCount> strips{
        Image1, Image2, Image3, Image4};
    request.StartDateTime = *startDateTime;
    request.EndDateTime = *endDateTime;
    request.Paths = fileList;
    request.Dates = fileTimeList;
    request.NativePaths = nativeFileList;
    // The widths go in with the request because the line positions that come back are drawn as
    // given, without scaling.
    for (std::size_t i = 0; i < strips.size(); ++i) request.StripWidths[i] = strips[i]->width();

    const kestrova::reports::ReportBuildResult result =
        kestrova::reports::RunReportBuild(request, progress, asfData, asfReader);
    // Comes before the test for a failure, so the lines found up to then are still drawn.
    for (std::size_t i = 0; i < strips.size(); ++i) {
        for (const int x : result.Lines[i]) strips[i]->DrawEventLine(x);
    }
    if (result.Failure) return result.Failure;

    // The counts are set only after a complete build. Steering and the total are worked out by the
    // counts object from its parts.
    result_.text(T::Acceleration) = countText(result.Counts.Acceleration);
    result_.text(T::Braking) = countText(result.Counts.Braking);
    result_.text(T::Steering) = countText(result.Counts.Steering());
    result_.text(T::Speeding) = countText(result.Counts.Speeding);
    result_.text(T::Total) = countText(result.Counts.Total());
    ShowResult();
    return std::nullopt;
}

// The position joins a label to its text in result_, so this order must follow ReportText from
// First to Last. The middle time stands between the start and end times, although BuildReport sets
// it after them.
std::array<QLabel*, kestrova::reports::ReportResult::Count> TTyouhyouDlg::ResultLabels() const {
    // In the result's order.
    return {LblDateTimeFrom, LblDateTimeTo, LblTimeFrom, LblTimeMiddle, LblTimeTo,
            LblKasoku,       LblBreak,      LblHandle,   LblChouka,     LblGoukei};
}

void TTyouhyouDlg::SetResultText(kestrova::reports::ReportText which, const QString& text) {
    // The text is stored first and then shown. Setting the label alone would show something that a
    // save does not write, and the next ShowResult would undo it.
    result_.text(which) = text;
    ShowResult();
}

// Goes one way, from result_ to the labels, and rewrites all of them, so callers can change
// several texts and call it once.
void TTyouhyouDlg::ShowResult() {
    const auto labels = ResultLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) labels[i]->setText(result_.at(i));
}
