/*
 * Turns a contract into the "cN=value" lines of its print template, then fills the template and
 * opens it. DogRentPrintValues calls LoadDogRentBase and then reads the global records it fills.
 * PrintDogRent checks the template and the id, passes every line to an rtf::TemplateFiller and
 * writes "Report.Doc".
 */
#include "rent/contract/deed/dogrentprint.h"

#include "foundation/base/messages.h"
#include "platform/rtf/rtftemplate.h"
#include "rent/register/rentbase.h"

QStringList DogRentPrintValues(int contractId, bool withCarModel) {
    LoadDogRentBase(contractId);
    const TBaseDogRent& d = *BaseDogRent;
    const TBaseCust& c = *BaseCust;
    const TBaseOreg& r = *BaseOreg;
    const TBaseObj& o = *BaseObj;
    // A value's position is its variable number: the first is c1, the 36th is c36. Inserting one
    // in the middle shifts every later variable in all templates. Rent prints with two decimals,
    // so 1234.5 gives "1234.50 лв.".
    const QStringList values = {
        d.N_Dog,
        d.Date_ok,
        d.Date_do,
        d.DocNum1,
        d.DocNum2,
        QString::number(d.Rent, 'f', 2) + QStringLiteral(" лв."),
        c.Egn,
        c.Bulstat,
        c.Name + QStringLiteral(" ") + c.VidNameIni,
        c.NasmeName,
        c.Addr,
        c.Fdelo,
        c.CourtName,
        r.Egn,
        r.Name,
        r.NasmeName,
        r.Addr,
        r.PVidName,
        r.Phone,
        o.Obj_n,
        o.Name,
        o.StreetAllName,
        o.Addr,
        o.Obj_m2,
        o.Obj_tm2,
        o.KindObjInUseName,
        o.NasmeName,
        d.Date_aneks,
        o.MainInUseName,
        o.KindEstateName,
        QString::number(o.ObjZone),
        o.Sheme,
        o.KvNum,
        o.Kv,
        o.Parcel,
        o.CarNum,
    };
    QStringList lines;
    for (int i = 0; i < values.size(); ++i) lines << QStringLiteral("c%1=%2").arg(i + 1).arg(values.at(i));
    if (withCarModel)
        lines << QStringLiteral("c37=") + o.CarModel;
    return lines;
}

bool PrintDogRent(int contractId, const QString& templateName, bool withCarModel) {
    // The template is checked before the id, so the missing-file warning appears even for an
    // unsaved contract. An id below 1 returns false silently.
    if (templateName.trimmed().isEmpty() || !rtf::TemplateFiller::templateExists(templateName)) {
        ShowWarning(QStringLiteral("Липсва файл ") + templateName + QStringLiteral(" за печат на документ"));
        return false;
    }
    if (contractId < 1)
        return false;
    rtf::TemplateFiller filler;
    for (const QString& line : DogRentPrintValues(contractId, withCarModel)) filler.addValue(line);
    return filler.fillAndOpen(templateName, QStringLiteral("Report.Doc"));
}
