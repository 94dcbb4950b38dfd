/*
 * Removes rent contracts from the register and reads and writes a few fields of each contract: the
 * split count, the notes, the mail number and the overhead rows. Reads run in a read-committed
 * transaction of their own, so they see what other desks have committed. Writes go through
 * Datam->trWrite. A normal removal tests the rent partida's balance twice. The first test is an
 * unlocked one for the question to the user. The second runs inside the write with the contract
 * and partida rows locked, before the object is freed and DELDOGRENT runs. The service deletion
 * skips the balance test and also removes every document registered against the contract.
 */
#include "rent/contract/relations/dogrentregactions.h"

#include <vector>

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/documentremoval.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

const QString kDogRentRemovalFailed = QStringLiteral("Грешка при изтриване на договор от регистъра ");
// Shown when the partida's balance is not zero to the cent.
const QString kDogRentHasTurnovers = QStringLiteral(
    "По счетоводната партида за този договор откривам ненулеви обороти! В този случай не се разрешава "
    "премахване на договор");

namespace {

const QString kServicePassword = QStringLiteral("brevoklat");

// The documents of a contract whose families raised the account pair's month turnover: the
// reversals of register invoices (annulment 20 and credit note 22), the annulments of cash
// orders and the bookings of accrued interest ("L"). The other families on a contract (desk
// payment, closes, monthly invoices and their reversals, added documents, duty invoices,
// provisions) leave OperM alone. The document rows carry no other mark of it.
const QString kRaisedOperM = QStringLiteral(
    "((TYPE_O = 5 and VIDDOCID in (20, 22) and AMAUNT_TOTAL < 0) or "
    "(TYPE_O = 1 and AMAUNT_TOTAL < 0 and PKO_NUM starting with '*') or "
    "(TYPE_O = 7 and REF starting with 'L'))");

// Reads in a read-committed transaction of its own: what other desks committed counts.
template <class F>
auto readCommitted(F&& read) {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // The result is taken before the commit and returned after it.
    auto result = read(tr);
    guard.commit();
    return result;
}

int intOrZero(const fb::Value& v) {
    // A null column reads as 0.
    return v.isNull() ? 0 : v.toInt();
}

// The balance test of the removal: the rent partida's balance, to the cent.
QString balanceRefusal(fb::Transaction& tr, int partidaId, bool lock) {
    // The locked form is used inside the removal's write; the unlocked one only for the question.
    fb::Query q(tr, lock ? QStringLiteral("Select Nsaldo from PartY where Part_Id=:Part_Id with lock")
                         : QStringLiteral("Select Nsaldo from PartY where Part_Id=:Part_Id;"));
    q.bind(QStringLiteral("Part_Id"), partidaId).exec();
    // A partida without a row gives no refusal.
    if (!q.next())
        return {};
    const fb::Value saldo = q.value(0);
    q.close();
    // A null balance is not refused. A balance of 0.004 rounds to 0.00 and passes, while 0.01
    // refuses the removal.
    if (!saldo.isNull() && Round2(saldo.toDouble()) != 0)
        return kDogRentHasTurnovers;
    return {};
}

struct ContractRow {
    bool found = false;
    int partidaR = 0;
    int objId = 0;
};

// The contract's row, locked, so that no other desk changes it before the commit.
ContractRow lockContract(fb::Transaction& tr, int contractId) {
    // found stays false when no contract has the id; null partida or object ids become 0.
    ContractRow c;
    fb::Query q(tr, QStringLiteral("Select PARTIDR, OBJ_ID from DogRent where ID=:id with lock"));
    q.bind(QStringLiteral("id"), contractId).exec();
    if (q.next()) {
        c.found = true;
        c.partidaR = intOrZero(q.value(0));
        c.objId = intOrZero(q.value(1));
    }
    q.close();
    return c;
}

// The object is let while another running contract names it.
void freeObject(fb::Transaction& tr, int contractId, int objId) {
    // A contract without an object (0 after a null) has nothing to free.
    if (objId <= 0)
        return;
    // The removed contract is excluded by its ID because its row still exists until DELDOGRENT
    // runs. The object stays busy while any other contract with ISEND=0 names it.
    fb::Query q(
        tr, QStringLiteral("Update Mobj set IsBusy=0 where id=:id and not exists (select 1 from DogRent d "
                           "where d.OBJ_ID=:id and d.ID<>:dog and d.ISEND=0)"));
    q.bind(QStringLiteral("id"), objId).bind(QStringLiteral("dog"), contractId).exec();
}

void deleteContract(fb::Transaction& tr, int contractId) {
    fb::Query q(tr, QStringLiteral("Execute procedure DELDOGRENT(:NID);"));
    q.bind(QStringLiteral("NID"), contractId).exec();
}

}  // namespace

QString DogRentRemovalRefusal(int contractId) {
    return readCommitted([contractId](fb::Transaction& tr) {
        fb::Query q(tr, QStringLiteral("Select PARTIDR from DogRent where ID=:id"));
        q.bind(QStringLiteral("id"), contractId).exec();
        // A missing contract reads as partida 0 and is then tested like any other.
        const int partida = q.next() ? intOrZero(q.value(0)) : 0;
        q.close();
        return balanceRefusal(tr, partida, false);
    });
}

