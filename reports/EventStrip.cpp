#include "reports/EventStrip.h"

#include <QPaintEvent>
#include <QPainter>

namespace kestrova::reports {

EventStrip::EventStrip(QWidget* parent, int width, int height) : QWidget(parent) {
    resize(width, height);
    setFixedSize(width, height);
}

void EventStrip::DrawEventLine(int x) {
    // Also true after SetPicture was given a null image, so the next line starts again on white.
    if (picture_.isNull()) {
        picture_ = QImage(width(), height(), QImage::Format_RGB32);
        picture_.fill(Qt::white);
    }
    if (x >= 0 && x < picture_.width()) {
        QPainter painter(&picture_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(QColor(0, 0, 255), 1));
        painter.drawLine(x, 0, x, picture_.height());
    }
    update();
}

void EventStrip::SetPicture(const QImage& picture) {
    picture_ = picture;
    update();
}

void EventStrip::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
}

}  // namespace kestrova::reports
