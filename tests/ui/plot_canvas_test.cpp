/*
 * Checks that one plot scene, built from the demonstration data, comes out as the same picture
 * from the offscreen renderer, the on-screen canvas, a PNG file and an SVG file. initTestCase
 * reads demo.txt once, builds the analysis selection and its first plot run, and keeps the run and
 * its plot data for every test. CheckDemoPicture is the shared pixel check. It looks for
 * background beyond the frame, ink at the four frame corners, an open circle round one data point,
 * blue at two curve dots, and dark pixels where the title and the R line stand. The canvas test
 * also drives the drawing calls directly in twips and reads back single pixels.
 */
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>

#include "graph/plot_scene.h"
#include "data/text_file.h"
#include "data/text_format.h"
#include "ui/platform/app_setup.h"
#include "ui/platform/plot_canvas.h"

using namespace chengheng;

namespace {

// Default background of the canvas; both the renderer's picture and a fresh PlotCanvas are
// expected to use it.
const QColor kBack(255, 224, 192);

// Twips to the pixel of an 800 x 600 picture of the canvas.
QPoint PixelOf(double x, double y) {
  // 12000 twips across 800 pixels gives 15 twips per pixel, so (1500, 1500) maps to pixel (100,
  // 100); flooring keeps fractions inside the same pixel.
  return QPoint(static_cast<int>(std::floor(x / 15)), static_cast<int>(std::floor(y / 15)));
}

// Whether some pixel within `reach` of p satisfies the test.
bool Near(const QImage& image, QPoint p, int reach, const std::function<bool(QColor)>& test) {
  // Scans the (2 * reach + 1) square centred on p, so reach 1 accepts any of 9 pixels and absorbs
  // a pixel of rounding.
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      const QPoint q = p + QPoint(dx, dy);
      // Pixels off the image are skipped rather than read, so points at an edge are safe to test.
      if (image.rect().contains(q) && test(image.pixelColor(q))) return true;
    }
  }
  return false;
}

// Loose thresholds: any dark pixel counts as black, and any strongly blue pixel with little red or
// green counts as blue.
bool IsBlack(QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; }
bool IsBlue(QColor c) { return c.blue() > 200 && c.red() < 80 && c.green() < 80; }

// Returns a pointer into s.Items, valid only while that scene is alive and unchanged; nullptr when
// no item has that part.
const SceneItem* FirstOf(const PlotScene& s, ScenePart part) {
  for (const SceneItem& item : s.Items) {
    if (item.Part == part) return &item;
  }
  return nullptr;
}

}  // namespace

class PlotCanvasTest : public QObject {
  Q_OBJECT

 private:
  PlotRun demo_;
  PlotData data_;

