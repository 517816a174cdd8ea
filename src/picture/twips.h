#pragma once

#include <QColor>
#include <QSize>
#include <cstdint>

namespace chengheng {

// Window geometry is laid out in twips: 1440 twips = 1 inch = 96
// device-independent pixels, so 15 twips make one pixel. Qt scales pixels
// for the screen, so windows keep their proportions at any scale.
int TwipsToPixels(double twips);
QSize TwipsToSize(double width_twips, double height_twips);

// Font points to device-independent pixels (1 pt = 20 twips).
int PointsToPixels(double points);

// A colour value in blue-green-red byte order: 0xC0E0FF is red FF, green E0,
// blue C0.
QColor ColorFromBgr(std::uint32_t bgr);

}  // namespace chengheng
