/*
 * Accrues and books late-payment interest at the day end: for licence fees in LicReg, and for rent
 * or other contract relations through a view, table and procedure chosen by Relations. Licence-fee
 * interest is computed and written in one retried write transaction. For relations,
 * TInterestAccrual::Compute runs the refresh procedure, then reads the view and the rate periods
 * in one snapshot. It keeps each relation's stored last-accrual day in last_, which
 * FindLastAccrualDate serves only after a Compute has read it; Save then writes a Compute result.
 * Booking reads the rows with accrued interest and posts each one as its own ledger document, in a
 * write transaction per row.
 */
#include "closing/dayinterest.h"

#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "ledger/interestrates.h"
#include "ledger/posting.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "rent/contractacc/accruedinterest.h"

namespace dayinterest {

const QString kLicDoneText = QStringLiteral("Лихвите по годишни такси по лицензии са начислени");
const QString kNothingAccruedText = QStringLiteral("Няма начислени лихви");
const QString kAccruedText = QStringLiteral("Лихвите са начислени");
const QString kBookingFailedText =
    QStringLiteral("Грешка при осчетоводяване на лихви по договорни отношения");
const QString kBookedText = QStringLiteral("Лихвите са осчетоводени");

namespace {

QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// These readers turn a null column into an empty text, 0 or an invalid date.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString();
}

double Number(const fb::Value& v) {
    return v.isNull() ? 0 : v.toDouble();
}

int Int(const fb::Value& v) {
    return v.isNull() ? 0 : v.toInt();
}

QDate Date(const fb::Value& v) {
    return v.isNull() ? QDate() : v.toDate();
}

// Plain decimal text of an amount, as the list of relations without interest shows it.
QString Plain(double x) {
    return QString::number(Round2(x), 'f', 2);
}

// The names of the database objects are the program's own, chosen by the kind of relations.
QString ViewOf(Relations r) {
    return r == Relations::Rent ? QStringLiteral("VIEWDOGRENT_TO_OLIX") : QStringLiteral("VIEW_TAX_TO_OLIX");
}
QString TableOf(Relations r) {
    return r == Relations::Rent ? QStringLiteral("LDOGRENT") : QStringLiteral("LTAXLIX");
}
QString ProcedureOf(Relations r) {
    return r == Relations::Rent ? QStringLiteral("UPDDOGRENTOLIX") : QStringLiteral("UPDTAX_TO_OLIX");
}
int TypeOf(Relations r) {
    // The type is 7 for rent and 9 otherwise. It is written to the article's kind and the
    // document's type_o, and BookedReportSql filters on it.
    return r == Relations::Rent ? 7 : 9;
}

}  // namespace

// ---- Licence fees

QString NoLicFeesText(const QDate& closingDate) {
    return QStringLiteral("Няма дължими годишни такси по лицензии олихвяеми към ") + Day(closingDate);
}

