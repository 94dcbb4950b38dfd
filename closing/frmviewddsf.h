#pragma once
// The windows over a built sales journal: the view with its corrections, print and export files,
// the copy of the files to another medium and the registered person's data (Onr).

#include <QDialog>

#include "closing/salesjournal.h"

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
namespace grid {
class GridView;
}

// "Дневник на продажбите" over the journal of SalesJournalForm, modal.
void ShowSalesJournalView(const QString& title);

class TfrmViewDDSF : public QDialog {
    Q_OBJECT
  public:
    TfrmViewDDSF(salesjournal::TSalesJournal& journal, const QString& title, QWidget* parent = nullptr);

    void Reload();
    // "Премахни реда".
    void RemoveRow();
    // "Автоматична корекция на начислен ДДС".
    void CorrectVat();
    // "Автоматична корекция на фактури ".
    void CorrectInvoices();
    // "Дискета": the sums, the checks and questions, then the files; false when nothing is written.
    bool Export();
    // Writes the three files into the program folder and offers their copy.
    bool WriteVatLedgerFiles();
    // "Анализ на дискета,форматиране...".
    void RunChkDrive();

    grid::GridView* grid;
    QLabel* lbTitle;
    QAction* actRemove;
    QAction* actCorrectVat;
    QAction* actCorrectInvoices;
    QAction* actPrint;
    QAction* actSum;
    QAction* actExport;
    QAction* actChkDrive;
    QPushButton* btnExit;

  private:
    salesjournal::TSalesJournal& journal_;
};

// "Копиране на друг носител" of the three files (full paths), modal.
void ShowCopyToDrive(const QString& salesLedger, const QString& declaration, const QString& purchaseLedger);

class TfrmToDiskF : public QDialog {
    Q_OBJECT
  public:
    TfrmToDiskF(const salesjournal::TLedgerFiles& files, QWidget* parent = nullptr);
    // "Добре": copies into the chosen folder (asked for when none is chosen); false when not copied.
    bool Copy();
    void ChooseFolder();

    QLineEdit* edFolder;
    QPushButton* btnFolder;
    QLabel* lbFile;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    salesjournal::TLedgerFiles files_;
};

// "Данни за регистрираното лице", modal.
void ShowVatPersonData();

class TfrmDDSOnrF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDDSOnrF(QWidget* parent = nullptr);
    salesjournal::TOnrData Data() const;
    void Fill(const salesjournal::TOnrData& data);
    // "Запис": checks and saves; false when refused.
    bool Save();

    QLineEdit *edBulstat, *edVin, *edName, *edKlon, *edAddress, *edBPost, *edBName, *edFaceEgn, *edFace,
        *edPhone, *edFace1, *edFace2, *edFace3, *edFacePk, *edFaceGrad, *edFaceAddr1, *edFaceAddr2,
        *edFaceAddr3;
    QRadioButton* rbRepresentative;
    QRadioButton* rbProxy;
    QPushButton* btnSave;
    QPushButton* btnExit;
};
