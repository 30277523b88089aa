#include "platform/media/FilterGraph.h"

#include <malloc.h>

#include <QFile>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "platform/media/AsfReader.h"
#include "platform/media/SoundRendererFilter.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/VideoSurface.h"

namespace kestrova::media {

namespace {

// A state change or preroll that has not finished in this time has failed.
constexpr GstClockTime kPrerollWait = 10 * GST_SECOND;
// How long a frame step may take before the graph seeks instead, how often a step that fell
// short goes on by one frame, and the resolution of a recording's times (ns).
constexpr std::chrono::milliseconds kStepWait{3000};
constexpr int kStepAttempts = 3;
constexpr std::int64_t kTimeResolution = 1000000;
// Steps go at most about one key-frame interval of the recorder ahead (ns).
constexpr std::int64_t kFarthestStep = 1000000000;
// A recording's last second (100 ns): where a seek may lie beyond the last frame's start.
constexpr REFERENCE_TIME kLastSecond = 10000000;

using Clock = std::chrono::steady_clock;

// The allocator's arenas for all threads of the process.
constexpr int kMallocArenas = 4;

// Every recording opened makes and ends the video decoder's threads, and each new thread would
// get a malloc arena of its own that keeps what the thread freed: the process grew with every
// recording. Threads that share a few arenas reuse each other's memory. The limit only holds
// for arenas made after it, so it is set as the process starts, before any thread (Qt's thread
// pool among them) has taken an arena of its own.
[[maybe_unused]] const bool arenasLimited = mallopt(M_ARENA_MAX, kMallocArenas) == 1;

// An expired deadline gives 0, which makes a state query a mere poll. Without the clamp a negative
// rest would turn into a huge unsigned wait.
GstClockTime TimeLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - Clock::now());
    return static_cast<GstClockTime>(std::max<std::int64_t>(0, left.count()));
}

}  // namespace

// The static runs gst_init_check once, even when several threads arrive together; later calls get
// the first answer, a failure included.
bool InitialiseMedia() {
    static const bool initialised = [] {
        GError* raw = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &raw) == TRUE;
        const GErrorRef error(raw);
        return ok;
    }();
    return initialised;
}

// ---------------------------------------------------------------------------------------------

std::shared_ptr<FilterGraph> FilterGraph::Create() {
    if (!InitialiseMedia()) return nullptr;
    std::shared_ptr<FilterGraph> graph(new FilterGraph());
    graph->pipeline_ = Adopt(gst_pipeline_new(nullptr));
    if (!graph->pipeline_) return nullptr;
    // Picture and sound run on the system clock. A sound server's stream clock runs on with
    // real time while a cued graph stands paused, so a run on it would wait that long.
    const GstRef<GstClock> clock(gst_system_clock_obtain());
    gst_pipeline_use_clock(GST_PIPELINE(graph->pipeline_.get()), clock.get());
    const GstRef<GstBus> bus(gst_element_get_bus(graph->pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), &FilterGraph::OnBusMessage, graph.get(), nullptr);
    return graph;
}

// Going to NULL first ends the streaming threads, so no new pad or message arrives while the
// filters are taken apart. Callers may still hold filters by shared pointer, so each one is cut
// loose from its peers and from this graph, and can be added to another. A graph whose pipeline
// could not be made has nothing to undo.
FilterGraph::~FilterGraph() {
    if (!pipeline_) return;
    gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
    const GstRef<GstBus> bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), nullptr, nullptr, nullptr);
    GstBin& bin = *GST_BIN(pipeline_.get());
    for (const FilterPtr& filter : filters_) {
        for (const auto& pin : filter->pins_) pin->peer_ = nullptr;
        if (filter->joined_) filter->Leave(bin);
        filter->joined_ = false;
        filter->graph_ = nullptr;
        filter->nameInGraph_.clear();
    }
}

// Gives the earliest added filter when names repeat, and null when none matches.
FilterPtr FilterGraph::FindFilterByName(const QString& name) const {
    for (const FilterPtr& filter : filters_)
        if (filter->nameInGraph_ == name) return filter;
    return nullptr;
}

