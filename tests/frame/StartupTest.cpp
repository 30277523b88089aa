/*
 * Runs the whole start-up inside the test process and checks which forms it creates, which boxes
 * it shows, what it logs and what it leaves behind. The fixture supplies the folders, short lock
 * waits and two form factories, which note their calls in a shared list. The second factory queues
 * the step that calls the test's own callback from the running event loop and then ends that loop.
 * Checks on live forms therefore sit in the callback, while checks on the log, the boxes and the
 * lock follow the return of the run.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/InstallSettings.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "frame/ProgBar.h"
#include "frame/Startup.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/Volumes.h"
#include "tests/platform/FifoWatchdog.h"
#include "tests/support/ProgramCard.h"
#include "tests/support/TestApplication.h"

namespace kestrova::frame {

namespace {

using kestrova::testing::RecordingPresenter;

// Stands in for the main window: notes its construction and destruction in the log.
class FakeMainForm : public QWidget {
public:
    explicit FakeMainForm(QWidget* owner) : QWidget(owner) { LogDebugLine("FakeMainForm START"); }
    ~FakeMainForm() override { LogDebugLine("FakeMainForm END"); }
};
// Filled by CreateForm in the main form factory, so the tests can compare it with the
// application's own pointers while the loop runs.
FakeMainForm* FakeMain = nullptr;

// The fixed card below the volume fake of the system volumes.
class StartupTest : public kestrova::tests::ProgramCardTest {
protected:
    // A fatal assertion leaves only the function it is in, so the nested calls are wrapped to stop
    // this set-up as well. The key values have to be in place before the program folder is made
    // from them.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ProgramCardTest::SetUp());
        qputenv("KESTROVA_DRIVE_ROOT", root.toLocal8Bit());
        install.recordingKeyBase = {1, 2, 3, 4};
        install.recordingKeyMask = {5, 6, 7, 8};
        ASSERT_NO_FATAL_FAILURE(MakeProgramFolder(install));

        options.programFolder = program;
        options.lockFolder = runtime;
        // Keeps the case with a lock held elsewhere short.
        options.lockAttempts = 2;
        options.lockInterval = std::chrono::milliseconds(1);
        options.createMainForm = [this](platform::Application& app) -> QWidget* {
            creation.push_back("main");
            return app.CreateForm(FakeMain);
        };
        // Whatever the running program is to do, it ends the loop when it is done.
        options.createLaterForms = [this](platform::Application& app) {
            creation.push_back("later");
            // The zero timer fires only once events are processed, after this factory has
            // returned, so the callback sees the start-up's forms complete.
            QTimer::singleShot(0, &app, [this] {
                if (whileRunning) whileRunning();
                if (MainFormWindow != nullptr) MainFormWindow->close();
                // Ends the loop even where closing the main window does not, or where there is no
                // main window to close.
                platform::Application::instance()->Terminate();
            });
        };
    }
    // The variable belongs to the whole process and would otherwise reach later tests.
    void TearDown() override { qunsetenv("KESTROVA_DRIVE_ROOT"); }

    // Splits the saved log at CR LF. Text after the last line end is dropped, so "a\r\nb" gives
    // only "a", and a log that cannot be read gives no lines.
    std::vector<std::string> logLines() const {
        std::string text;
        if (!platform::readWholeFile(program + QStringLiteral("/Icon/Log.log"), text)) return {};
        std::vector<std::string> lines;
        std::size_t start = 0;
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }
    // The text after the time stamp and level tag.
    static std::string message(const std::string& line) {
        // The tag searched for is 10 characters long, counting the space before it and the two
        // after it. A line without the tag comes back whole.
        const std::size_t tag = line.find(" [Debug]  ");
        return tag == std::string::npos ? line : line.substr(tag + 10);
    }

    // One application object serves the runs of these tests, so state left in it by one run would
    // show in the next.
    platform::Application& app = kestrova::testing::testApplication();
    RecordingPresenter presenter;
    kestrova::frame::InstallSettings install = TestInstall();
    kestrova::frame::StartupOptions options;
    std::vector<std::string> creation;
    std::function<void()> whileRunning;
};

TEST_F(StartupTest, WithoutPasswordTheMainWindowLeadsAndTheLogFramesTheRun) {
    bool mainIsApplicationMainForm = false;
    bool promptHidden = false;
    // The forms exist only during the run: the window pointer is null again afterwards. The flags
    // carry the two results out and also prove that the callback was reached, since they start as
    // false.
    whileRunning = [&] {
        mainIsApplicationMainForm = app.MainForm() == FakeMain && MainFormWindow == FakeMain;
        promptHidden = PassWordInput != nullptr && !PassWordInput->isVisible();
        EXPECT_TRUE(PasswordOK);
        EXPECT_EQ(PassWordInput->ExpectedPassword, "");
        EXPECT_NE(SDDlg, nullptr);
        EXPECT_NE(ProgForm, nullptr);
        EXPECT_EQ(app.Title(), QStringLiteral("Kestrova  Z1UZ01"));
        EXPECT_EQ(AppDriveRoot, root);
    };
    EXPECT_EQ(kestrova::frame::RunProgram(app, options), 0);
    EXPECT_TRUE(mainIsApplicationMainForm);
    EXPECT_TRUE(promptHidden);
    EXPECT_TRUE(presenter.boxes.empty());
    EXPECT_EQ(creation, (std::vector<std::string>{"main", "later"}));
    EXPECT_EQ(MyLogModule, nullptr);
    EXPECT_EQ(MainFormWindow, nullptr);

    const std::vector<std::string> lines = logLines();
    // The fewest lines a full run can leave: the START line, two constructions and two
    // destructions.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(message(lines[0]),
              "================================== Application [Kestrova] START!  (App Path:" +
                  platform::toAnsi(program) + ")========================");
    EXPECT_EQ(message(lines[1]), "FakeMainForm START");
    EXPECT_EQ(message(lines[2]), "TPassWordInput::TPassWordInput() START");
    // Destroyed last first: the prompt (created after the main window) ends before it, and
    // the main window's END is the last line because the log is saved after every form.
    const auto at = [&](const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (message(lines[i]) == text) return static_cast<int>(i);
        }
        return -1;
    };
    EXPECT_LT(at("TPassWordInput::~TPassWordInput() END"), at("FakeMainForm END"));
    EXPECT_EQ(message(lines.back()), "FakeMainForm END");

    // The lock was released.
    platform::SingleInstanceLock lock;
    // Even with 0 as the count, a free lock is acquired, while one still held by the finished run
    // would not be.
    EXPECT_EQ(
        lock.acquire(runtime, kestrova::frame::InstanceLockName, 0, std::chrono::milliseconds(0)),
        platform::SingleInstanceLock::Result::Acquired);
}

// A stored password reverses the order of creation: the prompt comes first and becomes the
// application's main form, while the main window exists but stays hidden. The second and third log
// lines are the mirror image of those in a run without a password.
TEST_F(StartupTest, StoredPasswordPutsThePromptFirstWithTheMainWindowHidden) {
    struct Case {
        std::vector<std::uint8_t> stored;
        std::string expected;
    };
    // "IxkcDiwpDjei" as bytes stands for the installation's default password; "12" scrambled
    // with the key above: ('1' ^ 'A') + 0x30 = 0xA0, ('2' ^ 'B') + 0x30 = 0xA0.
    const std::vector<Case> cases = {
        {{0x49, 0x78, 0x6B, 0x63, 0x44, 0x69, 0x77, 0x70, 0x44, 0x6A, 0x65, 0x69}, "4321"},
        {{0xA0, 0xA0}, "12"},
    };
    for (const Case& c : cases) {
        platform::IniFile settings(program + QStringLiteral("/Icon/view"));
        ASSERT_TRUE(settings.writeBinary("SYSTEM", "p_m", c.stored));
        bool promptLeads = false;
        bool mainHidden = false;
        std::string expected;
        whileRunning = [&] {
            promptLeads = app.MainForm() == PassWordInput && PassWordInput->isVisible();
            mainHidden = MainFormWindow == FakeMain && !FakeMain->isVisible();
            // Copied during the run because the prompt no longer exists when the run has returned.
            expected = PassWordInput->ExpectedPassword;
            EXPECT_FALSE(PasswordOK);
        };
        kestrova::frame::RunProgram(app, options);
        EXPECT_TRUE(promptLeads) << c.expected;
        EXPECT_TRUE(mainHidden) << c.expected;
        EXPECT_EQ(expected, c.expected);
        const std::vector<std::string> lines = logLines();
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(lines[0].find("Application [Kestrova] START!"), std::string::npos);
        EXPECT_EQ(message(lines[1]), "TPassWordInput::TPassWordInput() START");
        EXPECT_EQ(message(lines[2]), "FakeMainForm START");
        // The next case reads its lines from the top of the log, so it must not find those of this
        // run.
        QFile::remove(program + QStringLiteral("/Icon/Log.log"));
    }
}

// Each start returns 0 although it was refused, so the box is the only sign of the failure. No
// form factory may have been called and no log file may exist.
TEST_F(StartupTest, StartsThatEndBeforeAnyFormShowTheirBox) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QString text;
        platform::BoxIcon icon;
    };
    // Held by the same process that runs the start-up: the lock has to keep out a second holder
    // there too, not just another program.
    platform::SingleInstanceLock running;
    const std::vector<Case> cases = {
        {"another instance",
         [&] {
             ASSERT_EQ(running.acquire(runtime, kestrova::frame::InstanceLockName, 0,
                                       std::chrono::milliseconds(0)),
                       platform::SingleInstanceLock::Result::Acquired);
         },
         QStringLiteral("ビューワは既に起動しています。"), platform::BoxIcon::Error},
        {"no Icon folder", [&] { QDir(program + QStringLiteral("/Icon")).removeRecursively(); },
         QStringLiteral("ドライブ（") + root + QStringLiteral("：内）の書き込みに失敗しました。"),
         platform::BoxIcon::Warning},
        {"no installation file", [&] { QFile::remove(program + QStringLiteral("/Icon/install")); },
         kestrova::frame::InstallSettingsMissingText(), platform::BoxIcon::Error},
    };
    for (const Case& c : cases) {
        // Undoes the case before, which may have left the lock held, the Icon folder removed or
        // the installation file deleted. The boxes and the creation list are emptied because the
        // checks below count from zero.
        running.release();
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Icon")));
        ASSERT_TRUE(kestrova::frame::WriteInstallSettings(program, install));
        presenter.boxes.clear();
        creation.clear();
        c.prepare();

        EXPECT_EQ(kestrova::frame::RunProgram(app, options), 0) << c.name;
        ASSERT_EQ(presenter.boxes.size(), 1u) << c.name;
        EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Error")) << c.name;
        EXPECT_EQ(presenter.boxes[0].text, c.text) << c.name;
        EXPECT_EQ(presenter.boxes[0].icon, c.icon) << c.name;
        EXPECT_TRUE(creation.empty()) << c.name;
        EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Icon/Log.log"))) << c.name;
        EXPECT_FALSE(app.Terminated()) << c.name;  // nothing left over for the next run
    }
}

// Opening a FIFO for reading normally blocks until someone opens it for writing, so a plain read
// of such a file would hang the start.
TEST_F(StartupTest, FifosInPlaceOfItsFilesNeverHoldUpTheStart) {
    struct Case {
        const char* file;
        std::vector<QString> boxes;
        std::vector<std::string> creation;
    };
    const std::vector<Case> cases = {
        // Unreadable installation values end the start as missing ones do.
        {"install", {kestrova::frame::InstallSettingsMissingText()}, {}},
        // Unreadable settings read as none: no password.
        {"view", {}, {"main", "later"}},
        // An unreadable log starts empty; its save at the end puts a file in the FIFO's place.
        {"Log.log", {}, {"main", "later"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Written anew because the first case ends with this file removed.
        ASSERT_TRUE(kestrova::frame::WriteInstallSettings(program, install));
        const QString path = program + QStringLiteral("/Icon/") + QString::fromLatin1(c.file);
        // A FIFO cannot be made under a name that is already in use.
        QFile::remove(path);
        ASSERT_TRUE(kestrova::testing::makeFifo(path));
        presenter.boxes.clear();
        creation.clear();
        // Stays false when the start ends before its loop, because the callback is then never
        // called. The result is thus true exactly in the cases that create forms.
        bool passwordOK = false;
        whileRunning = [&] { passwordOK = PasswordOK; };
        {
            const kestrova::testing::FifoWatchdog watchdog(path);
            EXPECT_EQ(kestrova::frame::RunProgram(app, options), 0);
            EXPECT_FALSE(watchdog.fired()) << "the start waited for a writer";
        }
        std::vector<QString> texts;
        for (const auto& box : presenter.boxes) texts.push_back(box.text);
        EXPECT_EQ(texts, c.boxes);
        EXPECT_EQ(creation, c.creation);
        EXPECT_EQ(passwordOK, !c.creation.empty());
        if (!c.creation.empty()) {
            EXPECT_FALSE(logLines().empty());
        }
        // Leaves neither the FIFO nor this run's log to the next case.
        QFile::remove(path);
        QFile::remove(program + QStringLiteral("/Icon/Log.log"));
    }
}

// The exception comes after the main window was created, so the run has to report it and still
// destroy that window and save the log. The box shows the exception's text with a full stop added:
// "form failed" becomes "form failed.". The log has the text without it.
TEST_F(StartupTest, FailureWhileFormsAreCreatedShowsTheStandardBoxAndEndsInOrder) {
    options.createLaterForms = [](platform::Application&) {
        throw std::runtime_error("form failed");
    };
    EXPECT_EQ(kestrova::frame::RunProgram(app, options), 0);
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Kestrova  Z1UZ01"));
    EXPECT_EQ(presenter.boxes[0].text, QStringLiteral("form failed."));
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    bool logged = false;
    for (const std::string& line : lines) {
        logged = logged || line.find("ERROR:form failed") != std::string::npos;
    }
    EXPECT_TRUE(logged);
    EXPECT_EQ(message(lines.back()), "FakeMainForm END");
}

TEST_F(StartupTest, RelaunchAskedForDuringCreationKeepsTheLoopFromRunning) {
    bool ran = false;
    options.createLaterForms = [&](platform::Application& app) {
        // Queued before the request to terminate, so it would fire if the loop ran at all.
        QTimer::singleShot(0, &app, [&] { ran = true; });
        app.Terminate();  // as the player does when it relaunches
    };
    EXPECT_EQ(kestrova::frame::RunProgram(app, options), 0);
    EXPECT_FALSE(ran);
    // Skipping the loop does not skip the end: the forms are still destroyed and the log is saved
    // after them.
    EXPECT_EQ(message(logLines().back()), "FakeMainForm END");
    // Delivers the timer that is still pending while the local flag it writes to exists. Left in
    // the queue, it would fire in a later test and write to a variable that is gone.
    QCoreApplication::processEvents();
}

}  // namespace

}  // namespace kestrova::frame
