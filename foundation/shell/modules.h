#pragma once
// The routines of the modules that the main menu opens. Most modules live in libraries
// built on top of this one, so the menu calls them through replaceable entry points:
// each library assigns its real routine at start-up, before the main window is shown,
//     modules::ShowChartOfAccounts = &ShowChartOfAccounts;
// and an entry point left unassigned tells the user that the module is not in this build.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <functional>
#include <utility>

#include "platform/fb/value.h"

namespace grid {
class RowModel;
}

namespace modules {

// The information box of a module that this build does not contain.
void ShowModuleMissing(const QString& moduleName);

template <class Signature>
class EntryPoint;

template <class R, class... Args>
class EntryPoint<R(Args...)> {
  public:
    // The name is the module's name as the user knows it from the menu.
    explicit EntryPoint(const char* moduleName) : name_(moduleName) {}
    EntryPoint(const EntryPoint&) = delete;
    EntryPoint& operator=(const EntryPoint&) = delete;

    template <class F>
    EntryPoint& operator=(F&& routine) {
        routine_ = std::function<R(Args...)>(std::forward<F>(routine));
        return *this;
    }
    // Back to "not in this build".
    void reset() { routine_ = nullptr; }
    bool installed() const { return static_cast<bool>(routine_); }
    QString moduleName() const { return QString::fromUtf8(name_); }

    // Without a routine: the information box, and the result of a cancelled window.
    R operator()(Args... args) const {
        if (routine_)
            return routine_(std::forward<Args>(args)...);
        ShowModuleMissing(moduleName());
        return R();
    }