bool FilterGraph::HasSource() const {
    return std::any_of(filters_.begin(), filters_.end(),
                       [](const FilterPtr& f) { return f->IsSource(); });
}

HRESULT FilterGraph::AddFilter(const FilterPtr& filter, const QString& name) {
    if (!filter) return E_POINTER;
    if (filter->graph_ != nullptr) return VFW_E_WRONG_STATE;
    GstBin& bin = *GST_BIN(pipeline_.get());
    if (filter->IsSource()) {
        const std::lock_guard lock(structureMutex_);
        filter->graph_ = this;
        if (!filter->Join(bin)) {
            filter->graph_ = nullptr;
            return E_FAIL;
        }
        filter->joined_ = true;
    }
    filter->graph_ = this;
    filter->nameInGraph_ = name;
    filters_.push_back(filter);
    if (filter->IsSource()) {
        events_.NextGeneration();
        ForgetAnnouncement();
        filter->SyncWithPipeline();
    }
    return S_OK;
}

HRESULT FilterGraph::RemoveFilter(MediaFilter* filter) {
    if (filter == nullptr) return E_POINTER;
    const auto found = std::find_if(filters_.begin(), filters_.end(),
                                    [&](const FilterPtr& f) { return f.get() == filter; });
    if (found == filters_.end()) return VFW_E_NOT_FOUND;
    const FilterPtr keep = *found;  // alive until its elements have left
    EnsureNotStreaming();
    {
        const std::lock_guard lock(structureMutex_);
        for (const auto& pin : filter->pins_) {
            if (pin->peer_ != nullptr) {
                MediaPin* peer = pin->peer_;
                peer->peer_ = nullptr;
                pin->peer_ = nullptr;
                peer->Filter().PinChanged(*peer);
            }
        }
        if (filter->joined_) filter->Leave(*GST_BIN(pipeline_.get()));
        filter->joined_ = false;
        filter->graph_ = nullptr;
        filter->nameInGraph_.clear();
        filters_.erase(found);
    }
    if (keep->IsSource()) {
        events_.NextGeneration();
        ForgetAnnouncement();
        events_.Clear();
        position_ = 0;
        atStart_ = true;
        pendingSeek_.reset();
    }
    return S_OK;
}

// Records a connection without linking any pads; that happens when the source's pads appear. The
// checks run from cheap to costly, and the pipeline is brought down only once the pins and types
// allow a connection.
HRESULT FilterGraph::ConnectDirect(MediaPin* output, MediaPin* input, const GstCaps* mediaType) {
    if (output == nullptr || input == nullptr) return E_POINTER;
    if (output->Direction() != PINDIR_OUTPUT || input->Direction() != PINDIR_INPUT)
        return E_INVALIDARG;
    if (output->Filter().graph_ != this || input->Filter().graph_ != this)
        return VFW_E_NOT_IN_GRAPH;
    if (output->peer_ != nullptr || input->peer_ != nullptr) return VFW_E_ALREADY_CONNECTED;
    // Only a running graph is refused. A paused or stopped one may still be PAUSED in the
    // pipeline, which EnsureNotStreaming below takes care of.
    if (state_ == State_Running) return VFW_E_NOT_STOPPED;
    CapsRef offered = mediaType != nullptr ? AdoptCaps(gst_caps_copy(mediaType))
                                           : output->Filter().PinCaps(*output);
    if (!offered || gst_caps_is_empty(offered.get())) return VFW_E_TYPE_NOT_ACCEPTED;
    const CapsRef ownOffer = output->Filter().PinCaps(*output);
    // A type named by the caller must also be one the output can give; without a named type the
    // output's own caps are the offer.
    if (mediaType != nullptr && (!ownOffer || !gst_caps_can_intersect(ownOffer.get(), mediaType)))
        return VFW_E_TYPE_NOT_ACCEPTED;
    EnsureNotStreaming();
    const std::lock_guard lock(structureMutex_);
    // Asked before the peers are set, so a refusal leaves both pins unconnected.
    const HRESULT accepted = input->Filter().AcceptInput(*input, *offered);
    if (FAILED(accepted)) return accepted;
    output->peer_ = input;
    input->peer_ = output;
    output->Filter().PinChanged(*output);
    input->Filter().PinChanged(*input);
    return S_OK;
}

