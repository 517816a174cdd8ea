/*
 * Converts twips and points to device-independent pixels by rounding to the nearest pixel (1440
 * twips give 96, 12 points give 16), and unpacks blue-green-red colour values, which keep red in
 * the low byte.
 */
#include "picture/twips.h"

#include <cmath>

namespace chengheng {

int TwipsToPixels(double twips) { return static_cast<int>(std::lround(twips / 15.0)); }

QSize TwipsToSize(double width_twips, double height_twips) {
  return QSize(TwipsToPixels(width_twips), TwipsToPixels(height_twips));
}

int PointsToPixels(double points) { return TwipsToPixels(points * 20.0); }

QColor ColorFromBgr(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

}  // namespace chengheng
