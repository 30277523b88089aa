#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "tests/support/FrameGuiApp.h"

namespace {

// Stands in for the main window: remembers whether it was ever shown and whether it was closed.
class FakeMainWindow : public QWidget {
public:
    bool everShown = false;
    bool closed = false;

protected:
    // Notes the event and passes it on, so the widget still behaves as usual. everShown stays true
    // after a hide, so a brief showing is seen as well.
    void showEvent(QShowEvent* event) override {
        everShown = true;
        QWidget::showEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        closed = true;
        QWidget::closeEvent(event);
    }
};

class PassinputTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::tests::guiApp();
        PasswordOK = false;
        main_ = std::make_unique<FakeMainWindow>();
        kestrova::frame::MainFormWindow = main_.get();
        dialog_ = std::make_unique<TSDDlg>();
        SDDlg = dialog_.get();
        TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
            messages_.push_back(number);
            return 1;
        });
        prompt_ = std::make_unique<TPassWordInput>();
        PassWordInput = prompt_.get();
        prompt_->ExpectedPassword = "Secr3t";
        prompt_->show();
    }
    void TearDown() override {
        TSDDlg::SetAnswerer(nullptr);
        PassWordInput = nullptr;
        prompt_.reset();
        SDDlg = nullptr;
        kestrova::frame::MainFormWindow = nullptr;
        PasswordOK = false;
    }

    void type(const QString& text) {
        prompt_->Edit1->clear();
        prompt_->Edit1->insert(text);
    }
    void press(int key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // sendEvent delivers before it returns, so the event may live on the stack, and the edit
        // gets the key whether or not it has the focus.
        QCoreApplication::sendEvent(prompt_->Edit1, &event);
    }

    void expectRefused() {
        EXPECT_EQ(messages_, std::vector<int>{13});
        EXPECT_TRUE(prompt_->isVisible());
        EXPECT_FALSE(PasswordOK);
        EXPECT_FALSE(main_->everShown);
        // The refused text is left selected, so typing replaces it; with empty text both sides are
        // empty.
        EXPECT_EQ(prompt_->Edit1->selectedText(), prompt_->Edit1->text());
    }
    void expectEnded() {
        EXPECT_FALSE(prompt_->isVisible());
        EXPECT_TRUE(main_->closed);
        EXPECT_FALSE(main_->everShown);
        EXPECT_FALSE(PasswordOK);
        EXPECT_TRUE(messages_.empty());
    }

    std::unique_ptr<FakeMainWindow> main_;
    std::unique_ptr<TSDDlg> dialog_;
    std::unique_ptr<TPassWordInput> prompt_;
    std::vector<int> messages_;
};

