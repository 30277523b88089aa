// The main window's construction: its controls, the handlers of its own buttons, icons and title,
// and its closing.
#include "mainwindow/Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "frame/ProgBar.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/MainHelpers.h"
#include "mainwindow/Skin.h"
#include "platform/Application.h"
#include "platform/ClickActivation.h"
#include "platform/Codepage.h"
#include "platform/Fonts.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"

using namespace kestrova::mainwindow;

// Construction runs in two stages: the constructor creates and wires the controls, takes the work
// area and loads the settings, then FormCreate sets captions, selects the layout and saves the
// settings. An exception in either stage is reported and becomes a request to end the application.
// The button and icon handlers find their picture or caption through the image's Tag, so tags and
// array order must agree. On closing, closeEvent leaves the decision and the shutdown order to
// FormClose.
TMainForm* MainForm = nullptr;

namespace kestrova::mainwindow {

// Does nothing when there is no Application instance.
void TerminateApplication() {
    if (auto* application = platform::Application::instance()) application->Terminate();
}

// The text is in the 8-bit code page, so callers holding a QString convert it with toAnsi first.
// Without a log module the message still reaches the user, through a plain message box.
void LogErrorWithBox(const std::string& text) {
    if (MyLogModule != nullptr) {
        MyLogModule->LogWithBox(text, 3);
    } else {
        platform::messageBoxPresenter().show(QStringLiteral("Error"), platform::fromAnsi(text),
                                             platform::BoxIcon::Error);
    }
}

// Rethrows the exception being handled to learn its type, so it may only be called from within a
// catch block; elsewhere the bare throw would end the program through std::terminate.
QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return platform::fromAnsi(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// Heights below 1 are raised to 1, because Qt does not accept a pixel size of zero or less.
QFont WindowFace(int height, bool bold) {
    QFont font = platform::FormFont(platform::ProportionalGothicFace, std::max(1, height));
    font.setBold(bold);
    return font;
}

// Starts from the widget's current palette so its other colours survive. Both roles are set
// because labels draw with WindowText and edit fields with Text.
void SetTextColour(QWidget& widget, QRgb colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    palette.setColor(QPalette::Text, QColor::fromRgb(colour));
    widget.setPalette(palette);
}

QString ButtonPictureName(bool pressed, int tag) {
    return (pressed ? QStringLiteral("BTN_B_") : QStringLiteral("BTN_A_")) + QString::number(tag);
}

namespace {

// A function-local static is created on first use, so the source can be set before a window exists
// and regardless of the initialisation order of other globals. PauserSlot works the same way.
TMainForm::WorkAreaSource& WorkAreaSourceSlot() {
    static TMainForm::WorkAreaSource source;
    return source;
}

TMainForm::Pauser& PauserSlot() {
    static TMainForm::Pauser pauser;
    return pauser;
}

// Without a pauser this blocks the calling thread, and no events are handled meanwhile.
void Pause(int milliseconds) {
    if (PauserSlot()) {
        PauserSlot()(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

// Tags count from 1 and the array from 0, so Tag 3 gives labels[2]. An image with Tag 0 or a Tag
// above IconCount makes at() throw std::out_of_range.
QLabel& CaptionOf(const std::array<QLabel*, TMainForm::IconCount>& labels, const SkinImage& icon) {
    return *labels.at(static_cast<std::size_t>(icon.Tag() - 1));
}

// Truncates rather than rounds: 15 gives 17 (17.25) and 12 gives 13 (13.8).
int Enlarged(int height) { return static_cast<int>(std::trunc(height * 1.15)); }

}  // namespace

}  // namespace kestrova::mainwindow

// ---- Construction ----

TMainForm::TMainForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
    kestrova::frame::LogDebugLine("TMainForm::TMainForm() START");
    try {
        BuildControls();
        WireControls();
        TrackPxPerUnit = 1e-13;
        TrackDragging = VolumeDragging = HadKillFocus = false;
        ReadWorkArea();
        // Activation by a click is told from the mouse presses the recorder sees; a focus that
        // went to another program is a focus loss.
        kestrova::platform::ClickActivation::instance();
        // The cast gives null when the application object is absent or has no GUI. Passing this as
        // the context ends the connection when the window is destroyed.
        if (auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            connect(gui, &QGuiApplication::applicationStateChanged, this,
                    [this](Qt::ApplicationState state) {
                        if (state != Qt::ApplicationActive) HadKillFocus = true;
                    });
        }
        LastGpsTime = LastPosMs = -1;
        LastLon = LastLat = 0.0F;
        LoadSettings();
    } catch (...) {
        LogErrorWithBox(kestrova::platform::toAnsi(
            QStringLiteral("ビューワ初期化に失敗しました。【ｴﾗｰ番号：2002】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
        // Keeps FormCreate from running on a window whose first stage broke off. The constructor
        // still returns normally, so its caller sees no exception.
        return;
    }
    FormCreate();
}

TMainForm::~TMainForm() { kestrova::frame::LogDebugLine("TMainForm::~TMainForm() END"); }

// Creation order is stacking order here: Qt puts a later sibling above an earlier one. The
// background therefore comes first, captions follow their icons and knobs follow their bars. The
// Qt parents own the widgets.
void TMainForm::BuildControls() {
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    // Set on the window before the children exist; they inherit this font and the palette unless
    // given their own.
    setFont(WindowFace(12, true));
    SetTextColour(*this, 0xFFFFFFFF);

    PanelMain = new QFrame(this);
    ImageBase = new SkinImage(PanelMain, 0);
    // The background covers no clicks: it is disabled and lets mouse events pass through.
    ImageBase->setEnabled(false);
    ImageBase->setAttribute(Qt::WA_TransparentForMouseEvents);

    const auto panel = [this] {
        auto* frame = new QFrame(PanelMain);
        frame->setFrameShape(QFrame::NoFrame);
        return frame;
    };
    PanelVideo = panel();
    PanelMap = panel();
    PanelList = panel();
    PanelGraph = panel();

    // Tag k + 1 ties an icon to its caption and to its cell in the layout record: Tag 3 has its
    // first entry at 18 + 4 * 2 = 26, the cell of ImagePassword.
    for (int k = 0; k < IconCount; ++k) {
        auto* icon = new SkinImage(PanelMain, k + 1);
        icon->OnMouseEnter = [this](SkinImage& image) { ImageIconMouseEnter(image); };
        icon->OnMouseDown = [this](SkinImage& image, const QPoint&) { ImageIconMouseDown(image); };
        icon->OnMouseUp = [this](SkinImage& image, const QPoint&) { ImageIconMouseUp(image); };
        icon->OnMouseLeave = [this](SkinImage& image) { ImageIconMouseLeave(image); };
        Icons[static_cast<std::size_t>(k)] = icon;
    }
    // The named pointers are aliases of the array elements, so their order must follow the icon
    // rows of the layout record.
    Image2Screen = Icons[0];
    Image4Screen = Icons[1];
    ImagePassword = Icons[2];
    ImageScreenShot = Icons[3];
    ImagePrint = Icons[4];
    ImageTime = Icons[5];
    ImageFind = Icons[6];
    ImageDL = Icons[7];
    ImageDel = Icons[8];
    ImageFolderSel = Icons[9];
    for (int k = 0; k < IconCount; ++k) {
        auto* label = new QLabel(PanelMain);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(false);
        // The caption lies over the right part of its icon's cell; the icon takes the mouse.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setObjectName(QStringLiteral("LabelIcon_") + QString::number(k + 1));
        LabelIcon[static_cast<std::size_t>(k)] = label;
    }

    EditPath = new QLineEdit(PanelMain);
    {
        QPalette editPalette = EditPath->palette();
        editPalette.setColor(QPalette::Base, QColor(32, 32, 32));
        EditPath->setPalette(editPalette);
    }

    ImageTrackRect = new SkinImage(PanelMain, 0);
    ImageTrack = new SkinImage(PanelMain, 0);
    ImageTrackRect->SetPicture(LoadSkinPicture(QString::fromLatin1(SkinTrackBarName)));
    ImageTrack->SetPicture(LoadSkinPicture(QString::fromLatin1(SkinTrackKnobName)));
    LabelPlayTime = new QLabel(PanelMain);
    LabelPlayTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ImageVolumeRect = new SkinImage(PanelMain, 0);
    ImageVolume = new SkinImage(PanelMain, 0);
    ImageVolume->SetPicture(LoadSkinPicture(QString::fromLatin1(SkinVolumeKnobName)));
    SetUpPositionBar();

    // The tag selects both the button pictures and the entry in ButtonEntries, so the names
    // assigned below must keep that table's order. ImageZoom0 comes last, with Tag 12, after
    // ImageZoom1 to ImageZoom4 with Tags 8 to 11.
    for (int tag = 1; tag <= ButtonCount; ++tag) {
        auto* button = new SkinImage(PanelMain, tag);
        button->OnMouseDown = [this](SkinImage& image, const QPoint&) { ImageBtnMouseDown(image); };
        button->OnMouseUp = [this](SkinImage& image, const QPoint&) { ImageBtnMouseUp(image); };
        Buttons[static_cast<std::size_t>(tag - 1)] = button;
    }
    ImageComaPre = Buttons[0];
    ImagePlay = Buttons[1];
    ImageComaNext = Buttons[2];
    ImageStop = Buttons[3];
    ImageSpeedDown = Buttons[4];
    ImageSpeedNone = Buttons[5];
    ImageSpeedUp = Buttons[6];
    ImageZoom1 = Buttons[7];
    ImageZoom2 = Buttons[8];
    ImageZoom3 = Buttons[9];
    ImageZoom4 = Buttons[10];
    ImageZoom0 = Buttons[11];

    // The argument is the first entry of the caption's rectangle in a layout record, so entry + 3
    // is its height: for LabelPlay, entry 117, which is 14.
    const auto transportLabel = [this](int entry) {
        auto* label = new QLabel(PanelMain);
        label->setAlignment(Qt::AlignCenter);
        // The height entry of a transport caption is not applied: the design height stays.
        label->resize(label->width(), LayoutTable[0][entry + 3]);
        return label;
    };
    LabelComaPre = transportLabel(layout::LabelComaPre);
    LabelPlay = transportLabel(layout::LabelPlay);
    LabelComaNext = transportLabel(layout::LabelComaNext);
    LabelStop = transportLabel(layout::LabelStop);
    LabelSpeedDown = transportLabel(layout::LabelSpeedDown);
    LabelSpeed = transportLabel(layout::LabelSpeed);
    LabelSpeedUp = transportLabel(layout::LabelSpeedUp);
    LabelZoom = transportLabel(layout::LabelZoom);

    ImageFormTitle = new SkinImage(PanelMain, 0);
    ImageFormTitle->SetPicture(LoadSkinPicture(QString::fromLatin1(SkinTitleName)));
    ImageFormTitle->setGeometry(layout::TitleLeft, layout::TitleTop, layout::TitleWidth,
                                layout::TitleHeight);
    ImageFormTitle->OnMouseDown = [this](SkinImage&, const QPoint& at) {
        ImageFormTitleMouseDown(at);
    };
    ImageFormTitle->OnMouseMove = [this](SkinImage&, const QPoint& at) {
        ImageFormTitleMouseMove(at);
    };
    ImageFormTitle->OnMouseUp = [this](SkinImage&, const QPoint&) { ImageFormTitleMouseUp(); };

    Timer1 = new kestrova::platform::Timer(this);
    Timer1->SetInterval(100);
    Timer1->SetEnabled(false);
    TimerGps = new kestrova::platform::Timer(this);
    TimerGps->SetInterval(100);
    TimerGps->SetEnabled(false);
    TimerGps->SetOnTimer([this] { TimerGpsTimer(); });
    TimerFocus = new kestrova::platform::Timer(this);
    TimerFocus->SetInterval(2500);
    // Unlike the two timers above, this one is enabled from the start; FormClose switches it off.
    TimerFocus->SetEnabled(true);

    // A change of the desktop (resolution, taskbar) is seen as the window's resize.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { FormResize(); });
    }
}

// Second stage, reached only if the first one did not throw. Its own exceptions are caught here
// and do not leave the constructor.
void TMainForm::FormCreate() {
    try {
        SetUpCaptions();
        SelectLayout();
        SaveSettings();
    } catch (...) {
        LogErrorWithBox(kestrova::platform::toAnsi(
            QStringLiteral("アプリ初期化に失敗しました。【ｴﾗｰ番号：2001】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
    }
}

// Shared by the whole process. Passing an empty source brings back the primary screen's area.
void TMainForm::SetWorkAreaSource(WorkAreaSource source) {
    WorkAreaSourceSlot() = std::move(source);
}

// With neither a source nor a screen the result is a null rectangle, so ReadWorkArea stores 0 for
// both sizes.
QRect TMainForm::WorkArea() {
    if (WorkAreaSourceSlot()) return WorkAreaSourceSlot()();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

// An empty pauser brings back the real sleep.
void TMainForm::SetPauser(Pauser pauser) { PauserSlot() = std::move(pauser); }

void TMainForm::ReadWorkArea() {
    const QRect area = WorkArea();
    WorkHeight = area.height();
    WorkWidth = area.width();
}

// ---- Buttons, icons and the title ----

void TMainForm::ImageBtnMouseDown(SkinImage& button) {
    // A disabled button keeps its normal picture when pressed.
    if (!button.isEnabled()) return;
    button.SetPicture(LoadSkinPicture(ButtonPictureName(true, button.Tag())));
}

// There is no enabled test here, unlike on the press, so a button disabled while held down can
// still get its normal picture back.
void TMainForm::ImageBtnMouseUp(SkinImage& button) {
    button.SetPicture(LoadSkinPicture(ButtonPictureName(false, button.Tag())));
}

// Works on a copy of the label's own font, so attributes other than family and size, such as bold,
// are kept.
void TMainForm::SetCaptionFont(QLabel& label, int height, QRgb colour) const {
    QFont font = label.font();
    font.setFamily(kestrova::platform::ProportionalGothicFace);
    font.setPixelSize(std::max(1, height));
    label.setFont(font);
    SetTextColour(label, colour);
}

void TMainForm::ImageIconMouseEnter(SkinImage& icon) {
    if (!icon.isEnabled()) return;
    SetCaptionFont(CaptionOf(LabelIcon, icon), Enlarged(IconFontHeight), Cream);
}

void TMainForm::ImageIconMouseDown(SkinImage& icon) {
    if (!icon.isEnabled()) return;
    SetCaptionFont(CaptionOf(LabelIcon, icon), Enlarged(IconFontHeight), Silver);
}

void TMainForm::ImageIconMouseUp(SkinImage& icon) {
    if (!icon.isEnabled()) return;
    QLabel& label = CaptionOf(LabelIcon, icon);
    // Keeps the caption's present size instead of choosing one: it stays enlarged while the
    // pointer is over the icon, and only the colour returns from Silver to Cream.
    SetCaptionFont(label, label.font().pixelSize(), Cream);
}

// Runs for disabled icons too, so one disabled while the pointer was over it does not stay
// enlarged.
void TMainForm::ImageIconMouseLeave(SkinImage& icon) {
    SetCaptionFont(CaptionOf(LabelIcon, icon), IconFontHeight, Cream);
}

void TMainForm::ImageFormTitleMouseDown(const QPoint& position) {
    TitleDragX = position.x();
    TitleDragY = position.y();
    TitleDragging = true;
}

void TMainForm::ImageFormTitleMouseMove(const QPoint& position) {
    if (!TitleDragging) return;
    // The position is taken as relative to the title image, which moves along with the window, so
    // the grab point stays valid for the whole drag. Grabbed at (40, 10) with the pointer now at
    // (55, 12), the window moves by (15, 2), which brings the pointer back over (40, 10).
    move(x() + position.x() - TitleDragX, y() + position.y() - TitleDragY);
}

void TMainForm::ImageFormTitleMouseUp() { TitleDragging = false; }

// ---- Play-related controls ----

void TMainForm::EnablePlayControls(bool enable) {
    // ImagePassword, ImageTime and ImageFolderSel are left out, so this call does not change their
    // state.
    for (QWidget* control :
         {static_cast<QWidget*>(ImageDel), static_cast<QWidget*>(ImageDL),
          static_cast<QWidget*>(ImageTrack), static_cast<QWidget*>(ImagePrint),
          static_cast<QWidget*>(ImageScreenShot), static_cast<QWidget*>(Image2Screen),
          static_cast<QWidget*>(Image4Screen), static_cast<QWidget*>(ImageFind),
          static_cast<QWidget*>(ImageComaPre), static_cast<QWidget*>(ImagePlay),
          static_cast<QWidget*>(ImageComaNext), static_cast<QWidget*>(ImageStop),
          static_cast<QWidget*>(ImageSpeedDown), static_cast<QWidget*>(ImageSpeedNone),
          static_cast<QWidget*>(ImageSpeedUp), static_cast<QWidget*>(ImageZoom0),
          static_cast<QWidget*>(ImageZoom1), static_cast<QWidget*>(ImageZoom2)}) {
        control->setEnabled(enable);
    }
    // These two need more than enable: while CameraLayout is 1 they are switched off even by a
    // call with true. CameraLayout is read at the time of the call.
    ImageZoom3->setEnabled(enable && CameraLayout != 1);
    ImageZoom4->setEnabled(enable && CameraLayout != 1);
}

void TMainForm::ClearGraphView() {
    // Called from the list's and the player's own sequences, which go on after it.
    kestrova::frame::Guarded("TMainForm::ClearGraphView", [] {
        // GraphControl is null while the graph form does not exist; there is nothing to clear
        // then.
        if (GraphControl != nullptr) GraphControl->ClearGraph();
    });
}

// ---- Closing ----

bool TMainForm::FormClose() {
    // Returns false only when a visible progress window is not given up by the user; the window
    // then stays open with its timers untouched.
    try {
        if (ProgForm != nullptr && ProgForm->isVisible()) {
            // Answer 1 means going on with the close. Without the dialog module the answer counts
            // as 2, so running work is not broken off unasked.
            const int answer = SDDlg != nullptr ? SDDlg->ShowMsg(24) : 2;
            if (answer != 1) return false;
            // The flag is set before events are processed and the pause begins, so that the
            // running work can notice it and stop before its forms are closed.
            ProgForm->StopRequested = true;
            QCoreApplication::processEvents();
            Pause(500);
        }
        // The timers stop before the forms close, so that no tick reaches a form that is already
        // going away.
        if (PlayControl != nullptr) PlayControl->SetSpeedTimerOn(false);
        TimerGps->SetEnabled(false);
        TimerFocus->SetEnabled(false);
        Timer1->SetEnabled(false);
        Pause(100);
        // The second window's pipeline goes before the forms it paints on.
        if (Form1 != nullptr && Form1->isVisible()) Form1->close();
        if (ListControl != nullptr) ListControl->close();
        if (PlayControl != nullptr) PlayControl->close();
        Pause(200);
        // Comes last, once the other forms have been asked to close.
        TerminateApplication();
    } catch (const std::exception& error) {
        // A standard exception skips the steps after it, including TerminateApplication, but the
        // function still returns true and the window closes.
        kestrova::frame::LogErrorLine(error.what());
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        // Ignoring the event makes Qt keep the window open.
        event->ignore();
    }
}
