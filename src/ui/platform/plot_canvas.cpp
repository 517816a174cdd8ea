/*
 * A widget that keeps a QImage sized from its twip dimensions. Each drawing call opens a
 * TwipsPainter on the image, draws, moves the current position and schedules a repaint. paintEvent
 * then stretches the image over the widget. The current position follows the last drawing, which
 * LineTo and Print rely on.
 */
#include "ui/platform/plot_canvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "picture/scene_painter.h"
#include "picture/twips.h"

namespace chengheng {
namespace {

// 1500 twips become 100 pixels; each painter scales by 1/15.
constexpr double kTwipsPerPixel = 15;

}  // namespace

PlotCanvas::PlotCanvas(QWidget* parent, double width_twips, double height_twips)
    : QWidget(parent),
      width_twips_(width_twips),
      height_twips_(height_twips),
      image_(PixelSize(width_twips, height_twips, 1 / kTwipsPerPixel), QImage::Format_RGB32),
      back_colour_(ColorFromBgr(kCanvasBackColour)) {
  // The image covers the whole widget, so Qt need not clear the background before paintEvent.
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

// Widths below 1 become 1.
void PlotCanvas::SetDrawWidth(int pixels) { draw_width_ = std::max(pixels, 1); }

void PlotCanvas::SetCurrentPosition(double x, double y) { current_ = QPointF(x, y); }

void PlotCanvas::SetFontSize(double points) {
  // A size that is not finite or not positive is ignored, and the last one stays.
  if (std::isfinite(points) && points > 0) font_size_ = points;
}

void PlotCanvas::LineTo(double x, double y, const QColor& colour) {
  Line(current_.x(), current_.y(), x, y, colour);
}

void PlotCanvas::Line(double x1, double y1, double x2, double y2, const QColor& colour) {
  {
    // The painter lives in its own scope, so it has finished with the image before the widget
    // paints it.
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
  // Text returns the height it used; the next Print starts at x 0, that much lower.
  current_ = QPointF(0, current_.y() + height);
  update();
}

void PlotCanvas::DrawScene(const PlotScene& scene) {
  // The scene's background becomes the canvas colour, so a later Clear keeps it.
  back_colour_ = SceneBackground(scene);
  image_.fill(back_colour_);
  {
    TwipsPainter p(&image_, 1 / kTwipsPerPixel);
    p.SetDrawWidth(draw_width_);
    PaintScene(p, scene);
  }
  if (!scene.Items.empty()) {
    const SceneItem& last = scene.Items.back();
    // A line leaves the position at its end point, and any other item at its first point.
    current_ = last.Kind == SceneItemKind::Line ? QPointF(last.X2, last.Y2) : QPointF(last.X1, last.Y1);
  }
  update();
}

QSize PlotCanvas::sizeHint() const { return TwipsToSize(width_twips_, height_twips_); }

void PlotCanvas::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Smoothing is used only when the widget's size differs from the image's.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, size() != image_.size());
  painter.drawImage(rect(), image_);
}

}  // namespace chengheng