  // The checks every picture of the demonstration run must pass.
  void CheckDemoPicture(const QImage& image, bool exact) {
    // `exact` adds the background check at the circle's centre, which only the renderer's own
    // picture must meet pixel for pixel.
    QCOMPARE(image.size(), QSize(800, 600));
    const CanvasLayout& l = demo_.Scene.Layout;
    // Both points lie outside the plotting frame, so only background may show there.
    QCOMPARE(image.pixelColor(5, 5), kBack);
    QCOMPARE(image.pixelColor(795, 300), kBack);

    // The four corners of the frame.
    for (const auto& corner : {QPointF(l.PlotLeft, l.PlotBottom), QPointF(l.PlotLeft, l.PlotTop),
                               QPointF(l.PlotRight, l.PlotTop), QPointF(l.PlotRight, l.PlotBottom)}) {
      QVERIFY2(Near(image, PixelOf(corner.x(), corner.y()), 1, IsBlack),
               qPrintable(QStringLiteral("corner %1,%2").arg(corner.x()).arg(corner.y())));
    }

    // Point 7 (6.6, 105.783) lies well below the fitted line: an unfilled
    // circle round a pixel of background.
    const double px = *CanvasXOf(l, demo_.Axes.XAxis, 6.6);
    // Dereferences the optional result, assuming the value lies within the axis range.
    const double py = *CanvasYOf(l, demo_.Axes.YAxis, 105.783);
    const QPoint centre = PixelOf(px, py);
    QVERIFY(Near(image, centre, 3, IsBlack));
    if (exact) QCOMPARE(image.pixelColor(centre), kBack);

    // The curve: dots at a quarter and at the middle of its run are blue.
    std::vector<const SceneItem*> curve;
    for (const SceneItem& item : demo_.Scene.Items) {
      if (item.Part == ScenePart::Curve) curve.push_back(&item);
    }
    // More than 1000 dots guarantees that the quarter and middle indices name real, distinct dots.
    QVERIFY(curve.size() > 1000);
    for (const SceneItem* dot : {curve[curve.size() / 4], curve[curve.size() / 2]}) {
      QVERIFY(Near(image, PixelOf(dot->X1, dot->Y1), 1, IsBlue));
    }

    // Text is drawn: the title and the R line leave dark pixels where they stand.
    for (ScenePart part : {ScenePart::Title, ScenePart::CorrelationLine}) {
      const SceneItem* text = FirstOf(demo_.Scene, part);
      QVERIFY(text != nullptr);
      const QPoint top_left = PixelOf(text->X1, text->Y1);
      bool inked = false;
      // A 60 x 20 pixel box whose top-left is the item's first point; any pixel with lightness
      // below 100 counts as ink, and the loops stop at the first one.
      for (int y = top_left.y(); y < top_left.y() + 20 && !inked; ++y) {
        for (int x = top_left.x(); x < top_left.x() + 60 && !inked; ++x) {
          inked = image.pixelColor(x, y).lightness() < 100;
        }
      }
      // On failure the item's own text is reported.
      QVERIFY2(inked, text->Text.c_str());
    }
  }

 private slots:
  void initTestCase() {
    chengheng::SubstituteSongFont();
    Workspace ws;
    // ReadDataText returns an empty message when the file was read; any text it returns is an
    // error and fails here.
    QCOMPARE(QString::fromStdString(ReadDataText(ReadTextFile(TEST_DATA_DIR "/demo.txt"), true, ",", ws)),
             QString());
    AnalysisSelection sel;
    FillAnalysisSelection(ws, 2, 1, "一元相关分析", sel);
    demo_ = FirstDataRun(sel, DataRunChoice{});
    data_ = LoadPlotData(sel, false);
  }

  void renderedPictureShowsFramePointsCurveAndText() { CheckDemoPicture(RenderSceneToImage(demo_.Scene), true); }

  void canvasDrawsTheSceneAsTheRendererDoesAndShowsIt() {
    PlotCanvas canvas;
    // A fresh canvas is 12000 x 9000 twips, which is the 800 x 600 picture at 15 twips per pixel.
    QCOMPARE(canvas.OuterWidth(), 12000.0);
    QCOMPARE(canvas.OuterHeight(), 9000.0);
    QCOMPARE(canvas.BackColor(), kBack);
    canvas.DrawScene(demo_.Scene);
    // DrawScene must leave exactly the image RenderSceneToImage makes for the same scene.
    QCOMPARE(canvas.Image(), RenderSceneToImage(demo_.Scene));

    canvas.resize(800, 600);
    canvas.show();
    QVERIFY(QTest::qWaitForWindowExposed(&canvas));
    // The window shown at 800 x 600 paints its image unscaled; grab's format is converted before
    // comparing.
    QCOMPARE(canvas.grab().toImage().convertToFormat(QImage::Format_RGB32), canvas.Image());

    // A white background from the window's switch.
    PlotSceneInput in;
    // A scene built from only the axes and a white background is enough to check that the canvas
    // takes its background from the scene.
    in.BackColour = kCanvasWhite;
    in.YAxis = demo_.Axes.YAxis;
    in.XAxis = demo_.Axes.XAxis;
    canvas.DrawScene(BuildPlotScene(in));
    QCOMPARE(canvas.BackColor(), QColor(Qt::white));
    QCOMPARE(canvas.Image().pixelColor(5, 5), QColor(Qt::white));
  }

