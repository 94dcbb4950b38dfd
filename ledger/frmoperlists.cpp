/*
 * Builds the account pickers, the two period dialogs that ask for an operation list or an account
 * journal, and the window that shows either report. Account pickers read the Ans table in their
 * own snapshot transaction and return an AccountInfo whose found flag separates a choice from a
 * cancel. Account numbers typed by hand are checked when the field loses focus. The period dialogs
 * turn months, years, optional operation dates and accounts into a ledger::Period and then a
 * ReportQuery. They open TfrmSprOpisF, which loads that query into a grid in its own snapshot
 * transaction and commits it when the window closes.
 */
#include "ledger/frmoperlists.h"

#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/rtflist.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/rtf/rtftemplate.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Digits and spaces only, of any length. The maximum length comes from LimitedEdit, so the
// validator does not enforce it.
void digitsOnly(QLineEdit* edit) {
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edit));
}

QLineEdit* dateEdit(QWidget* parent, const char* name) {
    auto* e = LimitedEdit(parent, 10, name);
    e->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    // The width fits a ten-character date plus one spare digit and 16 pixels of frame. The field
    // does not grow with the layout.
    e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    return e;
}

// Puts together the number edit, the "..." picker button and the name label of one account. The
// edit is made wide enough for maxLength zeros, so a 16-digit field is wider than a 10-digit one.
AccountField accountField(QWidget* parent, int maxLength, const char* name) {
    AccountField f;
    f.edit = LimitedEdit(parent, maxLength, name);
    digitsOnly(f.edit);
    WideEnoughFor(f.edit, QString(maxLength, u'0'));
    f.button = new QPushButton(QStringLiteral("..."), parent);
    f.button->setFixedWidth(28);
    // With autoDefault off, Enter in the dialog does not press the picker. InstallEnterAsTab then
    // moves on to the next field instead.
    f.button->setAutoDefault(false);
    f.name = new QLabel(parent);
    f.name->setMinimumWidth(260);
    return f;
}

// The name label takes the stretch, so the edit and the button keep their fixed widths.
QGroupBox* accountGroup(QWidget* parent, const QString& title, const AccountField& f) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    row->addWidget(f.edit);
    row->addWidget(f.button);
    row->addWidget(f.name, 1);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- account pickers

TfrmGetAnsF::TfrmGetAnsF(bool dtKt, QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::Snapshot) {
    setWindowTitle(QStringLiteral("Сметки"));
    resize(720, 480);
    // The plain picker's money columns use a thousands separator. The debit/credit picker's
    // columns do not.
    const QString mask = dtKt ? QStringLiteral("##0.00") : QStringLiteral("#,##0.00");
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridAns"));
    grid->setColumns({{QStringLiteral("ANS"), QStringLiteral("Сметка"), {}, 110},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 280},
                      {QStringLiteral("NDEBIT"), QStringLiteral("Об.ДТ"), mask, 95},
                      {QStringLiteral("NKREDIT"), QStringLiteral("Об.КТ"), mask, 95},
                      {QStringLiteral("NSALDO"), QStringLiteral("Салдо"), mask, 95}});
    grid->setMultiSelect(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are keyed by CODE, not by the ANS number shown in the first column.
    grid->rows().setKeyField(QStringLiteral("CODE"));
    if (dtKt)
        grid->setDichromatic(HasDichromatic);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    // lblName is created and followed only for the debit/credit picker. It shows the name of the
    // account under the cursor as the current row moves.
    if (dtKt) {
        lblName = new QLabel(this);
        lblName->setObjectName(QStringLiteral("lblName"));
        layout->addWidget(lblName);
        connect(grid, &grid::GridView::currentRowChanged, this,
                [this](int row) { lblName->setText(ledger::AccountFromRow(grid->rows(), row).name); });
    }
    layout->addWidget(grid);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, [this] { Choose(); });
    connect(grid, &grid::GridView::rowActivated, this, [this] { Choose(); });

    // The transaction stays open while the dialog is up and is committed in done(). The query
    // orders accounts by SINS and then SUBANS.
    tr_.start();
    fb::Query q(tr_, QStringLiteral("select * from Ans order by SINS, SUBANS"));
    q.exec();
    grid->rows().load(q);
    // On an empty table there is no current row, so Current() finds nothing and Choose() never
    // accepts.
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
}