void RemoveDogRent(int contractId) {
    try {
        fb::RunWriteTransaction(Datam->trWrite, [contractId](int) {
            fb::Transaction& tr = Datam->trWrite;
            const ContractRow c = lockContract(tr, contractId);
            // Returning from the lambda ends the transaction without a refusal or an error.
            if (!c.found)
                return;  // another desk removed it already
            // A payment another desk committed since the question counts; one still being
            // posted holds the partida's row until it ends.
            const QString refusal = balanceRefusal(tr, c.partidaR, true);
            if (!refusal.isEmpty())
                throw RuleError(refusal);
            freeObject(tr, contractId, c.objId);
            deleteContract(tr, contractId);
        });
    } catch (const fb::Error& e) {
        throw RuleError(kDogRentRemovalFailed + e.message());
    }
}

bool ServiceDeletionAllowed(const QString& storedPassword) {
    // Spaces around the stored value are ignored.
    return storedPassword.trimmed() == kServicePassword;
}

void ServiceDeleteDogRent(int contractId) {
    try {
        fb::RunWriteTransaction(Datam->trWrite, [contractId](int) {
            fb::Transaction& tr = Datam->trWrite;
            const ContractRow c = lockContract(tr, contractId);
            // Documents are removed even when the contract row is gone already, so a repeated call
            // clears what is left of them.
            if (c.found) {
                freeObject(tr, contractId, c.objId);
                deleteContract(tr, contractId);
            }
            // Every document is collected in ORDER_ID order and the query is closed before the
            // first removal runs.
            std::vector<std::pair<int, bool>> documents;
            {
                fb::Query q(tr, QStringLiteral("Select ORDER_ID, case when %1 then 1 else 0 end from Norders "
                                               "where regtype=1 and regid=:regid order by ORDER_ID")
                                    .arg(kRaisedOperM));
                q.bind(QStringLiteral("regid"), contractId).exec();
                while (q.next()) documents.emplace_back(q.value(0).toInt(), q.value(1).toInt() == 1);
                q.close();
            }
            for (const auto& [orderId, raisedOperM] : documents)
                ledger::RemovePostedDocument(tr, orderId, raisedOperM);
        });
    } catch (const fb::Error& e) {
        throw RuleError(kDogRentRemovalFailed + e.message());
    } catch (const RuleError& e) {
        // Both kinds of failure come out as one RuleError with the removal prefix.
        throw RuleError(kDogRentRemovalFailed + e.message());
    }
}

int DogRentNumRazp(int contractId) {
    return readCommitted([contractId](fb::Transaction& tr) {
        fb::Query q(tr, QStringLiteral("Select NUMRAZP from DogRent where ID=:id"));
        q.bind(QStringLiteral("id"), contractId).exec();
        // A missing contract or a null count reads as 0.
        return q.next() ? intOrZero(q.value(0)) : 0;
    });
}

void SetDogRentNumRazp(int contractId, int count) {
    // If exec throws, commit is never reached.
    fb::TransactionGuard guard(Datam->trWrite);
    fb::Query q(Datam->trWrite, QStringLiteral("UPdate Dogrent set numrazp=:numRazp where id=:id;"));
    q.bind(QStringLiteral("numRazp"), count).bind(QStringLiteral("id"), contractId).exec();
    guard.commit();
}

QString DogRentNotes(int contractId) {
    return readCommitted([contractId](fb::Transaction& tr) {
        fb::Query q(tr, QStringLiteral("Select NOTES from DogNotes where dogrent_id=:Dogrent_Id;"));
        q.bind(QStringLiteral("Dogrent_Id"), contractId).exec();
        return q.next() && !q.value(0).isNull() ? q.value(0).toString() : QString();
    });
}

void SaveDogRentNotes(int contractId, const QString& notes) {
    fb::TransactionGuard guard(Datam->trWrite);
    // Matching on DOGRENT_ID keeps a single notes row per contract.
    fb::Query q(Datam->trWrite, QStringLiteral("Update or insert into DogNotes (DOGRENT_ID, NOTES) values "
                                               "(:dogrent_id, :Notes) matching (DOGRENT_ID)"));
    q.bind(QStringLiteral("dogrent_id"), contractId).bind(QStringLiteral("Notes"), notes).exec();
    guard.commit();
}

void PrepareRejCosts(int contractId) {
    fb::TransactionGuard guard(Datam->trWrite);
    // Ins_Rej makes the contract's overhead rows, which the updates in the overhead forms need to
    // store anything.
    fb::Query q(Datam->trWrite, QStringLiteral("Execute Procedure Ins_Rej(:nId);"));
    q.bind(QStringLiteral("nId"), contractId).exec();
    guard.commit();
}

int DogRentMailNum(int contractId) {
    return readCommitted([contractId](fb::Transaction& tr) {
        fb::Query q(tr, QStringLiteral("Select Mail_num from dogrent where id=:id;"));
        q.bind(QStringLiteral("id"), contractId).exec();
        // A missing contract or a null number gives 0.
        return q.next() ? intOrZero(q.value(0)) : 0;
    });
}