LicInterestOutcome AccrueLicenceFeeInterest(fb::Database& db, const QDate& closingDate,
                                            const std::vector<RatePeriod>& periods,
                                            const Progress& progress) {
    LicInterestOutcome out;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::RunWriteTransaction(tr, [&](int) {
        // The outcome is reset on each attempt, so a retry after a conflict does not count fees or
        // interest twice.
        out = LicInterestOutcome();
        struct Fee {
            int id;
            QDate from;
            double owed;
            QString docNum;
            int ny;
        };
        std::vector<Fee> fees;
        {
            fb::Query q(tr,
                        QStringLiteral("Select ID, PAYABLETODATE, LASTOLIXDATE, NS, DOCNUM, NY from LicReg "
                                       "where payabletodate<:d1"));
            q.bind(QStringLiteral("d1"), closingDate).exec();
            while (q.next()) {
                // Every fee payable before the closing day is counted, including those skipped
                // below. A count of zero ends the run before any update.
                ++out.fees;
                const QDate payable = Date(q.value(1));
                const QDate last = Date(q.value(2));
                // A fee whose interest already runs to the closing day or later counts as already
                // and gains nothing.
                if (last.isValid() && last >= closingDate) {
                    ++out.already;
                    continue;
                }
                const double ns = Number(q.value(3));
                // NS is the fee's balance, and only a negative one is owed. Owed is stored as -NS,
                // so an NS of -120.50 gives an owed amount of 120.50.
                if (ns >= 0)
                    continue;
                // Interest runs from the later of the last interest day and the payable day.
                const QDate from = last.isValid() && last > payable ? last : payable;
                // With the payable day on the 1st and the last interest day on the 15th, interest
                // runs from the 15th. With no last day, it runs from the payable day.
                fees.push_back({q.value(0).toInt(), from, -ns, Text(q.value(4)).trimmed(), Int(q.value(5))});
            }
        }
        if (out.fees == 0)
            return;
        // In the SET, both right-hand sides see the old SUMALIX, so NLS becomes NLK minus the new
        // SUMALIX. The LASTOLIXDATE condition keeps a fee that another run stamped in the meantime
        // from gaining interest twice.
        fb::Query& up = tr.prepared(QStringLiteral(
            "update LicReg set SUMALIX = round(SUMALIX + :i, 2), NLS = NLK - round(SUMALIX + :i, 2) "
            "where ID = :id and (LASTOLIXDATE is null or LASTOLIXDATE < :d1)"));
        if (progress.start)
            progress.start(static_cast<int>(fees.size()));
        for (const Fee& f : fees) {
            if (progress.step)
                progress.step();
            double i = 0;
            try {
                // A RuleError from the rate periods is rethrown with the fee's document number and
                // year.
                i = InterestByRatePeriods(f.owed, f.from, closingDate, periods);
            } catch (const RuleError& e) {
                throw RuleError(QStringLiteral("Годишна такса по документ N %1 за %2 г.: %3")
                                    .arg(f.docNum)
                                    .arg(f.ny)
                                    .arg(e.message()));
            }
            // Zero interest writes nothing, but the fee still gets the closing day in the final
            // update.
            if (i <= 0)
                continue;
            up.bind(QStringLiteral("i"), i)
                .bind(QStringLiteral("id"), f.id)
                .bind(QStringLiteral("d1"), closingDate)
                .exec();
            // Only a row that the guarded update really changed adds to accrued and to interest.
            if (up.rowsAffected() == 1) {
                ++out.accrued;
                out.interest += i;
            }
        }
        // Stamps the closing day on every fee that has an older day or none, not only the fees
        // that gained interest, so the next run starts from here.
        fb::Query last(tr, QStringLiteral("update LicReg set LASTOLIXDATE = :d1 "
                                          "where LASTOLIXDATE is null or LASTOLIXDATE < :d1"));
        last.bind(QStringLiteral("d1"), closingDate).exec();
    });
    // Interest is summed unrounded per fee and rounded once for the result.
    out.interest = Round2(out.interest);
    return out;
}

// ---- Accrual

QString NoRelationsText(Relations r) {
    return r == Relations::Rent
               ? QStringLiteral("Няма договори отговарящи на условията за олихвяване")
               : QStringLiteral(
                     "Няма допълнителни финансови отношения отговарящи на условията за олихвяване");
}

QString AccrualCaption(Relations r, const QDate& closingDate) {
    return (r == Relations::Rent
                ? QStringLiteral("Начисляване на лихви по наемни и приравнени отношения към: ")
                : QStringLiteral("Начисляване на лихви по допълнителни финансови отношения към: ")) +
           Day(closingDate);
}

TInterestAccrual::TInterestAccrual(Relations relations, fb::Database& db) : relations_(relations), db_(db) {}

