#pragma once

#include <gst/gst.h>

#include <QString>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/GraphEventQueue.h"
#include "platform/media/GstRef.h"
#include "platform/media/MediaFilter.h"
#include "platform/media/MediaTypes.h"

// A filter graph in the shape the player is written against, realised on one GStreamer pipeline:
// filters with named pins are added, connected pin to pin and removed by the caller; the graph
// puts a filter's elements into the pipeline only while data can reach it from a source pad
// that the demuxer has announced, so a branch without data never holds up preroll.
namespace kestrova::media {

class IGraphBuilder {
public:
    virtual HRESULT AddFilter(const FilterPtr& filter, const QString& name) = 0;
    virtual HRESULT RemoveFilter(MediaFilter* filter) = 0;
    // Connects an output pin directly to an input pin, with the given caps or the output's own.
    virtual HRESULT ConnectDirect(MediaPin* output, MediaPin* input, const GstCaps* mediaType) = 0;
    // Frees a pin and its peer.
    virtual HRESULT Disconnect(MediaPin* pin) = 0;
    // Adds the "ASF Reader" source on a file (path as text, taken in the bytes of
    // QFile::encodeName).
    virtual HRESULT AddSourceFilter(const QString& path, const QString& name,
                                    FilterPtr& filter) = 0;
    // The same with the path in the file system's own bytes, for names that are no valid text.
    virtual HRESULT AddNativeSourceFilter(const std::string& nativePath, const QString& name,
                                          FilterPtr& filter) = 0;

protected:
    virtual ~IGraphBuilder() = default;
};

class IMediaControl {
public:
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT StopWhenReady() = 0;
    virtual HRESULT GetState(long timeoutMs, FILTER_STATE* state) = 0;

protected:
    virtual ~IMediaControl() = default;
};

class IMediaSeeking {
public:
    virtual HRESULT GetDuration(REFERENCE_TIME* duration) = 0;
    virtual HRESULT GetCurrentPosition(REFERENCE_TIME* position) = 0;
    virtual HRESULT SetPositions(REFERENCE_TIME* current, std::uint32_t currentFlags,
                                 REFERENCE_TIME* stop, std::uint32_t stopFlags) = 0;

protected:
    virtual ~IMediaSeeking() = default;
};

class IMediaEventEx {
public:
    // An empty sink stops the notifications.
    virtual HRESULT SetNotifyWindow(GraphNotifySink sink, unsigned message,
                                    std::intptr_t param) = 0;
    // The next event; E_ABORT when none arrived within the time-out.
    virtual HRESULT GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2,
                             long timeoutMs) = 0;
    virtual HRESULT FreeEventParams(long code, std::intptr_t param1, std::intptr_t param2) = 0;

protected:
    virtual ~IMediaEventEx() = default;
};

class IBasicAudio {
public:
    // Hundredths of a decibel, 0 full volume, -10000 silence.
    virtual HRESULT put_Volume(long volume) = 0;
    virtual HRESULT get_Volume(long* volume) = 0;

protected:
    virtual ~IBasicAudio() = default;
};

