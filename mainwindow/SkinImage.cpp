#include "mainwindow/SkinImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <utility>

TSkinImage::TSkinImage(QWidget* parent, int tag) : QWidget(parent), tag_(tag) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_Hover);
}

void TSkinImage::SetPicture(QImage picture) {
    picture_ = std::move(picture);
    update();
}

void TSkinImage::paintEvent(QPaintEvent*) {
    if (picture_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

void TSkinImage::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    if (OnMouseDown) OnMouseDown(*this, event->position().toPoint());
}

void TSkinImage::mouseMoveEvent(QMouseEvent* event) {
    if (OnMouseMove) OnMouseMove(*this, event->position().toPoint());
}

void TSkinImage::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(at);
    pressed_ = false;
    if (OnMouseUp) OnMouseUp(*this, at);
    if (click && OnClick) OnClick(*this);
}

void TSkinImage::enterEvent(QEnterEvent*) {
    if (OnMouseEnter) OnMouseEnter(*this);
}

void TSkinImage::leaveEvent(QEvent*) {
    if (OnMouseLeave) OnMouseLeave(*this);
}
