/*
 * Loads the accounting settings of a rent kind, a tax kind and the provisions into the globals
 * AccRent, AccTax and AccProv, and checks the accounting columns of a contract or tax obligation
 * with their partidas. The loaders clear their global, read a view through a fresh read-committed
 * transaction and copy each non-null column through tables pairing a member pointer with its
 * column name, so a missing row leaves the defaults. The checks read one row of viewDogrentAcc or
 * ViewTaxAcc and hand it to evaluate, which applies the rules; the Check functions collect
 * messages, the Is functions only count failures.
 */
#include "rent/register/rentacc.h"

#include <functional>
#include <optional>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

// Filled by the Load functions and reset to default-constructed values by the Clear ones.
TaccRent AccRent;
TaccTax AccTax;
TaccProv AccProv;

namespace {

// A member pointer with its column, so one loop can assign rec.*field for every entry; a table
// typed on TaccKind serves both rent and tax records.
template <class Record>
struct IntColumn {
    qint32 Record::*field;
    const char* column;
};
template <class Record>
struct TextColumn {
    QString Record::*field;
    const char* column;
};

// The kind columns shared by rent and tax kinds, copied through the TaccKind part of either
// record.
const IntColumn<TaccKind> kKindInts[] = {
    {&TaccKind::AR, "RAR"},   {&TaccKind::PR, "RPR"},   {&TaccKind::AL, "RAL"},     {&TaccKind::PL, "RPL"},
    {&TaccKind::AR7, "RAR7"}, {&TaccKind::AL7, "RAL7"}, {&TaccKind::HASL, "RHASL"},
};

const TextColumn<TaccKind> kKindTexts[] = {
    {&TaccKind::AR_SINS, "RAR_SINS"},       {&TaccKind::AR_ANS, "RAR_ANS"},
    {&TaccKind::AR_SUBANS, "RAR_SUBANS"},   {&TaccKind::AR_ANSNAME, "RAR_ANSNAME"},
    {&TaccKind::PR_NUM, "RPR_NUM"},         {&TaccKind::PR_NAME, "RPR_NAME"},
    {&TaccKind::AL_SINS, "RAL_SINS"},       {&TaccKind::AL_ANS, "RAL_ANS"},
    {&TaccKind::AL_SUBANS, "RAL_SUBANS"},   {&TaccKind::AL_ANSNAME, "RAL_ANSNAME"},
    {&TaccKind::PL_NUM, "RPL_NUM"},         {&TaccKind::PL_NAME, "RPL_NAME"},
    {&TaccKind::AR7_SINS, "RAR7_SINS"},     {&TaccKind::AR7_ANS, "RAR7_ANS"},
    {&TaccKind::AR7_SUBANS, "RAR7_SUBANS"}, {&TaccKind::AR7_ANSNAME, "RAR7_ANSNAME"},
    {&TaccKind::AL7_SINS, "RAL7_SINS"},     {&TaccKind::AL7_ANS, "RAL7_ANS"},
    {&TaccKind::AL7_SUBANS, "RAL7_SUBANS"}, {&TaccKind::AL7_ANSNAME, "RAL7_ANSNAME"},
    {&TaccKind::AR_BIN, "RAR_BIN"},         {&TaccKind::AR_BINPAR, "RAR_BINPAR"},
    {&TaccKind::AL_BIN, "RAL_BIN"},         {&TaccKind::AL_BINPAR, "RAL_BINPAR"},
    {&TaccKind::AR7_BIN, "RAR7_BIN"},       {&TaccKind::AR7_BINPAR, "RAR7_BINPAR"},
    {&TaccKind::AL7_BIN, "RAL7_BIN"},       {&TaccKind::AL7_BINPAR, "RAL7_BINPAR"},
};

const IntColumn<TaccRent> kRentInts[] = {{&TaccRent::HASSTATICTRASH, "RHASSTATICTRASH"}};
const TextColumn<TaccRent> kRentTexts[] = {{&TaccRent::NDEF, "RNDEF"}, {&TaccRent::ADEF, "RADEF"}};

// Tax kinds add integers only, so LoadAccTax uses copyInts for them.
const IntColumn<TaccTax> kTaxInts[] = {
    {&TaccTax::HasDds, "RHASDDS"}, {&TaccTax::PerMonth, "RPERMONTH"}, {&TaccTax::MonthDate, "RMONTHDATE"}};

const IntColumn<TaccProv> kProvInts[] = {
    {&TaccProv::AR_491, "RAR_491"}, {&TaccProv::PR_491, "RPR_491"},   {&TaccProv::AR_672, "RAR_672"},
    {&TaccProv::AR_671, "RAR_671"}, {&TaccProv::AR_1309, "RAR_1309"},
};

const TextColumn<TaccProv> kProvTexts[] = {
    {&TaccProv::AR491_SINS, "RAR491_SINS"},         {&TaccProv::AR491_ANS, "RAR491_ANS"},
    {&TaccProv::AR491_SUBANS, "RAR491_SUBANS"},     {&TaccProv::AR491_ANSNAME, "RAR491_ANSNAME"},
    {&TaccProv::PR491_NUM, "RPR491_NUM"},           {&TaccProv::AR672_SINS, "RAR672_SINS"},
    {&TaccProv::AR672_ANS, "RAR672_ANS"},           {&TaccProv::AR672_SUBANS, "RAR672_SUBANS"},
    {&TaccProv::AR672_ANSNAME, "RAR672_ANSNAME"},   {&TaccProv::AR671_SINS, "RAR671_SINS"},
    {&TaccProv::AR671_ANS, "RAR671_ANS"},           {&TaccProv::AR671_SUBANS, "RAR671_SUBANS"},
    {&TaccProv::AR671_ANSNAME, "RAR671_ANSNAME"},   {&TaccProv::AR1309_SINS, "RAR1309_SINS"},
    {&TaccProv::AR1309_ANS, "RAR1309_ANS"},         {&TaccProv::AR1309_SUBANS, "RAR1309_SUBANS"},
    {&TaccProv::AR1309_ANSNAME, "RAR1309_ANSNAME"}, {&TaccProv::AR_BIN, "RAR_BIN"},
    {&TaccProv::AR_BINPAR, "RAR_BINPAR"},
};

// Copies every column that is not null into its field.
template <class Record, class Base, size_t NI, size_t NT>
void copyColumns(const fb::Query& q, Record& rec, const IntColumn<Base> (&ints)[NI],
                 const TextColumn<Base> (&texts)[NT]) {
    // A null column leaves the field as it was, which after the Clear call is its default; Base
    // lets a table of base-class members fill a derived Record.
    for (const IntColumn<Base>& c : ints) {
        const fb::Value v = q.value(QString::fromLatin1(c.column));
        if (!v.isNull())
            rec.*(c.field) = v.toInt();
    }
    for (const TextColumn<Base>& c : texts) {
        const fb::Value v = q.value(QString::fromLatin1(c.column));
        if (!v.isNull())
            rec.*(c.field) = v.toString();
    }
}

template <class Record, class Base, size_t NI>
void copyInts(const fb::Query& q, Record& rec, const IntColumn<Base> (&ints)[NI]) {
    for (const IntColumn<Base>& c : ints) {
        const fb::Value v = q.value(QString::fromLatin1(c.column));
        if (!v.isNull())
            rec.*(c.field) = v.toInt();
    }
}

// Settings and checks read what is committed at the moment of the call: a snapshot kept
// open by an earlier reading would show a contract or a partida as it was then.
class FreshRead {
  public:
    // Started on construction and abandoned on destruction, whichever return the caller takes, so
    // every read sees data committed at that moment.
    FreshRead() : tr_(Datam->db, fb::Isolation::ReadCommitted) { tr_.start(); }
    ~FreshRead() { tr_.abandon(); }
    fb::Transaction& tr() { return tr_; }

