/*
 * Runs the three windows of the monthly rent invoice register: a dialog that picks contract kinds
 * and a month, the register that lists the matching invoices with its prints and the removal of an
 * unpaid one, and a filter dialog for one invoice number and year. The free functions run each
 * window modally and return its result through reference parameters, which are cleared first so
 * that a caller can tell when the user left. The kinds dialog checks the ticked kinds through
 * invreg::CheckInvProKinds before it accepts. The register keeps a TRegisterChoice and reads its
 * list again through LoadList whenever the filter changes or an invoice is removed. Each read in
 * this file runs in a short read-committed no-wait transaction of its own, committed at once.
 */
#include "rent/views/frminvprof.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/invoice/rentinvoicecreation.h"
#include "rent/views/invproprints.h"

void AskInvProKindsDialog(QString& kinds, QString& description, int& year, int& month) {
    // Cleared first, so a caller sees an empty kinds text when the dialog is left. Description,
    // year and month are then left as they were.
    kinds.clear();
    TfrmInvProDlgF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return;
    kinds = f.choice().kinds;
    description = f.choice().description;
    // Year and month come from the dialog's controls after it has closed. The month is the combo
    // index, so 0 means no month was chosen.
    year = f.seYear->value();
    month = f.month();
}

void ShowInvProRegisterWindow(const QString& kinds, const QString& description, int year, int month) {
    // The register reads its list in its constructor, so it opens already filled.
    TfrmInvProF f(kinds, description, year, month);
    ui::execDialog(f);
}

void AskInvProFilterDialog(QString& number, int& year) {
    // Year 0 marks a dialog left with "Изход". An accepted dialog always gives 2000..3000 from its
    // spin box, and FilterClick relies on that difference.
    number.clear();
    year = 0;
    TfrmInvProFltF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return;
    // Trimmed, because the validator lets spaces through; for example "  123 " becomes "123".
    number = f.edtInv->text().trimmed();
    year = f.seYear->value();
}

// ---------------------------------------------------------------- the kinds dialog