// A pin without a peer gives S_FALSE, which still counts as success. Otherwise both ends are
// cleared before either filter hears of it.
HRESULT FilterGraph::Disconnect(MediaPin* pin) {
    if (pin == nullptr) return E_POINTER;
    if (pin->Filter().graph_ != this) return VFW_E_NOT_IN_GRAPH;
    if (pin->peer_ == nullptr) return S_FALSE;
    if (state_ == State_Running) return VFW_E_NOT_STOPPED;
    EnsureNotStreaming();
    const std::lock_guard lock(structureMutex_);
    MediaPin* peer = pin->peer_;
    pin->peer_ = nullptr;
    peer->peer_ = nullptr;
    pin->Filter().PinChanged(*pin);
    peer->Filter().PinChanged(*peer);
    return S_OK;
}

// Turns the path into the file system's own bytes. A name that does not survive the trip through
// QString has to go to AddNativeSourceFilter directly.
HRESULT FilterGraph::AddSourceFilter(const QString& path, const QString& name, FilterPtr& filter) {
    return AddNativeSourceFilter(QFile::encodeName(path).toStdString(), name, filter);
}

HRESULT FilterGraph::AddNativeSourceFilter(const std::string& nativePath, const QString& name,
                                           FilterPtr& filter) {
    // Emptied first and filled only at the end, so the caller holds no filter after a failure.
    filter.reset();
    FilterPtr source;
    const HRESULT made = MakeAsfReader(nativePath, source);
    if (FAILED(made)) return made;
    const HRESULT added = AddFilter(source, name);
    if (FAILED(added)) return added;
    filter = std::move(source);
    return S_OK;
}

// ---------------------------------------------------------------------------------------------
// Joining and leaving the pipeline.

void FilterGraph::EnsureNotStreaming() {
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
    if (current > GST_STATE_READY || pending > GST_STATE_READY) {
        gst_element_set_state(pipeline_.get(), GST_STATE_READY);
        ForgetAnnouncement();  // the demuxer announces its pads anew in the next run
        Unrealise();
        // A frame still shown from an earlier run is no place to step from.
        for (const FilterPtr& filter : filters_)
            if (auto* renderer = dynamic_cast<VideoRenderer*>(filter.get()))
                renderer->Frames()->ForgetArrivals();
        position_ = 0;
        atStart_ = true;
    }
}

// The source stays joined and gets its own Unrealise call; the other filters leave the pipeline
// but keep their peers, from which JoinDownstream rebuilds the chain in the next run.
void FilterGraph::Unrealise() {
    const std::lock_guard lock(structureMutex_);
    GstBin& bin = *GST_BIN(pipeline_.get());
    for (const FilterPtr& filter : filters_) {
        if (filter->IsSource()) {
            filter->Unrealise(bin);
        } else if (filter->joined_) {
            filter->Leave(bin);
            filter->joined_ = false;
        }
    }
}

bool FilterGraph::Realise(MediaPin& output, GstPad& pad) {
    const std::lock_guard lock(structureMutex_);
    return JoinDownstream(output, pad);
}

// Needs structureMutex_ held. With a source, a decoder and a renderer, the decoder joins first,
// then the renderer joins, is synced and gets linked to the decoder; after that the decoder is
// synced, and the source's pad is linked last. Data thus starts to flow only into a chain that is
// already in place.
bool FilterGraph::JoinDownstream(MediaPin& output, GstPad& pad) {
    MediaPin* input = output.peer_;
    if (input == nullptr) return false;
    MediaFilter& next = input->Filter();
    GstBin& bin = *GST_BIN(pipeline_.get());
    // A filter with several inputs is reached once for each; it joins on the first, and later
    // calls only link their own input.
    if (!next.joined_) {
        if (!next.Join(bin)) return false;
        next.joined_ = true;
        for (const auto& pin : next.pins_) {
            if (pin->Direction() != PINDIR_OUTPUT || pin->peer_ == nullptr) continue;
            GstPad* out = next.JoinedPad(*pin);
            if (out != nullptr) JoinDownstream(*pin, *out);
        }
        next.SyncWithPipeline();
    }
    GstPad* in = next.JoinedPad(*input);
    if (in == nullptr || gst_pad_is_linked(in)) return false;
    return gst_pad_link(&pad, in) == GST_PAD_LINK_OK;
}

