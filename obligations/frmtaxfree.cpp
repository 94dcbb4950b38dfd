/*
 * Builds the dialogs of a register of persons who owe financial obligations by kind. Free
 * functions near the top open each dialog modally, and the register window's menu and toolbar
 * reach the rest through them or through the modules entry points. The filter dialog passes its
 * marked kinds and optional person to the register window. The kinds list opens the kind editor,
 * and the opening dialog attaches a person to a kind. The accrual form posts one month's
 * obligation and then offers the payment-notice print dialog. TTaxPersonBoxes is shared by the
 * filter and opening dialogs and runs its lookups in the owning dialog's transaction. Several
 * dialogs commit their read transaction after each read and again in done().
 */
#include "obligations/frmtaxfree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <stdexcept>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/data/monthcolumn.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmoperlists.h"
#include "ledger/ledgerreports.h"
#include "ledger/postingrun.h"
#include "obligations/frmadddoctotaxf.h"
#include "obligations/obligation.h"
#include "obligations/paymentnotice.h"
#include "obligations/taxfreeaccrual.h"
#include "obligations/taxfreemodules.h"
#include "persons/personwindows.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"
#include "rent/register/kindwindows.h"
#include "rent/register/rentbase.h"

namespace modules {

// Named entry points that the register window's commands call through. Each is called below with
// exactly the arguments its declared signature lists; for example, ShowTaxFreeStorno gets the
// obligation id first and the person id second.
EntryPoint<void(int)> ShowTaxFreeStop{"Спиране на начисляване на нови задължения"};
EntryPoint<void(int, int)> ShowTaxFreeStorno{"Сторниране на въведено задължение"};
Routine ShowTaxFreeSummary{"Общи"};
// Fills the two dates by reference; the operations report is shown only when this returns true.
EntryPoint<bool(QDate&, QDate&)> AskTaxFreePeriod{"Счетоводни операции за лице от регистъра"};
EntryPoint<void(int, const QDate&, const QDate&)> ShowTaxFreeOperations{
    "Счетоводни операции за лице от регистъра"};
EntryPoint<void(int)> ShowTaxFreeByPerson{"Състояние на счетоводни сметки за лице"};
Routine ShowTaxFreeInvoiceStorno{"Сторниране на документ"};

}  // namespace modules

namespace {

using C = RegisterCommand;

// Every data value on these forms is shown through such a label, which the user can select with
// the mouse to copy the value.
QLabel* valueLabel(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// A null value shows as zero. For example, 12.5 becomes "12.50 лв." and a null becomes "0.00 лв.",
// so a missing sum looks like a zero sum.
QString money(const QVariant& v) {
    return QStringLiteral("%1 лв.").arg(QString::number(v.isNull() ? 0.0 : v.toDouble(), 'f', 2));
}

// Grid formatter for flag columns: null gives an empty cell, 1 gives "[Да]", and any other value
// gives "[Не]".
QString yesNoBracket(const QVariant& v) {
    if (v.isNull())
        return QString();
    return v.toInt() == 1 ? QStringLiteral("[Да]") : QStringLiteral("[Не]");
}

// Unlike yesNoBracket, a null here reads as "НЕ", the same as any value other than 1.
QString yesNo(const QVariant& v) {
    return !v.isNull() && v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
}

// Each list text is the account name, two spaces, then the account number; UpdateNumbers splits
// the number off at the last double space. Receivable accounts need Rhar>1, while the interest
// list below accepts Rhar>0, so it is the wider of the two.
const QString kArAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp Where RPartId>0 and RIsAutoGen=1 and "
    "Rhar>1 order by RANS");
const QString kAlAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp Where RPartId>0 and RIsAutoGen=1 and "
    "Rhar>0 order by RANS");
// Revenue accounts for both the receivable and the interest income: Rhar=0 and an rsins starting
// with 7.
const QString kRevenueAccounts = QStringLiteral(
    "Select RCODE, trim(RNAME) || '  ' || trim(RANS) as RTEXT from Smp where Rhar=0 and rsins like '7%' "
    "order by RANS");
// Reaches the partida kind through the account's PARTID; it returns no row when the account has no
// partida kind, and the partida combo then stays empty.
const QString kPartOfAccount =
    QStringLiteral("Select ID, NAME from KindPart Where id=(Select PARTID from Ans where CODE=:code)");
// These two texts fill cbInterest in this order. Index 1 therefore means interest is charged,
// which is what InterestChanged and input() test.
const QString kNoInterest = QStringLiteral("Забранява се начисляването на лихви по вземания от този вид");
const QString kInterest = QStringLiteral("Разрешава се начисляването на лихви по вземания от този вид");

}  // namespace

// ---------------------------------------------------------------- routines

void ShowTaxFreeRegister() {
    // The filter dialog's Ok opens the register for whatever is marked at the time of the press.
    TfrmTaxRegDlgF f;
    ui::execDialog(f);
}

// The query is taken by value and moved into the window, which reloads it on every Reload.
void ShowTaxFreeRegisterWindow(const ledger::ReportQuery& query) {
    TfrmTaxRegF f(query);
    ui::execDialog(f);
}

// Returns criterion 0 and an empty text when the search dialog is cancelled; Search treats an
// empty text as nothing to do, so a cancel changes nothing.
std::pair<int, QString> AskTaxFreeSearch() {
    TFrmFindTaxF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return {0, QString()};
    return {f.criterion(), f.edText->text()};
}

void ShowTaxFreeKinds() {
    TfrmVidTaxFreeF f;
    ui::execDialog(f);
}

// True only when the editor was accepted, which its Ok handler does only after Save returns a
// positive code.
bool ShowTaxFreeKind(int code) {
    TfrmAddVidTaxFreeF f(code);
    return ui::execDialog(f) == QDialog::Accepted;
}

void ShowNewTaxFree() {
    TfrmAddTaxFreeF f;
    ui::execDialog(f);
}

// obligationId is the register row's RID, as passed by OnRow.
void ShowTaxFreeAccrual(int obligationId) {
    TfrmAddTaxFreeDtF f(obligationId);
    ui::execDialog(f);
}

