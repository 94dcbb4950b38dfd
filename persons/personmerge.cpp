/*
 * Moves everything that names a removed person to the kept person inside a caller-supplied write
 * transaction, then deletes the removed person. MergePersons opens one guard per removed id and
 * calls moveOne, which runs MovePersonContracts first and then rewrites the invoice, order,
 * licence and tax rows. MovePersonContracts collects partida ids and hands each to movePartida,
 * which renumbers it under the kept person. Every query shares the write_ transaction, so each
 * numbering query sees the partidas moved before it. A PartidaLimitError thrown in movePartida
 * unwinds to the guard owner, which rolls back and warns.
 */
#include "persons/personmerge.h"

#include <QCoreApplication>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace {

// The client number of a partida: the person id padded to six digits, never cut.
QString partidaCustNum(int custId) {
    // Example: 42 gives "000042"; 1234567 keeps all seven digits because rightJustified only pads.
    return QString::number(custId).rightJustified(6, u'0');
}

// Prepares the statement in tr, binds each named parameter in the given order and executes it; the
// query lives only for this call.
void run(fb::Transaction& tr, const QString& sql,
         std::initializer_list<std::pair<QString, fb::Value>> params) {
    fb::Query q(tr, sql);
    for (const auto& p : params) q.bind(p.first, p.second);
    q.exec();
}

}  // namespace

void TPersonMerge::movePartida(int keptId, int partId) {
    // The next ordinal among the kept person's partidas of the same account, office,
    // paragraph and kind; it sees the partidas moved before it in this transaction.
    fb::Query next(
        write_,
        QStringLiteral("Select coalesce(max(K.RID), 0) + 1 from Part P "
                       "left join Part K on K.CUST_ID=:kept and K.CODEANS is not distinct from P.CODEANS "
                       "and K.ONR is not distinct from P.ONR and K.PAR is not distinct from P.PAR "
                       "and K.PARTID is not distinct from P.PARTID "
                       "where P.ID=:id"));
    next.bind(QStringLiteral("kept"), keptId).bind(QStringLiteral("id"), partId);
    next.exec();
    if (!next.next())
        return;  // no such partida
    // The left join keeps the P row even when the kept person has no matching partida, so max is
    // null and coalesce makes the ordinal 1; with kept partidas of that kind numbered 1, 2 and 3
    // it is 4.
    const int ordinal = next.value(0).toInt();
    next.close();
    // NUM holds two digits: a 100th partida could not be told apart from the others.
    if (ordinal > 99)
        throw PartidaLimitError();
    // Example: ordinal 4 becomes Num "04", while Rid keeps the plain number 4.
    const QString num = QString::number(ordinal).rightJustified(2, u'0');
    // One parameter list serves both updates, so the partida and its Party rows get the same
    // owner, client number, Num and Rid.
    const std::initializer_list<std::pair<QString, fb::Value>> params = {
        {QStringLiteral("kept"), keptId},
        {QStringLiteral("custnum"), partidaCustNum(keptId)},
        {QStringLiteral("num"), num},
        {QStringLiteral("rid"), ordinal},
        {QStringLiteral("id"), partId}};
    run(write_,
        QStringLiteral("Update Part set Cust_id=:kept, CustNum=:custnum, Num=:num, Rid=:rid where id=:id"),
        params);
    run(write_,
        QStringLiteral(
            "Update Party set Cust_id=:kept, CustNum=:custnum, Num=:num, Rid=:rid where Part_id=:id"),
        params);
}

void TPersonMerge::MovePersonContracts(int keptId, int removedId) {
    // Partida ids named by the removed person's contracts, in contract order; the same id may
    // appear twice, e.g. when PARTIDR equals PARTIDL.
    std::vector<int> partidas;
    {
        fb::Query q(
            write_,
            QStringLiteral("Select ID, PARTIDR, PARTIDL from Dogrent where cust_id=:cust_id order by ID"));
        q.bind(QStringLiteral("cust_id"), removedId);
        q.exec();
        while (q.next()) {
            for (const char* col : {"PARTIDR", "PARTIDL"}) {
                const int id = q.value(QString::fromLatin1(col)).toInt();
                // Ids of 0 or below are taken as no partida.
                if (id > 0)
                    partidas.push_back(id);
            }
        }
    }
    // The partida ids were read above because after this update no contract names removedId any
    // more.
    run(write_, QStringLiteral("Update Dogrent set cust_id=:kept where cust_id=:removed"),
        {{QStringLiteral("kept"), keptId}, {QStringLiteral("removed"), removedId}});
    // The partidas of the contracts first, then those no contract names (obligations,
    // fees): left behind they would belong to nobody once the person is deleted.
    {
        fb::Query q(write_, QStringLiteral("Select ID from Part where cust_id=:cust_id order by ID"));
        q.bind(QStringLiteral("cust_id"), removedId);
        q.exec();
        while (q.next()) {
            const int id = q.value(0).toInt();
            // The linear search adds each remaining partida once, after the contract partidas, so
            // the contract partidas get the lower ordinals.
            if (std::find(partidas.begin(), partidas.end(), id) == partidas.end())
                partidas.push_back(id);
        }
    }
    // The owner is re-read for each id: a partida moved earlier in this loop now belongs to
    // keptId, so a repeated id is not renumbered twice.
    for (int partId : partidas) {
        // A contract's partida that is not the removed person's (a data error) stays where it is.
        fb::Query owner(write_, QStringLiteral("Select cust_id from Part where id=:id"));
        owner.bind(QStringLiteral("id"), partId);
        owner.exec();
        const bool mine = owner.next() && owner.value(0).toInt() == removedId;
        owner.close();
        if (mine)
            movePartida(keptId, partId);
    }
}