// ---------------------------------------------------------------------------------------------
// Media control. Stopped and paused are both PAUSED in the pipeline, so the frame stays shown.

HRESULT FilterGraph::ChangeState(GstState state) {
    const GstStateChangeReturn r = gst_element_set_state(pipeline_.get(), state);
    if (r == GST_STATE_CHANGE_FAILURE) return E_FAIL;
    // S_FALSE passes as success: the change has begun and finishes later, which GetState or
    // WaitForPreroll can wait for.
    return r == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}

// Both waits share one deadline, ten seconds in all. The announcement comes first because the
// renderers join only with the source's pads; before that the pipeline could settle without them.
// Running out of time is not reported, and the caller goes on.
void FilterGraph::WaitForPreroll() {
    const auto deadline = Clock::now() + std::chrono::nanoseconds(kPrerollWait);
    WaitForAnnouncement(deadline);
    gst_element_get_state(pipeline_.get(), nullptr, nullptr, TimeLeft(deadline));
}

// The flag stays set until ForgetAnnouncement, so a waiter that comes later passes straight
// through. The bus handler calls this on errors too, so it does not prove that pads exist.
void FilterGraph::SourceAnnounced() {
    const std::lock_guard lock(announceMutex_);
    announced_ = true;
    announceArrived_.notify_all();
}

void FilterGraph::ForgetAnnouncement() {
    const std::lock_guard lock(announceMutex_);
    announced_ = false;
}

// False only when the deadline passes first; without a deadline the wait has no limit.
bool FilterGraph::WaitForAnnouncement(std::optional<Clock::time_point> deadline) {
    // Only a run of a source announces pads: a graph without one, or not going to pause or run,
    // has nothing to wait for.
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
    if (!HasSource() || (current < GST_STATE_PAUSED && pending < GST_STATE_PAUSED)) return true;
    std::unique_lock lock(announceMutex_);
    if (!deadline) {
        announceArrived_.wait(lock, [&] { return announced_; });
        return true;
    }
    return announceArrived_.wait_until(lock, *deadline, [&] { return announced_; });
}

// The sound renderer's sink in the pipeline when it keeps time by a device of its own (a sound
// server's stream; not a fake sink): null otherwise.
GstElement* FilterGraph::ClockedSoundSink() const {
    for (const FilterPtr& filter : filters_) {
        const auto* renderer = dynamic_cast<const SoundRendererFilter*>(filter.get());
        if (renderer == nullptr || !filter->joined_) continue;
        GstElement* sink = nullptr;
        for (std::size_t i = 0; renderer->Element(i) != nullptr; ++i) sink = renderer->Element(i);
        if (sink == nullptr || GST_OBJECT_PARENT(sink) != GST_OBJECT(pipeline_.get())) continue;
        const GstRef<GstClock> clock(gst_element_provide_clock(sink));
        if (clock) return sink;
    }
    return nullptr;
}

// A stream that stood paused, however briefly it ran before, starts that much late: its sample
// clock ran on meanwhile. The sink's stream is opened anew (the sink to READY and back), and a
// flushing seek to the position brings the data to it again, as the cue did.
void FilterGraph::ReopenSoundStream() {
    GstElement* sink = ClockedSoundSink();
    if (sink == nullptr) return;
    WaitForPreroll();
    gst_element_set_state(sink, GST_STATE_READY);
    gst_element_set_state(sink, GST_STATE_PAUSED);
    // The seek itself: the sink waits for data now, so a wait for the preroll must come after.
    gst_element_seek(pipeline_.get(), 1.0, GST_FORMAT_TIME,
                     static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                     GST_SEEK_TYPE_SET, static_cast<gint64>(position_) * 100, GST_SEEK_TYPE_NONE,
                     GST_CLOCK_TIME_NONE);
    WaitForPreroll();
}

