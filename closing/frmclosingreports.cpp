/*
 * Builds four closing-report windows and the functions that open each one. The turnover-sheet and
 * template dialogs read their data in a snapshot transaction and commit it before formatting. They
 * then turn the data into text lines for a viewer, with the progress bar driven by the Stepper
 * callback. The two grid windows load a whole table through the data module's shared read
 * transaction, which stays open while the window is up and is committed by done when it closes. In
 * the template dialog the account combo, the template combo and the number box keep each other in
 * step through signals.
 */
#include "closing/frmclosingreports.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "closing/closingreports.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/ledgerreports.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Display format of money: two decimals followed by the currency sign; used for the six money
// columns of the BIN distribution.
const QString kMoney = QStringLiteral("##0.00 лв.");

// The progress of a long report: the bar steps and the window repaints every few rows.
std::function<void(int, int)> Stepper(QProgressBar* pb) {
    // Only every 50th row and the last one touch the bar, which keeps repaints few. With total 120
    // the bar is set at done 0 (0%), 50 (41%), 100 (83%) and 120 (100%), the integer division
    // rounding down; a total of 0 shows 0.
    return [pb](int done, int total) {
        if (done % 50 != 0 && done != total)
            return;
        pb->setValue(total > 0 ? done * 100 / total : 0);
        // User input stays queued, so clicks cannot reach the dialog while the report is still
        // being built; only painting and other events run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
}

// The window's rows read again in a fresh read transaction of the data module.
void LoadInReadTransaction(grid::GridView* grid, const QString& sql) {
    // The shared read transaction is committed if open and started again, so the query runs in a
    // new transaction; it is left open afterwards and the windows' done commits it.
    fb::Transaction& tr = Datam->trRead;
    tr.commitIfActive();
    tr.ensureStarted();
    fb::Query q(tr, sql);
    q.exec();
    // The grid keeps the rows loaded from the query; done clears them before that transaction is
    // committed.
    grid->rows().load(q);
}

}  // namespace

// ---------------------------------------------------------------- chronological turnover sheet

TfrmPeriodAnsHistF::TfrmPeriodAnsHistF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Оборотна ведомост за хронологичен период"));
    const QDate today = sys::today();
    seYear = new QSpinBox(this);
    seYear->setObjectName(QStringLiteral("seYear"));
    // The upper end is raised to the current year so the default year set below fits even when the
    // last period year is earlier.
    seYear->setRange(ledger::PeriodFirstYear(), std::max(ledger::PeriodLastYear(), today.year()));
    seYear->setValue(today.year());
    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    cbMonth->addItems(ledger::kMonthChoices);
    QFont bold = cbMonth->font();
    bold.setBold(true);
    cbMonth->setFont(bold);
    // The combo index is read as the month number, since MakeSheet accepts 1 to 12, so the current
    // month is preselected: in March index 3 is chosen.
    cbMonth->setCurrentIndex(today.month());
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setValue(0);

    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("От началото на "), this));
    row->addWidget(seYear);
    row->addWidget(new QLabel(QStringLiteral("год. до края на месец:"), this));
    row->addWidget(cbMonth);
    // MakeOkExitRow provides the button row; only its OK button is wired here.
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    connect(btnOk, &QPushButton::clicked, this, &TfrmPeriodAnsHistF::OkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(pb);
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
}

QStringList TfrmPeriodAnsHistF::MakeSheet() {
    const int month = cbMonth->currentIndex();
    // An index outside 1..12, such as the first entry, returns an empty list, which OkClick takes
    // as nothing to show.
    if (month < 1 || month > 12)
        return {};
    const int year = seYear->value();
    std::vector<closerep::HistRow> rows;
    {
        // The history rows are read in one snapshot transaction, committed before the slow line
        // formatting, so it is not held open during the progress loop.
        fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
        fb::TransactionGuard guard(tr);
        rows = closerep::ReadAnsHist(tr, year, month);
        guard.commit();
    }
    // The bar is reset before and after formatting, so it starts from zero and is empty again once
    // the viewer opens.
    pb->setValue(0);
    QStringList lines = closerep::ChronologicalSheetLines(
        InstitutionHeader, closerep::ChronologicalPeriod(year, month), rows, sys::now(), Stepper(pb));
    pb->setValue(0);
    return lines;
}

