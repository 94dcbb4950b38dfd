/*
 * Shows the debit, credit and balance per account of the operations of one employee, or of all
 * employees, over a period, and prints text reports from that result. RunClick reads the dates,
 * the employee and the optional account, builds the account rows in one snapshot transaction and
 * loads them into the grid. It also stores the filter, the employee text and the account code it
 * used, and every later report works from those stored values rather than from the controls as
 * they stand. The Bin reports and the detailed report stay disabled until a run returns rows, and
 * the detailed one opens only when that run was for one account.
 */
#include "closing/frmemployeeops.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Every date field of the dialog is a day edit shown in the long date form.
QDateEdit* dateEdit(QWidget* parent, const char* name) {
    QDateEdit* d = DayEdit(parent, name);
    ShowDateLong(d);
    return d;
}

// Display format of the three amount columns.
const QString kAmount = QStringLiteral("##0.00");

}  // namespace

TfrmUserSprF::TfrmUserSprF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Хронологична справка за служител"));
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    actPrint = tools.actPrint;
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridAccounts"));
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("Sins"), QStringLiteral("С-ка")},
        {QStringLiteral("Ans"), QStringLiteral("[]")},
        {QStringLiteral("Bin"), QStringLiteral("Бин")},
        {QStringLiteral("Name"), QStringLiteral("Наименование")},
        {QStringLiteral("debit"), QStringLiteral("ДТ"), kAmount},
        {QStringLiteral("kredit"), QStringLiteral("КТ"), kAmount},
        {QStringLiteral("saldo"), QStringLiteral("Салдо"), kAmount},
    };
    // Columns 4 to 6 are debit, credit and balance, and only these are summed in the footer.
    for (int i = 4; i < 7; ++i) cols[i].footerSum = true;
    grid->setColumns(cols);
    grid->setDichromatic(HasDichromatic);
    grid->setMultiSelect(true);
    grid->setFooterColor(Qt::yellow);
    QAction* sum = grid->action(grid::Sum);
    sum->setText(QStringLiteral("Сума"));
    tools.bar->addAction(sum);
    // The grid's pop-up: its own commands, then the window's print, the sums and the exit.
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    // This pop-up entry fires the toolbar's sum action, so both run the same summing.
    auto* sumMenu = new QAction(QStringLiteral("Сума по колони"), grid);
    connect(sumMenu, &QAction::triggered, sum, &QAction::trigger);
    grid->addActions({actPrint, sumMenu, tools.actExit});
    actBin = tools.bar->addAction(QStringLiteral("Бин-сумарно"));
    actDetail = tools.bar->addAction(QStringLiteral("Операции - детайлно"));
    actBin2 = tools.bar->addAction(QStringLiteral("Бин-сумарно 2"));
    actFont = tools.bar->addAction(QStringLiteral("Шрифт"));

    deFrom = dateEdit(this, "deFrom");
    deTo = dateEdit(this, "deTo");
    cbEmployee = new QComboBox(this);
    cbEmployee->setObjectName(QStringLiteral("cbEmployee"));
    cbEmployee->setMinimumContentsLength(30);
    chkAllEmployees = new QCheckBox(QStringLiteral("За избран служител"), this);
    chkAllEmployees->setObjectName(QStringLiteral("chkAllEmployees"));
    chkAccount = new QCheckBox(QStringLiteral("За всички счетоводни сметки"), this);
    chkAccount->setObjectName(QStringLiteral("chkAccount"));
    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    cbAccount->setMinimumContentsLength(16);
    lblAccount = new QLabel(this);
    lblAccount->setObjectName(QStringLiteral("lblAccount"));
    btnOk = new QPushButton(QStringLiteral("Добре"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setValue(0);

    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        // Employees are sorted by name; RunClick reads the chosen one's ID through ComboCode.
        FillComboFromQuery(cbEmployee, tr, QStringLiteral("select ID, NAME from EMPL order by NAME"), {},
                           QStringLiteral("ID"), QStringLiteral("NAME"));
        fb::Query q(
            tr, QStringLiteral("select CODE, ANS, NAME from ANS where SINS like '501%' order by SINS, ANS"));
        q.exec();
        while (q.next()) {
            cbAccount->addItem(q.value(QStringLiteral("ANS")).toString().trimmed(),
                               q.value(QStringLiteral("CODE")).toInt());
            cbAccount->setItemData(cbAccount->count() - 1,
                                   q.value(QStringLiteral("NAME")).toString().trimmed(), Qt::ToolTipRole);
        }
        // No account is chosen at start. UpdateChoices then leaves lblAccount empty, and RunClick
        // treats a run as covering all accounts even while chkAccount is ticked.
        cbAccount->setCurrentIndex(-1);
        tr.commitIfActive();
    }

    auto* fields = new QGridLayout;
    SetPanelMargins(fields);
    fields->addWidget(new QLabel(QStringLiteral("От дата"), this), 0, 0);
    fields->addWidget(deFrom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата"), this), 0, 2);
    fields->addWidget(deTo, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("За служител"), this), 1, 0);
    fields->addWidget(cbEmployee, 1, 1);
    fields->addWidget(chkAllEmployees, 1, 2, 1, 2);
    fields->addWidget(chkAccount, 2, 0, 1, 2);
    fields->addWidget(cbAccount, 2, 2);
    fields->addWidget(lblAccount, 2, 3);
    fields->addWidget(btnOk, 2, 4, Qt::AlignRight);
    fields->setColumnStretch(4, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addLayout(fields);
    layout->addWidget(grid, 1);
    layout->addWidget(pb);

    connect(chkAllEmployees, &QCheckBox::toggled, this, [this] { UpdateChoices(); });
    connect(chkAccount, &QCheckBox::toggled, this, [this] { UpdateChoices(); });
    // A change of account also refreshes the name in lblAccount.
    connect(cbAccount, &QComboBox::currentIndexChanged, this, [this] { UpdateChoices(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunClick(); });
    connect(actPrint, &QAction::triggered, this, [this] {
        if (tableOpen_ && rows_.empty()) {
            AppMessageBox(QStringLiteral("Няма записи за печат"));
            return;
        }
        // Without an open table, TableReport is empty and Show opens nothing.
        Show(TableReport(), QStringLiteral("Справка за операции- детайлно"));
    });
    connect(actBin, &QAction::triggered, this,
            [this] { Show(BinReport(false), QStringLiteral("Справка-опис")); });
    connect(actBin2, &QAction::triggered, this,
            [this] { Show(BinReport(true), QStringLiteral("Справка-опис")); });
    connect(actDetail, &QAction::triggered, this,
            [this] { Show(DetailReport(), QStringLiteral("Справка за операции- детайлно")); });
    connect(actFont, &QAction::triggered, this, [this] {
        QFontDialog dlg(grid->font(), this);
        if (ui::execDialog(dlg) == QDialog::Accepted)
            font_ = dlg.selectedFont();
        // The last font chosen stays, also when the dialog is cancelled.
        if (font_)
            grid->setFont(*font_);
    });
    // Nothing has been built yet, so the Bin and detail reports start disabled.
    for (QAction* a : {actBin, actDetail, actBin2}) a->setEnabled(false);
    UpdateChoices();
    InstallEnterAsTab(this);
    resize(900, 560);
}

void TfrmUserSprF::UpdateChoices() {
    // Ticked means all employees: the caption states the current choice, and the employee combo is
    // disabled.
    chkAllEmployees->setText(chkAllEmployees->isChecked() ? QStringLiteral("За всички служители")
                                                          : QStringLiteral("За избран служител"));
    cbEmployee->setEnabled(!chkAllEmployees->isChecked());
    chkAccount->setText(chkAccount->isChecked() ? QStringLiteral("За избрана сметка")
                                                : QStringLiteral("За всички счетоводни сметки"));
    cbAccount->setEnabled(chkAccount->isChecked());
    // The chosen account's name shows only while the account filter is on and an account is
    // selected.
    lblAccount->setText(chkAccount->isChecked() && cbAccount->currentIndex() >= 0
                            ? cbAccount->currentData(Qt::ToolTipRole).toString()
                            : QString());
}

empops::ReportContext TfrmUserSprF::Context() const {
    // The period comes from the last run's filter, so a report matches the rows it prints even if
    // the dates were edited since.
    return {InstitutionHeader, filter_.from, filter_.to, sys::now()};
}

void TfrmUserSprF::RunClick() {
    // These are disabled first, so no report is taken while the rows are being replaced; they come
    // back only when this run returns rows.
    for (QAction* a : {actBin, actDetail, actBin2}) a->setEnabled(false);
    const bool oneEmployee = !chkAllEmployees->isChecked();
    // With one employee wanted and none chosen, the press does nothing.
    if (oneEmployee && cbEmployee->currentIndex() < 0)
        return;
    rows_.clear();
    tableOpen_ = false;
    grid->rows().clear();
    // The grid is already cleared when the dates are refused, so a refused run leaves an empty
    // table.
    if (deFrom->date() > deTo->date()) {
        ShowWarning(QStringLiteral("Виж оправи датите"));
        return;
    }
    empops::Filter f;
    f.from = deFrom->date();
    f.to = deTo->date();
    if (oneEmployee)
        f.employee = ComboCode(cbEmployee).toInt();
    // Ticked without a chosen account still means all accounts.
    const bool oneAccount = chkAccount->isChecked() && cbAccount->currentIndex() >= 0;
    if (oneAccount)
        f.account = cbAccount->currentData().toInt();
    pb->setValue(0);
    {
        // One snapshot, so the table agrees with itself while desks post.
        fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
        rows_ = empops::BuildAccountTable(tr, f, [this](int done, int) {
            // The bar shows the count done modulo 100, so it wraps on long runs: after 250 rows it
            // reads 50. Events are let through every 256th step without user input, so the window
            // repaints but cannot be clicked mid-build.
            pb->setValue(done % 100);
            if (done % 256 == 0)
                QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        tr.commitIfActive();
    }
    pb->setValue(0);
    // These are stored even when the run is empty, so the reports describe the latest request.
    filter_ = f;
    employeeText_ = cbEmployee->currentText();
    accountAns_ = oneAccount ? cbAccount->currentText() : QString();
    if (rows_.empty()) {
        ShowWarning(QStringLiteral("Няма данни отговорящи на Вашето условие"));
        return;
    }
    tableOpen_ = true;
    std::vector<QVariantList> data;
    // Each value list follows the field names below in order; code and Bin are carried along
    // beside the shown columns.
    for (const empops::AccountRow& r : rows_)
        data.push_back({r.code, r.sins, r.ans, r.name, r.debit, r.kredit, r.saldo, r.bin});
    grid->rows().setRows(
        {QStringLiteral("code"), QStringLiteral("Sins"), QStringLiteral("Ans"), QStringLiteral("Name"),
         QStringLiteral("debit"), QStringLiteral("kredit"), QStringLiteral("saldo"), QStringLiteral("Bin")},
        std::move(data));
    grid->setCurrentRow(0);
    actBin->setEnabled(true);
    actBin2->setEnabled(true);
    // The detailed report needs one account, and DetailReport checks the same through filter_.
    actDetail->setEnabled(oneAccount);
}

QStringList TfrmUserSprF::TableReport() {
    if (!tableOpen_ || rows_.empty())
        return {};
    // The table report is made only while a table from a run is open.
    return empops::TableLines(Context(), rows_, employeeText_);
}

QStringList TfrmUserSprF::BinReport(bool withPar) {
    if (rows_.empty())
        return {};
    // The Bin list is read afresh, in its own snapshot, for every Bin report.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    const std::vector<empops::Bin> bines = empops::ReadBines(tr);
    tr.commitIfActive();
    return empops::BinLines(Context(), rows_, bines, employeeText_, withPar);
}

QStringList TfrmUserSprF::DetailReport() {
    // With no account in the last run's filter there is nothing to detail.
    if (rows_.empty() || !filter_.account)
        return {};
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    const std::vector<empops::DetailSection> sections =
        empops::ReadDetailSections(tr, rows_, accountAns_, filter_);
    tr.commitIfActive();
    return empops::DetailLines(Context(), true, accountAns_, sections);
}

void TfrmUserSprF::Show(const QStringList& lines, const QString& caption) {
    if (lines.isEmpty())
        return;
    QStringList shown = lines;
    ShowTextViewer2(shown, caption, true, true);
}

void ShowEmployeeOperations() {
    TfrmUserSprF dlg;
    ui::execDialog(dlg);
}
