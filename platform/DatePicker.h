#pragma once

#include <QDate>
#include <QDateEdit>

namespace kestrova::platform {

// The date picker of our dialogs: the date in a fixed "yyyy/MM/dd" form (C locale, whatever the
// system's), a drop-down calendar, and a click on the year, month or day picking that part
// whole, as the system's date picker does, so that what is typed next replaces it (a plain date
// edit only moves its cursor there, and digits typed into a full part are refused).
class DatePicker : public QDateEdit {
public:
    explicit DatePicker(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace kestrova::platform
