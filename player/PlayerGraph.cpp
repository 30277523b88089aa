// The player's filter graph: filter discovery, pin connection and the graph built at start-up.
#include "frame/Guarded.h"
#include "player/VideoView.h"

#include <QDir>
#include <cstdarg>
#include <stdexcept>

#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "frame/Mylog.h"
#include "platform/Process.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/GraphNotify.h"
#include "platform/media/VideoDecoderFilter.h"
#include "platform/media/VideoRenderer.h"
#include "player/PlayerTexts.h"
#include "recording/Keyframes.h"

#include "player/PlayerCommon.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::GuardedOr;
using kestrova::frame::LogBoxLine;
using kestrova::frame::LogDebugLine;
using kestrova::frame::LogErrorLine;
using kestrova::frame::LogInfoLine;

// ---------------------------------------------------------------------------------------------
// Filter discovery and pin connection.

bool TPlayControl::AddFilterFromFriendlyName(IGraphBuilder* graph, FilterPtr& filter,
                                             const QString& friendlyName) {
    // Without the drive nothing is looked up and filter keeps what it held.
    if (!DriveReady()) return false;
    return GuardedOr("TPlayControl::AddFilterFromFriendlyName", false, [&]() -> bool {
        // The registry is asked only after InitialiseMedia has succeeded.
        if (!InitialiseMedia()) return false;
        FilterRegistry& registry = FilterRegistry::Instance();
        for (const QString& name : registry.FriendlyNames()) {
            if (name != friendlyName) continue;
            // A null graph turns the call into a plain test: a registered name gives true, nothing
            // is created and filter stays as it was.
            if (graph == nullptr) return true;
            filter = registry.Create(name);
            if (!filter) return false;
            // filter is already set when the graph refuses it, so a false result does not mean
            // that filter is empty.
            return SUCCEEDED(graph->AddFilter(filter, friendlyName));
        }
        // Reached only when no registered name equals the wanted one exactly. A filter that cannot
        // be created or added gives false without this line.
        LogInfoLine("Filter is not registing : " + ansi(friendlyName));
        return false;
    });
}

// Makes the video renderer, adds it to the graph, switches it to windowless mode and then sets up
// its control. Each failure that goes through fail leaves a two-digit code in the log. The codes
// do not follow the order of the steps: 09 (not created) comes between 02 and 03.
HRESULT TPlayControl::InitializeWindowlessVMR(IGraphBuilder* graph, FilterPtr* filter,
                                              std::shared_ptr<WindowlessVideoControl>* control,
                                              QWidget* clippingWindow) {
    const auto fail = [](const char* code, HRESULT r) {
        LogDebugLine(std::string("InitializeWindowlessVMR ErrorCode:") + code);
        return r;
    };
    return GuardedOr("TPlayControl::InitializeWindowlessVMR", E_FAIL, [&]() -> HRESULT {
        if (graph == nullptr) return fail("00", E_POINTER);
        if (filter == nullptr) return fail("01", E_POINTER);
        if (control == nullptr) return fail("02", E_POINTER);
        // The old filter is let go before a new one is made, so the failures logged below leave
        // *filter null.
        filter->reset();
        FilterPtr made = FilterRegistry::Instance().Create(kVideoRendererName);
        if (!made) return fail("09", E_FAIL);
        HRESULT r = graph->AddFilter(made, kVideoRendererName);
        if (FAILED(r)) return fail("03", r);
        const auto renderer = std::dynamic_pointer_cast<VideoRenderer>(made);
        if (!renderer) return fail("04", kNoInterface);
        r = renderer->SetRenderingMode(VMR9Mode_Windowless);
        if (FAILED(r)) return fail("05", r);
        // The old control is dropped only here, so failures 03 to 05 leave it in the caller's
        // pointer. IninGraph therefore resets its own before it starts.
        control->reset();
        std::shared_ptr<WindowlessVideoControl> windowless = renderer->WindowlessControl(renderer);
        // The one failure that still hands the filter to the caller, and the one that writes no
        // code to the log.
        if (!windowless) {
            *filter = made;
            return kNoInterface;
        }
        r = windowless->SetVideoClippingWindow(clippingWindow);
        if (FAILED(r)) return fail("06", r);
        r = windowless->SetBorderColor(0);
        if (FAILED(r)) return fail("07", r);
        // Letterboxing keeps the picture's proportions and leaves the rest of the panel to the
        // border colour, which is black (0).
        r = windowless->SetAspectRatioMode(VMR9ARMode_LetterBox);
        if (FAILED(r)) return fail("08", r);
        *filter = std::move(made);
        *control = std::move(windowless);
        return r;
    });
}

