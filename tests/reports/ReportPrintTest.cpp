// The report's print (page fit, print picture, a print to PDF read back with poppler's tools) and
// the comment's six-line rule, under the offscreen platform.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <utility>

#include "ReportsFixture.h"
#include "reports/ReportPrint.h"
#include "reports/Tyouhyou.h"
#include "tests/support/ImageTools.h"

namespace {

using kestrova::tests::RunTool;
using reports_test::Environment;

TEST(ReportPrint, PlaceOnThePage) {
    const struct {
        const char* name;
        int pw, ph, bw, bh;
        kestrova::reports::ReportPrintPlace place;
    } cases[] = {
        // 6165 > 3300 and 2401 < 2750: w = 2881, h = 1275 * 2881 / 2055 = 1787, x = 209.
        {"the landscape example", 3300, 2401, 2055, 1275, {210, 201, 3089, 1986}},
        // 4000 x 3000: 3000 < 3333, w = 3600, h = 2233, x = 200.
        {"a squarer landscape page", 4000, 3000, 2055, 1275, {201, 201, 3799, 2432}},
        // Three times the picture fits: 6165 x 3825 from 201 down, x = (7000 - 6165) / 2.
        {"a page wide enough", 7000, 4200, 2055, 1275, {418, 201, 6581, 4024}},
        // Portrait: the formula gives h = 2000, w = 3223 > 2401. Fitted: 2401 x 1489, centred.
        {"portrait", 2401, 3300, 2055, 1275, {0, 905, 2401, 2394}},
        // The formula's picture reaches below a page just too short for it: fitted to the page.
        {"three times just too tall", 7000, 3900, 2055, 1275, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kestrova::reports::ReportPrintPlace place =
            kestrova::reports::ReportPrintPlaceOf(c.pw, c.ph, c.bw, c.bh);
        EXPECT_LE(place.right, c.pw);
        EXPECT_LE(place.bottom, c.ph);
        EXPECT_GE(place.left, 0);
        EXPECT_GE(place.top, 0);
        if (c.place.right != 0) {
            EXPECT_EQ(place, c.place);
        }
    }
}

// The six-line rule through the memo as a user meets it: keys, a paste, an input method.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &up);
}
void type(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            press(target, Qt::Key_Return, QStringLiteral("\r"));
        } else {
            press(target, 0, QString(c));
        }
    }
}

struct ShownReport {
    Environment env;
    TTyouhyouDlg report;
    ShownReport() {
        report.show();  // mode 0: nothing is built; the check is on
        EXPECT_TRUE(report.memoCheck);
    }
    QPlainTextEdit* memo() const { return report.MemoCommand; }
};

