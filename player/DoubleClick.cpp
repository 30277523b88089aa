/*
 * Runs a second, resizable window that shows the recording on a filter graph of its own. A
 * double-click on the player's picture hides the player's panel, opens the window and builds the
 * graph at the player's position; closing the window releases the graph and brings the picture
 * back. In between the player drives the graph through the run, pause, seek and stop steps or
 * through window messages. Sizing and moving end in Refit, which places the video child for the
 * current ScreenMode. PlayState and ScreenMode come from outside the form, while quiet_ marks the
 * form's own size changes so that they are not taken for a drag.
 */
#include "player/DoubleClick.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <iostream>
#include <utility>

#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoRenderer.h"
#include "player/PictureChain.h"
#include "player/SecondWindowSizing.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::Guarded;
using kestrova::frame::LogDebugLine;

TForm1* Form1 = nullptr;
bool Fitted = false;
std::int32_t FitSavedTop = 0;
std::int32_t FitSavedLeft = 0;
std::int32_t FitSavedHeight = 0;
std::int32_t FitSavedWidth = 0;

namespace {

// A static inside the function is built on first use, so a factory can be installed before any
// form exists and holds for later forms too.
std::function<std::shared_ptr<FilterGraph>()>& GraphFactorySlot() {
    static std::function<std::shared_ptr<FilterGraph>()> factory;
    return factory;
}
std::function<QRect()>& ScreenSlot() {
    static std::function<QRect()> screen;
    return screen;
}
std::function<QRect()>& WorkAreaSlot() {
    static std::function<QRect()> area;
    return area;
}

// CustomizeWindowHint drops Qt's default title bar buttons, so only those listed appear; a
// maximise button is not among them.
constexpr Qt::WindowFlags SizeableFlags = Qt::Window | Qt::CustomizeWindowHint |
                                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// QRect::right() is the last pixel inside, one less than the exclusive edge ViewRect needs, so the
// edge is added up: QRect(10, 20, 100, 50) gives 10, 20, 110, 70.
ViewRect ToViewRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
QRect ToQRect(const ViewRect& r) { return {r.Left, r.Top, r.Width(), r.Height()}; }

}  // namespace

TForm1::TForm1(QWidget* owner) : QWidget(owner, SizeableFlags) {
    LogDebugLine("TForm1::TForm1() START");
    setWindowTitle(QStringLiteral("Kestrova"));
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    resize(DesignClientWidth, DesignClientHeight);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(-4, 0, 741, 497);
    VideoHost = new QWidget(this);
    VideoHost->setObjectName(QStringLiteral("VideoWindow"));
    VideoHost->setAutoFillBackground(true);
    VideoHost->setPalette(black);
    VideoHost->setGeometry(rect());
    // A double-click on the picture (the surface lets it through) fits the window as a title
    // double-click does: the title bar is the window manager's.
    VideoHost->installEventFilter(this);

    if (PlayControl != nullptr) PlayControl->Media().SecondView = this;
}

TForm1::~TForm1() {
    ReleaseGraph();
    // Cleared only when it still points here, so a window registered later keeps its place.
    if (PlayControl != nullptr && PlayControl->Media().SecondView == this)
        PlayControl->Media().SecondView = nullptr;
    LogDebugLine("TForm1::~TForm1() END");
}

void TForm1::SetGraphFactory(std::function<std::shared_ptr<FilterGraph>()> factory) {
    GraphFactorySlot() = std::move(factory);
}

void TForm1::SetScreenSource(std::function<QRect()> screen, std::function<QRect()> workArea) {
    ScreenSlot() = std::move(screen);
    WorkAreaSlot() = std::move(workArea);
}

QRect TForm1::ScreenRect() const {
    if (ScreenSlot()) return ScreenSlot()();
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return s != nullptr ? s->geometry() : QRect(0, 0, 1024, 768);
}

QRect TForm1::WorkAreaRect() const {
    if (WorkAreaSlot()) return WorkAreaSlot()();
    const QScreen* s = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    return s != nullptr ? s->availableGeometry() : ScreenRect();
}

// ---------------------------------------------------------------------------------------------
// The graph.