TfrmGetAnsF::~TfrmGetAnsF() = default;

ledger::AccountInfo TfrmGetAnsF::Current() const {
    // Reads the account from the grid's current row. A row that gives no account comes back with
    // found false.
    return ledger::AccountFromRow(grid->rows(), grid->currentRow());
}

// Both Ok and a double click come here. A row without an account leaves the dialog open instead of
// closing it with an empty result.
void TfrmGetAnsF::Choose() {
    if (Current().found)
        accept();
}

void TfrmGetAnsF::done(int result) {
    // Commits on every way of closing, accept or reject, so the read transaction never outlives
    // the dialog.
    tr_.commitIfActive();
    QDialog::done(result);
}

namespace {

// Runs the picker modally. Any result other than Accepted gives a default AccountInfo, so callers
// test found.
ledger::AccountInfo pick(bool dtKt) {
    TfrmGetAnsF f(dtKt);
    if (ui::execDialog(f) != QDialog::Accepted)
        return ledger::AccountInfo();
    return f.Current();
}

ledger::AccountInfo find(const QString& ans) {
    // Each lookup opens and commits its own snapshot transaction, separate from any picker's.
    fb::Transaction tr(Datam->db, fb::Isolation::Snapshot);
    const ledger::AccountInfo a = ledger::FindAccount(tr, ans);
    tr.commitIfActive();
    return a;
}

}  // namespace

ledger::AccountInfo PickAccount() {
    return pick(false);
}

ledger::AccountInfo PickAccountDtKt() {
    return pick(true);
}

ledger::AccountInfo FindAccount(const QString& ans) {
    return find(ans);
}

// account is overwritten even on a miss, so the caller's old value is lost. The return value
// repeats account.found.
bool FindAccountDtKt(const QString& ans, ledger::AccountInfo& account) {
    account = find(ans);
    return account.found;
}

// ---------------------------------------------------------------- period dialogs

TPeriodFields::TPeriodFields(QWidget* parent) {
    // Both month combos share one item list and a bold font. Both year spins share the range from
    // PeriodFirstYear to PeriodLastYear.
    auto month = [parent](const char* name) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QString::fromLatin1(name));
        box->addItems(ledger::kMonthChoices);
        QFont f = box->font();
        f.setBold(true);
        box->setFont(f);
        return box;
    };
    auto year = [parent](const char* name) {
        auto* spin = new QSpinBox(parent);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(ledger::PeriodFirstYear(), ledger::PeriodLastYear());
        return spin;
    };
    cbStartMonth = month("cbStartMonth");
    seStartYear = year("seStartYear");
    cbEndMonth = month("cbEndMonth");
    seEndYear = year("seEndYear");
}

void TPeriodFields::Reset() {
    const QDate today = sys::today();
    seStartYear->setValue(today.year());
    seEndYear->setValue(today.year());
    // The month number is used directly as the combo index, so March selects index 3. Choice()
    // reads the same index back as startMonth/endMonth, so the two stay in step.
    cbStartMonth->setCurrentIndex(today.month());
    cbEndMonth->setCurrentIndex(today.month());
    cbStartMonth->setFocus();
}

ledger::PeriodChoice TPeriodFields::Choice() const {
    ledger::PeriodChoice c;
    c.startMonth = cbStartMonth->currentIndex();
    c.startYear = seStartYear->value();
    c.endMonth = cbEndMonth->currentIndex();
    c.endYear = seEndYear->value();
    return c;
}

namespace {

// The period with the operation dates, or nothing (a refusal shows its warning).
std::optional<ledger::Period> resolve(const TPeriodFields& period, QLineEdit* from, QLineEdit* to) {
    // Adds the optional operation-date texts to the months and years. ResolvePeriod alone decides
    // whether the combination is valid.
    ledger::PeriodChoice c = period.Choice();
    c.fromText = from->text();
    c.toText = to->text();
    try {
        return ledger::ResolvePeriod(c);
    } catch (const RuleError& e) {
        // A rejected period is shown here, so callers only see nullopt and must not warn again.
        ShowWarning(e.message());
    }
    return std::nullopt;
}

}  // namespace

