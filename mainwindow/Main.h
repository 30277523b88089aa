#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include "platform/FormReference.h"

#include "mainwindow/Layouts.h"
#include "mainwindow/SkinImage.h"

class QFrame;
class QLabel;
class QKeyEvent;
class TAsfFileInfo;
class QLineEdit;

class TAsfFileInfo;
namespace kestrova::platform {
class Timer;
class WindowMessage;
}  // namespace kestrova::platform
namespace kestrova::mainwindow {
class GpsTickViews;
}

// The chosen layout: 0 (largest) to 3 (smallest); -1 before the choice and when none fits.
extern std::int32_t LayoutIndex;

// The skinned main window: a fixed-size window whose background picture carries the icon
// column, the transport area and the volume area, with image controls, captions and the four
// panels of the docked forms over it, laid out from one of four fixed layouts.
namespace kestrova::player {
class Playback;
}
class TMainForm;
// Null while the form does not exist.
extern TMainForm* MainForm;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    static constexpr int IconCount = kestrova::mainwindow::layout::IconCount;
    static constexpr int ButtonCount = kestrova::mainwindow::layout::ButtonCount;
    static constexpr QRgb Cream = 0xFFFFFBF0;   // red 255, green 251, blue 240
    static constexpr QRgb Silver = 0xFFC0C0C0;  // red, green and blue 192

    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // Layout (chosen from the desktop work area).
    void SelectLayout();
    void ApplyLayout(const kestrova::mainwindow::LayoutRecord& record);
    void FormResize();

    // Settings file AppPath + "/Icon/view".
    void LoadSettings();
    // True when the file was written (false also without the "Icon" folder).
    bool SaveSettings();
    void SetUpCaptions();

    // Mouse events of the image buttons, the icons and the title image.
    void ImageBtnMouseDown(kestrova::mainwindow::SkinImage& button);
    void ImageBtnMouseUp(kestrova::mainwindow::SkinImage& button);
    void ImageIconMouseEnter(kestrova::mainwindow::SkinImage& icon);
    void ImageIconMouseDown(kestrova::mainwindow::SkinImage& icon);
    void ImageIconMouseUp(kestrova::mainwindow::SkinImage& icon);
    void ImageIconMouseLeave(kestrova::mainwindow::SkinImage& icon);
    void ImageFormTitleMouseDown(const QPoint& position);
    void ImageFormTitleMouseMove(const QPoint& position);
    void ImageFormTitleMouseUp();

    // The play-related controls (the zoom buttons of the bottom cameras only with four cameras).
    void EnablePlayControls(bool enable);
    // The speed buttons at the ends of the rate range and the rate label, for the player's play
    // rate (1.0 without a player).
    void UpdateSpeedButtons();

    // ---- Icons (left column) ----
    // Image2Screen is the report icon, Image4Screen the two/four switch.
    void Image2ScreenClick();
    void Image4ScreenClick();
    void ImagePasswordClick();
    void ImageScreenShotClick();
    void ImagePrintClick();
    void ImageTimeClick();
    void ImageFindClick();
    void ImageDLClick();
    void ImageDelClick();
    void ImageFolderSelClick();
    void EditPathChange(const QString& text);
    // ---- Transport and zoom buttons ----
    void ImageComaPreClick();
    void ImagePlayClick();
    void ImageComaNextClick();
    void ImageStopClick();
    void ImageSpeedDownClick();
    void ImageSpeedNoneClick();
    void ImageSpeedUpClick();
    void ImageZoom1Click();
    void ImageZoom2Click();
    void ImageZoom3Click();
    void ImageZoom4Click();
    void ImageZoom0Click();

    // The still-image save dialog: title and proposed file name in, the chosen path out (empty:
    // cancelled). Empty function: the file dialog ("jpg" filter, default suffix ".jpg", asking
    // before it overwrites). Tests replace it.
    using StillImageFileChooser = std::function<QString(const QString& title, const QString& name)>;
    static void SetStillImageFileChooser(StillImageFileChooser chooser);

    // ---- Window messages and focus ----
    void Dispatch(kestrova::platform::WindowMessage& message);
    void OnSnapshotLock(const kestrova::platform::WindowMessage& message);
    // The second video window has closed: the unlocks it held back are applied, so the
    // still-image and print icons are on again unless a recording plays.
    void SecondWindowClosed();
    // The window was activated (clicked: by a mouse click); handled after the activation.
    void OnActivate(bool clicked);
    void OnSetFocus();
    void Timer1Timer();
    void TimerFocusTimer();
    void AppRestore();
    void FormKeyUp(int key);
    // The telemetry of the open recording is loaded: the position timer starts afresh for it and
    // the graph view draws it.
    void TelemetryLoaded(TAsfFileInfo* info);
    // The position bar (100 ns units, signed 32-bit): the scale for a recording of length
    // units (the old scale stays for a length of 0 or less), the knob at a fraction 0..1 of the
    // length, and the position the knob stands at.
    void SetTrackScale(std::int32_t length);
    void SetTrackPos(double position);
    // Empties the graph view (before another recording opens, when the list is reloaded).
    void ClearGraphView();
    // The position timer (graph cursor, speed read-out and map marker follow the knob): one
    // tick; stop and clear the map's trace; a newly loaded recording's first tick and the start.
    void TimerGpsTimer();
    // The playback whose telemetry holder the position timer follows (the program joins them).
    void SetPlayback(const kestrova::player::Playback* playback);
    // The tick on that telemetry holder with those views (TimerGpsTimer: the player's holder and
    // the docked views).
    void GpsTimerTick(TAsfFileInfo* info, kestrova::mainwindow::GpsTickViews& views);
    void StopGpsTrace();
    void StartGpsTrace();
    // Another recording opens: the position timer stops and the graph view is emptied.
    void RecordingOpening();
    [[nodiscard]] std::int32_t GetTrackPos() const;
    // The volume knob at step 0..30.
    void SetVolumePos(std::int32_t volume);
    // Mouse events of the bar and volume areas (at: within the area).
    void ImageTrackRectMouseDown(const QPoint& at);
    void ImageTrackRectMouseMove(const QPoint& at);
    void ImageTrackRectMouseUp(const QPoint& at);
    void ImageVolumeRectMouseDown(const QPoint& at);
    void ImageVolumeRectMouseMove(const QPoint& at);
    void ImageVolumeRectMouseUp(const QPoint& at);

    // The desktop work area as the window sees it. Tests replace it; null restores the primary
    // screen's available geometry.
    using WorkAreaSource = std::function<QRect()>;
    static void SetWorkAreaSource(WorkAreaSource source);
    static QRect WorkArea();
    // The pauses of the close sequence (milliseconds); tests replace the sleep.
    using Pauser = std::function<void(int milliseconds)>;
    static void SetPauser(Pauser pauser);

    // Settings and state.
    std::string AccessPassword;     // 8-bit text; empty = no password
    std::int32_t CameraLayout = 2;  // 1 two-camera, 2 four-camera
    std::int32_t WorkHeight = 0;
    std::int32_t WorkWidth = 0;
    std::int32_t IconFontHeight = 0;
    std::int32_t TrackMinX = 0;
    std::int32_t TrackMaxX = 0;
    std::int32_t VolumeMinX = 0;
    std::int32_t VolumeMaxX = 0;
    std::int32_t TitleDragX = 0;
    std::int32_t TitleDragY = 0;
    bool TitleDragging = false;
    double TrackPxPerUnit = 1e-13;
    bool TrackDragging = false;
    bool SpeedTimerWasOn = false;
    bool VolumeDragging = false;
    bool HadKillFocus = false;
    std::int32_t LastGpsTime = -1;
    std::int32_t LastPosMs = -1;
    float LastLon = 0.0F;
    float LastLat = 0.0F;

    // Controls (owned by Qt parents).
    QFrame* PanelMain = nullptr;
    kestrova::mainwindow::SkinImage* ImageBase = nullptr;
    QFrame* PanelVideo = nullptr;
    QFrame* PanelMap = nullptr;
    QFrame* PanelList = nullptr;
    QFrame* PanelGraph = nullptr;
    kestrova::mainwindow::SkinImage* Image2Screen = nullptr;
    kestrova::mainwindow::SkinImage* Image4Screen = nullptr;
    kestrova::mainwindow::SkinImage* ImagePassword = nullptr;
    kestrova::mainwindow::SkinImage* ImageScreenShot = nullptr;
    kestrova::mainwindow::SkinImage* ImagePrint = nullptr;
    kestrova::mainwindow::SkinImage* ImageTime = nullptr;
    kestrova::mainwindow::SkinImage* ImageFind = nullptr;
    kestrova::mainwindow::SkinImage* ImageDL = nullptr;
    kestrova::mainwindow::SkinImage* ImageDel = nullptr;
    kestrova::mainwindow::SkinImage* ImageFolderSel = nullptr;
    std::array<kestrova::mainwindow::SkinImage*, IconCount> Icons{};  // by Tag - 1
    std::array<QLabel*, IconCount> LabelIcon{};                       // LabelIcon_1 .. LabelIcon_10
    QLineEdit* EditPath = nullptr;
    kestrova::mainwindow::SkinImage* ImageTrackRect = nullptr;
    kestrova::mainwindow::SkinImage* ImageTrack = nullptr;
    QLabel* LabelPlayTime = nullptr;
    kestrova::mainwindow::SkinImage* ImageVolumeRect = nullptr;
    kestrova::mainwindow::SkinImage* ImageVolume = nullptr;
    kestrova::mainwindow::SkinImage* ImageComaPre = nullptr;
    kestrova::mainwindow::SkinImage* ImagePlay = nullptr;
    kestrova::mainwindow::SkinImage* ImageComaNext = nullptr;
    kestrova::mainwindow::SkinImage* ImageStop = nullptr;
    kestrova::mainwindow::SkinImage* ImageSpeedDown = nullptr;
    kestrova::mainwindow::SkinImage* ImageSpeedNone = nullptr;
    kestrova::mainwindow::SkinImage* ImageSpeedUp = nullptr;
    kestrova::mainwindow::SkinImage* ImageZoom1 = nullptr;
    kestrova::mainwindow::SkinImage* ImageZoom2 = nullptr;
    kestrova::mainwindow::SkinImage* ImageZoom3 = nullptr;
    kestrova::mainwindow::SkinImage* ImageZoom4 = nullptr;
    kestrova::mainwindow::SkinImage* ImageZoom0 = nullptr;
    std::array<kestrova::mainwindow::SkinImage*, ButtonCount> Buttons{};  // by Tag - 1
    QLabel* LabelComaPre = nullptr;
    QLabel* LabelPlay = nullptr;
    QLabel* LabelComaNext = nullptr;
    QLabel* LabelStop = nullptr;
    QLabel* LabelSpeedDown = nullptr;
    QLabel* LabelSpeed = nullptr;
    QLabel* LabelSpeedUp = nullptr;
    QLabel* LabelZoom = nullptr;
    kestrova::mainwindow::SkinImage* ImageFormTitle = nullptr;
    kestrova::platform::Timer* Timer1 = nullptr;
    kestrova::platform::Timer* TimerGps = nullptr;
    kestrova::platform::Timer* TimerFocus = nullptr;

