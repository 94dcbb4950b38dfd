/*
 * Decides whether an obligation's opening balances may be loaded, and loads them through the
 * TaxFirstSaldo procedure. ReadState reads the obligation's flags, partidas and accounts and both
 * partida rows, and builds the panel lines that keep input closed. LoadableState reads that state
 * again inside the write transaction and throws RuleError on any bar, so the loads check where
 * they write. RunInteractive wraps a load for the user: a read-committed check for an earlier
 * load, the confirmation, then the body in the data module's write transaction, with rule and
 * database errors turned into messages.
 */
#include "obligations/taxfirstsaldo.h"

#include <functional>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

namespace taxsaldo {

const QString kConfirmPrincipal = QStringLiteral(
    "Потвърдете зареждането на начални салда по финансовото отношение! В последствие няма да можете да "
    "извършите корекции на тези данни! Отговорността за коректността на тези данни е изцяло на "
    "потребителя въвеждащ данните! ");
const QString kConfirmInterest = QStringLiteral(
    "Потвърдете зареждането на начални данни за лихви ! В последствие няма да можете да извършите корекции "
    "на тези данни! Отговорността за коректността на тези данни е изцяло на потребителя въвеждащ данните!");
const QString kFailed = QStringLiteral("Грешка при осчетоводяване на начални салда ");

namespace {

const QString kNotValid = QStringLiteral("Това вземане все още не е валидно за системата");
const QString kStopped = QStringLiteral("Спряно е начисляване на задължения по вземането");
const QString kNoObligation = QStringLiteral("Грешка при зареждане на данни! Опитай отново");
const QString kPrincipalLoaded = QStringLiteral("Заредени са начални салда по вземането!");
const QString kInterestLoaded = QStringLiteral("Заредени са начални салда за лихви по вземането!");

int IntOf(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

bool AccountExists(fb::Transaction& tr, int code) {
    // Code 0 or any code without an Ans row gives false. ReadState uses the result only to add a
    // panel line.
    fb::Query& q = tr.prepared(QStringLiteral("select CODE from Ans where CODE = :code"));
    q.bind(QStringLiteral("code"), code).exec();
    const bool found = q.next();
    q.close();
    return found;
}

// The side goes to NKINDUPDATE as given, with callers passing 0 or 1 (interest always 0). CONR is
// the institution's remote location id.
void TaxFirstSaldo(fb::Transaction& tr, int partida, double amount, int side) {
    fb::Query& q =
        tr.prepared(QStringLiteral("execute procedure TaxFirstSaldo :NID, :NSUMA, :NKINDUPDATE, :CONR"));
    q.bind(QStringLiteral("NID"), partida)
        .bind(QStringLiteral("NSUMA"), amount)
        .bind(QStringLiteral("NKINDUPDATE"), side)
        .bind(QStringLiteral("CONR"), InstitutionConfig.RRemoteLocationId)
        .exec();
}

enum class Side { Principal, Interest };

// The refusal of a load onto a partida that has a turnover already (its balances were loaded,
// here or by another desk since the window was opened); empty when it may be loaded.
QString LoadedRefusal(const State& s, Side side) {
    if (side == Side::Principal && s.principal.found && s.principal.hasTurnover())
        return kPrincipalLoaded;
    // Unlike ReadState's panel line, this check does not look at isOlix, so a loaded interest
    // partida is refused even when isOlix is not 1.
    if (side == Side::Interest && s.interest.found && s.interest.hasTurnover())
        return kInterestLoaded;
    return QString();
}

// A load goes on only on an obligation that is there, valid and not stopped, onto a partida
// without a turnover (the procedure refuses it too, in its own words).
State LoadableState(fb::Transaction& tr, int obligationId, Side side) {
    // The state is read through tr, the write transaction, so a load committed by another desk
    // after the window was opened is caught here.
    State s = ReadState(tr, obligationId);
    if (!s.found)
        throw RuleError(kNoObligation);
    if (!s.valid)
        throw RuleError(kNotValid);
    if (s.stopped)
        throw RuleError(kStopped);
    // The checks run in a fixed order (missing, invalid, stopped, already loaded), and only the
    // first one that holds is reported.
    if (const QString loaded = LoadedRefusal(s, side); !loaded.isEmpty())
        throw RuleError(loaded);
    return s;
}

bool RunInteractive(int obligationId, Side side, const QString& confirm,
                    const std::function<void(fb::Transaction&)>& body) {
    // A second load (the window is not evaluated again after the first) is refused before the
    // question, which would promise what cannot be done.
    try {
        // This uses its own read-committed transaction rather than the write one, so it sees loads
        // committed elsewhere. It is committed before any message is shown.
        fb::Transaction read(Datam->db, fb::Isolation::ReadCommitted);
        const QString loaded = LoadedRefusal(ReadState(read, obligationId), side);
        read.commitIfActive();
        if (!loaded.isEmpty()) {
            ShowWarning(loaded);
            return false;
        }
    } catch (const fb::Error& e) {
        ShowError(kFailed + e.message());
        return false;
    }
    if (!ConfirmYesNo(confirm))
        return false;
    try {
        // The attempt number is ignored. A RuleError from LoadableState aborts the body and is
        // shown as a warning, while a database error gets the kFailed prefix.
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
    // In LoadPrincipal, index 0 of this list is side 0 and any other index becomes side 1.
    return {QStringLiteral("Лицето Дължи"), QString()};
}

State ReadState(fb::Transaction& tr, int obligationId) {
    tr.ensureStarted();
    State s;
    {
        fb::Query& q =
            tr.prepared(QStringLiteral("select ISOLIX, ISVALID, ISSTOPED, PARTIDR, PARTIDL, CODEANSR, "
                                       "CODEANSL from Taxes where ID = :id"));
        q.bind(QStringLiteral("id"), obligationId).exec();
        if (q.next()) {
            s.found = true;
            s.isOlix = IntOf(q.value(0));
            // Only a stored value of exactly 1 sets valid or stopped; null reads as 0.
            s.valid = IntOf(q.value(1)) == 1;
            s.stopped = IntOf(q.value(2)) == 1;
            s.partidR = IntOf(q.value(3));
            s.partidL = IntOf(q.value(4));
            s.codeAnsR = IntOf(q.value(5));
            s.codeAnsL = IntOf(q.value(6));
        }
        q.close();
    }
    // A missing obligation gets no partida rows, no enabled fields and no lines.
    if (!s.found)
        return s;
    s.principalAccountFound = AccountExists(tr, s.codeAnsR);
    s.interestAccountFound = AccountExists(tr, s.codeAnsL);
    s.principal = firstsaldo::ReadParty(tr, s.partidR, false);
    s.interest = firstsaldo::ReadParty(tr, s.partidL, false);

    // For an invalid obligation both enabled flags stay false, and only the invalid, stopped and
    // already-loaded lines can appear.
    if (!s.valid)
        s.lines << kNotValid;
    if (s.stopped)
        s.lines << kStopped;
    if (s.valid) {
        // Example: isOlix 1, partidL 12 and codeAnsL 503 enable interest, while isOlix 0 disables
        // it whatever the partida is.
        s.interestEnabled = s.isOlix == 1 && s.partidL >= 1 && s.codeAnsL > 0;
        s.principalEnabled = s.partidR >= 1 && s.codeAnsR > 0;
        if (s.principalEnabled && !s.principalAccountFound)
            s.lines << QStringLiteral("Невъведена синт.с-ка за вземането");
        if (s.principalEnabled && !s.principal.found)
            s.lines << QStringLiteral("Невъведена персонална партида на вземането");
        if (s.interestEnabled && !s.interestAccountFound)
            s.lines << QStringLiteral("Невъведена синт.с-ка за лихви по вземането");
        if (s.interestEnabled && !s.interest.found)
            s.lines << QStringLiteral("Невъведена персонална партида за лихви по вземането");
    }
    // An already loaded principal is reported even on an invalid obligation, and its row lines
    // follow the message.
    if (s.principal.found && s.principal.hasTurnover())
        s.lines << kPrincipalLoaded << firstsaldo::RowLines(s.principal);
    if (s.isOlix == 1 && s.interest.found && s.interest.hasTurnover())
        s.lines << kInterestLoaded << firstsaldo::RowLines(s.interest);
    return s;
}

void LoadPrincipal(fb::Transaction& tr, int obligationId, double amount, int side) {
    const State s = LoadableState(tr, obligationId, Side::Principal);
    // When the principal is not enabled, the procedure is not called and nothing is raised, so the
    // write transaction commits with nothing loaded.
    if (s.principalEnabled && s.partidR > 0)
        TaxFirstSaldo(tr, s.partidR, amount, side == 0 ? 0 : 1);
}

void LoadInterest(fb::Transaction& tr, int obligationId, double amount) {
    const State s = LoadableState(tr, obligationId, Side::Interest);
    if (s.interestEnabled && s.isOlix == 1 && s.partidL > 0)
        TaxFirstSaldo(tr, s.partidL, amount, 0);
}

bool LoadPrincipalInteractive(int obligationId, double amount, int side) {
    // The lambda captures its arguments by reference; RunInteractive calls it before returning.
    return RunInteractive(obligationId, Side::Principal, kConfirmPrincipal,
                          [&](fb::Transaction& tr) { LoadPrincipal(tr, obligationId, amount, side); });
}

bool LoadInterestInteractive(int obligationId, double amount) {
    return RunInteractive(obligationId, Side::Interest, kConfirmInterest,
                          [&](fb::Transaction& tr) { LoadInterest(tr, obligationId, amount); });
}

}  // namespace taxsaldo