  private:
    fb::Transaction tr_;
};

// The row of a kind's view when its code is above 0.
bool readKindRow(fb::Query& q, int code) {
    // On true the query stays on its row, which the caller copies; no row, a null RCODE or a code
    // of 0 or below give false and leave the global cleared.
    q.bind(QStringLiteral("Rcode"), code);
    q.exec();
    if (!q.next())
        return false;
    const fb::Value rcode = q.value(QStringLiteral("RCODE"));
    return !rcode.isNull() && rcode.toInt() > 0;
}

// The accounting columns of one contract or obligation.
struct AccRow : TDogRentAccColumns {
    bool found = false;
    QString nDog;
    QDate dateOk;
};

// The statements stay prepared with the transaction: a close checks every contract in one.
AccRow readAccRow(fb::Transaction& tr, const QString& sql, int id) {
    // Prepared once per transaction and reused; the id goes to :nId. RID must be 1 or more for the
    // row to count as found.
    fb::Query& q = tr.prepared(sql);
    q.bind(QStringLiteral("nId"), id);
    q.exec();
    AccRow r;
    if (!q.next()) {
        q.close();
        return r;
    }
    const fb::Value rid = q.value(QStringLiteral("RID"));
    r.found = !rid.isNull() && rid.toInt() >= 1;
    // RN_DOG and RDATE_OK are read only when the view has them; otherwise nDog stays empty and
    // dateOk invalid.
    if (q.hasColumn(QStringLiteral("RN_DOG")))
        r.nDog = q.value(QStringLiteral("RN_DOG")).toString();
    if (q.hasColumn(QStringLiteral("RDATE_OK")))
        r.dateOk = q.value(QStringLiteral("RDATE_OK")).toDate();
    // Assigning to the base part overwrites only the shared columns, leaving found, nDog and
    // dateOk as set above.
    static_cast<TDogRentAccColumns&>(r) = ReadDogRentAccColumns(q);
    // Closed so the same prepared statement can run again for the next id.
    q.close();
    return r;
}

// The balance row of a partida (one per partida, see UQ_PARTY_PART).
struct PartyRow {
    bool found = false;
    int partId = 0;
    double saldo = 0;
};

PartyRow readParty(fb::Transaction& tr, int partida) {
    // found rests on ID not being null, and PART_ID is kept so evaluate can compare it with the
    // partida asked for.
    fb::Query& q = tr.prepared(QStringLiteral("Select Id,Part_Id,nSaldo from Party where Part_id=:id"));
    q.bind(QStringLiteral("id"), partida);
    q.exec();
    PartyRow p;
    if (q.next()) {
        p.found = !q.value(QStringLiteral("ID")).isNull();
        p.partId = q.value(QStringLiteral("PART_ID")).toInt();
        p.saldo = q.value(QStringLiteral("NSALDO")).toDouble();
    }
    q.close();
    return p;
}

// The rules of the check; each failure adds its line when a list is given. Returns the
// number of failures.
int evaluate(const AccRow& r, const std::function<PartyRow(int)>& partyOf, QStringList* out,
             TDogRentSaldo* saldo) {
    int failures = 0;
    // Without a list only the count grows, which is all the Is functions need.
    auto fail = [&](const QString& text) {
        ++failures;
        if (out)
            out->append(text);
    };
    // The balance is written even on failure, as 0 when no row exists. Example: asking for 15 and
    // getting a row with PART_ID 16 adds the deleted-partida text followed by намерена: 16
    // търсена: 15.
    auto partida = [&](int id, double* balance, const QString& deleted) {
        const PartyRow p = partyOf(id);
        if (balance)
            *balance = p.found ? p.saldo : 0;
        if (!p.found)
            fail(deleted);
        else if (p.partId != id)
            fail(deleted + QStringLiteral(" намерена: ") + QString::number(p.partId) +
                 QStringLiteral(" търсена: ") + QString::number(id));
    };
    // A missing row is a single failure and ends the check, since no other column means anything
    // then.
    if (!r.found) {
        fail(QStringLiteral("Не намирам счетоводни данни за този договор"));
        return failures;
    }
    // A null status fails, as does any value other than 1.
    if (r.isValidNull || r.isValid != 1)
        fail(QStringLiteral("Договорът е със статус невалиден!"));
    if (r.codeAnsR < 1)
        fail(QStringLiteral("Неизбрана счетоводна сметка за отчитане на договора"));
    if (r.codeGR < 1)
        fail(QStringLiteral("Неизбрана счетоводна сметка за приходи от наеми по договора"));
    // The Party row is looked up only for a chosen partida, so an unchosen one counts once, not
    // twice.
    if (r.partidR < 1)
        fail(QStringLiteral("Неизбрана счетоводна партида за аналитично отчитане на договора"));
    else
        partida(r.partidR, saldo ? &saldo->RentSaldo : nullptr,
                QStringLiteral("Изтрита счетоводна партида за договора! Уведомете Администратора!"));
    // The interest rules apply only when RISOLIX is exactly 1; the interest partida is looked up
    // only when above 0.
    if (r.hasInterest) {
        if (r.codeAnsL < 1)
            fail(QStringLiteral("Неизбрана счетоводна сметка за начислени лихви по договора"));
        if (r.partidL < 1)
            fail(QStringLiteral("Неизбрана счетоводна партида за начислени лихви по договора"));
        if (r.codeGL < 1)
            fail(QStringLiteral("Неизбрана счетоводна сметка за приходи от начислени лихви по договора"));
        if (r.partidL > 0)
            partida(
                r.partidL, saldo ? &saldo->LixSaldo : nullptr,
                QStringLiteral("Изтрита счетоводна партида за лихви по договора! Уведомете Администратора!"));
    }
    return failures;
}

int evaluate(fb::Transaction& tr, const AccRow& r, QStringList* out, TDogRentSaldo* saldo) {
    // The Party rows are read in the same transaction as the accounting row.
    return evaluate(
        r, [&tr](int id) { return readParty(tr, id); }, out, saldo);
}

const QString kDogRentAcc = QStringLiteral("Select * from viewDogrentAcc(:nId)");
const QString kTaxAcc = QStringLiteral("Select * from ViewTaxAcc(:nId)");

}  // namespace

