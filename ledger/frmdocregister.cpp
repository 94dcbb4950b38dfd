/*
 * Builds the dialogs of the accounting document reports and the functions that open them. Each of
 * the two filter dialogs collects a period and, optionally, one document kind; the person filter
 * also finds a person by ЕГН or Булстат. Build turns these into a ledger::ReportQuery, and a
 * RuleError is shown as a warning with nothing opened. The register TfrmDayOperationF loads its
 * query in its own snapshot transaction and shows the payer and basis of the current document. On
 * request it also shows that document's account lines in a second grid. Its two print commands
 * fill RTF templates, the second reading each document's lines as the template reaches that
 * document.
 */
#include "ledger/frmdocregister.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmoperlists.h"
#include "ledger/rtflist.h"
#include "persons/frmfixcustf.h"
#include "persons/frmklif.h"
#include "persons/persons.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Ten characters fit a date in dd.MM.yyyy form; the width is measured on one digit more, plus 16
// pixels of padding, and the edit starts with today's date.
QLineEdit* dateEdit(QWidget* parent, const char* name) {
    auto* e = LimitedEdit(parent, 10, name);
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    e->setText(sys::today().toString(QStringLiteral("dd.MM.yyyy")));
    return e;
}

// A box that may be used only while its check box is ticked: the window's colour then,
// the button face's otherwise, and no choice either way.
void setBoxUsable(QComboBox* box, bool on) {
    box->setEnabled(on);
    // Clearing the choice on every toggle leaves index -1, which Build turns into kNoGroup or a
    // null ComboCode.
    box->setCurrentIndex(-1);
}

QGridLayout* periodRows(QWidget* parent, QLineEdit* from, QLineEdit* to) {
    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Желая документите да включват счетоводния период:"), parent), 0,
                 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("От дата"), parent), 1, 0);
    g->addWidget(from, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("До дата"), parent), 1, 2);
    g->addWidget(to, 1, 3);
    // The stretch on the empty fifth column keeps the four date columns at their natural width,
    // packed to the left.
    g->setColumnStretch(4, 1);
    return g;
}

}  // namespace

// ---------------------------------------------------------------- document filter

