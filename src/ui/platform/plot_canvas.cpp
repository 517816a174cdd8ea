#include "ui/platform/plot_canvas.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <cmath>

#include "ui/platform/twips.h"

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

QSize PixelSize(double width_twips, double height_twips, double pixels_per_twip) {
  return QSize(std::max(1, static_cast<int>(std::lround(width_twips * pixels_per_twip))),
               std::max(1, static_cast<int>(std::lround(height_twips * pixels_per_twip))));
}

// A painter whose coordinates are twips. Lines are one device pixel wide at
// draw width 1 (cosmetic pens), shapes are not smoothed, text is 宋体 sized
// in points. Vector output names the font family that 宋体 resolves to, for
// readers that do not know the substitution.
class TwipsPainter {
 public:
  TwipsPainter(QPaintDevice* device, double pixels_per_twip, bool vector_output = false)
      : painter_(device), scale_(pixels_per_twip), vector_output_(vector_output) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
    painter_.scale(pixels_per_twip, pixels_per_twip);
    painter_.setBrush(Qt::NoBrush);
  }

  bool IsActive() const { return painter_.isActive(); }
  void SetDrawWidth(int pixels) { draw_width_ = std::max(pixels, 1); }

  void Fill(double width, double height, const QColor& colour) {
    painter_.fillRect(QRectF(0, 0, width, height), colour);
  }

  void Line(double x1, double y1, double x2, double y2, const QColor& colour) {
    if (!Drawable(x1, y1) || !Drawable(x2, y2)) return;
    painter_.setPen(PenOf(colour));
    painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
  }

  void Circle(double x, double y, double radius, const QColor& colour) {
    if (!Drawable(x, y) || !std::isfinite(radius) || radius < 0 || radius > kCoordinateLimit) return;
    painter_.setPen(PenOf(colour));
    if (vector_output_) {
      painter_.drawEllipse(QPointF(x, y), radius, radius);
    } else if (radius * scale_ < 1) {
      // A circle smaller than a pixel is the pixel that holds its centre.
      painter_.drawPoint(
          QPointF((std::floor(x * scale_) + 0.5) / scale_, (std::floor(y * scale_) + 0.5) / scale_));
    } else {
      // Unsmoothed small circles come out round only about a pixel corner.
      const QPointF centre(std::round(x * scale_) / scale_, std::round(y * scale_) / scale_);
      painter_.drawEllipse(centre, radius, radius);
    }
  }

  // Returns the height of the printed line in twips.
  double Text(double x, double y, double points, const QString& text, const QColor& colour) {
    const QFont font = FontOf(points);
    const double height = QFontMetricsF(font).height();
    if (!Drawable(x, y) || text.isEmpty()) return height;
    painter_.setFont(font);
    painter_.setPen(colour);
    painter_.drawText(QRectF(x, y, kCoordinateLimit, kCoordinateLimit),
                      Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    return height;
  }

 private:
  QPen PenOf(const QColor& colour) const {
    QPen pen(colour);
    pen.setCosmetic(true);
    pen.setWidthF(draw_width_ <= 1 ? 0 : draw_width_);
    return pen;
  }

  QFont FontOf(double points) const {
    QFont font(QStringLiteral("宋体"));
    if (vector_output_) font.setFamily(QFontInfo(font).family());
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * kTwipsPerPoint))));
    return font;
  }

  QPainter painter_;
  double scale_;
  bool vector_output_;
  int draw_width_ = 1;
};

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

}  // namespace

PlotCanvas::PlotCanvas(QWidget* parent, double width_twips, double height_twips)
    : QWidget(parent),
      width_twips_(width_twips),
      height_twips_(height_twips),
      image_(PixelSize(width_twips, height_twips, 1 / kTwipsPerPixel), QImage::Format_RGB32),
      back_colour_(ColorFromBgr(kCanvasBackColour)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  image_.fill(back_colour_);
}

void PlotCanvas::SetBackColor(const QColor& colour) {
  back_colour_ = colour;
  Clear();
}

void PlotCanvas::Clear() {
  image_.fill(back_colour_);
  current_ = QPointF(0, 0);
  update();
}

void PlotCanvas::SetDrawWidth(int pixels) { draw_width_ = std::max(pixels, 1); }

void PlotCanvas::SetCurrentPosition(double x, double y) { current_ = QPointF(x, y); }

void PlotCanvas::SetFontSize(double points) {
  if (std::isfinite(points) && points > 0) font_size_ = points;
}

void PlotCanvas::LineTo(double x, double y, const QColor& colour) {
  Line(current_.x(), current_.y(), x, y, colour);
}

void PlotCanvas::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  {
    TwipsPainter p(&image_, 1 / kTwipsPerPixel);
    p.SetDrawWidth(draw_width_);
    p.Line(x1, y1, x2, y2, colour);
  }
  current_ = QPointF(x2, y2);
  update();
}

void PlotCanvas::Circle(double x, double y, double radius, const QColor& colour) {
  {
    TwipsPainter p(&image_, 1 / kTwipsPerPixel);
    p.SetDrawWidth(draw_width_);
    p.Circle(x, y, radius, colour);
  }
  current_ = QPointF(x, y);
  update();
}

void PlotCanvas::Print(const QString& text) {
  double height = 0;
  {
    TwipsPainter p(&image_, 1 / kTwipsPerPixel);
    height = p.Text(current_.x(), current_.y(), font_size_, text, Qt::black);
  }
  current_ = QPointF(0, current_.y() + height);
  update();
}

void PlotCanvas::DrawScene(const PlotScene& scene) {
  back_colour_ = SceneBackground(scene);
  image_.fill(back_colour_);
  {
    TwipsPainter p(&image_, 1 / kTwipsPerPixel);
    p.SetDrawWidth(draw_width_);
    PaintScene(p, scene);
  }
  if (!scene.Items.empty()) {
    const SceneItem& last = scene.Items.back();
    current_ = last.Kind == SceneItemKind::Line ? QPointF(last.X2, last.Y2) : QPointF(last.X1, last.Y1);
  }
  update();
}

QSize PlotCanvas::sizeHint() const { return TwipsToSize(width_twips_, height_twips_); }

void PlotCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, size() != image_.size());
  painter.drawImage(rect(), image_);
}

QImage RenderSceneToImage(const PlotScene& scene, double pixels_per_twip) {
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
  svg.setResolution(96);
  if (!title.isEmpty()) svg.setTitle(title);
  TwipsPainter p(&svg, 1 / kTwipsPerPixel, true);
  if (!p.IsActive()) return false;
  PaintScene(p, scene);
  return true;
}

}  // namespace chengheng