// Default construction resets every field, so a later Load with no usable row leaves nothing from
// an earlier kind.
void ClearAccRent() {
    AccRent = TaccRent();
}
void ClearAccTax() {
    AccTax = TaccTax();
}
void ClearAccProv() {
    AccProv = TaccProv();
}

void LoadAccRent(int code) {
    ClearAccRent();
    FreshRead read;
    fb::Query q(read.tr(), QStringLiteral("Select * from ViewVidNa where Rcode=:Rcode"));
    if (!readKindRow(q, code))
        return;
    // The kind part first, then the rent-only fields; both come from the one row readKindRow left
    // current.
    copyColumns(q, static_cast<TaccKind&>(AccRent), kKindInts, kKindTexts);
    copyColumns(q, AccRent, kRentInts, kRentTexts);
}

void LoadAccTax(int code) {
    ClearAccTax();
    FreshRead read;
    fb::Query q(read.tr(), QStringLiteral("Select * from ViewVidTax where Rcode=:Rcode"));
    if (!readKindRow(q, code))
        return;
    copyColumns(q, static_cast<TaccKind&>(AccTax), kKindInts, kKindTexts);
    copyInts(q, AccTax, kTaxInts);
}

void LoadAccProv() {
    ClearAccProv();
    FreshRead read;
    fb::Query q(read.tr(), QStringLiteral("Select * from ViewProv"));
    q.exec();
    if (!q.next())
        return;
    // The provisions count only when RAR_491 is above 0; otherwise AccProv stays cleared.
    const fb::Value ar = q.value(QStringLiteral("RAR_491"));
    if (ar.isNull() || ar.toInt() <= 0)
        return;
    copyColumns(q, AccProv, kProvInts, kProvTexts);
}