// extra is passed through to the print dialog unchanged; the accrual form passes 0.
void ShowPaymentNotice(int orderId, int extra) {
    TfrmDTPrnF f(orderId, extra);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- person boxes

TTaxPersonBoxes::TTaxPersonBoxes(QWidget* parent, fb::Transaction& tr) : QObject(parent), tr_(tr) {
    // Digits and spaces only. The EGN box takes at most 10 characters and the Bulstat box at most
    // 13, and each is sized to fit that many zeros.
    const auto digits = QRegularExpression(QStringLiteral("[0-9 ]*"));
    edEgn = LimitedEdit(parent, 10, "edEgn");
    edEgn->setValidator(new QRegularExpressionValidator(digits, edEgn));
    WideEnoughFor(edEgn, QStringLiteral("0000000000"));
    edBulstat = LimitedEdit(parent, 13, "edBulstat");
    edBulstat->setValidator(new QRegularExpressionValidator(digits, edBulstat));
    WideEnoughFor(edBulstat, QStringLiteral("0000000000000"));
    btnPickEgn = new QPushButton(QStringLiteral("..."), parent);
    btnPickBulstat = new QPushButton(QStringLiteral("..."), parent);
    // With autoDefault off, Enter in the number boxes cannot press a picker button.
    for (QPushButton* b : {btnPickEgn, btnPickBulstat}) {
        b->setFixedWidth(28);
        b->setAutoDefault(false);
    }
    memoPerson = new QPlainTextEdit(parent);
    memoPerson->setObjectName(QStringLiteral("memoPerson"));
    memoPerson->setReadOnly(true);
    // The memo is three text lines high plus a margin, and it is read-only because only the
    // lookups write to it.
    memoPerson->setFixedHeight(memoPerson->fontMetrics().lineSpacing() * 3 + 12);
    QPalette pal = memoPerson->palette();
    pal.setColor(QPalette::Text, Qt::blue);
    memoPerson->setPalette(pal);
    // The filter watches for the user leaving either number box and starts the lookup from there.
    edEgn->installEventFilter(this);
    edBulstat->installEventFilter(this);
    // Both pickers run the same Pick, which decides by which box is filled whether to search by
    // EGN or by Bulstat.
    connect(btnPickEgn, &QPushButton::clicked, this, [this] { Pick(); });
    connect(btnPickBulstat, &QPushButton::clicked, this, [this] { Pick(); });
}

// personId 0 means that no person is found; the filter and the opening command pass it on
// unchanged.
void TTaxPersonBoxes::Clear() {
    edEgn->clear();
    edBulstat->clear();
    memoPerson->clear();
    personId = 0;
}

// Clears every time, so switching the person check either way drops any person found earlier.
void TTaxPersonBoxes::SetUsable(bool on) {
    for (QWidget* w : std::initializer_list<QWidget*>{edEgn, edBulstat, btnPickEgn, btnPickBulstat})
        w->setEnabled(on);
    Clear();
}

// A filled Bulstat is looked up on leaving either box, but EGN only on leaving the EGN box. With
// both filled and the EGN box left, both lookups run and the EGN result overwrites personId. The
// event is always passed on, never consumed.
bool TTaxPersonBoxes::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == edEgn || watched == edBulstat) && IsFieldLeft(event)) {
        // A picker button searches by itself with the person it picks.
        QWidget* next = QApplication::focusWidget();
        if (next != btnPickEgn && next != btnPickBulstat) {
            if (!edBulstat->text().trimmed().isEmpty())
                FindByBulstat(0);
            if (watched == edEgn && !edEgn->text().trimmed().isEmpty())
                FindByEgn(0);
            // Emitted after any lookups; the opening dialog reloads its kinds on this signal.
            emit left();
        }
    }
    return QObject::eventFilter(watched, event);
}

// The memo is cleared first, so a failed lookup leaves it empty with personId 0. id is the person
// chosen by Pick, or 0 for a typed number. The transaction is committed right after the lookup.
void TTaxPersonBoxes::Find(bool byBulstat, int id) {
    memoPerson->clear();
    personId = ledger::FindPersonByNumber(tr_, byBulstat, byBulstat ? edBulstat->text() : edEgn->text(), id);
    tr_.commitIfActive();
    if (personId == 0) {
        ShowWarning(taxfree::kNoPerson);
        return;
    }
    memoPerson->setPlainText(CustLineText(personId));
}

void TTaxPersonBoxes::FindByEgn(int id) {
    Find(false, id);
}

void TTaxPersonBoxes::FindByBulstat(int id) {
    Find(true, id);
}

// When PickPerson gives a person, the boxes are filled from Cust_By_ID, but only non-null numbers
// overwrite, so a number the person lacks keeps whatever was typed. The lookup then prefers EGN
// over Bulstat. When no person is picked, the typed numbers are still looked up with id 0.
void TTaxPersonBoxes::Pick() {
    personId = PickPerson();
    if (personId != 0) {
        // Earlier steps may have committed the transaction, so it is started again if needed
        // before the query.
        tr_.ensureStarted();
        fb::Query q(tr_, QStringLiteral("Select * from Cust_By_ID(:pCust_id);"));
        q.bind(QStringLiteral("pCust_id"), personId).exec();
        if (q.next()) {
            if (!q.value(QStringLiteral("REGN")).isNull())
                edEgn->setText(q.value(QStringLiteral("REGN")).toString().trimmed());
            if (!q.value(QStringLiteral("RBULSTAT")).isNull())
                edBulstat->setText(q.value(QStringLiteral("RBULSTAT")).toString().trimmed());
        }
        q.close();
        tr_.commitIfActive();
    }
    if (!edEgn->text().trimmed().isEmpty())
        FindByEgn(personId);
    else if (!edBulstat->text().trimmed().isEmpty())
        FindByBulstat(personId);
}

// ---------------------------------------------------------------- filter dialog