TfrmInvProDlgF::TfrmInvProDlgF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Избор на видове договори за фактуриране"));
    auto* top = new QVBoxLayout(this);
    auto* monthBox = new QGroupBox(QStringLiteral("Избор на създадени фактури за месец"), this);
    auto* monthRow = new QHBoxLayout(monthBox);
    cbMonth = new QComboBox(monthBox);
    // Index 0 is the "no month" entry, so each month's index equals its number (1 for January, 12
    // for December), and month() returns that number.
    cbMonth->addItems({QStringLiteral("<неизбран месец>"), QStringLiteral("Януари"),
                       QStringLiteral("Февруари"), QStringLiteral("Март"), QStringLiteral("Април"),
                       QStringLiteral("Май"), QStringLiteral("Юни"), QStringLiteral("Юли"),
                       QStringLiteral("Август"), QStringLiteral("Септември"), QStringLiteral("Октомври"),
                       QStringLiteral("Ноември"), QStringLiteral("Декември")});
    seYear = new QSpinBox(monthBox);
    seYear->setRange(1990, 2100);
    monthRow->addWidget(cbMonth, 1);
    monthRow->addWidget(seYear);
    top->addWidget(monthBox);

    lvKinds = new QTableWidget(this);
    lvKinds->setColumnCount(2);
    lvKinds->setHorizontalHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид договор за наем")});
    lvKinds->horizontalHeader()->setStretchLastSection(true);
    lvKinds->verticalHeader()->hide();
    lvKinds->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvKinds->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(lvKinds, 1);
    cb1 = new QCheckBox(QStringLiteral("Маркирай всички"), this);
    top->addWidget(cb1);

    auto* row = new QHBoxLayout;
    BitBtn3 = new QPushButton(QStringLiteral("Информация"), this);
    BitBtn1 = new QPushButton(QStringLiteral("Добре"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn1->setDefault(true);
    row->addWidget(BitBtn3);
    row->addStretch(1);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    top->addLayout(row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmInvProDlgF::OkClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmInvProDlgF::InfoClick);
    // clicked fires only on the user's click, so setting rows one by one never changes this box or
    // its text.
    connect(cb1, &QCheckBox::clicked, this, &TfrmInvProDlgF::MarkAllClick);

    // The lists read what is committed now.
    Datam->Transaction.commitIfActive();
    // Today's month number selects the matching entry; for example, March gives index 3. QSpinBox
    // clamps a WorkYear outside 1990..2100 to the nearer end.
    cbMonth->setCurrentIndex(sys::today().month());
    seYear->setValue(WorkYear);
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    {
        // Kinds with code 0 or below are left out. Rows come in code order, so Ticked returns the
        // codes in ascending order.
        fb::Query q(tr, QStringLiteral("Select CODE, NAME from Vidna where code>0 order by CODE"));
        q.exec();
        while (q.next()) {
            const int r = lvKinds->rowCount();
            lvKinds->insertRow(r);
            auto* code = new QTableWidgetItem(q.value(0).toString());
            // The flags leave out ItemIsEditable, so the code can be ticked but not typed over.
            // The numeric code is kept in Qt::UserRole for Ticked.
            code->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            code->setCheckState(Qt::Unchecked);
            code->setData(Qt::UserRole, q.value(0).toInt());
            lvKinds->setItem(r, 0, code);
            lvKinds->setItem(r, 1, new QTableWidgetItem(q.value(1).toString().trimmed()));
        }
    }
    tr.commit();
    lvKinds->resizeColumnToContents(0);
    // The width is at least 460 px and the height is fixed at 420.
    resize(std::max(sizeHint().width(), 460), 420);
}

int TfrmInvProDlgF::month() const {
    return cbMonth->currentIndex();
}

// Returns the codes of the checked rows in table order, or an empty list when none is ticked.
// CheckInvProKinds then judges the empty list like any other.
std::vector<int> TfrmInvProDlgF::Ticked() const {
    std::vector<int> out;
    for (int r = 0; r < lvKinds->rowCount(); ++r)
        if (lvKinds->item(r, 0)->checkState() == Qt::Checked)
            out.push_back(lvKinds->item(r, 0)->data(Qt::UserRole).toInt());
    return out;
}

// Sets every row to the box's new state. The box's text then names what the next click will do.
void TfrmInvProDlgF::MarkAllClick(bool on) {
    for (int r = 0; r < lvKinds->rowCount(); ++r)
        lvKinds->item(r, 0)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    cb1->setText(on ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
}

void TfrmInvProDlgF::OkClick() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    // CheckInvProKinds weighs the ticked codes, the month, the year and the current user. Its
    // answer is a warning, a refusal without text, or an accepted choice.
    const invreg::TKindsChoice c =
        invreg::CheckInvProKinds(tr, Ticked(), month(), seYear->value(), CurUserId);
    tr.commit();
    // A warning keeps the dialog open, so the user can change the kinds or the month and press
    // "Добре" again.
    if (!c.warning.isEmpty()) {
        ShowWarning(c.warning);
        return;
    }
    if (!c.ok)
        return;
    // choice_ is set only here, so choice() read after acceptance holds the checked result.
    choice_ = c;
    accept();
}

void TfrmInvProDlgF::InfoClick() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    const QString text = rentinv::RentInvoiceInfoText(tr, month(), seYear->value());
    tr.commit();
    // An empty info text shows nothing at all.
    if (text.isEmpty())
        return;
    // Split on newlines, because the viewer takes a list of lines.
    QStringList lines = text.split(QLatin1Char('\n'));
    ShowTextViewer(lines, rentinv::kInfoCaption, true, false);
}

// ---------------------------------------------------------------- the register

namespace {

// The shared progress window over a print's rows: 0 to 100 by one, back to 0 after 99.
class Progress {
  public:
    // CreateFGauge makes the shared FGauge window, which the rest of this class then uses.
    Progress() {
        CreateFGauge();
        FGauge->Bar->setRange(0, 100);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
    }
    // Hiding the gauge in the destructor means it does not stay on screen when a print returns
    // early or throws.
    ~Progress() {
        if (FGauge)
            FGauge->hide();
    }
    // The bar does not measure the print. At 99 it starts again from 0, so 250 steps run it round
    // twice and leave it at 52.
    void step() {
        if (FGauge->Bar->value() >= 99)
            FGauge->Bar->setValue(0);
        FGauge->StepIt();
        // Lets the bar repaint while the print runs in the same thread.
        QApplication::processEvents();
    }
};

}  // namespace

