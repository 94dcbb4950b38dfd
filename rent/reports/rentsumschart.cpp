/*
 * Shows the chart rows as a Qt Charts stacked bar series whose own bars are made transparent.
 * TRentChartView paints each nonzero value again in the chosen TBarStyle over the plot area, with
 * a boxed value mark. TfrmChartF builds one bar set per row, nonzero only in the category of the
 * row's id, plus the axes with room for the marks, the legend colours and the style list. The
 * colours handed to the view must keep the order of the bar sets. Printout renders the view into
 * an image and scales it onto one landscape page.
 */
#include "rent/reports/rentsumschart.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLegendMarker>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <cmath>

#include "platform/report/format.h"
#include "platform/report/report.h"
#include "platform/ui/uiservice.h"

namespace {

// Must keep the order of TBarStyle, because the list index is cast straight to the style.
const QStringList kStyleNames{QStringLiteral("Rectangle"),  QStringLiteral("Pyramid"),
                              QStringLiteral("InvPyramid"), QStringLiteral("Cilinder"),
                              QStringLiteral("Ellipse"),    QStringLiteral("Arrow")};

// The shape of a bar in its rectangle; `up` when it grows upwards from its base.
QPainterPath BarShape(TBarStyle style, const QRectF& r, bool up) {
    // The base is the bar's zero end. For an upward bar with top 10 and bottom 50, the base is 50
    // and the tip is 10, so a pyramid points up; a negative bar is mirrored.
    QPainterPath path;
    const double base = up ? r.bottom() : r.top();
    const double tip = up ? r.top() : r.bottom();
    switch (style) {
        case TBarStyle::Rectangle:
            path.addRect(r);
            break;
        case TBarStyle::Pyramid:
            path.moveTo(r.left(), base);
            path.lineTo(r.right(), base);
            path.lineTo(r.center().x(), tip);
            path.closeSubpath();
            break;
        case TBarStyle::InvPyramid:
            path.moveTo(r.left(), tip);
            path.lineTo(r.right(), tip);
            path.lineTo(r.center().x(), base);
            path.closeSubpath();
            break;
        case TBarStyle::Cilinder: {
            // The end ellipses are at most a quarter of the width or half the height tall. The
            // body runs from the middle of the top ellipse to the middle of the bottom one.
            // WindingFill makes the overlapping rectangle and ellipses fill as one shape instead
            // of leaving holes.
            const double e = std::min(r.width() / 4, r.height() / 2);
            path.addRect(QRectF(r.left(), r.top() + e / 2, r.width(), std::max(0.0, r.height() - e)));
            path.addEllipse(QRectF(r.left(), r.bottom() - e, r.width(), e));
            path.addEllipse(QRectF(r.left(), r.top(), r.width(), e));
            path.setFillRule(Qt::WindingFill);
            break;
        }
        case TBarStyle::Ellipse:
            path.addEllipse(r);
            break;
        case TBarStyle::Arrow: {
            // The head is at most half the height and half the width, and the shaft is the middle
            // half of the width. With width 40 and height 100 upward, the head is 20, the shaft
            // spans left+10 to right-10 and the neck is at top+20.
            const double head = std::min(r.height() / 2, r.width() / 2);
            const double shaftLeft = r.left() + r.width() / 4, shaftRight = r.right() - r.width() / 4;
            const double neck = up ? tip + head : tip - head;
            path.moveTo(shaftLeft, base);
            path.lineTo(shaftRight, base);
            path.lineTo(shaftRight, neck);
            path.lineTo(r.right(), neck);
            path.lineTo(r.center().x(), tip);
            path.lineTo(r.left(), neck);
            path.lineTo(shaftLeft, neck);
            path.closeSubpath();
            break;
        }
    }
    return path;
}

}  // namespace

TRentChartView::TRentChartView(QChart* chart, QStackedBarSeries* series, QWidget* parent)
    : QChartView(chart, parent), series_(series) {
    setRenderHint(QPainter::Antialiasing);
}

void TRentChartView::setBarStyle(TBarStyle style) {
    style_ = style;
    viewport()->update();
}

