#pragma once
// Raw printing on text-mode ("DOS") printers: the printer options dialog, the
// conversions from Windows-1251 to the printers' code pages, the scratch file
// "tmp.prn" and the hand-over of a file to a print queue as a raw job.

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include "foundation/data/globalrecords.h"

class QButtonGroup;
class QComboBox;
class QPushButton;

// The user's raw-print choices (DosPrnMode of the data unit: nMode 0 "Модел I" (866) or
// 1 "Модел II" (MIK), nKindPrn 0 "Нормален" or 1 "Кондензиран", nTypePrn 0 "WinSpool" or
// 1 "Generic") are kept per user under "\D7\Selvaro\DOSPrn", section DosMode; missing
// values read as 0.
void ReadDosPrnMode();
void WriteDosPrnMode();

// One byte in, one byte out: Windows-1251 Cyrillic to code page 866 (model I) or to
// the Bulgarian MIK table (model II); bytes outside the table pass unchanged.
QByteArray OemModel1Text(const QByteArray& win1251);
QByteArray OemModel2Text(const QByteArray& win1251);
// The same for program text (characters Windows-1251 cannot hold become "?").
QByteArray OemModel1Text(const QString& text);
QByteArray OemModel2Text(const QString& text);

// The scratch file of every raw print: the program folder + "tmp.prn".
QString TmpPrnPath();

// The lines of an editor's text: one per line break, none for an empty text.
QStringList TextLines(const QString& text);
// The bytes of the scratch file: in condensed mode first a line of the single character
// 15 (SI); then every line converted by the model, each line ended by CR LF.
QByteArray BuildDosPrintFile(const QStringList& lines, int oemModel, int kindPrn);
// What a raw print sends to the printer: the file, then a form feed (12) when asked.
QByteArray RawJobBytes(const QByteArray& fileBytes, bool formFeed);

// The printers of the system and the one chosen last in this run (the system's default at first).
QStringList SystemPrinterNames();
QString CurrentPrinterName();
void SetCurrentPrinterName(const QString& name);

// Sends the file as it is to the printer's queue (an empty name: the current printer).
// 0 on success, otherwise the code of the failed step.
int SpoolPrintFile(const QString& fileName, const QString& printerName);
// Sends the file, and a form feed when asked, to the printer's queue as one raw job.
// Throws std::runtime_error "Printer not found" when there is no such printer; false,
// without a message, when the job could not be handed over.
bool RawPrintFile(const QString& fileName, const QString& printerName, bool formFeed);

// "Printer options".
class TfrmuPrinterDOSF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmuPrinterDOSF(QWidget* parent = nullptr);
    // Reads the user's choices into the groups; the type always starts at "WinSpool".
    void loadChoices();
    // Stores the model and the kind of print (the type as it was), on every closing.
    void storeChoices();

    QComboBox* cbPrinter;
    QButtonGroup* rgModel;
    QButtonGroup* rgKind;
    QButtonGroup* rgType;
    QPushButton* btnPrint;
    QPushButton* btnExit;
    QString PrinterName;

  private:
    void printClicked();
};

// 1 with the choices when the user pressed "Печат"; 0 with an empty name and zeros otherwise.
int ShowDosPrinterOptions(QString& printerName, int& oemModel, int& kindPrn, int& typePrn);
