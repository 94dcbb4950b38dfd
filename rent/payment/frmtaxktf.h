#pragma once
// The pickers of an additional obligation of a rent contract, for a payment row:
// TfrmTaxKTF "Допълнителни финансови отношения по наема" for the obligation itself and
// TfrmTaxKTLiF "Лихви по допълнителни финансови отношения по наема" for its interest.
// The cashier chooses the obligation in the upper grid and types the amount and the basis.

#include <QDialog>
#include <array>
#include <optional>

#include "platform/fb/transaction.h"
#include "rent/payment/rentrowrules.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace grid {
class GridView;
}

// One partida of the chosen obligation: its account, kind and name, and its amounts.
struct TTaxPartidaPanel {
    QGroupBox* box = nullptr;
    QLabel* ans = nullptr;
    QLabel* par = nullptr;
    QLabel* name = nullptr;
    grid::GridView* grid = nullptr;
};

class TfrmTaxKTBase : public QDialog {
    Q_OBJECT
  public:
    // The choice on "Добре"; empty before.
    TRentTaxPick Pick() const { return pick_; }
    // Reads the obligations of the contract again and makes the one of that id current
    // (the first when it is gone).
    void ReloadTaxes(int keepId);

    grid::GridView* gridTaxes;
    QLabel* lblNDog;
    QLabel* lblDateOk;
    QLabel* lblDateDo;
    TTaxPartidaPanel partR;  // the obligation's partida
    TTaxPartidaPanel partL;  // its interest partida
    QLineEdit* nsuma;        // "Сума за плащане "
    QLineEdit* Osn;          // "Основание за плащането [80 символа]"
    QPushButton* BitBtn3;    // "Дължими и платени суми"
    QPushButton* btnOk = nullptr;
    QPushButton* btnExit = nullptr;

  protected:
    TfrmTaxKTBase(RentTaxPicker kind, int contractId, QWidget* parent);
    // The picker's own fields, between the partidas and the amount.
    virtual void AddOwnFields(QVBoxLayout*) {}
    // The current obligation has changed (row -1: none).
    virtual void ShowOwnFields(int) {}
    void Finish();
    void done(int result) override;

  private:
    void TaxChanged();
    void ShowPartida(TTaxPartidaPanel& panel, const QVariant& partidaId);
    void PartidaRowChanged();
    void OkClick();
    void PaymentsClick();
    void OpeningBalancesClick();
    int CurrentTaxId() const;

    RentTaxPicker kind_;
    int contractId_;
    fb::Transaction trTaxes;
    fb::Transaction trPart;
    int codeAns_ = 0, partyId_ = 0, vatDue_ = 0;
    QString part_;
    double balance_ = 0;
    TRentTaxPick pick_;
};

class TfrmTaxKTF : public TfrmTaxKTBase {
    Q_OBJECT
  public:
    explicit TfrmTaxKTF(int contractId, QWidget* parent = nullptr);

    std::array<QLineEdit*, 12> RD{};  // the obligation's monthly amounts
    QLineEdit* RYEARSUMA = nullptr;   // "Годишна такса смет"

  protected:
    void AddOwnFields(QVBoxLayout* layout) override;
    void ShowOwnFields(int row) override;
};

class TfrmTaxKTLiF : public TfrmTaxKTBase {
    Q_OBJECT
  public:
    explicit TfrmTaxKTLiF(int contractId, QWidget* parent = nullptr);
};
