#pragma once
// The installation's configuration row (Cfg) as the administrator edits it, the starting
// number of cash receipt orders and the licences connection. The rules and the messages the
// user sees; the window is in frmaddkonff.h.

#include <QString>

namespace fb {
class Transaction;
}

namespace admin {

// The columns of Cfg that "Регистрация на предприятие" writes, as the form holds them. A
// choice is its position; -1 is no choice.
struct TEnterpriseConfig {
    QString institution, departName, address, boss, mol;
    QString regionCode, nasmeCode;  // empty: none chosen
    int isDds = 0;
    double ddsRate = 0;
    QString lastDr, lastDp;  // the date fields' texts, empty when not filled in
    QString dnom, bulstat;
    int nYear = 2007;
    int invFromNum = 1, invToNum = 100000, protFromNum = 0, protToNum = 0;
    QString invFormChar, klon;
    QString ddsPersonDlj, ddsPersonToSign, ddsPersonFloppy;
    int ownerState = 0;        // 0 central office, 1 subordinate office
    QString remoteLocationId;  // the chosen office of a subordinate one; empty: none
    int hasDdsByLix = 0;       // -1: no choice
    int hasTransfer = 0;
    int hasLic = 0;
    QString bankAcc, bankCode, bankName, bankBranch, bankBin, pkod;
    int addLixDay = 0;
};

// The earliest financial year the installation may keep.
constexpr int kFirstFinancialYear = 2007;
// The latest year the year field offers: a year after the later of the stored and the
// current one.
int LastFinancialYear(int storedYear, int currentYear);

// The invoice prefix as the field takes it: digits and blanks only, at most four.
QString InvoicePrefixText(const QString& typed);

class TEnterpriseConfigRules {
  public:
    // read: the reading transaction (committed before each read); write: every save runs
    // and commits in it.
    TEnterpriseConfigRules(fb::Transaction& read, fb::Transaction& write) : read_(read), write_(write) {}

    // The form's defaults with the stored row over them (only the defaults without a row).
    TEnterpriseConfig Read();
    // The first failed rule of "Запис" that needs no database, empty when none failed.
    static QString Check(const TEnterpriseConfig& c);
    // "Запис": the checks (their warnings), then one transaction that locks the row and
    // compares the invoice number with the stored one: shownInvFromNum is the number the
    // form showed. A number left as shown keeps a higher one that desks drew meanwhile; a
    // number lowered below the stored one is refused. A failed write rolls back, says
    // "Грешка при запис на данни" and is passed on. True when written.
    bool Save(const TEnterpriseConfig& c, int shownInvFromNum);

    // The counter of cash receipt orders (code 1 of Vidorder), 0 when null or missing.
    int ReadPkoNumber();
    // "ПКО-Set" after the input box: the answer is read as a whole number (0 when it is
    // not one). Equal to the shown number: nothing; lower: refused. Higher: written only
    // over a lower stored counter, so a number drawn meanwhile by a desk is never given
    // out again. True when written.
    bool SetPkoNumber(int shown, const QString& answer);

  private:
    fb::Transaction& read_;
    fb::Transaction& write_;
};

// "ПКО-Set": the counter shown in the input box "ПКО", the answer written as SetPkoNumber says.
void AskPkoNumber(fb::Transaction& read, fb::Transaction& write);

// "Настройка" of the licences database: reads the file, lets the connection dialog edit it
// and writes it back whatever the dialog's answer; the file's other keys stay.
void EditLicenceSettings(const QString& iniPath);

}  // namespace admin