TfrmTaxRegDlgF::TfrmTaxRegDlgF(QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Условие за филтър на регистър"));
    auto* note = new QLabel(
        QStringLiteral("Без дефинирани типове финансови задължения регистърът е празен; \"Добре\" го отваря "
                       "и тогава."),
        this);
    note->setWordWrap(true);
    auto* caption = new QLabel(QStringLiteral("Маркирай типовете финансови задължения"), this);
    lstKinds = new QTreeWidget(this);
    lstKinds->setObjectName(QStringLiteral("lstKinds"));
    lstKinds->setColumnCount(2);
    lstKinds->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Тип финансови задължения")});
    lstKinds->setRootIsDecorated(false);
    lstKinds->setColumnWidth(0, 70);
    lstKinds->setMinimumHeight(160);
    chkPerson = new QCheckBox(QStringLiteral("За всички задължени лица"), this);
    chkPerson->setObjectName(QStringLiteral("chkPerson"));
    // The person boxes share this dialog's tr_, so their lookups are committed by the same commits
    // as the kinds list.
    person = new TTaxPersonBoxes(this, tr_);
    lbPerson = new QLabel(QStringLiteral("Дан.N: или Егн"), this);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    auto* ids = new QGridLayout;
    ids->addWidget(lbPerson, 0, 0);
    ids->addWidget(person->edEgn, 0, 1);
    ids->addWidget(person->btnPickEgn, 0, 2);
    ids->addWidget(new QLabel(QStringLiteral("Булстат"), this), 0, 3);
    ids->addWidget(person->edBulstat, 0, 4);
    ids->addWidget(person->btnPickBulstat, 0, 5);
    ids->setColumnStretch(6, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(caption);
    layout->addWidget(lstKinds, 1);
    layout->addWidget(chkPerson);
    layout->addLayout(ids);
    layout->addWidget(person->memoPerson);
    layout->addLayout(buttons.row);
    // Enter moves focus like Tab, which makes leaving a number box, and so its lookup, follow from
    // Enter too.
    InstallEnterAsTab(this);
    resize(620, 520);

    connect(chkPerson, &QCheckBox::toggled, this, [this](bool on) { PersonToggled(on); });
    // Each press builds the query from the current marks and person, so the user can change them
    // and open the register again.
    connect(btnOk, &QPushButton::clicked, this,
            [this] { ShowTaxFreeRegisterWindow(taxfree::RegisterQuery(Filter())); });
    Refresh();
}

// Every kind is listed checked by default, with its code in column 0's UserRole for Filter to read
// back. The person part is reset to "all persons", which also clears any person found earlier.
void TfrmTaxRegDlgF::Refresh() {
    lstKinds->clear();
    for (const taxfree::KindItem& k : taxfree::LoadKinds(tr_)) {
        auto* item = new QTreeWidgetItem(lstKinds, {QString::number(k.code), k.name});
        item->setData(0, Qt::UserRole, k.code);
        item->setCheckState(0, Qt::Checked);
    }
    chkPerson->setChecked(false);
    PersonToggled(false);
}

// The checkbox text changes with its state, and the person boxes are enabled only for a single
// person, clearing them either way through SetUsable.
void TfrmTaxRegDlgF::PersonToggled(bool on) {
    chkPerson->setText(on ? QStringLiteral("За избрано задължено лице")
                          : QStringLiteral("За всички задължени лица"));
    lbPerson->setEnabled(on);
    person->SetUsable(on);
}

// Every listed kind goes into the filter with its checked flag, not only the checked ones.
// personId is 0 when no person was found, even with byPerson set.
taxfree::RegisterFilter TfrmTaxRegDlgF::Filter() const {
    taxfree::RegisterFilter f;
    f.byPerson = chkPerson->isChecked();
    f.personId = person->personId;
    f.personText = person->memoPerson->toPlainText();
    for (int i = 0; i < lstKinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstKinds->topLevelItem(i);
        f.kinds.push_back(
            {item->data(0, Qt::UserRole).toInt(), item->text(1), item->checkState(0) == Qt::Checked});
    }
    return f;
}

// Commits any read left open before the dialog closes.
void TfrmTaxRegDlgF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- register

TfrmTaxRegF::TfrmTaxRegF(ledger::ReportQuery query, QWidget* parent)
    : QDialog(parent), query_(std::move(query)), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Регистър - лица с финансови задължения"));
    resize(1100, 640);

    auto* menu = new QMenuBar(this);
    QMenu* mOps = menu->addMenu(QStringLiteral("Операции"));
    actNew = mOps->addAction(QStringLiteral("Ново задължено лице"));
    actStop = mOps->addAction(QStringLiteral("Спиране на начисляване на нови задължения"));
    actDelete = mOps->addAction(QStringLiteral("Премахни задължено лице от регистъра"));
    mOps->addSeparator();
    actExit = mOps->addAction(QStringLiteral("Изход"));
    QMenu* mAcc = menu->addMenu(QStringLiteral("Счетоводни"));
    actKinds = mAcc->addAction(QStringLiteral("Дефиниране на типове задължения"));
    actAccrual = mAcc->addAction(QStringLiteral("Въвеждане на задължение [за периодични плащания]"));
    actStorno = mAcc->addAction(QStringLiteral("Сторниране на въведено задължение"));
    QMenu* mRep = menu->addMenu(QStringLiteral("Справки"));
    actSummary = mRep->addAction(QStringLiteral("Общи"));
    QMenu* mRepAcc = mRep->addMenu(QStringLiteral("Счетоводни"));
    actOperations = mRepAcc->addAction(QStringLiteral("Счетоводни операции за лице от регистъра"));
    actByPerson = mRepAcc->addAction(QStringLiteral("Състояние на счетоводни сметки за лице"));
    QMenu* mHelp = menu->addMenu(QStringLiteral("Помощни"));
    actSelectAll = mHelp->addAction(QStringLiteral("Селектирай"));
    actCopy = mHelp->addAction(QStringLiteral("Копирай"));
    actSaveAs = mHelp->addAction(QStringLiteral("Запази селектираното като..."));
    actPrint = mHelp->addAction(QStringLiteral("Печат на таблицата"));

    // The toolbar starts with only the Exit command, and the register's own actions are appended
    // after it.
    QToolBar* bar = MakeRegisterToolBar(this, {C::Exit}).bar;
    auto* tbNew = bar->addAction(QStringLiteral("Ново лице"));
    tbNew->setToolTip(actNew->text());
    // The toolbar button forwards to actNew, so both run the same handler, including its Reload.
    connect(tbNew, &QAction::triggered, actNew, &QAction::trigger);
    actSearch = bar->addAction(QStringLiteral("Търси..."));
    actDocEntry = bar->addAction(QStringLiteral("Документ"));
    actDocEntry->setToolTip(QStringLiteral("въвеждане на задължение чрез издаден документ"));
    actInvoice = bar->addAction(QStringLiteral("Фактура"));
    actInvoice->setToolTip(QStringLiteral("Задължение на лице чрез фактура"));

    memoHeading = new QPlainTextEdit(this);
    memoHeading->setObjectName(QStringLiteral("memoHeading"));
    memoHeading->setReadOnly(true);
    memoHeading->setFixedHeight(memoHeading->fontMetrics().lineSpacing() * 3 + 12);
    SetReadOnlyLook(memoHeading);

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("grid"));
    // Formatter for the two flag columns, so that a null flag shows an empty cell.
    const auto bracket = [](const QVariant& v) { return yesNoBracket(v); };
    grid->setColumns(
        {{QStringLiteral("RVIDNAME"), QStringLiteral("Тип задължение - наименование|1"), {}, 300},
         {QStringLiteral("RISDDS"),
          QStringLiteral("Начис. ДДС|2"),
          {},
          80,
          Qt::AlignCenter,
          {},
          false,
          {},
          bracket},
         {QStringLiteral("RISOLIX"),
          QStringLiteral("Олихвява се|3"),
          {},
          90,
          Qt::AlignCenter,
          {},
          false,
          {},
          bracket},
         {QStringLiteral("RCUSTNAME"), QStringLiteral("Задължено лице|4"), {}, 320},
         {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N: или Егн.|5"), {}, 110},
         {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат|6"), {}, 120}});
    // The grid is keyed by RID; OnRow finds a row again after a reload by looking that value up
    // with findKey.
    SetupRegisterGrid(grid, QStringLiteral("RID"));
    grid->setMultiSelect(true);

    auto* info = new QGridLayout;
    lbName = valueLabel(this);
    lbEgn = valueLabel(this);
    lbBulstat = valueLabel(this);
    info->addWidget(new QLabel(QStringLiteral("Задължен:"), this), 0, 0);
    info->addWidget(lbName, 0, 1, 1, 5);
    info->addWidget(new QLabel(QStringLiteral("Дан.N:/Егн:"), this), 1, 0);
    info->addWidget(lbEgn, 1, 1);
    info->addWidget(new QLabel(QStringLiteral("Булстат:"), this), 1, 2);
    info->addWidget(lbBulstat, 1, 3);
    // The six sums fill two rows of three. Index i goes to grid row 2 + i/3, with its caption in
    // column (i%3)*2 and its value in the next column. For example, i=4 ("Платени лихви") lands on
    // row 3, in columns 2 and 3. The second member points at the member pointer, so the loop
    // creates each label and stores it.
    const QList<QPair<QString, QLabel**>> sums = {
        {QStringLiteral("Дължими"), &lbRDt},       {QStringLiteral("Платени"), &lbRKt},
        {QStringLiteral("Остатък"), &lbRSd},       {QStringLiteral("Дължими лихви"), &lbLDt},
        {QStringLiteral("Платени лихви"), &lbLKt}, {QStringLiteral("Остатък-лихви"), &lbLSd}};
    for (int i = 0; i < sums.size(); ++i) {
        *sums[i].second = valueLabel(this);
        (*sums[i].second)->setMinimumWidth(110);
        (*sums[i].second)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        info->addWidget(new QLabel(sums[i].first, this), 2 + i / 3, (i % 3) * 2);
        info->addWidget(*sums[i].second, 2 + i / 3, (i % 3) * 2 + 1);
    }
    // Shown only for a stopped obligation; it keeps its space when hidden so the panel does not
    // shift between rows.
    imgStop = new QLabel(this);
    imgStop->setObjectName(QStringLiteral("imgStop"));
    imgStop->setPixmap(style()->standardIcon(QStyle::SP_BrowserStop).pixmap(24, 24));
    imgStop->setToolTip(QStringLiteral("Спряно начисляване"));
    KeepPlaceWhenHidden(imgStop);
    // The icon spans both sum rows in column 6, and column 7 stretches to take the spare width.
    info->addWidget(imgStop, 2, 6, 2, 1);
    info->setColumnStretch(7, 1);
    SetPanelMargins(info);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setMenuBar(menu);
    layout->addWidget(bar);
    layout->addWidget(memoHeading);
    layout->addWidget(grid, 1);
    layout->addLayout(info);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    // The register reloads after the opening dialog whatever its result, so a newly opened
    // obligation shows up.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowNewTaxFree();
        Reload();
    });
    // Stop works on the current row's RID, then reloads and returns to the same row through OnRow.
    connect(actStop, &QAction::triggered, this,
            [this] { OnRow(true, [](int id) { modules::ShowTaxFreeStop(id); }); });
    connect(actDelete, &QAction::triggered, this, [this] { Delete(); });
    connect(actKinds, &QAction::triggered, this, [] { ShowTaxFreeKinds(); });
    connect(actAccrual, &QAction::triggered, this,
            [this] { OnRow(true, [](int id) { ShowTaxFreeAccrual(id); }); });
    // OnRow passes only RID, so the person id is read from the same current row before the command
    // runs.
    connect(actStorno, &QAction::triggered, this, [this] {
        const int cust = Current("RCUST_ID").toInt();
        OnRow(true, [cust](int id) { modules::ShowTaxFreeStorno(id, cust); });
    });
    // The summary uses no id, but OnRow still requires a current row and skips the reload.
    connect(actSummary, &QAction::triggered, this,
            [this] { OnRow(false, [](int) { modules::ShowTaxFreeSummary(); }); });
    // The period is asked for first, and the operations report is shown only when it was
    // confirmed.
    connect(actOperations, &QAction::triggered, this, [this] {
        const int cust = Current("RCUST_ID").toInt();
        OnRow(false, [cust](int) {
            QDate from, to;
            if (modules::AskTaxFreePeriod(from, to))
                modules::ShowTaxFreeOperations(cust, from, to);
        });
    });
    connect(actByPerson, &QAction::triggered, this, [this] {
        const int cust = Current("RCUST_ID").toInt();
        OnRow(false, [cust](int) { modules::ShowTaxFreeByPerson(cust); });
    });
    // The criterion index 0–2 from the search dialog is converted straight to SearchBy, so the
    // radio button order must match that enum.
    connect(actSearch, &QAction::triggered, this, [this] {
        const auto [by, text] = AskTaxFreeSearch();
        Search(taxfree::SearchBy(by), text);
    });
    // Both document commands need a current row and document rights; a refusal text is shown as a
    // warning and nothing opens.
    connect(actDocEntry, &QAction::triggered, this, [this] {
        if (Current("RID").isNull() || !DocumentAllowed())
            return;
        OnRow(true, [](int id) { ShowTaxDocEntry(id, 0, 0); });
    });
    connect(actInvoice, &QAction::triggered, this, [this] {
        if (Current("RID").isNull() || !DocumentAllowed())
            return;
        OnRow(true, [](int id) { modules::ShowInvDutyTax(id); });
    });
    // Select, copy and save act only when this grid holds the focus.
    connect(actSelectAll, &QAction::triggered, this, [this] {
        if (grid::GridView::focusedGrid() == grid)
            grid->selectAllCells();
    });
    connect(actCopy, &QAction::triggered, this, [this] {
        if (grid::GridView::focusedGrid() == grid)
            grid->copySelection();
    });
    connect(actSaveAs, &QAction::triggered, this, [this] {
        if (grid::GridView::focusedGrid() == grid)
            grid->saveSelectionAs();
    });
    // An empty grid is refused with a warning. Otherwise the table is printed under the
    // institution header, with the filter caption as its second line, fitted to the page width.
    connect(actPrint, &QAction::triggered, this, [this] {
        if (grid->rows().rowCount() == 0) {
            ShowWarning(QStringLiteral("Няма записи за печат"));
            return;
        }
        grid::PrintOptions o;
        o.header = InstitutionHeader;
        o.title = QStringLiteral("Регистър - финансови задължения");
        o.secondLine = QStringLiteral("Филтър: ") + query_.caption;
        o.fitToPageWidth = true;
        o.margins = QMarginsF(2, 2, 2, 2);
        grid->print(o);
    });
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });

    // The filter caption stays above the grid for as long as the window is open.
    memoHeading->setPlainText(query_.caption);
    Reload();
}

