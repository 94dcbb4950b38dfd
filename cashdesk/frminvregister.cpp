/*
 * Builds the invoice register: a period dialog turns its choices into a report query, and a modal
 * window lists the matching invoices. In that window the user can inspect, search, remove and
 * print them. The period dialog's Filter feeds invreg::BuildRegisterQuery; a rule error comes back
 * as a warning, while a built query opens the window over the still-open period dialog. The window
 * keeps one read-committed transaction, tr_, for its loads and commits it after each one. On every
 * change of the current row it refreshes the info labels and reloads the lower grid with the
 * postings of the current row's ORDER_ID. Printing from the register goes through TQinvoiceInvF,
 * which reads the invoice's order and state in short transactions of its own.
 */
#include "cashdesk/frminvregister.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "cashdesk/fiscal.h"
#include "cashdesk/fiscalreceipt.h"
#include "cashdesk/printdata.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmoperlists.h"
#include "ledger/rtflist.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/report/report.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/ui/uiservice.h"

namespace {

// A box used only while its check box is ticked, and then without a choice.
void setBoxUsable(QComboBox* box, bool on) {
    box->setEnabled(on);
    // The choice is cleared both when the box is enabled and when it is disabled. A freshly ticked
    // box therefore has no selection until the user picks one.
    box->setCurrentIndex(-1);
}

bool fp550Enabled() {
    const CashDeviceSettings& s = Datam->settings.cash;
    // The model name is trimmed, so " FP550 " passes, while "fp550" does not. The device must also
    // be enabled with exactly 1.
    return s.cashDeviceEnabled == 1 && s.cashModel.trimmed() == QStringLiteral("FP550");
}

}  // namespace

// ---------------------------------------------------------------- period dialog

