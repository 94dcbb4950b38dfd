#pragma once
// The annual licence fees taken over from the licences program's database into LicReg: the
// check of the source rows, the transfer of holders and fees, the list of fees already
// present, and the repair of the register's balances. No widgets here.

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "platform/fb/database.h"
#include "platform/fb/transaction.h"

namespace fb {
class Query;
}

namespace lic {

// The holder of a source fee as the licences database gives it.
struct TCustTran {
    int custType = 0;  // kind of person
    int holderId = 0;  // Manager.OMANAGERS_ID
    QString onr;       // the office code of the new person
    QString egn, bulstat, name, regionCode, nasmeCode, addr, mol, nasmeName, ini;
    bool hasIdentifier() const { return !egn.trimmed().isEmpty() || !bulstat.trimmed().isEmpty(); }
};

// A source fee.
struct TLR {
    int docId = 0, ny = 0, dutiesId = 0, kindDoc = 0;
    double sumaToPay = 0, sumaLix = 0;
    QDate payableToDate;
    QString docNum, docDate, kindDocName, lastOlixDate;
    // The day up to which interest was accrued: the last-interest date when it is a date,
    // else the payable-to date.
    QDate lastInterestDate() const;
};

struct SourceRow {
    TLR fee;
    TCustTran holder;
};

// A source fee whose key (document, year, holder, kind) already has a LicReg row.
struct ChangedFee {
    int dutiesId = 0, docId = 0, ny = 0, kindDoc = 0, custLicId = 0, custId = 0;
    QString kindDocName;  // its first 60 characters
    double sumaToPay = 0, sumaLix = 0, nk = 0, ns = 0, nlk = 0, nls = 0;
    QDate payableToDate, lastOlixDate;
    QString docNum, docDate, name, egn, bulstat;
};

// "08" becomes "24", "09".."24" one less; every other text unchanged.
QString ConvertLicRegionCode(const QString& code);
// The manager's name of a holder: trimmed, its first 40 characters, upper-cased; empty when none.
QString GetLicManagerName(fb::Transaction& licRead, int holderId);

// The problems of the source rows, one line each; "Няма регистрирани грешки" when none;
// nothing when the licences database offers no row at all.
std::optional<QStringList> CheckSourceRows(fb::Database& lic, const std::function<void(int)>& step = {});

extern const QString kTransferRunsText;
// Fees another desk took over between the read of the source rows and their transfer (%1).
extern const QString kTakenElsewhereText;

class LicTransfer {
  public:
    // `onr` is the office code that new persons get.
    LicTransfer(fb::Database& main, fb::Database& lic, const QString& onr);
    ~LicTransfer();
    LicTransfer(const LicTransfer&) = delete;
    LicTransfer& operator=(const LicTransfer&) = delete;

    // Holds the transfer's lock for as long as this object lives; a transfer already
    // running refuses (RuleError with kTransferRunsText).
    void lock();
    // The source rows with a payable-to date, in the order the licences database gives them.
    std::vector<SourceRow> readSource();
    // Each fee in one transaction over both databases: its source row locked and found still
    // offered, its new holder, its LicReg row and the mark of its source row, or, for a fee
    // already present, the changed list and the mark. A source row marked meanwhile is left.
    void transfer(const std::vector<SourceRow>& rows, const std::function<void(int done)>& step = {});
    void transferOne(const SourceRow& row);

    const std::vector<ChangedFee>& changed() const { return changed_; }
    int inserted() const { return inserted_; }
    int newPersons() const { return newPersons_; }
    // Source rows found marked under their lock: taken over by another desk meanwhile, left alone.
    int takenElsewhere() const { return takenElsewhere_; }

  private:
    int findOrAddPerson(fb::Transaction& tr, const SourceRow& row, bool& added);

    fb::Database& main_;
    fb::Database& lic_;
    QString onr_;
    fb::Transaction lock_;
    fb::Transaction write_;
    fb::Transaction licRead_;
    std::vector<ChangedFee> changed_;
    int inserted_ = 0;
    int newPersons_ = 0;
    int takenElsewhere_ = 0;
};

// Recomputes NS and NLS of every LicReg row from its amounts and sets an unset (or before
// 12.12.1990) last-interest date to the payable-to date, in one transaction. Returns the rows.
int RepairLicReg(fb::Database& main, const std::function<void(int done, int total)>& step = {});

}  // namespace lic
