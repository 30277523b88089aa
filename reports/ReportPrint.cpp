/*
 * Draws a report as one picture at three times the size of its items and prints that picture on a
 * single page. ReportPrintPicture paints the items in list order, so a later item covers an
 * earlier one. PrintReportPicture first has the printer chosen, then asks ReportPrintPlaceOf where
 * the picture goes on the page and draws it there. An installed printer object takes the place of
 * the print dialog and is not owned.
 */
#include "reports/ReportPrint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace kestrova::reports {
namespace {

QFont tripled(QFont font) {
    // A font is sized either in pixels or in points, and pixelSize() is -1 for the latter, so the
    // unit in use is the one tripled.
    if (font.pixelSize() > 0) {
        font.setPixelSize(3 * font.pixelSize());
    } else {
        font.setPointSizeF(3 * font.pointSizeF());
    }
    return font;
}

// Text by its top-left corner: drawText takes the baseline.
void drawTextAt(QPainter& painter, const QFont& font, QPoint topLeft, const QString& text) {
    const QFont big = tripled(font);
    painter.setFont(big);
    // Measured for the painter's own device and the enlarged font; the ascent of the small font
    // would place the text too high.
    const QFontMetrics metrics(big, painter.device());
    painter.drawText(QPoint(topLeft.x(), topLeft.y() + metrics.ascent()), text);
}

IReportPrinter* installedPrinter = nullptr;

class DialogReportPrinter final : public IReportPrinter {
public:
    bool Ask(QPrinter& printer) override {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    }
};

}  // namespace

QImage ReportPrintPicture(QSize outerSize, const std::vector<ReportPrintItem>& items) {
    QImage picture(3 * outerSize.width(), 3 * outerSize.height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    for (const ReportPrintItem& item : items) {
        switch (item.kind) {
            case ReportPrintItem::Kind::Text:
                // The offset is added after the tripling, so it counts in pixels of the enlarged
                // picture.
                drawTextAt(painter, item.font, 3 * item.at + item.offset, item.text);
                break;
            case ReportPrintItem::Kind::Frame: {
                const int left = 3 * item.area.left() - item.growLeft;
                const int top = 3 * item.area.top() - item.growTop;
                // left() + width() instead of QRect::right(), which is one less. Left 10 and width
                // 20 with no growth give 30 and 90, so columns 30 to 89 are covered.
                const int right = 3 * (item.area.left() + item.area.width()) + item.growRight;
                const int bottom = 3 * (item.area.top() + item.area.height()) + item.growBottom;
                // Border and fill cover the columns left..right-1 and rows top..bottom-1.
                painter.fillRect(QRect(left, top, right - left, bottom - top), Qt::white);
                // A one-pixel pen draws one column and one row beyond the given width and height,
                // hence the - 1.
                painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
                break;
            }
            case ReportPrintItem::Kind::Picture:
                if (!item.picture.isNull()) {
                    painter.drawImage(QRect(3 * item.area.topLeft(), 3 * item.area.size()),
                                      item.picture);
                }
                break;
            case ReportPrintItem::Kind::MemoLines:
                for (int k = 0; k < item.lines.size(); ++k) {
                    drawTextAt(painter, item.font,
                               QPoint(3 * item.at.x(), 3 * (item.at.y() + 15 * k)), item.lines[k]);
                }
                break;
        }
    }
    painter.end();
    return picture;
}

ReportPrintPlace ReportPrintPlaceOf(int pageWidth, int pageHeight, int pictureWidth,
                                    int pictureHeight) {
    const std::int64_t pw = pageWidth;
    const std::int64_t ph = pageHeight;
    // At least 1, because both sides are divisors below.
    const std::int64_t bw = std::max(1, pictureWidth);
    const std::int64_t bh = std::max(1, pictureHeight);
    std::int64_t w = 3 * bw;
    std::int64_t h = 3 * bh;
    if (w > pw || h > ph) {
        // trunc(PW / 1.2) and trunc(PH x 1.2), exact in integers.
        if (ph < pw * 5 / 6) {
            // Page 6000 x 4000, picture 3000 x 2000: three times is too large and 4000 is below
            // 5000, so w is 4800, h is 3200 and the place runs from (601, 201) to (5399, 3399).
            w = ph * 6 / 5;
            h = bh * w / bw;
        } else {
            h = pw * 5 / 6;
            w = bw * h / bh;
        }
    }
    const std::int64_t x = std::max<std::int64_t>(0, (pw - w) / 2);
    ReportPrintPlace place{static_cast<int>(x + 1), 201, static_cast<int>(x + w - 1),
                           static_cast<int>(h + 199)};
    if (place.right <= pageWidth && place.bottom <= pageHeight) return place;

    // The page is taller than the formula foresees: fit width and height, centred.
    if (pw * bh <= ph * bw) {
        // Page 4000 x 6000 with a picture of 3000 x 2000: the width is the tighter side, so w is
        // 4000, h is 2666 and the top margin 1667.
        w = pw;
        h = bh * pw / bw;
    } else {
        h = ph;
        w = bw * ph / bh;
    }
    const auto left = static_cast<int>((pw - w) / 2);
    const auto top = static_cast<int>((ph - h) / 2);
    return {left, top, left + static_cast<int>(w), top + static_cast<int>(h)};
}

void SetReportPrinter(IReportPrinter* printer) { installedPrinter = printer; }

bool PrintReportPicture(const QImage& picture, const QString& jobTitle) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobTitle);
    printer.setPageOrientation(QPageLayout::Landscape);
    DialogReportPrinter dialogPrinter;
    IReportPrinter& asker = installedPrinter != nullptr ? *installedPrinter : dialogPrinter;
    // A cancelled dialog gives false; a printer that fails throws instead.
    if (!asker.Ask(printer)) return false;

    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("the printer cannot be started");
    // The page size is taken after the asking, since the dialog can change paper and orientation.
    const ReportPrintPlace place =
        ReportPrintPlaceOf(printer.width(), printer.height(), picture.width(), picture.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(place.rect(), picture);
    // end() finishes the job: no pause is needed before the picture is released.
    if (!painter.end()) throw std::runtime_error("the printer failed");
    return true;
}

}  // namespace kestrova::reports
