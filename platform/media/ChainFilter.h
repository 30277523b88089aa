#pragma once

#include <gst/gst.h>

#include <QString>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/ElementRecipe.h"
#include "platform/media/GstRef.h"
#include "platform/media/MediaFilter.h"

namespace kestrova::media {

// Elements in series: the input pin is the first element's "sink" pad, the output pin the last
// one's "src" pad. Input caps, when given, narrow what the input pin accepts.
class ChainFilter : public MediaFilter {
public:
    struct Pins {
        QString input;   // empty: no input pin
        QString output;  // empty: no output pin
    };
    // Null when an element cannot be made.
    static std::shared_ptr<ChainFilter> Create(const QString& friendlyName, const Pins& pins,
                                               const std::vector<ElementRecipe>& chain,
                                               const std::string& inputCaps = {});

    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;
    // The elements, first to last (for tests that attach to a sink).
    [[nodiscard]] GstElement* Element(std::size_t index) const;

protected:
    ChainFilter(const QString& friendlyName, const Pins& pins);
    bool Build(const std::vector<ElementRecipe>& chain, const std::string& inputCaps);
    void SetElements(std::vector<GstRef<GstElement>> elements);
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(MediaPin& pin) override;

    std::vector<GstRef<GstElement>> elements_;
    CapsRef inputCaps_;
    GstRef<GstPad> inputPad_;
    GstRef<GstPad> outputPad_;
};

}  // namespace kestrova::media
