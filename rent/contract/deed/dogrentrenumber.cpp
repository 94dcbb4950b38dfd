/*
 * Proposes and writes a new rid for a contract's rent partida. propose reads Dogrent.PARTIDR and
 * loads that Part row, optionally locked. It then takes the highest Rid among the Part rows
 * sharing its Codeans, Par, PartId and Cust_Id, and proposes one more, with its text and account.
 * ProposePartidaRenumbering runs propose in a read-only transaction of its own.
 * RenumberDogRentPartida runs it again under lock inside the write and updates Part, Party and
 * Oper, so the number written may differ from the one shown.
 */
#include "rent/contract/deed/dogrentrenumber.h"

#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "ledger/partidas.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/contract/deed/dogrent.h"

const QString kDogRentNoPartida = QStringLiteral("Нямам счетоводна партида по договора");

namespace {

// The trimmed parts make up the account and the partida text; codeAns keeps the Oper updates to
// the partida's own account.
struct PartidaKeys {
    QString onr, par, custNum;
    fb::Value codeAns;
};

// The contract's partida and the next number of its group, in the transaction. With `lock`
// the partida row is held until the end of the transaction, so two renumberings queue.
PartidaRenumbering propose(fb::Transaction& tr, int contractId, bool lock, PartidaKeys* keys) {
    // Stays 0 when the contract row is missing or PARTIDR is NULL; that, like any value of 0 or
    // below, throws kDogRentNoPartida.
    int partidaId = 0;
    {
        fb::Query q(tr, QStringLiteral("Select PARTIDR from Dogrent where id=:id"));
        q.bind(QStringLiteral("id"), contractId).exec();
        if (q.next() && !q.value(0).isNull())
            partidaId = q.value(0).toInt();
    }
    if (partidaId <= 0)
        throw RuleError(kDogRentNoPartida);
    // Without the lock a concurrent renumbering could read the same maximum and write the same
    // rid.
    fb::Query part(tr, lock ? QStringLiteral("select * from Part where id=:id with lock")
                            : QStringLiteral("select * from Part where id=:id;"));
    part.bind(QStringLiteral("id"), partidaId).exec();
    if (!part.next())
        throw RuleError(kDogRentNoPartida);
    PartidaKeys k{part.value(QStringLiteral("ONR")).toString().trimmed(),
                  part.value(QStringLiteral("PAR")).toString().trimmed(),
                  part.value(QStringLiteral("CUSTNUM")).toString().trimmed(),
                  part.value(QStringLiteral("CODEANS"))};
    // The partida itself and every office count: it moves behind all of its group.
    fb::Query max(tr, QStringLiteral("Select Max(Rid) nMax from Part where Codeans=:Codeans and Par=:Par "
                                     "and PartId=:PartId and Cust_Id=:Cust_Id"));
    max.bind(QStringLiteral("Codeans"), part.value(QStringLiteral("CODEANS")))
        .bind(QStringLiteral("Par"), part.value(QStringLiteral("PAR")))
        .bind(QStringLiteral("PartId"), part.value(QStringLiteral("PARTID")))
        .bind(QStringLiteral("Cust_Id"), part.value(QStringLiteral("CUST_ID")))
        .exec();
    // The partida itself is in its group, so the maximum includes its own rid. A highest rid of 4
    // proposes 5, and going past kMaxPartidaRid throws.
    const int highest = max.next() && !max.value(0).isNull() ? max.value(0).toInt() : 0;
    PartidaRenumbering r;
    r.partidaId = partidaId;
    r.rid = highest + 1;
    if (r.rid > ledger::kMaxPartidaRid)
        throw RuleError(kDogRent99Partidas);
    r.num = ledger::PartidaNumText(r.rid);
    // The trimmed office, kind number and person number are joined with no separator, then num is
    // appended.
    r.account = k.onr + k.par + k.custNum + r.num;
    if (keys)
        *keys = k;
    return r;
}

}  // namespace

PartidaRenumbering ProposePartidaRenumbering(int contractId) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // The unlocked read is enough here, since nothing is written and the value is only shown.
    PartidaRenumbering r = propose(tr, contractId, false, nullptr);
    guard.commit();
    return r;
}

PartidaRenumbering RenumberDogRentPartida(fb::Transaction& write, int contractId) {
    PartidaRenumbering result;
    // result is assigned inside the lambda, so each run overwrites it and the value returned comes
    // from the last run.
    fb::RunWriteTransaction(write, [&](int) {
        // Counted again here: a partida added to the group since the proposal is seen.
        PartidaKeys keys;
        result = propose(write, contractId, true, &keys);
        // Bound once as an fb::Value and reused for the Part, Party and both Oper updates.
        const fb::Value id = result.partidaId;
        fb::Query part(write, QStringLiteral("Update Part set rid=:rid, num=:num where id=:id;"));
        part.bind(QStringLiteral("rid"), result.rid)
            .bind(QStringLiteral("num"), result.num)
            .bind(QStringLiteral("id"), id)
            .exec();
        // Matched by part_id, so every Party row of the partida gets the new rid and num.
        fb::Query party(write, QStringLiteral("Update Party set rid=:rid,num=:num where part_id=:part_id;"));
        party.bind(QStringLiteral("rid"), result.rid)
            .bind(QStringLiteral("num"), result.num)
            .bind(QStringLiteral("part_id"), id)
            .exec();
        // Built from the same keys with the new num, so the Oper text agrees with the rid just
        // written.
        const QString text = ledger::PartidaDescription(keys.onr, keys.par, keys.custNum, result.num);
        // Licence and penalty lines keep other ids in the same columns: only the lines on the
        // partida's own account are its operations.
        fb::Query dt(write, QStringLiteral("Update Oper set DTPART=:DTPART where dtParty_ID=:DTParty_id "
                                           "and DTCODEANS=:codeans"));
        dt.bind(QStringLiteral("DTPART"), text)
            .bind(QStringLiteral("DTParty_id"), id)
            .bind(QStringLiteral("codeans"), keys.codeAns)
            .exec();
        fb::Query kt(write, QStringLiteral("Update Oper set KTPART=:KTPART where ktParty_ID=:kTParty_id "
                                           "and KTCODEANS=:codeans"));
        kt.bind(QStringLiteral("KTPART"), text)
            .bind(QStringLiteral("kTParty_id"), id)
            .bind(QStringLiteral("codeans"), keys.codeAns)
            .exec();
    });
    return result;
}
