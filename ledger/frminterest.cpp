/*
 * Provides three windows over the interest-rate table LHV. TChLhvf lists the table in a grid read
 * through its own transaction and opens the entry form through ShowAddInterestRate, for a new row
 * or the current one. It deletes rows through ledger::DeleteRatePeriod and reloads after each
 * change. TfrmAddLhvF loads one row by code, or starts from defaults when the code is 0, and saves
 * through ledger::SaveRatePeriod. TLK3 is the interest calculator: it takes its dates as typed
 * text, caches the capital and the user's rate when their boxes are left, and computes with
 * ComputeInterest over the rate periods up to today.
 */
#include "ledger/frminterest.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFile>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/lhvcheck.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmoperlists.h"
#include "ledger/interestcalcpanel.h"
#include "ledger/interestrates.h"
#include "ledger/ledgerreports.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/sys/system.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- rate table

TChLhvf::TChLhvf(QWidget* parent) : QDialog(parent), tr_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Лихвени проценти"));
    resize(560, 480);
    // The standard register toolbar supplies New, Edit, Delete and Print, and the Тест and Изход
    // actions are appended after them.
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {RegisterCommand::New, RegisterCommand::Edit, RegisterCommand::Delete, RegisterCommand::Print});
    QAction* actTest = tools.bar->addAction(QStringLiteral("Тест"));
    tools.bar->addAction(QStringLiteral("Изход"), this, &QDialog::reject);
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridLhv"));
    grid->setColumns({{QStringLiteral("DNA"), QStringLiteral("От Дата"), QStringLiteral("dd.MM.yyyy"), 100},
                      {QStringLiteral("DKA"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 100},
                      {QStringLiteral("OLP"), QStringLiteral("ОЛП"), QStringLiteral("#0.00"), 80},
                      {QStringLiteral("NL"), QStringLiteral("НЛП"), QStringLiteral("#0.00"), 80},
                      {QStringLiteral("NL2"), QStringLiteral("НЛП2"), QStringLiteral("#0.00"), 80}});
    grid->setDichromatic(HasDichromatic);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are keyed by CODE, which Edit and Delete read from the current row.
    grid->rows().setKeyField(QStringLiteral("CODE"));
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    grid->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Таблица с лихвени проценти "), QString(), true});
    // Shift+Delete runs the same delete as the toolbar button, including its rights check and
    // confirmation.
    auto* remove = new QAction(QStringLiteral("Премахни"), this);
    remove->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_Delete));
    addAction(remove);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid, 1);
    connect(tools.actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(tools.actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(tools.actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(remove, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(tools.actPrint, &QAction::triggered, this, [this] { grid->print(); });
    connect(actTest, &QAction::triggered, this, [this] { TestClick(); });
    Reload();
}

TChLhvf::~TChLhvf() = default;

void TChLhvf::Reload() {
    // Ends the previous read before loading, so the rows are read again in a new transaction.
    tr_.commitIfActive();
    ledger::LoadReportQuery(tr_, {QStringLiteral("select * from LHV order by CODE"), {}, {}}, grid->rows());
    // Keeps a current row whenever the table has rows, choosing the first when none is current.
    if (grid->currentRow() < 0 && grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
}

void TChLhvf::NewClick() {
    // Code 0 opens the entry form for a new period, and the grid is reloaded whether or not the
    // form saved anything.
    ShowAddInterestRate(0);
    Reload();
}

void TChLhvf::EditClick() {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    // Editing needs a nonzero CanModify in EmplRights. This check runs after the empty-grid check,
    // so an empty grid returns with no message.
    if (EmplRights.CanModify == 0) {
        ShowInfo(QStringLiteral("Нямате предоставени права да коригирате данни"));
        return;
    }
    ShowAddInterestRate(grid->rows().value(row, QStringLiteral("CODE")).toInt());
    Reload();
}

void TChLhvf::DeleteClick() {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    // Deleting needs CanDelete and a confirmation; the row is then removed by its CODE and the
    // grid is reloaded.
    if (EmplRights.CanDelete == 0) {
        ShowInfo(QStringLiteral("Нямате предоставени права да изтривате данни"));
        return;
    }
    if (!ConfirmUnlessNo(QStringLiteral("Потвърдете премахването на записа")))
        return;
    ledger::DeleteRatePeriod(Datam->db, grid->rows().value(row, QStringLiteral("CODE")).toInt());
    Reload();
}

void TChLhvf::TestClick() {
    // Runs the date check over the rate table on demand.
    CheckLhvDates();
}

void TChLhvf::done(int result) {
    // Commits the grid's read transaction on every way of closing, whether accept or reject,
    // before the dialog finishes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- entry form

namespace {

QLineEdit* rateEdit(QWidget* parent, const char* name) {
    auto* e = LimitedEdit(parent, 8, name);
    // Accepts digits with at most one point, so "10.50" can be typed but "10.5.0" cannot.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*[.]?[0-9]*")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

QDateEdit* dayEdit(QWidget* parent, const char* name) {
    auto* e = new QDateEdit(parent);
    TakeDatesTypedWhole(e);
    e->setObjectName(QString::fromLatin1(name));
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

}  // namespace

TfrmAddLhvF::TfrmAddLhvF(int code, QWidget* parent) : QDialog(parent), code_(code) {
    setWindowTitle(QStringLiteral("Нов"));
    edFrom = dayEdit(this, "edFrom");
    edTo = dayEdit(this, "edTo");
    edOlp = rateEdit(this, "edOlp");
    edNl = rateEdit(this, "edNl");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("От дата"), edFrom);
    form->addRow(QStringLiteral("До дата"), edTo);
    form->addRow(QStringLiteral("Олп"), edOlp);
    form->addRow(QStringLiteral("Нлп"), edNl);
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnSave->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    InstallEnterAsTab(this);
    // The dialog closes only when Save succeeds; a refused save leaves it open with the warning
    // shown.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        if (Save())
            accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // A new period starts from today to today with OLP 0.00 and NL 10.00. For a positive code
    // these values are replaced by the stored row, and they stay as they are if no row has that
    // code.
    edFrom->setDate(sys::today());
    edTo->setDate(sys::today());
    edOlp->setText(QStringLiteral("0.00"));
    edNl->setText(QStringLiteral("10.00"));
    if (code > 0) {
        // The row is read in a short transaction of its own, which is committed once the fields
        // are filled.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query q(tr, QStringLiteral("Select * from Lhv where code=:Code;"));
        q.bind(QStringLiteral("Code"), code);
        q.exec();
        if (q.next()) {
            edFrom->setDate(q.value("DNA").toDate());
            edTo->setDate(q.value("DKA").toDate());
            edOlp->setText(FormatSum(q.value("OLP").toDouble()));
            edNl->setText(FormatSum(q.value("NL").toDouble()));
        }
        q.close();
        tr.commit();
    }
}

bool TfrmAddLhvF::Save() {
    ledger::RateEntry e;
    e.code = code_;
    e.from = edFrom->date();
    e.to = edTo->date();
    e.olp = TextToFloat(edOlp->text());
    e.nl = TextToFloat(edNl->text());
    try {
        // SaveRatePeriod returns the code of the saved row, and that code replaces code_.
        code_ = ledger::SaveRatePeriod(Datam->db, e);
    } catch (const RuleError& err) {
        ShowWarning(err.message());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- calculator

namespace {

QLineEdit* readOnlyBox(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    return e;
}

}  // namespace

TLK3::TLK3(QWidget* parent) : TInterestCalcWindow(parent) {
    setWindowTitle(QStringLiteral("Лихви автоматично"));
    resize(760, 620);
    // The dates are plain text in the form dd.mm.yyyy and are parsed only when Calculate runs.
    edFrom = LimitedEdit(this, 10, "edFrom");
    edTo = LimitedEdit(this, 10, "edTo");
    for (QLineEdit* e : {edFrom, edTo}) e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    edCapital = rateEdit(this, "edCapital");
    // The capital box reuses the rate validator but allows 15 characters instead of 8.
    edCapital->setMaxLength(15);
    edUserRate = rateEdit(this, "edUserRate");
    cbBasis = new QComboBox(this);
    cbBasis->setObjectName(QStringLiteral("cbBasis"));
    cbBasis->setEditable(true);
    cbBasis->addItems({QStringLiteral("360"), QStringLiteral("365")});
    // The day basis can be picked from the list or typed as up to three digits.
    cbBasis->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), cbBasis));
    edInterest = readOnlyBox(this, "edInterest");
    edTotal = readOnlyBox(this, "edTotal");

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 0);
    fields->addWidget(edFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата"), this), 0, 2);
    fields->addWidget(edTo, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Капитал"), this), 1, 0);
    fields->addWidget(edCapital, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Годишни лихводни"), this), 1, 2);
    fields->addWidget(cbBasis, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Лихва"), this), 2, 0);
    fields->addWidget(edInterest, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("Общо"), this), 2, 2);
    fields->addWidget(edTotal, 2, 3);

    BuildCalculator(fields, QStringLiteral("НЛП на потребителя"), "memo");
    // Leaving the capital box or the rate box updates the cached numbers through eventFilter.
    edCapital->installEventFilter(this);
    edUserRate->installEventFilter(this);

    const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
    edFrom->setText(today);
    edTo->setText(today);
    // The user's rate box stays hidden until ChooseVariant picks the variant that uses it.
    edUserRate->setVisible(false);
    edUserRate->setEnabled(false);
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
    // The rate table is checked only once, here; a faulty result blocks every Calculate.
    tableFaulty = CheckLhvDates();
}

TLK3::~TLK3() = default;

bool TLK3::eventFilter(QObject* watched, QEvent* event) {
    // The capital is rounded to two places when it is cached, while the rate is kept as typed.
    if (IsFieldLeft(event)) {
        if (watched == edCapital)
            capital = Round2(TextToFloat(edCapital->text()));
        else if (watched == edUserRate)
            userRate = TextToFloat(edUserRate->text());
    }
    return TInterestCalcWindow::eventFilter(watched, event);
}

void TLK3::ChooseVariant(int variant) {
    memo->clear();
    runningTotal = 0;
    // Unlike the growing-principal calculator, this one hides the user's rate box again when
    // another variant is chosen.
    const bool user = variant == int(InterestVariant::BaseUserRate);
    edUserRate->setVisible(user);
    edUserRate->setEnabled(user);
}

void TLK3::Calculate() {
    if (tableFaulty) {
        ShowWarning(
            QStringLiteral("Откривам грешки в таблицата с лихвени проценти! Първо коригирайте грешката"));
        return;
    }
    // The boxes count as left when "Изчисли" is pressed with the focus still in them.
    capital = Round2(TextToFloat(edCapital->text()));
    // The rate is read again only while its box is enabled; otherwise the cached userRate is
    // passed on unchanged.
    if (edUserRate->isEnabled())
        userRate = TextToFloat(edUserRate->text());
    // An empty basis means 360; otherwise the typed digits are used, so "365" gives 365.
    const int basis = cbBasis->currentText().trimmed().isEmpty() ? 360 : cbBasis->currentText().toInt();
    const std::optional<QDate> from = ledger::ParseDayText(edFrom->text().trimmed());
    const std::optional<QDate> to = ledger::ParseDayText(edTo->text().trimmed());
    // Unparsable dates, a zero capital or an end date before the start date all stop the
    // calculation with no message.
    if (!from || !to || capital == 0 || *to < *from)
        return;
    const QDate today = sys::today();
    // Only the rate periods up to today are passed, together with today itself.
    const std::vector<RatePeriod> periods = RatePeriodsUpTo(today);
    InterestComputation c;
    try {
        c = ComputeInterest(capital, *from, *to, periods, static_cast<InterestVariant>(variants->checkedId()),
                            userRate, basis, today);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    interest = c.interest;
    total = capital + interest;
    // runningTotal grows before the report lines are built, so the lines show the total including
    // this interest. For example, after 12.50 and then 7.50 the memo reports 20.00.
    runningTotal += interest;
    edInterest->setText(report::formatNumber(interest, QStringLiteral("#,##0.00")));
    edTotal->setText(report::formatNumber(total, QStringLiteral("#,##0.00")));
    for (const QString& line : ledger::InterestReportLines(edFrom->text().trimmed(), edTo->text().trimmed(),
                                                           capital, c, runningTotal))
        memo->appendPlainText(line);
    // The button stays disabled until NewData, so the same inputs cannot be added to runningTotal
    // twice.
    btnCalc->setEnabled(false);
}

void TLK3::NewData() {
    // Clears the inputs and the cached numbers and enables the Calculate button again, but keeps
    // the memo and runningTotal.
    edFrom->clear();
    edTo->clear();
    edCapital->clear();
    capital = interest = total = 0;
    edInterest->setText(QStringLiteral("0"));
    edTotal->setText(QStringLiteral("0"));
    btnCalc->setEnabled(true);
    edFrom->setFocus();
}

void TLK3::ResetAll() {
    // Also clears the memo and the accumulated interest, which starts a new series.
    NewData();
    memo->clear();
    runningTotal = 0;
}

void ShowInterestRates() {
    TChLhvf f;
    ui::execDialog(f);
}

bool ShowAddInterestRate(int code) {
    // Shows the entry form for the given code, or for a new period when the code is 0.
    TfrmAddLhvF f(code);
    return ui::execDialog(f) == QDialog::Accepted;
}

void ShowInterestCalc() {
    TLK3 f;
    ui::execDialog(f);
}