// Returns false until a Compute has loaded the days, and for a relation not in the view. A
// relation whose stored day is null is given that Compute's closing day.
bool TInterestAccrual::FindLastAccrualDate(int partida, QDate& date) const {
    date = QDate();
    if (!loaded_)
        return false;
    const auto it = last_.find(partida);
    if (it == last_.end())
        return false;
    date = it->second.isValid() ? it->second : closing_;
    return true;
}

AccrualResult TInterestAccrual::Compute(const AccrualDates& dates, const Progress& progress) {
    {
        fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
        fb::RunWriteTransaction(tr, [&](int) {
            // The procedure runs and commits in its own write transaction before the view is read,
            // so the snapshot below sees what it wrote.
            fb::Query(tr, QStringLiteral("execute procedure ") + ProcedureOf(relations_)).exec();
        });
    }
    struct ViewRow {
        int rid, partidR, kind;
        QString nDog, custName, custEgn, custBulstat;
        QDate dateOk;
        double rsd, yearRate;
    };
    std::vector<ViewRow> view;
    std::vector<RatePeriod> periods;
    // These are cleared before reading, so a failed or empty read leaves FindLastAccrualDate
    // returning false.
    last_.clear();
    loaded_ = false;
    {
        // One snapshot for the view with the accrued rows, and the rates.
        fb::Transaction tr(db_, fb::Isolation::Snapshot);
        fb::TransactionGuard guard(tr);
        const bool rent = relations_ == Relations::Rent;
        // Only for rent does the select add RKINDINTEREST and RINTERESTPERYEAR, at positions 9 and
        // 10.
        fb::Query q(tr, QStringLiteral("select RID, RN_DOG, RDATE_OK, RPARTIDR, RR_SD, RCUSTNAME, RCUSTEGN, "
                                       "RCUSTBULSTAT, RLASTOLIX") +
                            (rent ? QStringLiteral(", RKINDINTEREST, RINTERESTPERYEAR from ")
                                  : QStringLiteral(" from ")) +
                            ViewOf(relations_));
        q.exec();
        while (q.next()) {
            ViewRow v;
            v.rid = Int(q.value(0));
            v.nDog = Text(q.value(1));
            v.dateOk = Date(q.value(2));
            v.partidR = Int(q.value(3));
            v.rsd = Number(q.value(4));
            v.custName = Text(q.value(5));
            v.custEgn = Text(q.value(6));
            v.custBulstat = Text(q.value(7));
            // The view joins each relation to its row of accrued interest: its day of last accrual
            // is the copy the computation looks up.
            last_[v.partidR] = Date(q.value(8));
            v.kind = rent ? Int(q.value(9)) : 0;
            v.yearRate = rent ? Number(q.value(10)) : 0;
            // last_ is keyed by partidR, so a later view row with the same partidR overwrites the
            // earlier row's day.
            view.push_back(v);
        }
        q.close();
        // An empty view is refused after committing the snapshot, and loaded_ stays false.
        if (view.empty()) {
            guard.commit();
            throw RuleError(NoRelationsText(relations_));
        }
        // The rate periods come from the same snapshot as the view rows.
        periods = ledger::LoadRatePeriods(tr);
        guard.commit();
    }
    loaded_ = true;
    closing_ = dates.closing;

    // Only rent relations can accrue up to the new accounting day; other relations always stop at
    // the closing day.
    const bool toNewDay = relations_ == Relations::Rent && dates.addLixDay;
    AccrualResult result;
    result.saveDate = toNewDay ? dates.newAccounting : dates.closing;
    if (progress.start)
        progress.start(static_cast<int>(view.size()));
    for (const ViewRow& v : view) {
        if (progress.step)
            progress.step();
        QDate last;
        if (!FindLastAccrualDate(v.partidR, last))
            continue;
        // A relation with RR_SD at 0 or above owes nothing. It is left out of both the result and
        // the not-accrued list.
        if (v.rsd >= 0)
            continue;
        const double owed = -v.rsd;
        double interest = 0;
        // stored is the raw day, which may be invalid, while last has the closing day in place of
        // a null.
        const QDate stored = last_[v.partidR];
        // A row already accrued to the save day gains nothing: the save would not add it.
        if (!stored.isValid() || stored < result.saveDate) {
            QDate from = last, to = dates.closing;
            // With the last accrual on day D and the new accounting day at D+3, interest runs from
            // D+1 to D+3. When the new day is at or before D+1, from and to meet at D+1.
            if (toNewDay) {
                from = last.addDays(1);
                to = dates.newAccounting > from ? dates.newAccounting : from;
            }
            // Kind 0 uses the common rate periods. Kind 1 uses the relation's own yearly rate and
            // needs it above 0. Any other kind yields 0 and lands in the not-accrued list.
            if (v.kind == 0) {
                try {
                    interest = InterestByRatePeriods(owed, from, to, periods);
                } catch (const RuleError& e) {
                    throw RuleError(QStringLiteral("Дог. %1 id=[%2]: %3")
                                        .arg(v.nDog.trimmed())
                                        .arg(v.rid)
                                        .arg(e.message()));
                }
            } else if (v.kind == 1 && v.yearRate > 0) {
                interest = InterestByYearRate(owed, InterestDays(from, to), v.yearRate);
            }
        }
        if (interest > 0) {
            AccrualRow r;
            r.rid = v.rid;
            r.nDog = v.nDog;
            r.dateOk = v.dateOk;
            r.owed = owed;
            r.custName = v.custName;
            r.custEgn = v.custEgn;
            r.custBulstat = v.custBulstat;
            r.partidR = v.partidR;
            r.lastOlix = last;
            r.today = dates.closing;
            // Each row's interest is rounded to the cent before it is saved or booked.
            r.lixva = Round2(interest);
            result.rows.push_back(r);
        } else {
            // Rows without interest, including those already accrued to the save day, are appended
            // to notAccrued_ with RR_SD and the interest as plain decimals.
            notAccrued_ << QStringLiteral("Дог. %1 id=[%2], RR_SD=[%3] lix=[%4]")
                               .arg(v.nDog.trimmed())
                               .arg(v.rid)
                               .arg(Plain(v.rsd))
                               .arg(Plain(interest));
        }
    }
    return result;
}