HRESULT FilterGraph::Run() {
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_.get(), &current, &pending, 0);
    // Every run from a paused graph follows a preroll (a cue, a seek or a frame step).
    const bool fromPaused = current == GST_STATE_PAUSED && pending != GST_STATE_PLAYING;
    if (pendingSeek_) {
        const HRESULT paused = ChangeState(GST_STATE_PAUSED);
        if (FAILED(paused)) return paused;
        REFERENCE_TIME target = *pendingSeek_;
        SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    if (fromPaused) ReopenSoundStream();
    const HRESULT r = ChangeState(GST_STATE_PLAYING);
    if (SUCCEEDED(r)) state_ = State_Running;
    return r;
}

HRESULT FilterGraph::Pause() {
    REFERENCE_TIME position = 0;
    // Called for its side effect: it refreshes position_ while the graph still counts as running.
    // Afterwards the stored value is what GetCurrentPosition reports.
    if (state_ == State_Running) GetCurrentPosition(&position);
    const HRESULT r = ChangeState(GST_STATE_PAUSED);
    if (FAILED(r)) return r;
    state_ = State_Paused;
    if (pendingSeek_) {
        REFERENCE_TIME target = *pendingSeek_;
        SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    }
    return r;
}

HRESULT FilterGraph::Stop() {
    // Goes down to PAUSED and no further. A graph that is not running has only its state noted,
    // and its pipeline is not touched.
    if (state_ == State_Running) {
        REFERENCE_TIME position = 0;
        GetCurrentPosition(&position);
        const HRESULT r = ChangeState(GST_STATE_PAUSED);
        if (FAILED(r)) return r;
    }
    state_ = State_Stopped;
    return S_OK;
}

// Unlike Stop, this brings an idle graph up to PAUSED, so its first frame can be prepared, and
// applies a waiting seek on the way.
HRESULT FilterGraph::StopWhenReady() {
    const HRESULT r = Pause();
    if (FAILED(r)) return r;
    state_ = State_Stopped;
    return S_OK;
}

