#pragma once
// The VAT sales journal of a month: its rows and declaration totals built from the invoice
// register and the invoices issued ahead of payment, the corrections, the three files the tax
// authority takes (sales ledger, purchase ledger, declaration) and their copy to another medium.
// The rules and the messages the user sees; the windows are in frmdnevnf.h and frmviewddsf.h.

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace fb {
class Transaction;
}

namespace salesjournal {

// The ledger columns of a journal row, in the order of the sales ledger file.
inline constexpr std::array<const char*, 17> kSsFields{"ss10", "ss20", "ss11", "ss21", "ss12", "ss26",
                                                       "ss22", "ss23", "ss13", "ss24", "ss14", "ss15",
                                                       "ss16", "ss17", "ss18", "ss19", "ss25"};
// The money columns of the declaration, in the order of the declaration file.
inline constexpr std::array<const char*, 30> kDsFields{
    "ds01", "ds20", "ds11", "ds21", "ds12", "ds22", "ds23", "ds13", "ds24", "ds14",
    "ds15", "ds16", "ds17", "ds18", "ds19", "db30", "db31", "db41", "db32", "db42",
    "db43", "dr33", "dr40", "dr50", "dr60", "dr70", "dr71", "dr80", "dr81", "dr82"};

// One journal row (one document).
struct TJournalRow {
    int id = 0;
    QString vin, period, klon, dantype, docno, knum, kname, sdelka;
    std::array<double, 17> ss{};  // in the order of kSsFields
    int invNumInt = 0;
    QString ddate;  // dd/mm/yyyy

    double& at(const char* field);
    double at(const char* field) const;
};

// The declaration totals (one row).
struct TDeclaration {
    QString period, vin, name, face;
    int snumber = 0, bnumber = 0;
    std::array<double, 30> ds{};  // in the order of kDsFields

    double& at(const char* field);
    double at(const char* field) const;
};

enum class DealFilter { All = 0, Taxable = 1, Exempt = 2 };

// A kind of document the journal may take.
struct TJournalKind {
    int id = 0;
    bool idNull = false;
    QString name;
};

// The kinds of document the journal offers (20, 21, 22, 24..27), by id.
std::vector<TJournalKind> ReadJournalKinds(fb::Transaction& tr);

// The characters 0..9 of the trimmed text, in order.
QString DigitsOnly(const QString& text);

// The persons, read once for the dialog's life and looked up in memory.
class TCounterpartyBook {
  public:
    void load(fb::Transaction& tr);
    bool isOpen() const { return open_; }
    // Number and name of the document's counterparty: VAT number, else register number (its
    // digits), else personal number, else fifteen nines; the name's first 50 characters.
    void counterparty(int custId, QString* number, QString* name) const;

  private:
    struct Person {
        QString vatn, bulstat, egn, name;
    };
    QHash<int, Person> persons_;
    bool open_ = false;
};

inline const QString kNoPersonNumber = QStringLiteral("999999999999999");

struct TJournalRequest {
    int month = 0;  // 1..12; 0 is "<Неизбран>"
    int year = 0;
    std::vector<TJournalKind> kinds;  // the checked kinds, in list order
    DealFilter deal = DealFilter::All;
    bool byAccounts = false;
};

// The registered person's values the journal takes from Onr.
struct TVatPersonValues {
    QString vin, klon, name, contact;
};

// The messages of the build's refusals.
extern const QString kNotVatRegistered;
extern const QString kOnrNotSet;
extern const QString kNoMarkedAccounts;
extern const QString kNoKindChecked;
extern const QString kInvalidPeriod;

// The journal of one month: the rows, the declaration and the title.
class TSalesJournal {
  public:
    // Builds the journal afresh; a refusal throws RuleError and leaves the journal as it was.
    // `progress` is called after every document examined (may be empty).
    void build(fb::Transaction& read, const TCounterpartyBook& book, const TJournalRequest& request,
               const std::function<void()>& progress = {});

