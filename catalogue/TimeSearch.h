#pragma once

#include "platform/CivilTime.h"

#include <QString>
#include <vector>

namespace kestrova::catalogue {

// The time search's rules, free of widgets: the spinners' steps, the target date-time and the
// row nearest it. Times are naive civil date-times in whole seconds (no time zone, no locale),
// so a change of daylight-saving time moves no result.
namespace timesearch {

// The next value of a two-digit field stepped by a spinner: up adds one and wraps from top to
// 0, down takes one and wraps from 0 to top. The field's text is read as a number (0 when
// empty or unreadable). top is 23 for the hour, 59 for the minute.
int Step(const QString& text, bool up, int top);
// The same value as the field shows it ("%02d").
QString StepText(const QString& text, bool up, int top);

struct Target {
    kestrova::platform::CivilDateTime time;
    // Hour and minute fields both "00" (or empty): the first recording that starts after
    // midnight of that day wins. A "0" typed into either is an ordinary time.
    bool midnight = false;
};
// The target of the date "yyyy/MM/dd" and the hour and minute fields (empty counts as "00").
// Raises kestrova::platform::EConvertError, with the class library's text, for a date-time that
// does not exist (hour above 23, minute above 59, a bad date).
Target ParseTarget(const QString& dateText, const QString& hour, const QString& minute);

// The row to select for the target among rows in date order, given their date texts
// ("YYYY/MM/DD hh:mm:ss"): of the first row that starts strictly later than the target and the
// row before it, the nearer one, equal distances going to the later; the last row when none is
// later; the later row when it is the first. At midnight the later row wins when it is of the
// target's day. A row whose date text is not a date ("0000/00/00 00:00:00", a recording too
// short for its header) counts as earlier than any target and is never chosen while another
// row is there. -1 when there are no rows.
int NearestRow(const std::vector<QString>& dateTexts, const Target& target);

}  // namespace timesearch

}  // namespace kestrova::catalogue
