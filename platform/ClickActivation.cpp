/*
 * Judges window activations by the time of the latest mouse press. An application-wide event
 * filter stamps lastPress_ when a press passes through, and ActivatedByClick() compares that stamp
 * with the current time and the buttons held now. The filter is installed when instance() first
 * runs, so presses before that call go unrecorded.
 */
#include "platform/ClickActivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>

namespace kestrova::platform {

bool IsClickActivation(bool buttonDown, std::optional<std::chrono::milliseconds> sinceLastPress) {
    return buttonDown || (sinceLastPress && *sinceLastPress >= std::chrono::milliseconds(0) &&
                          *sinceLastPress <= ClickActivationWindow);
}

ClickActivation::ClickActivation() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        setParent(application);
        application->installEventFilter(this);
    }
}

ClickActivation& ClickActivation::instance() {
    // Owned by the application (its child); made again for a later application.
    static QPointer<ClickActivation> recorder;
    if (recorder.isNull()) recorder = new ClickActivation();
    return *recorder;
}

bool ClickActivation::ActivatedByClick() const {
    // Stays empty until a press has been recorded; then only a held button counts.
    std::optional<std::chrono::milliseconds> since;
    if (lastPress_)
        since = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - *lastPress_);
    return IsClickActivation(QGuiApplication::mouseButtons() != Qt::NoButton, since);
}

bool ClickActivation::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick ||
        type == QEvent::NonClientAreaMouseButtonPress)
        lastPress_ = std::chrono::steady_clock::now();
    // The base class returns false, so the filter only watches and the event still reaches its
    // receiver.
    return QObject::eventFilter(watched, event);
}

}  // namespace kestrova::platform
