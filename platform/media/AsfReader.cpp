#include "platform/media/AsfReader.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <utility>

#include "platform/media/ElementRecipe.h"

namespace kestrova::media {

namespace {

// Read-ahead of each demuxed stream. A queue holds a second at first; while another stream's
// queue runs empty (its branch still waits for data, for instance a stream that starts later
// than the others, or a decoder that takes several frames before its first picture), a full
// queue may hold twice as much, up to the whole recording. Bytes are a hard limit.
constexpr guint64 kFirstReadAhead = GST_SECOND;
constexpr guint64 kShortestRecording = 60 * GST_SECOND;
constexpr guint kMostQueuedBytes = 64u << 20;

}  // namespace

HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter) {
    filter.reset();
    struct stat info {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return E_FILE_NOT_FOUND;
    std::optional<AsfHeaderFacts> header = ReadAsfHeader(nativePath);
    if (!header) return VFW_E_UNKNOWN_FILE_TYPE;
    std::shared_ptr<AsfReader> reader(new AsfReader(nativePath, std::move(*header)));
    reader->fileSource_ = MakeElement({"filesrc", {}});
    reader->demux_ = MakeElement({"asfdemux", {}});
    if (!reader->fileSource_ || !reader->demux_) return E_FAIL;
    // Set as it is: a property text would be taken for UTF-8, and a file name need not be.
    g_object_set(reader->fileSource_.get(), "location", nativePath.c_str(), nullptr);
    filter = std::move(reader);
    return S_OK;
}

HRESULT MakeAsfReader(const QString& path, FilterPtr& filter) {
    return MakeAsfReader(QFile::encodeName(path).toStdString(), filter);
}

AsfReader::AsfReader(std::string path, AsfHeaderFacts header)
    : MediaFilter(QStringLiteral("ASF Reader")),
      path_(std::move(path)),
      header_(std::move(header)) {
    for (const AsfStream& stream : header_.streams) {
        const bool video = stream.kind == AsfStreamKind::Video;
        const QString name =
            QStringLiteral("Raw %1 %2").arg(video ? "Video" : "Audio").arg(stream.outputNumber);
        MediaPin& pin = AddPin(name, PINDIR_OUTPUT);
        // The demuxer numbers its pads per kind in header order.
        outputs_.push_back({&pin, stream,
                            (video ? "video_" : "audio_") + std::to_string(stream.indexOfKind),
                            nullptr});
    }
}

AsfReader::~AsfReader() = default;

std::optional<REFERENCE_TIME> AsfReader::LastVideoStart() const {
    if (!lastVideoStart_) {
        const auto video =
            std::find_if(header_.streams.begin(), header_.streams.end(), [](const AsfStream& s) {
                return s.kind == AsfStreamKind::Video && s.indexOfKind == 0;
            });
        lastVideoStart_ = video == header_.streams.end()
                              ? std::nullopt
                              : ReadLastFrameStart(path_, header_, video->number);
    }
    return *lastVideoStart_;
}

CapsRef AsfReader::PinCaps(const MediaPin& pin) const {
    for (const Output& output : outputs_)
        if (output.pin == &pin) return CapsFromText(StreamCapsText(output.stream));
    return nullptr;
}

bool AsfReader::Join(GstBin& pipeline) {
    gst_bin_add_many(&pipeline, fileSource_.get(), demux_.get(), nullptr);
    if (!gst_element_link(fileSource_.get(), demux_.get())) {
        Leave(pipeline);
        return false;
    }
    pipeline_ = &pipeline;
    padAdded_ =
        g_signal_connect(demux_.get(), "pad-added", G_CALLBACK(&AsfReader::OnPadAdded), this);
    noMorePads_ =
        g_signal_connect(demux_.get(), "no-more-pads", G_CALLBACK(&AsfReader::OnNoMorePads), this);
    return true;
}

void AsfReader::Leave(GstBin& pipeline) {
    for (gulong* handler : {&padAdded_, &noMorePads_}) {
        if (*handler != 0) g_signal_handler_disconnect(demux_.get(), *handler);
        *handler = 0;
    }
    for (GstElement* element : {fileSource_.get(), demux_.get()}) {
        if (GST_OBJECT_PARENT(element) != GST_OBJECT(&pipeline)) continue;
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(&pipeline, element);
    }
    Unrealise(pipeline);
    pipeline_ = nullptr;
}

void AsfReader::SyncWithPipeline() {
    gst_element_sync_state_with_parent(demux_.get());
    gst_element_sync_state_with_parent(fileSource_.get());
}

GstPad* AsfReader::JoinedPad(MediaPin& pin) {
    for (Output& output : outputs_) {
        if (output.pin != &pin || !output.queue) continue;
        GstRef<GstPad> pad(gst_element_get_static_pad(output.queue.get(), "src"));
        return pad.get();  // the queue keeps its own reference
    }
    return nullptr;
}

void AsfReader::Unrealise(GstBin& pipeline) {
    for (Output& output : outputs_) {
        if (!output.queue) continue;
        g_signal_handlers_disconnect_by_data(output.queue.get(), this);
        if (GST_OBJECT_PARENT(output.queue.get()) == GST_OBJECT(&pipeline)) {
            gst_element_set_state(output.queue.get(), GST_STATE_NULL);
            gst_bin_remove(&pipeline, output.queue.get());
        }
        output.queue.reset();
    }
}

void AsfReader::OnPadAdded(GstElement* /*demux*/, GstPad* pad, gpointer self) {
    auto& reader = *static_cast<AsfReader*>(self);
    const auto lock = reader.LockStructure();
    const GCharRef name(gst_pad_get_name(pad));
    for (Output& output : reader.outputs_) {
        if (output.demuxPad != name.get() || output.pin->ConnectedTo() == nullptr) continue;
        if (reader.pipeline_ == nullptr || output.queue) return;
        // A queue after each demuxer pad: without it the branches' preroll deadlocks.
        output.queue = MakeElement({"queue", {}});
        if (!output.queue) return;
        g_object_set(output.queue.get(), "max-size-time", kFirstReadAhead, "max-size-buffers", 0u,
                     "max-size-bytes", kMostQueuedBytes, nullptr);
        g_signal_connect(output.queue.get(), "overrun", G_CALLBACK(&AsfReader::OnQueueLevel),
                         &reader);
        g_signal_connect(output.queue.get(), "underrun", G_CALLBACK(&AsfReader::OnQueueLevel),
                         &reader);
        gst_bin_add(reader.pipeline_, output.queue.get());
        GstRef<GstPad> queueSource(gst_element_get_static_pad(output.queue.get(), "src"));
        if (!reader.RealiseOutput(*output.pin, *queueSource)) {
            gst_element_set_state(output.queue.get(), GST_STATE_NULL);
            gst_bin_remove(reader.pipeline_, output.queue.get());
            output.queue.reset();
            return;
        }
        gst_element_sync_state_with_parent(output.queue.get());
        GstRef<GstPad> queueSink(gst_element_get_static_pad(output.queue.get(), "sink"));
        gst_pad_link(pad, queueSink.get());
        return;
    }
}

void AsfReader::OnNoMorePads(GstElement* /*demux*/, gpointer self) {
    auto& reader = *static_cast<AsfReader*>(self);
    const auto lock = reader.LockStructure();
    reader.OutputsAnnounced();
}

// A queue ran full or empty (on a streaming thread, the queue's lock not held). The demuxer
// feeds every queue from one thread, so a full queue stops the others' data too: while one is
// empty, each full one may grow.
void AsfReader::OnQueueLevel(GstElement* /*queue*/, gpointer self) {
    static_cast<AsfReader*>(self)->LetFullQueuesGrow();
}

void AsfReader::LetFullQueuesGrow() {
    const auto lock = LockStructure();
    const auto property = [](const GstRef<GstElement>& queue, const char* name, auto value) {
        g_object_get(queue.get(), name, &value, nullptr);
        return value;
    };
    const bool oneEmpty = std::any_of(outputs_.begin(), outputs_.end(), [&](const Output& o) {
        return o.queue && property(o.queue, "current-level-buffers", guint{0}) == 0;
    });
    if (!oneEmpty) return;
    const auto recording = static_cast<guint64>(std::max<REFERENCE_TIME>(0, Duration()));
    const guint64 most =
        std::max(kShortestRecording, recording > G_MAXUINT64 / 100 ? G_MAXUINT64 : recording * 100);
    for (const Output& o : outputs_) {
        if (!o.queue) continue;
        const guint64 limit = property(o.queue, "max-size-time", guint64{0});
        if (limit == 0 || limit >= most ||
            property(o.queue, "current-level-time", guint64{0}) < limit)
            continue;
        // Setting a limit wakes a demuxer that waits on this queue.
        g_object_set(o.queue.get(), "max-size-time", limit > most / 2 ? most : limit * 2, nullptr);
    }
}

}  // namespace kestrova::media
