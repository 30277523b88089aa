#pragma once

#include <QImage>
#include <QString>
#include <functional>

// The skin pictures of the main window, by resource name: "JPG_BASE0" .. "JPG_BASE3" (the
// backgrounds of the four layouts), "BTN_A_1" .. "BTN_A_12" and "BTN_B_1" .. "BTN_B_12" (the
// image buttons normal and pressed, by Tag), "GF_BTN_A_1" .. "GF_BTN_A_6" and "GF_BTN_B_1" ..
// "GF_BTN_B_6" (the graph view's buttons), and the pictures of the title, the position bar and
// the two knobs. They are embedded in the program as JPEG resources ":/skin/" + name + ".jpg".

namespace kestrova::mainwindow {

// The names of the pictures the window's design carries besides the Tag-numbered ones.
inline constexpr const char* SkinTitleName = "JPG_TITLE";
inline constexpr const char* SkinTrackBarName = "JPG_TRACKBAR";
inline constexpr const char* SkinTrackKnobName = "JPG_TRACKKNOB";
inline constexpr const char* SkinVolumeKnobName = "JPG_VOLUMEKNOB";

// Decodes the named picture afresh. Throws kestrova::platform::Exception ("Resource NAME not
// found") when the program carries no picture of that name or it does not decode.
QImage LoadSkinPicture(const QString& name);

// Where LoadSkinPicture takes its pictures from; it returns a null image for a missing name.
// Null restores the embedded resources (tests replace them).
using SkinPictureSource = std::function<QImage(const QString& name)>;
void SetSkinPictureSource(SkinPictureSource source);

}  // namespace kestrova::mainwindow
