#pragma once
// Texts of persons, objects and contracts for the other modules: one-line descriptions
// (basis texts of documents, partida names, labels), multi-line sheets (shown in text
// viewers) and the print records that the contract prints fill their templates from.
// Everything here only reads, on the user-interface thread, through the data module.
//
// Text conventions: column values are trimmed unless said otherwise; a line or part
// whose column is null is left out, an empty value still gives its line.

#include <QString>
#include <QStringList>

// The number as text, the fill put in front while it is shorter than the width; never cut.
QString PadNumberLeft(int number, int width, const QString& fill);

// One line: name, identifiers, legal form, seat and address of a firm, or name, EGN and
// address of a citizen, then the materially responsible and the authorised person.
// Empty when the person is not found.
QString CustLineText(int personId);
// The sheet of a person (a firm with its representatives). The list is cleared first.
void CustSheetLines(int personId, QStringList& lines);
// The same lines with the prefix before every non-empty line.
void CustSheetBlock(int personId, QStringList& lines, const QString& prefix);

// One line: catalogue number, name, settlement, street, kinds, zone and areas, vehicle.
// Empty when the object is not found.
QString ObjLineText(int objectId);
// The object's note as stored (empty when null).
QString ObjNoteText(int objectId);
// The sheet of an object. The list is cleared first.
void ObjSheetLines(int objectId, QStringList& lines);
// The same lines with the prefix before each (the vehicle model worded for the contract sheet).
void ObjSheetBlock(int objectId, QStringList& lines, const QString& prefix);

// ---- print records of a contract

struct TBaseDogRent {
    QString N_Dog, Date_ok, Date_do, Date_zak, Date_aneks;  // dates "dd.MM.yyyy"
    QString DocNum1, DocNum2;                               // untrimmed
    qint32 Id = -1, CodeNaem = -1, Cust_Id = -1, Obj_Id = -1;
    double Rent = 0;
};

struct TBaseCust {
    qint32 Cust_Id = -1;
    QString Egn, Bulstat, Name, VidNameIni, NasmeName, Addr;
    QString Fdelo;  // untrimmed
    QString CourtName;
};

// The tenant's first representative; all empty when there is none.
struct TBaseOreg {
    QString Egn, Name, PVidName, NasmeName, Addr, Phone;
};

struct TBaseObj {
    qint32 Id = 0, ObjZone = 0;
    QString Obj_n, Name, NasmeName, Addr, StreetAllName, Obj_m2, Obj_tm2, KindObjInUseName, MainInUseName,
        KindEstateName, Sheme, KvNum, Kv, Parcel, CarNum, CarModel;
};

// The four records, one instance each for the program's life; every field is overwritten
// by each LoadDogRentBase. A print reads them straight after the load.
extern TBaseDogRent* const BaseDogRent;
extern TBaseCust* const BaseCust;
extern TBaseOreg* const BaseOreg;
extern TBaseObj* const BaseObj;

// Fills the four records from the contract, its tenant, the tenant's first
// representative and the object. What is not found takes its values for a null column.
void LoadDogRentBase(int contractId);