void TfrmPeriodAnsHistF::OkClick() {
    QStringList lines = MakeSheet();
    // An empty sheet opens no viewer.
    if (lines.isEmpty())
        return;
    ShowTextViewer2(lines, QStringLiteral("Справка"), true, true);
}

void ShowChronologicalTurnoverSheet() {
    TfrmPeriodAnsHistF dlg;
    // The dialog lives on the stack, is shown through ui::execDialog and is destroyed when that
    // call returns.
    ui::execDialog(dlg);
}

// ---------------------------------------------------------------- BIN distribution

TfrmBinDistrF::TfrmBinDistrF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Разпределение на БИН"));
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    actPrint = tools.actPrint;
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridBin"));
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("RBIN"), QStringLiteral("БИН")},
        {QStringLiteral("RPARBIN"), QStringLiteral("§")},
        {QStringLiteral("RPAR"), QStringLiteral("Пар.")},
        {QStringLiteral("RNAME"), QStringLiteral("Наименование")},
        {QStringLiteral("RDT"), QStringLiteral("Дн. ДТ"), kMoney},
        {QStringLiteral("RKT"), QStringLiteral("Дн. КТ"), kMoney},
        {QStringLiteral("RSD"), QStringLiteral("Дн. Салдо"), kMoney},
        {QStringLiteral("RNDT"), QStringLiteral("Об. ДТ"), kMoney},
        {QStringLiteral("RNKT"), QStringLiteral("Об. КТ"), kMoney},
        {QStringLiteral("RNSD"), QStringLiteral("Салдо"), kMoney},
    };
    // Columns from index 4 on, the six money columns RDT to RNSD, get a sum in the footer.
    for (size_t i = 4; i < cols.size(); ++i) cols[i].footerSum = true;
    grid->setColumns(cols);
    grid->setDichromatic(HasDichromatic);
    grid->setPrintOptions({InstitutionHeader, QStringLiteral("РАЗПРЕДЕЛЕНИЕ НА БИН"), std::nullopt, true});
    // The grid's own Sum action is placed on the toolbar next to Exit and Print.
    actSum = grid->action(grid::Sum);
    tools.bar->addAction(actSum);
    connect(actPrint, &QAction::triggered, this, [this] { grid->print(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid);
    resize(900, 480);
    // Rows are loaded last, once the columns and print options are set; all rows of
    // BINESDISTRIBUTE are read.
    LoadInReadTransaction(grid, QStringLiteral("select * from BINESDISTRIBUTE"));
}

void TfrmBinDistrF::done(int r) {
    // Rows are dropped before the shared read transaction is committed; done is reached by accept,
    // reject and Esc alike, so each way of closing ends the transaction opened in the constructor.
    grid->rows().clear();
    Datam->trRead.commitIfActive();
    QDialog::done(r);
}

void ShowBinDistribution() {
    TfrmBinDistrF dlg;
    ui::execDialog(dlg);
}

// ---------------------------------------------------------------- accounts by BIN

TfrmSmpBinF::TfrmSmpBinF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Разпределение на сметки към БИН"));
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    actPrint = tools.actPrint;
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridSmp"));
    grid::GridColumn har{QStringLiteral("RHAR"), QStringLiteral("Хар.")};
    // Turns the character code into a letter: 0 gives П, 1 gives А, 2 gives А/П. A null value is
    // blank and any other number is shown as it is, e.g. 7 shows "7".
    har.text = [](const QVariant& v) {
        if (v.isNull())
            return QString();
        switch (v.toInt()) {
            case 0:
                return QStringLiteral("П");
            case 1:
                return QStringLiteral("А");
            case 2:
                return QStringLiteral("А/П");
        }
        return v.toString();
    };
    grid::GridColumn name{QStringLiteral("RNAME"), QStringLiteral("Наименование|5")};
    name.footerText = QStringLiteral("Бр. сметки");
    grid::GridColumn part{QStringLiteral("RPARTNAME"), QStringLiteral("Аналитично ниво|6")};
    grid->setColumns({har,
                      {QStringLiteral("RSINS"), QStringLiteral("С-ка|1")},
                      {QStringLiteral("RSUBANS"), QStringLiteral("Под с-ка|2")},
                      {QStringLiteral("RBIN"), QStringLiteral("БИН|3")},
                      {QStringLiteral("RPAR"), QStringLiteral("Пар.|4")},
                      name,
                      part});
    grid->rows().setKeyField(QStringLiteral("RCODE"));
    grid->setDichromatic(HasDichromatic);
    grid->setSortableTitles(true);
    grid->setPrintOptions({InstitutionHeader, QStringLiteral("Сметкоплан"), QString(), true});
    // The right-click menu offers copy, select all and save-as, with English captions set below.
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    grid->action(grid::Copy)->setText(QStringLiteral("Copy"));
    grid->action(grid::SelectAll)->setText(QStringLiteral("Select all"));
    grid->action(grid::SaveAs)->setText(QStringLiteral("Save Selection as..."));
    // Esc on the grid rejects the dialog, which reaches done and ends the read transaction.
    actExitMenu = new QAction(QStringLiteral("Изход"), grid);
    actExitMenu->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(actExitMenu, &QAction::triggered, this, &QDialog::reject);
    grid->addAction(actExitMenu);
    connect(actPrint, &QAction::triggered, this, [this] { grid->print(); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tools.bar);
    layout->addWidget(grid);
    resize(900, 520);
    // Rows come ordered by RSINS; titles stay sortable so the user can reorder them.
    LoadInReadTransaction(grid, QStringLiteral("select * from SMP order by RSINS"));
    // The footer counts the accounts under the analytic level.
    std::vector<grid::GridColumn> cols = grid->rows().columns();
    // Column 6 is the analytic-level column; its footer gets the number of loaded rows, beside the
    // "Бр. сметки" caption of the name column, so 37 accounts show "37". The count is taken once
    // here, and the columns are set again so the footer text takes effect.
    cols[6].footerText = QString::number(grid->rows().rowCount());
    grid->setColumns(cols);
    grid->setSortableTitles(true);
    grid->setFooterVisible(true);
}

void TfrmSmpBinF::done(int r) {
    grid->rows().clear();
    Datam->trRead.commitIfActive();
    QDialog::done(r);
}

void ShowAccountsByBin() {
    TfrmSmpBinF dlg;
    ui::execDialog(dlg);
}

// ---------------------------------------------------------------- operations by template

TfrmKontSprF::TfrmKontSprF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Справка за контировка"));
    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    cbAccount->setMinimumContentsLength(40);
    edTemplate = new QLineEdit(QStringLiteral("0"), this);
    edTemplate->setObjectName(QStringLiteral("edTemplate"));
    // At most nine digits, so any accepted text fits in an int (999,999,999 is below 2^31); an
    // empty box is allowed too.
    edTemplate->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edTemplate));
    WideEnoughFor(edTemplate, QStringLiteral("999999999"));
    cbTemplate = new QComboBox(this);
    cbTemplate->setObjectName(QStringLiteral("cbTemplate"));
    cbTemplate->setMinimumContentsLength(40);
    deFrom = DayEdit(this, "deFrom");
    deTo = DayEdit(this, "deTo");
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setValue(0);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Сметка"), cbAccount);
    auto* templ = new QHBoxLayout;
    templ->addWidget(edTemplate);
    templ->addWidget(cbTemplate, 1);
    form->addRow(QStringLiteral("Контировка"), templ);
    form->addRow(QStringLiteral("От дата:"), deFrom);
    form->addRow(QStringLiteral("До дата:"), deTo);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(pb);
    layout->addLayout(ok.row);

    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard guard(tr);
        // Only accounts with HAR = 0 are offered, shown as the trimmed ANS, two spaces and the
        // name (blank when NAME is null), ordered by SINS and ANS.
        FillComboFromQuery(
            cbAccount, tr,
            QStringLiteral("select CODE, trim(ANS) || '  ' || coalesce(NAME, '') as SHOWN from ANS "
                           "where HAR = 0 order by SINS, ANS"),
            {}, QStringLiteral("CODE"), QStringLiteral("SHOWN"), true);
        guard.commit();
    }
    // The template list is filled once before the signal connections, so this first fill triggers
    // none of the handlers below.
    LoadTemplates();
    connect(cbAccount, &QComboBox::currentIndexChanged, this, [this] { LoadTemplates(); });
    // Choosing a template copies its id into the number box; a null code leaves the box as it is.
    connect(cbTemplate, &QComboBox::currentIndexChanged, this, [this] {
        const QVariant id = ComboCode(cbTemplate);
        if (!id.isNull())
            edTemplate->setText(id.toString());
    });
    connect(edTemplate, &QLineEdit::editingFinished, this, &TfrmKontSprF::TemplateNumberEntered);
    connect(btnOk, &QPushButton::clicked, this, &TfrmKontSprF::OkClick);
    InstallEnterAsTab(this);
}