// Compares direction first and then the exact name, and takes the first pin that fits. The pin
// comes back as a raw pointer that does not keep the filter alive, so use it only while the filter
// is held.
HRESULT TPlayControl::GetPinByName(MediaFilter* filter, const QString& name,
                                   PIN_DIRECTION direction, MediaPin*& pin) {
    // Without the drive the result is 0, which counts as success, and pin is not written. Callers
    // must set pin to null first and test it afterwards, as ConnectFiltersByName does.
    if (!driveReady()) return 0;
    return GuardedOr("TPlayControl::GetPinByName", E_FAIL, [&]() -> HRESULT {
        pin = nullptr;
        if (filter == nullptr) return E_POINTER;
        for (MediaPin* candidate : filter->Pins()) {
            if (candidate == nullptr || candidate->Direction() != direction) continue;
            if (candidate->Name() == name) {
                pin = candidate;
                return S_OK;
            }
        }
        return E_FAIL;
    });
}

// Finds both pins by name, frees the one that is linked elsewhere and joins the two directly,
// without filters put in between. mediaType goes to ConnectDirect unchanged.
HRESULT ConnectFiltersByName(IGraphBuilder* graph, MediaFilter* upstream, const QString& outputPin,
                             MediaFilter* downstream, const QString& inputPin,
                             const GstCaps* mediaType) {
    if (!driveReady()) return E_FAIL;
    if (graph == nullptr || upstream == nullptr || downstream == nullptr) {
        LogErrorLine(ansi(kConnect00));
        return E_POINTER;
    }
    MediaPin* output = nullptr;
    HRESULT r = TPlayControl::GetPinByName(upstream, outputPin, PINDIR_OUTPUT, output);
    if (FAILED(r) || output == nullptr) {
        LogErrorLine(ansi(kConnect01));
        // A lookup can succeed and still bring no pin, when the drive goes away in between. E_FAIL
        // then stands in for the success code, so the caller never takes it for a link.
        return FAILED(r) ? r : E_FAIL;
    }
    MediaPin* input = nullptr;
    r = TPlayControl::GetPinByName(downstream, inputPin, PINDIR_INPUT, input);
    if (FAILED(r) || input == nullptr) {
        LogErrorLine(ansi(kConnect02));
        return FAILED(r) ? r : E_FAIL;
    }
    const bool outputConnected = output->ConnectedTo() != nullptr;
    const bool inputConnected = input->ConnectedTo() != nullptr;
    // Two pins that both have a partner count as linked, whichever partners these are, and the
    // graph is left alone.
    if (outputConnected && inputConnected) return S_OK;
    // At most one end is taken here. It is detached first, because a direct connection needs both
    // pins free. A failed disconnect is only logged, and the result then depends on ConnectDirect.
    if (inputConnected) {
        if (FAILED(graph->Disconnect(input)))
            LogErrorLine(fill(ansi(kConnect03), {ansi(inputPin)}));
    } else if (outputConnected) {
        if (FAILED(graph->Disconnect(output)))
            LogErrorLine(fill(ansi(kConnect04), {ansi(outputPin)}));
    }
    r = graph->ConnectDirect(output, input, mediaType);
    if (FAILED(r)) {
        LogErrorLine(fill(ansi(kConnect05), {ansi(outputPin), ansi(inputPin)}));
        // The types of both pins are written only after a failed link, to show in the log what
        // each side offered.
        dumpTypes(*output, kPinTypeOutputMajor, kPinTypeOutputSub, kPinTypeOutputFormat);
        dumpTypes(*input, kPinTypeInputMajor, kPinTypeInputSub, kPinTypeInputFormat);
    }
    return r;
}

// The list must be ended in the function that started it, so the shared work sits in
// retailOutputList, which takes a va_list.
void TPlayControl::RetailOutput(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    retailOutputList(format, arguments);
    va_end(arguments);
}

