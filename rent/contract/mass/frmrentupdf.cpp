/*
 * Builds one dialog in two modes: the rent form changes rents by a percentage from a date, with an
 * optional plan update, a test run and a print, and the plan form changes only the plans between
 * two dates. The constructor lists the kinds from VidNa, all ticked, and collect turns the widgets
 * into a MassChangeRequest or shows the refusal of CheckMassRequest. "Добре" runs MassChange under
 * the window's token through ledger::RunPress, and a run whose commit answer was lost is settled
 * by RunLost. The rows of the last run or test, with their request in last_, feed both the grid
 * and the RTF print.
 */
#include "rent/contract/mass/frmrentupdf.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/postingrun.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/finplancalc.h"

namespace {

// The one date format of the edits, the grid and the print, so a date typed as 05.03.2024 reads
// back the same way.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Text that IsDateText rejects gives a null QDate, which CheckMassRequest then refuses as an
// invalid date, so a bad date never reaches a query.
QDate dateFrom(const QLineEdit* edit) {
    const QString text = edit->text().trimmed();
    return IsDateText(text) ? QDate::fromString(text, kDateFormat) : QDate();
}

QString percentText(double p) {
    return FormatSum(p);
}

}  // namespace

TfrmRentUpdF::TfrmRentUpdF(bool planForm, QWidget* parent) : QDialog(parent), planForm_(planForm) {
    setWindowTitle(planForm ? QStringLiteral("Актуализация на финансови планове по договори в масов режим")
                            : QStringLiteral("Актуализация на наемна цена по договори в масов режим"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    if (planForm) {
        auto* notice = new QLabel(QStringLiteral(
            "           ВНИМАНИЕ! Чрез тази процедура се актуализират финансови планове по избрани договори "
            "без "
            "да се променят наемните цени по договорите. Това действие може да доведе до различия в изчислен "
            "финансов план според наемната цена и актуализирания такъв в резултат от тази процедура! "
            "Препоръчително е да използвате актуализация на наемните цени в масов режим с автоматична "
            "промяна "
            "на финансови планове!"));
        notice->setWordWrap(true);
        layout->addWidget(notice);
    }
    auto* form = new QFormLayout;
    // Both forms start from today; the plan form's end date defaults to 30 days later.
    const QDate today = sys::today();
    dUpdate = new QLineEdit(today.toString(kDateFormat), this);
    dUpdate->setObjectName(QStringLiteral("dUpdate"));
    form->addRow(QStringLiteral("От дата"), dUpdate);
    if (planForm) {
        dToDate = new QLineEdit(today.addDays(30).toString(kDateFormat), this);
        dToDate->setObjectName(QStringLiteral("dToDate"));
        form->addRow(QStringLiteral("До дата"), dToDate);
    }
    NewPr = new QDoubleSpinBox(this);
    NewPr->setObjectName(QStringLiteral("NewPr"));
    // The spin box keeps two decimals, and collect rounds to two again; a zero percentage is
    // refused later by CheckMassRequest.
    NewPr->setRange(-1000, 1000);
    NewPr->setDecimals(2);
    NewPr->setSuffix(QStringLiteral(" %"));
    form->addRow(QStringLiteral("Изменение в % "), NewPr);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The order matters: index 0 is DirectionWord(true), the raise, and collect reads raise as
    // currentIndex() == 0.
    ComboBox1->addItems({DirectionWord(true), DirectionWord(false)});
    form->addRow(QStringLiteral("Наемната цена се:"), ComboBox1);
    layout->addLayout(form);

    layout->addWidget(new QLabel(QStringLiteral("Изменението е по договори"), this));
    lv = new QTreeWidget(this);
    lv->setObjectName(QStringLiteral("lv"));
    lv->setRootIsDecorated(false);
    lv->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид договори за актуализация")});
    {
        // The kinds come from the shared read transaction. Each row keeps its code in
        // Qt::UserRole, 0 when the code is null, and that stored code is what collect sends as
        // request.kinds.
        fb::Transaction& tr = Datam->trRead;
        tr.ensureStarted();
        fb::Query q(tr, QStringLiteral("Select * from VidNa where code>0 Order by code;"));
        q.exec();
        while (q.next()) {
            const fb::Value code = q.value(QStringLiteral("CODE"));
            auto* item = new QTreeWidgetItem(lv);
            item->setText(0, code.isNull() ? QStringLiteral("?") : QString::number(code.toInt()));
            item->setData(0, Qt::UserRole, code.isNull() ? 0 : code.toInt());
            item->setText(1, q.value(QStringLiteral("NAME")).toString().trimmed());
            item->setCheckState(0, Qt::Checked);
        }
    }
    lv->resizeColumnToContents(0);
    layout->addWidget(lv);

    // These widgets exist only in the rent form and stay null in the plan form, which is why
    // collect tests cb1 and MassChange tests grid.
    if (!planForm) {
        cb1 =
            new QCheckBox(QStringLiteral("Желая автоматично да се актуализират и финансовите планове"), this);
        cb1->setObjectName(QStringLiteral("cb1"));
        layout->addWidget(cb1);
        layout->addWidget(new QLabel(QStringLiteral("Резултат"), this));
        // The nine columns follow the order of the cells that showRows builds for each row.
        grid = new QTableWidget(0, 9, this);
        grid->setObjectName(QStringLiteral("grid"));
        grid->setHorizontalHeaderLabels(
            {QStringLiteral("Дог.N:"), QStringLiteral("От дата"), QStringLiteral("Стара наемна цена"),
             QStringLiteral("[+/-]"), QStringLiteral("%"), QStringLiteral("Нова наемна цена"),
             QStringLiteral("Наемател"), QStringLiteral("Дан.N:/Егн"), QStringLiteral("Булстат")});
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
        layout->addWidget(grid, 1);
    }
    progress = new QProgressBar(this);
    progress->setValue(0);
    layout->addWidget(progress);

    OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    connect(btnOk, &QPushButton::clicked, this, &TfrmRentUpdF::BitBtn2Click);
    if (!planForm) {
        btnTest = new QPushButton(QStringLiteral("Само тест"), this);
        btnPrint = new QPushButton(QStringLiteral("Печат"), this);
        // Both are inserted at position 0, so the row reads test, print and then the row's own
        // buttons.
        ok.row->insertWidget(0, btnPrint);
        ok.row->insertWidget(0, btnTest);
        connect(btnTest, &QPushButton::clicked, this, &TfrmRentUpdF::BitBtn3Click);
        connect(btnPrint, &QPushButton::clicked, this, &TfrmRentUpdF::BitBtn4Click);
    }
    layout->addLayout(ok.row);
    resize(planForm ? 640 : 900, planForm ? 520 : 640);
}

bool TfrmRentUpdF::collect(MassChangeRequest& request) {
    // The request is reset first, so nothing from an earlier press survives into it.
    request = MassChangeRequest{};
    for (int i = 0; i < lv->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lv->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            request.kinds << item->data(0, Qt::UserRole).toInt();
    }
    // The spin box value is rounded to two decimals before the check and before it is used in the
    // SQL computations.
    request.percent = Round2(NewPr->value());
    request.raise = ComboBox1->currentIndex() == 0;
    request.from = dateFrom(dUpdate);
    // Only the plan form has an end date; in the rent form request.to stays as default and is not
    // checked.
    if (dToDate)
        request.to = dateFrom(dToDate);
    // withPlans is false whenever the checkbox is absent, that is in the plan form.
    request.withPlans = cb1 && cb1->isChecked();
    const QString refusal = CheckMassRequest(request, planForm_, sys::today(), WorkYear);
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return false;
    }
    return true;
}

// The names are read from the current ticks when the print is made, and become part of the filter
// line of the report.
QStringList TfrmRentUpdF::tickedKindNames() const {
    QStringList names;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
        if (lv->topLevelItem(i)->checkState(0) == Qt::Checked)
            names << lv->topLevelItem(i)->text(1);
    return names;
}

void TfrmRentUpdF::step(int done) {
    progress->setValue(done);
    // The bar repaints during a long run while clicks and keys are held back, so no button can be
    // pressed in the middle of it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TfrmRentUpdF::showRows() {
    grid->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) {
        const RentChangeRow& row = rows_[r];
        // The cell order must match the header labels set in the constructor.
        const QStringList cells = {row.nDog.trimmed(),
                                   row.datePr.toString(kDateFormat),
                                   FormatSum(row.rent),
                                   QString(row.sign),
                                   percentText(row.percent) + QStringLiteral(" %"),
                                   FormatSum(row.rentNew),
                                   row.name,
                                   row.egn,
                                   row.bulstat};
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Amounts and the percentage line up on their decimals; the sign sits centred.
            if (c == 2 || c == 4 || c == 5)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            else if (c == 3)
                item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(r, c, item);
        }
    }
}