void TfrmKontSprF::LoadTemplates() {
    const QVariant account = ComboCode(cbAccount);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // The template combo's signals are blocked while it is refilled, so the handler that copies
    // the id into the number box does not fire for the list change and the box keeps its previous
    // number.
    QSignalBlocker block(cbTemplate);
    // With no account chosen, every template with PART_ID above -1 is listed; otherwise only those
    // whose CODEANS equals the account code.
    if (account.isNull())
        FillComboFromQuery(cbTemplate, tr,
                           QStringLiteral("select ID, NAME from DEFCONT where PART_ID > -1 order by NAME"),
                           {}, QStringLiteral("ID"), QStringLiteral("NAME"), true);
    else
        FillComboFromQuery(cbTemplate, tr,
                           QStringLiteral("select ID, NAME from DEFCONT where PART_ID > -1 and CODEANS = :a "
                                          "order by NAME"),
                           {{QStringLiteral("a"), account.toInt()}}, QStringLiteral("ID"),
                           QStringLiteral("NAME"), true);
    guard.commit();
}

void TfrmKontSprF::TemplateNumberEntered() {
    const QString text = edTemplate->text().trimmed();
    // An emptied box changes nothing.
    if (text.isEmpty())
        return;
    bool ok = false;
    const int id = text.toInt(&ok);
    // A failed conversion falls back to 0.
    SelectComboCode(cbTemplate, ok ? id : 0);
}

