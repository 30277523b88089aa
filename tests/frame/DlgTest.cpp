/*
 * Drives one TSDDlg through ShowMsg and compares what it shows and returns with a table of
 * messages. Most tests install an answerer, a callback that gets the open dialog, records its
 * labels, clicks a button and hands back the result. The DlgLoopTest cases install none, so the
 * dialog's own modal loop runs and a queued call ends it from inside. The dialog is also reachable
 * through the global SDDlg, which the tests of nested messages use. After an answer the dialog has
 * to be idle again, with only its window title carried over.
 */
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/Dlg.h"
#include "tests/support/FrameGuiApp.h"

namespace {

// The messages as the product defines them: "⏎" stands for the line break, "-" for no second
// button or no window title.
struct Expected {
    int number;
    const char* text;
    const char* first;
    const char* second;
    const char* title;
};

// The numbers run from 2 to 43 without a gap, and the order matters: the test that walks this
// table carries the last title forward. A number added here must not also stand in the list of
// OtherNumbersShowTheirNumberWithAnOkButton, which expects the fallback text.
const std::vector<Expected> expectedMessages = {
    {2, R"(静止画を保存しました。)", R"(確認)", R"(-)", R"(-)"},
    {3, R"(静止画保存が失敗しました。)", R"(確認)", R"(-)", R"(-)"},
    {4, R"(印刷が完了しました。)", R"(確認)", R"(-)", R"(-)"},
    {5, R"(印刷が失敗しました。)", R"(確認)", R"(-)", R"(-)"},
    {6, R"(ファイルを再生できません。)", R"(確認)", R"(-)", R"(-)"},
    {7, R"(ファイルを再生できません。)", R"(確認)", R"(-)", R"(-)"},
    {8, R"(再生するファイルを選択してください。)", R"(確認)", R"(-)", R"(-)"},
    {9,
     R"(ファイルのコピーが失敗しました。指定パスが読取専用か、⏎ディスクが一杯かを確かめください！)",
     R"(確認)", R"(-)", R"(-)"},
    {10, R"(既存ファイル(%s)があります。⏎上書きしますか。)", R"(実行)", R"(キャンセル)", R"(-)"},
    {11, R"(ファイルの上書きが失敗しました！⏎指定ファイルが読取専用かを確かめください。)",
     R"(確認)", R"(-)", R"(-)"},
    {12, R"(選択したファイルを削除しますか。)", R"(はい)", R"(いいえ)", R"(-)"},
    {13, R"(パスワードが違います。)", R"(確認)", R"(-)", R"(-)"},
    {14, R"(確認パスワードが違います。)", R"(確認)", R"(-)", R"(-)"},
    {15, R"(パスワードを保存しました。)", R"(確認)", R"(-)", R"(-)"},
    {16, R"(既存パスワードが違います。)", R"(確認)", R"(-)", R"(-)"},
    {17, R"(再生リストにファイルがありません。)", R"(確認)", R"(-)", R"(-)"},
    {18, R"(削除するファイルが選択されていません。)", R"(確認)", R"(-)", R"(-)"},
    {19, R"(コピーするファイルが選択されていません。)", R"(確認)", R"(-)", R"(-)"},
    {20, R"(イベントファイルが存在しません。)", R"(確認)", R"(-)", R"(-)"},
    {21, R"(コピーが終了しました。)", R"(確認)", R"(-)", R"(-)"},
    {22, R"(ASFファイルがありません。)", R"(確認)", R"(-)", R"(-)"},
    {23, R"(ファイルを再生できません。)", R"(確認)", R"(-)", R"(-)"},
    {24, R"(      終了しますか。     )", R"(はい)", R"(キャンセル)", R"(-)"},
    {25, R"(急加速判定の設定値に数字を入力してください。)", R"(確認)", R"(-)", R"(ビューア設定)"},
    {26, R"(急ブレーキ判定の設定値に数字を入力してください。)", R"(確認)", R"(-)",
     R"(ビューア設定)"},
    {27, R"(急ハンドル判定の設定値に数字を入力してください。)", R"(確認)", R"(-)",
     R"(ビューア設定)"},
    {28, R"(速度超過判定の設定値に数字を入力してください。)", R"(確認)", R"(-)", R"(ビューア設定)"},
    {29, R"(急加速判定の設定値が設定範囲を超えています。⏎0.1～1.0の範囲で設定してください。)",
     R"(確認)", R"(-)", R"(ビューア設定)"},
    {30, R"(急ブレーキ判定の設定値が設定範囲を超えています。⏎0.1～1.0の範囲で設定してください。)",
     R"(確認)", R"(-)", R"(ビューア設定)"},
    {31, R"(急ハンドル判定の設定値が設定範囲を超えています。⏎0.1～1.0の範囲で設定してください。)",
     R"(確認)", R"(-)", R"(ビューア設定)"},
    {32, R"(速度超過判定の設定値が設定範囲を超えています。⏎10～120の範囲で設定してください。)",
     R"(確認)", R"(-)", R"(ビューア設定)"},
    {33, R"(運転者を入力してください。)", R"(確認)", R"(-)", R"(イベント集計表示)"},
    {34, R"(車両番号を入力してください。)", R"(確認)", R"(-)", R"(イベント集計表示)"},
    {35, R"(車両番号は8桁の英数字（大文字）を入力してください。)", R"(確認)", R"(-)",
     R"(イベント集計表示)"},
    {36, R"(車両番号は8桁の英数字（大文字）を入力してください。)", R"(確認)", R"(-)",
     R"(イベント集計表示)"},
    {37, R"(ファイルが保存しました。)", R"(確認)", R"(-)", R"(イベント集計表示)"},
    {38, R"(既存ファイルがあります。⏎上書きしますか。)", R"(はい)", R"(いいえ)",
     R"(イベント集計表示)"},
    {39, R"(保存が完了しました。)", R"(確認)", R"(-)", R"(イベント集計表示)"},
    {40, R"(保存が失敗しました。)", R"(確認)", R"(-)", R"(イベント集計表示)"},
    {41,
     R"(ファイルのコピーが失敗しました。指定パスが読取専用か、⏎ディスクが一杯かを確かめください！)",
     R"(確認)", R"(-)", R"(ファイルを削除)"},
    {42, R"(AVI変換が終了しました。)", R"(確認)", R"(-)", R"(-)"},
    {43, R"(変換するするファイルが選択されていません。)", R"(確認)", R"(-)", R"(-)"},
};

// Swaps only the line break mark; a "%s" stays in the text, so the caller has to deal with it for
// message 10.
QString decoded(const char* text) {
    return QString::fromUtf8(text).replace(QStringLiteral("⏎"), QStringLiteral("\n"));
}

// What the dialog showed while its answerer ran.
struct Shown {
    int number = 0;
    QString text;
    QString first;
    QString second;
    bool firstVisible = false;
    bool secondVisible = false;
    QString title;
    int width = 0;
    int height = 0;
    QRect label;
    QRect firstGeometry;
    QRect secondGeometry;
    Qt::TextFormat format = Qt::AutoText;
};

// Copies everything by value, because the labels are emptied and hidden again by the time ShowMsg
// returns.
Shown capture(int number, const TSDDlg& dialog) {
    Shown shown;
    shown.number = number;
    shown.text = dialog.Line2Label->text();
    shown.first = dialog.OKSDLabel->text();
    shown.second = dialog.NGLabel->text();
    // isHidden reads the button's own flag. isVisible would also be false whenever the dialog
    // window itself is not on screen.
    shown.firstVisible = !dialog.OKSDLabel->isHidden();
    shown.secondVisible = !dialog.NGLabel->isHidden();
    shown.title = dialog.windowTitle();
    shown.width = dialog.width();
    shown.height = dialog.height();
    shown.label = dialog.Line2Label->geometry();
    shown.firstGeometry = dialog.OKSDLabel->geometry();
    shown.secondGeometry = dialog.NGLabel->geometry();
    shown.format = dialog.Line2Label->textFormat();
    return shown;
}

// Measures with the font the dialog is expected to use, IPAGothic at 16 pixels, so a change of the
// dialog's font has to be made here too. Lines are measured one by one, since a message with a
// break is only as wide as its widest line. An empty text gives 0.
int longestLine(const QString& text) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(16);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split(u'\n')) {
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

// Gives each test a new dialog, so a title left by one test cannot reach the next.
class DlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is created.
        kestrova::tests::guiApp();
        dialog_ = std::make_unique<TSDDlg>();
        SDDlg = dialog_.get();
    }
    void TearDown() override {
        // The answerer and the target source are static and outlive the dialog, and their lambdas
        // refer to locals of the test, so both are dropped here.
        TSDDlg::SetAnswerer(nullptr);
        TSDDlg::SetLastTargetSource(nullptr);
        // The dialog itself is destroyed later, with the fixture; the global must not point at it
        // by then.
        SDDlg = nullptr;
    }

    // Shows a message, answering it with the given button (1 or 2), and returns what was shown.
    Shown show(int number, int button, int* result = nullptr) {
        Shown shown;
        TSDDlg::SetAnswerer([&shown, button](int n, TSDDlg& dialog) {
            // Has to come before the click, so that the labels are read while the question is
            // still open.
            shown = capture(n, dialog);
            (button == 1 ? dialog.OKSDLabel : dialog.NGLabel)->click();
            // The click has already set the dialog's result; ShowMsg gets it as the answer.
            return dialog.result();
        });
        const int answer = dialog_->ShowMsg(number);
        if (result != nullptr) *result = answer;
        return shown;
    }

    // The title is left out on purpose of this check, because it stays from one message to the
    // next.
    void expectIdle() const {
        EXPECT_TRUE(dialog_->OKSDLabel->isHidden());
        EXPECT_TRUE(dialog_->NGLabel->isHidden());
        EXPECT_TRUE(dialog_->Line2Label->text().isEmpty());
        EXPECT_TRUE(dialog_->OKSDLabel->text().isEmpty());
        EXPECT_TRUE(dialog_->NGLabel->text().isEmpty());
        EXPECT_FALSE(dialog_->InShowMsg);
    }

    std::unique_ptr<TSDDlg> dialog_;
};