  private:
    const char* name_;
    std::function<R(Args...)> routine_;
};

using Routine = EntryPoint<void()>;

// ---- Rent register, settlement, close (the contract side)
extern Routine ShowGrowingInterestCalc;
extern Routine ShowRentModule;
extern Routine ShowRentPaymentSearch;
extern Routine ShowRentDocReversal;
extern Routine ShowRentPkoReversal;
// Reversal windows of rent documents: TfrmInvAnRentF, TfrmInvIzvRentF, TfrmPkoAnRentF.
extern EntryPoint<void(int invoiceId, int kind)> ShowRentInvoiceAnnul;
extern EntryPoint<void(int invoiceId, int kind)> ShowRentCreditNote;
extern EntryPoint<void(int orderId)> ShowRentPkoAnnul;
extern Routine ShowRentInvProSearch;
extern Routine ShowFixDtKtRent;
// Out: kinds text and invoice date; the kinds text stays empty on cancel.
extern EntryPoint<void(QString& kinds, QDate& date)> AskRentInvoiceKinds;
extern EntryPoint<void(const QString& kinds, const QDate& date)> ShowRentInvoiceCreation;
// The register of monthly invoices ("Избор на видове договори за фактуриране", "Месечни фактури
// по наемни отношения", "Филтър за фактури"). Out: kinds text (empty on "Изход"), description,
// year, month.
extern EntryPoint<void(QString& kinds, QString& description, int& year, int& month)> AskInvProKinds;
extern EntryPoint<void(const QString& kinds, const QString& description, int year, int month)>
    ShowInvProRegister;
// The invoice-number filter: the number and its year; year 0 on "Изход" (no filter).
extern EntryPoint<void(QString& number, int& year)> AskInvProFilter;

// ---- Rent module menu (its targets come with the rent contract, close and report modules)
extern Routine ShowNewDogRent;
// The opening balances of a contract just concluded (the contract's id).
extern EntryPoint<void(int contractId)> ShowRentFirstSaldo;
extern Routine ShowDogRentRegister;
extern Routine ShowMobjRegister;  // the objects register; the menu does not use the chosen object
// Out: kinds text (codes joined by ", "), title, close date and whether a real close may run (no
// chosen kind has the month closed); the kinds text stays empty on cancel.
extern EntryPoint<void(QString& kinds, QString& caption, QDate& date, bool& realClose)> AskRentCloseKinds;
extern EntryPoint<void(const QString& kinds, const QString& caption, const QDate& date, bool realClose)>
    ShowRentClose;
extern Routine ShowTrashRecalculation;
extern Routine ShowTrashDutyLetters;
extern EntryPoint<void(QString& kinds, QString& caption, QDate& date)> AskTaxCloseKinds;
extern EntryPoint<void(const QString& kinds, const QString& caption, const QDate& date)> ShowTaxClose;
extern Routine ShowRentCommonReports;
// The conditions of the financial report of rent contracts: the two statements over ViewDogRent
// with their parameters :FLT1, :FLT2, ... and the values bound to them; selectSql is empty on
// cancel.
struct TRentReportConditions {
    QString selectSql, countSql;
    QVariantList values;
    QString description;
    int debtKind = 0;  // 0 all tenants, 1 with debts, 2 without debts
    double debtFrom = 0, debtTo = 0;
    int rentTimes = 0;
    QString debtText;
};
extern EntryPoint<TRentReportConditions()> AskRentReportConditions;
extern EntryPoint<void(const TRentReportConditions& conditions)> ShowRentReport;
extern Routine ShowTenantsIndex;
extern Routine ShowRentSums;
extern Routine ShowStreetObjects;
extern Routine ShowActivityObjects;
// The financial analysis of rent contracts takes the same conditions (status and kinds, the
// caption in description); selectSql is empty on cancel.
extern EntryPoint<TRentReportConditions()> AskRentAnalysisConditions;
extern EntryPoint<void(const TRentReportConditions& conditions)> ShowRentAnalysis;
extern Routine ShowRentTaxKinds;
// The windows the register of rent relations (TfrmDogRegF) opens for its current contract, and
// its mass changes, prints and analysis.
extern EntryPoint<void(int contractId)> ShowDogRentEdit;
extern EntryPoint<void(int contractId)> ShowDogRentAnnex;
// The contract, its object and the caption "number/date of conclusion".
extern EntryPoint<void(int contractId, int objectId, const QString& caption)> ShowDogRentEnd;
extern EntryPoint<void(int contractId)> ShowRejCosts;
extern EntryPoint<void(int contractId)> ShowDogRentBlock;
extern EntryPoint<void(int contractId)> ShowDogRentUnblock;
extern EntryPoint<void(int contractId)> ShowDogRentAccFix;
// True when the contract was restored.
extern EntryPoint<bool(int contractId)> ShowDogRentRestore;
extern EntryPoint<void(int contractId)> ShowDogRentRestores;
extern EntryPoint<void(int contractId)> ShowRentTaxes;
extern EntryPoint<void(int contractId, int custId)> ShowDogRentProvisions;
extern EntryPoint<void(int contractId)> ShowInvDuty;
extern EntryPoint<void(int contractId, int side, int subject)> ShowRentDocEntry;
extern EntryPoint<void(int contractId, int custId)> AskRentOperationsPeriod;
extern Routine ShowRentPriceUpdate;
extern Routine ShowFinPlanUpdate;
extern Routine ShowCurrencyDogRents;
extern Routine ShowFinPlansRecalc;
// The register's listed rows and its filter caption.
extern EntryPoint<void(const grid::RowModel& rows, const QString& filterCaption)> ShowDogRentRegisterPrint;
extern EntryPoint<void(int contractId)> ShowDogRentFinAnalysis;
// The obligation pickers of a rent payment row (TfrmTaxKTF, TfrmTaxKTLiF) open these.
// True on OK with the period and the condition (0 due, 1 paid).
extern EntryPoint<bool(QDate& from, QDate& to, int& condition)> PickDueOrPaidPeriod;
extern EntryPoint<void(int obligationId, int condition, const QDate& from, const QDate& to)> ShowTaxPayments;
extern EntryPoint<void(int obligationId)> ShowTaxOpeningBalances;
// The edit of a contract (TfrmEdDogRentF) opens the editing of its opening balances.
extern EntryPoint<void(int contractId)> ShowRentFirstSaldoEdit;
// The desk payment under a rent contract ("Плащане по договор за наем"): its buttons "Финансов план",
// "Неплатени ф-ри", "Лихви..." and "Плащания".
extern EntryPoint<void(int contractId)> ShowRentFinPlanInfo;
extern EntryPoint<void(int contractId)> ShowRentInvProCertification;
// True when the accrued interest of the contract was posted or corrected.
extern EntryPoint<bool(int contractId)> ShowLixPersonal;
// The accounting views of a contract (TfrmRPayF, TfrmIpayF, TfrmRentpayF, TfrmInvProInfoF), opened from
// "Счетоводни операции по договор": the documents' statement comes with its bound values.
extern EntryPoint<void(int contractId, const QString& statement,
                       const QList<QPair<QString, fb::Value>>& values, const QString& description,
                       const QDate& from, const QDate& to)>
    ShowRentOperations;
extern EntryPoint<void(int contractId, const QDate& from, const QDate& to)> ShowInternalOperations;
extern EntryPoint<void(int contractId, const QDate& from, const QDate& to)> ShowRentPayments;
extern EntryPoint<void(int contractId)> ShowInvProInfo;

// ---- Obligations
extern Routine ShowTaxFreePayment;
extern Routine ShowTaxFreeRegister;
// The register of obliged persons invoices its current obligation ahead of payment.
extern EntryPoint<void(int obligationId)> ShowInvDutyTax;
// The desk payment of obligations opens the certification of a person's invoices issued ahead.
extern EntryPoint<void(int custId)> ShowTaxInvProCertification;
extern Routine ShowTrashSettings;

// ---- Licence fees
extern Routine ShowLicPayment;
extern Routine ShowLicInvoiceStorno;
extern Routine ShowLicPkoAnnulment;
extern Routine ShowLicSettings;
extern Routine ShowLicSettingsByKind;
extern Routine ShowLicTransfer;

// ---- Penalties
// True on OK with the person's id in the penalty database, the kind of penalty and the local person id.
extern EntryPoint<bool(int& personId, int& kindId, int& localPersonId)> PickPenaltyPayer;
extern EntryPoint<bool(int& personId, int& kindId, int& localPersonId)> PickPenaltyPayerModel1;
// True on OK; also the base's identification text and the index (0..3) of the base searched.
extern EntryPoint<bool(int& personId, int& kindId, int& localPersonId, QString& baseText, int& baseIndex)>
    PickRemotePenaltyPayer;
extern EntryPoint<void(int personId, int kindId, int localPersonId)> ShowPenaltyPayment;
extern EntryPoint<void(int personId, int kindId, int localPersonId)> ShowPenaltyPaymentModel1;
extern EntryPoint<void(int personId, int kindId, int localPersonId, int baseIndex, int account7Id,
                       int remotePartId, int localPartId, const QString& baseText)>
    ShowRemotePenaltyPayment;
extern Routine ShowPenaltyInvoiceStorno;
extern Routine ShowPenaltyPkoAnnulment;

// ---- Closing and reports
extern Routine ShowDayEnd;
extern Routine ShowMonthEnd;
extern Routine ShowYearEnd;
extern Routine ShowChronologicalTurnoverSheet;
extern Routine ShowSalesJournal;
extern Routine ShowBinDistribution;
extern Routine ShowTextPrinterReports;
extern Routine ShowRevenueOperations;
extern Routine ShowEmployeeOperations;
extern Routine ShowOperationsByTemplate;
extern Routine ShowAccountsByBin;

// ---- Ledger
extern Routine ShowManualEntry;
extern Routine ShowChartOfAccounts;
extern Routine PickBin;  // the BIN register; the menu does not use the chosen row
extern Routine ShowKindPartRegister;
extern Routine ShowDefContRegister;
extern Routine ShowDocumentRegisterFilter;
extern Routine ShowPersonDocuments;
extern Routine ShowOperationListPeriod;
extern Routine ShowAccountJournalPeriod;
extern Routine ShowGeneralLedgerPeriod;
extern Routine ShowSyntheticTurnoverPeriod;
extern Routine ShowAnalyticTurnoverPeriod;
extern Routine ShowAccountsState;

// ---- Cash desk
extern Routine ShowFeeInvoicingEntry;
extern Routine ShowPkoDuplicate;
extern Routine ShowInvoiceRegister;

// ---- Rent register, reference side
extern Routine ShowCurrencyRates;

// ---- Foundation registers and settings
extern Routine ShowPersonalOptions;
extern Routine ShowGeneralSettings;
extern Routine ShowCashierSettings;
extern Routine ShowPersonsRegister;  // the menu does not use the chosen person
extern Routine ShowEntityKinds;
extern Routine ShowSettlements;
extern Routine ShowInterestRates;
extern Routine ShowInterestCalc;

}  // namespace modules