void TfrmRentUpdF::done(int result) {
    // Returning without calling QDialog::done keeps the window open on every way of closing it,
    // Esc included, until the token's run is settled.
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    QDialog::done(result);
}

void TfrmRentUpdF::BitBtn2Click() {
    // A read before the run that meets a server gone knows whether an earlier run under the same
    // request may have been written.
    ledger::RunPress(token_.value(), [this] { MassChange(); });
}

namespace {

// After a run whose answer did not come back: false when it was written all the same; otherwise
// the user is told what is known and the run is over.
bool RunLost(const std::exception& e, const QString& token) {
    // Only an fb::Error that reports a lost connection is looked up through ResolveLostPosting;
    // any other exception is counted as not written.
    const auto* failure = dynamic_cast<const fb::Error*>(&e);
    const ledger::PostingOutcome outcome = failure && failure->isConnectionLost()
                                               ? ledger::ResolveLostPosting(token, nullptr)
                                               : ledger::PostingOutcome::NotWritten;
    if (outcome == ledger::PostingOutcome::Unknown) {
        ShowError(ledger::kOutcomeUnknownText);
        return true;
    }
    if (outcome == ledger::PostingOutcome::NotWritten) {
        // The run was rolled back whole: nothing of it stays.
        ShowError(QStringLiteral("Грешка при запис на данни! актуализациите са отхвърлени!"));
        return true;
    }
    // Written after all: the caller goes on as after a successful run.
    return false;
}

}  // namespace

