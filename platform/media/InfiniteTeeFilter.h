/*
 * Declares a filter whose output pins grow with its connections, backed by one tee element and a
 * list tying output pins to the pads requested for them.
 */
#pragma once

#include <gst/gst.h>

#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "platform/media/GstRef.h"
#include "platform/media/MediaFilter.h"

namespace kestrova::media {

// "Infinite Pin Tee Filter": one output pin more than are connected ("Output1", "Output2", ...).
class InfiniteTeeFilter final : public MediaFilter {
public:
    static std::shared_ptr<InfiniteTeeFilter> Create(const QString& friendlyName);
    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;

private:
    explicit InfiniteTeeFilter(const QString& friendlyName);
    void PinChanged(MediaPin& pin) override;
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(MediaPin& pin) override;

    GstRef<GstElement> tee_;
    // Filled by JoinedPad and emptied by Leave; the pins are borrowed from the base class, the pad
    // references are owned.
    std::vector<std::pair<MediaPin*, GstRef<GstPad>>> requested_;
};

}  // namespace kestrova::media