// The transaction is committed before and after the load, so it does not stay open while the user
// works. RowChanged then refreshes the panel for whichever row is current after the load.
void TfrmTaxRegF::Reload() {
    tr_.commitIfActive();
    ledger::LoadReportQuery(tr_, query_, grid->rows());
    tr_.commitIfActive();
    RowChanged();
    grid->setFocus();
}

// Returns a null QVariant when there is no valid current row; callers take a null RID to mean "no
// row".
QVariant TfrmTaxRegF::Current(const char* field) const {
    const int row = grid->currentRow();
    if (row < 0 || row >= grid->rows().rowCount())
        return QVariant();
    return grid->rows().value(row, QString::fromLatin1(field));
}

// With no row, the name and number labels show the text of a null value, which is empty. The sums
// are blanked, and the stop icon shows only for RISSTOPED equal to 1.
void TfrmTaxRegF::RowChanged() {
    lbName->setText(Current("RCUSTNAME").toString().trimmed());
    lbEgn->setText(Current("RCUSTEGN").toString().trimmed());
    lbBulstat->setText(Current("RCUSTBULSTAT").toString().trimmed());
    const bool any = !Current("RID").isNull();
    lbRDt->setText(any ? money(Current("RR_DT")) : QString());
    lbRKt->setText(any ? money(Current("RR_KT")) : QString());
    lbRSd->setText(any ? money(Current("RR_SD")) : QString());
    lbLDt->setText(any ? money(Current("RL_DT")) : QString());
    lbLKt->setText(any ? money(Current("RL_KT")) : QString());
    lbLSd->setText(any ? money(Current("RL_SD")) : QString());
    imgStop->setVisible(any && Current("RISSTOPED").toInt() == 1);
}

// Does nothing without a current row. After the command, the grid optionally reloads and then
// returns to the row with the same RID. If that row is gone, for example removed by the command,
// the current row stays where the reload left it.
void TfrmTaxRegF::OnRow(bool reload, const std::function<void(int)>& command) {
    const QVariant id = Current("RID");
    if (id.isNull())
        return;
    command(id.toInt());
    if (reload)
        Reload();
    const int row = grid->rows().findKey(id);
    if (row >= 0)
        grid->setCurrentRow(row);
    grid->setFocus();
}

// An empty refusal text means the documents are allowed.
bool TfrmTaxRegF::DocumentAllowed() {
    const QString refusal = taxfree::DocumentRightsRefusal();
    if (refusal.isEmpty())
        return true;
    ShowWarning(refusal);
    return false;
}

// An empty text is ignored. When nothing is found, a warning is shown and the current row stays
// where it was.
void TfrmTaxRegF::Search(taxfree::SearchBy by, const QString& text) {
    if (text.isEmpty())
        return;
    const int row = taxfree::FindRow(grid->rows(), by, text);
    if (row < 0)
        ShowWarning(taxfree::NotFoundText(by, text));
    else
        grid->setCurrentRow(row);
    grid->setFocus();
}

// Copies from the current row the fields RemoveObligation works with, including both remaining
// balances, and runs it in the shared write transaction. The grid reloads only when that reports a
// removal.
void TfrmTaxRegF::Delete() {
    if (Current("RID").isNull())
        return;
    taxfree::RegisterRow r;
    r.id = Current("RID").toInt();
    r.regType = Current("RREGTYPE").toInt();
    r.onr = Current("RONR").toString();
    r.kindName = Current("RVIDNAME").toString();
    r.personName = Current("RCUSTNAME").toString();
    r.rrSd = Current("RR_SD").toDouble();
    r.rlSd = Current("RL_SD").toDouble();
    if (taxfree::RemoveObligation(Datam->trWrite, r))
        Reload();
}

// Commits any read left open before closing.
void TfrmTaxRegF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- search