TfrmInvProF::TfrmInvProF(const QString& kinds, const QString& description, int year, int month,
                         QWidget* parent)
    : QDialog(parent), description_(description) {
    // The register starts with no number filter. FilterClick and RemoveClick change only that part
    // of choice_.
    choice_.kinds = kinds;
    choice_.year = year;
    choice_.month = month;
    setWindowTitle(QStringLiteral("Месечни фактури по наемни отношения"));
    auto* top = new QVBoxLayout(this);

    N8 = new QAction(QStringLiteral("Печат на таблицата"), this);
    N2 = new QAction(QStringLiteral("Печат на фактури"), this);
    N3 = new QAction(QStringLiteral("Печат на пликове"), this);
    N4 = new QAction(QStringLiteral("Печат на разписки"), this);
    N6 = new QAction(QStringLiteral("Изход"), this);
    ToolButton11 = new QAction(QStringLiteral("Филтър"), this);
    auto* menu = new QMenuBar(this);
    QMenu* print = menu->addMenu(QStringLiteral("Печат"));
    print->addActions({N8, N2, N3, N4});
    menu->addAction(N6);
    top->setMenuBar(menu);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each toolbar button forwards to its menu action, so the menu and the toolbar share one slot
    // per command. The tooltip shows the menu's longer text.
    auto tool = [&](QAction* a, const QString& caption) {
        QAction* t = bar->addAction(caption);
        t->setToolTip(a->text());
        connect(t, &QAction::triggered, a, &QAction::trigger);
    };
    tool(N8, QStringLiteral("Печат табл."));
    tool(N2, QStringLiteral("Печат ф-ри"));
    tool(N3, QStringLiteral("Пликове"));
    tool(N4, QStringLiteral("Разписки"));
    bar->addSeparator();
    bar->addAction(ToolButton11);
    bar->addSeparator();
    tool(N6, QStringLiteral("Изход"));
    top->addWidget(bar);

    edDescription = new QLineEdit(this);
    SetReadOnlyLook(edDescription);
    top->addWidget(edDescription);

    DBGridEh1 = new grid::GridView(this);
    // "ID" is the key column, and RemoveClick reads the same field from list_.
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    MenuItem1 = new QAction(QStringLiteral("Премахни неплатена фактура "), this);
    DBGridEh1->addAction(MenuItem1);
    top->addWidget(DBGridEh1, 1);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    LMDShapeButton1 = new QToolButton(status);
    LMDShapeButton1->setText(QStringLiteral("Суми"));
    LMDShapeButton1->setToolTip(QStringLiteral("Показва или скрива реда с броя и сумите"));
    LMDShapeButton1->setCheckable(true);
    status->addWidget(LMDShapeButton1);
    top->addWidget(status);

    connect(N8, &QAction::triggered, this, &TfrmInvProF::TableClick);
    connect(N2, &QAction::triggered, this, &TfrmInvProF::InvoicesClick);
    connect(N3, &QAction::triggered, this, &TfrmInvProF::EnvelopesClick);
    connect(N4, &QAction::triggered, this, &TfrmInvProF::ReceiptsClick);
    connect(N6, &QAction::triggered, this, &QDialog::reject);
    connect(ToolButton11, &QAction::triggered, this, &TfrmInvProF::FilterClick);
    connect(MenuItem1, &QAction::triggered, this, &TfrmInvProF::RemoveClick);
    connect(LMDShapeButton1, &QToolButton::clicked, this, &TfrmInvProF::FooterClick);

    edDescription->setText(description_);
    LoadList();
    resize(1100, 600);
}

// Rebuilt on every LoadList, because the date column's footer shows the current row count; for
// example, it reads "37" under a list of 37 invoices.
void TfrmInvProF::SetColumns() {
    const QString money = QStringLiteral("#,##0.00");
    const QString date = QStringLiteral("dd.MM.yyyy");
    grid::GridColumn number{QStringLiteral("INVNUM"), QStringLiteral("Фактура N:")};
    // The footer reads "Брой" under the number column and the count under the date column, with
    // sums under the money columns.
    number.footerText = QStringLiteral("Брой");
    grid::GridColumn invDate{QStringLiteral("INVDATE"), QStringLiteral("От дата"), date};
    invDate.footerText = QString::number(list_.rows.size());
    auto sum = [&](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title), money};
        c.footerSum = true;
        c.width = 95;  // the footer's bold sum is wider than the rows
        return c;
    };
    DBGridEh1->setColumns({{QStringLiteral("NY"), QStringLiteral("Год.")},
                           {QStringLiteral("NM"), QStringLiteral("Месец")},
                           number,
                           invDate,
                           sum("AMAUNT_ITEMS", "Сума"),
                           {QStringLiteral("DDSRATE"), QStringLiteral("ДДС %"), money},
                           sum("AMOUNT_DDS_BASE", "Данъчна основа"),
                           sum("AMAUNT_DDS", "ДДС"),
                           sum("AMAUNT_TOTAL", "Всичко"),
                           {QStringLiteral("DNOM"), QStringLiteral("Дан.N:")},
                           {QStringLiteral("BULSTAT"), QStringLiteral("Булстат")},
                           {QStringLiteral("CUSTNAME"), QStringLiteral("Лице")},
                           {QStringLiteral("OSN"), QStringLiteral("Основание")},
                           {QStringLiteral("N_DOG"), QStringLiteral("Договор")},
                           {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), date}});
}

void TfrmInvProF::LoadList() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    tr.start();
    list_ = invreg::LoadInvProRegister(tr, choice_);
    tr.commit();
    // Called only after list_ has been replaced, since the footer count reads list_.
    SetColumns();
    DBGridEh1->rows().setRows(list_.fields, list_.rows);
    DBGridEh1->setFocus();
}

