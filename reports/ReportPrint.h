#pragma once

#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

class QPrinter;

// The report's print: one picture of the dialog at three times its size, stretched onto a
// landscape page.
namespace kestrova::reports {

// The frame a window system adds around the dialog's client area, fixed so that the picture does
// not depend on the window manager in use.
constexpr QSize NominalFrame{16, 23};

// One item of the print picture, in the dialog's client coordinates (pixels); drawn in list order,
// so a later item covers an earlier one where their areas meet.
struct ReportPrintItem {
    enum class Kind {
        Text,      // text at (3 at.x, 3 at.y) + offset, top-left, in font at three times its size
        Frame,     // a white rectangle with a black one-pixel border: 3 area, grown by the margins
        Picture,   // picture stretched into 3 area (nothing for a null picture)
        MemoLines  // lines[k] at (3 at.x, 3 (at.y + 15 k)) in font at three times its size
    };
    Kind kind = Kind::Text;
    QPoint at;
    QPoint offset;  // in picture pixels
    QString text;
    QFont font;
    QRect area;
    int growLeft = 0, growTop = 0, growRight = 0, growBottom = 0;  // Frame, in picture pixels
    QImage picture;
    QStringList lines;
};

// A white picture of three times outerSize with the items drawn on it.
[[nodiscard]] QImage ReportPrintPicture(QSize outerSize, const std::vector<ReportPrintItem>& items);

// Where the picture goes on the page, edges as the page's pixel columns and rows (right and bottom
// exclusive). Three times the picture when the page holds it, otherwise the page's width or the
// page's height times 1.2 across; when that does not fit either (a page taller than wide), the
// largest size of the picture's own aspect that fits, centred on the page.
struct ReportPrintPlace {
    int left = 0, top = 0, right = 0, bottom = 0;
    [[nodiscard]] QRect rect() const { return {left, top, right - left, bottom - top}; }
    friend bool operator==(const ReportPrintPlace&, const ReportPrintPlace&) = default;
};
[[nodiscard]] ReportPrintPlace ReportPrintPlaceOf(int pageWidth, int pageHeight, int pictureWidth,
                                                  int pictureHeight);

// The printer of a report: asks the user (false: cancelled, nothing is printed). The default shows
// the system print dialog; tests install one that prints to a PDF file without a dialog.
class IReportPrinter {
public:
    virtual ~IReportPrinter() = default;
    // The printer is set up with the job title and landscape orientation before this is asked.
    virtual bool Ask(QPrinter& printer) = 0;
};

// Installs the printer used by PrintReportPicture (not owned; nullptr: the system print dialog).
void SetReportPrinter(IReportPrinter* printer);

// Prints the picture on one landscape page. False when the user cancelled; throws
// std::runtime_error when the printer cannot be started or fails.
bool PrintReportPicture(const QImage& picture, const QString& jobTitle);

}  // namespace kestrova::reports