void TPersonMerge::moveOne(const TKeptPerson& kept, int removedId) {
    // Partidas move first, so a PartidaLimitError is thrown before any document row changes.
    MovePersonContracts(kept.id, removedId);
    const int k = kept.id;
    const QString egn = kept.egn, bulstat = kept.bulstat;
    // Invoices may name the person as customer or as supplier; both columns get the kept id, and
    // the row copies the kept EGN, Bulstat and name, cut to 50 characters here, 100 for InvPro and
    // 40 for Norders.
    run(write_,
        QStringLiteral("Update Invoices set SuppId=:kept, Cust_id=:kept, Dnom=:dnom, Bulstat=:bulstat, "
                       "SuppName=:name where Cust_id=:removed or SuppId=:removed"),
        {{QStringLiteral("kept"), k},
         {QStringLiteral("dnom"), egn},
         {QStringLiteral("bulstat"), bulstat},
         {QStringLiteral("name"), kept.name.left(50)},
         {QStringLiteral("removed"), removedId}});
    run(write_,
        QStringLiteral("Update InvPro set Cust_id=:kept, Dnom=:dnom, Bulstat=:bulstat, CustName=:name "
                       "where Cust_id=:removed"),
        {{QStringLiteral("kept"), k},
         {QStringLiteral("dnom"), egn},
         {QStringLiteral("bulstat"), bulstat},
         {QStringLiteral("name"), kept.name.left(100)},
         {QStringLiteral("removed"), removedId}});
    run(write_, QStringLiteral("Update LicReg set Cust_id=:kept where Cust_id=:removed"),
        {{QStringLiteral("kept"), k}, {QStringLiteral("removed"), removedId}});
    run(write_, QStringLiteral("Update Taxes set Cust_id=:kept where Cust_id=:removed"),
        {{QStringLiteral("kept"), k}, {QStringLiteral("removed"), removedId}});
    // The tenants history of objects names the person too.
    run(write_, QStringLiteral("Update Mobjh set Cust_id=:kept where Cust_id=:removed"),
        {{QStringLiteral("kept"), k}, {QStringLiteral("removed"), removedId}});
    // The removed person's representatives are deleted, not moved to the kept person.
    run(write_, QStringLiteral("Delete from Oreg where Cust_id=:removed"),
        {{QStringLiteral("removed"), removedId}});
    run(write_,
        QStringLiteral("Update Norders set Kli_id=:kept, Cust_id=:kept, Dnom=:dnom, Bulstat=:bulstat, "
                       "CustName=:name where Cust_id=:removed or Kli_id=:removed"),
        {{QStringLiteral("kept"), k},
         {QStringLiteral("dnom"), egn},
         {QStringLiteral("bulstat"), bulstat},
         {QStringLiteral("name"), kept.name.left(40)},
         {QStringLiteral("removed"), removedId}});
    // Last, after every row above has stopped naming removedId.
    run(write_, QStringLiteral("Delete from Customers where Cust_id=:removed"),
        {{QStringLiteral("removed"), removedId}});
}

int TPersonMerge::MergePersons(const TKeptPerson& kept, const std::vector<int>& removedIds) {
    int merged = 0;
    for (int removedId : removedIds) {
        // Merging the kept person into itself would delete it.
        if (removedId == kept.id || removedId <= 0)
            continue;
        // Each person has a guard of its own, so persons merged before a failure stay committed.
        fb::TransactionGuard guard(write_);
        try {
            moveOne(kept, removedId);
            guard.commit();
        } catch (const PartidaLimitError&) {
            guard.rollback();
            ShowWarning(kPartidaLimitText);
            // Returns the count of persons committed before this one; e.g. ids {5, 6, 7} with 7
            // over the limit return 2. An id skipped above is not counted.
            return merged;
        }
        ++merged;
        // Lets the window repaint between the persons of a long list.
        QCoreApplication::processEvents();
    }
    return merged;
}

void MovePersonContracts(int keptId, int removedId) {
    // Uses the data module's shared write transaction; any error other than the partida limit
    // propagates with the guard left uncommitted.
    TPersonMerge merge(Datam->trWrite);
    fb::TransactionGuard guard(Datam->trWrite);
    try {
        merge.MovePersonContracts(keptId, removedId);
        guard.commit();
    } catch (const PartidaLimitError&) {
        guard.rollback();
        ShowWarning(kPartidaLimitText);
    }
}
