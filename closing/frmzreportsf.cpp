/*
 * Lets the user pick one of three reports, a paper type and a print kind from radio groups whose
 * ids equal the button positions. On OK, MakePages reads the data in one snapshot, builds a dosrep
 * layout and splits it into pages by the paper's line count. The cell preview then shows those
 * pages within the report's preset print range. Only the documents report asks first for a period
 * through TfrmZrepDatesF, which accepts only two readable dates in order.
 */
#include "closing/frmzreportsf.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "closing/revenueops.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/cellreport.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/ledgerreports.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Button ids are the positions 0..n-1, and the first button is checked. checkedId therefore always
// names a button, and texts must not be empty.
QGroupBox* Choices(QWidget* parent, const QString& title, const QStringList& texts, QButtonGroup*& group) {
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    group = new QButtonGroup(parent);
    for (int i = 0; i < texts.size(); ++i) {
        auto* b = new QRadioButton(texts[i], box);
        group->addButton(b, i);
        layout->addWidget(b);
    }
    group->button(0)->setChecked(true);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- period

TfrmZrepDatesF::TfrmZrepDatesF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Хронологичен период за счетоводни операции"));
    // Both fields offer today's date in revops' day format.
    const QString today = revops::Day(sys::today());
    edFrom = LimitedEdit(this, 10, "edFrom");
    edTo = LimitedEdit(this, 10, "edTo");
    edFrom->setText(today);
    edTo->setText(today);
    // A date typed over the offered one replaces it.
    edFrom->selectAll();
    // The sample only sets the width of the 10-character field.
    WideEnoughFor(edFrom, QStringLiteral("00.00.00000"));
    WideEnoughFor(edTo, QStringLiteral("00.00.00000"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("От дата"), edFrom);
    form->addRow(QStringLiteral("До дата"), edTo);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    connect(btnOk, &QPushButton::clicked, this, &TfrmZrepDatesF::OkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Желая документите да включват счетоводния период:"), this));
    layout->addLayout(form);
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
}

void TfrmZrepDatesF::OkClick() {
    // Both texts are trimmed before parsing. An unreadable date, or a start later than the end,
    // brings a warning and keeps the dialog open.
    const std::optional<QDate> f = ledger::ParseDayText(edFrom->text().trimmed());
    const std::optional<QDate> t = ledger::ParseDayText(edTo->text().trimmed());
    if (!f || !t || *f > *t) {
        ShowWarning(ledger::kBadPeriodText);
        return;
    }
    // from and to are set only on acceptance. After a cancel, from stays an invalid QDate.
    from = *f;
    to = *t;
    accept();
}

std::optional<OperationsPeriod> AskOperationsPeriod() {
    TfrmZrepDatesF dlg;
    // A cancelled dialog or an invalid start both give no period.
    if (ui::execDialog(dlg) != QDialog::Accepted || !dlg.from.isValid())
        return std::nullopt;
    // The filter text describes the chosen period for the report heading.
    return OperationsPeriod{dlg.from, dlg.to, dosrep::DocumentsFilterText(dlg.from, dlg.to)};
}

// ---------------------------------------------------------------- the reports

TfrmZreportsF::TfrmZreportsF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Отчети - ДОС"));
    QGroupBox* report = Choices(
        this, QStringLiteral("Избор на справка"),
        {QStringLiteral("Справка - Състояние на счетоводни сметки"),
         QStringLiteral("Справка - Разпределение на БИН"), QStringLiteral("Справка - Счетоводни операции")},
        rgReport);
    QGroupBox* paper =
        Choices(this, QStringLiteral("Тип Хартия"),
                {QStringLiteral("Folio"), QStringLiteral("Sheet"), QStringLiteral("Continuous")}, rgPaper);
    QGroupBox* kind = Choices(this, QStringLiteral("Вид печат"),
                              {QStringLiteral("Нормален"), QStringLiteral("Кондензиран")}, rgKind);
    auto* choices = new QHBoxLayout;
    choices->addWidget(paper);
    choices->addWidget(kind);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    connect(btnOk, &QPushButton::clicked, this, &TfrmZreportsF::OkClick);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report);
    layout->addLayout(choices);
    layout->addLayout(ok.row);
    InstallEnterAsTab(this);
}

// Id 1 is "Кондензиран" in the print-kind group.
bool TfrmZreportsF::Condensed() const {
    return rgKind->checkedId() == 1;
}

std::optional<std::vector<QStringList>> TfrmZreportsF::MakePages() {
    const int report = rgReport->checkedId();
    std::optional<OperationsPeriod> period;
    // Only the documents report needs a period. Cancelling it gives no pages, so OkClick shows
    // nothing.
    if (report == dosrep::Documents) {
        period = AskOperationsPeriod();
        if (!period)
            return std::nullopt;
    }
    // The paper id, which is the button position, selects how many lines fit on a page.
    const int pageLines = cellrep::PaperPageLines(rgPaper->checkedId());
    // One snapshot, so that the sums agree with the rows while desks post.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    // The guard commits only at guard.commit, after all the reads for the chosen layout are done.
    fb::TransactionGuard guard(tr);
    cellrep::Layout layout;
    switch (report) {
        case dosrep::AccountsState:
            layout = dosrep::AccountsLayout(InstitutionHeader, dosrep::ReadAccounts(tr), pageLines);
            break;
        case dosrep::BinDistribution:
            layout = dosrep::BinLayout(InstitutionHeader, dosrep::ReadBinDistribution(tr), pageLines);
            break;
        // The documents report, the only case in which the period was asked for and filled.
        default:
            layout = dosrep::DocumentsLayout(InstitutionHeader, period->filterText,
                                             dosrep::ReadDocuments(tr, period->from, period->to), pageLines);
            break;
    }
    guard.commit();
    return cellrep::Pages(layout);
}

void TfrmZreportsF::OkClick() {
    const std::optional<std::vector<QStringList>> pages = MakePages();
    if (!pages)
        return;
    const auto range = dosrep::PresetPrintRange(static_cast<dosrep::Report>(rgReport->checkedId()));
    // A preset end of 0 or less means the last page. For example, with 12 pages and a preset of
    // (1, 0), the range is pages 1..12.
    const int to = range.second > 0 ? range.second : static_cast<int>(pages->size());
    // The preview is titled with the chosen report's button text and uses the condensed setting.
    cellrep::ShowCellPreview(*pages, rgReport->checkedButton()->text(), Condensed(), range.first, to);
}

void ShowTextPrinterReports() {
    TfrmZreportsF dlg;
    ui::execDialog(dlg);
}
