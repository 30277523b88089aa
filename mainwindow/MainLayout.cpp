// The main window's layout: one of the fixed layouts chosen from the desktop's work area, the
// window placed in it and laid out again when the work area changes.
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainHelpers.h"
#include "mainwindow/MapView.h"
#include "mainwindow/Skin.h"
#include "platform/Codepage.h"
#include "platform/MessageBox.h"
#include "player/VideoView.h"

using namespace kestrova::mainwindow;

std::int32_t LayoutIndex = -1;

namespace kestrova::mainwindow {
namespace {

void setRect(QWidget& widget, const LayoutRect& rect) {
    widget.setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

}  // namespace
}  // namespace kestrova::mainwindow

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
        kestrova::platform::messageBoxPresenter().show(
            QStringLiteral("Error"),
            QStringLiteral("対応解像度未対応です！解像度を大きくしてお願いします。"),
            kestrova::platform::BoxIcon::Error);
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
        LogErrorWithBox(kestrova::platform::toAnsi(
            QStringLiteral("アプリ初期化に失敗しました。【ｴﾗｰ番号：2001】 エラー:") +
            CurrentExceptionMessage()));
        TerminateApplication();
    }
}