void TForm1::InitGraph(const QString& path, const std::string& nativePath) {
    // The old interfaces are dropped first, so an early return below leaves MediaControl null and
    // the run, pause and stop steps have no graph to act on.
    running_ = false;
    GraphBuilder.reset();
    MediaControl.reset();
    MediaEvent.reset();
    VideoWindow.reset();
    BasicAudio.reset();
    MediaSeeking.reset();
    if (!InitialiseMedia()) {
        LastResult = E_FAIL;
        std::cout << "ERROR-Could not initialize COM library." << std::endl;
        return;
    }
    graph_ = GraphFactorySlot() ? GraphFactorySlot()() : FilterGraph::Create();
    if (!graph_) {
        LastResult = E_FAIL;
        std::cout << "ERROR-Could not creat the Filter Graph Manger." << std::endl;
        return;
    }
    GraphBuilder = graph_->GraphBuilder();
    MediaControl = graph_->MediaControl();
    MediaEvent = graph_->MediaEventEx();
    BasicAudio = graph_->BasicAudio();
    MediaSeeking = graph_->MediaSeeking();
    LastResult = RenderFile(path, nativePath);

    REFERENCE_TIME position = PlayControl != nullptr ? PlayControl->Media().DblClickPosition : 0;
    LastResult = MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                            AM_SEEKING_NoPositioning);
    // The sound comes from the player only (this graph has no sound branch either).
    BasicAudio->put_Volume(-10000);
    // ShowChanel takes the video window's present size as the client's, so the full client
    // rectangle must be set right before it.
    VideoHost->setGeometry(rect());
    ShowChanel(ScreenMode);
    if (LastResult >= 0) {
        if (PlayState == 2) {
            LastResult = MediaControl->Run();
            running_ = SUCCEEDED(LastResult);
        } else {
            // Any PlayState but 2 leaves the graph paused at the position just sought, and
            // running_ stays false.
            MediaControl->Pause();
        }
    }
}

// The recording's picture only: its source, the video decoder (which unscrambles key frames
// before it decodes), the thread boundary, the colour conversion and the renderer painting on
// VideoHost, stretched. Never an automatic choice of decoders, which would pass by the
// unscrambler; the sound pin stays unconnected.
HRESULT TForm1::RenderFile(const QString& path, const std::string& nativePath) {
    HRESULT r = nativePath.empty()
                    ? GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"), source_)
                    : GraphBuilder->AddNativeSourceFilter(nativePath, QStringLiteral("ASF Reader"),
                                                          source_);
    if (FAILED(r) || !source_) return FAILED(r) ? r : E_FAIL;
    const FilterRegistry& registry = FilterRegistry::Instance();
    decoder_ = registry.Create(kVideoDecoderName);
    decompressor_ = registry.Create(kAviDecompressorName);
    converter_ = registry.Create(kColourConverterName);
    renderer_ = registry.Create(kVideoRendererName);
    if (!decoder_ || !decompressor_ || !converter_ || !renderer_) return E_FAIL;
    for (const auto& [filter, name] :
         {std::pair{decoder_, kVideoDecoderName}, std::pair{decompressor_, kAviDecompressorName},
          std::pair{converter_, kColourConverterName}, std::pair{renderer_, kVideoRendererName}}) {
        r = GraphBuilder->AddFilter(filter, name);
        if (FAILED(r)) return r;
    }
    const auto renderer = std::dynamic_pointer_cast<VideoRenderer>(renderer_);
    // Windowless mode has to be chosen before the renderer is connected; the control fetched next
    // belongs to that mode.
    if (!renderer || FAILED(renderer->SetRenderingMode(VMR9Mode_Windowless))) return E_FAIL;
    VideoWindow = renderer->WindowlessControl(renderer);
    if (!VideoWindow) return E_FAIL;
    VideoWindow->SetVideoClippingWindow(VideoHost);
    VideoWindow->SetBorderColor(0);
    VideoWindow->SetAspectRatioMode(VMR9ARMode_None);
    return PictureChain({decoder_.get(), std::nullopt, decompressor_.get(), converter_.get(),
                         renderer_.get()})
        .Connect(GraphBuilder.get(), source_.get())
        .Code;
}

