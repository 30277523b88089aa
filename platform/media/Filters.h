#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cstdint>
#include <functional>
#include <span>
#include "platform/media/AsfHeader.h"
#include "platform/media/FilterGraph.h"

class QWidget;

// The stand-ins for the filters the player finds by name: chains of GStreamer elements with the
// pin names of the filters they replace.
namespace kestrova::media {

class TFrameStore;
class TVideoSurface;

// One element to make: factory name and properties as text ("sync" = "true").
struct ElementSpec {
    std::string factory;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Makes the element; null when the factory is missing or a property is refused.
GstRef<GstElement> MakeElement(const ElementSpec& recipe);

// Elements in series: the input pin is the first element's "sink" pad, the output pin the last
// one's "src" pad. Input caps, when given, narrow what the input pin accepts.
class TChainFilter : public TMediaFilter {
public:
    struct Pins {
        QString input;   // empty: no input pin
        QString output;  // empty: no output pin
    };
    // Null when an element cannot be made.
    static std::shared_ptr<TChainFilter> Create(const QString& friendlyName, const Pins& pins,
                                                const std::vector<ElementSpec>& chain,
                                                const std::string& inputCaps = {});

    [[nodiscard]] CapsRef PinCaps(const TMediaPin& pin) const override;
    // The elements, first to last (for tests that attach to a sink).
    [[nodiscard]] GstElement* Element(std::size_t index) const;

protected:
    TChainFilter(const QString& friendlyName, const Pins& pins);
    bool Build(const std::vector<ElementSpec>& chain, const std::string& inputCaps);
    void SetElements(std::vector<GstRef<GstElement>> elements);
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(TMediaPin& pin) override;

    std::vector<GstRef<GstElement>> elements_;
    CapsRef inputCaps_;
    GstRef<GstPad> inputPad_;
    GstRef<GstPad> outputPad_;
};

// What the video decoder does to every key-frame buffer before parsing (the recorder's key-frame
// unscrambling, installed by the player); nothing when none is installed.
using KeyFrameTransform = std::function<void(std::span<std::uint8_t>)>;
void SetKeyFrameTransform(KeyFrameTransform transform);

// "ffdshow Video Decoder": passes key frames through the installed transform (taken when the
// decoder is created), then parses and decodes H.264.
class TVideoDecoder final : public TChainFilter {
public:
    static std::shared_ptr<TVideoDecoder> Create(const QString& friendlyName);

private:
    explicit TVideoDecoder(const QString& friendlyName);
};

// "ffdshow Audio Decoder": the decoder for the offered caps from a fixed allow-list, chosen when
// the input pin is connected, then converted to raw sound.
class TAudioDecoder final : public TChainFilter {
public:
    static std::shared_ptr<TAudioDecoder> Create(const QString& friendlyName);
    [[nodiscard]] CapsRef PinCaps(const TMediaPin& pin) const override;

private:
    explicit TAudioDecoder(const QString& friendlyName);
    HRESULT AcceptInput(TMediaPin& input, const GstCaps& offered) override;
};

// "Infinite Pin Tee Filter": one output pin more than are connected ("Output1", "Output2", ...).
class TTeeFilter final : public TMediaFilter {
public:
    static std::shared_ptr<TTeeFilter> Create(const QString& friendlyName);
    [[nodiscard]] CapsRef PinCaps(const TMediaPin& pin) const override;

private:
    explicit TTeeFilter(const QString& friendlyName);
    void PinChanged(TMediaPin& pin) override;
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(TMediaPin& pin) override;

    GstRef<GstElement> tee_;
    std::vector<std::pair<TMediaPin*, GstRef<GstPad>>> requested_;
};

// The sound renderer: a volume stage and the sink ("autoaudiosink", or what tests inject).
class TSoundRenderer final : public TChainFilter {
public:
    static std::shared_ptr<TSoundRenderer> Create(const QString& friendlyName,
                                                  const ElementSpec& sink);
    void SetVolume(double linear);

private:
    explicit TSoundRenderer(const QString& friendlyName);
};

// The picture renderer's windowless control: where and how the picture is painted.
class TWindowlessControl {
public:
    explicit TWindowlessControl(std::shared_ptr<TFrameStore> frames);
    ~TWindowlessControl();
    TWindowlessControl(const TWindowlessControl&) = delete;
    TWindowlessControl& operator=(const TWindowlessControl&) = delete;