TFrmFindTaxF::TFrmFindTaxF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Търси задължено лице"));
    auto* box = new QGroupBox(QStringLiteral("Търси по"), this);
    auto* v = new QVBoxLayout(box);
    const QString texts[3] = {QStringLiteral("Лице [Част от име /фирма]"),
                              QStringLiteral("ЕГН или Данъчен номер"),
                              QStringLiteral("Булстат на задължено лице")};
    for (int i = 0; i < 3; ++i) {
        rbBy[i] = new QRadioButton(texts[i], box);
        v->addWidget(rbBy[i]);
    }
    rbBy[0]->setChecked(true);
    edText = LimitedEdit(this, 100, "edText");
    edText->setMinimumWidth(320);
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnFind->setDefault(true);
    btnFind->setEnabled(false);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnFind);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(edText);
    layout->addLayout(row);
    connect(edText, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(btnFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    edText->setFocus();
}

// Returns the first checked index, falling back to 0 when none is checked.
int TFrmFindTaxF::criterion() const {
    for (int i = 0; i < 3; ++i)
        if (rbBy[i]->isChecked())
            return i;
    return 0;
}

// ---------------------------------------------------------------- kinds

TfrmVidTaxFreeF::TfrmVidTaxFreeF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Дефинирани типове финансови задължения"));
    resize(980, 560);
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {C::Exit,
               {C::New, QStringLiteral("Нов"), QStringLiteral("Нов вид договор за наем")},
               {C::Edit, QStringLiteral("Ред."), QStringLiteral("Редакция на вид договор за наем")},
               {C::Delete, QStringLiteral("Изтрий"), QStringLiteral("Премахни вид договор за наем")}});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    grid = new grid::GridView(this);
    // A narrow untitled first column comes before the name.
    grid::GridColumn blank{QString(), QString(), {}, 12};
    grid->setColumns({blank, {QStringLiteral("RNAME"), QStringLiteral("Наименование  "), {}, 360}});
    SetupRegisterGrid(grid, QStringLiteral("RCODE"));

    auto* right = new QVBoxLayout;
    // Adds a titled group of caption/value rows to the right-hand column and stores each created
    // value label through its pointer.
    auto group = [this, right](const QString& title,
                               std::initializer_list<std::pair<QString, QLabel**>> rows) {
        AddKindValueGroup(this, right, title, rows);
    };
    group(QStringLiteral("Сметка за задължения от този вид "),
          {{QStringLiteral("По сметка:"), &lbArAns},
           {QStringLiteral("Наименование:"), &lbArName},
           {QStringLiteral("Партида:"), &lbPrNum},
           {QStringLiteral("Наименование:"), &lbPrName},
           {QStringLiteral("Сделките са облагаеми:"), &lbDds}});
    group(QStringLiteral("Сметка лихви за неплатени задължения"),
          {{QStringLiteral("Начисляване на лихви по неплатени задължения:"), &lbHasL},
           {QStringLiteral("По сметка:"), &lbAlAns},
           {QStringLiteral("Наименование:"), &lbAlName},
           {QStringLiteral("Партида:"), &lbPlNum},
           {QStringLiteral("Наименование:"), &lbPlName}});
    group(QStringLiteral("Счетоводна сметка за вземането [за предприятието]"),
          {{QStringLiteral("По сметка:"), &lbAr7Ans}, {QStringLiteral("Наименование:"), &lbAr7Name}});
    group(QStringLiteral("Счетоводна сметка за реализирани приходи от лихви"),
          {{QStringLiteral("По сметка:"), &lbAl7Ans}, {QStringLiteral("Наименование:"), &lbAl7Name}});
    LayOutKindRegister(this, tools.bar, grid, right);

    connect(grid, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });
    // Code 0 opens the editor for a new kind, and the list is refreshed whatever the editor's
    // result.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowTaxFreeKind(0);
        Refresh();
    });
    // A negative code means no current row. After editing, the list is refreshed and the same kind
    // is selected again by its code.
    connect(actEdit, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        ShowTaxFreeKind(code);
        Refresh();
        const int row = grid->rows().findKey(code);
        if (row >= 0)
            grid->setCurrentRow(row);
    });
    // Activating a row runs the same handler as the Edit command.
    connect(grid, &grid::GridView::rowActivated, actEdit, &QAction::trigger);
    // Removal needs a positive code and passes the kind's name along with it; the list refreshes
    // only when Remove reports success.
    connect(actDelete, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code <= 0)
            return;
        taxfree::TVidTaxFreeRules rules(Datam->trRead, Datam->trWrite);
        if (rules.Remove(code, grid->rows().value(grid->currentRow(), QStringLiteral("RNAME")).toString()))
            Refresh();
    });
    Refresh();
}

// Loads the list, commits the shared read, and updates the panels for the new current row.
void TfrmVidTaxFreeF::Refresh() {
    taxfree::TVidTaxFreeRules::LoadList(Datam->trRead, grid->rows());
    Datam->trRead.commitIfActive();
    RowChanged();
    grid->setFocus();
}

int TfrmVidTaxFreeF::currentCode() const {
    return CurrentKindCode(grid);
}

// `any` guards every read, so with no valid row ShowKindAccounts gets row -1 and both yes/no
// labels are blanked.
void TfrmVidTaxFreeF::RowChanged() {
    const int row = grid->currentRow();
    const bool any = row >= 0 && row < grid->rows().rowCount();
    const auto v = [&](const char* f) {
        return any ? grid->rows().value(row, QString::fromLatin1(f)) : QVariant();
    };
    ShowKindAccounts({lbArAns, lbArName, lbPrNum, lbPrName, lbAlAns, lbAlName, lbPlNum, lbPlName, lbAr7Ans,
                      lbAr7Name, lbAl7Ans, lbAl7Name},
                     grid->rows(), any ? row : -1);
    lbDds->setText(any ? yesNo(v("RHASDDS")) : QString());
    lbHasL->setText(any ? yesNo(v("RHASL")) : QString());
}

