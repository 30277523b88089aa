#include "mainwindow/Main.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <chrono>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "frame/Password.h"
#include "frame/ProgBar.h"
#include "frame/Version.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/MapView.h"
#include "mainwindow/Skin.h"
#include "platform/Application.h"
#include "platform/ClickActivation.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/Fonts.h"
#include "platform/IniFile.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"

namespace platform = kestrova::platform;

TMainForm* MainForm = nullptr;
std::int32_t LayoutIndex = -1;

namespace {

constexpr const char* SystemSection = "SYSTEM";
constexpr const char* VersionSection = "VIEWER_VER";

QString SettingsPath() { return AppPath + QStringLiteral("/Icon/view"); }

void TerminateApplication() {
    if (auto* application = platform::Application::instance()) application->Terminate();
}

// An error line that is also shown in an "Error" box.
void LogErrorWithBox(const std::string& text) {
    if (MyLogModule != nullptr) {
        MyLogModule->LogWithBox(text, 3);
    } else {
        platform::messageBoxPresenter().show(QStringLiteral("Error"), platform::fromAnsi(text),
                                             platform::BoxIcon::Error);
    }
}

QString CurrentExceptionMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return platform::fromAnsi(error.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void setRect(QWidget& widget, const LayoutRect& rect) {
    widget.setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

// The class library's font height: a positive value is the cell height in pixels.
QFont WindowFace(int height, bool bold) {
    QFont font = platform::FormFont(platform::ProportionalGothicFace, std::max(1, height));
    font.setBold(bold);
    return font;
}

void SetTextColour(QWidget& widget, QRgb colour) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
    palette.setColor(QPalette::Text, QColor::fromRgb(colour));
    widget.setPalette(palette);
}

TMainForm::WorkAreaSource& WorkAreaSourceSlot() {
    static TMainForm::WorkAreaSource source;
    return source;
}

TMainForm::Pauser& PauserSlot() {
    static TMainForm::Pauser pauser;
    return pauser;
}

void Pause(int milliseconds) {
    if (PauserSlot()) {
        PauserSlot()(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

QString ButtonPictureName(bool pressed, int tag) {
    return (pressed ? QStringLiteral("BTN_B_") : QStringLiteral("BTN_A_")) + QString::number(tag);
}

}  // namespace

// ---- TMainForm ----

TMainForm::TMainForm(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                         Qt::WindowCloseButtonHint) {
    LogDebugLine("TMainForm::TMainForm() START");
    try {
        BuildControls();
        WireControls();
        TrackPxPerUnit = 1e-13;
        TrackDragging = VolumeDragging = HadKillFocus = false;
        ReadWorkArea();
        // Activation by a click is told from the mouse presses the recorder sees; a focus that
        // went to another program is a focus loss.
        platform::ClickActivation::instance();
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
        LogErrorWithBox(platform::toAnsi(
            QStringLiteral("ビューワ初期化に失敗しました。【ｴﾗｰ番号：2002】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
        return;
    }
    FormCreate();
}

TMainForm::~TMainForm() { LogDebugLine("TMainForm::~TMainForm() END"); }

void TMainForm::BuildControls() {
    setAttribute(Qt::WA_AlwaysShowToolTips);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);
    setFont(WindowFace(12, true));
    SetTextColour(*this, 0xFFFFFFFF);

    PanelMain = new QFrame(this);
    ImageBase = new SkinImage(PanelMain, 0);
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

    for (int k = 0; k < IconCount; ++k) {
        auto* icon = new SkinImage(PanelMain, k + 1);
        icon->OnMouseEnter = [this](SkinImage& image) { ImageIconMouseEnter(image); };
        icon->OnMouseDown = [this](SkinImage& image, const QPoint&) { ImageIconMouseDown(image); };
        icon->OnMouseUp = [this](SkinImage& image, const QPoint&) { ImageIconMouseUp(image); };
        icon->OnMouseLeave = [this](SkinImage& image) { ImageIconMouseLeave(image); };
        Icons[static_cast<std::size_t>(k)] = icon;
    }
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

    Timer1 = new platform::Timer(this);
    Timer1->SetInterval(100);
    Timer1->SetEnabled(false);
    TimerGps = new platform::Timer(this);
    TimerGps->SetInterval(100);
    TimerGps->SetEnabled(false);
    TimerGps->SetOnTimer([this] { TimerGpsTimer(); });
    TimerFocus = new platform::Timer(this);
    TimerFocus->SetInterval(2500);
    TimerFocus->SetEnabled(true);

    // A change of the desktop (resolution, taskbar) is seen as the window's resize.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this] { FormResize(); });
    }
}

void TMainForm::FormCreate() {
    try {
        SetUpCaptions();
        SelectLayout();
        SaveSettings();
    } catch (...) {
        LogErrorWithBox(platform::toAnsi(
            QStringLiteral("アプリ初期化に失敗しました。【ｴﾗｰ番号：2001】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
    }
}

void TMainForm::SetWorkAreaSource(WorkAreaSource source) {
    WorkAreaSourceSlot() = std::move(source);
}

QRect TMainForm::WorkArea() {
    if (WorkAreaSourceSlot()) return WorkAreaSourceSlot()();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->availableGeometry();
    return {};
}

void TMainForm::SetPauser(Pauser pauser) { PauserSlot() = std::move(pauser); }

void TMainForm::ReadWorkArea() {
    const QRect area = WorkArea();
    WorkHeight = area.height();
    WorkWidth = area.width();
}

// ---- Layout ----

void TMainForm::SelectLayout() {
    LayoutIndex = -1;
    int chosen = -1;
    for (int n = 0; n < layout::LayoutCount; ++n) {
        const LayoutRecord& record = LayoutTable[static_cast<std::size_t>(n)];
        if (record[layout::ClientHeight] + 25 <= WorkHeight &&
            record[layout::ClientWidth] + 10 <= WorkWidth) {
            chosen = n;
            break;
        }
    }
    if (chosen < 0) {
        platform::messageBoxPresenter().show(
            QStringLiteral("Error"),
            QStringLiteral("対応解像度未対応です！解像度を大きくしてお願いします。"),
            platform::BoxIcon::Error);
        TerminateApplication();
        return;
    }
    LayoutIndex = chosen;
    ApplyLayout(LayoutTable[static_cast<std::size_t>(chosen)]);
    ImageBase->SetPicture(LoadSkinPicture(QStringLiteral("JPG_BASE") + QString::number(chosen)));

    PlaceWindow();
}

void TMainForm::PlaceWindow() {
    // The whole window, frame included: before the window is shown the window system knows no
    // frame yet, so the placement is made again once the frame is there (moveEvent).
    const QSize frame = frameGeometry().size();
    placedFrameSize_ = frame;
    const int left = (WorkWidth - frame.width()) / 2;
    const int top = WorkHeight > frame.height() ? 0 : (WorkHeight - frame.height()) / 2;
    move(left, top);
}

void TMainForm::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The frame arrived after the placement (the window manager reparents the shown window).
    if (isVisible() && LayoutIndex >= 0 && !TitleDragging &&
        frameGeometry().size() != placedFrameSize_)
        PlaceWindow();
}

void TMainForm::ApplyLayout(const LayoutRecord& r) {
    const auto& fonts = LayoutFontTable[static_cast<std::size_t>(LayoutIndex)];
    setFont(WindowFace(fonts[1], fonts[2] == 1));

    setFixedSize(r[layout::ClientWidth], r[layout::ClientHeight]);
    PanelMain->setGeometry(0, 0, r[layout::ClientWidth], r[layout::ClientHeight]);
    ImageBase->setGeometry(PanelMain->rect());

    const auto place = [&r](QWidget* widget, int entry) {
        setRect(*widget, LayoutRectAt(r, entry));
    };
    // A caption row places Left, Top and Width; the label keeps its height.
    const auto placeCaption = [&r](QWidget* widget, int entry) {
        widget->setGeometry(r[entry], r[entry + 1], r[entry + 2], widget->height());
    };
    place(PanelVideo, layout::PanelVideo);
    place(PanelMap, layout::PanelMap);
    place(PanelList, layout::PanelList);
    place(PanelGraph, layout::PanelGraph);
    for (int k = 0; k < IconCount; ++k)
        place(Icons[static_cast<std::size_t>(k)], layout::IconCells + 4 * k);
    place(EditPath, layout::EditPath);
    place(LabelPlayTime, layout::LabelPlayTime);
    for (int k = 0; k < ButtonCount; ++k) {
        place(Buttons[static_cast<std::size_t>(k)],
              layout::ButtonEntries[static_cast<std::size_t>(k)]);
    }
    placeCaption(LabelComaPre, layout::LabelComaPre);
    placeCaption(LabelPlay, layout::LabelPlay);
    placeCaption(LabelComaNext, layout::LabelComaNext);
    placeCaption(LabelStop, layout::LabelStop);
    placeCaption(LabelSpeedDown, layout::LabelSpeedDown);
    placeCaption(LabelSpeed, layout::LabelSpeed);
    placeCaption(LabelSpeedUp, layout::LabelSpeedUp);
    placeCaption(LabelZoom, layout::LabelZoom);
    FitPlayCaption();

    // Position bar and its knob.
    const int barLeft = r[layout::ImageTrackRect];
    const int barTop = r[layout::ImageTrackRect + 1];
    const int barWidth = r[layout::ImageTrackRect + 2];
    const int knobHeight = r[layout::ImageTrackRect + 3];
    const int knobWidth = r[layout::ImageTrack + 2];
    ImageTrack->setGeometry(barLeft, barTop, knobWidth, knobHeight);
    ImageTrackRect->setGeometry(barLeft, barTop, barWidth, TrackBarHeight(knobHeight));
    TrackMinX = barLeft;
    TrackMaxX = barWidth + barLeft - knobWidth;

    // Volume area and its knob.
    place(ImageVolumeRect, layout::ImageVolumeRect);
    const LayoutRect volume = LayoutRectAt(r, layout::ImageVolumeRect);
    const int volumeKnobWidth = r[layout::ImageVolume + 2];
    ImageVolume->setGeometry(volume.Left, volume.Top, volumeKnobWidth, r[layout::ImageVolume + 3]);
    VolumeMinX = volume.Left;
    VolumeMaxX = VolumeMinX + volume.Width - volumeKnobWidth;

    // Icon captions: the right part of each cell, clear of the icon artwork.
    IconFontHeight = fonts[0];
    for (int k = 0; k < IconCount; ++k) {
        const LayoutRect cell = LayoutRectAt(r, layout::IconCells + 4 * k);
        const double offset = 0.3893 * cell.Width - (k == 1 ? 1.0 : 0.0);
        const int left = static_cast<int>(std::trunc(offset));
        QLabel& label = *LabelIcon[static_cast<std::size_t>(k)];
        QFont font = label.font();
        font.setBold(fonts[2] == 1);
        label.setFont(font);
        SetCaptionFont(label, IconFontHeight, label.palette().color(QPalette::WindowText).rgba());
        label.setGeometry(left, cell.Top, cell.Width - left, cell.Height);
    }

    // Controls laid over the background in their order: icons, then their captions, title last.
    for (QLabel* label : LabelIcon) label->raise();
    ImageFormTitle->raise();
}

void TMainForm::FitPlayCaption() {
    // "再生/一時停止" is wider than its button's pitch: it takes the largest font, up to the
    // window's, whose text fits between the two neighbouring buttons.
    const int room = ImageComaNext->x() - (ImageComaPre->x() + ImageComaPre->width());
    QFont font = this->font();
    while (font.pixelSize() > 1 && QFontMetrics(font).horizontalAdvance(LabelPlay->text()) > room) {
        font.setPixelSize(font.pixelSize() - 1);
    }
    LabelPlay->setFont(font);
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize() {
    try {
        const QRect area = WorkArea();
        const int h = area.height();
        const int w = area.width();
        if (h == WorkHeight || w == WorkWidth) return;
        WorkHeight = h;
        WorkWidth = w;
        SelectLayout();
        // The docked forms fit their panels again.
        if (GraphControl != nullptr) GraphControl->ResizeControls();
        if (PlayControl != nullptr) PlayControl->ResizeView();
        if (MapControl != nullptr) MapControl->FitToPanel();
        if (ListControl != nullptr) ListControl->AdjustLayout();
    } catch (...) {
        LogErrorWithBox(platform::toAnsi(
            QStringLiteral("アプリ初期化に失敗しました。【ｴﾗｰ番号：2001】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
    }
}

// ---- Buttons, icons and the title ----

void TMainForm::ImageBtnMouseDown(SkinImage& button) {
    if (!button.isEnabled()) return;
    button.SetPicture(LoadSkinPicture(ButtonPictureName(true, button.Tag())));
}

void TMainForm::ImageBtnMouseUp(SkinImage& button) {
    button.SetPicture(LoadSkinPicture(ButtonPictureName(false, button.Tag())));
}

void TMainForm::SetCaptionFont(QLabel& label, int height, QRgb colour) const {
    QFont font = label.font();
    font.setFamily(platform::ProportionalGothicFace);
    font.setPixelSize(std::max(1, height));
    label.setFont(font);
    SetTextColour(label, colour);
}

namespace {
QLabel& CaptionOf(const std::array<QLabel*, TMainForm::IconCount>& labels, const SkinImage& icon) {
    return *labels.at(static_cast<std::size_t>(icon.Tag() - 1));
}
int Enlarged(int height) { return static_cast<int>(std::trunc(height * 1.15)); }
}  // namespace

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
    SetCaptionFont(label, label.font().pixelSize(), Cream);
}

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
    move(x() + position.x() - TitleDragX, y() + position.y() - TitleDragY);
}

void TMainForm::ImageFormTitleMouseUp() { TitleDragging = false; }

// ---- Play-related controls ----

void TMainForm::EnablePlayControls(bool enable) {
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
    ImageZoom3->setEnabled(enable && CameraLayout != 1);
    ImageZoom4->setEnabled(enable && CameraLayout != 1);
}

void TMainForm::ClearGraphView() {
    // Called from the list's and the player's own sequences, which go on after it.
    Guarded("TMainForm::ClearGraphView", [] {
        if (GraphControl != nullptr) GraphControl->ClearGraph();
    });
}

// ---- Settings file ----

void TMainForm::LoadSettings() {
    try {
        const platform::IniFile settings(SettingsPath());
        const std::int32_t screen = settings.readInteger(SystemSection, "screen", 4);
        LabelIcon[1]->setText(screen == 2 ? QStringLiteral("４画面表示")
                                          : QStringLiteral("２画面表示"));
        CameraLayout = screen == 2 ? 1 : 2;
        AccessPassword = ReadStoredPassword(settings);
    } catch (const std::exception& error) {
        LogErrorLine(error.what());
    }
}

bool TMainForm::SaveSettings() {
    try {
        if (!QDir(AppPath + QStringLiteral("/Icon")).exists()) return false;
        platform::IniFile settings(SettingsPath());
        if (!WriteStoredPassword(settings, AccessPassword)) {
            throw kestrova::platform::Exception("cannot write " + platform::toAnsi(SettingsPath()));
        }
        if (!settings.writeInteger(SystemSection, "screen", CameraLayout == 1 ? 2 : 4) ||
            !settings.writeString(VersionSection, "version", VersionString)) {
            throw kestrova::platform::Exception("cannot write " + platform::toAnsi(SettingsPath()));
        }
        return true;
    } catch (const std::exception& error) {
        LogErrorLine(error.what());
        return false;
    }
}

void TMainForm::SetUpCaptions() {
    SetTextColour(*this, Cream);
    LabelComaPre->setText(QStringLiteral("コマ戻し"));
    LabelPlay->setText(QStringLiteral("再生/一時停止"));
    LabelComaNext->setText(QStringLiteral("コマ送り"));
    LabelStop->setText(QStringLiteral("停止"));
    LabelSpeedDown->setText(QStringLiteral("スロー再生"));
    LabelSpeed->setText(QStringLiteral("×1"));
    LabelSpeedUp->setText(QStringLiteral("スピード再生"));
    LabelZoom->setText(QStringLiteral("画面拡大"));
    std::int32_t screen = 4;
    try {
        const platform::IniFile settings(SettingsPath());
        screen = settings.readInteger(SystemSection, "screen", 4);
    } catch (const std::exception& error) {
        LogErrorLine(error.what());
    }
    const std::array<QString, IconCount> captions = {
        QStringLiteral("帳票出力"),
        screen == 2 ? QStringLiteral("４画面表示") : QStringLiteral("２画面表示"),
        QStringLiteral("パスワード\n設定"),
        QStringLiteral("静止画\n保存"),
        QStringLiteral("印 刷"),
        QStringLiteral("ビューア\n設定"),
        QStringLiteral("検 索"),
        QStringLiteral("ファイルを\nコピー"),
        QStringLiteral("ファイルを\n削除"),
        QStringLiteral("ファイルを\n開く")};
    for (int k = 0; k < IconCount; ++k) {
        QLabel& label = *LabelIcon[static_cast<std::size_t>(k)];
        label.setText(captions[static_cast<std::size_t>(k)]);
        SetTextColour(label, Cream);
    }
    for (SkinImage* button : Buttons) {
        button->SetPicture(LoadSkinPicture(ButtonPictureName(false, button->Tag())));
    }
    setWindowTitle(QStringLiteral("Kestrova  "));
}

// ---- Closing ----

bool TMainForm::FormClose() {
    try {
        if (ProgForm != nullptr && ProgForm->isVisible()) {
            const int answer = SDDlg != nullptr ? SDDlg->ShowMsg(24) : 2;
            if (answer != 1) return false;
            ProgForm->StopRequested = true;
            QCoreApplication::processEvents();
            Pause(500);
        }
        if (PlayControl != nullptr) PlayControl->TimerSpeed.SetEnabled(false);
        TimerGps->SetEnabled(false);
        TimerFocus->SetEnabled(false);
        Timer1->SetEnabled(false);
        Pause(100);
        // The second window's pipeline goes before the forms it paints on.
        if (Form1 != nullptr && Form1->isVisible()) Form1->close();
        if (ListControl != nullptr) ListControl->close();
        if (PlayControl != nullptr) PlayControl->close();
        Pause(200);
        TerminateApplication();
    } catch (const std::exception& error) {
        LogErrorLine(error.what());
    }
    return true;
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (FormClose()) {
        event->accept();
    } else {
        event->ignore();
    }
}