// debugOutput() returns a reference, so the assignment replaces the one function that the player's
// files share, for every control. The two setters below work in the same way.
void TPlayControl::SetDebugOutput(std::function<void(const std::string&)> output) {
    debugOutput() = std::move(output);
}
void TPlayControl::SetGraphFactory(std::function<std::shared_ptr<FilterGraph>()> factory) {
    graphFactory() = std::move(factory);
}
void TPlayControl::SetTelemetryReader(GInfoReader reader) { telemetryReader() = std::move(reader); }

// ---------------------------------------------------------------------------------------------
// Graph construction.

void TPlayControl::IninGraph() {
    // Builds the graph in a fixed order: renderer trial, decoders, sound renderer, three named
    // filters, video renderer, event window and a test link. A missing audio decoder or sound
    // renderer is only logged on the spot. The other failed steps free the graph and try a
    // relaunch, or show a box and call endProgram, which does not stop this method: each such
    // branch needs its own return.
    try {
        playback_.WindowlessControl.reset();
        LogDebugLine("-----------------TPlayControl::IninGraph START----------");

        // Starts as true so that the registration tool also runs when the query throws and the
        // answer is unknown.
        bool administrator = true;
        try {
            administrator = kestrova::platform::isAdministrator();
        } catch (...) {
        }
        if (administrator) runRegistrationTool();

        // The video decoder takes the key-frame rule when it is made.
        SetKeyFrameTransform(
            [key = kestrova::recording::RecordingKey()](std::span<std::uint8_t> frame) {
                // The key is fetched once, when this function object is made, and serves each
                // later frame.
                kestrova::recording::UnscrambleKeyFrame(frame, key);
            });

        // These two failures show a box and go on. A missing graph ends start-up only at the
        // GraphBuilder test further down.
        if (!InitialiseMedia()) LogBoxLine(ansi(kBox0004), 3);
        if (!playback_.MakeGraph()) LogBoxLine(ansi(kBox0005), 3);
        LogDebugLine("1) DirectX Initialize --> Executed");

        // A trial renderer is made and dropped at once, to learn before the decoders are loaded
        // whether one can be made at all. The one that is used comes from InitializeWindowlessVMR.
        if (!FilterRegistry::Instance().Create(kVideoRendererName)) {
            LogBoxLine(ansi(kBox0006), 3);
            endProgram();
            return;
        }

        if (!AddFilterFromFriendlyName(playback_.GraphBuilder.get(), playback_.VideoDecoder,
                                       kVideoDecoderName)) {
            LogErrorLine("2) ffdshow Video Decoder Initialize --> ERROR");
            FreeGraph();
            // The graph is freed before the relaunch. A successful relaunch returns without a box;
            // otherwise the user sees the error number and the program ends.
            if (RelaunchProgram()) return;
            LogBoxLine(ansi(kBox1003), 3);
            endProgram();
            return;
        }
        LogDebugLine("2) ffdshow Video Decoder Initialize --> Executed");

        if (!AddFilterFromFriendlyName(playback_.GraphBuilder.get(), playback_.AudioDecoder,
                                       kAudioDecoderName))
            LogErrorLine("ffdshow Audio Decoder Initialize Error");
        LogDebugLine("3) ffdshow AudioDecoder Initialize --> Executed");

        playback_.SoundRenderer = FilterRegistry::Instance().Create(kSoundRendererName);
        if (!playback_.SoundRenderer) LogErrorLine("DirectSound Initialize Error");
        // With a null graph the two decoder calls above only test the registration and can return
        // true, so this is the check that keeps the AddFilter call below from using a null
        // pointer.
        if (!playback_.GraphBuilder)
            throw std::runtime_error("the filter graph manager is missing");
        // Kept when it cannot join: each recording then logs its failed link to it.
        if (FAILED(playback_.GraphBuilder->AddFilter(playback_.SoundRenderer, kSoundRendererName)))
            LogErrorLine("DirectSound Initialize Error (AddFilter)");
        LogDebugLine("4) DirectSoundRenderer Initialize --> Executed");

        struct Step {
            // Points at the member of playback_, so that the loop fills the member itself.
            FilterPtr* member;
            const QString* name;
            const char8_t* notCreated;
            const char8_t* notAdded;
            const char* done;
        };
        // The order of the rows is the order of creation and matches the numbers 5 to 7 in the log
        // texts.
        const Step steps[] = {
            {&playback_.TeeFilter, &kTeeName, kBox1005, kBox1006,
             "5) InfTee Initialize --> Executed"},
            {&playback_.AviDecompressor, &kAviDecompressorName, kBox1007, kBox1008,
             "6) AVI-Decompresser Initialize --> Executed"},
            {&playback_.ColourConverter, &kColourConverterName, kBox1009, kBox1010,
             "7) Colour Initialize --> Executed"},
        };
        for (const Step& step : steps) {
            const Playback::Added added = playback_.AddNamedFilter(*step.member, *step.name);
            if (added != Playback::Added::Yes) {
                // The number in the box tells the two failures apart: a tee filter that could not
                // be made gives 1005, one that was made but not added gives 1006.
                LogBoxLine(
                    ansi(added == Playback::Added::NotMade ? step.notCreated : step.notAdded), 3);
                endProgram();
                return;
            }
            LogDebugLine(step.done);
        }

        // Panel9 becomes the clipping window of the video, so it must exist before the graph is
        // built.
        if (FAILED(InitializeWindowlessVMR(playback_.GraphBuilder.get(), &playback_.VmrFilter,
                                           &playback_.WindowlessControl, Panel9))) {
            LogBoxLine(ansi(kBox1011), 3);
            endProgram();
            return;
        }
        LogDebugLine("8) VMR9 Initialize --> Executed");

        playback_.TakeControls();

        // Graph events reach this control as WM_GRAPH_NOTIFY messages. A missing event interface
        // is treated like a refused window, since the player would hear of no event in either
        // case.
        if (!playback_.MediaEventEx || FAILED(playback_.MediaEventEx->SetNotifyWindow(
                                           PostToWindow(this), WM_GRAPH_NOTIFY, 0))) {
            LogBoxLine(ansi(kBox1012), 3);
            endProgram();
            return;
        }
        LogDebugLine("9) IMediaEventEx Initialize --> Executed");

        // In DirectShow 0 is full volume, the top of a scale that runs down to -10000. Loudness is
        // thus left to the speaker volume that SetVolume moves.
        if (playback_.BasicAudio) playback_.BasicAudio->put_Volume(0);

        // The restart count is cleared only after the test link has worked, so a start that fails
        // here and relaunches does not clear it.
        if (TestPinConnect()) {
            ResetRestartCount();
            LogDebugLine("-----------------TPlayControl::IninGraph END----------");
            return;
        }
        LogErrorLine("10) TestPinConnect --> ERROR");
        FreeGraph();
        if (RelaunchProgram()) return;
        LogBoxLine(ansi(kBox1013), 3);
        endProgram();
    } catch (const std::exception& e) {
        // Receives the standard exceptions of all steps above, the missing graph among them. The
        // graph is released before the box appears, and the exception's text is added to the box
        // text.
        FreeGraph();
        LogBoxLine(ansi(kBox0008) + what(e), 3);
        LogDebugLine("-----------------TPlayControl::IninGraph END----------");
        endProgram();
    }
}