bool CheckDogRentAcc(int contractId, QStringList& messages) {
    messages.clear();
    FreshRead read;
    const AccRow row = readAccRow(read.tr(), kDogRentAcc, contractId);
    // Besides the messages, this writes the rent and interest balances into the global
    // DogRentSaldo.
    evaluate(read.tr(), row, &messages, &DogRentSaldo);
    if (!messages.isEmpty()) {
        // A missing date shows as the zero date of the desk's date values.
        const QDate date = row.dateOk.isValid() ? row.dateOk : QDate(1899, 12, 30);
        // The closing line names the contract by its trimmed number and its date as dd.MM.yyyy. It
        // is added only when something failed, so an empty list still means valid.
        messages.append(QStringLiteral("***Счетоводните грешки са за договор %1/%2")
                            .arg(row.nDog.trimmed(), date.toString(QStringLiteral("dd.MM.yyyy"))));
    }
    return messages.isEmpty();
}

bool IsDogRentAccValid(int contractId) {
    FreshRead read;
    // Opens its own fresh read; the overload below reuses a given transaction and the statements
    // prepared in it, for checking many contracts in one.
    return IsDogRentAccValid(read.tr(), contractId);
}

bool IsDogRentAccValid(fb::Transaction& tr, int contractId) {
    return evaluate(tr, readAccRow(tr, kDogRentAcc, contractId), nullptr, nullptr) == 0;
}

