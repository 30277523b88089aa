#include "player/VideoView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <iostream>
#include <stdexcept>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/DriveCheck.h"
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "platform/Codepage.h"
#include "platform/Process.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/GraphNotify.h"
#include "player/CameraViews.h"
#include "player/PlayerTexts.h"
#include "recording/Keyframes.h"

using namespace kestrova::media;
namespace platform = kestrova::platform;

std::int32_t PlayState = 0;
std::int32_t ScreenMode = ScreenModeFourCameras;
std::int64_t MediaDuration = 0;
TPlayControl* PlayControl = nullptr;

namespace {

constexpr HRESULT kNoInterface = MakeResult(0x80004002u);

std::function<void(const std::string&)>& debugOutput() {
    static std::function<void(const std::string&)> output;
    return output;
}
std::function<std::shared_ptr<TFilterGraph>()>& graphFactory() {
    static std::function<std::shared_ptr<TFilterGraph>()> factory;
    return factory;
}
TGInfoReader& telemetryReader() {
    static TGInfoReader reader;
    return reader;
}

std::string ansi(const QString& text) { return platform::toAnsi(text); }
std::string ansi(const char8_t* text) {
    return platform::toAnsi(QString::fromUtf8(reinterpret_cast<const char*>(text)));
}

// Puts the arguments in place of the "%s" and "%d" of a fixed text, in order.
std::string fill(const std::string& text, std::initializer_list<std::string> arguments) {
    std::string out;
    auto argument = arguments.begin();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == 's' || text[i + 1] == 'd') &&
            argument != arguments.end()) {
            out += *argument++;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

void logDebug(const std::string& text) {
    if (MyLogModule != nullptr) MyLogModule->LogDebug(text);
}
void logInfo(const std::string& text) {
    if (MyLogModule != nullptr) MyLogModule->LogInfo(text);
}
void logError(const std::string& text) {
    if (MyLogModule != nullptr) MyLogModule->LogError(text);
}
void logBox(const std::string& text) {
    if (MyLogModule != nullptr) MyLogModule->LogWithBox(text, 3);
}

// The application is asked to end; start-up runs on and the loop ends as soon as it starts.
void endProgram() {
    if (platform::TApplication* application = platform::TApplication::instance())
        application->Terminate();
}

bool driveReady() { return IsDriveReady(AppDriveRoot); }

std::string what(const std::exception& e) { return e.what(); }

// The entry of a folder whose name matches case-insensitively; the wanted name when none does.
QString findEntry(const QString& folder, const QString& name, QDir::Filters kind) {
    const QDir dir(folder);
    if (dir.exists(name)) return dir.filePath(name);
    for (const QString& entry : dir.entryList(kind | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(name, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(name);
}

// Runs the registration tool of the program folder, when there is one, and waits for its end.
void runRegistrationTool() {
    const QString tool = AppPath + QStringLiteral("/FFDShowRegTool");
    const QFileInfo info(tool);
    if (!info.isFile() || !info.isExecutable()) return;
    QProcess process;
    process.setProgram(tool);
    process.setArguments({});
    process.setWorkingDirectory(AppPath);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted(-1)) return;
    process.waitForFinished(-1);
}

// The media types of a pin as three texts each: the type's name, its fields and the whole caps.
struct TypeTexts {
    std::string major, sub, format;
};
std::vector<TypeTexts> typeTexts(const TMediaPin& pin) {
    std::vector<TypeTexts> texts;
    for (const std::string& caps : pin.MediaTypes()) {
        const auto comma = caps.find(',');
        TypeTexts t;
        t.major = caps.substr(0, comma);
        t.sub = comma == std::string::npos ? std::string() : caps.substr(comma + 1);
        t.format = caps;
        texts.push_back(std::move(t));
    }
    return texts;
}

void dumpTypes(const TMediaPin& pin, const char8_t* major, const char8_t* sub,
               const char8_t* format) {
    int number = 1;
    for (const TypeTexts& t : typeTexts(pin)) {
        const std::string n = std::to_string(number++);
        logDebug(fill(ansi(major), {n, t.major, "Dummy"}));
        logDebug(fill(ansi(sub), {n, t.sub, "Dummy"}));
        logDebug(fill(ansi(format), {n, t.format, "Dummy"}));
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Filter discovery and pin connection.

bool TPlayControl::AddFilterFromFriendlyName(IGraphBuilder* graph, FilterPtr& filter,
                                             const QString& friendlyName) {
    if (!DriveReady()) return false;
    try {
        if (!InitialiseMedia()) return false;
        TFilterRegistry& registry = TFilterRegistry::Instance();
        for (const QString& name : registry.FriendlyNames()) {
            if (name != friendlyName) continue;
            if (graph == nullptr) return true;
            filter = registry.Create(name);
            if (!filter) return false;
            return SUCCEEDED(graph->AddFilter(filter, friendlyName));
        }
        logInfo("Filter is not registing : " + ansi(friendlyName));
        return false;
    } catch (const std::exception& e) {
        logError("TPlayControl::AddFilterFromFriendlyName ERROR:" + what(e));
        return false;
    }
}

HRESULT TPlayControl::InitializeWindowlessVMR(IGraphBuilder* graph, FilterPtr* filter,
                                              std::shared_ptr<TWindowlessControl>* control,
                                              QWidget* clippingWindow) {
    const auto fail = [](const char* code, HRESULT r) {
        logDebug(std::string("InitializeWindowlessVMR ErrorCode:") + code);
        return r;
    };
    try {
        if (graph == nullptr) return fail("00", E_POINTER);
        if (filter == nullptr) return fail("01", E_POINTER);
        if (control == nullptr) return fail("02", E_POINTER);
        filter->reset();
        FilterPtr made = TFilterRegistry::Instance().Create(kVideoRendererName);
        if (!made) return fail("09", E_FAIL);
        HRESULT r = graph->AddFilter(made, kVideoRendererName);
        if (FAILED(r)) return fail("03", r);
        const auto renderer = std::dynamic_pointer_cast<TVideoRenderer>(made);
        if (!renderer) return fail("04", kNoInterface);
        r = renderer->SetRenderingMode(VMR9Mode_Windowless);
        if (FAILED(r)) return fail("05", r);
        control->reset();
        std::shared_ptr<TWindowlessControl> windowless = renderer->WindowlessControl(renderer);
        if (!windowless) {
            *filter = made;
            return kNoInterface;
        }
        r = windowless->SetVideoClippingWindow(clippingWindow);
        if (FAILED(r)) return fail("06", r);
        r = windowless->SetBorderColor(0);
        if (FAILED(r)) return fail("07", r);
        r = windowless->SetAspectRatioMode(VMR9ARMode_LetterBox);
        if (FAILED(r)) return fail("08", r);
        *filter = std::move(made);
        *control = std::move(windowless);
        return r;
    } catch (const std::exception& e) {
        logError("TPlayControl::InitializeWindowlessVMR ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::GetPinByName(TMediaFilter* filter, const QString& name,
                                   PIN_DIRECTION direction, TMediaPin*& pin) {
    if (!driveReady()) return 0;
    try {
        pin = nullptr;
        if (filter == nullptr) return E_POINTER;
        for (TMediaPin* candidate : filter->Pins()) {
            if (candidate == nullptr || candidate->Direction() != direction) continue;
            if (candidate->Name() == name) {
                pin = candidate;
                return S_OK;
            }
        }
        return E_FAIL;
    } catch (const std::exception& e) {
        logError("TPlayControl::GetPinByName ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT ConnectFiltersByName(IGraphBuilder* graph, TMediaFilter* upstream, const QString& outputPin,
                             TMediaFilter* downstream, const QString& inputPin,
                             const GstCaps* mediaType) {
    using namespace player_texts;
    if (!driveReady()) return E_FAIL;
    if (graph == nullptr || upstream == nullptr || downstream == nullptr) {
        logError(ansi(kConnect00));
        return E_POINTER;
    }
    TMediaPin* output = nullptr;
    HRESULT r = TPlayControl::GetPinByName(upstream, outputPin, PINDIR_OUTPUT, output);
    if (FAILED(r) || output == nullptr) {
        logError(ansi(kConnect01));
        return FAILED(r) ? r : E_FAIL;
    }
    TMediaPin* input = nullptr;
    r = TPlayControl::GetPinByName(downstream, inputPin, PINDIR_INPUT, input);
    if (FAILED(r) || input == nullptr) {
        logError(ansi(kConnect02));
        return FAILED(r) ? r : E_FAIL;
    }
    const bool outputConnected = output->ConnectedTo() != nullptr;
    const bool inputConnected = input->ConnectedTo() != nullptr;
    if (outputConnected && inputConnected) return S_OK;
    if (inputConnected) {
        if (FAILED(graph->Disconnect(input))) logError(fill(ansi(kConnect03), {ansi(inputPin)}));
    } else if (outputConnected) {
        if (FAILED(graph->Disconnect(output))) logError(fill(ansi(kConnect04), {ansi(outputPin)}));
    }
    r = graph->ConnectDirect(output, input, mediaType);
    if (FAILED(r)) {
        logError(fill(ansi(kConnect05), {ansi(outputPin), ansi(inputPin)}));
        dumpTypes(*output, kPinTypeOutputMajor, kPinTypeOutputSub, kPinTypeOutputFormat);
        dumpTypes(*input, kPinTypeInputMajor, kPinTypeInputSub, kPinTypeInputFormat);
    }
    return r;
}

void TPlayControl::RetailOutput(const char* format, ...) {
    if (!driveReady()) return;
    try {
        char buffer[1024];
        va_list arguments;
        va_start(arguments, format);
        std::vsnprintf(buffer, sizeof buffer, format, arguments);
        va_end(arguments);
        if (debugOutput())
            debugOutput()(buffer);
        else
            std::cerr << buffer;
    } catch (const std::exception& e) {
        logError("TPlayControl::RetailOutput ERROR:" + what(e));
    }
}

void TPlayControl::SetDebugOutput(std::function<void(const std::string&)> output) {
    debugOutput() = std::move(output);
}
void TPlayControl::SetGraphFactory(std::function<std::shared_ptr<TFilterGraph>()> factory) {
    graphFactory() = std::move(factory);
}
void TPlayControl::SetTelemetryReader(TGInfoReader reader) {
    telemetryReader() = std::move(reader);
}

// ---------------------------------------------------------------------------------------------
// Graph construction.

TPlayControl::TPlayControl(QWidget* owner) : QWidget(owner) {
    logDebug("TPlayControl::TPlayControl() START");
    try {
        setWindowTitle(QStringLiteral("PlayControl"));
        setWindowFlag(Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        resize(640, 504);
        // The picture panel is placed by the camera view (ShowChanel); until then it fills us.
        Panel9 = new QWidget(this);
        Panel9->setAutoFillBackground(true);
        Panel9->setPalette(black);
        Panel9->setGeometry(rect());

        NotPlaying = true;
        Timer1.SetEnabled(false);
        Timer1.SetInterval(100);
        Timer1.SetOnTimer([this] { Timer1Timer(); });
        TimerSpeed.SetEnabled(false);
        TimerSpeed.SetOnTimer([this] { TimerSpeedTimer(); });
        TimerRefresh.SetInterval(1000);

        Loader = std::make_unique<TDataLoad>(telemetryReader());
        FileInfo = std::make_unique<TAsfFileInfo>();
        if (QCoreApplication* application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { EndLoader(); });
        IninGraph();
    } catch (const std::exception& e) {
        logError("TPlayControl::TPlayControl ERROR:" + what(e));
    }
}

TPlayControl::~TPlayControl() {
    logDebug("-----------------TPlayControl::~TPlayControl START----------");
    EndLoader();
    FreeGraph();
    // Also with the drive gone: no streaming thread may outlive the panel it paints on.
    WindowlessControl.reset();
    MediaControl.reset();
    MediaSeeking.reset();
    BasicAudio.reset();
    MediaEventEx.reset();
    VideoDecoder.reset();
    AudioDecoder.reset();
    SourceFilter.reset();
    SoundRenderer.reset();
    TeeFilter.reset();
    AviDecompressor.reset();
    ColourConverter.reset();
    GraphBuilder.reset();
    Graph.reset();
    VmrFilter.reset();
    QThread::msleep(100);
    FileInfo.reset();
    logDebug("-----------------TPlayControl::~TPlayControl END ----------");
}

void TPlayControl::EndLoader() {
    Loader.reset();
    telemetryWanted_ = false;
}

void TPlayControl::IninGraph() {
    using namespace player_texts;
    try {
        WindowlessControl.reset();
        logDebug("-----------------TPlayControl::IninGraph START----------");

        bool administrator = true;
        try {
            administrator = platform::isAdministrator();
        } catch (...) {
        }
        if (administrator) runRegistrationTool();

        // The video decoder takes the key-frame rule when it is made.
        SetKeyFrameTransform([key = keyframes::RecordingKey()](std::span<std::uint8_t> frame) {
            keyframes::UnscrambleKeyFrame(frame, key);
        });

        if (!InitialiseMedia()) logBox(ansi(kBox0004));
        Graph = graphFactory() ? graphFactory()() : TFilterGraph::Create();
        if (Graph) GraphBuilder = Graph->GraphBuilder();
        if (!GraphBuilder) logBox(ansi(kBox0005));
        logDebug("1) DirectX Initialize --> Executed");

        if (!TFilterRegistry::Instance().Create(kVideoRendererName)) {
            logBox(ansi(kBox0006));
            endProgram();
            return;
        }

        if (!AddFilterFromFriendlyName(GraphBuilder.get(), VideoDecoder, kVideoDecoderName)) {
            logError("2) ffdshow Video Decoder Initialize --> ERROR");
            FreeGraph();
            if (RelaunchProgram()) return;
            logBox(ansi(kBox1003));
            endProgram();
            return;
        }
        logDebug("2) ffdshow Video Decoder Initialize --> Executed");

        if (!AddFilterFromFriendlyName(GraphBuilder.get(), AudioDecoder, kAudioDecoderName))
            logError("ffdshow Audio Decoder Initialize Error");
        logDebug("3) ffdshow AudioDecoder Initialize --> Executed");

        SoundRenderer = TFilterRegistry::Instance().Create(kSoundRendererName);
        if (!SoundRenderer) logError("DirectSound Initialize Error");
        if (!GraphBuilder) throw std::runtime_error("the filter graph manager is missing");
        if (FAILED(GraphBuilder->AddFilter(SoundRenderer, kSoundRendererName))) {
            logError("DirectSound Initialize Error (AddFilter)");
            SoundRenderer.reset();
        }
        logDebug("4) DirectSoundRenderer Initialize --> Executed");

        struct Step {
            FilterPtr* member;
            const QString* name;
            const char8_t* notCreated;
            const char8_t* notAdded;
            const char* done;
        };
        const Step steps[] = {
            {&TeeFilter, &kTeeName, kBox1005, kBox1006, "5) InfTee Initialize --> Executed"},
            {&AviDecompressor, &kAviDecompressorName, kBox1007, kBox1008,
             "6) AVI-Decompresser Initialize --> Executed"},
            {&ColourConverter, &kColourConverterName, kBox1009, kBox1010,
             "7) Colour Initialize --> Executed"},
        };
        for (const Step& step : steps) {
            *step.member = TFilterRegistry::Instance().Create(*step.name);
            if (!*step.member) {
                logBox(ansi(step.notCreated));
                endProgram();
                return;
            }
            if (FAILED(GraphBuilder->AddFilter(*step.member, *step.name))) {
                logBox(ansi(step.notAdded));
                endProgram();
                return;
            }
            logDebug(step.done);
        }

        if (FAILED(InitializeWindowlessVMR(GraphBuilder.get(), &VmrFilter, &WindowlessControl,
                                           Panel9))) {
            logBox(ansi(kBox1011));
            endProgram();
            return;
        }
        logDebug("8) VMR9 Initialize --> Executed");

        MediaControl = Graph->MediaControl();
        MediaSeeking = Graph->MediaSeeking();
        BasicAudio = Graph->BasicAudio();
        MediaEventEx = Graph->MediaEventEx();

        if (!MediaEventEx ||
            FAILED(MediaEventEx->SetNotifyWindow(PostToWindow(this), WM_GRAPH_NOTIFY, 0))) {
            logBox(ansi(kBox1012));
            endProgram();
            return;
        }
        logDebug("9) IMediaEventEx Initialize --> Executed");

        if (BasicAudio) BasicAudio->put_Volume(0);

        if (TestPinConnect()) {
            ResetRestartCount();
            logDebug("-----------------TPlayControl::IninGraph END----------");
            return;
        }
        logError("10) TestPinConnect --> ERROR");
        FreeGraph();
        if (RelaunchProgram()) return;
        logBox(ansi(kBox1013));
        endProgram();
    } catch (const std::exception& e) {
        FreeGraph();
        logBox(ansi(kBox0008) + what(e));
        logDebug("-----------------TPlayControl::IninGraph END----------");
        endProgram();
    }
}

QString TPlayControl::DummyFilePath() {
    const QString folder = findEntry(AppPath, QStringLiteral("FFDShow"), QDir::Dirs);
    return findEntry(folder, QStringLiteral("DummyFile.ASF"), QDir::Files);
}

bool TPlayControl::TestPinConnect() {
    try {
        if (!MediaControl || !GraphBuilder) return false;
        GraphBuilder->AddSourceFilter(DummyFilePath(), QStringLiteral("ASF Reader"), SourceFilter);
        const HRESULT r = ConnectFiltersByName(GraphBuilder.get(), SourceFilter.get(),
                                               QStringLiteral("Raw Video 0"), VideoDecoder.get(),
                                               QStringLiteral("In"), nullptr);
        RemoveSource();
        return r >= 0;
    } catch (const std::exception& e) {
        logError("TPlayControl::TestPinConnect ERROR:" + what(e));
        return false;
    }
}

HRESULT TPlayControl::FreeGraph() {
    try {
        logDebug("-----------------TPlayControl::FreeGraph START----------");
        TimerRefresh.SetEnabled(false);
        Timer1.SetEnabled(false);
        if (!DriveReady()) return E_FAIL;
        StopMedia();
        HRESULT r = 0;
        if (MediaEventEx) r = MediaEventEx->SetNotifyWindow({}, 0, 0);
        MediaControl.reset();
        MediaSeeking.reset();
        WindowlessControl.reset();
        BasicAudio.reset();
        MediaEventEx.reset();
        VideoDecoder.reset();
        AudioDecoder.reset();
        if (SourceFilter && GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
        SourceFilter.reset();
        SoundRenderer.reset();
        TeeFilter.reset();
        AviDecompressor.reset();
        ColourConverter.reset();
        GraphBuilder.reset();
        Graph.reset();
        VmrFilter.reset();
        logDebug("-----------------TPlayControl::FreeGraph END----------");
        return r;
    } catch (const std::exception& e) {
        logError("TPlayControl::FreeGraph ERROR:" + what(e));
        return E_FAIL;
    }
}

// ---------------------------------------------------------------------------------------------
// Rendering a recording.

bool TPlayControl::DriveReady() const { return driveReady(); }

bool TPlayControl::RowSelected() const {
    return ListControl != nullptr && ListControl->SelectedRow() != -1;
}

bool TPlayControl::SecondShowing() const { return SecondView != nullptr && SecondView->Showing(); }

HRESULT TPlayControl::Seek(REFERENCE_TIME position) {
    if (!MediaSeeking) return E_POINTER;
    return MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                      AM_SEEKING_NoPositioning);
}

void TPlayControl::RemoveSource() {
    if (!SourceFilter) return;
    if (GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
    SourceFilter.reset();
}

int TPlayControl::RenderWMFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    try {
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            if (MediaControl) MediaControl->Stop();
            RemoveSource();
            return -9900;
        }
        if (!MediaControl || !GraphBuilder) return 0;
        if (SourceFilter) {
            MediaControl->Stop();
            RemoveSource();
        }
        GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"), SourceFilter);
        if (SecondShowing()) SecondView->Rebuild(path);
        if (!SourceFilter) {
            FileLoaded = false;
            return -9901;
        }
        const HRESULT r = RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
        FileLoaded = true;
        FrameStep = 2000000;
        return r;
    } catch (const std::exception& e) {
        RemoveSource();
        FileLoaded = false;
        logError("TPlayControl::RenderWMFile ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::RenderOutputPins(IGraphBuilder* graph, TMediaFilter* source) {
    if (!DriveReady()) return E_FAIL;
    struct Link {
        TMediaFilter* from;
        const char* output;
        TMediaFilter* to;
        const char* input;
        const char* failure;
    };
    try {
        const Link video[] = {
            {source, "Raw Video 0", VideoDecoder.get(), "In", "ASF to Codec ConnectError [main]"},
            {VideoDecoder.get(), "Out", TeeFilter.get(), "Input",
             "FFDSHOW to INFTEE ConnectError[main]"},
            {TeeFilter.get(), "Output1", AviDecompressor.get(), "XForm In",
             "INFTEE to AVICOMP ConnectError[main]"},
            {AviDecompressor.get(), "XForm Out", ColourConverter.get(), "Input",
             "AVICOMP to COLORCNV ConnectError[main]"},
            {ColourConverter.get(), "XForm Out", VmrFilter.get(), "VMR Input0",
             "COLORCNV to VMR ConnectError [main]"},
        };
        for (const Link& link : video) {
            const HRESULT r =
                ConnectFiltersByName(graph, link.from, link.output, link.to, link.input, nullptr);
            if (FAILED(r)) {
                logError(std::string("TPlayControl::RenderOutputPins ERROR:") + link.failure);
                return r;
            }
        }
        if (!SoundRenderer) return 0;
        const Link audio[] = {
            {source, "Raw Audio 1", AudioDecoder.get(), "In",
             "ASF to AudioDecoder ConnectError [main]"},
            {AudioDecoder.get(), "Out", SoundRenderer.get(), "Audio Input pin (rendered)",
             "AudioDecoder to Render ConnectError [main]"},
        };
        for (const Link& link : audio) {
            if (FAILED(ConnectFiltersByName(graph, link.from, link.output, link.to, link.input,
                                            nullptr)))
                logError(std::string("TPlayControl::RenderOutputPins ERROR:") + link.failure);
        }
        return 0;
    } catch (const std::exception& e) {
        logError("TPlayControl::RenderOutputPins ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::RenderDummyFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    try {
        FileLoaded = false;
        if (!MediaControl || !GraphBuilder) return 0;
        if (SourceFilter) {
            MediaControl->Stop();
            RemoveSource();
        }
        GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"), SourceFilter);
        return RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
    } catch (const std::exception& e) {
        RemoveSource();
        logError("TPlayControl::RenderDummyFile ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::PrepareDummyMedia() {
    try {
        const QString path = DummyFilePath();
        if (!DriveReady() || !MediaControl) return 0;
        const HRESULT r = RenderDummyFile(path);
        if (r < 0) return r;
        MediaDuration = 0;
        const HRESULT seek = DriveReady() ? Seek(0) : 0;
        if (SecondShowing()) {
            SecondView->Seek(0);
            SecondView->StopWhenReady();
        }
        MediaControl->StopWhenReady();
        return seek;
    } catch (const std::exception& e) {
        logError("TPlayControl::PrepareDummyMedia ERROR:" + what(e));
        return E_FAIL;
    }
}

int TPlayControl::PrepareMedia(const QString& path) {
    try {
        if (!DriveReady() || !MediaControl) return 0;
        const int r = RenderWMFile(path);
        if (r < 0) return r;
        MediaPrepared = true;
        MediaDuration = 0;
        if (MediaSeeking) {
            REFERENCE_TIME duration = 0;
            if (SUCCEEDED(MediaSeeking->GetDuration(&duration))) MediaDuration = duration;
        }
        MediaControl->StopWhenReady();
        if (SecondShowing()) SecondView->StopWhenReady();
        std::int64_t p = 0;
        if (OpenAtEnd) p = std::max<std::int64_t>(0, MediaDuration - std::int64_t{FrameStep});
        const HRESULT seek = DriveReady() ? Seek(p) : 0;
        if (SecondShowing()) SecondView->Seek(p);
        MediaControl->StopWhenReady();
        if (SecondShowing()) SecondView->StopWhenReady();
        return seek;
    } catch (const std::exception& e) {
        logError("TPlayControl::PrepareMedia ERROR:" + what(e));
        return E_FAIL;
    }
}

// ---------------------------------------------------------------------------------------------
// Transport.

namespace {
void postSnapshotLock(platform::WPARAM locked) {
    if (MainFormWindow != nullptr)
        platform::PostMessage(MainFormWindow, WM_SNAPSHOT_LOCK, locked, 0);
}
std::uint32_t tickCount() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

void TPlayControl::SetHint(const char8_t* hint) {
    emit playHintChanged(QString::fromUtf8(reinterpret_cast<const char*>(hint)));
}

void TPlayControl::ShowMessage(int number) {
    if (SDDlg != nullptr) SDDlg->ShowMsg(number);
}

HRESULT TPlayControl::RunMedia() {
    try {
        if (!DriveReady() || !MediaControl) return E_FAIL;
        if (MediaDuration >= 1 && MediaSeeking) {
            REFERENCE_TIME p = 0;
            MediaSeeking->GetCurrentPosition(&p);
            if (DriveReady()) Seek(p);
            if (SecondShowing()) {
                RunPosition = p;
                SecondView->Seek(p);
            }
        }
        const HRESULT r = MediaControl->Run();
        if (SecondShowing()) SecondView->Run();
        if (FAILED(r)) {
            RetailOutput("TPlayControl::RunMedia Error (%08lx)!\r\n",
                         static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
            return r;
        }
        PlayState = 2;
        postSnapshotLock(1);
        return r;
    } catch (const std::exception& e) {
        logError("TPlayControl::RunMedia ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::StopMedia() {
    try {
        if (!DriveReady()) return E_FAIL;
        if (!MediaControl || PlayState == 0) return S_OK;
        const HRESULT r = MediaControl->Stop();
        if (FAILED(r)) {
            RetailOutput("StopMedia Error (%08lx)!\r\n",
                         static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
            return r;
        }
        PlayState = 0;
        postSnapshotLock(0);
        return r;
    } catch (const std::exception& e) {
        logError("TPlayControl::StopMedia ERROR:" + what(e));
        return E_FAIL;
    }
}

HRESULT TPlayControl::PauseMedia() {
    try {
        if (!DriveReady()) return E_FAIL;
        postSnapshotLock(0);
        if (!MediaControl || PlayState != 2) return S_OK;
        const HRESULT r = MediaControl->Pause();
        if (SecondShowing()) SecondView->Pause();
        if (SUCCEEDED(r))
            PlayState = 1;
        else
            RetailOutput("PauseMedia Error (%08lx)!\r\n",
                         static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
        return r;
    } catch (const std::exception& e) {
        logError("TPlayControl::PauseMedia ERROR:" + what(e));
        return E_FAIL;
    }
}

void TPlayControl::RequestTelemetry() {
    if (!Loader || !FileInfo) return;
    if (Loader->Busy()) {
        // The holder belongs to the running load; ask for this recording once it is idle.
        telemetryWanted_ = true;
        return;
    }
    telemetryWanted_ = false;
    FileInfo->Loaded = false;
    FileInfo->FileName = currentFile_;
    Loader->NotifyLoadGInfo(*FileInfo, this);
}

bool TPlayControl::PlayFile(const QString& path) {
    if (!DriveReady()) return false;
    // Whatever the open gives, the next recording opens at its start and resumes as usual.
    const bool advancedPastEnd = AdvancedPastEnd;
    const bool openAtEnd = OpenAtEnd;
    struct ClearFlags {
        TPlayControl& player;
        ~ClearFlags() {
            player.OpenAtEnd = false;
            player.AdvancedPastEnd = false;
        }
    } clearFlags{*this};
    try {
        emit recordingOpening();
        currentFile_ = path;
        RequestTelemetry();
        const int r = PrepareMedia(path);
        OpenAtEnd = false;
        AdvancedPastEnd = false;
        if (r < 0) {
            PrepareDummyMedia();
            if (MediaControl) {
                ImageStopClick();
                SetHint(player_texts::kHintPlay);
            }
            if (r == -9900) {
                ShowMessage(22);
                logError("ASF file is not existing:" + ansi(path));
            } else if (r == -9901) {
                ShowMessage(7);
                logError("TPlayControl::PlayFile ErrorCode: 00");
            } else {
                ShowMessage(23);
                logError("TPlayControl::PlayFile ErrorCode: 01");
            }
            return false;
        }
        emit trackEnabledChanged(true);
        TimerSpeed.SetInterval(FrameStep / 10000);
        ConfigureSeekbar();
        if (advancedPastEnd && PlayRate == 1.0F) return true;
        if (openAtEnd) return true;
        if (PlayState == 1 || PlayState == 2) {
            NotPlaying = true;
            ImagePlayClick();
            SetHint(player_texts::kHintPause);
        }
        return true;
    } catch (const std::exception& e) {
        logError("TPlayControl::PlayFile ERROR:" + what(e));
        return false;
    }
}

void TPlayControl::ImagePlayClick(QObject* /*sender*/) {
    if (!DriveReady()) return;
    try {
        if (NotPlaying) {
            NotPlaying = false;
            if (!RowSelected()) {
                ShowMessage(8);
                NotPlaying = true;
                return;
            }
            if (!SourceFilter || !FileLoaded) {
                NotPlaying = true;
                ShowMessage(7);
                return;
            }
            if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(false);
            if (PlayRate == 1.0F) {
                if (FAILED(RunMedia()))
                    NotPlaying = true;
                else
                    Timer1.SetEnabled(true);
                return;
            }
            if (FAILED(RunMedia())) {
                NotPlaying = true;
                return;
            }
            const HRESULT paused = PauseMedia();
            TimerSpeed.SetEnabled(true);
            postSnapshotLock(1);
            if (FAILED(paused)) NotPlaying = true;
            return;
        }
        TimerSpeed.SetEnabled(false);
        NotPlaying = true;
        if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(true);
        PauseMedia();
        Timer1.SetEnabled(false);
    } catch (const std::exception& e) {
        logError("TPlayControl::ImagePlayClick ERROR:" + what(e));
    }
}

void TPlayControl::ImageStopClick(QObject* /*sender*/) {
    if (!DriveReady()) return;
    try {
        if (PlayState == 1 || PlayState == 2) {
            NotPlaying = true;
            Timer1.SetEnabled(false);
            TimerSpeed.SetEnabled(false);
            StopMedia();
            if (MediaControl) {
                FILTER_STATE state = State_Stopped;
                MediaControl->GetState(500, &state);
            }
            if (DriveReady()) Seek(0);
            if (SecondShowing()) {
                SecondView->Seek(0);
                SecondView->StopWhenReady();
            }
            if (MediaControl) MediaControl->StopWhenReady();
            ReadMediaPosition();
            if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(true);
        }
        SetHint(player_texts::kHintPlay);
        StoppedOnce = true;
    } catch (const std::exception& e) {
        logError("TPlayControl::ImageStopClick ERROR:" + what(e));
    }
}

void TPlayControl::ImageComaPreClick(QObject* /*sender*/) {
    try {
        if (!RowSelected()) {
            ShowMessage(8);
            return;
        }
        if (!SourceFilter || !FileLoaded) return;
        if (!NotPlaying) ImagePlayClick();
        PlayPrevFrame();
        if (PlayState == 0 && MediaControl) MediaControl->StopWhenReady();
    } catch (const std::exception& e) {
        logError("TPlayControl::ImageComaPreClick ERROR:" + what(e));
    }
}

void TPlayControl::ImageComaNextClick(QObject* /*sender*/) {
    try {
        if (!RowSelected()) {
            ShowMessage(8);
            return;
        }
        if (!SourceFilter || !FileLoaded) return;
        if (!NotPlaying) ImagePlayClick();
        PlayNextFrame(true);
        if (PlayState == 0 && MediaControl) MediaControl->StopWhenReady();
    } catch (const std::exception& e) {
        logError("TPlayControl::ImageComaNextClick ERROR:" + what(e));
    }
}

void TPlayControl::PlayPrevFrame() {
    if (!DriveReady()) return;
    try {
        REFERENCE_TIME position = 0;
        if (!MediaSeeking || FAILED(MediaSeeking->GetCurrentPosition(&position))) return;
        const REFERENCE_TIME p = position - FrameStep;
        if (p < 0) {
            OpenAtEnd = true;
            if (ListControl != nullptr) ListControl->PlayPrevFile();
            return;
        }
        if (DriveReady()) Seek(p);
        if (SecondShowing()) {
            SecondView->Seek(p);
            SecondView->Pause();
        }
        if (MediaControl) MediaControl->Pause();
        if (MediaDuration != 0) {
            emit trackPositionChanged(static_cast<double>(p) / static_cast<double>(MediaDuration));
            UpdatePosition(static_cast<std::int32_t>(p));
        }
    } catch (const std::exception& e) {
        logError("TPlayControl::PlayPrevFrame ERROR:" + what(e));
    }
}

void TPlayControl::PlayNextFrame(bool single) {
    if (!DriveReady()) return;
    try {
        const std::uint32_t t0 = tickCount();
        REFERENCE_TIME position = 0;
        if (!MediaSeeking || FAILED(MediaSeeking->GetCurrentPosition(&position))) return;
        REFERENCE_TIME p =
            single
                ? position + FrameStep
                : position + static_cast<REFERENCE_TIME>(static_cast<double>(FrameStep) * PlayRate);
        if (p > MediaDuration) {
            AdvancedPastEnd = true;
            if (ListControl != nullptr) ListControl->PlayNextFile();
            return;
        }
        if (MediaControl) {
            FILTER_STATE state = State_Stopped;
            MediaControl->GetState(1000, &state);
            MediaControl->Pause();
        }
        const std::uint32_t t1 = tickCount();
        if (!single) {
            const std::uint32_t elapsed = (t1 - t0) * 10000U;
            if (elapsed > static_cast<std::uint32_t>(FrameStep))
                p = static_cast<REFERENCE_TIME>(
                    static_cast<double>(elapsed - static_cast<std::uint32_t>(FrameStep)) *
                        PlayRate +
                    static_cast<double>(p));
        }
        if (DriveReady()) Seek(p);
        if (SecondShowing()) {
            SecondView->WaitForState(1000);
            SecondView->Pause();
            SecondView->Seek(p);
        }
        if (MediaDuration != 0)
            emit trackPositionChanged(static_cast<double>(p) / static_cast<double>(MediaDuration));
        UpdatePosition(static_cast<std::int32_t>(p));
    } catch (const std::exception& e) {
        logError("TPlayControl::PlayNextFrame ERROR:" + what(e));
    }
}

void TPlayControl::ChangePlaySpeed(float rate) {
    if (!DriveReady()) return;
    try {
        PlayRate = rate;
        emit playRateChanged(PlayRate);
        if (rate == 1.0F && TimerSpeed.Enabled()) {
            Timer1.SetEnabled(true);
            TimerSpeed.SetEnabled(false);
            RunMedia();
            return;
        }
        if (PlayState == 2) {
            TimerSpeed.SetInterval(FrameStep / 10000);
            TimerSpeed.SetEnabled(true);
            Timer1.SetEnabled(false);
            PauseMedia();
            postSnapshotLock(1);
        }
    } catch (const std::exception& e) {
        logError("TPlayControl::ChangePlaySpeed ERROR:" + what(e));
    }
}

void TPlayControl::ImageSpeedUpClick(QObject* /*sender*/) { ChangePlaySpeed(PlayRate * 2.0F); }
void TPlayControl::ImageSpeedDownClick(QObject* /*sender*/) { ChangePlaySpeed(PlayRate * 0.5F); }
void TPlayControl::ImageSpeedNoneClick(QObject* /*sender*/) {
    if (PlayRate != 1.0F) ChangePlaySpeed(1.0F);
}

void TPlayControl::TimerSpeedTimer(QObject* /*sender*/) {
    if (!DriveReady() || inSpeedTick_) return;
    inSpeedTick_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inSpeedTick_};
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    if (TimerSpeed.Enabled()) PlayNextFrame(false);
}

// ---------------------------------------------------------------------------------------------
// Window messages.

bool TPlayControl::event(QEvent* event) {
    if (event->type() == platform::TWindowMessage::Type()) {
        Dispatch(static_cast<platform::TWindowMessage&>(*event));
        return true;
    }
    return QWidget::event(event);
}

void TPlayControl::Dispatch(platform::TWindowMessage& message) {
    try {
        switch (message.Msg) {
            case WM_GRAPH_NOTIFY:
                OnGraphNotify();
                break;
            case WM_VIDEO_REPAINT:
                OnVideoRepaint();
                break;
            case WM_GINFO_LOAD_END:
                OnGInfoLoadEnd(message);
                break;
            case WM_GINFO_LOAD_ERROR: {
                const auto* answer = reinterpret_cast<const TGInfoLoadAnswer*>(message.LParam);
                if (answer != nullptr && answer->FileName != currentFile_) telemetryWanted_ = true;
                break;
            }
            case WM_GINFO_LOAD_IDLE:
                OnLoaderIdle();
                break;
            default:
                break;
        }
    } catch (...) {
        platform::HandleCurrentException();
    }
}

void TPlayControl::OnVideoRepaint() {
    if (!DriveReady() || ListControl == nullptr) return;
    if (WindowlessControl) WindowlessControl->RepaintVideo();
}

// The position bar and the time label come with the main window's position bar; until then the
// player only reports the label's position.
void TPlayControl::ConfigureSeekbar() {}
void TPlayControl::ReadMediaPosition() {}
void TPlayControl::UpdatePosition(std::int32_t position) { emit positionUpdated(position); }
void TPlayControl::Timer1Timer() {}

void TPlayControl::OnGraphNotify() {
    // A local reference: handling an event may open another recording.
    const std::shared_ptr<IMediaEventEx> events = MediaEventEx;
    if (!events) return;
    long code = 0;
    std::intptr_t param1 = 0;
    std::intptr_t param2 = 0;
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        if (code == EC_COMPLETE && ListControl != nullptr) ListControl->PlayNextFile();
        events->FreeEventParams(code, param1, param2);
    }
}

void TPlayControl::OnGInfoLoadEnd(platform::TWindowMessage& message) {
    try {
        const auto* answer = reinterpret_cast<const TGInfoLoadAnswer*>(message.LParam);
        if (answer != nullptr && answer->FileName != currentFile_) {
            // Another recording's telemetry: the views keep waiting for this one's.
            telemetryWanted_ = true;
            return;
        }
        emit telemetryLoaded(FileInfo.get());
    } catch (const std::exception& e) {
        logError("TPlayControl::OnGInfoLoadEnd ERROR:" + what(e));
    }
}

void TPlayControl::OnLoaderIdle() {
    if (telemetryWanted_) RequestTelemetry();
}
