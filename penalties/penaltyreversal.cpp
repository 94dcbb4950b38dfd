#include "penalties/penaltyreversal.h"

#include <map>
#include <set>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/penaltykind.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace penalty {

namespace {

using Kind = TReversalFamily::Kind;

// The kind of penalty of the reversed document: the payment writes it as the register type.
int KindOf(const TReversedDocument& d) {
    return d.regType;
}

// A condition of the search put before its ordering.
void AddCondition(TDocSearch& s, const QString& condition) {
    const qsizetype order = s.sql.lastIndexOf(QStringLiteral(" order by "));
    s.sql.insert(order < 0 ? s.sql.size() : order, QStringLiteral(" AND ") + condition);
}

// The register and the lines as the penalty payment wrote them.
void ShapePenaltyPosting(const TPenaltyReversalTarget* target, const TReversalFamily::Kind kind,
                         const TReversedDocument& d, ledger::DocumentHeader& h,
                         std::vector<ledger::Article>& articles) {
    const TPenaltyModel& model = *target->model;
    const int penaltyKind = KindOf(d);
    h.articleId = penaltyKind;
    h.regType = penaltyKind;
    h.regId = d.regId;
    if (kind != Kind::CashOrderAnnulment)
        h.pkoNum = d.pkoNum.trimmed();
    const bool remote = target->remote.has_value();
    if (remote)
        h.kliId = target->remote->localPartida;
    for (size_t i = 0; i < articles.size(); ++i) {
        ledger::Article& a = articles[i];
        const bool line = i < d.lines.size();
        a.pkind = line ? penaltyKind : 0;
        // The decree a line names is not a partida of the main database.
        a.kt.kindPart = 0;
        if (kind == Kind::CashOrderAnnulment && !model.vatColumns) {
            a.ddsRate.reset();
            a.ddsBase.reset();
        }
        if (remote && line) {
            // The line takes back from the base's budget partida what the payment credited it.
            a.kt.kindPart = 1;
            a.kt.balancePartida = target->remote->localPartida;
            a.kt.kindPartColumn = 0;
        }
    }
}

TReversalFamily Penalty(TReversalFamily f, const TPenaltyReversalTarget* target) {
    const Kind kind = f.kind;
    const TPenaltyModel& model = *target->model;
    f.keepRegister = true;
    f.failureText = revtexts::kFailed;
    f.creditNoteBasisPrefix = QStringLiteral("Анулирана ");
    // The pair turnovers are taken back only where the model's payment raised them.
    f.posting.raiseOperM = model.operM;
    if (kind == Kind::CashOrderAnnulment) {
        f.pkoBasisPrefix = revtexts::kPkoBasis;
        // Fines are annulled in any month of the working year, as they are paid.
        f.currentMonthOpen = false;
        if (target->remote) {
            f.kindOper = 5;
            f.postedText = revtexts::kPostedRemote;
        } else if (model.number == 1) {
            f.postedText = revtexts::kPostedModel1;
        }
    } else {
        f.currentMonthOpen = true;
    }
    if (target->remote) {
        // The remote payment credited the base's budget partida: taken back with its account.
        f.posting.partyBalances = true;
        f.posting.partyProcedure = ledger::PartyProcedure::UPDATEPARTB_AND_ANS;
    }
    if (target->penaltyDb)
        f.joined.push_back(target->penaltyDb);
    if (kind == Kind::CashOrderAnnulment && target->remote && target->remote->remoteDb)
        f.joined.push_back(target->remote->remoteDb);
    f.unreachableText = revtexts::kDbUnreachable;
    f.shapePosting = [target, kind](const TReversedDocument& d, ledger::DocumentHeader& h,
                                    std::vector<ledger::Article>& articles) {
        ShapePenaltyPosting(target, kind, d, h, articles);
    };
    f.ownWrites = [target](ledger::Poster& poster, const TReversalPosting& posting,
                           const ledger::PostedDocument& doc) {
        return TakeBackPenaltyPayments(poster, posting, doc, *target);
    };
    return f;
}

}  // namespace

TReversalFamily PenaltyInvoiceAnnulment(const TPenaltyReversalTarget* target) {
    return Penalty(TReversalFamily::FeeInvoiceAnnulment(), target);
}

TReversalFamily PenaltyCreditNote(const TPenaltyReversalTarget* target) {
    return Penalty(TReversalFamily::FeeCreditNote(), target);
}

TReversalFamily PenaltyCashOrderAnnulment(const TPenaltyReversalTarget* target) {
    return Penalty(TReversalFamily::FeeCashOrderAnnulment(), target);
}