TDogRentAccColumns ReadDogRentAccColumns(const fb::Query& q) {
    TDogRentAccColumns c;
    // A null status is kept apart from its integer, so evaluate fails both a null and a 0.
    const fb::Value valid = q.value(QStringLiteral("RISVALID"));
    c.isValidNull = valid.isNull();
    c.isValid = valid.toInt();
    c.codeAnsR = q.value(QStringLiteral("RCODEANSR")).toInt();
    c.codeGR = q.value(QStringLiteral("RCODE_GR")).toInt();
    c.partidR = q.value(QStringLiteral("RPARTIDR")).toInt();
    const fb::Value olix = q.value(QStringLiteral("RISOLIX"));
    // Interest counts only for a non-null 1.
    c.hasInterest = !olix.isNull() && olix.toInt() == 1;
    c.codeAnsL = q.value(QStringLiteral("RCODEANSL")).toInt();
    c.partidL = q.value(QStringLiteral("RPARTIDL")).toInt();
    c.codeGL = q.value(QStringLiteral("RCODE_GL")).toInt();
    return c;
}

bool IsDogRentAccValid(const TDogRentAccColumns& c, const std::function<bool(int partida)>& partyExists) {
    AccRow r;
    static_cast<TDogRentAccColumns&>(r) = c;
    r.found = true;
    // No query runs: partId is set to the id asked for, so only existence can fail, never a
    // mismatch.
    const auto lookup = [&partyExists](int id) {
        PartyRow p;
        p.found = partyExists(id);
        p.partId = id;
        return p;
    };
    return evaluate(r, lookup, nullptr, nullptr) == 0;
}

bool IsTaxAccValid(int obligationId) {
    FreshRead read;
    return IsTaxAccValid(read.tr(), obligationId);
}

bool IsTaxAccValid(fb::Transaction& tr, int obligationId) {
    return evaluate(tr, readAccRow(tr, kTaxAcc, obligationId), nullptr, nullptr) == 0;
}

bool CheckTaxAcc(int obligationId, QStringList& messages) {
    messages.clear();
    FreshRead read;
    // Unlike CheckDogRentAcc, no balance is kept and no closing line is added.
    evaluate(read.tr(), readAccRow(read.tr(), kTaxAcc, obligationId), &messages, nullptr);
    return messages.isEmpty();
}

int NextTaxesId() {
    // Uses the shared counter transaction and commits whatever it holds right after reading; the
    // query is scoped so it is closed before that commit.
    fb::Transaction& tr = Datam->trCounter;
    tr.ensureStarted();
    tr.noteWrite();  // the select raises the generator
    int id = 0;
    {
        fb::Query q(tr, QStringLiteral("Select * from GenTaxes_Id"));
        id = q.scalar().toInt();
    }
    tr.commitIfActive();
    return id;
}

QDateTime DateOnly(const QDateTime& value) {
    // Keeps the date and sets the time to 00:00.
    return QDateTime(value.date(), QTime(0, 0));
}