TEST_F(DlgTest, StartsIdleWithItsOwnTitleAndDesignSize) {
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("ダイアログ"));
    EXPECT_EQ(dialog_->size(), QSize(267, 122));
    EXPECT_EQ(dialog_->font().pixelSize(), 16);
    EXPECT_TRUE(dialog_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(dialog_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    expectIdle();
}

TEST_F(DlgTest, EveryNumberedMessageShowsItsTextButtonsAndTitle) {
    // The title expected at the moment. It starts as the dialog's own and changes only at entries
    // that name one: 25 sets "ビューア設定", which holds until 33, and the title of 41 still stands for
    // 42 and 43.
    QString title = QStringLiteral("ダイアログ");
    for (const Expected& e : expectedMessages) {
        SCOPED_TRACE(e.number);
        for (const int button : {1, 2}) {
            const bool twoButtons = std::string(e.second) != "-";
            // A message with one button hides the second, so there is nothing to answer with 2.
            if (button == 2 && !twoButtons) continue;
            int result = 0;
            const Shown shown = show(e.number, button, &result);
            // No target source is set in this test, so the file name is empty and the text reads
            // "既存ファイル()があります。".
            if (e.number == 10) {
                EXPECT_EQ(shown.text, decoded(e.text).replace(QStringLiteral("%s"), QString()));
            } else {
                EXPECT_EQ(shown.text, decoded(e.text));
            }
            EXPECT_EQ(shown.first, QString::fromUtf8(e.first));
            EXPECT_TRUE(shown.firstVisible);
            EXPECT_EQ(shown.secondVisible, twoButtons);
            if (twoButtons) {
                EXPECT_EQ(shown.second, QString::fromUtf8(e.second));
            }
            if (std::string(e.title) != "-") title = QString::fromUtf8(e.title);
            EXPECT_EQ(shown.title, title);
            EXPECT_EQ(result, button);
            expectIdle();
        }
    }
}

TEST_F(DlgTest, OtherNumbersShowTheirNumberWithAnOkButton) {
    // 1 and 44 lie just outside the table's range; the others cover zero, a negative and a large
    // number.
    for (const int number : {1, 44, 0, -7, 1000}) {
        int result = 0;
        const Shown shown = show(number, 1, &result);
        EXPECT_EQ(shown.text, QStringLiteral("B_no = ") + QString::number(number));
        EXPECT_EQ(shown.first, QStringLiteral("OK"));
        EXPECT_FALSE(shown.secondVisible);
        EXPECT_EQ(result, 1);
    }
}

TEST_F(DlgTest, WidthFollowsTheLongestLineAndButtonsAreCentred) {
    // A mix of one and two buttons, one and two lines, padded text (24) and the fallback (44).
    for (const int number : {2, 9, 10, 12, 24, 29, 44}) {
        SCOPED_TRACE(number);
        const Shown shown = show(number, 1);
        const int labelWidth = longestLine(shown.text);
        EXPECT_EQ(shown.label.topLeft(), QPoint(27, 24));
        EXPECT_EQ(shown.label.width(), labelWidth);
        // The label starts at 27, so 73 pixels remain to its right. A label 200 wide gives a
        // dialog 300 wide.
        const int w = labelWidth + 100;
        EXPECT_EQ(shown.width, w);
        EXPECT_EQ(shown.height, 122);
        EXPECT_EQ(shown.firstGeometry.size(), QSize(60, 22));
        EXPECT_EQ(shown.firstGeometry.top(), 84);
        if (shown.secondVisible) {
            EXPECT_EQ(shown.secondGeometry.size(), QSize(79, 22));
            EXPECT_EQ(shown.secondGeometry.top(), 84);
            // The two buttons and the gap of 30 are centred as one block, rounded down: at width
            // 300, (300 - 60 - 79 - 30) / 2 = 65, and the second button starts at 155. A single
            // button would start at 120.
            const int firstLeft = (w - 60 - 79 - 30) / 2;
            EXPECT_EQ(shown.firstGeometry.left(), firstLeft);
            EXPECT_EQ(shown.secondGeometry.left(), firstLeft + 60 + 30);
        } else {
            EXPECT_EQ(shown.firstGeometry.left(), (w - 60) / 2);
        }
    }
}

TEST_F(DlgTest, OverwriteQuestionNamesTheTargetsFileAsPlainText) {
    struct Case {
        QString target;
        QString name;
    };
    // The name is what follows the last backslash, slash or colon, whichever comes last. A target
    // ending in a separator, or an empty one, gives an empty name. Percent sequences within a name
    // must come through unchanged.
    const std::vector<Case> cases = {
        {QStringLiteral("C:\\Pelmar\\Data\\20240101\\clip.asf"), QStringLiteral("clip.asf")},
        {QStringLiteral("/media/card/AVI_20240101/clip.avi"), QStringLiteral("clip.avi")},
        {QStringLiteral("D:clip.asf"), QStringLiteral("clip.asf")},
        {QStringLiteral("/dir\\mixed:x/<i>x&amp;y%s%d%1.asf"),
         QStringLiteral("<i>x&amp;y%s%d%1.asf")},
        {QStringLiteral("ドライブ/記録.asf"), QStringLiteral("記録.asf")},
        {QStringLiteral("folder/"), QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        TSDDlg::SetLastTargetSource([&c] { return c.target; });
        int result = 0;
        const Shown shown = show(10, 2, &result);
        EXPECT_EQ(shown.text, QStringLiteral("既存ファイル(") + c.name +
                                  QStringLiteral(")があります。\n上書きしますか。"));
        // With rich text the label would swallow the "<i>" and turn "&amp;" into "&".
        EXPECT_EQ(shown.format, Qt::PlainText);
        EXPECT_EQ(shown.first, QStringLiteral("実行"));
        EXPECT_EQ(shown.second, QStringLiteral("キャンセル"));
        EXPECT_EQ(result, 2);
    }
}

TEST_F(DlgTest, TitleOfAMessageStaysForLaterMessages) {
    EXPECT_EQ(show(2, 1).title, QStringLiteral("ダイアログ"));
    EXPECT_EQ(show(25, 1).title, QStringLiteral("ビューア設定"));
    EXPECT_EQ(show(2, 1).title, QStringLiteral("ビューア設定"));
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("ビューア設定"));
    EXPECT_EQ(show(41, 1).title, QStringLiteral("ファイルを削除"));
    // The fallback for unlisted numbers leaves the title alone as well.
    EXPECT_EQ(show(44, 1).title, QStringLiteral("ファイルを削除"));
}

TEST_F(DlgTest, AnyWayOutButTheFirstButtonGivesTwo) {
    struct Case {
        const char* what;
        std::function<int(TSDDlg&)> answer;
    };
    // Only a result of 1 counts as the first button. Esc leaves QDialog's rejected code 0, the
    // third case returns 7 and the last throws; ShowMsg has to turn each into 2, which for message
    // 12 is the "いいえ" answer.
    const std::vector<Case> cases = {
        {"second button",
         [](TSDDlg& d) {
             d.NGLabel->click();
             return d.result();
         }},
        {"Esc",
         [](TSDDlg& d) {
             d.reject();
             return d.result();
         }},
        {"unexpected result", [](TSDDlg&) { return 7; }},
        {"failure while shown", [](TSDDlg&) -> int { throw std::runtime_error("no window"); }},
    };
    for (const Case& c : cases) {
        TSDDlg::SetAnswerer([&c](int, TSDDlg& d) { return c.answer(d); });
        EXPECT_EQ(dialog_->ShowMsg(12), 2) << c.what;
        // Holds after the exception too, so the clearing up must not depend on a normal return.
        expectIdle();
    }
}

TEST_F(DlgTest, FailureWhilePreparingGivesTwoAndShowsNothing) {
    // Message 10 asks for the target while its text is being put together, so this throws before
    // anything is shown.
    TSDDlg::SetLastTargetSource([]() -> QString { throw std::runtime_error("bad path"); });
    bool shown = false;
    TSDDlg::SetAnswerer([&shown](int, TSDDlg&) {
        shown = true;
        // Would give 1 if the answerer were reached, so the 2 below cannot come from it.
        return 1;
    });
    EXPECT_EQ(dialog_->ShowMsg(10), 2);
    EXPECT_FALSE(shown);
    expectIdle();
}

TEST_F(DlgTest, MessageDuringAnOpenMessageClosesBothWithTwo) {
    int inner = 0;
    QString textDuringInner;
    TSDDlg::SetAnswerer([&](int number, TSDDlg& d) {
        if (number == 12) {
            // A timer handler inside the open question shows another message.
            inner = SDDlg->ShowMsg(7);
            // Read after the inner call returned: the open dialog now carries the text of message
            // 7 in place of its question.
            textDuringInner = d.Line2Label->text();
        }
        return 1;  // the user would have said yes
    });
    // The answer 1 is overruled, because the question it belonged to was replaced; a deletion must
    // not be confirmed that way.
    EXPECT_EQ(dialog_->ShowMsg(12), 2);
    EXPECT_EQ(inner, 2);
    EXPECT_EQ(textDuringInner, QStringLiteral("ファイルを再生できません。"));
    expectIdle();
    // The next message is shown normally again.
    TSDDlg::SetAnswerer([](int, TSDDlg&) { return 1; });
    // The interruption counts for that one call only.
    EXPECT_EQ(dialog_->ShowMsg(12), 1);
}

// The real modal loop, ended from inside it by a queued call.
class DlgLoopTest : public DlgTest {
protected:
    // Runs ShowMsg without an answerer. The call is queued first because ShowMsg blocks; it is
    // delivered once the modal loop handles events.
    int runLoop(int number, std::function<void(TSDDlg&)> inside) {
        TSDDlg* dialog = dialog_.get();
        QMetaObject::invokeMethod(
            dialog, [dialog, inside] { inside(*dialog); }, Qt::QueuedConnection);
        // Keeps a broken loop from hanging the test run.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, dialog, [this, dialog] {
            hung_ = true;
            // Ends the loop with 1, which some cases expect, so hung_ is what makes the test fail.
            dialog->done(1);
        });
        guard.start(20000);
        const int result = dialog->ShowMsg(number);
        EXPECT_FALSE(hung_);
        return result;
    }
    bool hung_ = false;
};

