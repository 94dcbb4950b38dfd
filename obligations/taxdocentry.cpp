/*
 * Turns an obligation's Taxes row into the holder that the shared rent-document save posts
 * through, and gathers what the entry window shows: the contract's number and date, the kind's
 * name and the receivable partida's opening debit and credit. NextMode uses those two balances to
 * switch the window between entering dues and overpaid amounts. SaveTaxDocument only warns in the
 * overpaid mode. In the dues mode it hands the input to rentdoc::SaveRentDocument, passing
 * ObligationHolder so the save builds the holder itself.
 */
#include "obligations/taxdocentry.h"

#include "foundation/base/messages.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace taxdoc {

const QString kOverpaidOnly =
    QStringLiteral("Тази форма е разработена с цел да зареди дължими суми чрез издадени документи");

namespace {

int IntOf(const fb::Value& v) {
    // A null column reads as 0, so an obligation without a contract has DOG_ID 0 and counts as
    // having none.
    return v.isNull() ? 0 : v.toInt();
}

}  // namespace

rentdoc::Holder ObligationHolder(fb::Transaction& tr, int obligationId) {
    rentdoc::Holder h;
    fb::Query& q = tr.prepared(QStringLiteral(
        "select ISDDS, CUST_ID, REGTYPE, VIDTAX, PARTIDR, CODEANSR, CODE_GR, DOG_ID from Taxes "
        "where ID = :id"));
    q.bind(QStringLiteral("id"), obligationId).exec();
    int kind = 0, contract = 0;
    // With no such row the holder keeps its defaults, yet it still gets the reference, kind and
    // regId set below.
    if (q.next()) {
        h.isDds = IntOf(q.value(0));
        h.custId = IntOf(q.value(1));
        h.regType = IntOf(q.value(2));
        kind = IntOf(q.value(3));
        h.partida = IntOf(q.value(4));
        h.debitAccount = IntOf(q.value(5));
        h.creditAccount = IntOf(q.value(6));
        contract = IntOf(q.value(7));
    }
    q.close();
    // Example: DOG_ID 57 gives regId 57, while a DOG_ID of null or 0 gives regId equal to
    // obligationId.
    h.regId = contract > 0 ? contract : obligationId;
    h.refLetters = QStringLiteral("T");
    h.typeO = 10;
    h.invoiceColumns = {{QStringLiteral("VIDTAX"), kind}, {QStringLiteral("ISFREETAX"), 1}};
    return h;
}

int NextMode(int mode, double dts, double kts) {
    // Example: in kDues with dts 100 and kts 150 the result is kOverpaid; when the balances are
    // equal the mode is kept in either direction.
    if (mode == kDues && kts > dts)
        return kOverpaid;
    if (mode == kOverpaid && dts > kts)
        return kDues;
    return mode;
}

State ReadState(fb::Transaction& tr, int obligationId) {
    tr.ensureStarted();
    State s;
    int contract = 0, kind = 0;
    {
        fb::Query q(tr, QStringLiteral("select DOG_ID, VIDTAX, PARTIDR, PARTIDL from Taxes where ID = :id"));
        q.bind(QStringLiteral("id"), obligationId).exec();
        // A missing obligation returns found false, and the contract, kind and partida queries are
        // skipped.
        if (!q.next())
            return s;
        s.found = true;
        contract = IntOf(q.value(0));
        kind = IntOf(q.value(1));
        s.partidR = IntOf(q.value(2));
        s.partidL = IntOf(q.value(3));
    }
    // With no contract, contractNumber stays empty and contractDate stays a null QDate.
    if (contract > 0) {
        fb::Query q(tr, QStringLiteral("select N_DOG, DATE_OK from Dogrent where ID = :id"));
        q.bind(QStringLiteral("id"), contract).exec();
        if (q.next()) {
            s.contractNumber = q.value(0).toString().trimmed();
            s.contractDate = q.value(1).toDate();
        }
    }
    {
        fb::Query q(tr, QStringLiteral("select NAME from Vidtax where CODE = :code"));
        q.bind(QStringLiteral("code"), kind).exec();
        if (q.next())
            s.kindName = q.value(0).toString().trimmed();
    }
    {
        fb::Query q(tr, QStringLiteral("select DTS, KTS from Party where PART_ID = :id"));
        // The balances come only from the receivable partida partidR; partidL is read only to be
        // shown.
        q.bind(QStringLiteral("id"), s.partidR).exec();
        if (q.next()) {
            s.dts = q.value(0).toDouble();
            s.kts = q.value(1).toDouble();
        }
    }
    return s;
}

QString PurposeText(int mode) {
    return mode == kOverpaid ? QStringLiteral("Въвеждане на надплатени суми към момента")
                             : QStringLiteral("Въвеждане на задължения към момента");
}

QString SubjectText(int side) {
    return side == 1 ? QStringLiteral("Лихви или неустойки по договора") : QStringLiteral("По договора");
}

std::optional<ledger::PostedDocument> SaveTaxDocument(int mode, const rentdoc::Input& input,
                                                      const std::function<void()>& reset) {
    // Nothing is written here, reset is not called and the caller gets no document.
    if (mode == kOverpaid) {
        ShowWarning(kOverpaidOnly);
        return std::nullopt;
    }
    return rentdoc::SaveRentDocument(input, reset, ObligationHolder);
}

}  // namespace taxdoc
