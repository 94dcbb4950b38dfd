/*
 * Builds a table of notification letters for a yearly trash tax and fills the letter template with
 * it. BuildTrashLetters finds the one tax kind marked isTrash. It then makes one row for each tax
 * of that kind with a positive yearly sum, joining the person and the contract and computing the
 * quarter and discounted amounts in advance. FillTrashLetters scans those rows in the template,
 * reopening the contract, object and person data sets for each record and moving the shared
 * progress gauge as it goes. ShowTrashDutyLetters asks for confirmation, builds and fills inside
 * one snapshot transaction, and turns each RuleError from the build into a warning.
 */
#include "rent/reports/trashletters.h"

#include <QApplication>
#include <QProgressBar>
#include <optional>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"

namespace trashletters {

namespace {

// Null values read as empty strings, and all others are trimmed of surrounding blanks.
QString Text(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// The data set reopened for one key (null when the key is null).
void Reopen(fb::Transaction& tr, rtf::DataSet& set, const QString& sql, const QString& param,
            const QVariant& key) {
    fb::Query q(tr, sql);
    q.bind(param, key.isNull() ? fb::Value() : fb::Value(key.toInt()));
    q.exec();
    set.load(q);
}

// Data set names passed to the filler's callbacks are matched ignoring case.
bool IsSet(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The fan while the table is built, hidden however the building ends.
class TWaitFan {
  public:
    // The fan is shown on construction and hidden in the destructor, so a RuleError leaving
    // BuildTrashLetters still hides it.
    TWaitFan() { ShowWaitFan(); }
    ~TWaitFan() { HideWaitFan(); }
};

}  // namespace

// The paragraphs are joined with carriage returns, and the empty entry puts a blank line before
// the closing question.
QString ConfirmationText() {
    return QStringList{
        QStringLiteral("Тази процедура има отношение само към общини, които имат разкрити партиди за дължима "
                       "такса битови отпадъци по наемните отношения."),
        QStringLiteral("Използваният макет за уведомителните писма е файл dutyTrash.rtf.Необходимо е "
                       "предварително да го редактирате с MS Word според нуждите на Вашата община."),
        QStringLiteral("В зависимост от броя партиди за такса битови отпадъци обработките могат да отнемат "
                       "относително дълъг период от време(няколко минути)."),
        QStringLiteral("Изчакайте търпеливо обработките без да прекъсвате процеса на генериране на "
                       "уведомителните писма"),
        QString(),
        QStringLiteral("Потвърдете печата на уведомителни писма за дължими такси за битови отпадъци?")}
        .join(QLatin1Char('\r'));
}

// count is the number of isTrash kinds found; for example, 3 gives a message naming 3 kinds.
QString SeveralKindsText(int count) {
    return QStringLiteral("Намирам ") + QString::number(count) +
           QStringLiteral(
               " вида такса битови отпадъци! За нуждите на програмата е необходимо да имате само "
               "една такава сметка!") +
           QLatin1Char('\r') + QStringLiteral("Прекъсвам обработките");
}

rentmail::TRows BuildTrashLetters(fb::Transaction& tr, const std::function<void()>& step) {
    // -1 remains when no kind row exists or its code is null, and both cases end in kNoKind.
    int code = -1;
    double discount = 0;
    {
        fb::Query q(tr, QStringLiteral("Select Code,TrashDiscountPerc from Vidtax where isTrash=1"));
        q.exec();
        int count = 0;
        // Every row is counted but only the first is kept, so two or more kinds are reported with
        // their count instead of one being picked.
        while (q.next()) {
            if (++count == 1) {
                code = q.value(0).isNull() ? -1 : q.value(0).toInt();
                discount = q.value(1).isNull() ? 0.0 : q.value(1).toDouble();
            }
        }
        if (count >= 2)
            throw RuleError(SeveralKindsText(count));
    }
    if (code == -1)
        throw RuleError(kNoKind);

    rentmail::TRows t;
    // The field order must match the values pushed below. m1 holds the sum less the discount, m2
    // to m5 the four equal quarters, and Cust_nasme the settlement name.
    t.fields = QStringList{
        QStringLiteral("id"),        QStringLiteral("Cust_name"), QStringLiteral("Cust_nasme"),
        QStringLiteral("Cust_addr"), QStringLiteral("yearsuma"),  QStringLiteral("m1"),
        QStringLiteral("m2"),        QStringLiteral("m3"),        QStringLiteral("m4"),
        QStringLiteral("m5"),        QStringLiteral("discount"),  QStringLiteral("Family"),
        QStringLiteral("Dog_id"),    QStringLiteral("Obj_id"),    QStringLiteral("Cust_id"),
    };
    fb::Query q(tr, QStringLiteral("Select id,dog_id,cust_id,yearsuma from taxes where vidtax=:vidtax  and "
                                   "yearsuma>0;"));
    q.bind(QStringLiteral("vidtax"), code);
    q.exec();
    // Both queries are prepared once on the transaction and rebound for each tax row. Each is
    // closed after reading so that the next bind and exec start fresh.
    fb::Query& person = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id);"));
    fb::Query& contract = tr.prepared(QStringLiteral("Select * from Dogrent Where Id=:Id;"));
    while (q.next()) {
        const double year = q.value(QStringLiteral("YEARSUMA")).toDouble();
        // Stored as computed; the template formats them.
        const double quarter = year / 4;
        const double lessDiscount = year - year * discount / 100;
        const fb::Value personId = q.value(QStringLiteral("CUST_ID"));
        const fb::Value contractId = q.value(QStringLiteral("DOG_ID"));
        QString name, address, settlement, family;
        person.bind(QStringLiteral("ncust_id"), personId);
        person.exec();
        // A person id without a row leaves name, address, settlement and family empty, and the
        // letter is still made.
        if (person.next()) {
            name = Text(person.value(QStringLiteral("RNAME")));
            address = Text(person.value(QStringLiteral("RADDR")));
            settlement = Text(person.value(QStringLiteral("RNASMENAME")));
            family = rentmail::LastWordOf(Text(person.value(QStringLiteral("RMOL"))));
        }
        person.close();
        QVariant object;
        contract.bind(QStringLiteral("Id"), contractId);
        contract.exec();
        // Without a contract row the object id stays null, and the fill later reopens the object
        // set with a null key.
        if (contract.next())
            object = contract.value(QStringLiteral("OBJ_ID")).toVariant();
        contract.close();
        t.rows.push_back({q.value(QStringLiteral("ID")).toVariant(), name, settlement, address, year,
                          lessDiscount, quarter, quarter, quarter, quarter, discount, family,
                          contractId.toVariant(), object, personId.toVariant()});
        // step runs once for each letter row.
        if (step)
            step();
    }
    // When no tax of the kind has a positive yearly sum, no letters exist, and this is reported as
    // a RuleError.
    if (t.rows.empty())
        throw RuleError(kNoRows);
    return t;
}

bool FillTrashLetters(fb::Transaction& tr, const rentmail::TRows& letters, const QString& folder, bool open,
                      const rentmail::RowHook& hook) {
    // A missing template is warned about here and reported as false, before any data set is made.
    if (!rtf::TemplateFiller::templateExists(kTemplate, folder)) {
        ShowWarning(kTemplateMissing);
        return false;
    }
    rtf::TemplateFiller f;
    rtf::DataSet& set = f.dataSet(kLetterSet);
    // Only the letter set holds rows at this point. The contract, object and person sets are
    // registered empty and reloaded for each letter record.
    set.setRows(letters.fields, letters.rows);
    f.dataSet(kContractSet);
    f.dataSet(kObjectSet);
    f.dataSet(kPersonSet);
    // scanning makes the gauge start once per scan of the letter set and stop only if it was
    // started. Scans of other sets never touch the gauge.
    bool scanning = false;
    int done = 0;
    f.onScanStart = [&](const QString& name, int) {
        if (!IsSet(name, kLetterSet) || scanning)
            return;
        scanning = true;
        CreateFGauge();
        FGauge->Bar->setMaximum(100);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
    };
    f.onScanEnd = [&](const QString& name) {
        if (!IsSet(name, kLetterSet) || !scanning)
            return;
        scanning = false;
        FGauge->hide();
    };
    f.onScanRecord = [&](const QString& name, int row) {
        if (!IsSet(name, kLetterSet))
            return;
        if (scanning) {
            // The bar counts up to 99 and wraps to 0 on every hundredth record, so the 250th
            // record shows 50.
            done = (done + 1) % 100;
            FGauge->Bar->setValue(done);
            // Events are processed so the gauge repaints, with user input excluded from the
            // processing.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        // row is the letter's index in letters, so each record's Dog_id, Obj_id and Cust_id select
        // the related rows.
        Reopen(tr, f.dataSet(kContractSet), QStringLiteral("Select * from Dogrent Where Id=:Id;"),
               QStringLiteral("Id"), letters.value(row, QStringLiteral("Dog_id")));
        Reopen(tr, f.dataSet(kObjectSet), QStringLiteral("Select * from Obj_by_id(:n);"), QStringLiteral("n"),
               letters.value(row, QStringLiteral("Obj_id")));
        Reopen(tr, f.dataSet(kPersonSet), QStringLiteral("Select * from Cust_By_Id(:ncust_id);"),
               QStringLiteral("ncust_id"), letters.value(row, QStringLiteral("Cust_id")));
        if (hook)
            hook(row);
    };
    // Hides the gauge if the fill ends while a letter scan is still open, whether by an early
    // return or an exception. It holds a reference to scanning and is declared after the filler,
    // so it is destroyed before the filler.
    struct HideGauge {
        bool& on;
        ~HideGauge() {
            if (on && FGauge)
                FGauge->hide();
        }
    } hideGauge{scanning};
    // When open is set the output is filled and opened; otherwise the file is only written.
    if (open)
        return f.fillAndOpen(kTemplate, kOutput, folder);
    return f.fillFile(kTemplate, kOutput, nullptr, folder);
}

void ShowTrashDutyLetters() {
    if (!ConfirmDlg(ConfirmationText()))
        return;
    // One snapshot transaction covers both building and filling, so the fill's per-record reads
    // see the same data as the build.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    fb::TransactionGuard guard(tr);
    rentmail::TRows letters;
    try {
        // The wait fan covers only the build, and the gauge takes over during the fill.
        TWaitFan fan;
        letters =
            BuildTrashLetters(tr, [] { QApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // The fill's result is not checked, and the transaction is committed either way.
    FillTrashLetters(tr, letters);
    guard.commit();
}

}  // namespace trashletters
