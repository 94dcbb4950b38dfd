#pragma once
// Pictures of windows and a test that every text a window shows fits its widget.
//
//   TfrmSmpF w;
//   EXPECT_EQ(testsupport::CheckWindow(w, "chart"), QStringList());

#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// The smallest screen the programs are used on (a small office's laptop).
inline constexpr QSize kSmallScreen{1366, 768};

// What the window cannot show whole at its present size, one line per fault naming the widget
// and its text: a label, button, check box or group box title, or a grid's column title (also
// of a drop-down list with columns), wider (or a wrapped label taller) than its widget; a field
// narrower than its longest valid value (as many digits as its validator and length allow);
// a date field narrower than the widest date of its format; a grid's footer total wider than
// its column; a field that runs into the window's edge or out of its panel; a read-only field
// that looks editable.
QStringList CutTexts(QWidget& window);

// The window with its frame larger than kSmallScreen, or (when it placed itself) placed so
// that it runs off it; empty when it fits.
QStringList OffSmallScreen(const QWidget& window, bool placedByItself);

// Shows the window at its opening size, lets it lay itself out, saves its picture as
// <name>.png in the test's scratch folder (and in the folder ZV_SHOTS_DIR names, when set)
// and returns OffSmallScreen and CutTexts. The window stays shown.
QStringList CheckWindow(QWidget& window, const QString& name);

}  // namespace testsupport