    // Creates the surface as a child filling the window (owned by it, and deleted with this
    // control); null detaches.
    HRESULT SetVideoClippingWindow(QWidget* window);
    HRESULT SetBorderColor(std::uint32_t colorRef);  // 0x00BBGGRR
    HRESULT SetAspectRatioMode(int mode);
    HRESULT GetAspectRatioMode(int* mode) const;
    // Source rectangle in video pixels, destination in window coordinates; null keeps one.
    HRESULT SetVideoPosition(const QRect* source, const QRect* destination);
    HRESULT GetVideoPosition(QRect* source, QRect* destination) const;
    HRESULT GetNativeVideoSize(long* width, long* height, long* arWidth, long* arHeight) const;
    // A copy of the frame now shown (native size).
    HRESULT GetCurrentImage(QImage& image) const;
    HRESULT RepaintVideo();
    [[nodiscard]] TVideoSurface* Surface() const;
    [[nodiscard]] const std::shared_ptr<TFrameStore>& Frames() const { return frames_; }

private:
    void Apply();
    std::shared_ptr<TFrameStore> frames_;
    QPointer<TVideoSurface> surface_;
    QRect source_;       // empty: the whole picture
    QRect destination_;  // empty: the whole window
    int aspectMode_ = VMR9ARMode_LetterBox;
    std::uint32_t border_ = 0;
};

// "Video Mixing Renderer 9": an appsink taking RGB frames into the frame store.
class TVideoRenderer final : public TChainFilter {
public:
    static std::shared_ptr<TVideoRenderer> Create(const QString& friendlyName);
    ~TVideoRenderer() override;

    HRESULT SetRenderingMode(int mode);
    // The control, sharing the renderer's lifetime; null before windowless mode was set.
    std::shared_ptr<TWindowlessControl> WindowlessControl(
        const std::shared_ptr<TVideoRenderer>& self);

private:
    explicit TVideoRenderer(const QString& friendlyName);
    std::shared_ptr<TFrameStore> frames_;
    std::unique_ptr<TWindowlessControl> control_;
    int mode_ = 0;
};

// "ASF Reader": a file source with the demuxer. Its output pins come from the header at once
// ("Raw Video 0", "Raw Audio 1": kind and position among the header's streams by stream number,
// so the order in which the header describes them does not matter) and are realised on the
// demuxer's pads, each behind a queue of its own, when they appear.
class TAsfReader final : public TMediaFilter {
public:
    ~TAsfReader() override;
    [[nodiscard]] CapsRef PinCaps(const TMediaPin& pin) const override;
    [[nodiscard]] REFERENCE_TIME Duration() const { return header_.playDuration100ns; }
    [[nodiscard]] const AsfHeaderFacts& Header() const { return header_; }
    // The file's path in the file system's own bytes.
    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    friend HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
    TAsfReader(std::string path, AsfHeaderFacts header);
    bool IsSource() const override { return true; }
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(TMediaPin& pin) override;
    void Unrealise(GstBin& pipeline) override;
    static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* demux, gpointer self);
    static void OnQueueLevel(GstElement* queue, gpointer self);
    void LetFullQueuesGrow();

    struct Output {
        TMediaPin* pin;
        AsfStream stream;
        std::string demuxPad;  // "video_0", "audio_0", ...
        GstRef<GstElement> queue;
    };
    const std::string path_;
    const AsfHeaderFacts header_;
    std::vector<Output> outputs_;
    GstRef<GstElement> fileSource_;
    GstRef<GstElement> demux_;
    GstBin* pipeline_ = nullptr;
    gulong padAdded_ = 0;
    gulong noMorePads_ = 0;
};

// The source on a file: E_FILE_NOT_FOUND when there is none, VFW_E_UNKNOWN_FILE_TYPE when it is
// not an ASF recording or its header describes none that can be. The path is the file system's
// bytes; the text form takes the bytes QFile::encodeName gives.
HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
HRESULT MakeAsfReader(const QString& path, FilterPtr& filter);

}  // namespace kestrova::media