// Repeats the stacking of the series: positive values stack upward from 0 in above, negative ones
// downward in below, in bar-set order. Each bar's rectangle comes from the value axis positions of
// its two ends.
void TRentChartView::drawForeground(QPainter* painter, const QRectF& rect) {
    QChartView::drawForeground(painter, rect);
    QChart* c = chart();
    const QList<QBarSet*> sets = series_->barSets();
    if (sets.isEmpty())
        return;
    // Every set holds the same number of values, so the first set's count gives the categories.
    const int categories = int(sets.first()->count());
    if (categories == 0)
        return;
    const QRectF plot = c->plotArea();
    // With a plot 600 wide and 10 categories, each slot is 60 and each bar is 36 wide (0.6 of the
    // slot), centred at slot*(i+0.5).
    const double slot = plot.width() / categories;
    const double width = slot * series_->barWidth();
    painter->save();
    // Clipped to the plot, so that shapes and marks near the limits do not cover the axes, title
    // or legend.
    painter->setClipRect(c->mapRectToScene(plot));
    // In scene units, so that the marks keep their size on a printer's page too.
    QFont f = font();
    f.setPixelSize(11);
    painter->setFont(f);
    const QFontMetricsF metrics(f);
    std::vector<double> above(size_t(categories), 0.0), below(size_t(categories), 0.0);
    for (int s = 0; s < sets.size(); ++s) {
        for (int i = 0; i < categories; ++i) {
            const double v = sets[s]->at(i);
            // Zeros are skipped, so categories where a set has no value get neither a shape nor a
            // mark.
            if (v == 0)
                continue;
            double& from = v > 0 ? above[size_t(i)] : below[size_t(i)];
            const double to = from + v;
            const double y0 = c->mapToPosition(QPointF(i, from), series_).y();
            const double y1 = c->mapToPosition(QPointF(i, to), series_).y();
            from = to;
            const double x = plot.left() + slot * (i + 0.5) - width / 2;
            const QRectF bar = c->mapRectToScene(QRectF(x, std::min(y0, y1), width, std::abs(y1 - y0)));
            // Sets beyond the colours list are painted gray.
            const QColor colour = size_t(s) < colours.size() ? colours[size_t(s)] : QColor(Qt::gray);
            painter->setPen(QPen(colour.darker(150), 1));
            painter->setBrush(colour);
            painter->drawPath(BarShape(style_, bar, v > 0));
            // The value mark beside the bar's end.
            const QString mark = report::formatNumber(v, QStringLiteral("##0.00"));
            // The mark sits 16 above the top of a positive bar, or 2 below the bottom of a
            // negative one. Its box is the text width plus 6, centred on the bar.
            const QRectF label(bar.center().x() - 60, v > 0 ? bar.top() - 16 : bar.bottom() + 2, 120, 14);
            painter->setPen(Qt::black);
            painter->setBrush(QColor(255, 255, 225));
            const double w = metrics.horizontalAdvance(mark) + 6;
            const QRectF box(label.center().x() - w / 2, label.top(), w, label.height());
            painter->drawRect(box);
            painter->drawText(box, Qt::AlignCenter, mark);
        }
    }
    painter->restore();
}

