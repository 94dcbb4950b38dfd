#pragma once
// "Режийни разходи": the twelve months of a contract's electricity, heat and water with the VAT
// setting of each kind, and the two entry forms "Режийни задължения " (dues of a month) and
// "Издължаване на режийни задължения " (a payment of a month). Thin over rentrej.h.

#include <QDialog>
#include <array>

#include "rent/contract/mass/rentrej.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

class TfrmRejF : public QDialog {
    Q_OBJECT
  public:
    explicit TfrmRejF(int contractId, QWidget* parent = nullptr);

    // Reads the contract's months again and shows them with the VAT flags.
    void Reload();
    const RejOverview& overview() const { return overview_; }

    QPlainTextEdit* memo;
    std::array<QTableWidget*, kRejKinds> blocks;  // months 1..12 and the total: due, paid
    QLineEdit* totalDue;
    QLineEdit* totalPaid;
    std::array<QComboBox*, kRejKinds> vatBoxes;  // "Без ДДС" 0, "Със ДДС" 1
    QPushButton* btnSetHasDds;                   // "Запис"
    QPushButton* BitBtn1;                        // "Въвеждане на задължение"
    QPushButton* BitBtn2;                        // "Отразяване на плащане"
    QPushButton* BitBtn3;                        // "Изход"

  private:
    void SaveVat();
    int contractId_;
    RejOverview overview_;
};

// The dues and the payment of one month: the month, per kind the net amount with its VAT and
// total as the kind's flag says, and the line "ОБЩО:"; the payment also shows what each kind
// still owes for the month.
class TfrmRejEntryF : public QDialog {
    Q_OBJECT
  public:
    TfrmRejEntryF(bool payment, int contractId, const std::array<int, kRejKinds>& vatFlags,
                  QWidget* parent = nullptr);

    // 0: "<Невъведен>"; 1..12 the months.
    int month() const;
    // "Запис": confirms and writes; closes with OK once written.
    void Save();

    QLineEdit* edYear;
    QComboBox* MCombo;
    std::array<QDoubleSpinBox*, kRejKinds> amounts;  // e, h, w
    std::array<QLineEdit*, kRejKinds> vats;
    std::array<QLineEdit*, kRejKinds> totals;
    std::array<QLineEdit*, kRejKinds> remainders;  // the payment only
    QLineEdit* sumNet;
    QLineEdit* sumVat;
    QLineEdit* sumTotal;
    QPushButton* BitBtn2;  // "Запис"
    QPushButton* BitBtn1;  // "Изход"

  private:
    void Recompute();
    void MonthChanged();

    bool payment_;
    int contractId_;
    std::array<int, kRejKinds> vatFlags_;
    std::array<double, kRejKinds> left_{};
};

class TfrmRejDutyF : public TfrmRejEntryF {
    Q_OBJECT
  public:
    TfrmRejDutyF(int contractId, const std::array<int, kRejKinds>& vatFlags, QWidget* parent = nullptr)
        : TfrmRejEntryF(false, contractId, vatFlags, parent) {}
};

class TfrmRejPayF : public TfrmRejEntryF {
    Q_OBJECT
  public:
    TfrmRejPayF(int contractId, const std::array<int, kRejKinds>& vatFlags, QWidget* parent = nullptr)
        : TfrmRejEntryF(true, contractId, vatFlags, parent) {}
};

void ShowRejCosts(int contractId);
void ShowRejDuty(int contractId, int electricityVat, int heatVat, int waterVat);
void ShowRejPay(int contractId, int electricityVat, int heatVat, int waterVat);
