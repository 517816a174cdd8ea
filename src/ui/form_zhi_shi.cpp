/*
 * Shows a help page on correlation, regression, R, S and the k% fit probability, with a drawn
 * worked example. BuildControls stacks wrapped labels from the top with Flow and FlowPair, which
 * place each label at the height its text needs and return the y below it. The lower part has the
 * picture in a left column and the example text beside it. The window height is set only at the
 * end from the last y, and the picture is stretched to match. The dialog's own paintEvent draws
 * the paper gradient and frame beneath everything.
 */
#include "ui/form_zhi_shi.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <array>
#include <cmath>

#include "ui/platform/clickable_label.h"
#include "ui/platform/open_url.h"
#include "picture/twips.h"
#include "ui/platform/ui_helpers.h"
#include "ui/platform/wrap_label.h"

namespace chengheng {
namespace {

const QColor kDarkBlue(0, 0, 128);
const QColor kDarkGrey(64, 64, 64);
const QColor kPurple(128, 0, 128);
const QColor kPaperTop(0xFB, 0xF8, 0xEE);
const QColor kPaperBottom(0xF1, 0xEA, 0xD6);

// Window width in twips, and its least height; the text may make it taller.
constexpr double kWidth = 15270;
constexpr double kHeight = 10320;
constexpr double kMargin = 300;
constexpr double kGap = 90;
// Lines of text this far apart, in em: 宋体 sets its lines 1 em apart, the
// CJK fonts standing in for it about 1.44 em, which would not fit the page.
constexpr double kLineSpacing = 1.15;

// The worked example: ten points, the fitted cubic Y' and the two dashed
// lines 15 % above and below it; eight points lie between them.
class ExamplePicture : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  // Draws in pixels, in this order: a light grid, axes with even-numbered ticks, the dashed ±15%
  // band, the fitted curve, then the ten points.
  void paintEvent(QPaintEvent*) override {
    // Relative deviation of each point from the curve, so point i sits at curve(i) * (1 + offset).
    // Eight have |offset| < 0.15, while points 4 and 8 (-0.18 and 0.26) lie outside, giving the
    // 8/10 = 80% of the text. At 20% only point 8 is outside, giving 90%.
    static constexpr std::array<double, 10> kOffsets = {0.05, -0.08, 0.10, -0.18, 0.03,
                                                        0.12, -0.06, 0.26, -0.04, 0.07};
    // Worked example: curve(2) = 2 + 3.2 - 0.84 + 0.1 = 4.46.
    const auto curve = [](double x) { return 2.0 + 1.6 * x - 0.21 * x * x + 0.0125 * x * x * x; };
    // Data ranges of the axes. At x = 10.5 the curve is about 10.12 and the upper band about
    // 11.64, still under 13.
    const double x_max = 11, y_max = 13;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(255, 255, 252));
    p.setPen(QPen(QColor(160, 150, 130), 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));

    // The margins leave room for the tick numbers on the left and below.
    const QRectF plot = QRectF(rect()).adjusted(34, 14, -14, -30);
    // Maps data to pixels, turning y over because pixel y grows downward.
    const auto at = [&](double x, double y) {
      return QPointF(plot.left() + x / x_max * plot.width(), plot.bottom() - y / y_max * plot.height());
    };

    p.setPen(QPen(QColor(225, 220, 205), 1));
    for (int i = 1; i <= 10; ++i) p.drawLine(at(i, 0), at(i, y_max));
    for (int j = 1; j <= 12; ++j) p.drawLine(at(0, j), at(x_max, j));
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(at(0, 0), at(x_max, 0));
    p.drawLine(at(0, 0), at(0, y_max));
    QFont small = font();
    small.setPointSizeF(8);
    p.setFont(small);
    for (int i = 2; i <= 10; i += 2) {
      p.drawText(QRectF(at(i, 0) - QPointF(12, -3), QSizeF(24, 14)), Qt::AlignCenter, QString::number(i));
    }
    for (int j = 2; j <= 12; j += 2) {
      p.drawText(QRectF(at(0, j) - QPointF(26, 7), QSizeF(22, 14)), Qt::AlignRight | Qt::AlignVCenter,
                 QString::number(j));
    }
    p.drawText(QRectF(plot.right() - 20, plot.bottom() + 12, 20, 16), Qt::AlignRight, QStringLiteral("X"));
    p.drawText(QRectF(plot.left() - 30, plot.top() - 14, 24, 14), Qt::AlignRight, QStringLiteral("Y"));

    const auto trace = [&](double factor) {
      // Samples the scaled curve in steps of 0.1 from 0.5, so factors 1.15 and 0.85 trace the band
      // and 1.0 the fitted curve.
      QPainterPath path(at(0.5, curve(0.5) * factor));
      for (double x = 0.6; x <= 10.5; x += 0.1) path.lineTo(at(x, curve(x) * factor));
      return path;
    };
    QPen band(QColor(200, 60, 60), 1.2, Qt::DashLine);
    p.setPen(band);
    p.drawPath(trace(1.15));
    p.drawPath(trace(0.85));
    p.setPen(QPen(QColor(0, 0, 200), 2));
    p.drawPath(trace(1.0));