int TInterestAccrual::Save(const AccrualResult& result, const Progress& progress) {
    // An empty result is refused before any transaction is opened.
    if (result.rows.empty())
        throw RuleError(kNothingAccruedText);
    int changed = 0;
    fb::Transaction tr(db_, fb::Isolation::ReadCommitted);
    fb::RunWriteTransaction(tr, [&](int) {
        // changed is reset on each attempt, because the lambda may be retried.
        changed = 0;
        // A row that already runs to the save day (a second save, or a run killed after its
        // commit and run again) keeps what it has; a row without a day gains its interest.
        fb::Query& up =
            tr.prepared(QStringLiteral("update ") + TableOf(relations_) +
                        QStringLiteral(" set LASTOLIX = :d, LIXVA = LIXVA + :n where PART_ID = :p and "
                                       "(LASTOLIX is null or LASTOLIX < :d)"));
        if (progress.start)
            progress.start(static_cast<int>(result.rows.size()));
        for (const AccrualRow& r : result.rows) {
            if (progress.step)
                progress.step();
            up.bind(QStringLiteral("d"), result.saveDate)
                .bind(QStringLiteral("n"), Round2(r.lixva))
                .bind(QStringLiteral("p"), r.partidR)
                .exec();
            // Only rows that the guarded update changed are counted, so a row already at the save
            // day adds 0.
            changed += up.rowsAffected();
        }
        // Then every row of the table, including rows not in the result, gets the save day if it
        // had an older day or none.
        fb::Query all(tr, QStringLiteral("update ") + TableOf(relations_) +
                              QStringLiteral(" set LASTOLIX = :d where LASTOLIX is null or LASTOLIX < :d"));
        all.bind(QStringLiteral("d"), result.saveDate).exec();
    });
    return changed;
}

