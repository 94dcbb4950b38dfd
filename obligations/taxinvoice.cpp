/*
 * Reads an obligation through the ViewTaxesby_id procedure, turns it into the caption and value
 * rows of a facts panel, validates and fills the single row of an obligation invoice, and posts
 * that invoice. Posting runs under the press token. It reads the obligation once beforehand for
 * its register type and link, then gives the invoice posting a holder reader that reads the
 * obligation again inside the posting's own transaction. The interest flag decides whether the
 * interest partida and codes or the receivable ones are used.
 */
#include "obligations/taxinvoice.h"

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace taxinv {

namespace {

// Null reads as empty text and as 0, so a missing column never fails the read.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}
int Int(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

}  // namespace

Obligation ReadObligation(fb::Transaction& tr, int obligationId) {
    Obligation o;
    fb::Query q(tr, QStringLiteral("Select * from ViewTaxesby_id(:nId);"));
    q.bind(QStringLiteral("nId"), obligationId).exec();
    // With no row, or a null RID, the obligation is returned with found false and every field at
    // its default.
    if (!q.next() || q.value(QStringLiteral("RID")).isNull())
        return o;
    auto v = [&q](const char* name) { return q.value(QString::fromLatin1(name)); };
    o.found = true;
    o.id = Int(v("RID"));
    o.vidName = Text(v("RVIDNAME"));
    o.custName = Text(v("RCUSTNAME"));
    o.custBulstat = Text(v("RCUSTBULSTAT"));
    o.custEgn = Text(v("RCUSTEGN"));
    o.custId = Int(v("RCUST_ID"));
    o.isDds = Int(v("RISDDS"));
    o.isOlix = Int(v("RISOLIX"));
    o.isValid = Int(v("RISVALID"));
    o.partidR = Int(v("RPARTIDR"));
    o.partidL = Int(v("RPARTIDL"));
    o.codeAnsR = Int(v("RCODEANSR"));
    o.codeAnsL = Int(v("RCODEANSL"));
    o.codeGR = Int(v("RCODE_GR"));
    o.codeGL = Int(v("RCODE_GL"));
    o.dogId = Int(v("RDOG_ID"));
    o.regType = Int(v("RREGTYPE"));
    o.vidTax = Int(v("RVIDTAX"));
    return o;
}

std::vector<std::pair<QString, QString>> FactsPanel(fb::Transaction& tr, const Obligation& o) {
    std::vector<std::pair<QString, QString>> rows;
    if (!o.found) {
        rows.emplace_back(QStringLiteral("Договор, разрешително,..."), QString());
        return rows;
    }
    // Only a flag of exactly 1 shows "ДА". Zero and any other value show "НЕ".
    auto yesNo = [](int flag) { return flag == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ"); };
    rows.emplace_back(QStringLiteral("Вид:"), o.vidName);
    rows.emplace_back(QStringLiteral("Задължено лице,...:"),
                      QStringLiteral("%1, Булстат: %2, Егн(Дан.N:) %3")
                          .arg(o.custName.trimmed(), o.custBulstat.trimmed(), o.custEgn.trimmed()));
    rows.emplace_back(QStringLiteral("Начисляване на ДДС:"), yesNo(o.isDds));
    rows.emplace_back(QStringLiteral("Олихвяване(неустойки):"), yesNo(o.isOlix));
    // When the receivable partida is 0, neither state row is added, not even the interest one.
    if (o.partidR != 0) {
        // A partida with no year row shows the given warning instead of the sums.
        auto state = [&tr](int partida, const QString& missing) {
            const contractacc::PartidaYear y = contractacc::ReadPartidaYear(tr, partida);
            if (!y.found)
                return missing;
            return QStringLiteral("Дължими: %1,Платени %2, Остатък: %3 ")
                .arg(FormatSum(y.debit), FormatSum(y.credit), FormatSum(y.saldo));
        };
        rows.emplace_back(
            QStringLiteral("Фин.състояние на док:"),
            state(
                o.partidR,
                QStringLiteral("Липсва сметка по документа! грешката е фатална за работа с този документ!")));
        rows.emplace_back(QStringLiteral("Лихви(неустойки) по док:"),
                          state(o.partidL, QStringLiteral("Липсва лихвена сметка по документа")));
    }
    return rows;
}

std::optional<QString> FillRow(const QString& text, double amount, bool chargeVat, TTempRec& row) {
    if (text.isEmpty())
        return QStringLiteral("Не сте въвели текст за задължението");
    // The amount must be at least 0.01, so 0.004 and any negative amount are refused before the
    // row is touched.
    if (amount < 0.01)
        return QStringLiteral("Невъведен размер на задължението");
    // The row is reset first, then filled as one unit at the rounded price. 12.345 gives the price
    // Round2(12.345) and a value of price times 1.
    row = TTempRec{};
    row.Article_id = 1;
    row.KindPart = 0;
    row.ItemId = 0;
    row.CodeAns = 0;
    row.PartyId = 0;
    row.Unit = QStringLiteral(" Бр.");
    row.RowText = text.trimmed();
    row.PartText.clear();
    row.Price = Round2(amount);
    row.Quantity = 1;
    row.Value = Round2(row.Price * row.Quantity);
    // The VAT base equals the row's value, and the rate is the institution's configured rate.
    // Without VAT all three are zero.
    if (chargeVat) {
        row.DdsRate = InstitutionConfig.RDDSRATE;
        row.DdsBase = Round2(row.Price * row.Quantity);
        row.HasDds = 1;
    } else {
        row.DdsRate = 0;
        row.DdsBase = 0;
        row.HasDds = 0;
    }
    return std::nullopt;
}

namespace {

std::optional<contractacc::DutyInvoicePosted> PostTaxInvoiceUnscoped(const Input& in);

}  // namespace

std::optional<contractacc::DutyInvoicePosted> PostTaxInvoice(const Input& in) {
    // The obligation is read before the posting: its refusals know about an earlier press.
    return ledger::RunPressFor<contractacc::DutyInvoicePosted>(in.token,
                                                               [&] { return PostTaxInvoiceUnscoped(in); });
}

namespace {

std::optional<contractacc::DutyInvoicePosted> PostTaxInvoiceUnscoped(const Input& in) {
    contractacc::InvoiceAhead a;
    a.interest = in.kind == Kind::Interest;
    a.refLetter = QStringLiteral("T");
    a.rows = in.rows;
    // The totals use the institution's VAT rate. Each row's HasDds, set in FillRow, decides what
    // it adds.
    a.totals = ComputeFeeTotals(in.rows, InstitutionConfig.RDDSRATE);
    a.dateText = in.dateText;
    a.notes = in.notes;
    a.applyOsn = in.applyOsn;
    a.month = in.month;
    a.token = in.token;
    a.regId = in.obligationId;
    a.osnOfInvoice = true;
    const bool interest = a.interest;
    const int id = in.obligationId;
    // The register type and the link are read with the holder, so they are known before the checks.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const Obligation o = ReadObligation(tr, id);
    tr.commit();
    a.regType = o.regType;
    // The article is 1 when the obligation has a positive link and 2 otherwise.
    a.articleId = o.linkId() > 0 ? 1 : 2;
    // id and interest are captured by value, so the reader can run later in the posting's
    // transaction and pick the interest partida and codes or the receivable ones.
    a.readHolder = [id, interest](fb::Transaction& t) {
        const Obligation now = ReadObligation(t, id);
        contractacc::InvoiceHolder h;
        h.found = now.found;
        h.partida = interest ? now.partidL : now.partidR;
        h.dtCode = interest ? now.codeAnsL : now.codeAnsR;
        h.ktCode = interest ? now.codeGL : now.codeGR;
        h.custId = now.custId;
        h.isDds = now.isDds;
        h.linkId = now.linkId();
        h.obligation = true;
        h.vidTax = now.vidTax;
        return h;
    };
    return contractacc::PostInvoiceAhead(a);
}

}  // namespace

}  // namespace taxinv
