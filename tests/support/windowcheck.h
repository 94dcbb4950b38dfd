#pragma once
// Pictures of windows and a test that every text a window shows fits its widget.
//
//   TfrmSmpF w;
//   EXPECT_EQ(testsupport::CheckWindow(w, "chart"), QStringList());

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// What the window cannot show whole at its present size, one line per fault naming the widget
// and its text: a label, button, check box or group box title, or a grid's column title, wider
// (or a wrapped label taller) than its widget; a field that runs into the window's edge or out
// of its panel; a read-only field that looks editable.
QStringList CutTexts(QWidget& window);

// Shows the window at its opening size, lets it lay itself out, saves its picture as
// <name>.png in the test's scratch folder (and in the folder ZV_SHOTS_DIR names, when set)
// and returns CutTexts. The window stays shown.
QStringList CheckWindow(QWidget& window, const QString& name);

}  // namespace testsupport
