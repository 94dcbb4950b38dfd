/*
 * Lists the accrued interest waiting to be booked for rent or other relations, books it and prints
 * what was booked. reload reads rows_ in a snapshot transaction and mirrors them into the grid.
 * book asks for confirmation, checks the financial year, counts on a background worker through
 * count, reads the rows again, passes rows_ to BookAccruedInterest behind a progress bar, and
 * reloads so booked rows drop out. printBooked reads the documents booked on the closing date and
 * fills an RTF template. It reads each document's operation lines as the template scans it.
 * worker_ is created on first use and kept between counts.
 */
#include "closing/frminterestbooking.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/basedbtr.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/close/closecount.h"
#include "rent/contractacc/accruedinterest.h"

using dayinterest::Relations;

namespace {

// The order must match the values pushed per row in reload. RID is the key field and is never
// shown, and RVIDNAME gets a column only for other relations.
const QStringList kFields = {
    QStringLiteral("RID"),          QStringLiteral("RN_DOG"),    QStringLiteral("RDATE_OK"),
    QStringLiteral("RVIDNAME"),     QStringLiteral("RR_SD"),     QStringLiteral("RLASTOLIX"),
    QStringLiteral("RLIXVA"),       QStringLiteral("RCUSTNAME"), QStringLiteral("RCUSTEGN"),
    QStringLiteral("RCUSTBULSTAT"),
};

QString Day(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

}  // namespace

// Both the grid's report in printBooked and this lookup depend only on the relations kind.
QString BookingTemplate(Relations relations) {
    return relations == Relations::Rent ? QStringLiteral("RentOlixSpr.Rtf")
                                        : QStringLiteral("RentOlixTaxSpr.Rtf");
}

TfrmInterestBookingF::TfrmInterestBookingF(Relations relations, QWidget* parent)
    : QDialog(parent), relations_(relations) {
    const bool rent = relations == Relations::Rent;
    setObjectName(rent ? QStringLiteral("frmDogRentLixOschF") : QStringLiteral("frmDogRentTaxLixOschF"));
    setWindowTitle(
        rent ? QStringLiteral("Осчетоводяване на начислени лихви по договорни отношения [Наеми]")
             : QStringLiteral("Осчетоводяване на начислени лихви по допълнителни финансови отношения"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    grid_ = new grid::GridView(this);
    grid_->setObjectName(QStringLiteral("grdLix"));
    std::vector<grid::GridColumn> columns = {
        {QStringLiteral("RN_DOG"), QStringLiteral("Дог.N:")},
        {QStringLiteral("RDATE_OK"), QStringLiteral("Дог. от"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("RR_SD"), QStringLiteral("Сума в лв."), QStringLiteral("##0.00 лв.")},
        {QStringLiteral("RLASTOLIX"), QStringLiteral("Лихва до"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("RLIXVA"), QStringLiteral("Лихва"), QStringLiteral("##0.00 лв."), 0, {}, {}, true},
        {QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател")},
        {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N:/Егн.")},
        {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат")},
    };
    // The column goes in at index 2, after "Дог. от", so other relations show the kind of relation
    // before the amount.
    if (!rent)
        columns.insert(columns.begin() + 2,
                       {QStringLiteral("RVIDNAME"), QStringLiteral("Вид фин.отношение")});
    grid_->setColumns(std::move(columns));
    grid_->rows().setKeyField(QStringLiteral("RID"));
    grid_->setDichromatic(HasDichromatic);
    grid_->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid_->setPrintOptions(
        {InstitutionHeader,
         rent ? QStringLiteral("Начислени лихви за осчетоводяване по договорни отношения")
              : QStringLiteral("Начислени лихви за осчетоводяване по  допълнителни финансови отношения"),
         QStringLiteral("Дата: ") + Day(sys::today()), true});
    layout->addWidget(grid_);

    auto* buttons = new QHBoxLayout;
    btnBook = new QPushButton(QStringLiteral("Осчетоводи лихвите"), this);
    btnBook->setObjectName(QStringLiteral("btnBook"));
    auto* btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto* btnReport = new QPushButton(QStringLiteral("Печат на счетоводни операции"), this);
    btnReport->setObjectName(QStringLiteral("btnReport"));
    auto* btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // With autoDefault off, pressing Enter in the dialog does not trigger a focused button such as
    // booking.
    for (QPushButton* b : {btnBook, btnPrint, btnReport, btnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // A checkable button, so its toggled state shows or hides the grid's footer with the sums.
    auto* btnSum = new QPushButton(QStringLiteral("Сума"), status);
    btnSum->setObjectName(QStringLiteral("btnSum"));
    btnSum->setCheckable(true);
    btnSum->setAutoDefault(false);
    status->addWidget(btnSum);
    layout->addWidget(status);

    connect(btnBook, &QPushButton::clicked, this, &TfrmInterestBookingF::book);
    connect(btnPrint, &QPushButton::clicked, this, [this] { grid_->print(); });
    connect(btnReport, &QPushButton::clicked, this, [this] { printBooked(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnSum, &QPushButton::toggled, this, [this](bool on) { grid_->setFooterVisible(on); });
    resize(1100, 520);
    // The window opens already filled with the rows waiting to be booked.
    reload();
    grid_->setFocus();
}

TfrmInterestBookingF::~TfrmInterestBookingF() = default;

void TfrmInterestBookingF::reload() {
    // The rows are read in one snapshot, so they are consistent with each other.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    fb::TransactionGuard guard(tr);
    rows_ = dayinterest::ReadBookingRows(tr, relations_);
    guard.commit();
    std::vector<QVariantList> rows;
    for (const dayinterest::BookingRow& r : rows_)
        rows.push_back({r.rid, r.nDog, r.dateOk, r.vidName, r.owed, r.lastOlix, r.lixva, r.custName,
                        r.custEgn, r.custBulstat});
    grid_->rows().setRows(kFields, std::move(rows));
}

// A worker that cannot be created shows the database error and gives no count.
std::optional<qint64> TfrmInterestBookingF::count(const QString& sql) {
    try {
        if (!worker_)
            worker_ =
                std::make_unique<TGetRecordCount_Thread>(fb::Isolation::ReadCommitted, MainDatabaseParams());
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return std::nullopt;
    }
    std::optional<qint64> n;
    QString error;
    bool ended = false;
    // The connections live only as long as this local object, so the lambdas that write to n,
    // error and ended cannot run after count returns.
    QObject context;
    connect(worker_.get(), &TBaseDb_Thread::RecCountResult, &context, [&](qint64 c) {
        n = c;
        ended = true;
    });
    connect(worker_.get(), &TBaseDb_Thread::RecCountError, &context, [&](const QString& text) {
        error = text;
        ended = true;
    });
    worker_->Request(sql);
    // The answer or the worker's error ends the wait; a worker that never answers, after a minute.
    const QDeadlineTimer deadline(60000);
    // Painting and the worker's queued signals are processed, but user input is held back. Each
    // pass waits at most 100 ms, so a silent worker is given up after about 60 s.
    while (!ended && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents,
                                        100);
    if (!ended)
        error = QStringLiteral("Броят на записите не беше получен навреме");
    // n stays empty after a timeout or an error signal; a count of 0 is a valid answer and is
    // returned.
    if (!n) {
        ShowError(QStringLiteral("Грешка при преброяване на записите: ") + error);
        worker_.reset();  // a late answer would be taken for the next count's
    }
    return n;
}

void TfrmInterestBookingF::book() {
    // The order matters: confirmation, then the financial-year refusal, then the count, then a
    // fresh read, and only then booking.
    if (!ConfirmYesNo(dayinterest::ConfirmBookingText(relations_)))
        return;
    // A non-empty refusal text stops booking before anything is counted or written.
    const QString refusal = contractacc::FinancialYearRefusal(Datam->ClosingDate);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    // count has already shown why it failed.
    const std::optional<qint64> n = count(dayinterest::BookingCountSql(relations_));
    if (!n)
        return;
    // The rows are read again: what another desk booked since the window opened is not offered.
    reload();
    dayinterest::BookingOutcome out;
    {
        std::unique_ptr<TCloseProgress> progress;
        dayinterest::BookingHooks hooks;
        hooks.progressStart = [&](int rows) {
            // The bar is sized by the larger number. For example, a count of 120 and 80 rows gives
            // a bar of 120 steps.
            progress = std::make_unique<TCloseProgress>(std::max<qint64>(*n, rows));
        };
        hooks.step = [&] { progress->step(); };
        try {
            out = dayinterest::BookAccruedInterest(relations_, Datam->ClosingDate, rows_, hooks);
        } catch (const dayinterest::TBookingFailure& e) {
            progress.reset();
            ShowError(dayinterest::kBookingFailedText + QStringLiteral("\n") + e.cause);
            reload();
            return;
        } catch (const RuleError& e) {
            progress.reset();
            ShowWarning(e.message());
            return;
        }
    }
    // Contracts with invalid accounts or partidas are listed, but the rest counts as booked and
    // the info message still follows.
    if (!out.invalid.isEmpty())
        ShowWarning(
            QStringLiteral("Не са осчетоводени лихвите по договори с невалидни сметки или партиди:\n") +
            out.invalid.join(QLatin1Char('\n')));
    ShowInfo(dayinterest::kBookedText);
    reload();
    grid_->setFocus();
}

// The document list and every document's lines are read in one snapshot transaction, committed
// after the template is filled.
bool TfrmInterestBookingF::printBooked(const QString& folder) {
    const bool rent = relations_ == Relations::Rent;
    const QDate closing = Datam->ClosingDate;
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    fb::TransactionGuard guard(tr);
    rtf::TemplateFiller f;
    rtf::DataSet& docs = f.dataSet(QStringLiteral("QryN"));
    {
        fb::Query q(tr, dayinterest::BookedReportSql(relations_));
        // The parameters are bound by name to the statement built by BookedReportSql for this kind
        // of relations.
        q.bind(QStringLiteral("ref"), QStringLiteral("L%"))
            .bind(QStringLiteral("ny"), WorkYear)
            .bind(QStringLiteral("d"), closing)
            .bind(QStringLiteral("rt"), 1);
        q.exec();
        docs.load(q);
    }
    // With no booked documents for the closing date, no template is opened.
    if (docs.rowCount() == 0) {
        ShowInfo(
            QStringLiteral("Липсват счетоводни данни за осчетоводени лихви за дата %1 ").arg(Day(closing)));
        return false;
    }
    const QString name = BookingTemplate(relations_);
    if (!rtf::TemplateFiller::templateExists(name, folder)) {
        ShowWarning(QStringLiteral("Липсва файл %1 за изготвяне на справка").arg(name));
        return false;
    }
    // Values are passed as "name=value" strings for the template's fields.
    f.addValue(QStringLiteral("Owner=") + InstitutionHeader);
    f.addValue(
        rent ? QStringLiteral("cTitle=Счетоводна справка за осчетоводени лихви по договорни отношения")
             : QStringLiteral(
                   "cTitle=Счетоводна справка за осчетоводени лихви по допълнителни финансови отношения"));
    f.addValue(QStringLiteral("cFilter=") + QStringLiteral("Условие: осчетоводени на %1 ").arg(Day(closing)));
    f.addValue(QStringLiteral("cToday=") + Day(sys::today()));
    rtf::DataSet& ops = f.dataSet(QStringLiteral("QryO"));
    std::unique_ptr<TCloseProgress> progress;
    // Progress is shown only while the document set (QryN) is scanned. Set names are compared
    // without regard to case.
    f.onScanStart = [&](const QString& set, int n) {
        if (set.compare(docs.name(), Qt::CaseInsensitive) == 0)
            progress = std::make_unique<TCloseProgress>(n);
    };
    f.onScanEnd = [&](const QString& set) {
        if (set.compare(docs.name(), Qt::CaseInsensitive) == 0)
            progress.reset();
    };
    // The lines are read again for each document the template lists.
    f.onScanRecord = [&](const QString& set, int row) {
        if (set.compare(docs.name(), Qt::CaseInsensitive) != 0)
            return;
        if (progress)
            progress->step();
        // For each document row, QryO is cleared and loaded with the operations of that row's
        // ORDER_ID, ordered by Rid.
        fb::Query q(tr, QStringLiteral("Select * from Oper_By_Order_id(:pOrder_ID)\nOrder by  Rid;"));
        q.bind(QStringLiteral("pOrder_ID"), docs.value(row, QStringLiteral("ORDER_ID")).toInt());
        q.exec();
        ops.clear();
        ops.load(q);
    };
    // The result of filling and opening the document is what printBooked returns.
    const bool ok = f.fillAndOpen(
        name, rent ? QStringLiteral("RentOlixSpr.Doc") : QStringLiteral("RentOlixTaxSpr.Doc"), folder);
    guard.commit();
    return ok;
}

void ShowInterestBookingWindow(Relations relations) {
    TfrmInterestBookingF f(relations);
    ui::execDialog(f);
}
