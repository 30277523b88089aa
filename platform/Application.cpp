#include "platform/Application.h"

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QThread>
#include <QWidget>
#include <csignal>
#include <cstdio>
#include <exception>

#include "platform/Codepage.h"
#include "platform/MessageBox.h"
#include "platform/WindowMessage.h"

namespace kestrova::platform {
namespace {

// Write end of the pipe that turns a termination signal into an event of the GUI thread.
volatile std::sig_atomic_t signalWriteFd = -1;

extern "C" void onTerminationSignal(int /*signal*/) {
    const int fd = signalWriteFd;
    if (fd < 0) return;
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(fd, &byte, 1);
}

std::string withFinalPeriod(std::string message) {
    // The class library's box adds a '.' unless the text ends in one or in a character
    // below it (for example '!' or a blank).
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        message.push_back('.');
    return message;
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    // Only the main form's close ends the program; hiding or closing other windows never does.
    setQuitOnLastWindowClosed(false);
}

Application::~Application() {
    DestroyForms();
    if (signalPipe_[1] >= 0) {
        signalWriteFd = -1;
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGHUP, SIG_DFL);
    }
    signalNotifier_.reset();
    for (int& fd : signalPipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
}

Application* Application::instance() {
    return qobject_cast<Application*>(QCoreApplication::instance());
}

void Application::Adopt(std::unique_ptr<QObject> object, std::function<void()> clearReference) {
    auto* widget = qobject_cast<QWidget*>(object.get());
    if (mainForm_.isNull() && widget != nullptr) mainForm_ = widget;
    owned_.push_back(Owned{std::move(object), std::move(clearReference)});
}

void Application::Run() {
    // A termination signal that came while no loop ran (a start-up still busy) ends the run
    // before any window shows.
    TakePendingTerminationSignal();
    if (terminated_ || mainForm_.isNull()) return;
    if (ShowMainForm) mainForm_->show();
    if (terminated_) return;
    running_ = true;
    exec();
    running_ = false;
}

void Application::Terminate() {
    terminated_ = true;
    // exit() ends every running loop of this thread, nested modal loops included. Outside Run()
    // a loop runs only for a box or dialog of the start-up; it ends as well, so that a
    // termination signal is not held up by a box nobody answers (and later boxes of this
    // ending start return at once).
    const bool guiThread = QThread::currentThread() == thread();
    if (running_ || (guiThread && thread()->loopLevel() > 0)) QCoreApplication::exit(0);
}

void Application::DestroyForms() {
    while (!owned_.empty()) {
        Owned entry = std::move(owned_.back());
        owned_.pop_back();
        entry.object.reset();
        if (entry.clearReference) entry.clearReference();
    }
    mainForm_.clear();
    terminated_ = false;
}

void Application::ShowException(const std::string& message) {
    // This is the handler of last resort: a logger or a box that fails here has no one left to
    // tell, and the event loop must go on.
    try {
        if (exceptionLogger_) exceptionLogger_(message);
    } catch (...) {
    }
    try {
        messageBoxPresenter().show(title_, fromAnsi(withFinalPeriod(message)), BoxIcon::Error);
    } catch (...) {
    }
}

void Application::HandleException() {
    try {
        throw;
    } catch (const std::exception& error) {
        ShowException(error.what());
    } catch (...) {
        ShowException("Unknown exception");
    }
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        if (event->type() == WindowMessage::Type() &&
            !static_cast<WindowMessage*>(event)->BeginHandling()) {
            return true;  // its sender gave up waiting; nobody expects the answer any more
        }
        const bool handled = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Close && event->isAccepted() && !mainForm_.isNull() &&
            receiver == mainForm_.data()) {
            Terminate();
        }
        return handled;
    } catch (...) {
        HandleException();
        return false;
    }
}

void Application::InstallTerminationSignals() {
    if (signalPipe_[0] >= 0) return;
    if (::pipe2(signalPipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
        signalPipe_[0] = signalPipe_[1] = -1;
        return;
    }
    auto notifier =
        std::make_unique<QSocketNotifier>(signalPipe_[0], QSocketNotifier::Read, nullptr);
    connect(notifier.get(), &QSocketNotifier::activated, this, [this] { OnTerminationSignal(); });
    signalNotifier_ = std::move(notifier);
    signalWriteFd = signalPipe_[1];

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

void Application::OnTerminationSignal() { TakePendingTerminationSignal(); }

void Application::TakePendingTerminationSignal() {
    if (signalPipe_[0] < 0) return;
    bool signalled = false;
    char buffer[16];
    while (::read(signalPipe_[0], buffer, sizeof buffer) > 0) signalled = true;
    if (signalled) Terminate();
}

void HandleCurrentException() noexcept {
    try {
        if (Application* application = Application::instance()) {
            application->HandleException();
            return;
        }
        // No application object means no program start-up ran, so there is no log either (the
        // log belongs to the application and is handed to it as its exception logger): the
        // process's standard error is all there is.
        try {
            throw;
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Error: %s\n", error.what());
        } catch (...) {
            std::fprintf(stderr, "Error: Unknown exception\n");
        }
    } catch (...) {
        // Writing to standard error failed: nothing is left to report to.
    }
}

}  // namespace kestrova::platform