bool TfrmInvProF::FirstRow() {
    if (list_.rows.empty())
        return false;
    DBGridEh1->setCurrentRow(0);
    return true;
}

void TfrmInvProF::TableClick() {
    // Each print starts with the grid on its first row, while the print itself works from list_.
    FirstRow();
    invreg::PrintTable(list_, description_);
}

void TfrmInvProF::InvoicesClick() {
    FirstRow();
    // The template is checked before the gauge opens, so a missing file gives only a warning.
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("invoiceprn2.rtf"))) {
        ShowWarning(invreg::kNoInvoiceTemplate);
        return;
    }
    // The gauge lives until the print returns, and its destructor then hides it. Each printed item
    // steps it through the callback.
    Progress progress;
    invreg::PrintInvoices(list_, QString(), [&progress] { progress.step(); });
}

void TfrmInvProF::EnvelopesClick() {
    FirstRow();
    if (!rtf::TemplateFiller::templateExists(QStringLiteral("etiketinv.rtf"))) {
        ShowWarning(invreg::kNoEnvelopeTemplate);
        return;
    }
    Progress progress;
    invreg::PrintEnvelopes(list_, QString(), [&progress] { progress.step(); });
}

void TfrmInvProF::ReceiptsClick() {
    // Receipts go to a preview window and use neither a template check nor the gauge.
    const std::unique_ptr<report::PagePrintout> p = invreg::ReceiptsPrintout(list_);
    report::preview(*p, this);
}

void TfrmInvProF::FilterClick() {
    QString number;
    int year = 0;
    // An accepted dialog gives a year even when the number is empty, so it always sets a filter
    // for that year.
    modules::AskInvProFilter(number, year);
    // "Изход" drops a filter set before.
    if (year == 0)
        choice_.filter.reset();
    else
        choice_.filter = invreg::TNumberFilter{number, year};
    // The list is read again in either case, so leaving the filter dialog shows the full list.
    LoadList();
}

void TfrmInvProF::RemoveClick() {
    // A row outside list_, such as -1 when there is no current row, stops here before any value is
    // read.
    const int row = DBGridEh1->currentRow();
    if (row < 0 || row >= int(list_.rows.size()))
        return;
    const int id = list_.value(row, QStringLiteral("ID")).toInt();
    if (id == 0)
        return;
    const int isPaid = list_.value(row, QStringLiteral("ISPAID")).toInt();
    // RemovalRefusal weighs the user's delete right, ISPAID and CREATEBYHAND. A non-empty text is
    // the reason for refusing, and nothing is removed.
    const QString refusal = invreg::RemovalRefusal(EmplRights.CanDelete, isPaid,
                                                   list_.value(row, QStringLiteral("CREATEBYHAND")).toInt());
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmDlg(invreg::kConfirmRemoval))
        return;
    try {
        // A RuleError from the removal is shown as a warning. The list is then read again and the
        // filter is kept.
        invreg::RemoveInvPro(id, isPaid);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        LoadList();
        return;
    }
    // Shown afresh as on opening: the filter goes too.
    choice_.filter.reset();
    edDescription->setText(description_);
    LoadList();
}

void TfrmInvProF::FooterClick() {
    // The button is checkable, and its checked state is set from the footer after the toggle so
    // that the two agree.
    DBGridEh1->setFooterVisible(!DBGridEh1->footerVisible());
    LMDShapeButton1->setChecked(DBGridEh1->footerVisible());
}

// ---------------------------------------------------------------- the filter

TfrmInvProFltF::TfrmInvProFltF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър за фактури"));
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    edtInv = new QLineEdit(this);
    // At most ten characters, digits and spaces only. The validator rejects any other character as
    // it is typed.
    edtInv->setMaxLength(10);
    edtInv->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edtInv));
    seYear = new QSpinBox(this);
    seYear->setRange(2000, 3000);
    // A WorkYear outside 2000..3000 is pulled to the nearer end; for example, 1999 shows as 2000.
    seYear->setValue(std::clamp(WorkYear, 2000, 3000));
    form->addRow(QStringLiteral("Номер фактура"), edtInv);
    form->addRow(QStringLiteral("за година"), seYear);
    top->addLayout(form);
    const OkExitRow ok = MakeOkExitRow(this);
    BitBtn1 = ok.btnOk;
    BitBtn2 = ok.btnExit;
    top->addLayout(ok.row);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmInvProFltF::OkClick);
    edtInv->clear();
    edtInv->setFocus();
}

void TfrmInvProFltF::OkClick() {
    // Nothing is checked here, so an empty number is accepted along with the year.
    accept();
}
