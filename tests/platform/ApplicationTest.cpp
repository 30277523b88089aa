/*
 * Drives the Application object through its form ownership, event loop, exception box and
 * termination signals, with real Qt timers. The tests that call Run first create their forms, then
 * queue timers, raise a signal or call Terminate, and check the state once Run has returned. The
 * fixture ends a loop that does not stop by itself and marks the test as hung, so a missing exit
 * shows as a failed check. The forms report their destruction into a list the fixture owns.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <QWidget>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "tests/support/TestApplication.h"

namespace kestrova::platform {

namespace {

using kestrova::testing::RecordingPresenter;
using kestrova::testing::testApplication;

// Points at the running test's list between SetUp and TearDown and is null otherwise. The
// destructors write through it, so no form may outlive TearDown.
std::vector<std::string>* destructionOrder = nullptr;

// Forms and a data module that note their destruction.
template <int Tag>
class NoteForm : public QWidget {
public:
    explicit NoteForm(QWidget* owner) : QWidget(owner) {}
    ~NoteForm() override { destructionOrder->push_back("form" + std::to_string(Tag)); }
};
// A plain QObject, so it can be created first and still not be taken for the main form.
class NoteModule : public QObject {
public:
    explicit NoteModule(QObject* owner) : QObject(owner) {}
    ~NoteModule() override { destructionOrder->push_back("module"); }
};

NoteModule* Module = nullptr;
NoteForm<1>* Form1 = nullptr;
NoteForm<2>* Form2 = nullptr;
NoteForm<3>* Form3 = nullptr;

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override {
        destructionOrder = &order;
        // A hang would be a failure, never a wait: end any loop that outlives the test.
        QTimer::singleShot(20000, &app, [this] {
            hung = true;
            app.Terminate();
        });
    }
    void TearDown() override {
        // The forms go before the pointer is cleared, since their destructors push into it.
        app.DestroyForms();
        destructionOrder = nullptr;
    }
    platform::Application& app = testApplication();
    std::vector<std::string> order;
    bool hung = false;
};

TEST_F(ApplicationTest, OwnsItsFormsAndDestroysThemLastFirstWithTheModuleLast) {
    app.CreateForm(Module);
    app.CreateForm(Form1);
    app.CreateForm(Form2);
    app.CreateForm(Form3);
    EXPECT_EQ(app.MainForm(), Form1);  // the first widget, not the data module
    app.DestroyForms();
    EXPECT_EQ(order, (std::vector<std::string>{"form3", "form2", "form1", "module"}));
    EXPECT_EQ(Module, nullptr);
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(app.MainForm(), nullptr);
}

TEST_F(ApplicationTest, TerminateBeforeTheLoopKeepsRunFromStarting) {
    app.CreateForm(Form1);
    app.Terminate();
    app.Run();
    EXPECT_FALSE(hung);
    EXPECT_FALSE(Form1->isVisible());  // returned before showing anything
}

TEST_F(ApplicationTest, ClosingTheMainFormEndsTheLoopClosingAnotherDoesNot) {
    app.CreateForm(Form1);
    app.CreateForm(Form2);
    Form2->show();
    bool runningAfterOtherClosed = false;
    QTimer::singleShot(0, Form2, [&] { Form2->close(); });
    // Had closing Form2 ended the loop, this would either not run or find Terminated() true; the
    // flag stays false both ways.
    QTimer::singleShot(10, Form1, [&] {
        runningAfterOtherClosed = !app.Terminated();
        Form1->hide();  // hiding is no close
    });
    QTimer::singleShot(20, Form1, [&] {
        Form1->show();
        Form1->close();
    });
    app.Run();
    EXPECT_FALSE(hung);
    EXPECT_TRUE(runningAfterOtherClosed);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(ApplicationTest, TerminateInsideANestedLoopEndsTheRun) {
    app.CreateForm(Form1);
    QTimer::singleShot(0, Form1, [&] {
        QEventLoop nested;  // as a modal box would run
        // Queued before nested.exec() and run inside it, so Terminate has to end both loops: Run
        // cannot return until this handler does.
        QTimer::singleShot(0, Form1, [&] { app.Terminate(); });
        nested.exec();
    });
    app.Run();
    EXPECT_FALSE(hung);
}

TEST_F(ApplicationTest, ExceptionInAHandlerShowsTheStandardBoxAndTheLoopGoesOn) {
    RecordingPresenter presenter;
    std::vector<std::string> logged;
    app.SetExceptionLogger([&](const std::string& message) { logged.push_back(message); });
    app.SetTitle(QStringLiteral("Kestrova  Z1UZ01"));
    app.CreateForm(Form1);
    // Framework exception with CP932 text, a message already ending in '.', and a foreign one.
    QTimer::singleShot(0, Form1, [] {
        throw kestrova::platform::Exception(platform::toAnsi(QStringLiteral("読めません")));
    });
    QTimer::singleShot(1, Form1, [] { throw std::runtime_error("ends."); });
    QTimer::singleShot(2, Form1, [] { throw 42; });
    QTimer::singleShot(30, Form1, [&] { app.Terminate(); });
    app.Run();
    // The logger holds a reference to the local list and the application outlives this test, so it
    // is taken off before the list goes.
    app.SetExceptionLogger(nullptr);
    EXPECT_FALSE(hung);
    ASSERT_EQ(presenter.boxes.size(), 3u);
    EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Kestrova  Z1UZ01"));
    // The box adds a full stop only where the message lacks one, so "ends." stays as it is.
    EXPECT_EQ(presenter.boxes[0].text, QStringLiteral("読めません."));
    EXPECT_EQ(presenter.boxes[0].icon, platform::BoxIcon::Error);
    EXPECT_EQ(presenter.boxes[1].text, QStringLiteral("ends."));
    // A thrown int carries no message, so the check asks only for some text.
    EXPECT_FALSE(presenter.boxes[2].text.isEmpty());
    ASSERT_EQ(logged.size(), 3u);
    // The logger gets the message as thrown, in CP932 and without the added full stop.
    EXPECT_EQ(logged[0], platform::toAnsi(QStringLiteral("読めません")));
}

TEST_F(ApplicationTest, TerminationSignalEndsTheLoopInOrder) {
    app.CreateForm(Form1);
    app.InstallTerminationSignals();
    // Raised from a timer, so the signal arrives while the loop is running.
    QTimer::singleShot(0, Form1, [] { std::raise(SIGTERM); });
    app.Run();
    EXPECT_FALSE(hung);
    EXPECT_TRUE(app.Terminated());
}

TEST_F(ApplicationTest, TerminationSignalBeforeTheLoopKeepsRunFromShowingAnything) {
    app.CreateForm(Form1);
    app.InstallTerminationSignals();
    std::raise(SIGTERM);  // while the start-up is still busy, no loop running
    app.Run();
    EXPECT_FALSE(hung);
    EXPECT_TRUE(app.Terminated());
    EXPECT_FALSE(Form1->isVisible());
}

}  // namespace

}  // namespace kestrova::platform
