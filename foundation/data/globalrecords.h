#pragma once
// The records of the document being made: one instance each, cleared before use,
// filled by the payment and posting windows and read by their printouts and postings.
// Only the user-interface thread touches them.

#include <QString>
#include <array>

struct TCustRec {
    int Rcust_Id = 0;
    int Rcusttype = 0;
    int RRVid = 0;
    int RModifyLevel = 0;
    QString RONR = QStringLiteral("00");
    QString REGN, RBULSTAT, RNAME, RregionCode, RNasmeCode, RAddr, RMOL, RPASP, RUEGN, RUNAME, RPHONE, RFDELO,
        RCOURTNAME, RCUSTNUM, RREGIONNAME, RNASMENAME, RVIDNAME, RVIDNAMEINI, RCUSTTYPENAME;
    // The document's receiver: (unused by the fee invoice), receipt date, receiver, identity card,
    // certificate.
    std::array<QString, 5> Receiver;
    QString RVATN;
};

struct TIORec {
    QString RInstitution, REkatteName, RAddress, RMol, RDnom, RBulstat, CurUserName;
};

struct TTempRec {
    int Article_id = 0;
    int KindPart = 0;
    int HasDds = 1;
    int ItemId = 0;
    int CodeAns = 0;
    int PartyId = 0;  // the partida the row credits; 0 for a row without one
    int Extra1 = 0;
    int Extra2 = 0;
    int IsStock = 0;
    QString Unit = QStringLiteral("Бр");
    QString ExtraText;
    QString RowText;
    QString PartText;
    double Price = 0, Quantity = 0, Value = 0, DdsRate = 0, DdsBase = 0;
};

struct TDTRec {
    int KindPaiment = 0;
    int DtCode = 0;
    int DdsCode = 0;
    int KindDoc = 0;
    QString Osn, DtSins, DtAns, DtSubAns, DtPart, DtName, DdsSins, DdsAns, DdsSubAns, DdsName, ExtraText;
};

// One side of an accounting article.
struct TSideRec {
    QString Ans, Sins, SubAns, Onr, Par, CustNum, Num, Part;
    int CodeAns = 0;
    int Har = 0;
    int KindPart = 0;
    int AccState = 0;
    int Spare1 = 0;
    int Spare2 = 0;
    double Saldo = 0;
};

// A decoded partida description: office, kind number, person number, running number.
struct TPartRec {
    QString Onr, Par, CustNum, Num;
};

struct TBanksRec {
    int Id = 0;
    QString Bank, Address, Bic, Iban, PayCode;
};

struct TPART_RL {
    std::array<QString, 7> Texts;
};

struct TDosPrnMode {
    int nMode = 0;
    int nKindPrn = 0;
    int nTypePrn = 0;
};

struct TDogRentSaldo {
    double RentSaldo = 0;
    double LixSaldo = 0;
};

struct TRemotePenalty {
    QString Remote_fish_db, Remote_zdp_db, Remote_nar_db, Remote_sales_db, Remote_main_db;
    int fish_id = 0, zdp_id = 0, nar_id = 0, sales_id = 0, rfish_id = 0, rfish_7_id = 0, rzdp_id = 0,
        rzdp_7_id = 0, rnar_id = 0, rnar_7_id = 0, rsales_id = 0, rSales_7_id = 0;
    // The login to the penalty and remote databases, when the file gives one (user_name and
    // Password of RemoteDb); empty otherwise.
    QString user_name, Password;
};

extern TCustRec TCust;
extern TIORec TIO;
extern TTempRec Ttemp;
extern TDTRec TDT;
extern TSideRec TDTside;
extern TSideRec TKTside;
extern TPartRec TPart;
extern TBanksRec TBanks;
extern TPART_RL PartRl[2];
extern TDosPrnMode DosPrnMode;
extern TDogRentSaldo DogRentSaldo;
extern TRemotePenalty Tremote_penalty;

// Empties every text but the office code, the receiver block included, so that no printout
// shows the previous document's receiver.
void ClearCust();
// Fills TCust from the person register after clearing it; an unknown id leaves it cleared.
// The receiver block is left to the payment forms.
void LoadCustById(int id);
void ClearIO();
// Clears TIO and fills it with the institution and the logged-in employee, as every printout
// of a document shows its issuer.
void FillIOFromInstitution();
void InitTemp();
void ClearDT();
void ClearDTside();
void ClearKTside();
void ClearPart();
// Splits "office;kind;person;number" into TPart. The piece after the last ";" is taken
// too, since descriptions are written without a final ";".
void DecodePartDescr(const QString& text);