TfrmFilterNorderF::TfrmFilterNorderF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър на данните"));
    chkGroup = new QCheckBox(this);
    chkGroup->setObjectName(QStringLiteral("chkGroup"));
    cbGroup = new QComboBox(this);
    cbGroup->setObjectName(QStringLiteral("cbGroup"));
    // Each item carries its group number, 1 to kGroupCount, as data; Build reads that data rather
    // than the index.
    for (int g = 1; g <= ledger::kGroupCount; ++g) cbGroup->addItem(ledger::DocumentGroupName(g), g);
    QFont bold = cbGroup->font();
    bold.setBold(true);
    cbGroup->setFont(bold);
    edFrom = dateEdit(this, "edFrom");
    edTo = dateEdit(this, "edTo");
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkGroup);
    layout->addWidget(cbGroup);
    layout->addLayout(periodRows(this, edFrom, edTo));
    layout->addLayout(buttons.row);
    connect(chkGroup, &QCheckBox::toggled, this, [this](bool on) { SetByGroup(on); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    // The check box starts unticked and setting it to false emits no toggled signal, so this call
    // sets the text and the disabled, empty box of the initial state.
    SetByGroup(false);
    resize(520, sizeHint().height());
}

void TfrmFilterNorderF::SetByGroup(bool on) {
    chkGroup->setText(
        on ? QStringLiteral("Желая справката да съдържа счетоводни документи от избран вид")
           : QStringLiteral("Желая справката да съдържа счетоводните документи от всички видове"));
    setBoxUsable(cbGroup, on);
}

std::optional<ledger::ReportQuery> TfrmFilterNorderF::Build() {
    ledger::DocumentFilter f;
    f.fromText = edFrom->text();
    f.toText = edTo->text();
    f.byGroup = chkGroup->isChecked();
    // With no choice, the group is kNoGroup even while chkGroup is ticked; BuildDocumentQuery
    // decides whether that is an error.
    f.group = cbGroup->currentIndex() < 0 ? ledger::kNoGroup : cbGroup->currentData().toInt();
    try {
        // A RuleError from the query builder is caught below and becomes a warning and nullopt;
        // other exceptions pass through.
        return ledger::BuildDocumentQuery(f);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    }
    return std::nullopt;
}

void TfrmFilterNorderF::OkClick() {
    // The register runs modally on top of the filter, and the filter stays open after the register
    // is closed.
    if (const std::optional<ledger::ReportQuery> q = Build())
        ShowDocumentRegister(*q);
}

// ---------------------------------------------------------------- register

TfrmDayOperationF::TfrmDayOperationF(const ledger::ReportQuery& query, QWidget* parent)
    : QDialog(parent), query_(query), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Счетоводни Операции"));
    resize(1100, 640);
    // Only Exit and Print come from the shared toolbar; the second print action and the grid's sum
    // action are appended to the same bar.
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    actPrint = tools.actPrint;
    actPrint2 = tools.bar->addAction(QStringLiteral("Печат II"));
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridDocuments"));
    const QColor navy(0, 0, 128), green(0, 128, 0);
    // The money columns use the ##0.00 format with their own colours; the document date is shown
    // as dd.MM.yyyy.
    grid->setColumns({
        {QStringLiteral("DATE_O"), QStringLiteral("Дата на Док.|1"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("INVOICE_NUM"), QStringLiteral("Док.N:|2")},
        {QStringLiteral("AMAUNT_ITEMS"),
         QStringLiteral("Сума в лв|3"),
         QStringLiteral("##0.00"),
         0,
         {},
         navy,
         true},
        {QStringLiteral("AMAUNT_DDS"),
         QStringLiteral("Начислен ДДС|4"),
         QStringLiteral("##0.00"),
         0,
         {},
         green,
         true},
        {QStringLiteral("AMAUNT_TOTAL"),
         QStringLiteral("Всичко  в лв|5"),
         QStringLiteral("##0.00"),
         0,
         {},
         navy,
         true},
        {QStringLiteral("OSN"), QStringLiteral("Основание|6"), {}, 240},
        {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн|7")},
        {QStringLiteral("CUSTNAME"), QStringLiteral("Платец|8"), {}, 200},
        {QStringLiteral("BULSTAT"), QStringLiteral("Булстат|9")},
        {QStringLiteral("PKO_NUM"), QStringLiteral("ПКО N:|10")},
    });
    // ORDER_ID is the key of each row; showCurrent and the second print read it to load that
    // document's lines.
    grid->rows().setKeyField(QStringLiteral("ORDER_ID"));
    grid->setDichromatic(HasDichromatic);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setPrintOptions(
        {InstitutionHeader, QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ДОКУМЕНТИ"), query.caption, false});
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    tools.bar->addAction(grid->action(grid::Sum));

    gridLines = new grid::GridView(this);
    gridLines->setObjectName(QStringLiteral("gridLines"));
    gridLines->setColumns({
        {QStringLiteral("RDTANS"), QStringLiteral("С-ка ДТ")},
        {QStringLiteral("RDTPART"), QStringLiteral("Партида ДТ")},
        {QStringLiteral("RKTANS"), QStringLiteral("С-ка КТ")},
        {QStringLiteral("RKTPART"), QStringLiteral("Партида КТ")},
        {QStringLiteral("RNVALUE"), QStringLiteral("Сума в лв"), QStringLiteral("##0.00"), 0, {}, Qt::red},
        {QStringLiteral("ROSN"), QStringLiteral("Основание за операцията"), {}, 240},
        {QStringLiteral("RUSERNAME"), QStringLiteral("Осчетоводил операцията")},
        {QStringLiteral("RDATE_R"), QStringLiteral("Рег.дата"), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("RDATE_D"), QStringLiteral("Дата на док."), QStringLiteral("dd.MM.yyyy")},
    });
    // The lines grid stays hidden, and unloaded, until chkLines is ticked.
    gridLines->setVisible(false);

    lblCaption = new QLabel(query.caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setWordWrap(true);
    QPalette pal = lblCaption->palette();
    pal.setColor(QPalette::WindowText, Qt::blue);
    lblCaption->setPalette(pal);
    lblCaption->setContentsMargins(6, 4, 6, 4);
    lblOsn = new QLabel(this);
    lblPayer = new QLabel(this);
    chkLines = new QCheckBox(QStringLiteral("Показвай счетоводните сметки по документа"), this);
    chkLines->setObjectName(QStringLiteral("chkLines"));
    auto* info = new QGridLayout;
    SetPanelMargins(info);
    info->addWidget(new QLabel(QStringLiteral("Основание:"), this), 0, 0);
    info->addWidget(lblOsn, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Платец:"), this), 1, 0);
    info->addWidget(lblPayer, 1, 1);
    info->addWidget(chkLines, 2, 0, 1, 2);
    info->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lblCaption);
    layout->addWidget(grid, 3);
    layout->addLayout(info);
    // Stretch factors of 3 and 2 give the documents grid three fifths of the spare height when the
    // lines are shown.
    layout->addWidget(gridLines, 2);

    connect(actPrint, &QAction::triggered, this, [this] { PrintClick(); });
    connect(actPrint2, &QAction::triggered, this, [this] { PrintWithLinesClick(); });
    connect(chkLines, &QCheckBox::toggled, this, [this](bool on) { SetShowLines(on); });
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { showCurrent(); });

    ledger::LoadReportQuery(tr_, query_, grid->rows());
    // Selecting the first row makes the labels show a document at once; with no rows showCurrent
    // still runs and clears them.
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    showCurrent();
    grid->setFocus();
}

TfrmDayOperationF::~TfrmDayOperationF() = default;

void TfrmDayOperationF::SetShowLines(bool on) {
    // The guard lets this be called directly as well as from chkLines' own toggled signal without
    // setting the box twice.
    if (chkLines->isChecked() != on)
        chkLines->setChecked(on);
    gridLines->setVisible(on);
    // Reloading after the grid is shown fills it for the current document, since showCurrent skips
    // the lines while they are hidden.
    showCurrent();
}

void TfrmDayOperationF::showCurrent() {
    const int row = grid->currentRow();
    const grid::RowModel& m = grid->rows();
    lblOsn->setText(row < 0 ? QString() : m.value(row, QStringLiteral("OSN")).toString().trimmed());
    lblPayer->setText(row < 0 ? QString() : m.value(row, QStringLiteral("CUSTNAME")).toString().trimmed());
    // While the lines are hidden, a row change only updates the two labels and runs no query.
    if (!chkLines->isChecked())
        return;
    // Only the lines of the current document; none when there is none.
    const QVariant id = row < 0 ? QVariant() : m.value(row, QStringLiteral("ORDER_ID"));
    // An empty register or a null ORDER_ID gives id 0, so the lines query runs with
    // DocumentLinesQuery(0).
    ledger::LoadReportQuery(tr_, ledger::DocumentLinesQuery(id.isNull() ? 0 : id.toInt()), gridLines->rows());
    if (gridLines->rows().rowCount() > 0)
        gridLines->setCurrentRow(0);
}

void TfrmDayOperationF::PrintClick() {
    rtf::TemplateFiller f;
    grid->rows().copyTo(f.dataSet(QStringLiteral("QryN")));
    // The documents are copied into the QryN data set of NRpt.Rtf; the last argument is the
    // message shown when the template file is missing.
    ShowRtfList(f, QStringLiteral("NRpt.Rtf"), QStringLiteral("NRpt.Doc"),
                QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ"), query_.caption,
                QStringLiteral("Липсва файл nRpt.Rtf за изготвяне на справка"));
}

void TfrmDayOperationF::PrintWithLinesClick() {
    rtf::TemplateFiller f;
    grid->rows().copyTo(f.dataSet(QStringLiteral("QryN")));
    // QryO holds only the lines of the document being printed; onScanRecord replaces its contents
    // for each QryN record.
    rtf::DataSet& lines = f.dataSet(QStringLiteral("QryO"));
    auto isDocuments = [](const QString& set) {
        return set.compare(QStringLiteral("QryN"), Qt::CaseInsensitive) == 0;
    };
    // The callbacks hold references to f and lines, so they may run only while ShowRtfList is
    // still running inside this method.
    f.onScanStart = [isDocuments](const QString& set, int) {
        if (!isDocuments(set) || !FGauge)
            return;
        // The gauge runs from 0 to 100 in steps of 1, and only for the documents data set; without
        // FGauge nothing is shown.
        FGauge->Bar->setMaximum(100);
        FGauge->Bar->setValue(0);
        FGauge->Step = 1;
        FGauge->show();
    };
    f.onScanEnd = [isDocuments](const QString& set) {
        if (!isDocuments(set))
            return;
        // Pending paint events are handled while user input is kept out, so the window redraws but
        // cannot be used mid-print.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        if (FGauge)
            FGauge->hide();
    };
    // The lines of each document are read as the template reaches it.
    f.onScanRecord = [this, &f, &lines, isDocuments](const QString& set, int row) {
        if (!isDocuments(set))
            return;
        if (FGauge)
            FGauge->StepIt();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QVariant id = f.dataSet(QStringLiteral("QryN")).value(row, QStringLiteral("ORDER_ID"));
        // The transaction may have been committed, for example by done, so it is restarted before
        // the lines are read.
        if (!tr_.isActive())
            tr_.start();
        // The SQL text is the same for every id, so it is taken from the id-0 query and the
        // current id comes in through RunReportQuery's parameters.
        fb::Query q(tr_, ledger::DocumentLinesQuery(0).sql);
        ledger::RunReportQuery(q, ledger::DocumentLinesQuery(id.toInt()));
        lines.load(q);
    };
    ShowRtfList(f, QStringLiteral("NoRpt.Rtf"), QStringLiteral("NoRpt.Doc"),
                QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА ОПЕРАЦИИ"), query_.caption,
                QStringLiteral("Липсва файл noRpt.Rtf за изготвяне на справка"));
}

void TfrmDayOperationF::done(int result) {
    // The snapshot transaction that served the grid and the lines is committed before the dialog
    // closes.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- person filter

TfrmFilterNorderCustF::TfrmFilterNorderCustF(QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Филтър на данните"));
    // Both number fields take only digits and spaces, up to 10 characters for ЕГН and 13 for
    // Булстат.
    const auto digits = QRegularExpression(QStringLiteral("[0-9 ]*"));
    edEgn = LimitedEdit(this, 10, "edEgn");
    edEgn->setValidator(new QRegularExpressionValidator(digits, edEgn));
    edBulstat = LimitedEdit(this, 13, "edBulstat");
    edBulstat->setValidator(new QRegularExpressionValidator(digits, edBulstat));
    btnPickEgn = new QPushButton(QStringLiteral("..."), this);
    btnPickBulstat = new QPushButton(QStringLiteral("..."), this);
    for (QPushButton* b : {btnPickEgn, btnPickBulstat}) {
        b->setFixedWidth(28);
        // Without auto-default, Enter in a field does not press a picker; InstallEnterAsTab below
        // moves the focus on instead.
        b->setAutoDefault(false);
    }
    memoPerson = new QPlainTextEdit(this);
    memoPerson->setObjectName(QStringLiteral("memoPerson"));
    memoPerson->setReadOnly(true);
    // Three text lines plus 12 pixels of frame fit the person's description.
    memoPerson->setFixedHeight(memoPerson->fontMetrics().lineSpacing() * 3 + 12);
    QPalette pal = memoPerson->palette();
    pal.setColor(QPalette::Text, Qt::blue);
    memoPerson->setPalette(pal);
    btnAccounts = new QPushButton(QStringLiteral("Състояние на счетоводни сметки"), this);
    btnAccounts->setAutoDefault(false);
    chkKind = new QCheckBox(this);
    chkKind->setObjectName(QStringLiteral("chkKind"));
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    edFrom = dateEdit(this, "edFrom");
    edTo = dateEdit(this, "edTo");
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    auto* ids = new QGridLayout;
    ids->addWidget(new QLabel(QStringLiteral("Егн/Дан.N:"), this), 0, 0);
    ids->addWidget(edEgn, 0, 1);
    ids->addWidget(btnPickEgn, 0, 2);
    ids->addWidget(new QLabel(QStringLiteral("Булстат"), this), 0, 3);
    ids->addWidget(edBulstat, 0, 4);
    ids->addWidget(btnPickBulstat, 0, 5);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ids);
    layout->addWidget(memoPerson);
    layout->addWidget(btnAccounts, 0, Qt::AlignLeft);
    layout->addWidget(chkKind);
    layout->addWidget(cbKind);
    layout->addLayout(periodRows(this, edFrom, edTo));
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    // Leaving either number field triggers a search through eventFilter.
    edEgn->installEventFilter(this);
    edBulstat->installEventFilter(this);
    connect(btnPickEgn, &QPushButton::clicked, this, [this] { PickClick(); });
    connect(btnPickBulstat, &QPushButton::clicked, this, [this] { PickClick(); });
    // The accounts are those of personId as it stands, which is 0 while no person has been found
    // or picked.
    connect(btnAccounts, &QPushButton::clicked, this, [this] { ShowPersonAccounts(personId); });
    connect(chkKind, &QCheckBox::toggled, this, [this](bool on) { SetByKind(on); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });

    // Each kind's CODE is stored as item data, where ComboCode finds it in Build.
    FillComboFromQuery(cbKind, tr_, QStringLiteral("select CODE, NAME from VidOrder order by CODE"), {},
                       QStringLiteral("CODE"), QStringLiteral("NAME"));
    SetByKind(false);
    edBulstat->setFocus();
    resize(600, sizeHint().height());
}

TfrmFilterNorderCustF::~TfrmFilterNorderCustF() = default;

bool TfrmFilterNorderCustF::eventFilter(QObject* watched, QEvent* event) {
    // The event still goes on to the base class, so the edit itself handles leaving as usual.
    if ((watched == edEgn || watched == edBulstat) && IsFieldLeft(event)) {
        // A picker button searches by itself with the person it picks.
        QWidget* next = QApplication::focusWidget();
        if (next != btnPickEgn && next != btnPickBulstat)
            FieldsLeft();
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFilterNorderCustF::FindPerson(bool byBulstat, int id) {
    memoPerson->clear();
    const QString text = byBulstat ? edBulstat->text() : edEgn->text();
    // A result of 0 means no person was found; personId then stays 0 and Build receives it that
    // way.
    personId = ledger::FindPersonByNumber(tr_, byBulstat, text, id);
    // The read-committed transaction is ended after every search, so each search sees the latest
    // committed data.
    tr_.commitIfActive();
    if (personId == 0) {
        ShowWarning(QStringLiteral("Няма такова лице"));
        return;
    }
    // Without a PersonLineTextRoutine the memo stays empty even though a person was found.
    memoPerson->setPlainText(PersonLineTextRoutine ? PersonLineTextRoutine(personId) : QString());
}

void TfrmFilterNorderCustF::FieldsLeft() {
    // Булстат is searched first and ЕГН second, so when both are filled, the ЕГН result decides
    // personId and the memo; an empty ЕГН field keeps the Булстат result.
    if (!edBulstat->text().trimmed().isEmpty())
        FindPerson(true, 0);
    if (!edEgn->text().trimmed().isEmpty())
        FindPerson(false, 0);
}

void TfrmFilterNorderCustF::PickClick() {
    // A result of 0 skips the lookup, but the search below still runs on whatever the fields hold,
    // with id 0.
    personId = PickPerson();
    if (personId != 0) {
        tr_.start();
        fb::Query q(tr_, QStringLiteral("select REGN, RBULSTAT from Cust_By_ID(:id)"));
        q.bind(QStringLiteral("id"), personId).exec();
        if (q.next()) {
            // A null column leaves its field as it was, so a person without a Булстат keeps the
            // typed value.
            if (!q.value(0).isNull())
                edEgn->setText(q.value(0).toString());
            if (!q.value(1).isNull())
                edBulstat->setText(q.value(1).toString());
        }
        q.close();
        tr_.commitIfActive();
    }
    // After a pick, ЕГН is searched if present, otherwise Булстат, and the picked id goes along to
    // FindPerson.
    if (!edEgn->text().isEmpty())
        FindPerson(false, personId);
    else if (!edBulstat->text().isEmpty())
        FindPerson(true, personId);
}

void TfrmFilterNorderCustF::SetByKind(bool on) {
    chkKind->setText(on ? QStringLiteral("Желая да видя счетоводните документи от определен вид")
                        : QStringLiteral("Желая да видя счетоводните документи от всички видове"));
    setBoxUsable(cbKind, on);
}

std::optional<ledger::ReportQuery> TfrmFilterNorderCustF::Build() {
    ledger::PersonDocumentFilter f;
    f.personId = personId;
    f.personText = memoPerson->toPlainText();
    f.fromText = edFrom->text();
    f.toText = edTo->text();
    f.byKind = chkKind->isChecked();
    const QVariant code = ComboCode(cbKind);
    // kindCode is set only when a kind is chosen; kindName is the combo's text, which is empty
    // with no choice.
    if (!code.isNull())
        f.kindCode = code.toInt();
    f.kindName = cbKind->currentText();
    try {
        return ledger::BuildPersonDocumentQuery(f);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    }
    return std::nullopt;
}

void TfrmFilterNorderCustF::OkClick() {
    if (const std::optional<ledger::ReportQuery> q = Build())
        ShowPayerOperations(q->sql, q->caption, q->params);
}

void TfrmFilterNorderCustF::done(int result) {
    // This commits the lookup transaction if a search or the kinds query left it open.
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- entry points

void ShowDocumentRegisterFilter() {
    // Each entry point builds its dialog on the stack, runs it modally and destroys it on return.
    TfrmFilterNorderF f;
    ui::execDialog(f);
}

void ShowDocumentRegister(const ledger::ReportQuery& query) {
    TfrmDayOperationF f(query);
    ui::execDialog(f);
}

void ShowPersonDocuments() {
    TfrmFilterNorderCustF f;
    ui::execDialog(f);
}