// Each step tolerates members that are already empty, so the close, the rebuild and the destructor
// may all call this. Control interfaces go first, then the graph, then the filters its threads
// were using.
void TForm1::ReleaseGraph() {
    running_ = false;
    if (MediaControl) MediaControl->Stop();
    MediaControl.reset();
    MediaEvent.reset();
    VideoWindow.reset();
    GraphBuilder.reset();
    MediaSeeking.reset();
    BasicAudio.reset();
    // The pipeline ends here (its streaming threads are joined), before its filters go.
    graph_.reset();
    source_.reset();
    decoder_.reset();
    decompressor_.reset();
    converter_.reset();
    renderer_.reset();
}

void TForm1::ShowChanel(std::int32_t mode) {
    Guarded("TPlayControl::ShowChanel", [&] {
        // The size the caller has just given the video window.
        const QSize size = VideoHost->size();
        VideoHost->setGeometry(VideoWindowPlace(mode, size.width(), size.height()));
        if (mode != trackMode_ && !Fitted) ApplyTrackSizes();
    });
}

void TForm1::Refit() {
    // The client size in the current camera view, in one step: a move (same size, same view)
    // leaves the picture where it is, and a running graph is only asked to run on.
    const QRect place = VideoWindowPlace(ScreenMode, width(), height());
    if (VideoHost->geometry() != place) VideoHost->setGeometry(place);
    // A view change made since the limits were last set is caught here, except while fitted, when
    // the fixed size must hold.
    if (ScreenMode != trackMode_ && !Fitted) ApplyTrackSizes();
    // running_ is false after a pause, a stop or a failed Run, so the graph is started again here
    // if PlayState is 2 at the time. A caller that wants it to stay stopped must change PlayState.
    if (PlayState == 2 && MediaControl && !running_) Run();
}

// ---------------------------------------------------------------------------------------------
// The player's steps on this graph.

bool TForm1::Showing() const { return isVisible(); }

void TForm1::Rebuild(const QString& path, const std::string& nativePath) {
    ReleaseGraph();
    InitGraph(path, nativePath);
}

void TForm1::Seek(REFERENCE_TIME position) {
    if (MediaSeeking)
        MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                   AM_SEEKING_NoPositioning);
}
void TForm1::StopWhenReady() {
    running_ = false;
    if (MediaControl) MediaControl->StopWhenReady();
}
void TForm1::Stop() {
    running_ = false;
    if (MediaControl) MediaControl->Stop();
}
void TForm1::Run() {
    if (!MediaControl) return;
    const HRESULT r = MediaControl->Run();
    running_ = SUCCEEDED(r);
}
void TForm1::Pause() {
    running_ = false;
    if (MediaControl) MediaControl->Pause();
}
void TForm1::WaitForState(long timeoutMs) {
    if (!MediaControl) return;
    // Only the wait matters: GetState blocks for up to timeoutMs while a change of state
    // completes, and the state it returns is not used.
    FILTER_STATE state = State_Stopped;
    MediaControl->GetState(timeoutMs, &state);
}

// ---------------------------------------------------------------------------------------------
// Messages.

void TForm1::Dispatch(kestrova::platform::WindowMessage& message) {
    switch (message.Msg) {
        case WM_ENLARGED_PLAY:
            if (!MediaControl) return;
            if (PlayState == 2) {
                REFERENCE_TIME position =
                    PlayControl != nullptr ? PlayControl->Media().RunPosition : 0;
                // Seeking to the player's RunPosition before running starts both graphs from the
                // same place.
                if (MediaSeeking)
                    MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                               AM_SEEKING_NoPositioning);
                LastResult = MediaControl->Run();
                running_ = SUCCEEDED(LastResult);
            } else {
                LastResult = MediaControl->Pause();
                running_ = false;
            }
            return;
        case WM_ENLARGED_STOP: {
            if (!MediaControl) return;
            running_ = false;
            LastResult = MediaControl->Stop();
            // After the stop the graph is rewound to 0, and StopWhenReady then cues it there
            // through a pause, as DirectShow defines it, so the first picture can be drawn before
            // it stops.
            REFERENCE_TIME start = 0;
            if (MediaSeeking)
                LastResult = MediaSeeking->SetPositions(&start, AM_SEEKING_AbsolutePositioning,
                                                        nullptr, AM_SEEKING_NoPositioning);
            LastResult = MediaControl->StopWhenReady();
            return;
        }
        default:
            return;
    }
}

