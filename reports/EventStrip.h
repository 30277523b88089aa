#pragma once

#include <QImage>
#include <QWidget>

class QPaintEvent;

namespace kestrova::reports {

// One event strip of the report: a picture of its own with a blue vertical line at the time of
// every event of one kind. It holds no picture until the first line is drawn; the first drawing
// gives it a white picture of the strip's size. Lines are drawn without antialiasing.
class EventStrip : public QWidget {
    Q_OBJECT
public:
    EventStrip(QWidget* parent, int width, int height);

    // A line from (x, 0) to (x, height); an x outside the strip draws nothing on the picture
    // (which is still made white on the first call).
    void DrawEventLine(int x);
    [[nodiscard]] const QImage& Picture() const { return picture_; }
    // For the report file: replaces the picture (a null image: no picture).
    void SetPicture(const QImage& picture);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
};

}  // namespace kestrova::reports
