/*
 * Joins the picture filters pin by pin, going downstream, from a list of steps built to suit the
 * graph at hand. Connect neither creates filters nor undoes links: at the first failure it returns
 * that call's code with the step, and the links made before it stay.
 */
#include "player/PictureChain.h"

#include <QString>
#include <vector>

#include "player/VideoView.h"

namespace kestrova::player {

PictureChain::Result PictureChain::Connect(media::IGraphBuilder* graph,
                                           media::MediaFilter* source) const {
    struct Step {
        Link link;
        media::MediaFilter* from;
        const char* output;
        media::MediaFilter* to;
        const char* input;
    };
    std::vector<Step> steps{{Link::SourceToDecoder, source, "Raw Video 0", stages_.Decoder, "In"}};
    // The test is for an engaged optional: a null pointer inside one still takes the route through
    // the tee, and only nullopt joins the decoder straight to the decompressor.
    if (stages_.Tee) {
        steps.push_back({Link::DecoderToTee, stages_.Decoder, "Out", *stages_.Tee, "Input"});
        steps.push_back(
            {Link::TeeToDecompressor, *stages_.Tee, "Output1", stages_.Decompressor, "XForm In"});
    } else {
        steps.push_back({Link::DecoderToDecompressor, stages_.Decoder, "Out", stages_.Decompressor,
                         "XForm In"});
    }
    steps.push_back({Link::DecompressorToConverter, stages_.Decompressor, "XForm Out",
                     stages_.Converter, "Input"});
    steps.push_back({Link::ConverterToRenderer, stages_.Converter, "XForm Out", stages_.Renderer,
                     "VMR Input0"});
    for (const Step& step : steps) {
        const media::HRESULT r =
            ConnectFiltersByName(graph, step.from, QString::fromLatin1(step.output), step.to,
                                 QString::fromLatin1(step.input), nullptr);
        if (media::FAILED(r)) return {r, step.link};
    }
    return {};
}

}  // namespace kestrova::player
