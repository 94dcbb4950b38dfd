/*
 * Declares three QDialogs: the representatives register of one person, its entry form for a single
 * representative, and the person search. Each holds its own database transactions and overrides
 * done() to settle them on close.
 */
#pragma once
// The representatives of a firm "Търговско представителство - Лица към търговеца" with
// their entry form, and the person search "Търсене на лице от клиентски регистър".

#include <QDialog>

#include "persons/persons.h"
#include "persons/personwindows.h"
#include "platform/fb/transaction.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
namespace grid {
class GridView;
}

class TfrmOregF : public QDialog {
    Q_OBJECT
  public:
    TfrmOregF(int personId, const QString& heading, QWidget* parent = nullptr);
    ~TfrmOregF() override;

    void Refresh();

    QLabel* lbHeading;
    grid::GridView* DBGridEh1;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actExit;

  protected:
    void done(int result) override;

  private:
    void EditClick();
    void DeleteClick();

    // The person whose representatives are listed; it is passed to every entry form opened from
    // this register.
    int personId_;
    fb::Transaction trWrite_;
};

class TfrmAddOregF : public QDialog {
    Q_OBJECT
  public:
    TfrmAddOregF(int personId, int representativeId, QWidget* parent = nullptr);

    QLineEdit* edEgn;
    QLineEdit* edName;
    QLineEdit* edNasme;
    QLineEdit* edAddr;
    QLineEdit* edPhone;
    QComboBox* cbPvid;
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    void done(int result) override;

  private:
    void OkClick();

    // The record the form edits; its custId is always the person given to the constructor.
    TRepresentative rep_;
    fb::Transaction trRead_;
    fb::Transaction trWrite_;
};

class TfrmFindKliF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmFindKliF(QWidget* parent = nullptr);
    ~TfrmFindKliF() override;

    // Packs the five criteria boxes in this order: EGN, Bulstat, name, representative's EGN,
    // representative's name.
    TPersonSearch Criteria() const;
    void FindClick();
    void AgainClick();

    QLineEdit* edEgn;
    QLineEdit* edBulstat;
    QLineEdit* edName;
    QLineEdit* edRepEgn;
    QLineEdit* edRepName;
    QPushButton* btnFind;
    QPushButton* btnAgain;
    QPushButton* btnExit;
    grid::GridView* DBGridEh1;
    QWidget* pnRep;
    QLabel* lbRepName;
    QLabel* lbRepEgn;
    QAction* actMerge;

    // CUST_ID of the activated row; stays 0 if the dialog closes without one.
    int chosenId = 0;

  protected:
    void done(int result) override;

  private:
    void RowChanged(int row);
    void MergeClick();

    fb::Transaction trFind_;
};