void TfrmRentUpdF::MassChange() {
    // The previous result is cleared before anything else, so a refused or failed press leaves no
    // stale rows to show or print.
    rows_.clear();
    hasResult_ = false;
    if (grid)
        grid->setRowCount(0);
    MassChangeRequest request;
    if (!collect(request))
        return;
    // The token is taken only once collect has accepted the request; the write claims it through
    // ClaimRunToken, so a press repeated after a lost answer does not apply the change twice.
    request.token = token_.take();
    const QString date = request.from.toString(kDateFormat);
    const QString word = DirectionWord(request.raise).toLower();
    if (planForm_) {
        // The count serves both as the empty check and as the progress maximum.
        const int count = CountPlanChangeContracts(Datam->trRead, request);
        if (count == 0) {
            ShowWarning(NoMassContractsText());
            return;
        }
        if (!ConfirmYesNo(
                QStringLiteral("Потвърдете актуализацията на финансови планове\nПо избраните договори за "
                               "наем от дата: %1г. до дата: %2 месечният наем се %3 с %4 %")
                    .arg(date, request.to.toString(kDateFormat), word, percentText(request.percent))))
            return;
        progress->setMaximum(count);
        // Here only fb::Error is caught: other errors, and errors that are not a lost connection,
        // are rethrown unchanged.
        try {
            ApplyPlanChange(Datam->trWrite, request, WorkYear, [this](int done) { step(done); });
        } catch (const fb::Error& e) {
            // The answer of the commit lost: the run may have been written all the same.
            if (!e.isConnectionLost())
                throw;
            if (RunLost(e, request.token))
                return;
        }
        // The token is reset only when the run is known to be written, so the next press carries a
        // new identity.
        token_.reset();
        progress->setValue(count);
        ShowInfo(QStringLiteral("Актуализацията е извършена"));
        return;
    }
    // The preview on the read transaction gives the empty check, the confirmation and the progress
    // maximum; the write reads the contracts again, so its count can differ.
    const std::vector<RentChangeRow> preview = PreviewRentChange(Datam->trRead, request);
    if (preview.empty()) {
        ShowWarning(NoMassContractsText());
        return;
    }
    if (!ConfirmYesNo(
            QStringLiteral("Потвърдете актуализацията \nПо избраните договори за наем от дата: %1г. "
                           "месечният наем се %2 с %3 %")
                .arg(date, word, percentText(request.percent))))
        return;
    progress->setMaximum(int(preview.size()));
    try {
        rows_ = ApplyRentChange(Datam->trWrite, request, WorkYear, [this](int done) { step(done); });
    } catch (const std::exception& e) {
        // The answer of the commit lost: the run may have been written all the same.
        if (RunLost(e, request.token))
            return;
    }
    token_.reset();
    // reportStep reports only every 25th contract, so the bar is set to its end explicitly.
    progress->setValue(progress->maximum());
    // last_ keeps the request of this result for the print's filter line.
    last_ = request;
    hasResult_ = true;
    showRows();
    ShowInfo(QStringLiteral("Актуализацията е извършена"));
}