void TfrmVidTaxFreeF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// A positive code edits that kind; 0 or less starts a new one.
TfrmAddVidTaxFreeF::TfrmAddVidTaxFreeF(int code, QWidget* parent)
    : QDialog(parent), code_(code), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Тип вземане"));
    auto* note =
        new QLabel(QStringLiteral("Могат да бъдат избрани само активни/пасивни сметки, водени по партиди, с "
                                  "автоматично създаване на партидни сметки, дефинирани предварително в "
                                  "сметкоплана."),
                   this);
    note->setWordWrap(true);
    edName = LimitedEdit(this, 60, "edName");
    RefuseForeignCharacters(edName);
    // Every account combo is built the same way, with a name and a minimum width.
    const auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(420);
        return c;
    };
    cbAr = combo("cbAr");
    cbPr = combo("cbPr");
    cbInterest = combo("cbInterest");
    // These must stay in this order, because index 1 is read as "interest charged".
    cbInterest->addItems({kNoInterest, kInterest});
    cbAl = combo("cbAl");
    cbPl = combo("cbPl");
    cbAr7 = combo("cbAr7");
    cbAl7 = combo("cbAl7");
    lbArNum = valueLabel(this);
    lbAlNum = valueLabel(this);
    lbAr7Num = valueLabel(this);
    lbAl7Num = valueLabel(this);
    rbExempt = new QRadioButton(QStringLiteral("Освободени сделки"), this);
    rbTaxable = new QRadioButton(QStringLiteral("Облагаеми сделки"), this);
    rbExempt->setChecked(true);
    // The obligation is payable every 1 to 12 months, on day 1 to 31 of the month, with day 20 as
    // the default.
    edPerMonth = new QSpinBox(this);
    edPerMonth->setObjectName(QStringLiteral("edPerMonth"));
    edPerMonth->setRange(1, 12);
    edMonthDate = new QSpinBox(this);
    edMonthDate->setObjectName(QStringLiteral("edMonthDate"));
    edMonthDate->setRange(1, 31);
    edMonthDate->setValue(20);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    // Puts a combo beside a label that shows the chosen account number; the partida rows pass
    // nullptr and get no label.
    const auto withNumber = [this](QComboBox* c, QLabel* n) {
        auto* h = new QHBoxLayout;
        h->addWidget(c, 1);
        if (n) {
            n->setMinimumWidth(120);
            h->addWidget(n);
        }
        return h;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Наименование"), edName);
    form->addRow(QStringLiteral("Сметка за вземането"), withNumber(cbAr, lbArNum));
    form->addRow(QStringLiteral("Партида"), withNumber(cbPr, nullptr));
    form->addRow(QStringLiteral("Приходи"), withNumber(cbAr7, lbAr7Num));
    form->addRow(QStringLiteral("Лихви"), cbInterest);
    form->addRow(QStringLiteral("Сметка за лихви"), withNumber(cbAl, lbAlNum));
    form->addRow(QStringLiteral("Партида за лихви"), withNumber(cbPl, nullptr));
    form->addRow(QStringLiteral("Приходи от лихви"), withNumber(cbAl7, lbAl7Num));
    auto* dds = new QHBoxLayout;
    dds->addWidget(rbExempt);
    dds->addWidget(rbTaxable);
    dds->addStretch(1);
    form->addRow(QStringLiteral("ДДС"), dds);
    auto* terms = new QHBoxLayout;
    terms->addWidget(new QLabel(QStringLiteral("Платими на всеки"), this));
    terms->addWidget(edPerMonth);
    terms->addWidget(new QLabel(QStringLiteral("месеца към"), this));
    terms->addWidget(edMonthDate);
    terms->addWidget(new QLabel(QStringLiteral("число"), this));
    terms->addStretch(1);
    form->addRow(QStringLiteral("Срок"), terms);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    {
        // The account lists are filled before any handler is connected. For a new kind, the
        // receivable partida list stays empty until the user changes the account.
        const QSignalBlocker blockAr(cbAr), blockAr7(cbAr7);
        FillComboFromQuery(cbAr, tr_, kArAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
        FillComboFromQuery(cbAr7, tr_, kRevenueAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
    }
    connect(cbAr, &QComboBox::currentIndexChanged, this, [this] { AccountChanged(cbAr, cbPr); });
    connect(cbAl, &QComboBox::currentIndexChanged, this, [this] { AccountChanged(cbAl, cbPl); });
    connect(cbAr7, &QComboBox::currentIndexChanged, this, [this] { UpdateNumbers(); });
    connect(cbAl7, &QComboBox::currentIndexChanged, this, [this] { UpdateNumbers(); });
    connect(cbInterest, &QComboBox::currentIndexChanged, this, [this](int i) { InterestChanged(i); });
    // Starts with interest off: the interest boxes are cleared and disabled.
    InterestChanged(0);

    if (code_ > 0) {
        taxfree::TVidTaxFreeRules rules(tr_, Datam->trWrite);
        // Order matters here. Selecting the account fires AccountChanged, which fills its partida
        // list, so the partida can only be selected afterwards. Likewise, setting cbInterest to 1
        // fires InterestChanged, which fills the interest lists before they are selected.
        if (const auto k = rules.Read(code_)) {
            edName->setText(k->name);
            SelectComboCode(cbAr, k->ar);
            SelectComboCode(cbPr, k->pr);
            cbInterest->setCurrentIndex(k->hasL == 1 ? 1 : 0);
            if (k->hasL == 1) {
                SelectComboCode(cbAl, k->al);
                SelectComboCode(cbPl, k->pl);
                SelectComboCode(cbAl7, k->al7);
            }
            SelectComboCode(cbAr7, k->ar7);
            (k->hasDds == 1 ? rbTaxable : rbExempt)->setChecked(true);
            edPerMonth->setValue(k->perMonth);
            edMonthDate->setValue(k->monthDate);
        }
        // An existing kind keeps all of its accounts and the interest choice; only the name, the
        // DDS choice and the payment terms stay editable.
        for (QComboBox* c : {cbAr, cbPr, cbInterest, cbAl, cbPl, cbAr7, cbAl7}) c->setEnabled(false);
    }
    tr_.commitIfActive();
    UpdateNumbers();
    edName->setFocus();

    // Save gets the code and the gathered input, and the dialog closes only on a positive result.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        taxfree::TVidTaxFreeRules rules(tr_, Datam->trWrite);
        if (rules.Save(code_, input()) > 0)
            accept();
    });
}

