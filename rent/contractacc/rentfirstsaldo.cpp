/*
 * Reads a rent contract's opening-balance state, and loads or corrects the opening balances of its
 * rent and interest partidas through the server procedure RentFirstSaldo. Read gathers the
 * contract, its two accounts and two Party rows into a State, whose notes decide whether the
 * loading form may enter anything. Each load or correction re-reads that State with the Party rows
 * locked inside the write transaction and re-checks it before calling the procedure, so a change
 * made meanwhile by another desk refuses the write. The interactive wrappers ask for confirmation,
 * run the body in the data module's write transaction and turn RuleError into a warning and
 * fb::Error into kFailed plus the database message.
 */
#include "rent/contractacc/rentfirstsaldo.h"

#include <functional>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/report/format.h"

namespace firstsaldo {

const QString kConfirmRent = QStringLiteral("Потвърдете зареждането на начални салда по договора");
const QString kConfirmLix = QStringLiteral("Потвърдете зареждането на начални салда лихви или неустойки");
const QString kConfirmRentCorrection = QStringLiteral("Потвърдете редакцията на начални салда по договора");
const QString kConfirmLixCorrection =
    QStringLiteral("Потвърдете редакцията на начални салда лихви или неустойки");
// Raised by CorrectRent, and shown by CorrectRentInteractive before it asks for confirmation, once
// the rent partida's turnover differs from its opening balance.
const QString kHasOperations = QStringLiteral(
    "Вече има въведени операции по договора! Редакция на начално салдо е недопустимо! Можете да пробвата с "
    "бутон \"Чрез док.\"");
const QString kNoData = QStringLiteral("Не са заредени данни за редакция");
const QString kFailed = QStringLiteral("Грешка при осчетоводяване на начални салда ");

namespace {

const QString kNotValid = QStringLiteral("Този договор все още не е валиден за системата");
const QString kEnded = QStringLiteral("Този договор е прекратен");
const QString kRentLoaded = QStringLiteral("Заредени са начални салда по договора!");
const QString kLixLoaded = QStringLiteral("Заредени са начални салда за лихви по договора!");

QString Money(double v) {
    return report::formatNumber(v, QStringLiteral("#,##0.00"));
}

}  // namespace

// A partida of 0 or less returns a row with found false and every amount 0, without querying. With
// lock the "with lock" text is used, so the Party row stays locked until the caller's transaction
// ends.
PartyRow ReadParty(fb::Transaction& tr, int partida, bool lock) {
    PartyRow r;
    if (partida <= 0)
        return r;
    fb::Query& q = tr.prepared(
        lock ? QStringLiteral(
                   "select ID, DTS, KTS, NDEBIT, NKREDIT, NSALDO from Party where PART_ID = :id with "
                   "lock")
             : QStringLiteral("select ID, DTS, KTS, NDEBIT, NKREDIT, NSALDO from Party where PART_ID = :id"));
    q.bind(QStringLiteral("id"), partida).exec();
    if (q.next()) {
        r.found = true;
        r.id = q.value(0).toInt();
        r.dts = q.value(1).toDouble();
        r.kts = q.value(2).toDouble();
        r.nDebit = q.value(3).toDouble();
        r.nKredit = q.value(4).toDouble();
        r.nSaldo = q.value(5).toDouble();
    }
    q.close();
    return r;
}

QStringList RowLines(const PartyRow& r) {
    return {QStringLiteral("Нач.салдо ДТ=%1").arg(Money(r.dts)),
            QStringLiteral("Нач.салдо КТ=%1").arg(Money(r.kts)),
            QStringLiteral("  Обороти ДТ=%1").arg(Money(r.nDebit)),
            QStringLiteral("  Обороти КТ=%1").arg(Money(r.nKredit)),
            QStringLiteral("      Салдо =%1").arg(Money(r.nSaldo))};
}

namespace {

bool AccountExists(fb::Transaction& tr, int code) {
    fb::Query& q = tr.prepared(QStringLiteral("select CODE from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    const bool found = q.next();
    q.close();
    return found;
}

// Builds the State both forms show. Any note disables loading (entryEnabled), including the
// "loaded" lines and their five balance lines. Those go only to notes, not correctionInfos, so a
// partida that already holds a balance blocks a load but not a correction.
State Read(fb::Transaction& tr, int contractId, bool lock) {
    tr.ensureStarted();
    State s;
    s.contract = ReadDogrent(tr, contractId);
    // With no contract every flag stays false and notes stay empty; entryEnabled is still false
    // because contract is empty.
    if (!s.contract)
        return s;
    const Dogrent& d = *s.contract;
    s.rentAccountFound = AccountExists(tr, d.codeAnsR);
    s.lixAccountFound = AccountExists(tr, d.codeAnsL);
    s.rent = ReadParty(tr, d.partidR, lock);
    s.lix = ReadParty(tr, d.partidL, lock);

    if (d.isValid != 1) {
        s.notes << kNotValid;
        s.correctionInfos << kNotValid;
    }
    if (d.isEnd == 1) {
        s.notes << kEnded;
        s.correctionInfos << kEnded;
    }
    // An invalid contract leaves both rentEnabled and lixEnabled false and adds no missing-data
    // notes. Interest also needs isOlix == 1.
    if (d.isValid == 1) {
        s.lixEnabled = d.isOlix == 1 && d.partidL >= 1 && d.codeAnsL > 0;
        s.rentEnabled = d.partidR >= 1 && d.codeAnsR > 0;
        QStringList missing;
        if (s.rentEnabled) {
            if (!s.rentAccountFound)
                missing << QStringLiteral("Невъведена синт.с-ка за договора");
            if (!s.rent.found)
                missing << QStringLiteral("Невъведена персонална партида на договора");
        }
        if (s.lixEnabled) {
            if (!s.lixAccountFound)
                missing << QStringLiteral("Невъведена синт.с-ка за лихви по договора");
            if (!s.lix.found)
                missing << QStringLiteral("Невъведена персонална партида за лихви по договора");
        }
        s.notes << missing;
        s.correctionInfos << missing;
    }
    if (s.rent.found && s.rent.hasTurnover())
        s.notes << kRentLoaded << RowLines(s.rent);
    // The interest partida is reported as loaded only for a contract with interest (isOlix == 1).
    if (d.isOlix == 1 && s.lix.found && s.lix.hasTurnover())
        s.notes << kLixLoaded << RowLines(s.lix);
    return s;
}

// The amount is rounded to two decimals before binding. NKINDUPDATE is the side flag: 0 for a
// debit (owes) balance and 1 for a credit (paid ahead) one, matching the Side values.
void RentFirstSaldo(fb::Transaction& tr, int partida, double amount, int side) {
    fb::Query& q =
        tr.prepared(QStringLiteral("execute procedure RentFirstSaldo :NID, :NSUMA, :NKINDUPDATE, :CONR"));
    q.bind(QStringLiteral("NID"), partida)
        .bind(QStringLiteral("NSUMA"), Round2(amount))
        .bind(QStringLiteral("NKINDUPDATE"), side)
        .bind(QStringLiteral("CONR"), InstitutionConfig.RRemoteLocationId)
        .exec();
}

// A load goes on only while the form would still offer it.
const State& LoadableState(const State& s) {
    // Refuses with kNoData when there is no contract, otherwise with all notes joined by newlines.
    // A partida loaded earlier therefore refuses with the "loaded" text followed by its five
    // balance lines.
    if (!s.contract)
        throw RuleError(kNoData);
    if (!s.entryEnabled())
        throw RuleError(s.notes.join(QLatin1Char('\n')));
    return s;
}

// Nothing is written if the user declines. Returns true only when the body ran through
// RunWriteTransaction without throwing; any other exception type is passed on to the caller.
bool RunInteractive(const QString& confirm, const std::function<void(fb::Transaction&)>& body) {
    if (!ConfirmYesNo(confirm))
        return false;
    try {
        fb::RunWriteTransaction(Datam->trWrite, [&](int) { body(Datam->trWrite); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return false;
    } catch (const fb::Error& e) {
        ShowError(kFailed + e.message());
        return false;
    }
    return true;
}

}  // namespace

QStringList SideNames() {
    return {QStringLiteral("Наемателят Дължи"), QStringLiteral("Наемателят е Предплатил")};
}

// Compared after rounding to cents, so a turnover of 0.004 counts as none.
bool PartyRow::hasTurnover() const {
    return Round2(nDebit) != 0 || Round2(nKredit) != 0;
}

// For example, dts 100, nDebit 100, kts 0, nKredit 0 gives false; a later posting of 20 makes
// nDebit 120 and gives true.
bool PartyRow::hasOperations() const {
    return Round2(nDebit) != Round2(dts) || Round2(nKredit) != Round2(kts);
}

// A tie goes to kTenantOwes, so an empty row reads as owes 0.
Side PartyRow::side() const {
    return kts <= dts ? kTenantOwes : kTenantPaidAhead;
}

// For example, dts 50 and kts 80 give kTenantPaidAhead with amount 80.
double PartyRow::amount() const {
    return side() == kTenantOwes ? dts : kts;
}

State ReadState(fb::Transaction& tr, int contractId) {
    return Read(tr, contractId, false);
}

void LoadRent(fb::Transaction& tr, int contractId, double amount, int side) {
    // Read with lock so that the test in LoadableState and the write that follows see the same
    // Party row.
    const State s = Read(tr, contractId, true);
    LoadableState(s);
    // Any side other than kTenantPaidAhead is loaded as a debit (flag 0).
    if (s.rentEnabled && s.contract->partidR > 0)
        RentFirstSaldo(tr, s.contract->partidR, amount, side == kTenantPaidAhead ? 1 : 0);
}

void LoadLix(fb::Transaction& tr, int contractId, double amount) {
    const State s = Read(tr, contractId, true);
    LoadableState(s);
    // Interest is always loaded on the debit side (flag 0).
    if (s.lixEnabled && s.contract->isOlix == 1 && s.contract->partidL > 0)
        RentFirstSaldo(tr, s.contract->partidL, amount, 0);
}

void CorrectRent(fb::Transaction& tr, int contractId, double newAmount, int newSide) {
    const State s = Read(tr, contractId, true);
    // LoadableState is not applied here, so notes such as "loaded" or "ended" do not block a
    // correction. Only a missing contract or row, or operations, do.
    if (!s.contract || !s.rent.found)
        throw RuleError(kNoData);
    if (s.rent.hasOperations())
        throw RuleError(kHasOperations);
    const int partida = s.contract->partidR;
    const double old = s.rent.amount();
    // The old balance leaves on the side it stands on. For example, an old paid-ahead balance of
    // 80 followed by a new owes of 30 gives (−80, flag 1), then (30, flag 0). Both calls run in
    // the caller's one transaction.
    if (old != 0 && partida > 0)
        RentFirstSaldo(tr, partida, -old, s.rent.side());
    // When rentEnabled is false, for example on a contract no longer valid, the old balance is
    // removed and no new one is put in.
    if (s.rentEnabled && partida > 0)
        RentFirstSaldo(tr, partida, newAmount, newSide == kTenantPaidAhead ? 1 : 0);
}

void CorrectLix(fb::Transaction& tr, int contractId, double newAmount) {
    const State s = Read(tr, contractId, true);
    if (!s.contract)
        throw RuleError(kNoData);
    const Dogrent& d = *s.contract;
    // The old balance leaves from the side it stands on.
    const double old = d.isOlix == 1 && s.lix.found ? s.lix.amount() : 0;
    if (old != 0 && d.isOlix == 1 && d.partidL > 0)
        RentFirstSaldo(tr, d.partidL, -old, s.lix.side());
    // The new interest balance always goes in on the debit side.
    if (s.lixEnabled && d.partidL > 0)
        RentFirstSaldo(tr, d.partidL, newAmount, 0);
}

bool LoadRentInteractive(int contractId, double amount, int side) {
    return RunInteractive(kConfirmRent, [&](fb::Transaction& tr) { LoadRent(tr, contractId, amount, side); });
}

bool LoadLixInteractive(int contractId, double amount) {
    return RunInteractive(kConfirmLix, [&](fb::Transaction& tr) { LoadLix(tr, contractId, amount); });
}

bool CorrectRentInteractive(int contractId, double newAmount, int newSide) {
    {
        // This pre-check in its own read transaction lets the user see the refusal before any
        // confirmation. CorrectRent repeats it under lock, because the row may change before the
        // write starts.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        const State s = ReadState(tr, contractId);
        // Committed before any dialog, so no transaction stays open while the user reads the
        // warning or answers.
        tr.commit();
        if (!s.contract || !s.rent.found) {
            ShowWarning(kNoData);
            return false;
        }
        if (s.rent.hasOperations()) {
            ShowWarning(kHasOperations);
            return false;
        }
    }
    return RunInteractive(kConfirmRentCorrection,
                          [&](fb::Transaction& tr) { CorrectRent(tr, contractId, newAmount, newSide); });
}

bool CorrectLixInteractive(int contractId, double newAmount) {
    return RunInteractive(kConfirmLixCorrection,
                          [&](fb::Transaction& tr) { CorrectLix(tr, contractId, newAmount); });
}

}  // namespace firstsaldo
