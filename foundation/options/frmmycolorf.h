#pragma once
// The personal options "Опции...": grid colouring, the fonts of the editors and of
// printouts, and the day-count option of the current user.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <optional>

#include "foundation/base/settings.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTableWidget;

// A stored colour (0x00BBGGRR); system colours (negative values) give an invalid colour.
QColor ColorFromTColor(int color);
int TColorFromColor(const QColor& color);
// A stored font as a font of this platform (size in points; a negative size is a pixel height).
QFont FontFromSettings(const FontSettings& font);
// A chosen font as stored: name, size and style from the font; character set and colour
// kept from the previous font (the defaults of a new font when there was none).
FontSettings FontSettingsFromFont(const QFont& font, const std::optional<FontSettings>& previous);

struct TPersonalOptions {
    bool dichromatic = true;
    bool oldYearColored = false;
    int diffDays = 0;
};
// The options in memory now.
TPersonalOptions CurrentPersonalOptions();
// "Добре": the colour options into memory and the user's settings, the day-count
// option into memory and the settings file.
bool SavePersonalOptions(const TPersonalOptions& options);
// On closing: a font whose box is not ticked is dropped and its section erased from the
// settings file; a ticked one that exists is written (Name, CharSet, Color, Size, Style).
bool StoreFontSections(bool editorsFontWanted, bool printFontWanted);

class TfrmMyColorF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmMyColorF(QWidget* parent = nullptr);

    // The sample grid paints odd rows light grey while the first box is ticked.
    void paintSample();
    // The buttons "Шрифт": the font dialog, preset with the current font.
    void chooseEditorsFont();
    void chooseWinPrintFont();
    TPersonalOptions chosenOptions() const;

    QTabWidget* Pages;
    QCheckBox* chkDichromatic;
    QCheckBox* chkOldYearColored;
    QTableWidget* SampleGrid;
    QCheckBox* chkEditorsFont;
    QPushButton* btnEditorsFont;
    QCheckBox* chkWinPrintFont;
    QPushButton* btnWinPrintFont;
    QComboBox* cbDiffDays;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    void okClicked();
};

void ShowPersonalOptions();
