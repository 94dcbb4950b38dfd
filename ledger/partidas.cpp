/*
 * Opens a partida in the caller's transaction: OpenPartida takes the running number given in the
 * row or counts the next one with NextPartidaRid, refuses a number above 99 when asked, draws an
 * id from the Uniq_id counter and has InsertPartida write the Part row and the PartY row under
 * that id. PartidaNumText and PartidaDescription give the texts that identify the partida on
 * accounting lines.
 */
#include "ledger/partidas.h"

#include <QStringList>

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

namespace ledger {

namespace {
// Both rows cut their names to this many characters.
constexpr int kNameWidth = 70;
}

QString PartidaDescription(const QString& onr, const QString& par, const QString& custNum,
                           const QString& num) {
    // Each part is trimmed before joining, so padded fields give "00;01;000123;01" and not padded
    // pieces.
    return QStringList{onr.trimmed(), par.trimmed(), custNum.trimmed(), num.trimmed()}.join(QLatin1Char(';'));
}

QString PartidaNumText(int rid) {
    // For example, RID 105 gives "99", while the Rid column keeps 105.
    if (rid > kMaxPartidaRid)
        return QStringLiteral("99");
    if (rid >= 10)
        return QString::number(rid);
    // For example, 7 gives "07".
    return QStringLiteral("0") + QString::number(rid);
}

int NextPartidaRid(fb::Transaction& tr, int codeAns, const QString& onr, const QString& par, int partId,
                   int custId) {
    // The count is kept apart for each account, office, kind number, kind id and person.
    fb::Query q(tr, QStringLiteral("Select Max(Rid) nMax from Part where "
                                   "Codeans=:Codeans and Onr=:Onr and Par=:Par and PartId=:PartId "
                                   "and Cust_Id =:Cust_Id;"));
    q.bind(QStringLiteral("Codeans"), codeAns)
        .bind(QStringLiteral("Onr"), onr)
        .bind(QStringLiteral("Par"), par)
        .bind(QStringLiteral("PartId"), partId)
        .bind(QStringLiteral("Cust_Id"), custId);
    return q.scalar().toInt() + 1;
}

int NextPartidaId(fb::Transaction& tr) {
    // The counter is raised before it is read, so the read returns the value this transaction set.
    fb::Query raise(tr, QStringLiteral("Update Uniq_id set Part_id=Part_id+1;"));
    raise.exec();
    fb::Query read(tr, QStringLiteral("Select Part_id from Uniq_id;"));
    return read.scalar().toInt();
}

void InsertPartida(fb::Transaction& tr, int id, const PartidaRow& row) {
    const QString num = PartidaNumText(row.rid);
    const QString name = row.name.left(kNameWidth);
    // When no party name is given, PartY takes the Part name, cut to the same width.
    const QString partyName = row.partyName.value_or(row.name).left(kNameWidth);
    fb::Query part(
        tr, QStringLiteral("Insert into Part(Id,CodeAns,Onr,Par,PartId,CustNum,Rid,Num,Name,Cust_Id) "
                           "values(:Id,:CodeAns,:Onr,:Par,:PartId,:CustNum,:Rid,:Num,:Name,:Cust_Id);"));
    part.bind(QStringLiteral("Id"), id)
        .bind(QStringLiteral("CodeAns"), row.codeAns)
        .bind(QStringLiteral("Onr"), row.onr)
        .bind(QStringLiteral("Par"), row.par)
        .bind(QStringLiteral("PartId"), row.partId)
        .bind(QStringLiteral("CustNum"), row.custNum)
        .bind(QStringLiteral("Rid"), row.rid)
        .bind(QStringLiteral("Num"), num)
        .bind(QStringLiteral("Name"), name)
        .bind(QStringLiteral("Cust_Id"), row.custId);
    part.exec();
    fb::Query party(
        tr, QStringLiteral("Insert into PartY(Part_Id,CodeAns,Onr,Par,PartId,CustNum,Rid,Name,Num,Cust_Id,"
                           "Bin,BinPar) values(:Part_Id,:CodeAns,:Onr,:Par,:PartId,:CustNum,:Rid,:Name,"
                           ":Num,:Cust_Id,:Bin,:BinPar);"));
    // PartY shares the Part row's id, running number and NUM text.
    party.bind(QStringLiteral("Part_Id"), id)
        .bind(QStringLiteral("CodeAns"), row.codeAns)
        .bind(QStringLiteral("Onr"), row.onr)
        .bind(QStringLiteral("Par"), row.par)
        .bind(QStringLiteral("PartId"), row.partId)
        .bind(QStringLiteral("CustNum"), row.custNum)
        .bind(QStringLiteral("Rid"), row.rid)
        .bind(QStringLiteral("Name"), partyName)
        .bind(QStringLiteral("Num"), num)
        .bind(QStringLiteral("Cust_Id"), row.custId)
        .bind(QStringLiteral("Bin"), row.bin)
        .bind(QStringLiteral("BinPar"), row.binPar);
    party.exec();
}

int OpenPartida(fb::Transaction& tr, PartidaRow& row, Above99 above99) {
    tr.ensureStarted();
    const int rid =
        row.rid > 0 ? row.rid : NextPartidaRid(tr, row.codeAns, row.onr, row.par, row.partId, row.custId);
    // Checked before an id is drawn, so a refusal leaves the counter and both tables untouched.
    // For example, a highest RID of 99 gives 100, and OpenPartida returns 0.
    if (rid > kMaxPartidaRid && above99 == Above99::Refuse)
        return 0;
    // Stored back so that the caller can build the description from the number used.
    row.rid = rid;
    const int id = NextPartidaId(tr);
    InsertPartida(tr, id, row);
    return id;
}

}  // namespace ledger
