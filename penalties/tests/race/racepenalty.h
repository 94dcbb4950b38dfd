#pragma once
// What the race desks and the race test share: the payment of what remains of a decree, read and
// prepared as the payment window reads and prepares it before "Осчетоводи" (the decree from
// GetCustNp, the row of the row dialog, the accounts of the accounts dialog).

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

#include "cashdesk/postingaccounts.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/penaltykind.h"
#include "penalties/penaltypayment.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"

namespace penaltyrace {

// The kinds of the race: model 0 and model 1, and the remote model's base "ЗДП" (kind 21), a model-1
// penalty database with its budget partida in the desk's database and in the remote accounting
// database.
constexpr int kKind0 = 20;
constexpr int kKind1 = 22;
constexpr int kRemoteKind = 21;
constexpr int kLocalPartida = 5;
constexpr int kRemotePartida = 3;
constexpr int kRemoteAccount = 8;
// The person in the penalty databases and the desk's own person.
constexpr int kPenaltyPerson = 1;

inline const penalty::TPenaltyModel& ModelOfKind(int kindId) {
    return kindId == kKind1 ? penalty::TPenaltyModel::Model1() : penalty::TPenaltyModel::Model0();
}

inline int AccountCode(fb::Transaction& tr, const QString& ans) {
    fb::Query q(tr, QStringLiteral("select CODE from Ans where ANS = :a"));
    q.bind(QStringLiteral("a"), ans).exec();
    return q.next() ? q.value(0).toInt() : 0;
}

// The kind and its penalty database connected, as the payment window connects it.
struct TRaceKind {
    TPenaltyKind kind;
    fb::Database db;
};
// The remote model's base on `penaltyDatabase` and the remote accounting database, connected as its
// payment window connects them, with the test's login.
struct TRaceRemote : TRaceKind {
    fb::Database remoteDb;
    penalty::TRemotePenaltyTarget target() {
        return penalty::TRemotePenaltyTarget{kLocalPartida, kRemotePartida, kRemoteAccount, &remoteDb};
    }
};
inline std::unique_ptr<TRaceRemote> ConnectRaceRemote(const QString& penaltyDatabase,
                                                      const QString& remoteDatabase) {
    Tremote_penalty.user_name = QStringLiteral("SYSDBA");
    Tremote_penalty.Password = QStringLiteral("masterkey");
    auto r = std::make_unique<TRaceRemote>();
    r->kind.id = kRemoteKind;
    r->kind.name = penalty::texts::kRemoteCaption;
    r->kind.isEnabled = 1;
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("select CODEANS from PARTB where ID = :id"));
    q.bind(QStringLiteral("id"), kLocalPartida).exec();
    r->kind.accR7 = q.next() ? q.value(0).toInt() : 0;
    q.close();
    tr.commit();
    penalty::ConnectRemoteDatabase(r->db, penaltyDatabase);
    penalty::ConnectRemoteDatabase(r->remoteDb, remoteDatabase);
    return r;
}

inline std::unique_ptr<TRaceKind> ConnectRaceKind(int kindId) {
    auto k = std::make_unique<TRaceKind>();
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const std::optional<TPenaltyKind> row = LoadPenaltyKind(tr, kindId);
    tr.commit();
    if (!row)
        throw RuleError(QStringLiteral("no kind %1").arg(kindId));
    k->kind = *row;
    penalty::ConnectPenaltyDatabase(k->db, k->kind);
    return k;
}

// The payment of `amount` of `decree` (what remains of it when 0), as a cash order (`invoice`
// false) or an invoice with its cash order, prepared; RuleError when the window would not take the
// decree. `remote` set: the remote model's payment, crediting the base's budget partida.
inline std::unique_ptr<penalty::TPenaltyPosting> PrepareFullPayment(
    TRaceKind& k, int decree, bool invoice,
    std::optional<penalty::TRemotePenaltyTarget> remote = std::nullopt, double amount = 0) {
    const penalty::TPenaltyModel& model = remote ? penalty::TPenaltyModel::Remote() : ModelOfKind(k.kind.id);
    std::optional<penalty::TPenaltyRow> row;
    {
        fb::Transaction tr(k.db, fb::Isolation::ReadCommitted);
        tr.start();
        for (const penalty::TDecree& d : penalty::LoadDecrees(tr, model, kPenaltyPerson))
            if (d.id == decree)
                row = penalty::PenaltyRowOf(d);
        tr.commit();
    }
    if (!row)
        throw RuleError(QStringLiteral("no decree %1").arg(decree));
    const QString nothing = penalty::NothingLeftRefusal(model, *row);
    if (!nothing.isEmpty())
        throw RuleError(nothing);
    penalty::TPenaltyRows rows;
    rows.AddFromTemp(penalty::PenaltyRowTemp(k.kind, penalty::RowText(model, *row), QString(), 1,
                                             amount > 0 ? amount : row->remaining, false, 0,
                                             remote ? QString::number(remote->localPartida) : QString()),
                     decree);

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    penalty::TPenaltyPaymentInput in;
    in.penaltyPersonId = kPenaltyPerson;
    {
        fb::Query q(tr, QStringLiteral("select min(CUST_ID) from CUSTOMERS"));
        in.custId = q.scalar().toInt();
    }
    in.egn = QStringLiteral("8001010008");
    in.name = QStringLiteral("Иван Петров");
    in.dateText = QDate(WorkYear, sys::today().month(), 1).toString(QStringLiteral("dd.MM.yyyy"));
    in.month = sys::today().month();
    in.serverDate = sys::today();
    in.danCode = QStringLiteral("01");
    in.lastDecree = decree;
    const QString refusal = penalty::PenaltyPaymentRefusal(in, rows, model);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    TDTRec dt;
    dt.KindPaiment = kPayCash;
    dt.KindDoc = invoice ? kDocInvoiceAndPko : kDocPkoOnly;
    dt.Osn = QStringLiteral("Глоби");
    dt.DtCode = AccountCode(tr, QStringLiteral("5011"));
    dt.DtSins = dt.DtAns = QStringLiteral("5011");
    dt.DdsCode = AccountCode(tr, QStringLiteral("4532"));
    dt.DdsSins = dt.DdsAns = QStringLiteral("4532");
    auto posting = std::make_unique<penalty::TPenaltyPosting>(model, k.kind, in, rows.rows(), dt,
                                                              InstitutionConfig.RDDSRATE, &k.db, remote);
    if (!posting->Refusal().isEmpty())
        throw RuleError(posting->Refusal());
    posting->Prepare(tr);
    tr.commit();
    return posting;
}

}  // namespace penaltyrace