QString TPlayControl::DummyFilePath() {
    // findEntry gives back the wanted name when nothing matches, so this method returns a path
    // even if the folder or the file is not there. The failure then shows when the file is
    // rendered.
    const QString folder = findEntry(AppPath, QStringLiteral("FFDShow"), QDir::Dirs);
    return findEntry(folder, QStringLiteral("DummyFile.ASF"), QDir::Files);
}

bool TPlayControl::TestPinConnect() {
    // An exception during the trial counts as a failed link, which leads IninGraph to the
    // relaunch.
    return GuardedOr("TPlayControl::TestPinConnect", false,
                     [&]() -> bool { return playback_.DummyConnects(DummyFilePath()); });
}

HRESULT TPlayControl::FreeGraph() {
    return GuardedOr("TPlayControl::FreeGraph", E_FAIL, [&]() -> HRESULT {
        LogDebugLine("-----------------TPlayControl::FreeGraph START----------");
        // Both timers stop first, even without the drive, because Timer1 reads the position from
        // the graph that is about to be released.
        TimerRefresh.SetEnabled(false);
        Timer1.SetEnabled(false);
        // Without the drive the method ends here with E_FAIL: the timers are off, but the graph is
        // neither stopped nor released.
        if (!DriveReady()) return E_FAIL;
        StopMedia();
        // Playback is stopped before the graph is released, and the result of the release is the
        // method's own.
        const HRESULT r = playback_.ReleaseGraph();
        LogDebugLine("-----------------TPlayControl::FreeGraph END----------");
        return r;
    });
}
