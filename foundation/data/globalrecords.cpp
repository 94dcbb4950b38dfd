/*
 * Defines the single instances of the document records and the routines that reset or fill them.
 * Most Clear functions restore a record's default-constructed values. LoadCustById fills the
 * customer from the Cust_By_Id procedure. FillIOFromInstitution copies the institution
 * configuration and the current user's name into the issuer record. DecodePartDescr splits a
 * partida description into TPart. The side records get the remote location id as their office code
 * after clearing, and InitTemp keeps two further fields across its reset.
 */
#include "foundation/data/globalrecords.h"

#include <QStringList>

#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "platform/fb/query.h"

TCustRec TCust;
TIORec TIO;
TTempRec Ttemp;
TDTRec TDT;
TSideRec TDTside;
TSideRec TKTside;
TPartRec TPart;
TBanksRec TBanks;
TPART_RL PartRl[2];
TDosPrnMode DosPrnMode;
TDogRentSaldo DogRentSaldo;
TRemotePenalty Tremote_penalty;

void ClearCust() {
    TCust = TCustRec{};
}

void LoadCustById(int id) {
    ClearCust();
    // This lookup uses the data module's own customer transaction, committing any work left open
    // on it first.
    fb::Transaction& tr = Datam->trCustById;
    tr.commitIfActive();
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:nCust_id)"));
    q.bind(QStringLiteral("nCust_id"), id).exec();
    if (q.next()) {
        // A NULL column leaves the field at its cleared value (empty text, 0, or "00" for RONR)
        // instead of overwriting it.
        auto text = [&q](const char* col, QString& field) {
            const fb::Value v = q.value(QString::fromLatin1(col));
            if (!v.isNull())
                field = v.toString();
        };
        auto integer = [&q](const char* col, int& field) {
            const fb::Value v = q.value(QString::fromLatin1(col));
            if (!v.isNull())
                field = v.toInt();
        };
        // Only the columns named here are read; the Receiver block stays as ClearCust left it.
        integer("Rcust_Id", TCust.Rcust_Id);
        integer("Rcusttype", TCust.Rcusttype);
        integer("RRVid", TCust.RRVid);
        integer("RModifyLevel", TCust.RModifyLevel);
        text("RONR", TCust.RONR);
        text("REGN", TCust.REGN);
        text("RBULSTAT", TCust.RBULSTAT);
        text("RNAME", TCust.RNAME);
        text("RregionCode", TCust.RregionCode);
        text("RNasmeCode", TCust.RNasmeCode);
        text("RAddr", TCust.RAddr);
        text("RMOL", TCust.RMOL);
        text("RPASP", TCust.RPASP);
        text("RUEGN", TCust.RUEGN);
        text("RUNAME", TCust.RUNAME);
        text("RPHONE", TCust.RPHONE);
        text("RFDELO", TCust.RFDELO);
        text("RCOURTNAME", TCust.RCOURTNAME);
        text("RCUSTNUM", TCust.RCUSTNUM);
        text("RREGIONNAME", TCust.RREGIONNAME);
        text("RNASMENAME", TCust.RNASMENAME);
        text("RVIDNAME", TCust.RVIDNAME);
        text("RVIDNAMEINI", TCust.RVIDNAMEINI);
        text("RCUSTTYPENAME", TCust.RCUSTTYPENAME);
        text("RVATN", TCust.RVATN);
    }
    q.close();
    tr.commit();
}

void ClearIO() {
    TIO = TIORec{};
}

void FillIOFromInstitution() {
    ClearIO();
    TIO.RInstitution = InstitutionConfig.RInstitution;
    TIO.REkatteName = InstitutionConfig.REkatteName;
    TIO.RAddress = InstitutionConfig.RAddress;
    TIO.RMol = InstitutionConfig.RMol;
    TIO.RDnom = InstitutionConfig.RDnom;
    TIO.RBulstat = InstitutionConfig.RBulstat;
    // The issuer block also carries the logged-in employee's name, which is empty until a login
    // has set CurUserName.
    TIO.CurUserName = CurUserName;
}

void InitTemp() {
    // The first further integer and the further text keep what they held.
    const int extra1 = Ttemp.Extra1;
    const QString extraText = Ttemp.ExtraText;
    Ttemp = TTempRec{};
    Ttemp.Extra1 = extra1;
    Ttemp.ExtraText = extraText;
}

void ClearDT() {
    TDT = TDTRec{};
}

namespace {
void clearSide(TSideRec& side) {
    side = TSideRec{};
    // After the reset, the office code comes from the institution's remote location id instead of
    // staying empty.
    side.Onr = InstitutionConfig.RRemoteLocationId;
}
}  // namespace

void ClearDTside() {
    clearSide(TDTside);
}
void ClearKTside() {
    clearSide(TKTside);
}
void ClearPart() {
    TPart = TPartRec{};
}

void DecodePartDescr(const QString& text) {
    ClearPart();
    // Example: " 01;05;123;7; " trims to "01;05;123;7;" and splits into five pieces, the last one
    // empty. removeLast drops it, giving Onr "01", Par "05", CustNum "123" and Num "7". An empty
    // text splits into one empty piece, which is dropped, so TPart stays cleared.
    QStringList pieces = text.trimmed().split(QLatin1Char(';'));
    // Only a piece closed by its ";" is a field: what follows the last ";" is not taken, so a
    // description written without a final ";" leaves the running number empty.
    pieces.removeLast();
    QString* fields[4] = {&TPart.Onr, &TPart.Par, &TPart.CustNum, &TPart.Num};
    // Each piece is trimmed again, so spaces around a ";" never reach the fields. A fifth piece
    // onward is ignored, and missing pieces leave their fields empty.
    for (int n = 0; n < 4 && n < pieces.size(); ++n) *fields[n] = pieces[n].trimmed();
}
