#pragma once

#include <QStringList>

// The names of the skin pictures the program carries (resources ":/skin/NAME.jpg"), sorted.
QStringList SkinPictureNames();
