/*
 * Draws a PlotScene, whose coordinates are twips, onto a Qt paint device, either a raster image or
 * an SVG file. TwipsPainter scales its QPainter so that callers pass twips, and it skips figures
 * that are not finite or lie beyond kCoordinateLimit. It sizes pens in device pixels and fonts in
 * points. PaintScene dispatches the scene's items in order, and the image and SVG functions size
 * their device from the canvas before painting.
 */
#include "picture/scene_painter.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "picture/twips.h"

namespace chengheng {
namespace {

constexpr double kTwipsPerPixel = 15;
constexpr double kTwipsPerPoint = 20;
// Figures beyond this lie far outside any canvas; the raster engine is not
// asked to draw them.
constexpr double kCoordinateLimit = 1e7;

bool Drawable(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && std::abs(x) < kCoordinateLimit &&
         std::abs(y) < kCoordinateLimit;
}

}  // namespace

void SubstituteSongFont() {
  QFont::insertSubstitutions(QStringLiteral("宋体"),
                             {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN"),
                              QStringLiteral("Noto Sans CJK SC")});
}

// Rounds to the nearest pixel, so the 12000 x 9000 twips canvas at 1/15 gives 800 x 600. A zero or
// tiny canvas still gives 1 x 1.
QSize PixelSize(double width_twips, double height_twips, double pixels_per_twip) {
  return QSize(std::max(1, static_cast<int>(std::lround(width_twips * pixels_per_twip))),
               std::max(1, static_cast<int>(std::lround(height_twips * pixels_per_twip))));
}

TwipsPainter::TwipsPainter(QPaintDevice* device, double pixels_per_twip, bool vector_output)
    : painter_(device), scale_(pixels_per_twip), vector_output_(vector_output) {
  painter_.setRenderHint(QPainter::Antialiasing, false);
  painter_.setRenderHint(QPainter::TextAntialiasing, true);
  // From here on every coordinate is in twips: at 1/15, x = 1500 lands on device pixel 100.
  painter_.scale(pixels_per_twip, pixels_per_twip);
  painter_.setBrush(Qt::NoBrush);
}

void TwipsPainter::Fill(double width, double height, const QColor& colour) {
  painter_.fillRect(QRectF(0, 0, width, height), colour);
}

void TwipsPainter::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  if (!Drawable(x1, y1) || !Drawable(x2, y2)) return;
  painter_.setPen(PenOf(colour));
  painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
}

void TwipsPainter::Circle(double x, double y, double radius, const QColor& colour) {
  if (!Drawable(x, y) || !std::isfinite(radius) || radius < 0 || radius > kCoordinateLimit) return;
  painter_.setPen(PenOf(colour));
  // Raster output snaps circles to the pixel grid. At scale 1/15, x = 100 twips is device 6.67, so
  // a sub-pixel circle is drawn at (6 + 0.5) x 15 = 97.5 twips, the middle of pixel 6.
  if (vector_output_) {
    painter_.drawEllipse(QPointF(x, y), radius, radius);
  } else if (radius * scale_ < 1) {
    // A circle smaller than a pixel is the pixel that holds its centre.
    painter_.drawPoint(QPointF((std::floor(x * scale_) + 0.5) / scale_, (std::floor(y * scale_) + 0.5) / scale_));
  } else {
    // Unsmoothed small circles come out round only about a pixel corner.
    const QPointF centre(std::round(x * scale_) / scale_, std::round(y * scale_) / scale_);
    painter_.drawEllipse(centre, radius, radius);
  }
}

double TwipsPainter::Text(double x, double y, double points, const QString& text, const QColor& colour) {
  const QFont font = FontOf(points);
  const double height = QFontMetricsF(font).height();
  // The line height is returned even when nothing is drawn, so callers can still step past empty
  // or unplaceable text.
  if (!Drawable(x, y) || text.isEmpty()) return height;
  painter_.setFont(font);
  painter_.setPen(colour);
  // The rectangle only anchors the top-left corner; its size and TextDontClip keep long text from
  // being wrapped or cut.
  painter_.drawText(QRectF(x, y, kCoordinateLimit, kCoordinateLimit), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                    text);
  return height;
}

QPen TwipsPainter::PenOf(const QColor& colour) const {
  QPen pen(colour);
  pen.setCosmetic(true);
  // A cosmetic pen of width 0 is Qt's one-device-pixel line whatever the twips scale; wider draw
  // widths are device pixels too.
  pen.setWidthF(draw_width_ <= 1 ? 0 : draw_width_);
  return pen;
}

QFont TwipsPainter::FontOf(double points) const {
  QFont font(QStringLiteral("宋体"));
  if (vector_output_) font.setFamily(QFontInfo(font).family());
  // The painter's units are twips, so the pixel size is given in twips: 10.5 points gives 210,
  // which is 14 device pixels at 1/15.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kTwipsPerPoint))));
  return font;
}

void PaintScene(TwipsPainter& p, const PlotScene& scene) {
  for (const SceneItem& item : scene.Items) {
    switch (item.Kind) {
      case SceneItemKind::Background:
        p.Fill(scene.CanvasWidth, scene.CanvasHeight, ColorFromBgr(item.Colour));
        break;
      case SceneItemKind::Line:
        p.Line(item.X1, item.Y1, item.X2, item.Y2, ColorFromBgr(item.Colour));
        break;
      case SceneItemKind::Circle:
        p.Circle(item.X1, item.Y1, item.Radius, ColorFromBgr(item.Colour));
        break;
      case SceneItemKind::Text:
        p.Text(item.X1, item.Y1, item.FontSize, QString::fromStdString(item.Text), ColorFromBgr(item.Colour));
        break;
    }
  }
}

QColor SceneBackground(const PlotScene& scene) {
  for (const SceneItem& item : scene.Items) {
    if (item.Kind == SceneItemKind::Background) return ColorFromBgr(item.Colour);
  }
  return ColorFromBgr(kCanvasBackColour);
}

QImage RenderSceneToImage(const PlotScene& scene, double pixels_per_twip) {
  // Filling first gives a scene with no background item the canvas colour.
  QImage image(PixelSize(scene.CanvasWidth, scene.CanvasHeight, pixels_per_twip), QImage::Format_RGB32);
  image.fill(SceneBackground(scene));
  TwipsPainter p(&image, pixels_per_twip);
  PaintScene(p, scene);
  return image;
}

bool SaveSceneAsPng(const PlotScene& scene, const QString& path) {
  return RenderSceneToImage(scene).save(path, "PNG");
}

bool SaveSceneAsSvg(const PlotScene& scene, const QString& path, const QString& title) {
  const QSize size = PixelSize(scene.CanvasWidth, scene.CanvasHeight, 1 / kTwipsPerPixel);
  QSvgGenerator svg;
  svg.setFileName(path);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  // The size, view box and 96 dpi together make one SVG unit match one pixel of the PNG of the
  // same scene.
  svg.setResolution(96);
  if (!title.isEmpty()) svg.setTitle(title);
  TwipsPainter p(&svg, 1 / kTwipsPerPixel, true);
  // The painter is inactive when the generator could not open the file, and that is reported as
  // false.
  if (!p.IsActive()) return false;
  PaintScene(p, scene);
  return true;
}

}  // namespace chengheng
