#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "graph/plot_scene.h"
#include "picture/scene_painter.h"

class QPaintEvent;

namespace chengheng {

// A drawing surface that keeps what is drawn on it. Drawing goes to a persistent
// image addressed in twips (origin top left); the widget shows that image
// scaled to its own size. Lines and circle outlines are one pixel wide.
class PlotCanvas : public QWidget {
  Q_OBJECT

 public:
  explicit PlotCanvas(QWidget* parent = nullptr, double width_twips = kCanvasWidthTwips,
                      double height_twips = kCanvasHeightTwips);

  double OuterWidth() const { return width_twips_; }
  double OuterHeight() const { return height_twips_; }

  QColor BackColor() const { return back_colour_; }
  void SetBackColor(const QColor& colour);
  void Clear();

  int DrawWidth() const { return draw_width_; }
  void SetDrawWidth(int pixels);

  QPointF CurrentPosition() const { return current_; }
  void SetCurrentPosition(double x, double y);

  double FontSize() const { return font_size_; }
  void SetFontSize(double points);

  void LineTo(double x, double y, const QColor& colour);
  void Line(double x1, double y1, double x2, double y2, const QColor& colour);
  void Circle(double x, double y, double radius, const QColor& colour);
  // Prints in 宋体 at the current font size with the top-left corner at the
  // current position, which then moves to the left edge one line lower.
  void Print(const QString& text);

  // Draws every item of the scene in order; its background item clears the
  // canvas to that colour first.
  void DrawScene(const PlotScene& scene);

  const QImage& Image() const { return image_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double width_twips_;
  double height_twips_;
  QImage image_;
  QColor back_colour_;
  int draw_width_ = 1;
  double font_size_ = 9;
  QPointF current_;
};

}  // namespace chengheng