// ---- Booking

std::vector<BookingRow> ReadBookingRows(fb::Transaction& tr, Relations r) {
    std::vector<BookingRow> rows;
    fb::Query q(
        tr, QStringLiteral("Select * from ") + ViewOf(r) + QStringLiteral(" where rlixva>0 order by RID"));
    q.exec();
    while (q.next()) {
        BookingRow b;
        b.rid = Int(q.value(QStringLiteral("RID")));
        b.nDog = Text(q.value(QStringLiteral("RN_DOG")));
        b.dateOk = Date(q.value(QStringLiteral("RDATE_OK")));
        if (r == Relations::Other)
            b.vidName = Text(q.value(QStringLiteral("RVIDNAME")));
        b.owed = Number(q.value(QStringLiteral("RR_SD")));
        b.lastOlix = Date(q.value(QStringLiteral("RLASTOLIX")));
        b.lixva = Number(q.value(QStringLiteral("RLIXVA")));
        b.partidL = Int(q.value(QStringLiteral("RPARTIDL")));
        b.partidR = Int(q.value(QStringLiteral("RPARTIDR")));
        b.codeGL = Int(q.value(QStringLiteral("RCODE_GL")));
        b.custId = Int(q.value(QStringLiteral("RCUST_ID")));
        b.custName = Text(q.value(QStringLiteral("RCUSTNAME")));
        b.custEgn = Text(q.value(QStringLiteral("RCUSTEGN")));
        b.custBulstat = Text(q.value(QStringLiteral("RCUSTBULSTAT")));
        rows.push_back(b);
    }
    return rows;
}

QString BookingCountSql(Relations r) {
    return QStringLiteral("Select count(*) from ") + ViewOf(r) + QStringLiteral(" where rlixva>0");
}

QString ConfirmBookingText(Relations r) {
    return r == Relations::Rent
               ? QStringLiteral("Потвърдете осчетоводяването на начислени лихви по договорни отношения")
               : QStringLiteral(
                     "Потвърдете осчетоводяването на начислени лихви по допълнителни финансови отношения");
}

QString BookedReportSql(Relations r) {
    // Only the type is spliced in; the caller binds :ref, :ny, :d and :rt.
    return QStringLiteral(
               "Select * from Norders where Ref like :ref and ny=:ny and date_o=:d and REGTYPE=:rt and "
               "type_o=") +
           QString::number(TypeOf(r));
}