    std::vector<TJournalRow> rows;
    TDeclaration declaration;
    QString title;
    // The documents whose number is not exactly 10 characters, left out ("N:<number>/<date>").
    QStringList leftOut;

    // The registered person's values as the journal reads them (defaults for what Onr lacks).
    static TVatPersonValues ReadVatPerson(fb::Transaction& read);

  private:
    int nextId_ = 1;
};

// The text of the warning that lists the documents left out of the journal.
QString LeftOutWarning(const QStringList& leftOut);

// ----- Corrections -----

extern const QString kNoDeleteRights;
extern const QString kNoModifyRights;
// Sets the VAT (ss21 and ss20) of every row with a positive base to base × rate / 100;
// the number of rows changed.
int AutoCorrectVat(std::vector<TJournalRow>& rows, double rate);
// Zeroes the amounts of the replaced and corrected invoices of January and February 2007, in
// one transaction of its own on `write`; the number of invoices changed.
int CorrectInvoices2007(fb::Transaction& write);

// ----- Export -----

struct TExportSums {
    int count = 0;
    double ss10 = 0, ss11 = 0, ss21 = 0, ss19 = 0;
    QStringList shortIdWarnings;  // one per row whose counterparty number is under 7 characters
};
TExportSums ComputeExportSums(const std::vector<TJournalRow>& rows);
// Whether the whole parts of the journal's VAT and the VAT computed from its base differ.
bool VatMismatch(const TExportSums& sums, double rate);
QString VatMismatchQuestion(const TExportSums& sums, double rate);
// The declaration's totals from the sums of the rows.
void FillDeclarationTotals(TDeclaration& declaration, const TExportSums& sums);

// One line of the sales ledger (MIK bytes, CR LF included). An amount wider than its field
// throws RuleError naming the row; nothing is cut.
QByteArray SalesLedgerLine(const TJournalRow& row, int lineNumber);
// The declaration's line (MIK bytes, CR LF included); an overwide amount throws RuleError.
QByteArray DeclarationLine(const TDeclaration& declaration);

extern const QString kSalesLedgerFile;     // "Prodagbi.txt"
extern const QString kPurchaseLedgerFile;  // "Pokupki.txt"
extern const QString kDeclarationFile;     // "Deklar.txt"

struct TLedgerFiles {
    QString salesLedger, purchaseLedger, declaration;  // full paths
};
// Composes every line first (a refusal writes nothing), then writes the three files into the
// folder. A file that cannot be written throws RuleError naming it.
TLedgerFiles WriteLedgerFiles(const QString& folder, const std::vector<TJournalRow>& rows,
                              const TDeclaration& declaration);

// Copies one file; the destination may be a folder, which then takes the source's name.
// Throws RuleError "Cannot open file %s" / "Cannot create file %s".
void CopyFileChunked(const QString& source, const QString& destination);
// Copies the three files by their full paths into the folder, in the order sales ledger,
// declaration, purchase ledger; `before` is told each file name before its copy.
void CopyLedgerFiles(const TLedgerFiles& files, const QString& folder,
                     const std::function<void(const QString&)>& before = {});

// ----- The registered person (Onr) -----

struct TOnrData {
    QString bulstat, vin, name, klon, address, bPost, bName, faceEgn, face, phone, face1, face2, face3,
        facePk, faceGrad, faceAddr1, faceAddr2, faceAddr3;
    bool representative = true;  // "R"; false: "A" (proxy)
};
// The form's values: the stored row, with the configuration's defaults for what is missing.
TOnrData ReadOnr(fb::Transaction& read);
// The first failed check's message, empty when the data may be saved.
QString CheckOnr(const TOnrData& data);
// Checks and saves in one transaction of its own on `write`; a refusal throws RuleError.
void SaveOnr(fb::Transaction& write, const TOnrData& data);

}  // namespace salesjournal
