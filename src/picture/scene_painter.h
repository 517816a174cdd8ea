#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSize>
#include <QString>

#include "graph/plot_scene.h"

class QPaintDevice;

namespace chengheng {

// Maps the font 宋体 the windows and pictures ask for to an installed CJK
// serif font (needs a Qt application object).
void SubstituteSongFont();

// The device size of a canvas of the given twips at pixels_per_twip, at
// least one pixel each way.
QSize PixelSize(double width_twips, double height_twips, double pixels_per_twip);

// A painter whose coordinates are twips. Lines are one device pixel wide at
// draw width 1 (cosmetic pens), shapes are not smoothed, text is 宋体 sized
// in points. Vector output names the font family that 宋体 resolves to, for
// readers that do not know the substitution. Figures that are not finite
// or lie far outside any canvas are not drawn.
class TwipsPainter {
 public:
  TwipsPainter(QPaintDevice* device, double pixels_per_twip, bool vector_output = false);

  bool IsActive() const { return painter_.isActive(); }
  void SetDrawWidth(int pixels) { draw_width_ = std::max(pixels, 1); }

  void Fill(double width, double height, const QColor& colour);
  void Line(double x1, double y1, double x2, double y2, const QColor& colour);
  void Circle(double x, double y, double radius, const QColor& colour);
  // Prints with the top-left corner at (x, y); returns the height of the
  // printed line in twips.
  double Text(double x, double y, double points, const QString& text, const QColor& colour);

 private:
  QPen PenOf(const QColor& colour) const;
  QFont FontOf(double points) const;

  QPainter painter_;
  double scale_;
  bool vector_output_;
  int draw_width_ = 1;
};

// Draws every item of the scene in order.
void PaintScene(TwipsPainter& painter, const PlotScene& scene);

// The colour of the scene's background item (the canvas colour when it has
// none).
QColor SceneBackground(const PlotScene& scene);

// The scene as a picture of pixels_per_twip (1/15: 800 x 600 pixels for the
// 12000 x 9000 canvas), drawn without any display.
QImage RenderSceneToImage(const PlotScene& scene, double pixels_per_twip = 1.0 / 15);

// The scene written as a PNG or an SVG file of the same size; false when the
// file cannot be written.
bool SaveSceneAsPng(const PlotScene& scene, const QString& path);
bool SaveSceneAsSvg(const PlotScene& scene, const QString& path, const QString& title = QString());

}  // namespace chengheng