HRESULT FilterGraph::GetState(long timeoutMs, FILTER_STATE* state) {
    if (state == nullptr) return E_POINTER;
    *state = state_;
    GstClockTime wait = GST_CLOCK_TIME_NONE;
    // One deadline covers both waits: of 500 ms, an announcement after 200 ms leaves 300 ms for
    // the state. A negative timeout waits without limit. The caller's state is already filled in,
    // even when the answer is VFW_S_STATE_INTERMEDIATE.
    if (timeoutMs >= 0) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        if (!WaitForAnnouncement(deadline)) return VFW_S_STATE_INTERMEDIATE;
        wait = TimeLeft(deadline);
    } else {
        WaitForAnnouncement(std::nullopt);
    }
    switch (gst_element_get_state(pipeline_.get(), nullptr, nullptr, wait)) {
        case GST_STATE_CHANGE_FAILURE:
            return E_FAIL;
        case GST_STATE_CHANGE_ASYNC:
            return VFW_S_STATE_INTERMEDIATE;
        default:
            return S_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Seeking. Positions are the layer's own outside play: the last seek target.

HRESULT FilterGraph::GetDuration(REFERENCE_TIME* duration) {
    if (duration == nullptr) return E_POINTER;
    // A reader in the graph answers by itself, whatever state the pipeline is in; the pipeline is
    // asked only when there is none.
    for (const FilterPtr& filter : filters_) {
        if (const auto* reader = dynamic_cast<const AsfReader*>(filter.get())) {
            *duration = reader->Duration();
            return S_OK;
        }
    }
    gint64 ns = 0;
    if (!gst_element_query_duration(pipeline_.get(), GST_FORMAT_TIME, &ns) || ns < 0) {
        *duration = 0;
        return E_FAIL;
    }
    *duration = ns / 100;
    return S_OK;
}

HRESULT FilterGraph::GetCurrentPosition(REFERENCE_TIME* position) {
    if (position == nullptr) return E_POINTER;
    if (state_ == State_Running) {
        atStart_ = false;
        gint64 ns = 0;
        if (gst_element_query_position(pipeline_.get(), GST_FORMAT_TIME, &ns) && ns >= 0)
            position_ = ns / 100;
    }
    *position = position_;
    return S_OK;
}

HRESULT FilterGraph::SetPositions(REFERENCE_TIME* current, std::uint32_t currentFlags,
                                  REFERENCE_TIME* /*stop*/, std::uint32_t /*stopFlags*/) {
    if ((currentFlags & 0x3) == AM_SEEKING_NoPositioning) return S_OK;
    if (current == nullptr) return E_POINTER;
    if ((currentFlags & 0x3) != AM_SEEKING_AbsolutePositioning) return E_INVALIDARG;
    const REFERENCE_TIME target = std::max<REFERENCE_TIME>(0, *current);
    position_ = target;
    GstState now = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(pipeline_.get(), &now, &pending, 0);
    if (!HasSource() || (now < GST_STATE_PAUSED && pending < GST_STATE_PAUSED)) {
        pendingSeek_ = target;  // applied when the graph next pauses or runs
        return S_OK;
    }
    pendingSeek_.reset();
    WaitForPreroll();  // the demuxer takes seeks once its pads exist
    // A graph that has only prerolled from the start shows the first frame already: a seek to
    // the start would decode it again.
    if (target == 0 && atStart_ && state_ != State_Running) return S_OK;
    atStart_ = false;
    const bool sent = gst_element_seek(
        pipeline_.get(), 1.0, GST_FORMAT_TIME,
        static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
        static_cast<gint64>(SeekTarget(target)) * 100, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    return sent ? S_OK : E_FAIL;
}

// The demuxer sends no picture at all for a target after the start of the last video frame; the
// frame shown there is the last one. Only targets within the recording's last second look for it.
REFERENCE_TIME FilterGraph::SeekTarget(REFERENCE_TIME target) const {
    for (const FilterPtr& filter : filters_) {
        const auto* reader = dynamic_cast<const AsfReader*>(filter.get());
        if (reader == nullptr || target <= reader->Duration() - kLastSecond) continue;
        const std::optional<REFERENCE_TIME> last = reader->LastVideoStart();
        return last && target > *last ? *last : target;
    }
    return target;
}

HRESULT FilterGraph::MoveForward(REFERENCE_TIME target, bool* stepped) {
    const bool done = StepTo(target);
    if (stepped != nullptr) *stepped = done;
    if (done) return S_OK;
    return SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
}

// An accurate seek to t shows the last frame that starts at or before t: the decoder drops every
// frame that ends at or before the new segment's start, and each frame ends where the next one
// starts (the video decoder's frame ends). Stepping the paused sink over n buffers shows the n-th
// frame after the one shown, and decodes nothing twice. n is estimated from the shown frame's end
// and the stream's frame rate, erring short (the recording's times are whole milliseconds, so an
// estimated start may be off by one); a step that falls short is followed by single steps. The
// landed frame is the seek's when the buffers that really arrived prove it: it starts at or
// before t where the one before it ended, and it ends (the next one starts) after t.
bool FilterGraph::StepTo(REFERENCE_TIME target) {
    if (state_ == State_Running || pendingSeek_ || target <= position_) return false;
    VideoRenderer* renderer = nullptr;
    const AsfReader* reader = nullptr;
    for (const FilterPtr& filter : filters_) {
        if (auto* r = dynamic_cast<VideoRenderer*>(filter.get())) renderer = r;
        if (const auto* a = dynamic_cast<const AsfReader*>(filter.get())) reader = a;
    }
    if (renderer == nullptr || reader == nullptr || !renderer->Frames()) return false;
    GstElement* sink = renderer->Element(0);
    if (sink == nullptr || GST_OBJECT_PARENT(sink) != GST_OBJECT(pipeline_.get())) return false;
    GstState now = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    if (gst_element_get_state(pipeline_.get(), &now, &pending, 0) != GST_STATE_CHANGE_SUCCESS ||
        now != GST_STATE_PAUSED)
        return false;
    const FrameStore& frames = *renderer->Frames();
    const FrameSpan shown = frames.CurrentSpan();
    const auto sameSpan = [](const FrameSpan& a, const FrameSpan& b) {
        return a.start == b.start && a.end == b.end;
    };
    // The shown frame must be the last one the sink received in this run.
    if (shown.start < 0 || shown.end <= shown.start || shown.period <= 0 ||
        !sameSpan(frames.LastArrivals().second, shown))
        return false;
    const std::int64_t t = static_cast<std::int64_t>(target) * 100;
    const std::int64_t period = shown.period;
    // The last frames of a recording are left to the seek: a step must not run into its end.
    if (t < shown.end || t + 2 * period > static_cast<std::int64_t>(reader->Duration()) * 100)
        return false;
    // Far ahead (fast play), the seek decodes less: from the key frame before the target.
    if (t - shown.end > kFarthestStep) return false;
    std::int64_t count =
        t - kTimeResolution >= shown.end ? (t - kTimeResolution - shown.end) / period + 1 : 1;
    for (int attempt = 0; attempt < kStepAttempts; ++attempt) {
        const std::uint64_t seen = frames.Count();
        GstEvent* step =
            gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(count), 1.0, TRUE, FALSE);
        if (gst_element_send_event(sink, step) == FALSE) return false;
        if (!frames.WaitBeyond(seen, kStepWait)) return false;
        const FrameSpan landed = frames.CurrentSpan();
        const auto [before, last] = frames.LastArrivals();
        if (!sameSpan(last, landed) || landed.end < 0 || before.end != landed.start ||
            landed.start > t)
            return false;
        if (landed.end > t) {
            atStart_ = false;
            position_ = target;
            return true;
        }
        count = 1;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Events.

GstBusSyncReply FilterGraph::OnBusMessage(GstBus* /*bus*/, GstMessage* raw, gpointer self) {
    // A sync handler that drops a message owns it: every message holds its source element, so
    // one kept would keep the elements of a recording long closed alive with it.
    const MessageRef owned(raw);
    GstMessage* const message = owned.get();
    auto& graph = *static_cast<FilterGraph*>(self);
    const std::uint64_t generation = graph.events_.Generation();
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        graph.events_.Push(EC_COMPLETE, S_OK, generation);
    } else if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* raw = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(message, &raw, &debug);
        const GErrorRef error(raw);
        const GCharRef debugText(debug);
        graph.events_.SetLastError(error ? error->message : "streaming error");
        graph.SourceAnnounced();  // no pads are coming: nobody waits for them
        graph.events_.Push(EC_ERRORABORT, E_FAIL, generation);
    }
    return GST_BUS_DROP;
}

HRESULT FilterGraph::SetNotifyWindow(GraphNotifySink sink, unsigned message, std::intptr_t param) {
    events_.SetNotify(std::move(sink), message, param);
    return S_OK;
}

HRESULT FilterGraph::GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2,
                              long timeoutMs) {
    return events_.Take(code, param1, param2, timeoutMs);
}

// Event parameters are plain numbers here, so there is nothing to release.
HRESULT FilterGraph::FreeEventParams(long, std::intptr_t, std::intptr_t) { return S_OK; }

std::string FilterGraph::LastError() const { return events_.LastError(); }

// ---------------------------------------------------------------------------------------------

HRESULT FilterGraph::put_Volume(long volume) {
    // Hundredths of a decibel, from 0 for full volume down to -10000 for silence.
    if (volume > 0 || volume < -10000) return E_INVALIDARG;
    volume_ = volume;
    ApplyVolume();
    return S_OK;
}

HRESULT FilterGraph::get_Volume(long* volume) {
    if (volume == nullptr) return E_POINTER;
    *volume = volume_;
    return S_OK;
}

void FilterGraph::ApplyVolume() {
    // Converts decibels to an amplitude factor: -2000 is -20 dB and gives 0.1. The lowest value
    // would still give 0.00001, so it is set to real silence.
    const double linear = volume_ <= -10000 ? 0.0 : std::pow(10.0, volume_ / 2000.0);
    for (const FilterPtr& filter : filters_)
        if (auto* renderer = dynamic_cast<SoundRendererFilter*>(filter.get()))
            renderer->SetVolume(linear);
}

}  // namespace kestrova::media