TEST(ReportComment, SixLinesAtMost) {
    ShownReport shown;
    QPlainTextEdit* memo = shown.memo();
    type(memo, QStringLiteral("1\n2\n3\n4\n5\n6"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n2\n3\n4\n5\n6"));
    EXPECT_EQ(shown.report.MemoLineCount(), 6);
    // A line break after the sixth line leaves an empty last line, which does not count.
    type(memo, QStringLiteral("\n"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n2\n3\n4\n5\n6\n"));
    EXPECT_EQ(shown.report.memoCaret, 12);
    // The first character on the seventh line is undone; the caret goes back.
    type(memo, QStringLiteral("x"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n2\n3\n4\n5\n6\n"));
    EXPECT_EQ(memo->textCursor().position(), 12);

    // A mouse press moves the caret; the undo returns to it.
    memo->setFocus();
    const QRect second = memo->cursorRect(QTextCursor(memo->document()->findBlockByNumber(1)));
    QMouseEvent down(QEvent::MouseButtonPress, QPointF(second.center()),
                     memo->viewport()->mapToGlobal(QPointF(second.center())), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(second.center()),
                   memo->viewport()->mapToGlobal(QPointF(second.center())), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(memo->viewport(), &up);
    const int pressedAt = memo->textCursor().position();
    EXPECT_EQ(memo->document()->findBlock(pressedAt).blockNumber(), 1);
    EXPECT_EQ(shown.report.memoCaret, pressedAt);
    // A pasted line break in the middle makes seven lines.
    memo->insertPlainText(QStringLiteral("a\nb"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n2\n3\n4\n5\n6\n"));
    EXPECT_EQ(memo->textCursor().position(), pressedAt);
    EXPECT_EQ(shown.report.memoText, QStringLiteral("1\n2\n3\n4\n5\n6\n"));

    // Shortening is always accepted.
    press(memo, Qt::Key_End);
    press(memo, Qt::Key_Backspace);
    EXPECT_EQ(shown.report.MemoLineCount(), 6);
}

TEST(ReportComment, WrappedLinesCount) {
    ShownReport shown;
    QPlainTextEdit* memo = shown.memo();
    // How many characters one display line holds, measured with a growing line.
    QString line;
    while (true) {
        memo->setPlainText(line + QStringLiteral("あ"));
        if (shown.report.MemoLineCount() > 1) break;
        line += QStringLiteral("あ");
        ASSERT_LT(line.size(), 200);
    }
    ASSERT_GT(line.size(), 10);
    // Two lines of text, the first wrapping once: three lines.
    memo->setPlainText(line + line + QStringLiteral("\nb"));
    EXPECT_EQ(shown.report.MemoLineCount(), 3);
    EXPECT_EQ(shown.report.MemoVisualLines(), (QStringList{line, line, QStringLiteral("b")}));

    // Five lines plus one full line: six; one more character on it wraps into a seventh.
    const QString five = QStringLiteral("1\n2\n3\n4\n5\n");
    memo->setPlainText(five + line);
    EXPECT_EQ(memo->toPlainText(), five + line);
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    shown.report.MemoCommandMouseDown();
    type(memo, QStringLiteral("あ"));
    EXPECT_EQ(memo->toPlainText(), five + line);
    EXPECT_EQ(memo->textCursor().position(), static_cast<int>((five + line).size()));

    // Committed from the input method (the character measured above): the same.
    QInputMethodEvent composing(QStringLiteral("あ"), {});
    QCoreApplication::sendEvent(memo, &composing);
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("あ"));
    QCoreApplication::sendEvent(memo, &commit);
    EXPECT_EQ(memo->toPlainText(), five + line);
}

TEST(ReportComment, ALoadedSevenLineCommentLoadsWholeAndOnlyShrinks) {
    ShownReport shown;
    QPlainTextEdit* memo = shown.memo();
    const QString seven = QStringLiteral("1\n2\n3\n4\n5\n6\n7");
    // As the file loader sets it.
    shown.report.memoCheck = false;
    memo->setPlainText(seven);
    shown.report.memoCheck = true;
    shown.report.memoText = seven;
    EXPECT_EQ(shown.report.MemoLineCount(), 7);
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    shown.report.MemoCommandMouseDown();  // as a click at the end does
    type(memo, QStringLiteral("x"));
    EXPECT_EQ(memo->toPlainText(), seven);
    EXPECT_EQ(memo->textCursor().position(), 13);
    // Deleting lines is an edit that leaves fewer than seven.
    press(memo, Qt::Key_Backspace);
    press(memo, Qt::Key_Backspace);
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("1\n2\n3\n4\n5\n6"));
}

// Prints to a PDF file on an A4 page at 300 dpi without margins, or cancels.
class PdfPrinter final : public kestrova::reports::IReportPrinter {
public:
    PdfPrinter(QString path, bool accept) : path_(std::move(path)), accept_(accept) {
        kestrova::reports::SetReportPrinter(this);
    }
    ~PdfPrinter() override { kestrova::reports::SetReportPrinter(nullptr); }
    PdfPrinter(const PdfPrinter&) = delete;
    PdfPrinter& operator=(const PdfPrinter&) = delete;
    bool Ask(QPrinter& printer) override {
        ++asked;
        landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path_);
        printer.setResolution(300);
        printer.setFullPage(true);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageMargins(QMarginsF(0, 0, 0, 0));
        return accept_;
    }
    int asked = 0;
    bool landscape = false;

private:
    QString path_;
    bool accept_;
};

bool dark(QRgb pixel) { return qGray(pixel) < 128; }
bool blue(QRgb pixel) {
    return qBlue(pixel) > qRed(pixel) + 60 && qBlue(pixel) > qGreen(pixel) + 60;
}

// Counts the pixels of area that match.
template <typename Test>
int count(const QImage& image, const QRect& area, Test test) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += test(image.pixel(x, y)) ? 1 : 0;
    }
    return n;
}

void fill(TTyouhyouDlg& report) {
    report.Image1->DrawEventLine(100);
    report.Image2->DrawEventLine(200);
    report.Image3->DrawEventLine(300);
    // Image4 has no picture.
    report.TxtDrive->setText(QStringLiteral("山田"));
    report.MemoCommand->setPlainText(QStringLiteral("一行目\n二行目"));
}

TEST(ReportPrint, PictureOfTheDialog) {
    Environment env;
    TTyouhyouDlg report;
    fill(report);
    const QImage picture = report.PrintPicture();
    // 3 x (669 + 16) by 3 x (402 + 23).
    EXPECT_EQ(picture.size(), QSize(2055, 1275));

    // Strip panels: a black frame one pixel outside three times the panel; the picture inside.
    for (const auto& [panel, strip] :
         {std::pair{report.Panel1, report.Image1}, std::pair{report.Panel4, report.Image4}}) {
        const QRect area(3 * panel->pos(), 3 * panel->size());
        SCOPED_TRACE(area.x());
        EXPECT_EQ(picture.pixel(area.left() - 1, area.top() + 20), qRgb(0, 0, 0));
        EXPECT_EQ(picture.pixel(area.right() + 1, area.top() + 20), qRgb(0, 0, 0));
        EXPECT_EQ(picture.pixel(area.left() + 20, area.top() - 1), qRgb(0, 0, 0));
        EXPECT_EQ(picture.pixel(area.left() + 20, area.bottom() + 1), qRgb(0, 0, 0));
        const int blues = count(picture, area, blue);
        const int others = count(picture, area, [](QRgb p) { return p != qRgb(255, 255, 255); });
        if (strip->Picture().isNull()) {
            EXPECT_EQ(others, 0);  // the speeding strip's frame stays empty
        } else {
            EXPECT_GT(blues, 0);
            // The line at 100 of 400 lands a quarter across the stretched picture.
            const int x = area.left() + area.width() * 100 / 400;
            EXPECT_TRUE(blue(picture.pixel(x + 1, area.top() + area.height() / 2)));
            EXPECT_EQ(blues, others);
        }
    }
    // Texts by their top-left corner: the label's ink starts at or just below 3T, not above.
    const QRect label(3 * report.LblDateTime->pos(), 3 * report.LblDateTime->size());
    EXPECT_EQ(count(picture, QRect(label.left(), label.top() - 20, label.width(), 20), dark), 0);
    EXPECT_GT(count(picture, label, dark), 50);
    // The memo's lines 15 pixels apart, at three times their size; the buttons are not printed.
    const QPoint memoAt = 3 * (report.Panel5->pos() + report.MemoCommand->pos());
    EXPECT_GT(count(picture, QRect(memoAt, QSize(150, 39)), dark), 50);
    EXPECT_GT(count(picture, QRect(memoAt + QPoint(0, 45), QSize(150, 39)), dark), 50);
    EXPECT_EQ(count(picture, QRect(memoAt + QPoint(0, 90), QSize(150, 39)), dark), 0);
    const QRect button(3 * report.BtnPrint->pos(), 3 * report.BtnPrint->size());
    EXPECT_EQ(count(picture, button, dark), 0);
}

TEST(ReportPrint, PrintsToALandscapePage) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg report;
    fill(report);
    const QString pdf = dir.filePath("report.pdf");
    {
        PdfPrinter cancel(pdf, false);
        report.BtnPrintClick();
        EXPECT_EQ(cancel.asked, 1);
        EXPECT_FALSE(QFile::exists(pdf));
    }
    PdfPrinter printer(pdf, true);
    report.BtnPrintClick();
    EXPECT_TRUE(printer.landscape);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))))
        << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble());  // landscape

    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"),
                                         QStringLiteral("-singlefile"), pdf, dir.filePath("page")});
    QFile ppm(dir.filePath("page.ppm"));
    ASSERT_TRUE(ppm.open(QIODevice::ReadOnly));
    const QImage page = kestrova::tests::ParsePnm(ppm.readAll());
    ASSERT_FALSE(page.isNull());
    // A4 landscape at 300 dpi is 3508 x 2480: 2480 < trunc(3508 / 1.2) = 2923, so w = 2976,
    // h = 1275 * 2976 / 2055 = 1846, x = 266: left 267, top 201, right 3241, bottom 2045. At 100
    // dpi a third of that: 89, 67, 1080, 681.
    EXPECT_NEAR(page.width(), 1169, 1);
    EXPECT_NEAR(page.height(), 827, 1);
    const QRect placed(89, 67, 1080 - 89, 681 - 67);
    const int inkInside = count(page, placed, dark);
    const int inkAll = count(page, page.rect(), dark);
    EXPECT_GT(inkInside, 1000);
    EXPECT_EQ(inkAll, inkInside);
    // The first strip's frame on the page: picture x 3 * 117 - 1 = 350 of 2055 maps to
    // 89 + 350 * 991 / 2055 = 257.8; its line at a quarter of the strip is blue.
    const double scale = 991.0 / 2055.0;
    const QRect strip1(3 * report.Panel1->pos(), 3 * report.Panel1->size());
    const QRect onPage(static_cast<int>(89 + strip1.left() * scale) + 2,
                       static_cast<int>(67 + strip1.top() * scale) + 2,
                       static_cast<int>(strip1.width() * scale) - 4,
                       static_cast<int>(strip1.height() * scale) - 4);
    EXPECT_GT(count(page, onPage, [](QRgb p) { return qBlue(p) > qRed(p) + 40; }), 0);
    const QRect strip4(3 * report.Panel4->pos(), 3 * report.Panel4->size());
    const QRect empty(static_cast<int>(89 + strip4.left() * scale) + 2,
                      static_cast<int>(67 + strip4.top() * scale) + 2,
                      static_cast<int>(strip4.width() * scale) - 4,
                      static_cast<int>(strip4.height() * scale) - 4);
    EXPECT_EQ(count(page, empty, [](QRgb p) { return qGray(p) < 230; }), 0);
    EXPECT_FALSE(env.logged("BtnPrintClick ERROR"));

    // Kept for a look by eye.
    QDir().mkpath(QStringLiteral(KESTROVA_BINARY_DIR "/artifacts"));
    page.save(QStringLiteral(KESTROVA_BINARY_DIR "/artifacts/report-print-page.png"));
}

}  // namespace

namespace {

TEST(ReportClose, ClosingEnablesTheReportIconAndReleasesTheLists) {
    Environment env;
    TTyouhyouDlg report;
    std::vector<bool> icon;
    QObject::connect(&report, &TTyouhyouDlg::reportIconEnabledChanged,
                     [&icon](bool enabled) { icon.push_back(enabled); });
    report.show();
    report.fileList = {QStringLiteral("/a.asf")};
    report.fileTimeList = {QStringLiteral("2012/06/29 13:30:00")};
    report.BtnClose->click();
    EXPECT_FALSE(report.isVisible());
    EXPECT_EQ(icon, (std::vector<bool>{false, true}));
    EXPECT_TRUE(report.fileList.isEmpty());
    EXPECT_TRUE(report.fileTimeList.isEmpty());
}

}  // namespace
