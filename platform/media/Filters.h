#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>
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

class FrameStore;
class VideoSurface;

// The picture renderer's pixel format: 32-bit words 0xffRRGGBB, which Qt paints as they are
// (QImage::Format_RGB32).
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
inline constexpr const char* kPictureFormatCaps = "video/x-raw, format=(string)BGRx";
#else
inline constexpr const char* kPictureFormatCaps = "video/x-raw, format=(string)xRGB";
#endif

// One element to make: factory name and properties as text ("sync" = "true").
struct ElementSpec {
    std::string factory;
    std::vector<std::pair<std::string, std::string>> properties;
};

// Makes the element; null when the factory is missing or a property is refused.
GstRef<GstElement> MakeElement(const ElementSpec& recipe);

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
                                               const std::vector<ElementSpec>& chain,
                                               const std::string& inputCaps = {});

    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;
    // The elements, first to last (for tests that attach to a sink).
    [[nodiscard]] GstElement* Element(std::size_t index) const;

protected:
    ChainFilter(const QString& friendlyName, const Pins& pins);
    bool Build(const std::vector<ElementSpec>& chain, const std::string& inputCaps);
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

// What the video decoder does to every key-frame buffer before parsing (the recorder's key-frame
// unscrambling, installed by the player); nothing when none is installed.
using KeyFrameTransform = std::function<void(std::span<std::uint8_t>)>;
void SetKeyFrameTransform(KeyFrameTransform transform);

// "ffdshow Video Decoder": passes key frames through the installed transform (taken when the
// decoder is created), then parses and decodes H.264.
class VideoDecoderFilter final : public ChainFilter {
public:
    static std::shared_ptr<VideoDecoderFilter> Create(const QString& friendlyName);

private:
    explicit VideoDecoderFilter(const QString& friendlyName);
};

// "ffdshow Audio Decoder": the decoder for the offered caps from a fixed allow-list, chosen when
// the input pin is connected, then converted to raw sound.
class AudioDecoderFilter final : public ChainFilter {
public:
    static std::shared_ptr<AudioDecoderFilter> Create(const QString& friendlyName);
    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;

private:
    explicit AudioDecoderFilter(const QString& friendlyName);
    HRESULT AcceptInput(MediaPin& input, const GstCaps& offered) override;
};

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
    std::vector<std::pair<MediaPin*, GstRef<GstPad>>> requested_;
};

// The sound renderer: a volume stage and the sink ("autoaudiosink", or what tests inject).
class SoundRendererFilter final : public ChainFilter {
public:
    static std::shared_ptr<SoundRendererFilter> Create(const QString& friendlyName,
                                                       const ElementSpec& sink);
    void SetVolume(double linear);

private:
    explicit SoundRendererFilter(const QString& friendlyName);
};

// The picture renderer's windowless control: where and how the picture is painted.
class WindowlessVideoControl {
public:
    explicit WindowlessVideoControl(std::shared_ptr<FrameStore> frames);
    ~WindowlessVideoControl();
    WindowlessVideoControl(const WindowlessVideoControl&) = delete;
    WindowlessVideoControl& operator=(const WindowlessVideoControl&) = delete;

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
    // A copy of the frame now shown (native size, QImage::Format_RGB32).
    HRESULT GetCurrentImage(QImage& image) const;
    HRESULT RepaintVideo();
    [[nodiscard]] VideoSurface* Surface() const;
    [[nodiscard]] const std::shared_ptr<FrameStore>& Frames() const { return frames_; }

private:
    void Apply();
    std::shared_ptr<FrameStore> frames_;
    QPointer<VideoSurface> surface_;
    QRect source_;       // empty: the whole picture
    QRect destination_;  // empty: the whole window
    int aspectMode_ = VMR9ARMode_LetterBox;
    std::uint32_t border_ = 0;
};

// "Video Mixing Renderer 9": an appsink taking RGB frames into the frame store.
class VideoRenderer final : public ChainFilter {
public:
    static std::shared_ptr<VideoRenderer> Create(const QString& friendlyName);
    ~VideoRenderer() override;

    HRESULT SetRenderingMode(int mode);
    // The control, sharing the renderer's lifetime; null before windowless mode was set.
    std::shared_ptr<WindowlessVideoControl> WindowlessControl(
        const std::shared_ptr<VideoRenderer>& self);
    // The frames it received, whatever mode it is in.
    [[nodiscard]] const std::shared_ptr<FrameStore>& Frames() const { return frames_; }

private:
    explicit VideoRenderer(const QString& friendlyName);
    std::shared_ptr<FrameStore> frames_;
    std::unique_ptr<WindowlessVideoControl> control_;
    int mode_ = 0;
};

// "ASF Reader": a file source with the demuxer. Its output pins come from the header at once
// ("Raw Video 0", "Raw Audio 1": kind and position among the header's streams by stream number,
// so the order in which the header describes them does not matter) and are realised on the
// demuxer's pads, each behind a queue of its own, when they appear.
class AsfReader final : public MediaFilter {
public:
    ~AsfReader() override;
    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;
    [[nodiscard]] REFERENCE_TIME Duration() const { return header_.playDuration100ns; }
    [[nodiscard]] const AsfHeaderFacts& Header() const { return header_; }
    // The file's path in the file system's own bytes.
    [[nodiscard]] const std::string& Path() const { return path_; }
    // The start of the recording's last video frame (100 ns), read from the file's last packets
    // on first use; nullopt when they hold none.
    [[nodiscard]] std::optional<REFERENCE_TIME> LastVideoStart() const;

private:
    friend HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
    AsfReader(std::string path, AsfHeaderFacts header);
    bool IsSource() const override { return true; }
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(MediaPin& pin) override;
    void Unrealise(GstBin& pipeline) override;
    static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* demux, gpointer self);
    static void OnQueueLevel(GstElement* queue, gpointer self);
    void LetFullQueuesGrow();

    struct Output {
        MediaPin* pin;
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
    mutable std::optional<std::optional<REFERENCE_TIME>> lastVideoStart_;
};

// The source on a file: E_FILE_NOT_FOUND when there is none, VFW_E_UNKNOWN_FILE_TYPE when it is
// not an ASF recording or its header describes none that can be. The path is the file system's
// bytes; the text form takes the bytes QFile::encodeName gives.
HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
HRESULT MakeAsfReader(const QString& path, FilterPtr& filter);

}  // namespace kestrova::media
