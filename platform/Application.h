#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::platform {

// The application object of the program, in place of the class library's:
// - it owns the forms (and the log's data module) created through CreateForm and destroys them
//   after the message loop in the reverse order of their creation;
// - the first widget created through it is the main form; closing the main form ends the loop;
// - Terminate() ends the loop, and when asked before Run() it keeps Run() from starting one
//   (Qt itself forgets a quit asked for before its loop runs);
// - every event goes through notify(), which catches every exception and shows the standard
//   exception box, so no exception crosses Qt's event loop.
// Its title is kept here and read by the forms; Qt's application display name is left alone
// (Qt would append it to every window title).
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The running application object, or null when the QApplication is not one of ours.
    static Application* instance();

    [[nodiscard]] const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Creates a T (constructed with a null owner), hands it to the application and points
    // reference at it; reference is set back to null when the application destroys it.
    template <class T>
    T* CreateForm(T*& reference) {
        auto form = std::make_unique<T>(nullptr);
        T* created = form.get();
        reference = created;
        T** slot = &reference;
        Adopt(std::move(form), [slot, created] {
            if (*slot == created) *slot = nullptr;
        });
        return created;
    }

    [[nodiscard]] QWidget* MainForm() const { return mainForm_.data(); }
    // Whether Run() shows the main form (the class library's ShowMainForm).
    bool ShowMainForm = true;

    // Shows the main form and runs the message loop until Terminate() or the main form's close;
    // returns at once when a terminate (or a termination signal) came already or there is no
    // main form.
    void Run();
    void Terminate();
    [[nodiscard]] bool Terminated() const { return terminated_; }

    // Destroys the owned objects, last created first. Ends a run: the main form and the
    // terminate request are cleared, so one process can run several start-ups (tests).
    void DestroyForms();

    // The standard exception box: the message (with a final '.' added unless it ends in one
    // or in a character below it) in a box captioned with the title, error icon. The message
    // also goes to the exception logger when one is set.
    void ShowException(const std::string& message);
    // Shows the exception in flight (call from a catch block only).
    void HandleException();
    void SetExceptionLogger(std::function<void(const std::string&)> logger) {
        exceptionLogger_ = std::move(logger);
    }

    // SIGTERM, SIGINT and SIGHUP ask for Terminate() (a logout ends the program in order), also
    // while a start-up box waits for its answer.
    void InstallTerminationSignals();

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void Adopt(std::unique_ptr<QObject> object, std::function<void()> clearReference);
    void OnTerminationSignal();
    // Terminate() when a termination signal has come since the last look.
    void TakePendingTerminationSignal();

    struct Owned {
        std::unique_ptr<QObject> object;
        std::function<void()> clearReference;
    };
    std::vector<Owned> owned_;
    QPointer<QWidget> mainForm_;
    QString title_;
    bool terminated_ = false;
    bool running_ = false;
    std::function<void(const std::string&)> exceptionLogger_;
    int signalPipe_[2] = {-1, -1};
    std::unique_ptr<QObject> signalNotifier_;
};

// Shows the exception in flight through the application object's standard box (or, without
// one, writes it to stderr). Call from a catch block; never throws.
void HandleCurrentException() noexcept;

}  // namespace kestrova::platform