bool IsFieldLeft(const QEvent* event) {
    if (event->type() != QEvent::FocusOut)
        return false;
    // A message box or a menu taking the focus for a moment is no leaving: the check would
    // open its warning again over its own warning.
    switch (static_cast<const QFocusEvent*>(event)->reason()) {
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            return false;
        default:
            return true;
    }
}

TfrmPeriodOperationF::TfrmPeriodOperationF(QWidget* parent) : QDialog(parent), period(this) {
    setWindowTitle(QStringLiteral("Хронологичен опис на операции"));
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Начален месец"), this), 0, 0);
    fields->addWidget(period.cbStartMonth, 0, 1);
    fields->addWidget(period.seStartYear, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("Краен месец"), this), 1, 0);
    fields->addWidget(period.cbEndMonth, 1, 1);
    fields->addWidget(period.seEndYear, 1, 2);
    edFrom = dateEdit(this, "edFrom");
    edTo = dateEdit(this, "edTo");
    fields->addWidget(new QLabel(QStringLiteral("От дата на операция"), this), 2, 0);
    fields->addWidget(edFrom, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата на операция"), this), 3, 0);
    fields->addWidget(edTo, 3, 1);
    // Both accounts allow 16 digits. The journal dialog's single account allows 10.
    dt = accountField(this, 16, "edDt");
    kt = accountField(this, 16, "edKt");
    btnShow = new QPushButton(QStringLiteral("Покажи"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnReset = new QPushButton(QStringLiteral("Отначало"), this);
    for (QPushButton* b : {btnShow, btnExit, btnReset}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnShow);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(accountGroup(this, QStringLiteral("С-ка ДТ"), dt));
    layout->addWidget(accountGroup(this, QStringLiteral("С-ка КТ"), kt));
    layout->addLayout(buttons);
    InstallEnterAsTab(this);

    // Each edit passes its focus-out through eventFilter. The picker button fills the edit and the
    // name at once, without a second lookup. The lambda keeps a pointer to the dt or kt member,
    // which lives as long as the dialog that owns the connection.
    for (AccountField* f : {&dt, &kt}) {
        f->edit->installEventFilter(this);
        connect(f->button, &QPushButton::clicked, this, [f] {
            const ledger::AccountInfo a = PickAccount();
            if (!a.found)
                return;
            f->edit->setText(a.ans);
            f->name->setText(a.name);
        });
    }
    connect(btnShow, &QPushButton::clicked, this, [this] { ShowClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
    // Reset fills in the current month and year and clears the dates and accounts. The Отначало
    // button later does the same.
    Reset();
}

void TfrmPeriodOperationF::Reset() {
    period.Reset();
    for (QLineEdit* e : {edFrom, edTo, dt.edit, kt.edit}) e->clear();
    dt.name->clear();
    kt.name->clear();
}

bool TfrmPeriodOperationF::eventFilter(QObject* watched, QEvent* event) {
    // Only a real leave of one of the two account edits triggers a lookup. The event is always
    // passed on to QDialog afterwards, so focus handling is not swallowed.
    if (IsFieldLeft(event)) {
        if (watched == dt.edit)
            CheckAccount(true);
        else if (watched == kt.edit)
            CheckAccount(false);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmPeriodOperationF::CheckAccount(bool debit) {
    AccountField& f = debit ? dt : kt;
    // An empty account means no filter on that side, so it is accepted without a lookup.
    if (f.edit->text().isEmpty())
        return;
    const ledger::AccountInfo a = FindAccount(f.edit->text());
    if (a.found) {
        // On a match the edit is rewritten with the account's own ans, so the text that is checked
        // may differ from the text that was typed.
        f.edit->setText(a.ans);
        f.name->setText(a.name);
        return;
    }
    // An unknown account is cleared before the warning. Build() therefore never sees an account
    // that failed its check.
    f.edit->clear();
    f.name->clear();
    ShowWarning(debit ? QStringLiteral("Няма такава с-ка ДТ") : QStringLiteral("Няма такава с-ка КТ"));
}

std::optional<ledger::ReportQuery> TfrmPeriodOperationF::Build() {
    const std::optional<ledger::Period> p = resolve(period, edFrom, edTo);
    if (!p)
        return std::nullopt;
    // The dt and kt texts go in as they stand, and empty means that side is not filtered.
    return ledger::BuildOperationListQuery(*p, dt.edit->text(), kt.edit->text());
}

void TfrmPeriodOperationF::ShowClick() {
    if (const std::optional<ledger::ReportQuery> q = Build())
        ShowOperationList(*q);
}

TfrmPeriodSmetkaF::TfrmPeriodSmetkaF(QWidget* parent) : QDialog(parent), period(this) {
    setWindowTitle(QStringLiteral("Дневник на сметка"));
    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Начален месец"), this), 0, 0);
    fields->addWidget(period.cbStartMonth, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("Начална год."), this), 0, 2);
    fields->addWidget(period.seStartYear, 0, 3);
    fields->addWidget(new QLabel(QStringLiteral("Краен месец"), this), 1, 0);
    fields->addWidget(period.cbEndMonth, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Крайна год."), this), 1, 2);
    fields->addWidget(period.seEndYear, 1, 3);
    edFrom = dateEdit(this, "edFrom");
    edTo = dateEdit(this, "edTo");
    fields->addWidget(new QLabel(QStringLiteral("От дата на опер."), this), 2, 0);
    fields->addWidget(edFrom, 2, 1);
    fields->addWidget(new QLabel(QStringLiteral("До дата на опер."), this), 3, 0);
    fields->addWidget(edTo, 3, 1);
    account = accountField(this, 10, "edAccount");
    cbSide = new QComboBox(this);
    cbSide->setObjectName(QStringLiteral("cbSide"));
    // The item order must match ledger::JournalSide, because Build() casts the index to that enum.
    // Index 0 means either side, 1 debit only and 2 credit only.
    cbSide->addItems({QStringLiteral("Сметката в ДТ или КТ"), QStringLiteral("Сметката само в ДТ"),
                      QStringLiteral("Сметката само в КТ")});
    QFont bold = cbSide->font();
    bold.setBold(true);
    cbSide->setFont(bold);
    auto* sideBox = new QGroupBox(QStringLiteral("Избор"), this);
    (new QHBoxLayout(sideBox))->addWidget(cbSide);
    btnGenerate = new QPushButton(QStringLiteral("Генерирай"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnReset = new QPushButton(QStringLiteral("Отначало"), this);
    for (QPushButton* b : {btnGenerate, btnExit, btnReset}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnGenerate);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(accountGroup(this, QStringLiteral("Избор на сметка"), account));
    layout->addWidget(sideBox);
    layout->addLayout(buttons);
    InstallEnterAsTab(this);

    account.edit->installEventFilter(this);
    // The journal uses the debit/credit picker, so here the list shows turnovers in two colours
    // and the name label, unlike the operation dialog.
    connect(account.button, &QPushButton::clicked, this, [this] {
        const ledger::AccountInfo a = PickAccountDtKt();
        if (!a.found)
            return;
        account.edit->setText(a.ans);
        account.name->setText(a.name);
    });
    connect(btnGenerate, &QPushButton::clicked, this, [this] { GenerateClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnReset, &QPushButton::clicked, this, [this] { Reset(); });
    Reset();
}

void TfrmPeriodSmetkaF::Reset() {
    period.Reset();
    for (QLineEdit* e : {edFrom, edTo, account.edit}) e->clear();
    account.name->clear();
    cbSide->setCurrentIndex(0);
}

bool TfrmPeriodSmetkaF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == account.edit && IsFieldLeft(event))
        CheckAccount();
    return QDialog::eventFilter(watched, event);
}

// Unlike the operation dialog's check, there is no empty-text shortcut here. A miss clears only
// the name and leaves the typed text in the edit for the user to correct.
void TfrmPeriodSmetkaF::CheckAccount() {
    ledger::AccountInfo a;
    if (FindAccountDtKt(account.edit->text(), a)) {
        account.edit->setText(a.ans);
        account.name->setText(a.name);
        return;
    }
    account.name->clear();
    ShowWarning(QStringLiteral("Няма такава сметка"));
}

std::optional<ledger::ReportQuery> TfrmPeriodSmetkaF::Build() {
    const std::optional<ledger::Period> p = resolve(period, edFrom, edTo);
    if (!p)
        return std::nullopt;
    // The journal query can refuse too, for example over the account or the side. That refusal is
    // shown here in the same way as a period refusal.
    try {
        return ledger::BuildAccountJournalQuery(*p, account.edit->text(),
                                                static_cast<ledger::JournalSide>(cbSide->currentIndex()));
    } catch (const RuleError& e) {
        ShowWarning(e.message());
    }
    return std::nullopt;
}

void TfrmPeriodSmetkaF::GenerateClick() {
    if (const std::optional<ledger::ReportQuery> q = Build())
        ShowAccountJournal(*q);
}

// ---------------------------------------------------------------- result windows

TfrmSprOpisF::TfrmSprOpisF(const ledger::ReportQuery& query, bool journal, QWidget* parent)
    : QDialog(parent), query_(query), journal_(journal), tr_(Datam->db, fb::Isolation::Snapshot) {
    const QString title =
        journal ? QStringLiteral("Дневник на сметка") : QStringLiteral("Хронологичен опис на операции");
    setWindowTitle(title);
    resize(1100, 600);
    const RegisterToolBar tools = MakeRegisterToolBar(this, {RegisterCommand::Exit, RegisterCommand::Print});
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridOper"));
    // In the operation list each title gets "|" and its column number, so "Год." becomes "Год.|1".
    // In the journal the titles stay plain.
    auto t = [journal](const char* text, int n) {
        const QString s = QString::fromUtf8(text);
        return journal ? s : s + QStringLiteral("|") + QString::number(n);
    };
    std::vector<grid::GridColumn> cols = {
        {QStringLiteral("NY"), t("Год.", 1)},
        {QStringLiteral("NM"), t("Мес.", 2)},
        {QStringLiteral("OMN"), t("Оп. за мес.", 3)},
        {QStringLiteral("REF_NUM"), t("Док.N:", 4)},
        {QStringLiteral("REF"), t("Документ", 5)},
        {QStringLiteral("DATE_D"), t("Дата Док.", 6), QStringLiteral("dd.MM.yyyy")},
        {QStringLiteral("DTANS"), t("С-ка ДТ", 7)},
        {QStringLiteral("DTPART"), t("Партида ДТ", 8)},
        {QStringLiteral("KTANS"), t("С-ка КТ", 9)},
        {QStringLiteral("KTPART"), t("Партида КТ", 10)},
        {QStringLiteral("NVALUE"), t("Сума в лв", 11), QStringLiteral("#,##0.00")},
        {QStringLiteral("OSN"), t("Счетоводен текст", 12), {}, 260},
    };
    // Index 8 is KTANS and index 10 is NVALUE. So "Общо" sits under the credit account column and
    // the sum sits under the amount column. Inserting a column before them would shift both.
    cols[8].footerText = QStringLiteral("Общо");
    cols[10].footerSum = true;
    // The user and operation-kind columns are added only to the operation list, after the twelve
    // common columns. This leaves the indices above unchanged.
    if (!journal) {
        cols.push_back({QStringLiteral("USERNAME"), t("Потребител", 13)});
        cols.push_back({QStringLiteral("KINDOPERNAME"), t("Операция", 14)});
    }
    grid->setColumns(cols);
    grid->setDichromatic(HasDichromatic);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setPrintOptions({InstitutionHeader,
                           journal ? QStringLiteral("ДНЕВНИК НА СМЕТКА")
                                   : QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА СЧЕТОВОДНИ ОПЕРАЦИИ"),
                           query.caption, false});
    // Sum is both a grid popup-free command and a toolbar action, while Print on the toolbar goes
    // to the RTF template rather than the grid's own printing.
    grid->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs | grid::Print);
    tools.bar->addAction(grid->action(grid::Sum));
    connect(tools.actPrint, &QAction::triggered, this, [this] { PrintClick(); });

    lblCaption = new QLabel(query.caption, this);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setWordWrap(true);
    lblCaption->setAutoFillBackground(true);
    QPalette pal = lblCaption->palette();
    pal.setColor(QPalette::Window, QColor(242, 242, 242));
    lblCaption->setPalette(pal);
    QFont bold = lblCaption->font();
    bold.setBold(true);
    lblCaption->setFont(bold);
    lblCaption->setContentsMargins(6, 4, 6, 4);
    lblOsn = new QLabel(this);
    lblKind = new QLabel(this);
    auto* info = new QGridLayout;
    SetPanelMargins(info);
    info->addWidget(new QLabel(QStringLiteral("Основание:"), this), 0, 0);
    info->addWidget(lblOsn, 0, 1);
    info->addWidget(new QLabel(QStringLiteral("Док:"), this), 1, 0);
    info->addWidget(lblKind, 1, 1);
    info->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(lblCaption);
    layout->addWidget(grid, 1);
    layout->addLayout(info);
    // The two labels below the grid follow the current row's basis text and operation kind.
    connect(grid, &grid::GridView::currentRowChanged, this, [this] { showCurrent(); });

    // Loads the report in the window's own transaction. It is committed in done().
    ledger::LoadReportQuery(tr_, query_, grid->rows());
    if (grid->rows().rowCount() > 0)
        grid->setCurrentRow(0);
    // Called directly as well, so that with no rows the labels are still set to empty text.
    showCurrent();
    grid->setFocus();
}

TfrmSprOpisF::~TfrmSprOpisF() = default;

void TfrmSprOpisF::showCurrent() {
    const int row = grid->currentRow();
    // A row of -1 means there is no current row. In that case both labels are cleared instead of
    // reading a field.
    lblOsn->setText(row < 0 ? QString() : grid->rows().value(row, QStringLiteral("OSN")).toString());
    lblKind->setText(row < 0 ? QString()
                             : grid->rows().value(row, QStringLiteral("KINDOPERNAME")).toString());
}

void TfrmSprOpisF::PrintClick() {
    // Copies every grid row into the template's data set. The template file, the output document
    // name, the heading and the caption then depend on whether this is the journal or the
    // operation list. The last argument is the message shown when the template is missing.
    rtf::TemplateFiller f;
    const QString set = journal_ ? QStringLiteral("QryOper") : QStringLiteral("QryOPer");
    grid->rows().copyTo(f.dataSet(set));
    if (journal_)
        ShowRtfList(f, QStringLiteral("HronoReport.Rtf"), QStringLiteral("HronoRreport.Doc"),
                    QStringLiteral("ДНЕВНИК НА СМЕТКА"), query_.caption,
                    QStringLiteral("Липсва файл HronoReport.Rtf за изготвяне на справка"));
    else
        ShowRtfList(f, QStringLiteral("HronoOperRptnew.Rtf"), QStringLiteral("HronoOperRptnew.Doc"),
                    QStringLiteral("ХРОНОЛОГИЧЕН ОПИС НА СЧЕТОВОДНИ ОПЕРАЦИИ"), query_.caption,
                    QStringLiteral("Липсва файл HronoOperRptnew.Rtf за изготвяне на справка"));
}

void TfrmSprOpisF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// Each Show function runs its window modally and returns when it closes. The report window opened
// from ShowClick or GenerateClick stacks above the still-open period dialog, so several reports
// can be made in a row.
void ShowOperationListPeriod() {
    TfrmPeriodOperationF f;
    ui::execDialog(f);
}

void ShowAccountJournalPeriod() {
    TfrmPeriodSmetkaF f;
    ui::execDialog(f);
}

void ShowOperationList(const ledger::ReportQuery& query) {
    TfrmSprOpisF f(query, false);
    ui::execDialog(f);
}

void ShowAccountJournal(const ledger::ReportQuery& query) {
    TfrmSprOpisF f(query, true);
    ui::execDialog(f);
}
