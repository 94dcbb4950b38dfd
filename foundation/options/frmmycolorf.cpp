/*
 * Provides the personal "Опции..." window and the conversions it uses between stored fonts and
 * colours and Qt's QFont and QColor. The window reads its starting state from
 * CurrentPersonalOptions and the fonts in Datam->settings. OK passes the colour and day-count
 * options to SavePersonalOptions. The font buttons write a chosen font straight into
 * Datam->settings as soon as the font dialog is accepted. ShowPersonalOptions then calls
 * StoreFontSections on every close, and that call keeps or erases each font section based on its
 * check box.
 */
#include "foundation/options/frmmycolorf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutexLocker>
#include <QPushButton>
#include <QRecursiveMutex>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/base/inifile.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"

namespace {
const QString kEditorsFont = QStringLiteral("EditorsFont");
const QString kWinPrintFont = QStringLiteral("WinPrintFont");
constexpr int kDefaultCharSet = 1;

// Each font is stored as five keys in its own section. Style holds the bit flags that
// FontFromSettings reads.
void writeFontSection(IniFile& ini, const QString& section, const FontSettings& f) {
    ini.writeString(section, QStringLiteral("Name"), f.name);
    ini.writeInteger(section, QStringLiteral("CharSet"), f.charSet);
    ini.writeInteger(section, QStringLiteral("Color"), f.color);
    ini.writeInteger(section, QStringLiteral("Size"), f.size);
    ini.writeInteger(section, QStringLiteral("Style"), f.style);
}

void storeOne(IniFile& ini, const QString& section, bool wanted, std::optional<FontSettings>& font) {
    // An unticked font is removed both from memory and from the file. A ticked font that was never
    // chosen writes nothing, so any section already in the file stays as it is.
    if (!wanted) {
        font.reset();
        ini.eraseSection(section);
    } else if (font) {
        writeFontSection(ini, section, *font);
    }
}

// The font dialog preset with the font of that kind (when there is one); OK makes it the program's.
void chooseFont(QWidget* owner, std::optional<FontSettings>& font) {
    QFontDialog dlg(owner);
    if (font)
        dlg.setCurrentFont(FontFromSettings(*font));
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // The previous font is passed along so its character set and colour survive the new choice.
    font = FontSettingsFromFont(dlg.currentFont(), font);
}
}  // namespace

