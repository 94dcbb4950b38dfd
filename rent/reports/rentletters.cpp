/*
 * Fills RTF templates with one letter or label per row a window hands over, and counts each letter
 * on its contract. MakeLetters and MakeLabels load the rows as the main data set of a
 * TemplateFiller. Each time the filler scans a record of that set, onScanRecord re-reads that
 * row's person, plus the contract, object and accounts for letters, and sets the row's variables.
 * Only the first scan of the main set drives the progress bar and the counter, so a template that
 * walks the rows again neither steps nor counts twice. The template is found without regard to
 * case in two folders, and the document is written beside it and opened.
 */
#include "rent/reports/rentletters.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <cmath>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/rowmodel.h"
#include "platform/report/format.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

namespace rentmail {

namespace {

const QString kUpdMail = QStringLiteral("Update Dogrent set Mail_num=Mail_Num+1 where id=:id;");
const QString kPerson = QStringLiteral("QryC");
const QString kObject = QStringLiteral("QryMobj");

// The progress window of a document: one step per row; in the preventive windows the bar runs
// to 100 and starts again.
class TMailProgress {
  public:
    TMailProgress(int rows, bool wrap) : wrap_(wrap) {
        CreateFGauge();
        // A wrapping bar always counts to 100 whatever the row count. Otherwise the maximum is the
        // row count, at least 1, so an empty list still gives a valid range.
        FGauge->Bar->setMaximum(wrap ? 100 : std::max(1, rows));
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
        // Lets the bar paint without letting clicks or keys reach the windows in the middle of a
        // fill.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TMailProgress() {
        if (FGauge)
            FGauge->hide();
    }
    TMailProgress(const TMailProgress&) = delete;
    TMailProgress& operator=(const TMailProgress&) = delete;
    void step() {
        QProgressBar* bar = FGauge->Bar;
        int next = bar->value() + 1;
        // Past the maximum, a wrapping bar starts again at 0, so with maximum 100 the 101st step
        // shows 0. A plain bar stays full.
        if (next > bar->maximum())
            next = wrap_ ? 0 : bar->maximum();
        bar->setValue(next);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

  private:
    bool wrap_;
};

fb::Value Key(const QVariant& v) {
    // A null or invalid key binds as null rather than the 0 that toInt gives, so the reopened set
    // has no rows for that key.
    if (v.isNull() || !v.isValid())
        return fb::Value();
    return fb::Value(v.toInt());
}

// The data set reopened for one key, as the window's query reopened for the row.
void Reopen(fb::Transaction& tr, rtf::DataSet& set, const QString& sql, const QString& param,
            const QVariant& key) {
    fb::Query q(tr, sql);
    q.bind(param, Key(key));
    q.exec();
    set.load(q);
}

QString Money(const QVariant& v) {
    // A null amount prints as "0.00 лв.".
    return report::formatNumber(v.isNull() ? 0.0 : v.toDouble(), QStringLiteral("##0.00")) +
           QStringLiteral(" лв.");
}

bool IsSet(const QString& a, const QString& b) {
    // Data set and field names are compared without regard to case throughout.
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString PostalCode(fb::Transaction& tr, const QVariant& settlement) {
    const QString code = settlement.toString().trimmed();
    // An empty settlement code, no Ek_atte row or a null Pkod all give an empty postal code.
    if (code.isEmpty())
        return QString();
    fb::Query q(tr, QStringLiteral("Select Pkod from Ek_atte where ekatte=:ekatte;"));
    q.bind(QStringLiteral("ekatte"), code);
    q.exec();
    if (!q.next() || q.value(0).isNull())
        return QString();
    return q.value(0).toString().trimmed();
}

// The folder of a template found by ResolveTemplate (its output is written there).
QString FolderOf(const QString& path) {
    return QFileInfo(path).absolutePath();
}

}  // namespace

QString LastWordOf(const QString& text) {
    QString s = text.trimmed();
    int blank;
    while ((blank = s.indexOf(QLatin1Char(' '))) >= 0) s = s.mid(blank + 1);
    return s;
}

QString GeneralNumber(double value) {
    // Zero (including -0), NaN and the infinities all give "0".
    if (value == 0 || !std::isfinite(value))
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

QString PrincipalOwed(const QVariant& allDuty, const QVariant& lSaldo) {
    if (allDuty.isNull() || lSaldo.isNull() || !allDuty.isValid() || !lSaldo.isValid())
        return QStringLiteral("0");
    return GeneralNumber(allDuty.toDouble() - lSaldo.toDouble());
}

QVariant TRows::value(int row, const QString& field) const {
    if (row < 0 || row >= count())
        return QVariant();
    // The upper-cased name is tried first. If it is not found, a case-insensitive scan follows. A
    // bad row, an unknown field or a row shorter than its fields gives an invalid QVariant.
    const int c = fields.indexOf(field.toUpper());
    int col = c;
    if (col < 0)
        for (int i = 0; i < fields.size(); ++i)
            if (IsSet(fields[i], field)) {
                col = i;
                break;
            }
    if (col < 0 || col >= rows[size_t(row)].size())
        return QVariant();
    return rows[size_t(row)][col];
}

TRows RowsOf(const grid::RowModel& model) {
    // The rows are copied as the grid holds them and are always marked open.
    return TRows{model.fields(), model.rows(), true};
}

namespace {

// Shared by the three closing windows: rows as QryM, the contract offered as QryR, letters counted
// on Mail_num, and the common letter and label templates. Each caller then adds its own contract
// and object columns.
TMailFeed CloseFeed(TRows rows) {
    TMailFeed f;
    f.mainSet = QStringLiteral("QryM");
    f.rows = std::move(rows);
    f.personField = QStringLiteral("CUST_ID");
    f.contractSet = QStringLiteral("QryR");
    f.counted = true;
    f.letterTemplate = QStringLiteral("Wmail.rtf");
    f.letterOutput = QStringLiteral("OutMail.Doc");
    f.labelTemplate = QStringLiteral("etiket.rtf");
    f.labelOutput = QStringLiteral("etiket.Doc");
    f.noTemplateText = kNoLetterTemplate;
    return f;
}

}  // namespace

TMailFeed RentCloseFeed(TRows rows) {
    TMailFeed f = CloseFeed(std::move(rows));
    f.contractField = QStringLiteral("DOGRENT_ID");
    f.objectField = QStringLiteral("OBJ_ID");
    return f;
}

TMailFeed TaxCloseFeed(TRows rows) {
    TMailFeed f = CloseFeed(std::move(rows));
    // No object field is set, so QryMobj is offered empty for every row.
    f.contractField = QStringLiteral("DOG_ID");
    return f;
}

TMailFeed ReportFeed(TRows rows) {
    TMailFeed f = CloseFeed(std::move(rows));
    f.contractField = QStringLiteral("DOGRENT_ID");
    f.objectField = QStringLiteral("OBJID");
    return f;
}

TMailFeed PreventDaysFeed(TRows rows) {
    TMailFeed f;
    // Here the rows are the contracts themselves, so RID names the contract. The accounts are
    // offered as QryD, and these letters are never counted.
    f.mainSet = QStringLiteral("QryR");
    f.rows = std::move(rows);
    f.personField = QStringLiteral("RCUST_ID");
    f.contractField = QStringLiteral("RID");
    f.contractSet = QStringLiteral("QryA");
    f.accountsSet = QStringLiteral("QryD");
    f.preventive = true;
    f.letterTemplate = QStringLiteral("Wmailprevent.rtf");
    f.letterOutput = QStringLiteral("WMailprevent.Doc");
    f.labelTemplate = QStringLiteral("etiketprev.rtf");
    f.labelOutput = QStringLiteral("etiketprev.Doc");
    f.noTemplateText = kNoLetterTemplatePrevent;
    return f;
}

TMailFeed PreventFeed(TRows rows) {
    TMailFeed f = PreventDaysFeed(std::move(rows));
    // With no label template, MakeLabels returns false at once without a warning.
    f.labelTemplate.clear();
    f.labelOutput.clear();
    return f;
}

QString ResolveTemplate(const QString& name, const QString& firstFolder, const QString& secondFolder) {
    if (name.trimmed().isEmpty())
        return QString();
    const QFileInfo info(name);
    // A name with a folder is looked up only in that folder. The result is accepted only when it
    // is an existing file.
    if (info.isAbsolute() || name.contains(QLatin1Char('/'))) {
        const QString path = sys::findFileNoCase(info.absolutePath(), info.fileName());
        return QFileInfo(path).isFile() ? path : QString();
    }
    for (const QString& folder : {firstFolder, secondFolder}) {
        if (folder.isEmpty())
            continue;
        const QString path = sys::findFileNoCase(folder, name);
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString ChooseLetterTemplate(QWidget* owner) {
    ui::FileRequest r;
    r.owner = owner;
    r.title = QStringLiteral("Избор на шаблонно писмо под Word");
    r.filter = QStringLiteral("Шаблони за писма WORD (*.rtf)");
    r.defaultSuffix = QStringLiteral("rtf");
    return ui::UiService::instance().openFileName(r);
}

// ---------------------------------------------------------------- the letter counter

TMailCounter::TMailCounter(fb::Database& db) : tr_(db, fb::Isolation::ReadCommitted) {
    // Another desk holding the contract makes the letters wait a while, never without end.
    tr_.setLockTimeout(lockTimeoutSeconds);
}

void TMailCounter::Count(int contractId) {
    // The first count after a commit opens a new guarded transaction. The 91st update commits and
    // drops the guard, so at most 90 raises wait uncommitted at any time.
    if (!guard_)
        guard_.emplace(tr_);
    fb::Query& q = tr_.prepared(kUpdMail);
    q.bind(QStringLiteral("id"), contractId);
    q.exec();
    if (++count_ >= kCommitEvery) {
        guard_->commit();
        guard_.reset();
        count_ = 0;
    }
}

void TMailCounter::Finish() {
    // With nothing pending there is no guard, and only the count is reset.
    if (guard_) {
        guard_->commit();
        guard_.reset();
    }
    count_ = 0;
}

// ---------------------------------------------------------------- letters

bool MakeLetters(const TMailFeed& feed, const QString& templateName, const RowHook& hook) {
    if (templateName.trimmed().isEmpty()) {
        ShowWarning(feed.noTemplateText);
        return false;
    }
    // The default names are the current folder's; the templates are shipped beside the program.
    const QString path = ResolveTemplate(templateName, QDir::currentPath(), sys::programFolder());
    if (path.isEmpty()) {
        ShowWarning(kLetterTemplateMissing.arg(templateName));
        return false;
    }
    // Reads for every row go through this transaction, apart from the counter, which writes in its
    // own.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    // Letters are counted only when the feed asks and the installation's RIsmail_num is 1.
    const bool counted = feed.counted && InstitutionConfig.RIsmail_num == 1;
    std::optional<TMailCounter> counter;
    if (counted)
        counter.emplace(Datam->db);
    std::optional<TMailProgress> progress;
    // firstScanSeen stays true after the main set's first scan, so later scans never restart the
    // bar. inFirstScan is true only while that first scan runs.
    bool firstScanSeen = false, inFirstScan = false;

    rtf::TemplateFiller f;
    // Each variable the row handler sets is declared first with its value before any row: nGlav 0
    // and the others empty.
    f.addValue(QStringLiteral("nGlav=0"));
    f.addValue(QStringLiteral("Family="));
    if (feed.preventive) {
        f.addValue(QStringLiteral("today="));
        f.addValue(QStringLiteral("c4="));
        f.addValue(QStringLiteral("c5="));
        f.addValue(QStringLiteral("c6="));
    }
    f.dataSet(feed.mainSet).setRows(feed.rows.fields, feed.rows.rows);
    // The row's data sets start empty, as the windows open them for no row.
    f.dataSet(kPerson);
    f.dataSet(feed.contractSet);
    // Offered empty where the rows have no object, so that one template serves every close.
    f.dataSet(kObject);
    if (!feed.accountsSet.isEmpty())
        f.dataSet(feed.accountsSet);

    f.onScanStart = [&](const QString& set, int count) {
        if (!IsSet(set, feed.mainSet) || firstScanSeen)
            return;
        firstScanSeen = inFirstScan = true;
        // The bar is sized from the count the filler reports for the scan.
        progress.emplace(count, feed.preventive);
    };
    f.onScanEnd = [&](const QString& set) {
        if (IsSet(set, feed.mainSet) && inFirstScan) {
            inFirstScan = false;
            progress.reset();
        }
    };
    f.onScanRecord = [&](const QString& set, int row) {
        if (!IsSet(set, feed.mainSet))
            return;
        const QVariant person = feed.rows.value(row, feed.personField);
        const QVariant contract = feed.rows.value(row, feed.contractField);
        Reopen(tr, f.dataSet(kPerson), QStringLiteral("Select * from Cust_By_Id(:ncust_id);"),
               QStringLiteral("ncust_id"), person);
        Reopen(tr, f.dataSet(feed.contractSet), QStringLiteral("Select * from ViewDogRent_By_Id(:nId);"),
               QStringLiteral("nId"), contract);
        if (!feed.objectField.isEmpty())
            Reopen(tr, f.dataSet(kObject), QStringLiteral("Select * from Obj_by_id(:nId);"),
                   QStringLiteral("nId"), feed.rows.value(row, feed.objectField));
        const rtf::DataSet& c = f.dataSet(kPerson);
        // The family name comes from RMOL of the person's first record.
        f.setValue(QStringLiteral("Family"), LastWordOf(c.value(0, QStringLiteral("RMOL")).toString()));
        if (feed.preventive) {
            rtf::DataSet& acc = f.dataSet(feed.accountsSet);
            Reopen(tr, acc, QStringLiteral("Select * from viewDogrentAcc(:nId);"), QStringLiteral("nId"),
                   contract);
            // Only the first accounts record is read. A null RR_SD or RL_SD counts as 0 in the
            // sum, so 120.5 and 3.25 give c6 "123.75 лв.".
            const QVariant principal = acc.value(0, QStringLiteral("RR_SD"));
            const QVariant interest = acc.value(0, QStringLiteral("RL_SD"));
            f.setValue(QStringLiteral("nGlav"), QStringLiteral("0"));
            f.setValue(QStringLiteral("today"), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
            f.setValue(QStringLiteral("c4"), Money(principal));
            f.setValue(QStringLiteral("c5"), Money(interest));
            f.setValue(QStringLiteral("c6"), Money(principal.toDouble() + interest.toDouble()));
        } else {
            // For example, ALLDUTY 500 and LSALDO 120.5 give nGlav "379.5".
            f.setValue(QStringLiteral("nGlav"),
                       PrincipalOwed(feed.rows.value(row, QStringLiteral("ALLDUTY")),
                                     feed.rows.value(row, QStringLiteral("LSALDO"))));
        }
        if (hook)
            hook(row);
        // Counting happens only in the first scan, after the hook, so each row's contract is
        // raised once.
        if (counter && inFirstScan)
            counter->Count(contract.toInt());
        if (progress && inFirstScan)
            progress->step();
    };

    QString target;
    try {
        // If the fill fails, returning here destroys the counter without Finish, and it rolls back
        // to its last commit.
        if (!f.fillFile(path, feed.letterOutput, &target, FolderOf(path))) {
            ShowWarning(kLetterTemplateMissing.arg(templateName));
            return false;
        }
        // The counts become durable with the document that holds the letters.
        if (counter)
            counter->Finish();
    } catch (const fb::Error& e) {
        // The bar is hidden before the message appears. Resetting the counter rolls back its
        // uncommitted raises, so the message matches what stays counted. Lock and update conflicts
        // show the busy-contract text instead of the database message.
        progress.reset();
        counter.reset();  // back to the last commit before the user reads what stays counted
        const bool busy = e.isLockConflict() || e.isUpdateConflict();
        ShowError(kLettersStopped.arg(busy ? kContractBusy : e.message()));
        return false;
    }
    tr.commitIfActive();
    ui::openDocument(target);
    return true;
}

// ---------------------------------------------------------------- labels

bool MakeLabels(const TMailFeed& feed, const RowHook& hook) {
    if (feed.labelTemplate.isEmpty())
        return false;
    // Looked for beside the program, then in the current folder.
    const QString path = ResolveTemplate(feed.labelTemplate, sys::programFolder(), QDir::currentPath());
    if (path.isEmpty()) {
        ShowWarning(kLabelTemplateMissing.arg(feed.labelTemplate));
        return false;
    }
    // Preventive labels need the rows' data set open. Rows taken by RowsOf are always open.
    if (feed.preventive && !feed.rows.open) {
        ShowWarning(kContractsNotOpen);
        return false;
    }
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    std::optional<TMailProgress> progress;
    bool firstScanSeen = false, inFirstScan = false;

    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("c3="));
    f.addValue(QStringLiteral("cpkod="));
    f.dataSet(feed.mainSet).setRows(feed.rows.fields, feed.rows.rows);
    f.dataSet(kPerson);
    f.onScanStart = [&](const QString& set, int count) {
        if (!IsSet(set, feed.mainSet) || firstScanSeen)
            return;
        firstScanSeen = inFirstScan = true;
        progress.emplace(count, feed.preventive);
    };
    f.onScanEnd = [&](const QString& set) {
        if (IsSet(set, feed.mainSet) && inFirstScan) {
            inFirstScan = false;
            progress.reset();
        }
    };
    f.onScanRecord = [&](const QString& set, int row) {
        if (!IsSet(set, feed.mainSet))
            return;
        rtf::DataSet& c = f.dataSet(kPerson);
        Reopen(tr, c, QStringLiteral("Select * from Cust_By_Id(:ncust_id);"), QStringLiteral("ncust_id"),
               feed.rows.value(row, feed.personField));
        // c3 is today's date as dd.MM.yyyy, and cpkod is the postal code of the person's
        // RNASMECODE settlement.
        f.setValue(QStringLiteral("c3"), sys::today().toString(QStringLiteral("dd.MM.yyyy")));
        f.setValue(QStringLiteral("cpkod"), PostalCode(tr, c.value(0, QStringLiteral("RNASMECODE"))));
        if (hook)
            hook(row);
        if (progress && inFirstScan)
            progress->step();
    };
    QString target;
    // Nothing is counted here, so a failed fill only warns.
    if (!f.fillFile(path, feed.labelOutput, &target, FolderOf(path))) {
        ShowWarning(kLabelTemplateMissing.arg(feed.labelTemplate));
        return false;
    }
    tr.commitIfActive();
    ui::openDocument(target);
    return true;
}

}  // namespace rentmail
