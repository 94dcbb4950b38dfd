#pragma once
// The monthly invoices of rent, without their windows: the choice of kinds and month, the
// collection of the contracts whose monthly close booked an accrual in the month, and the
// creation of one invoice ahead of payment per contract in debt, with its VAT document.
//
// Each contract is billed in one transaction of its own: the invoice number, the InvPro row
// and its VAT document are committed together or not at all, and the close document is
// locked and looked up there, so a second press, a rerun after a crash or a second desk
// never bills one close document twice.

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <vector>

namespace fb {
class Transaction;
}

namespace rentinv {

inline const QString kNoKindTicked =
    QStringLiteral("Не сте маркирали нито един вид договор за създаване на фактури");
inline const QString kNoKindRights =
    QStringLiteral("Изберете само наемни отношения за които имате дефинирани права за достъп");
inline const QString kNoKindsFound = QStringLiteral("Няма договори за наем по така избраните от Вас видове");
inline const QString kAlreadyCaption = QStringLiteral("Внимание!");
inline const QString kInfoCaption = QStringLiteral("Информация за издадени фактури за видове договори!");
inline const QString kNotEnabled = QStringLiteral("Не сте разрешили този модел на работа!");
inline const QString kNoContracts = QStringLiteral("Липсват записи за обработка");
inline const QString kNothingToCreate =
    QStringLiteral("Няма записи за създаване на фактури по наемни отношения");
inline const QString kCreated = QStringLiteral("Създаването на фактури завърши");
inline const QString kVatFailed = QStringLiteral("Грешка при осчетоводяване на ДДС по месечни фактури");
inline const QString kMarkFailed = QStringLiteral("Грешка при запис на създадени фактури");

// A run stopped because no invoice number could be drawn; the numbering service has said why.
struct TNumberingStopped {};

// The run was refused before it billed anything: the monthly close of the month is running
// or not complete for some of the kinds. `text` names them.
struct TCloseIncomplete {
    QString text;
};

// The marks of the kinds could not be written; the invoices made stay.
struct TMarkFailed {
    QString text;  // the database's
};

// The kinds text from integer codes: "1,3".
QString KindsText(const std::vector<int>& codes);
// The codes of a kinds text; false when a piece is not an integer (nothing may be composed
// into a statement from it then).
bool ParseKindsText(const QString& text, std::vector<int>* codes);

// The invoice date of a run for the chosen month: the server date, or the last day of the
// chosen month when the server date is later.
QDate RentInvoiceDate(QDate serverDate, int month, int year);

// What "Добре" of the kinds dialog decides.
struct TKindsAnswer {
    enum class Kind { Nothing, Warning, Already, Ok };
    Kind kind = Kind::Nothing;
    QString text;   // the warning, or the lines shown under "Внимание!"
    QString kinds;  // with Ok
    QDate date;     // with Ok
};

// The dialog's checks in their order, over the ticked codes in list order. Month 0 is
// "<неизбран месец>". The kinds already invoiced are tested in the column of the month the
// run will bill: the invoice date's.
TKindsAnswer CheckRentInvoiceKinds(fb::Transaction& tr, const std::vector<int>& ticked, int month, int year,
                                   QDate serverDate, int userId);

// Why the kinds of the kinds text cannot be billed for the month (1..12) yet, as committed
// now: the month is not closed for some of them (its mark is empty: not closed at all, or a
// run broken off midway). The close documents that bill the month are then missing or still
// coming, and the mark of the invoices would keep them from being billed ever. The text names
// those kinds only, each with its own reason: a kind the close has posted documents for in the
// month (its journal, MCLOSEDONE of WorkYear) is being closed now or was broken off, by the
// close's lock (TCloseLock::state: running, left behind to be released in Kelmit, released); a
// kind without any was not closed and needs a close of its own. Empty when they can be billed,
// also while a close of other kinds runs.
QString CloseNotCompleteText(const QString& kindsText, int month);

// The text of "Информация" for the chosen month (1..12); empty for none.
QString RentInvoiceInfoText(fb::Transaction& tr, int month, int workYear);

// The period text of a close document's basis: its "/" and digits in their order.
QString PeriodText(const QString& closeOsn);
// The basis of the invoice, cut to 80.
QString RentInvoiceBasis(const QString& periodText, const QString& nDog, QDate dateOk);
// The invoiced amount: the lesser of the accrual (0 when negative) and the debt; 0 when the
// balance (credit minus debit) is not in debt.
double RentInvoiceAmount(double accrual, double saldo);

// One contract of the working set.
struct TRentInvoiceRow {
    int dogrentId = 0;
    QString nDog;
    QDate dateOk;
    QDate invCreDate;
    int custId = 0;
    int isValid = 0, isBlocked = 0;
    int codeNaem = 0;
    int partidR = 0;
    int isDds = 0;
    double nDebit = 0, nKredit = 0, nSaldo = 0;
    int orderId = 0;
    QDate dateO;
    double amountItems = 0, amountDds = 0, amountTotal = 0;
    QString osn;
};

// One contract of the list: the columns of ViewDogRent the creation uses.
struct TRentInvoiceContract {
    int id = 0;
    QString nDog;
    QDate dateOk;
    int custId = 0;
    int isValid = 0, isBlocked = 0;
    int codeNaem = 0;
    int partidR = 0;
    int isDds = 0;
};

struct TRentInvoiceResult {
    int created = 0;  // invoices written
    int vatDocuments = 0;
    int passedOver = 0;  // billed already, or nothing to bill
};

class TRentInvoiceCreation {
  public:
    // Refuses (RuleError) a kinds text that is not a list of integers.
    TRentInvoiceCreation(const QString& kindsText, QDate invoiceDate);