void TfrmRentUpdF::BitBtn3Click() {
    rows_.clear();
    hasResult_ = false;
    // grid is never null here: this handler is connected only in the rent form.
    grid->setRowCount(0);
    MassChangeRequest request;
    if (!collect(request))
        return;
    // A test run writes nothing, plans included.
    request.withPlans = false;
    const std::vector<RentChangeRow> preview = PreviewRentChange(Datam->trRead, request);
    if (preview.empty()) {
        ShowWarning(NoMassContractsText());
        return;
    }
    if (!ConfirmYesNo(
            QStringLiteral("Потвърдете тест на актуализацията \nПо избраните договори за наем от дата: "
                           "%1г.  мес. наем се %2 с %3 %")
                .arg(request.from.toString(kDateFormat), DirectionWord(request.raise).toLower(),
                     percentText(request.percent))))
        return;
    // The preview rows become the result, so a test can be printed like a real run.
    rows_ = preview;
    last_ = request;
    hasResult_ = true;
    showRows();
}

void TfrmRentUpdF::BitBtn4Click() {
    // Without a run or a test since the last press there is nothing to print.
    if (!hasResult_)
        return;
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("cOwner=") + InstitutionHeader);
    f.addValue(QStringLiteral("cFilter=") + MassFilterText(last_, tickedKindNames()));
    f.addValue(QStringLiteral("cToday=") + sys::now().toString(QStringLiteral("dd.MM.yyyy hh:mm")));
    std::vector<QVariantList> data;
    for (const RentChangeRow& r : rows_)
        data.push_back({r.nDog.trimmed(), r.dateOk, r.rent, QString(r.sign), r.percent, r.rentNew, r.name,
                        r.egn, r.bulstat, r.dogRentId, r.datePr, r.modifyLevel});
    rtf::DataSet& set = f.dataSet(QStringLiteral("Rows"));
    set.setRows({QStringLiteral("N_Dog"), QStringLiteral("Date_ok"), QStringLiteral("Rent"),
                 QStringLiteral("Sign"), QStringLiteral("Pr"), QStringLiteral("RentNew"),
                 QStringLiteral("Name"), QStringLiteral("Egn"), QStringLiteral("Bulstat"),
                 QStringLiteral("DogRent_Id"), QStringLiteral("Date_Pr"), QStringLiteral("ModifyLevel")},
                std::move(data));
    set.setFormat(QStringLiteral("Rent"), QStringLiteral("##0.00"));
    set.setFormat(QStringLiteral("RentNew"), QStringLiteral("##0.00"));
    set.setFormat(QStringLiteral("Pr"), QStringLiteral("##0.00 %"));
    set.setFormat(QStringLiteral("Date_ok"), kDateFormat);
    set.setFormat(QStringLiteral("Date_Pr"), kDateFormat);
    // fillAndOpen returns false when the template cannot be filled, and the user is told that
    // RentUpd.Rtf is missing.
    if (!f.fillAndOpen(QStringLiteral("RentUpd.Rtf")))
        ShowWarning(QStringLiteral("Липсва RentUpd.Rtf! Не мога да изготвя справка"));
}

void ShowRentPriceUpdate() {
    TfrmRentUpdF dlg(false);
    ui::execDialog(dlg);
}

void ShowFinPlanUpdate() {
    TfrmRentUpdF dlg(true);
    ui::execDialog(dlg);
}

void ShowFinPlansRecalc() {
    // The year check runs before the wait window appears; RecalcFinPlans would otherwise refuse
    // the same case by throwing RuleError.
    const QString yearWarning = PlanSaveYearWarning(sys::today(), WorkYear);
    if (!yearWarning.isEmpty()) {
        ShowWarning(yearWarning);
        return;
    }
    ShowWaitAnimation();
    try {
        RecalcFinPlans(Datam->trWrite, sys::today(), WorkYear);
    } catch (...) {
        // The wait window must not stay over the error box.
        HideWaitAnimation();
        throw;
    }
    HideWaitAnimation();
    ShowInfo(QStringLiteral("Преизчисляването на финансови планове завърши"));
}
