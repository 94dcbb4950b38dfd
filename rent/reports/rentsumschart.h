#pragma once
// "Резултат - Графика": the sums of the accounts of the kinds of rent relation as stacked bars, one
// category per running number (a rent and an interest account of one number stack there), in one
// of six bar shapes, and its one-page print.

#include <QChartView>
#include <QDialog>
#include <vector>

#include "rent/reports/rentsums.h"

class QComboBox;
class QPrinter;
class QPushButton;
class QChart;
class QStackedBarSeries;

namespace report {
class Printout;
}

// The bar shapes in the order of the list "Вид графика".
enum class TBarStyle { Rectangle, Pyramid, InvPyramid, Cilinder, Ellipse, Arrow };

// The chart's view: Qt Charts lays out the axes, title and legend; the bars are painted here in
// the chosen shape over its plot area, with their values.
class TRentChartView : public QChartView {
  public:
    TRentChartView(QChart* chart, QStackedBarSeries* series, QWidget* parent = nullptr);
    void setBarStyle(TBarStyle style);
    TBarStyle barStyle() const { return style_; }
    std::vector<QColor> colours;  // one per bar set

  protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

  private:
    QStackedBarSeries* series_;
    TBarStyle style_ = TBarStyle::Arrow;
};

class TfrmChartF : public QDialog {
  public:
    TfrmChartF(const std::vector<rentsums::ChartRow>& rows, const QString& title, QWidget* parent = nullptr);

    // "Справка" at the top left, the chart below it on one page.
    std::unique_ptr<report::Printout> Printout();
    void PrintClick();

    QChart* chart;
    QStackedBarSeries* series;
    TRentChartView* view;
    QComboBox* cbStyle;
    QPushButton* btnPrint;
    QPushButton* btnExit;
};

void ShowRentChart(const std::vector<rentsums::ChartRow>& rows, const QString& title);