protected:
    // ---- The dialogs and windows the icons reach (virtual: tests stand in for them) ----
    // The password-change dialog (PWChange) opens.
    virtual void ShowPasswordChange();
    // The list's time search (TListControl::ImageFindClick).
    virtual void FindRecordingByTime();
    // The list deletes its checked recordings (TListControl::DeleteCheckedFiles).
    virtual void DeleteCheckedRecordings();
    // The second video window (Form1) while it exists and shows; null otherwise.
    [[nodiscard]] virtual QObject* ShowingSecondWindow() const;
    // The password-change dialog (PWChange) or the time-search dialog (FormSearch) shows.
    [[nodiscard]] virtual bool LaterDialogShowing() const;

    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void WireControls();
    // The guards of the handlers: the program's drive is there; the list has a selected row.
    [[nodiscard]] static bool DriveReady();
    [[nodiscard]] static bool RowSelected();
    // The list takes the keyboard focus (a failure is ignored).
    static void FocusList();
    // The picture is repainted 100 ms later.
    void RequestRepaint();
    // Zoom icons 1..4: the camera view of mode; bottom: the icon of a bottom camera.
    void ZoomClick(std::int32_t mode, bool bottom);
    // One of the dialogs that keep the focus timer off shows.
    [[nodiscard]] bool DialogShowing() const;
    void BuildControls();
    void SetUpPositionBar();
    void FormCreate();
    // False to refuse the close.
    bool FormClose();
    void ReadWorkArea();
    // Left and top from the work area and the whole window's size, frame included.
    void PlaceWindow();
    QSize placedFrameSize_;
    void FitPlayCaption();
    void SetCaptionFont(QLabel& label, int height, QRgb colour) const;
    QPointer<const kestrova::player::Playback> playback_;

private:
    const kestrova::platform::FormReference<TMainForm> reference_{MainForm, this};
};