QStringList TfrmKontSprF::MakeReport() {
    const QVariant id = ComboCode(cbTemplate);
    // A null code means no concrete template; the warning is shown here, so OkClick only has to
    // stop on the empty result.
    if (id.isNull()) {
        ShowWarning(QStringLiteral("Изберете конкретна контировка"));
        return {};
    }
    const QDate from = deFrom->date(), to = deTo->date();
    std::vector<closerep::TemplateOperation> ops;
    {
        // Operations of the template between the two dates are read in a snapshot transaction,
        // committed before the formatting starts.
        fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
        fb::TransactionGuard guard(tr);
        ops = closerep::ReadTemplateOperations(tr, id.toInt(), from, to);
        guard.commit();
    }
    pb->setValue(0);
    // The combo's shown text titles the report.
    QStringList lines = closerep::TemplateReportLines(InstitutionHeader, cbTemplate->currentText(), from, to,
                                                      ops, sys::now(), Stepper(pb));
    pb->setValue(0);
    return lines;
}

void TfrmKontSprF::OkClick() {
    QStringList lines = MakeReport();
    if (lines.isEmpty())
        return;
    ShowTextViewerEx(lines, QStringLiteral("Справка"), true, true);
}

void ShowOperationsByTemplate() {
    TfrmKontSprF dlg;
    ui::execDialog(dlg);
}