bool TForm1::event(QEvent* event) {
    if (event->type() == kestrova::platform::WindowMessage::Type()) {
        try {
            Dispatch(static_cast<kestrova::platform::WindowMessage&>(*event));
        } catch (...) {
            // An exception must not travel up through Qt's event loop, so it is handled here and
            // the message still counts as delivered.
            kestrova::platform::HandleCurrentException();
        }
        return true;
    }
    return QWidget::event(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && watched == VideoHost) {
        TitleDoubleClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Showing, closing and sizing.

QRect TForm1::VirtualBounds() const {
    // Before the first show there is no real frame to measure, so pos() stands in. The size adds
    // the constant frame of the sizing rules rather than the window manager's own decoration.
    const QPoint corner = isVisible() ? frameGeometry().topLeft() : pos();
    return {corner, size() + QSize(FrameWidth, FrameHeight)};
}

void TForm1::SetVirtualBounds(const QRect& bounds) {
    // resize sets the client and move the outer corner, which makes this the inverse of
    // VirtualBounds; a size smaller than the frame becomes 0.
    resize(std::max(0, bounds.width() - FrameWidth), std::max(0, bounds.height() - FrameHeight));
    move(bounds.topLeft());
}

void TForm1::SetBoundsQuietly(const QRect& bounds) {
    quiet_ = true;
    SetVirtualBounds(bounds);
    quiet_ = false;
    // Recorded here because moveEvent skips it while quiet_ is set; the next drag is measured from
    // these bounds.
    lastBounds_ = VirtualBounds();
}

void TForm1::ApplyTrackSizes() {
    // Set before the limits, since they can resize the window at once and the nested Refit would
    // otherwise come back here.
    trackMode_ = ScreenMode;
    const QSize frame(FrameWidth, FrameHeight);
    // The rules count the frame in, while Qt's limits cover the client only, so the frame is taken
    // off.
    const QSize minimum = MinimumTrackSize(ScreenMode) - frame;
    const QSize maximum = MaximumTrackSize(ScreenMode, ScreenRect().size()) - frame;
    quiet_ = true;
    setMinimumSize(minimum.expandedTo(QSize(0, 0)));
    setMaximumSize(maximum.expandedTo(minimum));
    quiet_ = false;
}

void TForm1::FormShow() {
    ApplyTrackSizes();
    const QSize client(640, ScreenMode == ScreenModeTwoCameras ? 240 : 480);
    const QRect screen = ScreenRect();
    const QSize window = client + QSize(FrameWidth, FrameHeight);
    SetBoundsQuietly(QRect(QPoint(screen.left() + (screen.width() - window.width()) / 2,
                                  screen.top() + (screen.height() - window.height()) / 2),
                           window));
    Refit();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example after a restore, and must keep
    // the size the user chose.
    if (!event->spontaneous()) FormShow();
}

bool TForm1::FormCloseQuery() {
    ReleaseGraph();
    if (PlayControl != nullptr) {
        if (PlayControl->PicturePanel() != nullptr) PlayControl->PicturePanel()->show();
        PlayControl->EnableViewButtons(true);
        // Lets Panel9DblClick open the window again for a stopped recording, where PlayState is 0
        // and would fail its first test.
        PlayControl->Media().StoppedOnce = PlayState == 0;
    }
    Fitted = false;
    ApplyTrackSizes();
    return true;
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (isVisible()) FormCloseQuery();
    QWidget::closeEvent(event);
}

void TForm1::Sizing(int edge, ViewRect& proposed) {
    if (edge < 1 || edge > 8) return;
    proposed = SizingRect(proposed, edge, ScreenMode);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!quiet_ && isVisible() && !Fitted) {
        // The window manager resizes the window itself: the ratio is kept once it has.
        const QRect now = VirtualBounds();
        const int edge = DraggedEdge(ToViewRect(lastBounds_), ToViewRect(now));
        ViewRect proposed = ToViewRect(now);
        Sizing(edge, proposed);
        // The quiet step raises another resize event, which skips this block; the correction
        // therefore runs once and does not loop.
        if (ToQRect(proposed) != now) SetBoundsQuietly(ToQRect(proposed));
    }
    lastBounds_ = VirtualBounds();
    Refit();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // Without this, a window moved 100 pixels right and then resized would look as if its left
    // edge had been dragged too.
    if (!quiet_) lastBounds_ = VirtualBounds();
    if (isVisible()) Refit();
}

void TForm1::TitleDoubleClick() {
    if (Fitted) {
        // The sizeable border again, then the bounds from before.
        Fitted = false;
        // The fixed size set by the fit must be lifted before the old bounds can be applied.
        ApplyTrackSizes();
        SetBoundsQuietly(QRect(FitSavedLeft, FitSavedTop, FitSavedWidth, FitSavedHeight));
    } else {
        const QRect saved = VirtualBounds();
        FitSavedTop = saved.top();
        FitSavedLeft = saved.left();
        FitSavedHeight = saved.height();
        FitSavedWidth = saved.width();
        // Set before the window changes size, so that resizeEvent does not correct the ratio and
        // Refit does not bring the track limits back.
        Fitted = true;
        const QRect screen = ScreenRect();
        const QRect bounds = FittedBounds(ScreenMode, screen.size(), WorkAreaRect().height())
                                 .translated(screen.topLeft());
        // A single border: the window cannot be resized while fitted.
        quiet_ = true;
        // The fitted bounds may lie outside the track limits, which would clamp them, so the
        // limits are opened first and then closed on the size reached.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        quiet_ = false;
        SetBoundsQuietly(bounds);
        quiet_ = true;
        setFixedSize(size());
        quiet_ = false;
    }
    Refit();
}

void TForm1::MaximizeRequest() {
    const QRect screen = ScreenRect();
    // The rule works for a screen at the origin; translated moves the result to where this screen
    // lies, such as x = 1920 for a second one.
    const QRect bounds = MaximisedBounds(ScreenMode, screen.size(), WorkAreaRect().height())
                             .translated(screen.topLeft());
    SetBoundsQuietly(bounds);
    Refit();
}

void TForm1::MinimizeRequest() {
    const QRect screen = ScreenRect();
    // The corner goes in and comes out relative to the screen: on a screen starting at x = 1920, a
    // window at 2020 is passed on as 100.
    const QPoint corner =
        MinimisedTopLeft(ScreenMode, screen.size(), VirtualBounds().topLeft() - screen.topLeft()) +
        screen.topLeft();
    // A client of 0 x 0: the window takes its minimum size.
    SetBoundsQuietly(QRect(corner, QSize(0, 0)));
    Refit();
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    // The window is neither minimised nor maximised by the system: it is sized instead.
    if (windowState() & Qt::WindowMinimized) {
        // Delayed until the state change has been handled; with this as context the timer does
        // nothing if the form is gone by then. Returning to no state raises another change event,
        // which matches neither branch.
        QTimer::singleShot(0, this, [this] {
            setWindowState(Qt::WindowNoState);
            MinimizeRequest();
        });
    } else if (windowState() & Qt::WindowMaximized) {
        QTimer::singleShot(0, this, [this] {
            setWindowState(Qt::WindowNoState);
            MaximizeRequest();
        });
    }
}

// ---------------------------------------------------------------------------------------------
// The player's side: the double-click on its picture opens this window.

void TPlayControl::Panel9DblClick() {
    if (!(PlayState == 1 || PlayState == 2 || playback_.StoppedOnce)) return;
    if (!playback_.MediaControl || !playback_.MediaSeeking || !playback_.SourceFilter ||
        Form1 == nullptr)
        return;
    Panel9->hide();
    // show runs FormShow through showEvent, so the client has its size before InitGraph places the
    // picture.
    Form1->show();
    Form1->raise();
    Form1->activateWindow();
    // Paused before the position is read, so it holds still while the second graph is built, and
    // run again at the end if PlayState is 2.
    playback_.MediaControl->Pause();
    REFERENCE_TIME position = 0;
    playback_.MediaSeeking->GetCurrentPosition(&position);
    playback_.DblClickPosition = position;
    EnableViewButtons(false);
    // The recording the player opened (the list's current one), by the path and name bytes it was
    // given.
    QString path = playback_.currentFile_;
    std::string native = playback_.currentNative_;
    if (path.isEmpty() && ListControl != nullptr) {
        path = ListControl->currentPath;
        // The name bytes belong to the player's own path and would win over this one in
        // RenderFile, so they are cleared.
        native.clear();
    }
    Form1->InitGraph(path, native);
    if (PlayState == 2) playback_.MediaControl->Run();
}

void TPlayControl::EnableViewButtons(bool enable) { emit viewButtonsEnabledChanged(enable); }