TEST_F(PassinputTest, FormIsLaidOutAsDesigned) {
    EXPECT_EQ(prompt_->windowTitle(), QStringLiteral("Kestrova"));
    EXPECT_EQ(prompt_->size(), QSize(436, 254));
    // The first check is on the font asked for, the next on the font the system really uses for
    // it.
    EXPECT_EQ(prompt_->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(QFontInfo(prompt_->font()).family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(prompt_->font().pixelSize(), 30);
    EXPECT_TRUE(prompt_->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(prompt_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(prompt_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(prompt_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    struct Item {
        QWidget* widget;
        QString text;
        QPoint at;
        QSize size;  // empty: sized by its text
        int pixels;
    };
    const std::vector<Item> items = {
        {prompt_->LabelHeader, QStringLiteral("パスワードを入力してください"), {8, 45}, {}, 19},
        {prompt_->LabelPsw, QStringLiteral("パスワード："), {72, 107}, {}, 16},
        {prompt_->Edit1, QString(), {200, 104}, {193, 24}, 16},
        {prompt_->ButtonOK, QStringLiteral("OK"), {72, 168}, {115, 33}, -1},
        {prompt_->ButtonCancel, QStringLiteral("キャンセル"), {278, 168}, {115, 33}, -1},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.widget->objectName().toStdString());
        EXPECT_EQ(item.widget->pos(), item.at);
        if (!item.size.isEmpty()) {
            EXPECT_EQ(item.widget->size(), item.size);
        }
        // The buttons carry -1, which leaves their font size unchecked; an empty size above is
        // skipped in the same way.
        if (item.pixels > 0) {
            EXPECT_EQ(item.widget->font().pixelSize(), item.pixels);
        }
        if (auto* label = qobject_cast<QLabel*>(item.widget)) {
            EXPECT_EQ(label->text(), item.text);
        }
        if (auto* button = qobject_cast<QPushButton*>(item.widget)) {
            EXPECT_EQ(button->text(), item.text);
        }
    }
}

TEST_F(PassinputTest, EditEchoesStarsWithoutALengthLimit) {
    EXPECT_EQ(prompt_->Edit1->echoMode(), QLineEdit::Password);
    EXPECT_EQ(prompt_->Edit1->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                 prompt_->Edit1),
              '*');
    // Longer than the 32767 characters QLineEdit allows by default, so a limit left in place would
    // cut the text.
    const QString longText(40000, u'a');
    type(longText);
    EXPECT_EQ(prompt_->Edit1->text(), longText);
    EXPECT_EQ(prompt_->Edit1->displayText(), QString(40000, u'*'));
}

TEST_F(PassinputTest, RightPasswordShowsTheMainWindow) {
    for (const bool byEnter : {false, true}) {
        SCOPED_TRACE(byEnter);
        // The first turn left the main window shown and PasswordOK set, so both are put back
        // before the Enter turn.
        PasswordOK = false;
        main_->hide();
        main_->everShown = false;
        prompt_->show();
        type(QStringLiteral("Secr3t"));
        if (byEnter) {
            press(Qt::Key_Return);
        } else {
            prompt_->ButtonOK->click();
        }
        EXPECT_TRUE(PasswordOK);
        EXPECT_TRUE(main_->everShown);
        EXPECT_FALSE(prompt_->isVisible());
        EXPECT_FALSE(main_->closed);
        EXPECT_TRUE(messages_.empty());
    }
}

TEST_F(PassinputTest, RightPasswordInCp932IsRecognised) {
    // The typed text is Unicode while the expected password is in CP932 bytes, so this passes only
    // if the two are brought to one encoding.
    prompt_->ExpectedPassword = "\x83\x70\x83\x58";  // CP932 "パス"
    type(QStringLiteral("パス"));
    prompt_->ButtonOK->click();
    EXPECT_TRUE(PasswordOK);
    EXPECT_TRUE(main_->everShown);
}

TEST_F(PassinputTest, WrongPasswordShowsMessage13AndKeepsThePrompt) {
    struct Case {
        const char* what;
        QString typed;
        bool byEnter;
    };
    const std::vector<Case> cases = {
        {"wrong", QStringLiteral("nope"), false},
        {"other letter case", QStringLiteral("secr3t"), false},
        {"other letter case by Enter", QStringLiteral("SECR3T"), true},
        {"empty", QString(), false},
        {"with a trailing blank", QStringLiteral("Secr3t "), false},
        {"prefix", QStringLiteral("Secr"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages_.clear();
        type(c.typed);
        // Removes any selection, so the one expectRefused looks for must come from the refusal.
        prompt_->Edit1->deselect();
        if (c.byEnter) {
            press(Qt::Key_Enter);
        } else {
            prompt_->ButtonOK->click();
        }
        expectRefused();
    }
}

TEST_F(PassinputTest, CancelEscAndTheCloseBoxEndTheProgram) {
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"Cancel", [this] { prompt_->ButtonCancel->click(); }},
        {"Esc", [this] { press(Qt::Key_Escape); }},
        {"close box", [this] { prompt_->close(); }},
    };
    for (const auto& [what, end] : ways) {
        SCOPED_TRACE(what);
        main_->closed = false;
        prompt_->show();
        // The right password is in the field each time, so ending must not depend on it or accept
        // it.
        type(QStringLiteral("Secr3t"));
        end();
        expectEnded();
    }
}

TEST_F(PassinputTest, WritesItsStartAndEndLinesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString savedAppPath = AppPath;
    AppPath = dir.path();
    ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
    {
        TMyLogModule log;
        MyLogModule = &log;
        const auto linesWith = [&log](const std::string& text) {
            int count = 0;
            for (const std::string& line : log.lines()) {
                // The size check keeps the subtraction below from wrapping; then the line must end
                // with the text.
                if (line.size() > text.size() &&
                    line.compare(line.size() - text.size(), text.size(), text) == 0 &&
                    line.find(" [Debug]  ") != std::string::npos) {
                    ++count;
                }
            }
            return count;
        };
        const auto written = [&log] {
            int count = 0;
            for (const std::string& line : log.lines()) count += line.size() > 19 ? 1 : 0;
            return count;
        };
        const int before = written();
        {
            TPassWordInput prompt;
            prompt.ExpectedPassword = "Secr3t";
            // The fixture's own prompt was built before this log was attached, so its start line
            // is not counted.
            EXPECT_EQ(linesWith("TPassWordInput::TPassWordInput() START"), 1);
            prompt.Edit1->insert(QStringLiteral("wrong"));
            prompt.ButtonOKClick();
            prompt.Edit1->clear();
            prompt.Edit1->insert(QStringLiteral("Secr3t"));
            prompt.ButtonOKClick();
        }
        EXPECT_EQ(linesWith("TPassWordInput::~TPassWordInput() END"), 1);
        // Two lines in all, start and end: neither the wrong nor the right attempt writes one.
        EXPECT_EQ(written(), before + 2);
        for (const std::string& line : log.lines()) {
            EXPECT_EQ(line.find("Secr3t"), std::string::npos);
            EXPECT_EQ(line.find("wrong"), std::string::npos);
        }
        // Cleared while log still exists; the fixture's prompt is destroyed later and must not
        // reach it.
        MyLogModule = nullptr;
    }
    AppPath = savedAppPath;
}

}  // namespace
