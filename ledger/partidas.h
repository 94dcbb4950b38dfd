#pragma once
// Partidas: the sub-ledgers of an analytic account, one per person and purpose. The
// modules that own a purpose (rent contracts, annexes, obligations, provisions) open
// them with the routines below inside their own saving transaction; every accounting
// line on a partida carries its id and its description.
//
//   ledger::PartidaRow row;
//   row.codeAns = account; row.onr = office; row.par = kindNum; row.partId = kindId;
//   row.custNum = PadNumberLeft(custId, 6, "0"); row.custId = custId;
//   row.name = name; row.bin = bin; row.binPar = binPar;
//   const int id = ledger::OpenPartida(trWrite, row, ledger::Above99::Refuse);
//   if (id == 0) ... the person already has 99 partidas of the kind on the account

#include <QString>
#include <optional>

namespace fb {
class Transaction;
}

namespace ledger {

// The most partidas of one kind a person may have on one account and office.
constexpr int kMaxPartidaRid = 99;

// The description of a partida (Oper.DTPART/KTPART): office, kind number, person number
// and running number, each trimmed, joined by ";" (00;01;000123;01).
QString PartidaDescription(const QString& onr, const QString& par, const QString& custNum,
                           const QString& num);

// The two-character number of a running number: "01".."09", "10".."99", and "99" above 99.
QString PartidaNumText(int rid);

// The next running number of a person's partidas of one account, office, kind number and
// kind: the highest existing RID plus one, 1 when there is none.
int NextPartidaRid(fb::Transaction& tr, int codeAns, const QString& onr, const QString& par, int partId,
                   int custId);

// A new partida id: the counter Uniq_id.PART_ID raised and read in the transaction, so a
// rolled-back save gives its id back and two desks never get the same one.
int NextPartidaId(fb::Transaction& tr);

// The rows of one partida.
struct PartidaRow {
    int codeAns = 0;
    QString onr;
    QString par;      // NUM of the kind of partida
    int partId = 0;   // ID of the kind of partida
    QString custNum;  // the person id left-filled with "0" to six digits (never cut)
    int custId = 0;
    int rid = 0;                       // running number; 0: counted by OpenPartida
    QString name;                      // Part.NAME (cut to 70 characters)
    std::optional<QString> partyName;  // Party.NAME where it differs from Part.NAME
    QString bin;
    QString binPar;
};

// Inserts the Part row and the Party balance row of a partida with the given id.
void InsertPartida(fb::Transaction& tr, int id, const PartidaRow& row);

enum class Above99 { Refuse, Allow };
// Opens a partida in the caller's transaction: the running number (when row.rid is 0; it
// is stored back into row), a new id and both rows. Returns the id; 0 when the running
// number would pass 99 and the caller refuses that (nothing is written then). With
// Allow a number above 99 keeps its RID while NUM stays "99".
int OpenPartida(fb::Transaction& tr, PartidaRow& row, Above99 above99);

}  // namespace ledger
