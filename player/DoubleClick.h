// The second video window: the current recording larger, in a resizable window of its own
// with its own muted graph, following the player's run, pause, stop and seek steps.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/FormReference.h"
#include "platform/WindowMessage.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/WindowlessVideoControl.h"
#include "player/CameraViews.h"
#include "player/VideoView.h"

class TForm1;
// Null while the form does not exist.
extern TForm1* Form1;

// The fit to the screen (title double-click): whether the window is fitted, and its bounds
// before.
extern bool Fitted;
extern std::int32_t FitSavedTop;
extern std::int32_t FitSavedLeft;
extern std::int32_t FitSavedHeight;
extern std::int32_t FitSavedWidth;

class TForm1 : public QWidget, public IPlayerSecondView {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 640;
    static constexpr int DesignClientHeight = 480;

    explicit TForm1(QWidget* owner = nullptr);
    // Releases a graph still built (the window open at exit): no streaming thread outlives
    // the surface it paints on.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Builds this window's graph on the recording (video only, through the key-frame
    // unscrambler), seeks it to the player's DblClickPosition and runs or pauses it as the
    // player plays, when the seek succeeded. The callers released the graph before.
    // The graph on the recording: by nativePath, its name's bytes, when given (a name need not be
    // valid text), else by path.
    void InitGraph(const QString& path, const std::string& nativePath = {});
    // Places the video window so that the client shows mode's part of the composite frame.
    void ShowChanel(std::int32_t mode);
    // Releases the graph, emptying the members in their fixed order.
    void ReleaseGraph();

    // Client 640 x 240 in mode 2, else 640 x 480, centred on the screen.
    void FormShow();
    // The window always closes; first its graph goes and the player shows its picture again.
    bool FormCloseQuery();
    void Dispatch(kestrova::platform::WindowMessage& message);

    // The window's own sizing, as the window system asks for it: the edge dragged (the
    // proposed virtual rectangle is adjusted), the title double-click (fit toggle), a
    // maximise request and a minimise request. Each ends in a re-fit.
    void Sizing(int edge, kestrova::player::ViewRect& proposed);
    void TitleDoubleClick();
    void MaximizeRequest();
    void MinimizeRequest();
    // The video window fills the client again in the current camera view; a playing graph
    // goes on playing.
    void Refit();

    // The virtual window rectangle: the client grown by the frame of the sizing rules, at the
    // window's outer top-left corner. Setting it places the window accordingly.
    [[nodiscard]] QRect VirtualBounds() const;
    void SetVirtualBounds(const QRect& bounds);
    // The screen and the work area the window sizes itself against (tests replace them;
    // empty restores the window's screen).
    static void SetScreenSource(std::function<QRect()> screen, std::function<QRect()> workArea);
    // The graph made by InitGraph (FilterGraph::Create when empty).
    static void SetGraphFactory(
        std::function<std::shared_ptr<kestrova::media::FilterGraph>()> factory);

    // ---- IPlayerSecondView: the player's steps on this graph ----
    [[nodiscard]] bool Showing() const override;
    void Rebuild(const QString& path, const std::string& nativePath) override;
    void Seek(kestrova::media::REFERENCE_TIME position) override;
    void StopWhenReady() override;
    void Stop() override;
    void Run() override;
    void Pause() override;
    void WaitForState(long timeoutMs) override;

    // ---- Graph members ----
    std::shared_ptr<kestrova::media::IGraphBuilder> GraphBuilder;
    std::shared_ptr<kestrova::media::IMediaControl> MediaControl;
    std::shared_ptr<kestrova::media::IMediaEventEx> MediaEvent;
    std::shared_ptr<kestrova::media::WindowlessVideoControl> VideoWindow;
    std::shared_ptr<kestrova::media::IBasicAudio> BasicAudio;
    std::shared_ptr<kestrova::media::IMediaSeeking> MediaSeeking;
    kestrova::media::HRESULT LastResult = 0;

    QWidget* Panel1 = nullptr;
    // The video renderer's window: a child of the form, placed by ShowChanel (the form clips
    // what lies outside its client).
    QWidget* VideoHost = nullptr;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    kestrova::media::HRESULT RenderFile(const QString& path, const std::string& nativePath);
    void ApplyTrackSizes();
    // A geometry change of the program's own, not to be corrected as a drag.
    void SetBoundsQuietly(const QRect& bounds);
    QRect ScreenRect() const;
    QRect WorkAreaRect() const;

    // What keeps the graph's filters alive while it is built.
    std::shared_ptr<kestrova::media::FilterGraph> graph_;
    kestrova::media::FilterPtr source_;
    kestrova::media::FilterPtr decoder_;
    kestrova::media::FilterPtr decompressor_;
    kestrova::media::FilterPtr converter_;
    kestrova::media::FilterPtr renderer_;
    bool quiet_ = false;
    // This window's own last step left the graph running (a re-fit need not run it again).
    bool running_ = false;
    QRect lastBounds_;
    std::int32_t trackMode_ = 0;

private:
    const kestrova::platform::FormReference<TForm1> reference_{Form1, this};
};
