#pragma once

#include <QColor>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/FormReference.h"

class QCheckBox;
class QFrame;
class QLabel;
class TAsfFileInfo;

namespace kestrova::platform {
class LineChartView;
}
namespace kestrova::mainwindow {
class SkinImage;
}

class TGraphControl;
// Null while the form does not exist.
extern TGraphControl* GraphControl;

// The speed and G graph: the loaded recording's speed (left axis, km/h) and its three G-values
// (right axis) over the recording's time, with a position cursor, a speed read-out, switches
// for the curves and buttons for the time window and the G range. Docks itself into the main
// window's graph panel.
class TGraphControl : public QWidget {
    Q_OBJECT
public:
    // Series by position.
    static constexpr int SeriesSpeed = 2;
    static constexpr int SeriesGX = 3;
    static constexpr int SeriesGY = 4;
    static constexpr int SeriesGZ = 5;
    static constexpr int SeriesCursor = 6;
    static constexpr QRgb clLime = 0xFF00FF00;
    static constexpr QRgb clAqua = 0xFF00FFFF;
    static constexpr QRgb clYellow = 0xFFFFFF00;
    static constexpr QRgb clRed = 0xFFFF0000;
    static constexpr QRgb clWhite = 0xFFFFFFFF;
    static constexpr QRgb clSilver = 0xFFC0C0C0;
    static constexpr QRgb clBlack = 0xFF000000;

    explicit TGraphControl(QWidget* owner = nullptr);
    ~TGraphControl() override;
    TGraphControl(const TGraphControl&) = delete;
    TGraphControl& operator=(const TGraphControl&) = delete;

    void FormCreate();
    void ResizeControls();
    void InitGraph();
    void AddLineSeries(QRgb colour, int penWidth, bool rightAxis);
    void ClearGraph();
    void SetGraphData(TAsfFileInfo* info);
    void SetPos(std::int32_t ms);
    // An 8-bit (CP932) text.
    void SetSpeed(const std::string& text);

    void ChkBoxSpeedClick();
    void ChkBoxGXClick();
    void ChkBoxGYClick();
    void ChkBoxGZClick();
    void BitBtnXSmallClick();
    void BitBtnXBigClick();
    void ImageXNoneClick();
    void BitBtnYBigClick();
    void BitBtnYSmallClick();
    void ImageYNoneClick();
    void ImageBtnMouseDown(kestrova::mainwindow::SkinImage& sender);
    void ImageBtnMouseUp(kestrova::mainwindow::SkinImage& sender);

    std::int32_t m_nXLevel = 3;
    QRgb m_clSpeed = clLime;
    QRgb m_clGap = clBlack;
    QRgb m_clGX = clAqua;
    QRgb m_clGY = clYellow;
    QRgb m_clGZ = clRed;
    std::int32_t m_nPosMs = 0;
    float m_fMaxSpeed = 125.0F;

    // Controls (owned by Qt parents).
    QFrame* PanelForm = nullptr;
    kestrova::mainwindow::SkinImage* ImageFormBack = nullptr;
    QWidget* ImageXZoom = nullptr;
    kestrova::mainwindow::SkinImage* ImageXSmall = nullptr;
    kestrova::mainwindow::SkinImage* ImageXNone = nullptr;
    kestrova::mainwindow::SkinImage* ImageXBig = nullptr;
    kestrova::platform::LineChartView* ChartSD = nullptr;
    QFrame* PanelRight = nullptr;
    QWidget* ImageYZoom = nullptr;
    QLabel* IdxSpeedVal = nullptr;
    QLabel* Label1 = nullptr;
    kestrova::mainwindow::SkinImage* ImageYBig = nullptr;
    kestrova::mainwindow::SkinImage* ImageYNone = nullptr;
    kestrova::mainwindow::SkinImage* ImageYSmall = nullptr;
    QLabel* IdxLabelSpeed = nullptr;
    QLabel* IdxLabelGZ = nullptr;
    QLabel* IdxLabelGY = nullptr;
    QLabel* IdxLabelGX = nullptr;
    QCheckBox* ChkBoxSpeed = nullptr;
    QCheckBox* ChkBoxGZ = nullptr;
    QCheckBox* ChkBoxGY = nullptr;
    QCheckBox* ChkBoxGX = nullptr;

private:
    void BuildControls();
    void BuildChart();
    kestrova::mainwindow::SkinImage* ImageButton(QWidget* parent, int tag,
                                                 void (TGraphControl::*click)());
    void SetTimeWindow(std::int32_t startMs);
    void SetSeriesActive(int position, const QCheckBox& box);

    const kestrova::platform::FormReference<TGraphControl> reference_{GraphControl, this};
};
