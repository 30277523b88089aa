/*
 * Paints a picture stretched over the widget and passes mouse events to callbacks, skipping those
 * that are empty. A click is pieced together from press and release through pressed_.
 */
#include "mainwindow/SkinImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

namespace kestrova::mainwindow {

SkinImage::SkinImage(QWidget* parent, int tag) : QWidget(parent), tag_(tag) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
}

void SkinImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void SkinImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

void SkinImage::mousePressEvent(QMouseEvent* event) {
    // Pressing another button while the left one is held clears the mark, so no click follows.
    pressed_ = event->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(*this, event->position().toPoint());
}

void SkinImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(*this, event->position().toPoint());
}

void SkinImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Qt sends the release to the pressed widget even when the pointer has left it, hence the
    // bounds test. It is settled before OnMouseUp runs.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(at);
    pressed_ = false;
    if (OnMouseUp) OnMouseUp(*this, at);
    if (click && OnClick) OnClick(*this);
}

void SkinImage::enterEvent(QEnterEvent*) {
    if (OnMouseEnter) OnMouseEnter(*this);
}

void SkinImage::leaveEvent(QEvent*) {
    if (OnMouseLeave) OnMouseLeave(*this);
}

}  // namespace kestrova::mainwindow