    p.setFont(small);
    p.setPen(QColor(200, 60, 60));
    p.drawText(at(10.55, curve(10.5) * 1.15) + QPointF(-6, -4), QStringLiteral("+15%"));
    p.drawText(at(10.55, curve(10.5) * 0.85) + QPointF(-6, 12), QStringLiteral("-15%"));

    for (int i = 1; i <= 10; ++i) {
      const double offset = kOffsets[static_cast<std::size_t>(i - 1)];
      const bool inside = std::abs(offset) < 0.15;
      p.setPen(QPen(inside ? QColor(0, 120, 0) : QColor(220, 0, 0), 1.6));
      // Points inside the band are hollow green circles; those outside are filled red.
      p.setBrush(inside ? Qt::NoBrush : QBrush(QColor(220, 0, 0)));
      p.drawEllipse(at(i, curve(i) * (1 + offset)), 3.5, 3.5);
    }
  }
};

// Every text on the page is a word-wrapping label in 15-point SongFont, bold on demand, with the
// shared line spacing, so Flow can ask it for its height.
QLabel* Text(QWidget* parent, const char* name, const QString& caption, const QColor& colour, bool bold) {
  auto* l = new WrapLabel(caption, parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setFont(SongFont(15, bold));
  l->SetLineSpacing(kLineSpacing);
  l->setToolTip(QStringLiteral("知识"));
  SetTextColor(l, colour);
  return l;
}

// Places a label at (x, y) in the given width, as tall as its wrapped text,
// and returns the position below it.
double Flow(QLabel* label, double x, double y, double width) {
  // Asks the label for its height at the width in pixels, then multiplies by 15, treating one
  // pixel as 15 twips, to return to twips.
  const double height = label->heightForWidth(TwipsToPixels(width)) * 15.0;
  PlaceTwips(label, x, y, width, height);
  return y + height;
}

// A heading and its text beside it on the same line; the text wraps in its
// own column. Returns the position below the taller of the two.
double FlowPair(QLabel* heading, QLabel* text, double x, double y, double heading_width, double width) {
  const double below_heading = Flow(heading, x, y, heading_width);
  const double below_text = Flow(text, x + heading_width, y, width - heading_width);
  return std::max(below_heading, below_text);
}

}  // namespace

FormZhiShi::FormZhiShi(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormZhiShi"));
  setModal(true);
  BuildControls();
}