    QDate periodFrom() const { return from_; }
    QDate periodTo() const { return to_; }
    const QString& kindsText() const { return kinds_; }

    // The valid, unblocked contracts of the kinds, by id.
    std::vector<TRentInvoiceContract> LoadContracts(fb::Transaction& tr) const;
    // The working set anew: a row for each contract with a close document in the period.
    void Collect(fb::Transaction& tr, const std::vector<TRentInvoiceContract>& contracts,
                 const std::function<void()>& step = {});
    const std::vector<TRentInvoiceRow>& rows() const { return rows_; }

    // Bills the working rows in the data module's write transaction, one commit per
    // contract, then marks the kinds and empties the working set. `documentDate` is the
    // date of the VAT documents, `postingMonth` their month. A failure stops the run and
    // passes on (the contracts billed before it stay billed; the kinds stay unmarked); a
    // failure of the marks throws TMarkFailed. The close of the month is tested again first
    // (another desk may have begun one since the dialog): TCloseIncomplete, nothing billed.
    TRentInvoiceResult Create(QDate documentDate, int postingMonth, const std::function<void()>& step = {});
    // Marks the invoice date's month of every chosen kind with the invoice date.
    void MarkKinds();

  private:
    bool CreateOne(const TRentInvoiceRow& row, QDate documentDate, int postingMonth,
                   TRentInvoiceResult& result);

    // Reference data of a run, read in its first transaction that needs it: the bank and the
    // text of each kind, and the two VAT accounts.
    struct KindData {
        int bankId = 0;
        QString applyOsn;
    };
    struct VatAccount {
        int code = 0;
        QString sins, ans, subAns;
        bool found = false;
    };
    VatAccount ReadAccount(fb::Transaction& tr, int code, bool onlyWhenOne);
    const KindData& Kind(fb::Transaction& tr, int code);

    QString kinds_;
    QDate date_, from_, to_;
    std::vector<TRentInvoiceRow> rows_;
    std::map<int, KindData> kindData_;
    std::map<std::pair<int, bool>, VatAccount> accounts_;
};

}  // namespace rentinv