TfrmInvPeriodF::TfrmInvPeriodF(QWidget* parent)
    : QDialog(parent),
      period(std::make_unique<TPeriodFields>(this)),
      tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Избор на период "));
    chkKind = new QCheckBox(QStringLiteral("Вид документ"), this);
    chkKind->setObjectName(QStringLiteral("chkKind"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    chkPayment = new QCheckBox(QStringLiteral("Начин на плащане"), this);
    chkPayment->setObjectName(QStringLiteral("chkPayment"));
    cbPayment = new QComboBox(this);
    cbPayment->setObjectName(QStringLiteral("cbPayment"));
    // The payment choices are fixed items, so Filter reports the payment as an index, not a code.
    cbPayment->addItems(invreg::kPaymentChoices);
    QFont bold = cbPayment->font();
    bold.setBold(true);
    cbPayment->setFont(bold);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("От месец"), this), 0, 0);
    g->addWidget(period->cbStartMonth, 0, 1);
    g->addWidget(period->seStartYear, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("До месец"), this), 1, 0);
    g->addWidget(period->cbEndMonth, 1, 1);
    g->addWidget(period->seEndYear, 1, 2);
    g->addWidget(chkKind, 2, 0, 1, 3);
    g->addWidget(cbKind, 3, 0, 1, 3);
    g->addWidget(chkPayment, 4, 0, 1, 3);
    g->addWidget(cbPayment, 5, 0, 1, 3);
    g->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons.row);
    // InstallEnterAsTab is applied to the whole dialog.
    InstallEnterAsTab(this);

    // Only kinds with ID above 19 are offered, ordered by ID. The box shows NAME and keeps ID as
    // its code.
    FillComboFromQuery(cbKind, tr_,
                       QStringLiteral("select ID, NAME, DANCODE from Viddoc where ID > 19 order by ID"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"));
    // The transaction is committed right after the fill, so the open dialog holds no open read
    // transaction.
    tr_.commitIfActive();
    connect(chkKind, &QCheckBox::toggled, this, [this](bool on) { SetByKind(on); });
    connect(chkPayment, &QCheckBox::toggled, this, [this](bool on) { SetByPayment(on); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    // Both boxes start disabled and empty; the toggled signals only fire on later changes.
    SetByKind(false);
    SetByPayment(false);
    period->Reset();
    resize(460, sizeHint().height());
}

TfrmInvPeriodF::~TfrmInvPeriodF() = default;

void TfrmInvPeriodF::SetByKind(bool on) {
    setBoxUsable(cbKind, on);
}

void TfrmInvPeriodF::SetByPayment(bool on) {
    setBoxUsable(cbPayment, on);
}

invreg::PeriodFilter TfrmInvPeriodF::Filter() const {
    invreg::PeriodFilter f;
    const ledger::PeriodChoice c = period->Choice();
    f.startMonth = c.startMonth;
    f.startYear = c.startYear;
    f.endMonth = c.endMonth;
    f.endYear = c.endYear;
    f.byKind = chkKind->isChecked();
    // With no kind chosen, the code is null and kindId keeps its default. kindName still takes the
    // current text, which is empty when no item is selected.
    const QVariant kind = ComboCode(cbKind);
    if (!kind.isNull())
        f.kindId = kind.toInt();
    f.kindName = cbKind->currentText();
    f.byPayment = chkPayment->isChecked();
    // With the payment box unticked or nothing picked this is -1, since setBoxUsable cleared the
    // index.
    f.paymentIndex = cbPayment->currentIndex();
    return f;
}

void TfrmInvPeriodF::OkClick() {
    std::optional<ledger::ReportQuery> q;
    try {
        // BuildRegisterQuery can reject the filter with a RuleError, whose message becomes a
        // warning. It can also return no query, and then nothing opens.
        q = invreg::BuildRegisterQuery(Filter());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    // The period dialog is neither accepted nor closed. The register opens modally over it, and
    // the user returns to it to choose another period.
    if (q)
        OpenInvoiceRegister(*q);
}

// ---------------------------------------------------------------- register window

TfrmInvoicesF::TfrmInvoicesF(const ledger::ReportQuery& query, QWidget* parent)
    : QDialog(parent), query_(query), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Регистър фактури"));
    resize(1100, 660);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit});
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridInvoices"));
    const QIcon valid = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon annulled = style()->standardIcon(QStyle::SP_DialogCancelButton);
    grid::GridColumn state{QStringLiteral("ISVALID"), QStringLiteral("V"), {}, 24};
    // A value of 0 shows the annulled icon and anything else the valid one. A null converts to 0
    // through toInt, so it shows as annulled here.
    state.icon = [valid, annulled](const QVariant& v) { return v.toInt() == 0 ? annulled : valid; };
    state.iconText = [](const QVariant& v) {
        return v.toInt() == 0 ? QStringLiteral("Не") : QStringLiteral("Да");
    };
    grid::GridColumn kind{QStringLiteral("VIDNAME"), QStringLiteral("Вид"), {}, 200};
    kind.footerText = QStringLiteral("Общо:");
    grid::GridColumn paid{QStringLiteral("ISPAID"), QStringLiteral("Платена")};
    // Only 1 reads "Да"; every other value, null included, reads "Не".
    paid.text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("Да") : QStringLiteral("Не");
    };
    const QString money = QStringLiteral("##0.00");
    grid->setColumns({
        state,
        {QStringLiteral("INVNUM"), QStringLiteral("N:Фактура")},
        {QStringLiteral("INVDATE"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
        kind,
        {QStringLiteral("AMOUNT_ITEMS"), QStringLiteral("Сума в лв."), money, 0, {}, {}, true},
        {QStringLiteral("AMOUNT_DDS_BASE"), QStringLiteral("Данъчна основа"), money},
        {QStringLiteral("AMOUNT_DDS"), QStringLiteral("Нач. ДДС"), money, 0, {}, {}, true},
        {QStringLiteral("AMOUNT_TOTAL"), QStringLiteral("Общо лева"), money, 0, {}, {}, true},
        {QStringLiteral("OSN"), QStringLiteral("Основание"), {}, 220},
        {QStringLiteral("REGNUM"), QStringLiteral("Документ")},
        {QStringLiteral("SUPPNAME"), QStringLiteral("Издадена на"), {}, 200},
        {QStringLiteral("DNOM"), QStringLiteral("Дан.N:/Егн")},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат")},
        paid,
    });
    // Rows are keyed by ID, the same field RemoveClick and the printouts read.
    grid->rows().setKeyField(QStringLiteral("ID"));
    grid->setDichromatic(HasDichromatic);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setMultiSelect(true);
    grid->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Фактури"), QStringLiteral("Филтър: ") + query.caption});
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);

    actLines = new QAction(QStringLiteral("Покажи ми елементите на фактурите"), this);
    actLines->setCheckable(true);
    actRemove = new QAction(QStringLiteral("Премахни фактурата от регистъра"), this);
    actPrintInvoice = new QAction(QStringLiteral("Печат на фактура"), this);
    actFiscal = new QAction(QStringLiteral("Печат на фискален бон"), this);
    auto* options = new QMenu(this);
    options->addAction(actLines);
    for (grid::Command c : {grid::Copy, grid::SelectAll, grid::SaveAs, grid::Print})
        options->addAction(grid->action(c));
    options->addSeparator();
    for (QAction* a : {actRemove, actPrintInvoice, actFiscal}) options->addAction(a);
    // The lines toggle is placed before Copy, so it heads the grid's own actions.
    grid->insertAction(grid->action(grid::Copy), actLines);
    grid->addAction(actRemove);
    grid->addAction(actPrintInvoice);
    grid->addAction(actFiscal);
    auto* btnOptions = new QToolButton(this);
    btnOptions->setText(QStringLiteral("Опции"));
    btnOptions->setMenu(options);
    btnOptions->setPopupMode(QToolButton::InstantPopup);
    tools.bar->addWidget(btnOptions);
    actFind = tools.bar->addAction(QStringLiteral("Търси"));
    actFindPerson = tools.bar->addAction(QStringLiteral("Търси..."));
    actFindPerson->setIconText(actFindPerson->text());  // a tool button drops the dots otherwise
    actRtf = tools.bar->addAction(QStringLiteral("Печат"));
    tools.bar->addAction(grid->action(grid::Sum));

    gridLines = new grid::GridView(this);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setColumns({
        {QStringLiteral("DTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("DTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("KTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("KTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("NVALUE"), QStringLiteral("Сума в лв."), money},
        {QStringLiteral("OSN"), QStringLiteral("Счетоводен текст"), {}, 240},
        {QStringLiteral("DATE_D"), QStringLiteral("Дата на док."), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("DATE_R"), QStringLiteral("Рег.дата"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("NM"), QStringLiteral("Месец")},
        {QStringLiteral("NY"), QStringLiteral("Година")},
    });
    // The postings grid starts hidden, but showCurrent loads it on every row change, hidden or
    // not.
    gridLines->setVisible(false);

    lblCaption = new QLabel(query.caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setWordWrap(true);
    lblCaption->setContentsMargins(6, 4, 6, 4);
    lblState = new QLabel(this);
    lblState->setObjectName(QStringLiteral("lblState"));
    QPalette red = lblState->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblState->setPalette(red);
    QFont bold = lblState->font();
    bold.setBold(true);
    lblState->setFont(bold);
    lblOsn = new QLabel(this);
    lblPayer = new QLabel(this);
    lblDnom = new QLabel(this);
    lblBulstat = new QLabel(this);
    auto* info = new QGridLayout;
    SetPanelMargins(info);
    info->addWidget(new QLabel(QStringLiteral("Основание"), this), 0, 0);
    info->addWidget(lblOsn, 0, 1, 1, 5);
    info->addWidget(new QLabel(QStringLiteral("Платец:"), this), 1, 0);
    info->addWidget(lblPayer, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Дан.N:/Егн:"), this), 1, 2);
    info->addWidget(lblDnom, 1, 3);
    info->addWidget(new QLabel(QStringLiteral("Булстат:"), this), 1, 4);
    info->addWidget(lblBulstat, 1, 5);
    info->addWidget(lblState, 0, 6, 2, 1, Qt::AlignCenter);
    info->setHorizontalSpacing(8);
    info->setColumnStretch(1, 2);
    info->setColumnStretch(3, 1);
    info->setColumnStretch(5, 1);
    info->setColumnMinimumWidth(6, 120);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lblCaption);
    layout->addWidget(grid, 3);
    layout->addLayout(info);
    layout->addWidget(gridLines, 2);

    connect(actLines, &QAction::toggled, this, [this](bool on) { SetShowLines(on); });
    connect(actRemove, &QAction::triggered, this, [this] { RemoveClick(); });
    connect(actPrintInvoice, &QAction::triggered, this, [this] { PrintInvoiceClick(); });
    connect(actFiscal, &QAction::triggered, this, [this] { FiscalReceiptClick(); });
    connect(actFind, &QAction::triggered, this, [this] { FindNumberClick(); });
    connect(actFindPerson, &QAction::triggered, this, [this] { FindPersonClick(); });
    connect(actRtf, &QAction::triggered, this, [this] { RtfListClick(); });
    // Each change of the current row refreshes the labels and reloads the postings grid.
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { showCurrent(); });

    // The FP550 is reached directly; a link that does not open leaves the window without it.
    if (fp550Enabled()) {
        fiscal_ = std::make_unique<FiscalDevice>();
        // Any link error text counts as a failed link. The device is then dropped, and
        // FiscalReceiptClick prints nothing for an FP550.
        if (!fiscal_->linkErrorText().isEmpty()) {
            ShowWarning(fiscal_->linkErrorText());
            fiscal_.reset();
        }
    }
    Reload();
    grid->setFocus();
}

TfrmInvoicesF::~TfrmInvoicesF() = default;

void TfrmInvoicesF::Reload() {
    // Committing before the load gives it a fresh read-committed view, and committing after it
    // leaves no transaction open between actions.
    tr_.commitIfActive();
    ledger::LoadReportQuery(tr_, query_, grid->rows());
    tr_.commitIfActive();
    // The first row is selected only when the grid has rows and none is current yet. An earlier
    // current row is kept.
    if (grid->rows().rowCount() > 0 && grid->currentRow() < 0)
        grid->setCurrentRow(0);
    // This is called even on an empty result, so the labels and postings are cleared.
    showCurrent();
}

void TfrmInvoicesF::SetShowLines(bool on) {
    // The check is only set when it differs from on. Setting it fires toggled, which calls this
    // method again, and on that second call the states match and the re-entry stops.
    if (actLines->isChecked() != on)
        actLines->setChecked(on);
    gridLines->setVisible(on);
    showCurrent();
}

void TfrmInvoicesF::showCurrent() {
    const int row = grid->currentRow();
    const grid::RowModel& m = grid->rows();
    auto text = [&](const char* f) {
        // With no current row every label reads empty; values are trimmed.
        return row < 0 ? QString() : m.value(row, QString::fromLatin1(f)).toString().trimmed();
    };
    lblOsn->setText(text("OSN"));
    lblPayer->setText(text("SUPPNAME"));
    lblDnom->setText(text("DNOM"));
    lblBulstat->setText(text("BULSTAT"));
    const QVariant valid = row < 0 ? QVariant() : m.value(row, QStringLiteral("ISVALID"));
    // Only a non-null 0 reads "Анулирана". A null ISVALID leaves the label empty, though the
    // grid's icon column shows it as annulled.
    lblState->setText(!valid.isNull() && valid.toInt() == 0 ? QStringLiteral("Анулирана") : QString());
    const QVariant order = row < 0 ? QVariant() : m.value(row, QStringLiteral("ORDER_ID"));
    // With no row or a null ORDER_ID the query is built for order 0.
    ledger::LoadReportQuery(tr_, invreg::DocumentOperQuery(order.isNull() ? 0 : order.toInt()),
                            gridLines->rows());
    tr_.commitIfActive();
}

void TfrmInvoicesF::FindNumberClick() {
    QInputDialog box(this);
    box.setObjectName(QStringLiteral("FindNumberBox"));
    box.setWindowTitle(QStringLiteral("Търси фактура "));
    box.setLabelText(QStringLiteral("Фактура"));
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Отказ"));
    if (ui::execDialog(box) == QDialog::Accepted) {
        const QString number = box.textValue();
        // The number is matched as typed against the rows already loaded, not against the
        // database.
        const int row = invreg::FindByNumber(grid->rows(), number);
        if (row < 0)
            ShowWarning(QStringLiteral("Търсената от Вас Фактура с N: ") + number +
                        QStringLiteral(" не бе открита в регистъра на фактурите за избрания период"));
        else
            grid->setCurrentRow(row);
    }
    // Focus returns to the grid whether the number was found, not found or the box was cancelled.
    grid->setFocus();
}

void TfrmInvoicesF::FindPersonClick() {
    QString text;
    // kind is the combo index from TfrmFindCustF (Егн 0, Данъчен номер 1, Булстат 2, Лице 3), or
    // -1 when cancelled.
    const int kind = AskPersonSearch(text);
    text = text.trimmed();
    if (kind < 0 || text.isEmpty())
        return;
    // The first search starts at row 0.
    int row = invreg::FindByPerson(grid->rows(), kind, text, 0);
    if (row < 0) {
        ShowWarning(QStringLiteral("Не намирам: ") + text);
        grid->setFocus();
        return;
    }
    grid->setCurrentRow(row);
    for (;;) {
        TfrmLocateNextF next(this);
        if (ui::execDialog(next) != QDialog::Accepted)
            break;
        // Each repeat starts just past the current row: a match at row 4 makes the next search
        // begin at row 5. There is no wrap back to the top.
        row = invreg::FindByPerson(grid->rows(), kind, text, grid->currentRow() + 1);
        if (row < 0) {
            ShowWarning(QStringLiteral("Не намирам повече: ") + text);
            break;
        }
        grid->setCurrentRow(row);
    }
    grid->setFocus();
}

void TfrmInvoicesF::RtfListClick() {
    rtf::TemplateFiller f;
    // All loaded rows go into the data set named "QryInv", in grid order.
    grid->rows().copyTo(f.dataSet(QStringLiteral("QryInv")));
    ShowRtfList(f, QStringLiteral("InvRpt.rtf"), QStringLiteral("InvRpt.Doc"),
                QStringLiteral("РЕГИСТЪР ФАКТУРИ"), query_.caption,
                QStringLiteral("Липсва файл InvRpt.Rtf за изготвяне на справка"));
}

void TfrmInvoicesF::RemoveClick() {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QVariant id = grid->rows().value(row, QStringLiteral("ID"));
    if (id.isNull())
        return;
    // The grid reloads only when RemoveInvoice reports success; otherwise the rows stay as they
    // were.
    if (invreg::RemoveInvoice(Datam->db, id.toInt(),
                              grid->rows().value(row, QStringLiteral("INVNUM")).toString()))
        Reload();
}

void TfrmInvoicesF::PrintInvoiceClick() {
    const int row = grid->currentRow();
    // Rows with a blank INVNUM are not printed.
    if (row < 0 || grid->rows().value(row, QStringLiteral("INVNUM")).toString().trimmed().isEmpty())
        return;
    const grid::RowModel& m = grid->rows();
    // A null CUST_ID converts to 0 here.
    FillPartiesForDuplicate(Datam->db, m.value(row, QStringLiteral("CUST_ID")).toInt());
    // Slots 0 and 2 take TCust.RMOL as it stands after the fill. Slot 1 takes the invoice date as
    // dd.MM.yyyy.
    TCust.Receiver[0] = TCust.RMOL;
    TCust.Receiver[1] =
        m.value(row, QStringLiteral("INVDATE")).toDate().toString(QStringLiteral("dd.MM.yyyy"));
    TCust.Receiver[2] = TCust.RMOL;
    TQinvoiceInvF p;
    p.invoiceId = m.value(row, QStringLiteral("ID")).toInt();
    p.kindName = m.value(row, QStringLiteral("VIDNAME")).toString().trimmed();
    p.Preview();
}

void TfrmInvoicesF::FiscalReceiptClick() {
    const int row = grid->currentRow();
    if (row < 0)
        return;
    const QVariant id = grid->rows().value(row, QStringLiteral("ID"));
    if (id.isNull())
        return;
    const int order = grid->rows().value(row, QStringLiteral("ORDER_ID")).toInt();
    const QString model = Datam->settings.cash.cashModel.trimmed();
    // MP55 prints straight from the order, with no check for fiscal lines.
    if (model == QStringLiteral("MP55")) {
        invreg::PrintRegisterMp55Receipt(Datam->db, order);
        return;
    }
    // For every model except MP55 an order without fiscal lines only warns.
    if (ReadFiscalLines(Datam->db, order).empty()) {
        ShowWarning(kFiscalNoLinesText);
        return;
    }
    // Only an FP550 whose link opened at construction prints. Any other model stops silently after
    // the line check.
    if (model == QStringLiteral("FP550") && fiscal_)
        fiscal_->PrintFiscalReceiptCom(order);
}

void TfrmInvoicesF::done(int result) {
    // The shared transaction is committed before the window closes, whatever the result.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- small dialogs

TfrmFindCustF::TfrmFindCustF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Търсене на лице"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->addItems({QStringLiteral("Егн"), QStringLiteral("Данъчен номер"), QStringLiteral("Булстат"),
                      QStringLiteral("Лице")});
    cbKind->setCurrentIndex(0);
    // Accepts at most 100 characters.
    edText = LimitedEdit(this, 100, "edText");
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(cbKind);
    layout->addWidget(edText);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    resize(360, sizeHint().height());
    edText->setFocus();
}

int AskPersonSearch(QString& text) {
    // The search dialog is parented to the active window so it opens over the register.
    TfrmFindCustF f(QApplication::activeWindow());
    if (ui::execDialog(f) != QDialog::Accepted) {
        // On cancel the text is cleared and -1 is returned, which FindPersonClick treats as no
        // search.
        text.clear();
        return -1;
    }
    text = f.edText->text();
    return f.cbKind->currentIndex();
}

// ---------------------------------------------------------------- printout

QString TQinvoiceInvF::caption() const {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("select ISVALID from Invoices where ID = :id"));
    q.bind(QStringLiteral("id"), invoiceId).exec();
    // An invoice counts as annulled only when its row exists and ISVALID is a non-null 0. A
    // missing row or a null value gives no prefix.
    const bool annulled = q.next() && !q.value(0).isNull() && q.value(0).toInt() == 0;
    q.close();
    guard.commit();
    // The kind name is trimmed and upper-cased, and "АНУЛИРАНА " is put in front of it when the
    // invoice is annulled.
    return (annulled ? QStringLiteral("АНУЛИРАНА ") : QString()) + kindName.trimmed().toUpper();
}

PrintSheet TQinvoiceInvF::sheet() const {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("select ORDER_ID, KINDPAYMENT from Invoices where ID = :id"));
    q.bind(QStringLiteral("id"), invoiceId).exec();
    int order = 0, payment = 0;
    // A missing invoice row leaves order and payment at 0, and a null ORDER_ID also reads 0.
    if (q.next()) {
        order = q.value(0).isNull() ? 0 : q.value(0).toInt();
        payment = q.value(1).toInt();
    }
    q.close();
    guard.commit();
    // caption() opens its own transaction after this one is committed.
    return InvoiceSheet(ReadInvoiceDocument(Datam->db, order), caption(), payment);
}

void TQinvoiceInvF::Preview() const {
    const PrintSheet s = sheet();
    // caption() is read a second time here, in a new transaction, separate from the one used
    // inside sheet().
    auto p = s.printout(caption());
    report::preview(*p);
}

// ---------------------------------------------------------------- entry points

void ShowInvoiceRegister() {
    // The period dialog opens first; the register window opens from its "Добре".
    TfrmInvPeriodF f;
    ui::execDialog(f);
}

void OpenInvoiceRegister(const ledger::ReportQuery& query) {
    TfrmInvoicesF f(query);
    ui::execDialog(f);
}