namespace {

enum class BookResult { Booked, PassedOver, Invalid };

// Runs inside the caller's write transaction in three steps: read the accounts, take the accrued
// interest, then post. A row whose accounts cannot be read stops before any interest is taken.
BookResult BookOne(ledger::Poster& poster, Relations r, const QDate& closingDate, const BookingRow& row) {
    fb::Transaction& tr = poster.transaction();
    ledger::ArticleSide dt, kt;
    if (!contractacc::ReadInterestSides(tr, row.codeGL, row.partidL, dt, kt))
        return BookResult::Invalid;
    const contractacc::AccruedTable table =
        r == Relations::Rent ? contractacc::AccruedTable::Rent : contractacc::AccruedTable::Other;
    // The row is PassedOver when TakeAccruedInterest returns false, and nothing is posted for it.
    if (!contractacc::TakeAccruedInterest(tr, table, row.partidR, row.lixva))
        return BookResult::PassedOver;
    // The document carries the poster's current day, while the document's basis text names the
    // closing day.
    const QDate today = poster.context().today;
    const double amount = Round2(row.lixva);
    const QString contractText =
        row.nDog.trimmed() + QLatin1Char('/') + row.dateOk.toString(QStringLiteral("dd.MM.yyyy"));
    const QString vid = row.vidName.trimmed();

    ledger::Article a;
    a.dt = dt;
    a.kt = kt;
    a.value = amount;
    // Rent and other relations get different basis texts. Both are cut to 80 characters, and the
    // customer name is cut to 40.
    a.osn = (r == Relations::Rent
                 ? QStringLiteral("Осчетоводени лихви по дог. ") + contractText
                 : QStringLiteral("Осч. на лихви по ") + vid + QStringLiteral(" за ") + contractText)
                .left(80);
    a.kindOper = TypeOf(r);
    a.measure = QStringLiteral("Бр.");
    a.amount = amount;
    a.price = amount;

    ledger::DocumentHeader h;
    h.dateO = today;
    h.dateR = today;
    h.refLetters = QStringLiteral("L");
    h.typeO = TypeOf(r);
    h.egn = row.custEgn;
    h.dnom = row.custEgn;
    h.custName = row.custName.left(40);
    h.bulstat = row.custBulstat;
    h.custId = row.custId;
    h.osn = (r == Relations::Rent ? QStringLiteral("Осчетоводяване на лихви към %1 ")
                                  : QStringLiteral("Осч. на лихви по ") + vid + QStringLiteral(" към %1 "))
                .arg(Day(closingDate))
                .left(80);
    h.amountItems = amount;
    h.amountTotal = amount;
    h.articleId = 1;
    h.regType = 1;
    h.regId = row.rid;
    // The callback receives the posted document, so INVOICE_NUM is set from the reference that
    // posting assigned.
    poster.postDocument(h, {a}, today.month(), ledger::PostingProfile::ContractDocument(), {},
                        [](ledger::Poster& p, const ledger::PostedDocument& d) {
                            // The document's number is its reference.
                            fb::Query& q = p.transaction().prepared(
                                QStringLiteral("update Norders set INVOICE_NUM = :ref where ORDER_ID = :id"));
                            q.bind(QStringLiteral("ref"), d.ref).bind(QStringLiteral("id"), d.orderId).exec();
                        });
    return BookResult::Booked;
}

}  // namespace

BookingOutcome BookAccruedInterest(Relations r, const QDate& closingDate, const std::vector<BookingRow>& rows,
                                   const BookingHooks& hooks) {
    // Any refusal text from FinancialYearRefusal stops the booking before any row is touched.
    const QString refusal = contractacc::FinancialYearRefusal(closingDate);
    if (!refusal.isEmpty())
        throw RuleError(refusal);
    BookingOutcome out;
    if (hooks.progressStart)
        hooks.progressStart(static_cast<int>(rows.size()));
    fb::Transaction& tr = Datam->trWrite;
    // Commits any work left open on the shared write transaction, so it is not tied to the first
    // row's posting.
    tr.commitIfActive();
    ledger::Poster poster(tr, ledger::PostingContext::Current());
    for (const BookingRow& row : rows) {
        // Rows without interest are skipped but still advance the progress.
        if (row.lixva > 0) {
            BookResult res = BookResult::Booked;
            try {
                // Each row posts in its own retried write transaction, so rows booked before a
                // failure stay booked. The failure is rethrown as TBookingFailure carrying the
                // row's RID.
                fb::RunWriteTransaction(tr, [&](int) { res = BookOne(poster, r, closingDate, row); });
            } catch (const RuleError& e) {
                throw TBookingFailure(row.rid, e.message());
            } catch (const fb::Error& e) {
                throw TBookingFailure(row.rid, e.message());
            }
            if (res == BookResult::Booked)
                ++out.booked;
            else if (res == BookResult::PassedOver)
                ++out.passedOver;
            else
                out.invalid << QStringLiteral("Дог. %1 id=[%2]: невалидна сметка или партида за лихви")
                                   .arg(row.nDog.trimmed())
                                   .arg(row.rid);
        }
        if (hooks.step)
            hooks.step();
    }
    return out;
}

}  // namespace dayinterest