// Clears the three interest boxes and enables them only when interest is on and the kind is new.
// With interest off, the boxes stay empty. The final AccountChanged then clears the interest
// partida and updates the number labels.
void TfrmAddVidTaxFreeF::InterestChanged(int index) {
    const bool on = index == 1;
    for (QComboBox* c : {cbAl, cbPl, cbAl7}) {
        c->clear();
        c->setEnabled(on && code_ <= 0);
    }
    if (on) {
        // The boxes' own handlers read in the same transaction: they run once the lists are full.
        const QSignalBlocker blockAl(cbAl), blockAl7(cbAl7);
        FillComboFromQuery(cbAl, tr_, kAlAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
        FillComboFromQuery(cbAl7, tr_, kRevenueAccounts, {}, QStringLiteral("RCODE"), QStringLiteral("RTEXT"),
                           true);
        tr_.commitIfActive();
    }
    AccountChanged(cbAl, cbPl);
}

// Without a chosen account, the partida list stays empty. Otherwise the account's partida kind is
// loaded, its first entry is selected, and the read is committed.
void TfrmAddVidTaxFreeF::AccountChanged(QComboBox* account, QComboBox* part) {
    part->clear();
    const QVariant code = ComboCode(account);
    if (!code.isNull()) {
        FillComboFromQuery(part, tr_, kPartOfAccount, {{QStringLiteral("code"), code.toInt()}},
                           QStringLiteral("ID"), QStringLiteral("NAME"));
        part->setCurrentIndex(part->count() > 0 ? 0 : -1);
        tr_.commitIfActive();
    }
    UpdateNumbers();
}

// Shows the text after the last double space. For example, a current text of "Name  411" shows
// "411" beside the combo. Nothing is shown when neither the index is above 0 nor the combo gives a
// code.
void TfrmAddVidTaxFreeF::UpdateNumbers() {
    const auto number = [](QComboBox* c, QLabel* l) {
        const QString t = c->currentIndex() > 0 || !ComboCode(c).isNull() ? c->currentText() : QString();
        const int gap = t.lastIndexOf(QStringLiteral("  "));
        l->setText(gap >= 0 ? t.mid(gap + 2) : QString());
    };
    number(cbAr, lbArNum);
    number(cbAl, lbAlNum);
    number(cbAr7, lbAr7Num);
    number(cbAl7, lbAl7Num);
}

// Any combo without a code gives 0, so with interest off the three interest fields are 0 because
// InterestChanged cleared them.
taxfree::KindInput TfrmAddVidTaxFreeF::input() const {
    taxfree::KindInput k;
    k.name = edName->text();
    k.ar = ComboCodeOr(cbAr, 0);
    k.pr = ComboCodeOr(cbPr, 0);
    k.hasL = cbInterest->currentIndex() == 1 ? 1 : 0;
    k.al = ComboCodeOr(cbAl, 0);
    k.pl = ComboCodeOr(cbPl, 0);
    k.ar7 = ComboCodeOr(cbAr7, 0);
    k.al7 = ComboCodeOr(cbAl7, 0);
    k.hasDds = rbTaxable->isChecked() ? 1 : 0;
    k.perMonth = edPerMonth->value();
    k.monthDate = edMonthDate->value();
    return k;
}

// Commits any read left open before closing.
void TfrmAddVidTaxFreeF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- opening

TfrmAddTaxFreeF::TfrmAddTaxFreeF(QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Задължено лице"));
    person = new TTaxPersonBoxes(this, tr_);
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbKind->setMinimumWidth(420);
    cbDds = new QComboBox(this);
    cbOlix = new QComboBox(this);
    // Index 0 is "НЕ" and index 1 is "ДА"; KindChanged sets them and the user cannot.
    for (QComboBox* c : {cbDds, cbOlix}) {
        c->addItems({QStringLiteral("НЕ"), QStringLiteral("ДА")});
        c->setEnabled(false);
    }
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;

    auto* ids = new QGridLayout;
    ids->addWidget(new QLabel(QStringLiteral("N: от НДР или Егн:"), this), 0, 0);
    ids->addWidget(person->edEgn, 0, 1);
    ids->addWidget(person->btnPickEgn, 0, 2);
    ids->addWidget(new QLabel(QStringLiteral("Булстат"), this), 0, 3);
    ids->addWidget(person->edBulstat, 0, 4);
    ids->addWidget(person->btnPickBulstat, 0, 5);
    ids->setColumnStretch(6, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Избор на финансово задължение"), cbKind);
    form->addRow(QStringLiteral("Дължи се ДДС по вземането"), cbDds);
    form->addRow(QStringLiteral("Олихвяват се неплатени в срок суми по вземането"), cbOlix);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(ids);
    layout->addWidget(person->memoPerson);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    connect(cbKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    // Leaving a number box reloads the kinds, keeping the chosen one when it is still listed.
    connect(person, &TTaxPersonBoxes::left, this, [this] { ReloadKinds(); });
    // personId is 0 when no person was found, and the kind code is 0 when none is chosen;
    // OpenTaxFree decides on those. The dialog accepts only on a positive id, which is kept in
    // openedId.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        openedId = taxfree::OpenTaxFree(Datam->trWrite, person->personId, ComboCodeOr(cbKind, 0));
        if (openedId > 0)
            accept();
    });
    // The kinds are loaded first, then the person boxes are emptied so the form opens with no
    // person.
    ReloadKinds();
    person->Clear();
    person->edEgn->setFocus();
}

void TfrmAddTaxFreeF::ReloadKinds() {
    // The current code is remembered before the reload replaces the items.
    const QVariant chosen = ComboCode(cbKind);
    tr_.commitIfActive();
    const QSignalBlocker block(cbKind);  // the kind's handler reads in the same transaction
    // Only kinds of taxfree::kRegType are listed, ordered by code.
    FillComboFromQuery(
        cbKind, tr_, QStringLiteral("Select * from ViewVidTax Where rregtype=:regtype\nOrder By Rcode;"),
        {{QStringLiteral("regtype"), taxfree::kRegType}}, QStringLiteral("RCODE"), QStringLiteral("RNAME"));
    tr_.commitIfActive();
    // Reselects the remembered kind, or falls back to the first kind, or to none when the list is
    // empty.
    if (chosen.isNull() || !SelectComboCode(cbKind, chosen))
        cbKind->setCurrentIndex(cbKind->count() > 0 ? 0 : -1);
    // Called directly, because the blocker kept the kind's own handler from running during the
    // reload.
    KindChanged();
}

// Both flags default to 0 when no kind is chosen, when the kind has no row, or when the value is
// null; only 1 shows "ДА".
void TfrmAddTaxFreeF::KindChanged() {
    int dds = 0, olix = 0;
    const int kind = ComboCodeOr(cbKind, 0);
    if (kind > 0) {
        tr_.ensureStarted();
        fb::Query q(tr_, QStringLiteral("Select RHASDDS, RHASL from ViewVidTax where Rcode=:code"));
        q.bind(QStringLiteral("code"), kind).exec();
        if (q.next()) {
            dds = q.value(0).isNull() ? 0 : q.value(0).toInt();
            olix = q.value(1).isNull() ? 0 : q.value(1).toInt();
        }
        q.close();
        tr_.commitIfActive();
    }
    cbDds->setCurrentIndex(dds == 1 ? 1 : 0);
    cbOlix->setCurrentIndex(olix == 1 ? 1 : 0);
}

void TfrmAddTaxFreeF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- accrual

TfrmAddTaxFreeDtF::TfrmAddTaxFreeDtF(int obligationId, QWidget* parent)
    : QDialog(parent), obligationId_(obligationId) {
    setWindowTitle(QStringLiteral("Задължение:"));
    const auto bold = [this](QLabel* l) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    lbRegister = bold(valueLabel(this));
    lbKind = bold(valueLabel(this));
    lbPerson = valueLabel(this);
    lbEgn = valueLabel(this);
    lbBulstat = valueLabel(this);
    lbTerms = valueLabel(this);
    auto* head = new QFormLayout;
    head->addRow(QStringLiteral("Задължението е към:"), lbRegister);
    head->addRow(QString(), lbKind);
    head->addRow(QStringLiteral("Задължен:"), lbPerson);
    auto* idsRow = new QHBoxLayout;
    idsRow->addWidget(lbEgn);
    idsRow->addSpacing(20);
    idsRow->addWidget(new QLabel(QStringLiteral("Булстат:"), this));
    idsRow->addWidget(lbBulstat);
    idsRow->addStretch(1);
    head->addRow(QStringLiteral("Дан.N:/Егн:"), idsRow);
    head->addRow(QString(), lbTerms);

    auto* acc = new QGroupBox(QStringLiteral("Счетоводни данни за задължението"), this);
    auto* accGrid = new QGridLayout(acc);
    lbAns = valueLabel(acc);
    lbPar = valueLabel(acc);
    lbPartName = valueLabel(acc);
    lbInternal = valueLabel(acc);
    lbDebit = valueLabel(acc);
    lbCredit = valueLabel(acc);
    lbSaldo = valueLabel(acc);
    const QList<QPair<QString, QLabel*>> cells = {
        {QStringLiteral("С-ка:"), lbAns},      {QStringLiteral("Партида:"), lbPar},
        {QStringLiteral("Име:"), lbPartName},  {QStringLiteral("П-да:"), lbInternal},
        {QStringLiteral("Дължими:"), lbDebit}, {QStringLiteral("Платени"), lbCredit},
        {QStringLiteral("Остатък:"), lbSaldo}};
    for (int i = 0; i < cells.size(); ++i) {
        // Seven cells in two column pairs: the first four go on rows 0–3 in columns 0 and 1, and
        // the remaining three on rows 0–2 in columns 2 and 3. For example, i=5 ("Платени") lands
        // on row 1, in columns 2 and 3.
        accGrid->addWidget(new QLabel(cells[i].first, acc), i < 4 ? i : i - 4, i < 4 ? 0 : 2);
        accGrid->addWidget(cells[i].second, i < 4 ? i : i - 4, i < 4 ? 1 : 3);
    }
    accGrid->setColumnStretch(1, 1);

    auto* monthsBox = new QGroupBox(QStringLiteral("Въведени задължения за финансовата година"), this);
    auto* mLayout = new QVBoxLayout(monthsBox);
    gridMonths = new grid::GridView(monthsBox);
    gridMonths->setObjectName(QStringLiteral("gridMonths"));
    std::vector<grid::GridColumn> cols;
    // One column per month, named by MonthColumn("D", m), with each value shown as money.
    for (int m = 1; m <= 12; ++m)
        cols.push_back(
            {MonthColumn("D", m), taxfreeacc::MonthName(m), {}, 0, {}, {}, false, {}, [](const QVariant& v) {
                 return money(v);
             }});
    gridMonths->setColumns(cols);
    // Four lines high: room for the header and the single row of months.
    gridMonths->setFixedHeight(gridMonths->fontMetrics().lineSpacing() * 4 + 16);
    mLayout->addWidget(gridMonths);

    cbMonth = new QComboBox(this);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    // The placeholder at index 0 makes each month's index equal its number, 1 to 12; PostAccrual
    // posts nothing at index 0.
    cbMonth->addItem(QStringLiteral("<Неизбран>"));
    for (int m = 1; m <= 12; ++m) cbMonth->addItem(taxfreeacc::MonthName(m));
    // The year comes from WorkYear and cannot be edited.
    edYear = LimitedEdit(this, 4, "edYear");
    edYear->setReadOnly(true);
    SetReadOnlyLook(edYear);
    WideEnoughFor(edYear, QStringLiteral("0000"));
    edAmount = new QDoubleSpinBox(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    // The amount takes three decimals and goes from 0 up to 999999999.99.
    edAmount->setDecimals(3);
    edAmount->setRange(0, 999999999.99);
    edAmount->setMinimumWidth(150);
    edDate = new QDateEdit(this);
    TakeDatesTypedWhole(edDate);
    edDate->setObjectName(QStringLiteral("edDate"));
    edDate->setCalendarPopup(true);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edOsn = LimitedEdit(this, 80, "edOsn");
    RefuseForeignCharacters(edOsn);
    edOsn->setMinimumWidth(460);
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    btnPost->setObjectName(QStringLiteral("btnPost"));
    btnPost->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход:"), this);
    btnExit->setAutoDefault(false);

    auto* input = new QFormLayout;
    input->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto* monthRow = new QHBoxLayout;
    monthRow->addWidget(cbMonth);
    monthRow->addWidget(new QLabel(QStringLiteral("Год."), this));
    monthRow->addWidget(edYear);
    monthRow->addStretch(1);
    input->addRow(QStringLiteral("Задължението е за месец:"), monthRow);
    input->addRow(QStringLiteral("Сума на задължението:"), edAmount);
    input->addRow(QStringLiteral("Дата на осчетоводяване"), edDate);
    input->addRow(QStringLiteral("Счетоводен текст [Основ.]"), edOsn);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnPost);
    row->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addWidget(acc);
    layout->addWidget(monthsBox);
    layout->addLayout(input);
    layout->addLayout(row);
    InstallEnterAsTab(this);

    // The form as it opens.
    btnPost->setEnabled(true);
    edOsn->clear();
    edAmount->setValue(0);
    edDate->setDate(sys::today());
    // Set before the month handler is connected, so MonthChanged is called explicitly further
    // down.
    cbMonth->setCurrentIndex(sys::today().month());
    edYear->setText(QString::number(WorkYear));
    {
        // A separate transaction, started and committed around this single read, so nothing stays
        // open while the form is shown.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const taxfreeacc::Obligation o = taxfreeacc::ReadObligation(tr, obligationId_);
        tr.commit();
        kindName_ = o.kindName;
        // The register name is shown only when the obligation was found.
        lbRegister->setText(o.found ? RegTypeName(o.regType) : QString());
        lbKind->setText(o.kindName);
        lbPerson->setText(o.custName);
        lbEgn->setText(o.custEgn);
        lbBulstat->setText(o.custBulstat);
        lbTerms->setText(QStringLiteral("Задълженията за платими на всеки %1 Месеца към %2 число .")
                             .arg(o.perMonth)
                             .arg(o.monthDate));
        lbAns->setText(o.ans);
        lbPar->setText(o.par);
        lbPartName->setText(o.partName);
        lbInternal->setText(o.internalAcc);
        lbDebit->setText(money(o.debit));
        lbCredit->setText(money(o.credit));
        lbSaldo->setText(money(o.saldo));
        QStringList fields;
        QVariantList values;
        // Fields and values are built in month order 1 to 12 and loaded as the grid's single row.
        for (int m = 1; m <= 12; ++m) {
            fields << MonthColumn("D", m);
            values << o.months[size_t(m - 1)];
        }
        gridMonths->rows().setRows(fields, {values});
    }
    // Generates the basis text for the month selected above.
    MonthChanged();
    connect(cbMonth, &QComboBox::currentIndexChanged, this, [this] { MonthChanged(); });
    connect(btnPost, &QPushButton::clicked, this, [this] { Post(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(1120, sizeHint().height());
    edAmount->setFocus();
    edAmount->selectAll();
}

void TfrmAddTaxFreeDtF::MonthChanged() {
    // The month can change only when MayLeaveDocument allows it. Otherwise the combo is set back
    // to month_, with its signal blocked so that this handler does not run again.
    const int m = cbMonth->currentIndex();
    if (m != month_ && !ledger::MayLeaveDocument(token_.value(), ledger::LeaveDocument::Clear)) {
        // The accrual of the month chosen before may be written: it stays on the screen.
        const QSignalBlocker still(cbMonth);
        cbMonth->setCurrentIndex(month_);
        return;
    }
    month_ = m;
    // The basis text is rebuilt for the new month and the work year, and emptied for the
    // placeholder.
    edOsn->setText(m >= 1 ? taxfreeacc::BasisText(kindName_, m, WorkYear) : QString());
    token_.reset();  // another month is another document
}

void TfrmAddTaxFreeDtF::done(int result) {
    // Closing is refused, and the form stays open, while MayLeaveDocument does not allow leaving
    // the current document.
    if (!ledger::MayLeaveDocument(token_.value()))
        return;
    QDialog::done(result);
}

// The press runs PostAccrual through RunPress with the current token, and the result stays 0
// unless an order id was posted.
int TfrmAddTaxFreeDtF::Post() {
    int orderId = 0;
    ledger::RunPress(token_.value(), [&] { orderId = PostAccrual(); });
    return orderId;
}

int TfrmAddTaxFreeDtF::PostAccrual() {
    taxfreeacc::Accrual a;
    a.obligationId = obligationId_;
    a.month = cbMonth->currentIndex();
    a.amount = edAmount->value();
    a.date = edDate->date();
    a.osn = edOsn->text();
    // No month means nothing is posted.
    if (a.month < 1)
        return 0;
    // Drawn at the first press and kept, so that a press after a lost answer never posts twice.
    a.token = token_.take();
    const std::optional<ledger::PostedDocument> posted = taxfreeacc::PostAccrualInteractive(a);
    // When nothing was posted, the token stays taken, so the next press reuses it.
    if (!posted)
        return 0;
    // After a successful posting the token is cleared, so any later document would get a new one.
    token_.reset();
    btnPost->setEnabled(false);  // one accrual per opening of the form
    btnExit->setFocus();
    // The notice prints from the parties filled here; a failed print is no failed posting.
    try {
        // The obligation is read again for its person id, which LoadCustById loads before the
        // notice dialog opens for the new order with extra 0.
        FillIOFromInstitution();
        ClearCust();
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        tr.start();
        const taxfreeacc::Obligation o = taxfreeacc::ReadObligation(tr, obligationId_);
        tr.commit();
        LoadCustById(o.custId);
        ShowPaymentNotice(posted->orderId, 0);
    } catch (const std::exception& e) {
        // The error text is shown, but the order id is still returned because the posting itself
        // succeeded.
        ShowError(QStringLiteral("Грешка при печат на известие за плащане\n") + QString::fromUtf8(e.what()));
    }
    return posted->orderId;
}

// ---------------------------------------------------------------- notice dialog

TfrmDTPrnF::TfrmDTPrnF(int orderId, int extra, QWidget* parent)
    : QDialog(parent), orderId_(orderId), extra_(extra) {
    setWindowTitle(QStringLiteral("Печат на известие за плащане"));
    auto* box = new QGroupBox(QStringLiteral("Избор на печат"), this);
    auto* v = new QVBoxLayout(box);
    const QString texts[3] = {QStringLiteral("Желая преглед и печат под ДОС"),
                              QStringLiteral("Желая директен печат под ДОС"),
                              QStringLiteral("Желая преглед и печат под WIN")};
    for (int i = 0; i < 3; ++i) {
        rbMode[i] = new QRadioButton(texts[i], box);
        v->addWidget(rbMode[i]);
    }
    rbMode[0]->setChecked(true);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnPrint);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(row);
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintChosen(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    btnPrint->setFocus();
}

// Both report objects get the same order id and extra value; only the checked radio button chooses
// the class and whether to print directly or preview.
void TfrmDTPrnF::PrintChosen() {
    if (rbMode[2]->isChecked()) {
        TQDTF r;
        r.orderId = orderId_;
        r.extra = extra_;
        r.Preview();
        return;
    }
    TfrmQzDTF r;
    r.orderId = orderId_;
    r.extra = extra_;
    if (rbMode[1]->isChecked())
        r.Print();
    else
        r.Preview();
}
