#pragma once

#include <gst/gst.h>

#include <QString>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/GstRef.h"
#include "platform/media/MediaTypes.h"

// The bases of the graph's filters: a filter with named pins, which its graph connects pin to pin
// and puts into its pipeline while data can reach it.
namespace kestrova::media {

class FilterGraph;
class MediaFilter;

class MediaPin {
public:
    MediaPin(MediaFilter& owner, QString name, PIN_DIRECTION direction)
        : owner_(owner), name_(std::move(name)), direction_(direction) {}
    MediaPin(const MediaPin&) = delete;
    MediaPin& operator=(const MediaPin&) = delete;

    [[nodiscard]] const QString& Name() const { return name_; }
    [[nodiscard]] PIN_DIRECTION Direction() const { return direction_; }
    [[nodiscard]] MediaFilter& Filter() const { return owner_; }
    // The pin it is connected to, or null.
    [[nodiscard]] MediaPin* ConnectedTo() const { return peer_; }
    // The media types it offers (output) or accepts (input), one caps text each.
    [[nodiscard]] std::vector<std::string> MediaTypes() const;

private:
    friend class FilterGraph;
    MediaFilter& owner_;
    const QString name_;
    const PIN_DIRECTION direction_;
    MediaPin* peer_ = nullptr;
};

class MediaFilter {
public:
    virtual ~MediaFilter();
    MediaFilter(const MediaFilter&) = delete;
    MediaFilter& operator=(const MediaFilter&) = delete;

    [[nodiscard]] const QString& FriendlyName() const { return friendlyName_; }
    // The name it was added to its graph under; empty while in no graph.
    [[nodiscard]] const QString& NameInGraph() const { return nameInGraph_; }
    [[nodiscard]] FilterGraph* Graph() const { return graph_; }
    [[nodiscard]] std::vector<MediaPin*> Pins() const;
    // Exact, case-sensitive lookup; null when there is no such pin.
    [[nodiscard]] MediaPin* FindPin(const QString& name, PIN_DIRECTION direction) const;

    // The caps a pin offers or accepts.
    [[nodiscard]] virtual CapsRef PinCaps(const MediaPin& pin) const = 0;

protected:
    explicit MediaFilter(QString friendlyName) : friendlyName_(std::move(friendlyName)) {}
    MediaPin& AddPin(const QString& name, PIN_DIRECTION direction);

    // Whether the input pin takes the offered caps; a filter may prepare itself for them.
    virtual HRESULT AcceptInput(MediaPin& input, const GstCaps& offered);
    // After a pin of this filter was connected or disconnected.
    virtual void PinChanged(MediaPin& /*pin*/) {}
    // Sources join the pipeline as soon as they are added and follow its state.
    [[nodiscard]] virtual bool IsSource() const { return false; }
    // Puts the elements into the pipeline and links them among themselves (state NULL).
    virtual bool Join(GstBin& pipeline) = 0;
    // Takes them out again (state NULL); for sources also whatever a run realised.
    virtual void Leave(GstBin& pipeline) = 0;
    // Brings the joined elements to the pipeline's state, the most downstream first.
    virtual void SyncWithPipeline() = 0;
    // The pad behind a pin while joined (owned by the element).
    virtual GstPad* JoinedPad(MediaPin& pin) = 0;
    // The pipeline went down to READY or below: forget what the last run realised.
    virtual void Unrealise(GstBin& /*pipeline*/) {}

    // For sources: a demuxer pad appeared for this output pin; joins what is connected to it.
    bool RealiseOutput(MediaPin& pin, GstPad& pad);
    // For sources: every pad of this run has appeared (what the graph's preroll waits for).
    void OutputsAnnounced();
    // Holds the graph's structure still (streaming threads that realise pins take it).
    [[nodiscard]] std::unique_lock<std::recursive_mutex> LockStructure() const;

private:
    friend class FilterGraph;
    const QString friendlyName_;
    QString nameInGraph_;
    FilterGraph* graph_ = nullptr;
    bool joined_ = false;
    std::vector<std::unique_ptr<MediaPin>> pins_;
};

using FilterPtr = std::shared_ptr<MediaFilter>;

}  // namespace kestrova::media
