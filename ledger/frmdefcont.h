#pragma once
// The catalogue of fees and services "Контировки " with its filter by account and the item
// dialog "Контировка". The rules are TDefContRules (catalogue.h).

#include <QDateTime>
#include <QDialog>
#include <optional>

#include "platform/fb/transaction.h"

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimeEdit;
class QWidget;
struct TDefContItem;
namespace grid {
class GridView;
}

// Creates the register, shows it modally and frees it.
void ShowDefContRegister();
// The dialog of a new item (id 0) or of an existing one; the caller re-reads its list.
void ShowDefContItem(int id);

class TfrmDefContF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmDefContF(QWidget* parent = nullptr);
    ~TfrmDefContF() override;

    // Commits the register's own read transaction, reopens the list (all items, or those of
    // the account chosen in the shown filter) and focuses the grid.
    void Refresh();
    // The account the list is narrowed to; none while the filter is hidden or empty.
    std::optional<int> FilterAccount() const;

    grid::GridView* DBGridEh1;
    QWidget* pnlFilter;          // "Филтър:" above the grid
    QComboBox* cbFilterAccount;  // the passive accounts
    QLabel* lblAns;              // "По с-ка" of the current item
    QLabel* lblOrgName;          // "Име" of the current item's account
    QAction* actExit;
    QAction* actNew;
    QAction* actEdit;
    QAction* actDelete;
    QAction* actPrint;
    QAction* actFilter;

  protected:
    void done(int result) override;

  private:
    void NewClick();
    void EditClick();
    void DeleteClick();
    void FilterClick();
    void RowChanged();
    QVariant currentField(const QString& field) const;

    fb::Transaction trDefCont;
};

class TfrmAddDefContF : public QDialog {
    Q_OBJECT
  public:
    // Id 0: a new item.
    explicit TfrmAddDefContF(int id, QWidget* parent = nullptr);

    // The item as the fields hold it.
    TDefContItem Input() const;
    // Re-reads the accounts of the chosen synthetic account (none chosen: the list is closed).
    void LoadAccounts();

    QComboBox* cbSins;
    QComboBox* cbAccount;
    QLabel* imgNotPassive;  // shown while the account chosen is not passive
    QComboBox* cbArticle;
    QRadioButton* rbExempt;   // "Освободени сделки"
    QRadioButton* rbTaxable;  // "Сделки с ДДС"
    QLineEdit* edName;
    QLineEdit* edPart;
    QLineEdit* edPrice;
    QLineEdit* edPriceHigh;
    QLineEdit* edPriceExpress;
    QCheckBox* chkExpired;  // "Срок на валидност"
    QDateEdit* deFrom;
    QTimeEdit* teFrom;
    QDateEdit* deTo;
    QTimeEdit* teTo;
    QCheckBox* chkAmount;  // "Фиксирано количество"
    QLineEdit* edAmount;
    QCheckBox* chkUse;  // "Употреба"
    QPushButton* btnOk;
    QPushButton* btnExit;

  private:
    void AccountChosen();
    void ExpiredToggled();
    void OkClick();

    int id_;
    fb::Transaction trLookup;
};