  void canvasOperationsKeepWhatIsDrawn() {
    PlotCanvas canvas;
    // 1500 twips is pixel 100, so this line runs from pixel (100, 100) to (200, 100) and the next
    // one goes down column 200 to row 200.
    canvas.SetCurrentPosition(1500, 1500);
    canvas.LineTo(3000, 1500, Qt::black);
    QCOMPARE(canvas.CurrentPosition(), QPointF(3000, 1500));
    canvas.LineTo(3000, 3000, QColor(128, 128, 128));
    canvas.Circle(6000, 4500, 300, Qt::blue);
    canvas.SetFontSize(16);
    canvas.SetCurrentPosition(1500, 6000);
    canvas.Print(QStringLiteral("拟合"));
    // Print ends at x 0 and moves down by more than 0.9 of a line of 16 points at 20 twips per
    // point, that is more than 288 twips.
    QCOMPARE(canvas.CurrentPosition().x(), 0.0);
    QVERIFY(canvas.CurrentPosition().y() > 6000 + 16 * 20 * 0.9);

    const QImage& image = canvas.Image();
    QVERIFY(IsBlack(image.pixelColor(150, 100)));
    QCOMPARE(image.pixelColor(200, 150), QColor(128, 128, 128));
    QCOMPARE(image.pixelColor(100, 50), kBack);  // nothing else drawn
    // Centre (6000, 4500) is pixel (400, 300); radius 300 twips is 20 pixels.
    QVERIFY(Near(image, QPoint(400, 280), 1, IsBlue));  // top of the circle, 20 px above its centre
    QCOMPARE(image.pixelColor(400, 300), kBack);        // unfilled
    bool inked = false;
    // The text starts at pixel (100, 400), so row 410 within its first 50 pixels must hold ink.
    for (int x = 100; x < 150 && !inked; ++x) inked = image.pixelColor(x, 410).lightness() < 100;
    QVERIFY(inked);

    // Lines are one pixel wide.
    QCOMPARE(image.pixelColor(150, 98), kBack);
    QCOMPARE(image.pixelColor(150, 102), kBack);

    // Setting the background colour clears the picture, as clearing does.
    canvas.SetBackColor(Qt::white);
    QCOMPARE(canvas.Image().pixelColor(150, 100), QColor(Qt::white));
    // The diagonal passes through pixel (400, 300), so the white found there afterwards shows that
    // Clear erased it using the white background.
    canvas.Line(0, 0, 12000, 9000, Qt::black);
    canvas.Clear();
    QCOMPARE(canvas.Image().pixelColor(400, 300), QColor(Qt::white));
  }

  void pngAndSvgFiles() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("demo.png"));
    QVERIFY(SaveSceneAsPng(demo_.Scene, png));
    QCOMPARE(QImage(png).convertToFormat(QImage::Format_RGB32), RenderSceneToImage(demo_.Scene));

    const QString svg = dir.filePath(QStringLiteral("demo.svg"));
    QVERIFY(SaveSceneAsSvg(demo_.Scene, svg, QStringLiteral("澄衡")));
    QSvgRenderer renderer(svg);
    QVERIFY(renderer.isValid());
    // The SVG is painted into an 800 x 600 image, and the painter's scope closes before the
    // picture is checked.
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
      QPainter p(&image);
      renderer.render(&p);
    }
    CheckDemoPicture(image, false);

    QFile file(svg);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The title and R line are stored as text in the SVG, not only as shapes.
    QVERIFY(text.contains(QStringLiteral("一元相关分析")));
    QVERIFY(text.contains(QStringLiteral("R = 0.9896132121")));

    // A path inside a folder that does not exist makes both savers return false.
    QVERIFY(!SaveSceneAsSvg(demo_.Scene, dir.filePath(QStringLiteral("no/such/folder/x.svg"))));
    QVERIFY(!SaveSceneAsPng(demo_.Scene, dir.filePath(QStringLiteral("no/such/folder/x.png"))));
  }
};

QTEST_MAIN(PlotCanvasTest)
#include "plot_canvas_test.moc"
