/*
 * Turns the search criteria into SQL, loads the matching contracts into a row model, and decides
 * what choosing a contract leads to. Customer criteria are joined into one statement with AND.
 * Criteria about a representative first find a customer id in Oreg and then list that customer's
 * contracts. ChooseRentPayContract resets the global DogRentSaldo, checks the contract's accounts,
 * and reads the saldos afterwards. It then passes these facts to DecideRentPayChoice and calls the
 * caller's callback only when that decision allows it.
 */
#include "rent/payment/rentpaysearch.h"

#include <QStringList>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/textviewer.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/rowmodel.h"
#include "rent/register/rentacc.h"

namespace {

// Each criterion is appended to this join as an extra AND condition.
const QString kContracts = QStringLiteral(
    "Select D.Id,d.IsEnd,d.N_Dog,d.date_ok,d.rent,d.Cust_id,d.isBlocked,d.codenaem,d.date_do,c.Egn,c.Bulstat,"
    "c.Name from Dogrent d,Customers c where d.Cust_id=c.Cust_id");

// Widths of the columns compared; the server refuses a longer parameter.
constexpr int kEgnWidth = 10;
constexpr int kBulstatWidth = 15;
constexpr int kNameWidth = 100;
constexpr int kNumberWidth = 15;
constexpr int kRepNameWidth = 40;

bool given(const QString& field) {
    return !field.trimmed().isEmpty();
}

// A text compared as typed: blanks at its end do not count in the server's comparison.
QString asTyped(const QString& field) {
    QString v = field;
    while (v.endsWith(QLatin1Char(' '))) v.chop(1);
    return v;
}

QString containsPattern(const QString& part, int columnWidth) {
    // The text is cut to width minus 2 so that, with both percent signs, it fits the column: a
    // 100-character name column takes at most 98 typed characters.
    return QStringLiteral("%") + UpperCyr(part.trimmed()).left(columnWidth - 2) + QStringLiteral("%");
}

// "column = value"; a value longer than the column can equal no row.
void addEquals(TRentPayStatement& st, const QString& field, const char* condition, const char* param,
               int width) {
    const QString v = asTyped(field);
    // An 11-character EGN against the 10-character column adds AND (1=0) and no parameter, so the
    // search returns nothing instead of failing on the server.
    if (v.size() > width) {
        st.sql += QStringLiteral(" AND (1=0)");
        return;
    }
    st.sql += QStringLiteral(" AND ") + QString::fromLatin1(condition);
    st.binds.emplace_back(QString::fromLatin1(param), v);
}

void load(fb::Transaction& tr, const TRentPayStatement& st, grid::RowModel& rows) {
    fb::Query q(tr, st.sql);
    for (const auto& [name, value] : st.binds) q.bind(name, value);
    q.exec();
    rows.load(q);
}

QString shortDate(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

bool TRentPaySearch::byRepresentative() const {
    return given(repEgn) || given(repName);
}

bool TRentPaySearch::empty() const {
    return !byRepresentative() && !given(egn) && !given(bulstat) && !given(name) && !given(number);
}

TRentPayStatement RentPayContractStatement(const TRentPaySearch& s) {
    TRentPayStatement st{kContracts, {}};
    // The contract number is a prefix match: width minus 1 characters plus one percent sign. The
    // name is a contains match, and EGN and BULSTAT must be equal as typed, without uppercasing.
    if (given(s.number)) {
        st.sql += QStringLiteral(" AND (d.N_DOG like :pNDog)");
        st.binds.emplace_back(QStringLiteral("pNDog"),
                              UpperCyr(s.number.trimmed()).left(kNumberWidth - 1) + QStringLiteral("%"));
    }
    if (given(s.name)) {
        st.sql += QStringLiteral(" AND (upper(c.NAME COLLATE PXW_CYRL) like :pName)");
        st.binds.emplace_back(QStringLiteral("pName"), containsPattern(s.name, kNameWidth));
    }
    if (given(s.egn))
        addEquals(st, s.egn, "(c.egn=:pEgn)", "pEgn", kEgnWidth);
    if (given(s.bulstat))
        addEquals(st, s.bulstat, "(c.bulstat=:pBulstat)", "pBulstat", kBulstatWidth);
    return st;
}

TRentPayStatement RentPayRepresentativeStatement(const TRentPaySearch& s) {
    // The fixed ID>0 condition lets each criterion be appended with AND. Unlike the customer's
    // EGN, the representative's EGN is trimmed and uppercased.
    TRentPayStatement st{QStringLiteral("Select Distinct Cust_Id from Oreg Where ID>0"), {}};
    if (given(s.repEgn)) {
        const QString egn = UpperCyr(s.repEgn.trimmed());
        if (egn.size() > kEgnWidth)
            st.sql += QStringLiteral(" AND (1=0)");
        else {
            st.sql += QStringLiteral(" AND (EGN=:pEgn)");
            st.binds.emplace_back(QStringLiteral("pEgn"), egn);
        }
    }
    if (given(s.repName)) {
        st.sql += QStringLiteral(" AND ( upper(NAME COLLATE PXW_CYRL) like :pName)");
        st.binds.emplace_back(QStringLiteral("pName"), containsPattern(s.repName, kRepNameWidth));
    }
    return st;
}

TRentPayStatement RentPayCompanyStatement(int custId) {
    // custId 0 comes from a representative search that matched nobody.
    TRentPayStatement st{kContracts + QStringLiteral(" and d.Cust_id=:pCust"), {}};
    st.binds.emplace_back(QStringLiteral("pCust"), custId);
    return st;
}

TRentPayRow RentPayRowAt(const grid::RowModel& rows, int row) {
    TRentPayRow r;
    // An out-of-range row gives a default row with id 0, which ChooseRentPayContract ignores.
    if (row < 0 || row >= rows.rowCount())
        return r;
    r.id = rows.value(row, QStringLiteral("ID")).toInt();
    r.ended = rows.value(row, QStringLiteral("ISEND")).toInt() == 1;
    r.blocked = rows.value(row, QStringLiteral("ISBLOCKED")).toInt() == 1;
    r.kind = rows.value(row, QStringLiteral("CODENAEM")).toInt();
    r.dateTo = rows.value(row, QStringLiteral("DATE_DO")).toDate();
    return r;
}

bool IsRentPayExpired(const QDate& dateTo, const QDate& today) {
    // A null end date never expires, and a contract ending today is not yet expired.
    return dateTo.isValid() && dateTo < today;
}

TRentPayRowMark RentPayRowMark(const TRentPayRow& row, const QDate& today) {
    // Blocked takes precedence over expired.
    if (row.blocked)
        return TRentPayRowMark::Blocked;
    if (IsRentPayExpired(row.dateTo, today))
        return TRentPayRowMark::Expired;
    return TRentPayRowMark::Plain;
}

TRentPayDecision DecideRentPayChoice(const TRentPayChoiceFacts& f) {
    TRentPayDecision d;
    // A negative rent or interest saldo counts as a debt. The checks are ordered: expired stop-pay
    // contract without debt, then blocked, then ended without debt; each of the first two ends
    // with a warning only. With a debt of -10, an expired stop-pay contract is still allowed
    // through.
    const bool noDebt = f.rentSaldo >= 0 && f.lixSaldo >= 0;
    if (f.stopPayKind && noDebt && IsRentPayExpired(f.row.dateTo, f.today)) {
        d.warning = QStringLiteral(
                        "Избраният документ е със срок на валидност до %1. Лицето не дължи неплатени суми "
                        "за просрочие! Системата не допуска плащания по изтекли срокове на документи от "
                        "този вид!")
                        .arg(shortDate(f.row.dateTo));
        return d;
    }
    if (f.row.blocked) {
        QString text;
        // With no valid block date and a basis present, the text begins with the basis part alone.
        if (f.blockDate.isValid())
            text = QStringLiteral("Блокиран на ") + shortDate(f.blockDate);
        if (f.blockBasis)
            text = QStringLiteral("%1 с основание: %2").arg(text, f.blockBasis->trimmed());
        d.warning = text + QStringLiteral(
                               "\r\nМожете да получите информация за договора, като натиснете бутончето със "
                               "символ за информация в долния край на формата");
        return d;
    }
    if (f.row.ended && noDebt)
        d.question = QStringLiteral(
            "Внимание!\r\nИзбрали сте плащане по прекратен договор по който няма задължения!\r\n"
            "Действията свързани с плащането на суми по прекратен договор е изцяло за Ваша сметка.\r\n\r\n"
            "Моля потвърдете извършване на плащането по прекратения договор?");
    // Payment opens only if the account check passed, even when there is no warning or question.
    d.open = f.checkPassed;
    return d;
}

bool TRentPaySearchRules::Search(const TRentPaySearch& s, grid::RowModel& rows) {
    // The previous read is committed first. With empty criteria the rows are left untouched and
    // false is returned.
    read_.commitIfActive();
    // Representative criteria take precedence: when either is given, the customer criteria are
    // ignored.
    if (!s.byRepresentative()) {
        if (s.empty()) {
            ShowWarning(QStringLiteral("Първо укажете критерия си за търсене на лице от регистъра"));
            return false;
        }
        read_.start();
        load(read_, RentPayContractStatement(s), rows);
        return true;
    }
    read_.start();
    int custId = 0;
    {
        const TRentPayStatement st = RentPayRepresentativeStatement(s);
        fb::Query q(read_, st.sql);
        for (const auto& [name, value] : st.binds) q.bind(name, value);
        q.exec();
        // Only the first customer id returned is used; with no match custId stays 0.
        if (q.next())
            custId = q.value(0).toInt();
    }
    // Returns true even when no contract matched.
    load(read_, RentPayCompanyStatement(custId), rows);
    return true;
}

void TRentPaySearchRules::ReadBlock(int contractId, QDate& date, std::optional<QString>& basis) {
    // Outputs are reset first, so a contract with no block record yields an invalid date and no
    // basis.
    date = QDate();
    basis.reset();
    read_.ensureStarted();
    fb::Query q(read_, QStringLiteral("Select * from Dogblocked where dogrent_id=:dogrent_id"));
    q.bind(QStringLiteral("dogrent_id"), contractId);
    q.exec();
    if (!q.next())
        return;
    date = q.value(QStringLiteral("DATE_BLOCKED")).toDate();
    const fb::Value osn = q.value(QStringLiteral("OSN_BLOCKED"));
    if (!osn.isNull())
        basis = osn.toString();
}

QSet<int> ReadStopPayKinds(fb::Transaction& tr) {
    QSet<int> kinds;
    // Uses a short transaction of its own, committed before returning the codes of kinds with
    // stoppay=1.
    tr.commitIfActive();
    tr.start();
    {
        fb::Query q(tr, QStringLiteral("Select CODE from vidna where stoppay=1"));
        q.exec();
        while (q.next()) kinds.insert(q.value(0).toInt());
    }
    tr.commit();
    return kinds;
}

void ChooseRentPayContract(TRentPaySearchRules& rules, const TRentPayRow& row, const QSet<int>& stopPayKinds,
                           const QDate& today, const std::function<void(int)>& openPayment) {
    if (row.id == 0)
        return;
    // Reset before the account check, and its saldos are read only after that check.
    DogRentSaldo = TDogRentSaldo();
    QStringList faults;
    TRentPayChoiceFacts facts;
    facts.row = row;
    facts.checkPassed = CheckDogRentAcc(row.id, faults);
    // Failed checks are listed, but the flow goes on: warnings and questions still apply, and the
    // payment just will not open.
    if (!facts.checkPassed)
        ShowTextViewer(faults, QStringLiteral("Регистрирани грешки за осъществяване на плащане"), true,
                       false);
    facts.stopPayKind = stopPayKinds.contains(row.kind);
    facts.rentSaldo = DogRentSaldo.RentSaldo;
    facts.lixSaldo = DogRentSaldo.LixSaldo;
    facts.today = today;
    // The block record is read only for blocked contracts.
    if (row.blocked)
        rules.ReadBlock(row.id, facts.blockDate, facts.blockBasis);
    const TRentPayDecision d = DecideRentPayChoice(facts);
    if (!d.warning.isEmpty()) {
        ShowWarning(d.warning);
        return;
    }
    // Declining the confirmation cancels the payment.
    if (!d.question.isEmpty() && !ConfirmDlg(d.question))
        return;
    if (d.open)
        openPayment(row.id);
}
