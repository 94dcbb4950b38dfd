#pragma once
// The persons register "Регистър - клиенти" (also the person picker of every document),
// the person form "Лице", its extra-data dialog and the accounts view of a person.

#include <QDialog>

#include "persons/persons.h"
#include "persons/personwindows.h"
#include "platform/fb/transaction.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;
namespace grid {
class GridView;
}

class TfrmKlif : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmKlif(QWidget* parent = nullptr);
    ~TfrmKlif() override;

    // Commits the register's read transaction and reads the list again.
    void Refresh();

    grid::GridView* DBGridEh1;
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actFind;
    QAction* actPrint;
    QAction* actReps;
    QLabel* lbNasme;
    QLabel* lbCustNum;
    QLabel* lbAddr;
    QLabel* lbPhone;
    QLabel* lbMol;
    QLabel* lbUName;
    QLabel* lbUEgn;
    QLabel* lbFdelo;

    // The person double-clicked.
    int chosenId = 0;
    QString chosenCustNum, chosenName, chosenEgn;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void FindClick();
    void RepsClick();
    void PrintClick();
    void GridDblClick(int row);
    void ShowDetails(int row);
    QVariant current(const QString& field) const;

    fb::Transaction trKli;
};

class TfrmAddKliF : public QDialog {
    Q_OBJECT
  public:
    // personId 0: a new person; the identifier is placed by PlaceIdentifier.
    TfrmAddKliF(int personId, const QString& identifier, QWidget* parent = nullptr);
    ~TfrmAddKliF() override;

    // Labels and boxes as the kind asks for.
    void ApplyPersonKind();
    // The boxes as the rules take them.
    TPersonInput Input() const;
    // Selects a region and loads its settlements.
    void SelectRegion(const QString& regionCode);
    void SelectSettlement(const QString& nasmeCode);

    QComboBox* cbKind;
    QLabel* lbEgn;
    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QLineEdit* edVatn;
    QLabel* lbName;
    QLineEdit* edName;
    QComboBox* cbRegion;
    QComboBox* cbNasme;
    QLineEdit* edAddr;
    QLineEdit* edMol;
    QComboBox* cbRvid;
    QPushButton* btnMore;
    QPushButton* btnOk;
    QPushButton* btnExit;

    // The saved person's id; -1 until a save succeeds.
    int resultId = -1;

  protected:
    void done(int result) override;

  private:
    void KindChanged();
    void RegionChanged();
    void MoreClick();
    void OkClick();
    void FillFromExistingPerson();

    int personId_;
    fb::Transaction trWrite_;
    fb::Transaction trLookup_;
};

// "Допълнителни данни за лицето": the court case, court, passport, phone and the
// person authorised to pay, over TCust.
class TfrmCustMoreF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCustMoreF(QWidget* parent = nullptr);

    QGroupBox* gbFirm;
    QLineEdit* edFdelo;
    QLineEdit* edCourt;
    QLineEdit* edPasp;
    QLineEdit* edPhone;
    QLineEdit* edUEgn;
    QLineEdit* edUName;
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    void OkClick();
};

// "Информация  за лице ": the person's contracts and other financial relations.
class TfrmCustInfoAccF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmCustInfoAccF(int personId, QWidget* parent = nullptr);

    QLabel* lbHeading;
    grid::GridView* DBGridEh1;
    QAction* actSum;
    QAction* actPrint;
    QAction* actExit;

  private:
    void PrintClick();
};