TDocSearch BuildPenaltyInvoiceSearch(const TDocSearchCriteria& c) {
    TDocSearch s = BuildInvoiceSearch(c, kFirstPenaltyKind);
    s.sql.replace(QStringLiteral("MASTERDEAL = :pDeal"),
                  QStringLiteral("MASTERDEAL between :pDeal and :pLast"));
    s.params.emplace_back(QStringLiteral("pLast"), kLastPenaltyKind);
    // A credit note or a protocol is not reversed: it stays with the invoice it was issued for.
    AddCondition(s, QStringLiteral("(VIDDOCID = :pKind)"));
    s.params.emplace_back(QStringLiteral("pKind"), kViddocInvoice);
    return s;
}

TDocSearch BuildPenaltyPkoSearch(const TDocSearchCriteria& c) {
    TDocSearch s = BuildPkoSearch(c, kFirstPenaltyKind, kFirstPenaltyKind);
    s.sql.replace(
        QStringLiteral("REGTYPE = :pRegType and ARTICLEID = :pArticle"),
        QStringLiteral("REGTYPE between :pRegType and :pLast and ARTICLEID between :pArticle and :pLast"));
    s.params.emplace_back(QStringLiteral("pLast"), kLastPenaltyKind);
    return s;
}

TRemoteBase RemoteBaseOfOrder(int kind, int kliId, const TRemotePenalty& r, const QString& notOfItsBase) {
    TRemoteBase b;
    const int base = kind - kFirstPenaltyKind;
    struct Of {
        QString database;
        int local, remote, account;
    };
    const Of bases[] = {{r.Remote_fish_db, r.fish_id, r.rfish_id, r.rfish_7_id},
                        {r.Remote_zdp_db, r.zdp_id, r.rzdp_id, r.rzdp_7_id},
                        {r.Remote_nar_db, r.nar_id, r.rnar_id, r.rnar_7_id},
                        {r.Remote_sales_db, r.sales_id, r.rsales_id, r.rSales_7_id}};
    // The order names its base twice, by its kind and by the local partida it credited: both must
    // agree with the settings file, or the reversal would book another base's accounts.
    if (base < 0 || base > 3 || bases[base].local <= 0 || bases[base].local != kliId) {
        b.refusal = notOfItsBase.arg(kind).arg(kliId);
        return b;
    }
    const Of& o = bases[base];
    b.penaltyDatabase = o.database.trimmed();
    b.target = TRemotePenaltyTarget{o.local, o.remote, o.account, nullptr};
    if (b.penaltyDatabase.isEmpty())
        b.refusal = revtexts::kNoRemoteDbName;
    else if (o.remote <= 0)
        b.refusal = revtexts::kNoRemotePartida;
    return b;
}