TfrmChartF::TfrmChartF(const std::vector<rentsums::ChartRow>& rows, const QString& title, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Резултат - Графика"));
    resize(1000, 650);
    chart = new QChart;
    chart->setTitle(title);
    series = new QStackedBarSeries;
    series->setBarWidth(0.6);
    int categories = 0;
    // The categories run to the highest id. Because ids restart with each pass, the rent and
    // interest rows of one number share a category.
    for (const rentsums::ChartRow& r : rows) categories = std::max(categories, r.id);
    std::vector<QColor> colours;
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* set = new QBarSet(rows[i].name);
        // Row i's set has the value sd only at its own category, and 0 elsewhere: for id 2 of 3
        // categories the set is 0, sd, 0.
        for (int c = 1; c <= categories; ++c) *set << (c == rows[i].id ? rows[i].sd : 0.0);
        // The hue steps by 137 degrees modulo 360, giving 0, 137, 274, 51 and so on, so
        // neighbouring sets differ clearly.
        colours.push_back(QColor::fromHsv(int((i * 137) % 360), 170, 230).toRgb());
        series->append(set);
    }
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    for (int c = 1; c <= categories; ++c) axisX->append(QString::number(c));
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    axisY->setTitleText(QStringLiteral("Начислени/платени"));
    // Room for the value marks above and below the bars.
    double top = 0, bottom = 0;
    for (int c = 1; c <= categories; ++c) {
        double up = 0, down = 0;
        for (const rentsums::ChartRow& r : rows)
            if (r.id == c)
                (r.sd > 0 ? up : down) += r.sd;
        top = std::max(top, up);
        bottom = std::min(bottom, down);
    }
    const double span = std::max(1.0, top - bottom);
    axisY->setRange(bottom < 0 ? bottom - span * 0.1 : 0, top + span * 0.1);
    axisY->applyNiceNumbers();
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->setAlignment(Qt::AlignRight);

    view = new TRentChartView(chart, series, this);
    view->colours = colours;
    // Many accounts make a long legend; the chart shrinks to the window rather than the window
    // growing past the screen.
    view->setMinimumSize(400, 300);
    // The bars are painted in their shape by the view; Qt's own stay unseen, the legend keeps
    // the colours.
    const QList<QBarSet*> sets = series->barSets();
    for (int i = 0; i < sets.size(); ++i) {
        sets[i]->setColor(Qt::transparent);
        sets[i]->setBorderColor(Qt::transparent);
    }
    const QList<QLegendMarker*> markers = chart->legend()->markers(series);
    // Bounded by both counts, so any surplus markers keep Qt's colours.
    for (int i = 0; i < markers.size() && i < int(colours.size()); ++i) {
        markers[i]->setBrush(colours[size_t(i)]);
        markers[i]->setPen(QPen(colours[size_t(i)].darker(150)));
    }

    cbStyle = new QComboBox(this);
    cbStyle->setObjectName(QStringLiteral("cbStyle"));
    cbStyle->addItems(kStyleNames);
    cbStyle->setCurrentIndex(int(TBarStyle::Arrow));
    // The index is set before the connect below, so no handler runs for it; the view is therefore
    // given the style directly.
    view->setBarStyle(TBarStyle::Arrow);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnPrint->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    auto* top_ = new QHBoxLayout;
    top_->addWidget(new QLabel(QStringLiteral("Вид графика"), this));
    top_->addWidget(cbStyle);
    top_->addStretch(1);
    top_->addWidget(btnPrint);
    top_->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top_);
    layout->addWidget(view, 1);

    connect(cbStyle, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int i) { view->setBarStyle(TBarStyle(std::clamp(i, 0, 5))); });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmChartF::PrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

std::unique_ptr<report::Printout> TfrmChartF::Printout() {
    auto p = std::make_unique<report::PagePrintout>();
    p->documentName = QStringLiteral("Справка");
    p->pageLayout.setOrientation(QPageLayout::Landscape);
    // The paint callback holds this dialog, so the printout must not be painted after the dialog
    // is gone.
    p->paint = [this](report::Canvas& c, int) {
        c.setFont(QFont(QStringLiteral("Arial"), 10));
        c.text(0, 0, c.widthMm(), c.lineHeight(), QStringLiteral("Справка"));
        // A box starting a tenth of the width in and a third of the height down, 8/10 of the width
        // wide and reaching to 90% of the height.
        const QRectF target = c.rectMm(c.widthMm() / 10, c.heightMm() / 3, c.widthMm() * 8 / 10,
                                       c.heightMm() * 0.9 - c.heightMm() / 3);
        // The view as seen on the screen, drawn at three times its resolution, so that its texts
        // keep their proportions on any page.
        QImage image(view->viewport()->size() * 3, QImage::Format_ARGB32_Premultiplied);
        // With a device pixel ratio of 3, the image keeps the viewport's logical size while
        // holding three times the pixels. deviceIndependentSize gives that logical size back for
        // the aspect ratio.
        image.setDevicePixelRatio(3);
        image.fill(Qt::white);
        {
            // The painter must end before the image is drawn onto the page, hence the inner block.
            QPainter p(&image);
            view->render(&p, QRectF(QPointF(0, 0), QSizeF(view->viewport()->size())),
                         view->viewport()->rect());
        }
        QSizeF size = image.deviceIndependentSize();
        size.scale(target.size(), Qt::KeepAspectRatio);
        c.painter().drawImage(QRectF(target.topLeft(), size), image);
    };
    return p;
}

void TfrmChartF::PrintClick() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out of this method, including an exception
    // from printing.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    auto p = Printout();
    report::printWithDialog(*p, this);
}

void ShowRentChart(const std::vector<rentsums::ChartRow>& rows, const QString& title) {
    TfrmChartF f(rows, title);
    // Opens maximised and modal, and returns when the dialog closes.
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    ui::execDialog(f);
}