void FormZhiShi::BuildControls() {
  auto* title = Text(this, "LabelName", QStringLiteral("《澄衡》-- 基础知识"), kDarkBlue, true);
  title->setFont(SongFont(21.75, true));
  title->setAlignment(Qt::AlignCenter);
  // The title spans the full width between the margins; from here on y tracks the next free
  // position.
  double y = Flow(title, kMargin, 120, kWidth - 2 * kMargin);

  auto* search = new ClickableLabel(QStringLiteral("更多知识，请点击此处到百度搜索“澄衡 回归分析”"), this);
  search->setObjectName(QStringLiteral("LabelA0"));
  search->setFont(SongFont(15));
  search->setAlignment(Qt::AlignCenter);
  search->setToolTip(QStringLiteral("网上知识"));
  search->setCursor(Qt::PointingHandCursor);
  SetTextColor(search, kPurple);
  // Opens kKnowledgeSearchUrl when the label is clicked.
  connect(search, &ClickableLabel::clicked, this, [] { OpenUrl(kKnowledgeSearchUrl); });
  y = Flow(search, kMargin, y, kWidth - 2 * kMargin) + 2 * kGap;

  const double full = kWidth - 2 * kMargin;
  // Width of the heading column. Label3, which has no heading, is indented by it to line up with
  // the texts of the pairs.
  const double head = 2940;
  const auto heading = [this](const char* name, const char* caption) {
    return Text(this, name, QString::fromUtf8(caption), kDarkBlue, true);
  };
  const auto body = [this](const char* name, const char* caption) {
    return Text(this, name, QString::fromUtf8(caption), kDarkGrey, false);
  };
  const auto marker = [this](const char* name, const char* caption) {
    return Text(this, name, QString::fromUtf8(caption), kPurple, true);
  };

  y = FlowPair(heading("LabelA1", "相关分析："),
               body("Label1", "一种统计分析方法，主要研究变量之间是否相关；是正相关，还是负相关；相关密切程度如何等等。"),
               kMargin, y, head, full) + kGap;
  y = FlowPair(heading("LabelA2", "回归分析(曲线拟合)："),
               body("Label2", "并要分析变量之间相关的具体形式，采用数学模型（拟合函数表达式）来表现其关系。"), kMargin, y,
               head, full);
  y = Flow(body("Label3", "回归分析按自变量数分为一元回归分析和多元回归分析；按关系类型，又可分为线性回归分析和非线性回归分析。"),
           kMargin + head, y, full - head) + kGap;
  y = FlowPair(heading("LabelA4", "相关系数："),
               body("Label4", "衡量变量间相似程度的参数，一般用R或r表示，无单位。接近1时为高度相关，较接近0时为不相关。"),
               kMargin, y, head, full) + kGap;
  y = FlowPair(heading("LabelA5", "拟合标准差(均方差)："),
               body("Label5", "衡量原值与拟合曲线值间误差的参数，用S或s表示，无单位。相对平均值来说越小越好。"), kMargin, y,
               head, full) + kGap;
  y = FlowPair(heading("LabelA6", "k%拟合概率："),
               body("Label6", "类似，将原值Y位于拟合曲线值15%误差范围内的概率记作[15%拟合概率]，用T或t表示，百分数。"),
               kMargin, y, head, full) + 2 * kGap;

  // Top of the example section, where the picture starts.
  const double top = y;
  const double picture_width = 5400;
  // Worked example: cx = 300 + 5400 + 240 = 5940, and the text column is 15270 - 300 - 5940 = 9030
  // twips wide.
  const double cx = kMargin + picture_width + 240;
  const double column = kWidth - kMargin - cx;
  const double marker_width = 1200;
  y = FlowPair(marker("LabelA7", "示例："),
               body("Label7", "如图，用软件对十组数据(Y因变量,X自变量)进行一元非线性回归分析，得到拟合函数及拟合曲线。"), cx,
               y, marker_width, column);
  y = Flow(body("Label8", "拟合函数表达式为：Y'= A + B*X + C*X^2 + D*X^3"), cx + marker_width, y, column - marker_width);
  auto* residual_text = body("Label9", "各点原值Y与拟合函数计算值Y'之差，称之为");
  // The sentence and the marked word 残差 share one line, so neither wraps and each is as wide as
  // its own text. The word is placed right after the sentence, and y is taken from it.
  residual_text->setWordWrap(false);
  auto* residual = marker("LabelA8", "残差");
  residual->setWordWrap(false);
  const double residual_text_width = residual_text->sizeHint().width() * 15.0;
  Flow(residual_text, cx + marker_width, y, residual_text_width);
  y = Flow(residual, cx + marker_width + residual_text_width, y, residual->sizeHint().width() * 15.0);
  y = Flow(body("Label10", "在拟合曲线上下各15%处，绘制上下误差基线。有8个点位于两基线范围内，2个点位于其外。其[15%拟合概率]为 8/10 = 80% (也就是残差小于Y'*15%的概率)。"),
           cx + marker_width, y, column - marker_width);
  y = Flow(body("Label11", "[15%拟合概率]本软件中可标记为：T15 = 80%"), cx + marker_width, y, column - marker_width);
  y = Flow(body("Label12", "如修改误差基线为20%后，重新计算可得 T20 = 90%"), cx + marker_width, y,
           column - marker_width) + kGap;
  y = FlowPair(marker("LabelA9", "备注："),
               body("Label13", "对于特别陡立的直线，计算相关系数、拟合标准差及拟合概率时，有可能出现较大偏差。"), cx, y,
               marker_width, column);
  y = Flow(body("Label14", "多元线性回归分析（例如：Y'=A+B*X1+C*X2+D*X3）等，也遵循以上定义，有类似应用。"),
           cx + marker_width, y, column - marker_width);

  // The height is at least kHeight, and more if the text runs lower than kHeight minus the margin.
  const double height = std::max(kHeight, y + kMargin);
  auto* picture = new ExamplePicture(this);
  picture->setObjectName(QStringLiteral("Image1"));
  picture->setToolTip(QStringLiteral("知识"));
  PlaceTwips(picture, kMargin, top, picture_width, height - kMargin - top);
  // Moved under the labels so any label that overlaps the picture is drawn on top of it.
  picture->lower();

  // Sized last because only now is the height known.
  SetUpFixedWindow(this, QStringLiteral(" 基础知识"), kWidth, height);
}

// Paints a paper gradient from top to bottom, with a thin frame 120 twips inside the edge.
void FormZhiShi::paintEvent(QPaintEvent*) {
  QPainter p(this);
  QLinearGradient paper(0, 0, 0, height());
  paper.setColorAt(0, kPaperTop);
  paper.setColorAt(1, kPaperBottom);
  p.fillRect(rect(), paper);
  p.setPen(QPen(QColor(200, 185, 150), 1));
  const int inset = TwipsToPixels(120);
  p.drawRect(rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

}  // namespace chengheng