QStringList TakeBackPenaltyPayments(ledger::Poster& poster, const TReversalPosting& posting,
                                    const ledger::PostedDocument& doc, const TPenaltyReversalTarget& target) {
    const TReversedDocument& d = posting.document();
    const Kind kind = posting.family().kind;
    // A credit note or a protocol reversed as an invoice would take the payment back twice.
    if (kind != Kind::CashOrderAnnulment && d.viddocId != kViddocInvoice)
        throw RuleError(revtexts::kOnlyInvoices);
    const TPenaltyModel& model = *target.model;
    const int penaltyKind = KindOf(d);
    fb::Database* db = target.penaltyDb;
    if (!db || !db->isConnected())
        throw RuleError(revtexts::kDbUnreachable.arg(db ? db->params().database : QString()));
    fb::Transaction& tr = poster.transaction().on(*db);
    // Only a cash order is booked again in the remote accounting database.
    const bool remote = kind == Kind::CashOrderAnnulment && target.remote.has_value();
    const bool orderIdColumn = model.writeOrderId && (remote || !target.remote.has_value());
    const bool duties = model.ownSchemaOf21 && penaltyKind == 21;

    // What the payment rows name: the reversed invoice (annulment), the credit note, the new cash
    // order, or in the remote model the remote reversing document.
    QString paidDoc = kind == Kind::InvoiceAnnulment ? d.invNum.trimmed() : posting.number.trimmed();
    const QDate paidDate = kind == Kind::InvoiceAnnulment ? d.invDate : posting.documentDate;
    int paidOrder = doc.orderId;

    QStringList notices;
    std::map<int, QString> found;  // the decrees found under the lock, with their numbers
    std::set<int> gone;
    std::vector<const TReversalLine*> lines;
    for (const TReversalLine& l : d.lines) {
        if (l.partyId <= 0 || Round2(l.value) == 0)
            continue;
        if (!found.count(l.partyId) && !gone.count(l.partyId)) {
            // Locked by its key alone before anything of it is written: a payment or another
            // reversal of the decree waits for this one and then reads what it wrote. A decree
            // missing under the lock is told, and its line taken back in the accounts only.
            fb::Query lock(tr, duties
                                   ? QStringLiteral("select ID, NPNUM from DUTIES where ID = :id with lock")
                                   : QStringLiteral("select ID, NPNUM from NP where ID = :id with lock"));
            lock.bind(QStringLiteral("id"), l.partyId).exec();
            if (lock.next())
                found[l.partyId] = lock.value(1).isNull() ? QString() : lock.value(1).toString().trimmed();
            else
                gone.insert(l.partyId);
            lock.close();
        }
        if (gone.count(l.partyId)) {
            notices << revtexts::kDecreeGone.arg(l.id).arg(l.name.trimmed());
            continue;
        }
        lines.push_back(&l);
    }

    if (remote) {
        const TReversalAmounts& a = posting.amounts();
        const ledger::DocumentHeader& local = posting.header;
        ledger::DocumentHeader h;
        h.dateO = posting.documentDate;
        h.dateR = sys::today();
        h.typeO = 5;
        h.custName = local.osn.left(40);
        h.osn =
            revtexts::kRemoteOsn
                .arg(posting.number.trimmed(), posting.documentDate.toString(QStringLiteral("dd.MM.yyyy")),
                     d.egn, d.bulstat, d.custName.trimmed())
                .left(80);
        h.amountItems = -a.items;
        h.amountDds = -a.vat;
        h.amountTotal = -a.total;
        h.ddsRate = local.ddsRate;
        h.kindPaiment = posting.paymentKind;
        h.articleId = penaltyKind;
        h.regType = penaltyKind;
        h.regId = d.regId;
        std::vector<TRemoteLine> remoteLines;
        for (const TReversalLine& l : d.lines)
            remoteLines.push_back(
                {l.partyId, l.name, l.measure, l.amount, -Round2(l.price), -Round2(l.value)});
        const ledger::PostedDocument remoteDoc =
            PostRemotePenaltyDocument(poster, *target.remote, h, remoteLines, 5, doc.month);
        paidDoc = remoteDoc.ref.trimmed();
        paidOrder = remoteDoc.orderId;
    }

    fb::Query ins(tr, orderIdColumn
                          ? QStringLiteral("Insert into NpPaid(NP_id,PaidSuma,Paiddoc,Paiddate,Order_id)\n"
                                           "values(:NP_id,:PaidSuma,:Paiddoc,:Paiddate,:Order_id)")
                          : QStringLiteral("Insert into NpPaid(NP_id,PaidSuma,Paiddoc,Paiddate)\n"
                                           "values(:NP_id,:PaidSuma,:Paiddoc,:Paiddate)"));
    for (const TReversalLine* l : lines) {
        const double p = Round2(-l->value);
        ins.bind(QStringLiteral("NP_id"), l->partyId)
            .bind(QStringLiteral("PaidSuma"), p)
            .bind(QStringLiteral("Paiddoc"), paidDoc)
            .bind(QStringLiteral("Paiddate"), fb::Value::date(paidDate));
        if (orderIdColumn)
            ins.bind(QStringLiteral("Order_id"), paidOrder);
        ins.exec();
        if (!model.raiseDecree)
            continue;
        fb::Query lower(tr, duties ? QStringLiteral("Update duties set\nPaidSuma=PaidSuma+:Paidsuma,\n"
                                                    "Paiddoc=:PaidDoc,\nPaidDate=:PaidDate where id=:pid")
                                   : QStringLiteral("Update Np set\nPaidSuma=PaidSuma+:Paidsuma,\n"
                                                    "Paiddoc=:PaidDoc,\nPaidDate=:PaidDate where id=:pid"));
        lower.bind(QStringLiteral("Paidsuma"), p)
            .bind(QStringLiteral("PaidDoc"), paidDoc)
            .bind(QStringLiteral("PaidDate"), fb::Value::date(paidDate))
            .bind(QStringLiteral("pid"), l->partyId)
            .exec();
        // The decree was found under this transaction's lock: it cannot have gone since.
        if (lower.rowsAffected() != 1)
            throw RuleError(revtexts::kFailed);
    }
    // Read back under the lock: a payment is taken back once. A decree left with less than nothing
    // paid had this document's payment taken back already (by another desk's reversal of it).
    for (const auto& [decree, number] : found) {
        fb::Query back(tr,
                       !model.raiseDecree
                           ? QStringLiteral("select coalesce(sum(PAIDSUMA), 0) from NPPAID where NP_ID = :id")
                       : duties ? QStringLiteral("select PAIDSUMA from DUTIES where ID = :id")
                                : QStringLiteral("select PAIDSUMA from NP where ID = :id"));
        back.bind(QStringLiteral("id"), decree).exec();
        const double paid = back.next() && !back.value(0).isNull() ? back.value(0).toDouble() : 0;
        back.close();
        if (Round2(paid) < 0)
            throw RuleError(revtexts::kTakenBack.arg(
                kind == Kind::CashOrderAnnulment ? d.orderNumber.trimmed() : d.invNum.trimmed(), number));
    }
    return notices;
}

}  // namespace penalty
