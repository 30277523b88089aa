#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/media/MediaTypes.h"

namespace kestrova::media {

// Stream times of a frame at the picture sink, ns: its start and the end of its duration (-1
// where the buffer had none); start -1 when unknown.
struct FrameSpan {
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::int64_t period = -1;  // shown frames: one frame at the stream's frame rate; -1 unknown
};

// The last frame the picture renderer received, shared between its streaming thread and the
// surface on the GUI thread. It survives seeks and flushes: only a new frame replaces it.
class FrameStore {
public:
    // From the streaming thread.
    void Put(QImage frame, REFERENCE_TIME time);
    void Put(QImage frame, REFERENCE_TIME time, FrameSpan span);
    // Every buffer reaching the sink, shown or stepped over (streaming thread).
    void NoteArrival(FrameSpan span);
    // The span of the frame now shown, and of the last two buffers that reached the sink (the
    // one before the last first).
    [[nodiscard]] FrameSpan CurrentSpan() const;
    [[nodiscard]] std::pair<FrameSpan, FrameSpan> LastArrivals() const;
    // Forgets the buffers that reached the sink (a new run starts); the frame stays shown.
    void ForgetArrivals();
    [[nodiscard]] QImage Current() const;
    [[nodiscard]] REFERENCE_TIME CurrentTime() const;
    [[nodiscard]] std::uint64_t Count() const;
    // Waits until more than `seen` frames arrived; false when the wait ran out.
    bool WaitBeyond(std::uint64_t seen, std::chrono::milliseconds timeout) const;

    // The widget to update on a new frame (GUI thread); null detaches.
    void SetReceiver(QWidget* receiver);

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    QImage frame_;
    REFERENCE_TIME time_ = 0;
    FrameSpan span_;
    FrameSpan arrivals_[2];
    std::uint64_t count_ = 0;
    QWidget* receiver_ = nullptr;  // cleared by the receiver before it goes
};

// Where the source rectangle of the picture lands in the widget: the destination itself when
// stretched; with letterbox the largest rectangle of the source's proportions centred in it.
QRectF PictureTarget(const QRect& source, const QRect& destination, int aspectMode);

// The picture in the player's panel: black (the border colour) wherever the picture is not.
class VideoSurface final : public QWidget {
    Q_OBJECT
public:
    VideoSurface(std::shared_ptr<FrameStore> frames, QWidget* parent);
    ~VideoSurface() override;

    // Empty rectangles mean the whole picture and the whole widget.
    void SetPresentation(const QRect& source, const QRect& destination, int aspectMode,
                         const QColor& border);
    [[nodiscard]] QRect EffectiveSource() const;
    [[nodiscard]] QRect EffectiveDestination() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<FrameStore> frames_;
    QRect source_;
    QRect destination_;
    int aspectMode_ = VMR9ARMode_LetterBox;
    QColor border_ = Qt::black;
};

}  // namespace kestrova::media
