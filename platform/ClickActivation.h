// Whether a window was activated by a mouse click or otherwise (keyboard, window manager). Qt does
// not say how a window was activated: an activation while a mouse button is down, or shortly
// after a mouse press on one of the program's windows, counts as a click.
#pragma once

#include <QObject>
#include <chrono>
#include <optional>

namespace kestrova::platform {

// How long after a press an activation still counts as that press's.
inline constexpr std::chrono::milliseconds ClickActivationWindow{250};

// The decision itself: a button held, or a press no longer ago than the window.
[[nodiscard]] bool IsClickActivation(bool buttonDown,
                                     std::optional<std::chrono::milliseconds> sinceLastPress);

// Records the application's mouse presses (an application event filter).
class ClickActivation final : public QObject {
public:
    // The one recorder, installed on the application at the first call.
    static ClickActivation& instance();
    // The activation happening now came from a click.
    [[nodiscard]] bool ActivatedByClick() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClickActivation();
    std::optional<std::chrono::steady_clock::time_point> lastPress_;
};

}  // namespace kestrova::platform