QColor ColorFromTColor(int color) {
    if (color < 0)
        return QColor();
    // The low byte is red, the next is green and the third is blue. For example, 0x00332211 gives
    // red 0x11, green 0x22 and blue 0x33.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int TColorFromColor(const QColor& c) {
    // This is the inverse of ColorFromTColor for valid colours. Red 0x11, green 0x22 and blue 0x33
    // give 0x332211.
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QFont FontFromSettings(const FontSettings& f) {
    QFont font(f.name);
    // A size of 0 sets neither a point nor a pixel size, so the font's default size applies.
    if (f.size > 0)
        font.setPointSize(f.size);
    else if (f.size < 0)
        font.setPixelSize(-f.size);
    font.setBold((f.style & 1) != 0);
    font.setItalic((f.style & 2) != 0);
    font.setUnderline((f.style & 4) != 0);
    font.setStrikeOut((f.style & 8) != 0);
    return font;
}

FontSettings FontSettingsFromFont(const QFont& font, const std::optional<FontSettings>& previous) {
    FontSettings f;
    f.charSet = previous ? previous->charSet : kDefaultCharSet;
    f.color = previous ? previous->color : 0;
    f.name = font.family();
    // A font sized in pixels reports a point size of -1, so its pixel height is stored negated.
    // For example, 12 px becomes -12, and FontFromSettings turns that back into 12 px.
    f.size = font.pointSize() > 0 ? font.pointSize() : -font.pixelSize();
    // Bold is 1, italic 2, underline 4 and strike-out 8. A bold italic font therefore stores 3.
    f.style = (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
              (font.strikeOut() ? 8 : 0);
    return f;
}

TPersonalOptions CurrentPersonalOptions() {
    TPersonalOptions o;
    o.dichromatic = HasDichromatic;
    o.oldYearColored = HasOldYearColored;
    // With no Datam, the day-count option reads as 0.
    o.diffDays = Datam ? Datam->settings.diffDays : 0;
    return o;
}

bool SavePersonalOptions(const TPersonalOptions& o) {
    HasDichromatic = o.dichromatic;
    HasOldYearColored = o.oldYearColored;
    Datam->settings.diffDays = o.diffDays;
    Datam->WriteColourOptions();
    // Only the result of writing the settings file is returned. The colour options are written
    // just before that, without a result.
    return Datam->WriteIniSettings();
}

bool StoreFontSections(bool editorsFontWanted, bool printFontWanted) {
    // SettingsLock serialises access to the settings file. The file is read, changed and saved as
    // one step under the lock.
    QMutexLocker guard(&SettingsLock());
    IniFile ini(Datam->iniPath);
    storeOne(ini, kEditorsFont, editorsFontWanted, Datam->settings.editorsFont);
    storeOne(ini, kWinPrintFont, printFontWanted, Datam->settings.winPrintFont);
    return ini.save(Datam->iniPath);
}

TfrmMyColorF::TfrmMyColorF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Опции..."));
    Pages = new QTabWidget(this);

    auto* colours = new QWidget(Pages);
    auto* cl = new QVBoxLayout(colours);
    chkDichromatic = new QCheckBox(
        QStringLiteral("Желая дихроматично оцветяване на таблиците където е възможно"), colours);
    chkOldYearColored = new QCheckBox(
        QStringLiteral("Желая редовете от таблицата с данни за минали години да бъдат оцветени"), colours);
    // A fixed, non-editable 5 by 4 grid with no selection. It exists only to preview the
    // colouring.
    SampleGrid = new QTableWidget(5, 4, colours);
    SampleGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SampleGrid->setSelectionMode(QAbstractItemView::NoSelection);
    SampleGrid->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < SampleGrid->rowCount(); ++r)
        for (int c = 0; c < SampleGrid->columnCount(); ++c) SampleGrid->setItem(r, c, new QTableWidgetItem);
    cl->addWidget(chkDichromatic);
    cl->addWidget(chkOldYearColored);
    cl->addWidget(SampleGrid);
    Pages->addTab(colours, QStringLiteral("Цветови"));

    auto* fonts = new QWidget(Pages);
    auto* fl = new QVBoxLayout(fonts);
    chkEditorsFont =
        new QCheckBox(QStringLiteral("Желая да избера мой шрифт за вътрешните редактори на продукта"), fonts);
    btnEditorsFont = new QPushButton(QStringLiteral("Шрифт"), fonts);
    chkWinPrintFont =
        new QCheckBox(QStringLiteral("Желая да избера мой шрифт за печат на документи под Windows"), fonts);
    btnWinPrintFont = new QPushButton(QStringLiteral("Шрифт"), fonts);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(chkEditorsFont, 1);
    r1->addWidget(btnEditorsFont);
    auto* r2 = new QHBoxLayout;
    r2->addWidget(chkWinPrintFont, 1);
    r2->addWidget(btnWinPrintFont);
    fl->addLayout(r1);
    fl->addLayout(r2);
    fl->addStretch();
    Pages->addTab(fonts, QStringLiteral("Шрифтове"));

    auto* dates = new QWidget(Pages);
    auto* dl = new QVBoxLayout(dates);
    auto* dateLabel =
        new QLabel(QStringLiteral("При изчисления свързани с брой дни между дати желая разликата "
                                  "между две еднакви дати да е:"),
                   dates);
    dateLabel->setWordWrap(true);
    cbDiffDays = new QComboBox(dates);
    cbDiffDays->addItems({QStringLiteral("0 дни"), QStringLiteral("1 ден")});
    dl->addWidget(dateLabel);
    dl->addWidget(cbDiffDays);
    dl->addStretch();
    Pages->addTab(dates, QStringLiteral("Дати"));

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* main = new QVBoxLayout(this);
    main->addWidget(Pages);
    main->addLayout(buttons.row);

    const TPersonalOptions o = CurrentPersonalOptions();
    chkDichromatic->setChecked(o.dichromatic);
    chkOldYearColored->setChecked(o.oldYearColored);
    // Any stored day-count value other than 1 shows "0 дни".
    cbDiffDays->setCurrentIndex(o.diffDays == 1 ? 1 : 0);
    // Each font box starts ticked when a font of that kind is already held in memory.
    chkEditorsFont->setChecked(Datam && Datam->settings.editorsFont.has_value());
    chkWinPrintFont->setChecked(Datam && Datam->settings.winPrintFont.has_value());
    paintSample();

    // Only the dichromatic box repaints the sample. The old-year box has no preview.
    connect(chkDichromatic, &QCheckBox::toggled, this, &TfrmMyColorF::paintSample);
    connect(btnEditorsFont, &QPushButton::clicked, this, &TfrmMyColorF::chooseEditorsFont);
    connect(btnWinPrintFont, &QPushButton::clicked, this, &TfrmMyColorF::chooseWinPrintFont);
    connect(btnOk, &QPushButton::clicked, this, &TfrmMyColorF::okClicked);
}

void TfrmMyColorF::paintSample() {
    const bool two = chkDichromatic->isChecked();
    for (int r = 0; r < SampleGrid->rowCount(); ++r) {
        // Row numbers count from one: the first, third and fifth rows are the odd ones.
        const QColor colour = two && r % 2 == 0 ? QColor(231, 231, 231) : QColor(Qt::white);
        for (int c = 0; c < SampleGrid->columnCount(); ++c) SampleGrid->item(r, c)->setBackground(colour);
    }
}

void TfrmMyColorF::chooseEditorsFont() {
    // The chosen font goes into Datam->settings at once, before OK. Cancelling the options window
    // therefore does not undo it.
    chooseFont(this, Datam->settings.editorsFont);
}
void TfrmMyColorF::chooseWinPrintFont() {
    chooseFont(this, Datam->settings.winPrintFont);
}

TPersonalOptions TfrmMyColorF::chosenOptions() const {
    TPersonalOptions o;
    o.dichromatic = chkDichromatic->isChecked();
    o.oldYearColored = chkOldYearColored->isChecked();
    // With no item selected, the day-count option is stored as 0. Otherwise the index is stored,
    // which is 0 or 1.
    o.diffDays = cbDiffDays->currentIndex() < 0 ? 0 : cbDiffDays->currentIndex();
    return o;
}

void TfrmMyColorF::okClicked() {
    // The window closes after OK even if writing the settings file fails.
    SavePersonalOptions(chosenOptions());
    accept();
}

void ShowPersonalOptions() {
    TfrmMyColorF dlg;
    ui::execDialog(dlg);
    // Whichever way the window closed, the font boxes decide what the settings file keeps.
    StoreFontSections(dlg.chkEditorsFont->isChecked(), dlg.chkWinPrintFont->isChecked());
}
