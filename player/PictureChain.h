// The recording's picture from the source's video pin to the renderer, as the player's graph and
// the second window's graph both link it: the video decoder (which unscrambles key frames before
// it decodes), the tee where the graph has one, the thread boundary, the colour conversion and
// the renderer. Always by the pins' names, never an automatic choice of decoders, which would
// pass by the unscrambler.
#pragma once

#include <optional>

#include "platform/media/FilterGraph.h"

namespace kestrova::player {

class PictureChain {
public:
    // The chain's filters, already in the graph (not owned). A graph without a tee (nullopt):
    // the decoder feeds the decompressor itself.
    struct Stages {
        media::MediaFilter* Decoder = nullptr;
        std::optional<media::MediaFilter*> Tee;
        media::MediaFilter* Decompressor = nullptr;
        media::MediaFilter* Converter = nullptr;
        media::MediaFilter* Renderer = nullptr;
    };
    // The links in the order they are made.
    enum class Link {
        SourceToDecoder,
        DecoderToTee,
        TeeToDecompressor,
        DecoderToDecompressor,
        DecompressorToConverter,
        ConverterToRenderer,
    };
    struct Result {
        media::HRESULT Code = media::S_OK;
        // The link that failed (and stopped the chain); none when every link was made.
        std::optional<Link> Failed;
    };

    explicit PictureChain(const Stages& stages) : stages_(stages) {}

    // Links source's video through every stage, up to the first link that fails.
    Result Connect(media::IGraphBuilder* graph, media::MediaFilter* source) const;

private:
    Stages stages_;
};

}  // namespace kestrova::player
