#pragma once
// The row dialog of a fee invoice "Ред от фактурата": the cashier picks an item of the
// catalogue of fees and services and the composed row is left in the global row record
// Ttemp. The rules are in invoicerowrules.h.

#include <QDialog>

#include "cashdesk/invoicerowrules.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
namespace grid {
class GridView;
}

// Shows the row dialog for the catalogue items of the subject. The first argument is not
// used. True when the user left without confirming; false when "Добре" passed its checks,
// and then the row is in Ttemp.
//
// `taken` holds, by catalogue item, the quantities the document's rows already take from a
// limited item's stock (the rows that will lower it when posted); the stock must cover them
// and the new row together. The invoice window passes its rows; without it the stock is
// checked for the new row alone.
bool AskInvoiceRow(int unused, int subject, const InvoiceRowTaken& taken = {});

// The browse window "Избор на такса или услуга" over the row dialog's loaded catalogue
// list: the id of the row double-clicked, 0 for any other way out.
int PickInvRowItem(const grid::RowModel& list);

class TfrmInvRowF : public QDialog {
    Q_OBJECT
  public:
    TfrmInvRowF(int subject, InvoiceRowTaken taken, QWidget* parent = nullptr);
    ~TfrmInvRowF() override;

    // Reloads the catalogue list (narrowed to the account chosen under "Филтър"); no item
    // is chosen afterwards.
    void LoadItems();
    // Chooses the item of that id in the loaded list; false when it is not there.
    bool ChooseId(int id);
    // The chosen item; none when no item is chosen.
    std::optional<TDefContItem> CurrentItem() const;
    // What the dialog holds, as "Добре" checks it.
    TInvRowInput Input() const;

    grid::RowModel* Items;  // the loaded catalogue list ("Контировки")
    QComboBox* cbItem;
    QLineEdit* edId;  // the number box beside the list
    QPushButton* btnPick;
    QCheckBox* chkFilter;  // "Филтър"
    QComboBox* cbAccount;
    QLineEdit* edText;  // "Текст за таксата или услугата"
    QLabel* lblPos;     // "Ред %s Символ %s"
    QComboBox* cbUnit;  // "Мярка"
    QLineEdit* edPrice;
    QLineEdit* edPriceHigh;
    QLineEdit* edPriceExpress;
    QSpinBox* spQuantity;  // "Кол-во"
    QRadioButton* rbNormal;
    QRadioButton* rbFast;
    QRadioButton* rbExpress;
    QCheckBox* chkVat;  // "Начисли ДДС"
    QLabel* lblPart;    // "!" and the item's partida text
    QLabel* lblValid;   // the validity period
    QLabel* lblStock;   // the stock of a limited item
    QPushButton* btnOk;
    QPushButton* btnExit;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

  private:
    void ItemChanged();
    void IdEntered();
    void PickClick();
    void FilterToggled(bool on);
    void TextChanged();
    void OkClick();

    int subject_;
    InvoiceRowTaken taken_;
    bool listOpen_ = false;
    fb::Transaction trDefCont;
};

class TfrmInvRowBrowseF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmInvRowBrowseF(const grid::RowModel& list, QWidget* parent = nullptr);

    grid::GridView* DBGridEh1;
    int ChosenId = 0;
};
