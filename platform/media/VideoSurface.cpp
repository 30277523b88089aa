/*
 * Carries pictures from a streaming thread to the GUI thread and paints them. Put stores a frame,
 * wakes the waiters and queues a repaint of the attached widget, if there is one; paintEvent then
 * takes whichever frame is current, so a frame replaced before the next paint is skipped, not
 * queued. One mutex guards all state of the store. The surface's own rectangles, mode and colour
 * have no lock and belong to the GUI thread.
 */
#include "platform/media/VideoSurface.h"

#include <QEvent>
#include <QMetaObject>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace kestrova::media {

void FrameStore::Put(QImage frame, REFERENCE_TIME time) { Put(std::move(frame), time, {}); }

// Picture, time and span change together under one lock, but each getter locks for itself, so two
// getters called in a row can describe different frames.
void FrameStore::Put(QImage frame, REFERENCE_TIME time, FrameSpan span) {
    const std::lock_guard lock(mutex_);
    frame_ = std::move(frame);
    time_ = time;
    span_ = span;
    // The count never goes back: a caller can read Count(), ask for a new picture and pass the
    // number to WaitBeyond without missing a frame that came in between.
    ++count_;
    arrived_.notify_all();
    if (receiver_ != nullptr) {
        QWidget* receiver = receiver_;
        // The receiver cannot go while the lock is held (its destructor detaches under it);
        // a queued call to a receiver destroyed later is discarded by Qt.
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->update(); }, Qt::QueuedConnection);
    }
}

QImage FrameStore::Current() const {
    const std::lock_guard lock(mutex_);
    return frame_;  // implicitly shared: the store only ever replaces it
}

// A history of two: after spans A, B and C the slots hold B and C.
void FrameStore::NoteArrival(FrameSpan span) {
    const std::lock_guard lock(mutex_);
    arrivals_[0] = arrivals_[1];
    arrivals_[1] = span;
}

FrameSpan FrameStore::CurrentSpan() const {
    const std::lock_guard lock(mutex_);
    return span_;
}

std::pair<FrameSpan, FrameSpan> FrameStore::LastArrivals() const {
    const std::lock_guard lock(mutex_);
    return {arrivals_[0], arrivals_[1]};
}

void FrameStore::ForgetArrivals() {
    const std::lock_guard lock(mutex_);
    arrivals_[0] = {};
    arrivals_[1] = {};
}

REFERENCE_TIME FrameStore::CurrentTime() const {
    const std::lock_guard lock(mutex_);
    return time_;
}

std::uint64_t FrameStore::Count() const {
    const std::lock_guard lock(mutex_);
    return count_;
}

// The condition is tested before sleeping, so with five frames counted and seen = 4 it returns
// true at once. The wait releases the mutex, which lets Put in.
bool FrameStore::WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return count_ > seen; });
}

void FrameStore::SetReceiver(QWidget* receiver) {
    const std::lock_guard lock(mutex_);
    receiver_ = receiver;
}

// A 1920x1080 source in an 800x800 destination at the origin gets the scale min(0.417, 0.741) =
// 0.417, so it becomes 800x450 and starts at y = (800 - 450) / 2 = 175.
QRectF PictureTarget(const QRect& source, const QRect& destination, int aspectMode) {
    const QRectF dest(destination);
    // An empty source would divide by zero below.
    if (aspectMode != VMR9ARMode_LetterBox || source.width() <= 0 || source.height() <= 0 ||
        destination.width() <= 0 || destination.height() <= 0)
        return dest;
    const double scale = std::min(dest.width() / source.width(), dest.height() / source.height());
    const double w = source.width() * scale;
    const double h = source.height() * scale;
    return {dest.x() + (dest.width() - w) / 2, dest.y() + (dest.height() - h) / 2, w, h};
}

VideoSurface::VideoSurface(std::shared_ptr<FrameStore> frames, QWidget* parent)
    : QWidget(parent), frames_(std::move(frames)) {
    // Qt no longer clears the background before painting, so paintEvent has to fill every pixel
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (parent != nullptr) {
        setGeometry(parent->rect());
        // A child widget is not resized with its parent unless a layout does it, so the surface
        // watches the parent's resize events.
        parent->installEventFilter(this);
    }
    frames_->SetReceiver(this);
}

VideoSurface::~VideoSurface() { frames_->SetReceiver(nullptr); }

void VideoSurface::SetPresentation(const QRect& source, const QRect& destination, int aspectMode,
                                   const QColor& border) {
    source_ = source;
    destination_ = destination;
    aspectMode_ = aspectMode;
    border_ = border;
    update();
}

QRect VideoSurface::EffectiveSource() const {
    if (!source_.isEmpty()) return source_;
    const QImage frame = frames_->Current();
    return frame.isNull() ? QRect() : frame.rect();
}

QRect VideoSurface::EffectiveDestination() const {
    return destination_.isEmpty() ? rect() : destination_;
}

void VideoSurface::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QImage frame = frames_->Current();
    if (frame.isNull()) {
        painter.fillRect(rect(), border_);
        return;
    }
    const QRect source = source_.isEmpty() ? frame.rect() : source_;
    QRectF target = PictureTarget(source, EffectiveDestination(), aspectMode_);
    // At the picture's own size it is copied as it is, on whole pixels; scaled, it is filtered.
    const bool nativeSize = qFuzzyCompare(target.width(), source.width()) &&
                            qFuzzyCompare(target.height(), source.height());
    // Centring can give half pixels: a 640x480 source in a 641x480 destination keeps its size but
    // starts at x = 0.5. Rounding the corner keeps the copy unfiltered.
    if (nativeSize) target = QRectF(target.toRect().topLeft(), source.size());
    // The border only where the picture does not cover whole pixels: the opaque picture
    // replaces whatever lies under it.
    const QRect covered(QPoint(static_cast<int>(std::ceil(target.left())),
                               static_cast<int>(std::ceil(target.top()))),
                        QPoint(static_cast<int>(std::floor(target.right())) - 1,
                               static_cast<int>(std::floor(target.bottom())) - 1));
    // A QRect made from two corners includes its last row and column, hence the - 1 above: a
    // target from y 175 to 625 covers rows 175 to 624. Fractions are rounded inward, so partly
    // covered pixels get the border colour before the picture is drawn.
    const QRegion border = QRegion(rect()).subtracted(QRegion(covered));
    for (const QRect& part : border) painter.fillRect(part, border_);
    if (nativeSize) {
        painter.drawImage(target.topLeft(), frame, source);
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, frame, QRectF(source));
}

// Only observes: the event is passed on, so the parent still handles its own resize.
bool VideoSurface::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

}  // namespace kestrova::media