class FilterGraph final : public IGraphBuilder,
                          public IMediaControl,
                          public IMediaSeeking,
                          public IMediaEventEx,
                          public IBasicAudio,
                          public std::enable_shared_from_this<FilterGraph> {
public:
    // Null when GStreamer or the pipeline cannot be set up.
    static std::shared_ptr<FilterGraph> Create();
    ~FilterGraph() override;
    FilterGraph(const FilterGraph&) = delete;
    FilterGraph& operator=(const FilterGraph&) = delete;

    // The graph under each of its interfaces; each shares the graph's lifetime.
    std::shared_ptr<IGraphBuilder> GraphBuilder() { return Share<IGraphBuilder>(); }
    std::shared_ptr<IMediaControl> MediaControl() { return Share<IMediaControl>(); }
    std::shared_ptr<IMediaSeeking> MediaSeeking() { return Share<IMediaSeeking>(); }
    std::shared_ptr<IMediaEventEx> MediaEventEx() { return Share<IMediaEventEx>(); }
    std::shared_ptr<IBasicAudio> BasicAudio() { return Share<IBasicAudio>(); }

    HRESULT AddFilter(const FilterPtr& filter, const QString& name) override;
    HRESULT RemoveFilter(MediaFilter* filter) override;
    HRESULT ConnectDirect(MediaPin* output, MediaPin* input, const GstCaps* mediaType) override;
    HRESULT Disconnect(MediaPin* pin) override;
    HRESULT AddSourceFilter(const QString& path, const QString& name, FilterPtr& filter) override;
    HRESULT AddNativeSourceFilter(const std::string& nativePath, const QString& name,
                                  FilterPtr& filter) override;
    [[nodiscard]] std::vector<FilterPtr> Filters() const { return filters_; }
    [[nodiscard]] FilterPtr FindFilterByName(const QString& name) const;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT StopWhenReady() override;
    HRESULT GetState(long timeoutMs, FILTER_STATE* state) override;

    HRESULT GetDuration(REFERENCE_TIME* duration) override;
    HRESULT GetCurrentPosition(REFERENCE_TIME* position) override;
    HRESULT SetPositions(REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME* stop,
                         std::uint32_t stopFlags) override;

    // Moves a paused or stopped graph forward to target and shows the frame that an accurate
    // seek there shows: by stepping the picture renderer over whole frames where the frames'
    // own times prove that it lands on that frame, otherwise by the seek (SetPositions). The
    // position is target either way. stepped, when given, tells which way it went.
    HRESULT MoveForward(REFERENCE_TIME target, bool* stepped = nullptr);

    HRESULT SetNotifyWindow(GraphNotifySink sink, unsigned message, std::intptr_t param) override;
    HRESULT GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2,
                     long timeoutMs) override;
    HRESULT FreeEventParams(long code, std::intptr_t param1, std::intptr_t param2) override;

    HRESULT put_Volume(long volume) override;
    HRESULT get_Volume(long* volume) override;

    // The text of the last streaming error (empty when none).
    [[nodiscard]] std::string LastError() const;
    // The underlying pipeline, for measurements.
    [[nodiscard]] GstElement* Pipeline() const { return pipeline_.get(); }

private:
    friend class MediaFilter;

    FilterGraph() = default;
    template <class I>
    std::shared_ptr<I> Share() {
        return std::shared_ptr<I>(shared_from_this(), static_cast<I*>(this));
    }
    static GstBusSyncReply OnBusMessage(GstBus* bus, GstMessage* message, gpointer self);

    // Takes the pipeline down to READY when it is above (structure changes happen there).
    void EnsureNotStreaming();
    void Unrealise();
    bool Realise(MediaPin& output, GstPad& pad);  // under structureMutex_
    bool JoinDownstream(MediaPin& output, GstPad& pad);
    bool HasSource() const;
    HRESULT ChangeState(GstState state);
    [[nodiscard]] GstElement* ClockedSoundSink() const;
    void ReopenSoundStream();
    void WaitForPreroll();
    // The source's branches join the pipeline only when its demuxer announces its pads, and a
    // pipeline without them has nothing to preroll: a wait for preroll first waits for them.
    void SourceAnnounced();
    void ForgetAnnouncement();
    // False when the deadline passed first (none: no limit).
    bool WaitForAnnouncement(std::optional<std::chrono::steady_clock::time_point> deadline);
    void ApplyVolume();
    // The frame step of MoveForward; false when it cannot be proved to land where the seek
    // would (the graph then still has to seek).
    bool StepTo(REFERENCE_TIME target);
    // Where an accurate seek to target is sent (never past the last video frame's start).
    [[nodiscard]] REFERENCE_TIME SeekTarget(REFERENCE_TIME target) const;

    GstRef<GstElement> pipeline_;
    std::vector<FilterPtr> filters_;
    std::recursive_mutex structureMutex_;

    FILTER_STATE state_ = State_Stopped;
    REFERENCE_TIME position_ = 0;
    std::optional<REFERENCE_TIME> pendingSeek_;
    // Prerolled from the start of the stream, neither sought nor run since.
    bool atStart_ = true;
    long volume_ = 0;

    std::mutex announceMutex_;
    std::condition_variable announceArrived_;
    bool announced_ = false;

    GraphEventQueue events_;
};

// GStreamer is initialised once per process; false when it cannot be.
bool InitialiseMedia();

}  // namespace kestrova::media