TEST_F(DlgLoopTest, ButtonsEscAndCloseEndTheModalLoop) {
    struct Case {
        const char* what;
        int number;
        std::function<void(TSDDlg&)> inside;
        int expected;
    };
    // Esc is sent as a real key event here, not as a call of reject. In the timer case nothing is
    // clicked: the second ShowMsg alone has to end the loop of the first.
    const std::vector<Case> cases = {
        {"first button", 12, [](TSDDlg& d) { d.OKSDLabel->click(); }, 1},
        {"second button", 12, [](TSDDlg& d) { d.NGLabel->click(); }, 2},
        {"Esc", 24,
         [](TSDDlg& d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(&d, &esc);
         },
         2},
        {"close command", 24, [](TSDDlg& d) { d.close(); }, 2},
        {"message from a timer", 12, [](TSDDlg&) { SDDlg->ShowMsg(7); }, 2},
        {"OK of a diagnostic number", 44, [](TSDDlg& d) { d.OKSDLabel->click(); }, 1},
    };
    for (const Case& c : cases) {
        // Both start as false, so a callback that never ran fails the checks below too.
        bool visibleInside = false;
        bool inShowMsgInside = false;
        const int result = runLoop(c.number, [&](TSDDlg& d) {
            visibleInside = d.isVisible();
            inShowMsgInside = d.InShowMsg;
            c.inside(d);
        });
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_TRUE(visibleInside) << c.what;
        EXPECT_TRUE(inShowMsgInside) << c.what;
        EXPECT_FALSE(dialog_->isVisible()) << c.what;
        expectIdle();
    }
}

}  // namespace
