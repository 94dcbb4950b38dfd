/*
 * Keeps the overhead costs of a contract (electricity, heat and water). It reads their twelve
 * months through Rej_Personal, works out what a month still owes and the VAT lines the forms show,
 * and adds dues or payments to one month. TRejRules runs each write in RunWriteTransaction on the
 * transaction it was given and turns a database failure into RuleError with the desk's text. A
 * payment first makes sure the rows exist, then reads each kind's due and paid again with the rows
 * locked. If any kind would be overpaid, it refuses the whole payment, so no kind is written.
 */
#include "rent/contract/mass/rentrej.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"

const QString kRejVatNotSaved = QStringLiteral("Errors Detected! Records not Updated");
// The database's own message is appended to this text.
const QString kRejSaveFailed = QStringLiteral("Грешка при запис на режийни задължения по договора ");

namespace {

// The kinds' tables and the prefixes of their columns in Rej_Personal, in the order of the forms.
const char* const kTables[kRejKinds] = {"El", "heat", "Water"};
// kTables and kPrefixes share the RejKind order, so index k names the same kind in its table and
// in the view's columns.
const char* const kPrefixes[kRejKinds] = {"RE", "RH", "RW"};

}  // namespace

// For example ('N', 3) gives "N03" and ('M', 12) gives "M12". A month of 0 or 13, or any prefix
// other than M or N, throws fb::Error.
QString RejMonthColumn(char prefix, int month) {
    if ((prefix != 'M' && prefix != 'N') || month < 1 || month > 12)
        throw fb::Error(QStringLiteral("Невалиден месец: %1").arg(month));
    return QString(QLatin1Char(prefix)) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString RejOverpaidText(int kind) {
    // Indexed by kind without a range check, so kind must be 0 to 2, as RejOverpaidKind returns
    // it.
    static const char* const names[kRejKinds] = {"електроенергия", "топлоенергия", "вода"};
    return QStringLiteral("Лицето не дължи такава сума за ") + QString::fromUtf8(names[kind]) +
           QStringLiteral("! Не се допуска авансово предплащане на режийни задължения по договорите");
}

int RejOverpaidKind(const std::array<double, kRejKinds>& amounts,
                    const std::array<double, kRejKinds>& remainders) {
    // Compared in cents, so that binary residue never refuses a payment of the whole remainder.
    for (int k = 0; k < kRejKinds; ++k) {
        const double amount = Round2(amounts[k]);
        // A payment of 0 or less is never refused. A remainder that comes out a hair below 33.30
        // still accepts 33.30, because both sides round to the same cents. Kinds are tested in
        // RejKind order, so only the first overpaid kind is reported.
        if (amount > 0 && amount > Round2(remainders[k]))
            return k;
    }
    return -1;
}

RejOverview ReadRejPersonal(fb::Transaction& tr, int contractId) {
    RejOverview o;
    fb::Query q(tr, QStringLiteral("Select * from Rej_Personal(:nID);"));
    q.bind(QStringLiteral("nID"), contractId).exec();
    // With no row every kind stays absent and both totals stay 0.
    if (!q.next())
        return o;
    for (int k = 0; k < kRejKinds; ++k) {
        RejKindMonths& m = o.kinds[k];
        const QString p = QString::fromLatin1(kPrefixes[k]);
        // A kind counts as present when its MALL total is not null. Its month columns are read as
        // prefix + M or N + two digits, for example "REM01".
        m.present = !q.value(p + QStringLiteral("MALL")).isNull();
        for (int i = 0; i < 12; ++i) {
            const QString n = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            m.due[i] = q.value(p + QLatin1Char('M') + n).toDouble();
            m.paid[i] = q.value(p + QLatin1Char('N') + n).toDouble();
        }
        m.dueAll = q.value(p + QStringLiteral("MALL")).toDouble();
        m.paidAll = q.value(p + QStringLiteral("NALL")).toDouble();
        m.hasDds = q.value(p + QStringLiteral("HASDDS")).toInt();
    }
    o.totalDue = q.value(QStringLiteral("RTOTALNOPAID")).toDouble();
    o.totalPaid = q.value(QStringLiteral("RTOTALPAID")).toDouble();
    return o;
}

std::array<double, kRejKinds> RejRemainders(const RejOverview& o, int month) {
    std::array<double, kRejKinds> r{};
    // A month out of range gives zeros instead of throwing, and an absent kind stays 0.
    if (month < 1 || month > 12)
        return r;
    for (int k = 0; k < kRejKinds; ++k)
        if (o.kinds[k].present)
            r[k] = o.kinds[k].due[month - 1] - o.kinds[k].paid[month - 1];
    return r;
}

RejAmountLine RejLine(double net, int hasDds, double ddsRate) {
    RejAmountLine l;
    l.net = net;
    // Example: net 100, rate 20 and flag 1 give VAT 20 and total 120. Any other flag gives VAT 0
    // and total 100.
    l.vat = hasDds == 1 ? net * ddsRate / 100 : 0;
    l.total = l.net + l.vat;
    return l;
}

RejAmountLine RejTotalLine(const std::array<RejAmountLine, kRejKinds>& lines) {
    RejAmountLine t;
    for (const RejAmountLine& l : lines) {
        // Field by field, so the total's total equals its net plus its VAT.
        t.net += l.net;
        t.vat += l.vat;
        t.total += l.total;
    }
    return t;
}

void TRejRules::SaveVatSetting(int contractId, int electricity, int heat, int water) {
    const int flags[kRejKinds] = {electricity, heat, water};
    try {
        // The three updates commit together. A kind without its row is updated nowhere, and no
        // error is raised.
        fb::RunWriteTransaction(write_, [&](int) {
            for (int k = 0; k < kRejKinds; ++k) {
                fb::Query q(write_, QStringLiteral("Update %1 set HasDds=:hasDds where DogRent_id=:nId;")
                                        .arg(QString::fromLatin1(kTables[k])));
                q.bind(QStringLiteral("hasDds"), flags[k]).bind(QStringLiteral("nId"), contractId).exec();
            }
        });
    } catch (const fb::Error&) {
        // The database's message is dropped here; the desk sees only the fixed text.
        throw RuleError(kRejVatNotSaved);
    }
}

void TRejRules::addToMonth(char prefix, int contractId, int month,
                           const std::array<double, kRejKinds>& amounts) {
    try {
        // Computed before the transaction, so an invalid month throws before anything is written
        // and comes out as kRejSaveFailed.
        const QString column = RejMonthColumn(prefix, month);
        fb::RunWriteTransaction(write_, [&](int) {
            // The contract's rows first: an update of a missing row would store nothing.
            fb::Query ins(write_, QStringLiteral("execute procedure Ins_Rej(:nId)"));
            ins.bind(QStringLiteral("nId"), contractId).exec();
            // Only payments are checked; dues are added without any limit.
            if (prefix == 'N') {
                // What the month owes is read again with the rows held: another desk's payment
                // since the form showed counts.
                const QString due = RejMonthColumn('M', month);
                std::array<double, kRejKinds> remainders{};
                for (int k = 0; k < kRejKinds; ++k) {
                    fb::Query q(write_,
                                QStringLiteral("select %1, %2 from %3 where DogRent_id=:nId with lock")
                                    .arg(due, column, QString::fromLatin1(kTables[k])));
                    q.bind(QStringLiteral("nId"), contractId).exec();
                    // A kind without its row keeps a remainder of 0, so any positive payment of it
                    // is refused.
                    if (q.next())
                        remainders[k] = q.value(0).toDouble() - q.value(1).toDouble();
                }
                const int overpaid = RejOverpaidKind(amounts, remainders);
                if (overpaid >= 0)
                    throw RuleError(RejOverpaidText(overpaid));
            }
            for (int k = 0; k < kRejKinds; ++k) {
                fb::Query q(write_, QStringLiteral("Update %1 set %2=%2+:amount where DogRent_id=:nId")
                                        .arg(QString::fromLatin1(kTables[k]), column));
                // The columns are added to, not set, so the same call made twice adds the amount
                // twice. Zeros are added too.
                q.bind(QStringLiteral("amount"), Round2(amounts[k]))
                    .bind(QStringLiteral("nId"), contractId)
                    .exec();
            }
        });
    } catch (const fb::Error& e) {
        throw RuleError(kRejSaveFailed + e.message());
    }
}

void TRejRules::AddDues(int contractId, int month, const std::array<double, kRejKinds>& nets) {
    // Dues go into the M column of the month.
    addToMonth('M', contractId, month, nets);
}

void TRejRules::AddPayment(int contractId, int month, const std::array<double, kRejKinds>& amounts) {
    // Payments go into the N column and are checked against the month's remainder first.
    addToMonth('N', contractId, month, amounts);
}
