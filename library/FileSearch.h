#pragma once

#include "platform/FormReference.h"

#include <QPointer>
#include <QWidget>
#include <cstdint>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class TListControl;

namespace kestrova::library {

// A small up/down spinner beside a two-digit field: it holds no value of its own, it only
// tells which way it was stepped (the scroll code: 0 up, 1 down). Arrow keys and the wheel over
// it step as well. Never takes the keyboard focus.
class SpinButtons final : public QWidget {
    Q_OBJECT
public:
    static constexpr std::uint8_t CodeUp = 0;
    static constexpr std::uint8_t CodeDown = 1;

    explicit SpinButtons(QWidget* parent = nullptr);

signals:
    void scrolled(std::uint8_t code);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

}  // namespace kestrova::library

// The time search dialog: the date, hour and minute of a recording to find; its search button
// selects the list row that starts nearest them. Modeless, stays on top, hidden between uses.
class TFormSearch;
// Null while the form does not exist.
extern TFormSearch* FormSearch;

class TFormSearch final : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 389;
    static constexpr int DesignClientHeight = 228;

    explicit TFormSearch(QWidget* owner = nullptr);
    ~TFormSearch() override;
    TFormSearch(const TFormSearch&) = delete;
    TFormSearch& operator=(const TFormSearch&) = delete;

    // The scroll code of the last step of either spinner (0 up).
    std::uint8_t lastScrollCode = 0;
    // The list the search selects in (set when the dialog is opened; not owned).
    QPointer<TListControl> searchList;

    QLabel* LabelHeader = nullptr;
    QLabel* LabelDate = nullptr;
    QDateEdit* DateTimePicker1 = nullptr;
    QLabel* LabelTime = nullptr;
    QLineEdit* EditHour = nullptr;
    kestrova::library::SpinButtons* ScrollBarHour = nullptr;
    QLabel* LabelHH = nullptr;
    QLineEdit* EditTime = nullptr;
    kestrova::library::SpinButtons* ScrollBarMinute = nullptr;
    QLabel* LabelMM = nullptr;
    QPushButton* ButtonSearch = nullptr;
    QPushButton* ButtonCancel = nullptr;

    // Presets the fields from a date text "YYYY/MM/DD hh:mm:ss" (the date picker takes its first
    // ten characters, the hour characters 12-13, the minute 15-16).
    void Preset(const QString& dateText);
    // Shows the dialog over the application's main form and brings it to the front.
    void ShowOverMainForm();

    void ScrollBarHourScroll(std::uint8_t code);
    void ScrollBarMinuteScroll(std::uint8_t code);
    void ScrollBarHourChange();
    void ScrollBarMinuteChange();
    void ButtonSearchClick();
    void ButtonCancelClick();

private:
    const kestrova::platform::FormReference<TFormSearch> reference_{FormSearch, this};
};
