#pragma once

#include <QImage>
#include <QPoint>
#include <QWidget>
#include <functional>

class QEnterEvent;

namespace kestrova::mainwindow {

// An image control of the skin: it stretches its picture (if any) to its bounds and hands its
// mouse events to the main window. Without a picture it is a transparent click area.
class SkinImage : public QWidget {
public:
    SkinImage(QWidget* parent, int tag);

    void SetPicture(QImage picture);
    [[nodiscard]] const QImage& Picture() const { return picture_; }
    [[nodiscard]] int Tag() const { return tag_; }

    std::function<void(SkinImage&, const QPoint&)> OnMouseDown;
    std::function<void(SkinImage&, const QPoint&)> OnMouseMove;
    std::function<void(SkinImage&, const QPoint&)> OnMouseUp;
    std::function<void(SkinImage&)> OnMouseEnter;
    std::function<void(SkinImage&)> OnMouseLeave;
    // A left-button press and release both inside the control.
    std::function<void(SkinImage&)> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage picture_;
    int tag_;
    bool pressed_ = false;
};

}  // namespace kestrova::mainwindow
