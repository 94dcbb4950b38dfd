/*
 * Runs the manual posting window, where the user fills a document head, a debit side, a credit
 * side and an amount, and collects the resulting articles in entry before posting them. It also
 * provides two row pickers, one for kinds of partidas and one for the persons of a partida.
 * Widgets and entry are kept in step both ways: Collect copies the fields into entry before each
 * action, ShowEntry and refreshList copy entry back, and the partida fields also copy on every
 * user edit. entry reads through Datam->trRead, which the constructor restarts and done commits.
 * ResetClick and done ask ledger::MayLeaveDocument first and change nothing when it refuses.
 */
#include "ledger/frmmanualentry.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmoperlists.h"
#include "ledger/postingrun.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// Accepts digits and spaces only, at any length, the empty text included; each edit's own length
// limit caps it.
QRegularExpressionValidator* digits(QObject* parent) {
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), parent);
}

// autoDefault is off, so a focused ellipsis never becomes the default button that Enter would
// press.
QPushButton* ellipsis(QWidget* parent) {
    auto* b = new QPushButton(QStringLiteral("..."), parent);
    b->setFixedWidth(28);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// ---------------------------------------------------------------- pickers

TfrmRowPickerF::TfrmRowPickerF(const QString& title, std::vector<grid::GridColumn> columns, QWidget* parent)
    : QDialog(parent), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    // tr_ is not started here: each Pick function starts it before running its query, and done
    // commits it whatever the result.
    setWindowTitle(title);
    resize(520, 400);
    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridPick"));
    grid->setColumns(std::move(columns));
    grid->setMultiSelect(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid);
    layout->addLayout(buttons.row);
    // OK and row activation accept only while a row is current; an empty list keeps the dialog
    // open until Exit.
    auto choose = [this] {
        if (grid->currentRow() >= 0)
            accept();
    };
    connect(btnOk, &QPushButton::clicked, this, choose);
    connect(grid, &grid::GridView::rowActivated, this, choose);
}

TfrmRowPickerF::~TfrmRowPickerF() = default;

QVariant TfrmRowPickerF::Value(const QString& field) const {
    const int row = grid->currentRow();
    // No current row gives a null QVariant, which reads as empty text and 0.
    return row < 0 ? QVariant() : grid->rows().value(row, field);
}

void TfrmRowPickerF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

bool PickKindPartDtKt(QString& number, QString& name, int& id) {
    TfrmRowPickerF f(QStringLiteral("Счетоводни партиди"),
                     {{QStringLiteral("NUM"), QStringLiteral("N:"), {}, 50},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 380}});
    f.transaction().start();
    // Rows with ID 0 or below are left out of the list.
    fb::Query q(f.transaction(), QStringLiteral("select * from KindPart where ID > 0 order by NUM"));
    q.exec();
    f.grid->rows().load(q);
    if (f.grid->rows().rowCount() > 0)
        f.grid->setCurrentRow(0);
    // name is cleared before the dialog, so a cancel leaves it empty while number and id keep the
    // caller's values; PickKindClick relies on this to empty its label.
    name.clear();
    if (ui::execDialog(f) != QDialog::Accepted)
        return false;
    number = f.Value(QStringLiteral("NUM")).toString().trimmed();
    name = f.Value(QStringLiteral("NAME")).toString().trimmed();
    // ID has no column but is loaded by select * with the other fields, as are CUST_ID and ID in
    // PickAccountPartida.
    id = f.Value(QStringLiteral("ID")).toInt();
    return true;
}

std::optional<PickedPartida> PickAccountPartida(int codeAns, const QString& kindNumber) {
    TfrmRowPickerF f(QStringLiteral("Лица към счетоводна партида"),
                     {{QStringLiteral("PAR"), QStringLiteral("Парт."), {}, 45},
                      {QStringLiteral("CUSTNUM"), QStringLiteral("Клиент N:"), {}, 80},
                      {QStringLiteral("NUM"), QStringLiteral("N:"), {}, 40},
                      {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 300}});
    f.transaction().start();
    // Only partidas of this account, of the configured remote location and of the trimmed kind
    // number are listed, ordered by client number and then by order number.
    fb::Query q(f.transaction(),
                QStringLiteral("select * from Part where CODEANS = :code and ONR = :onr and PAR = :par "
                               "order by CUSTNUM, NUM"));
    q.bind(QStringLiteral("code"), codeAns)
        .bind(QStringLiteral("onr"), InstitutionConfig.RRemoteLocationId)
        .bind(QStringLiteral("par"), kindNumber.trimmed())
        .exec();
    f.grid->rows().load(q);
    if (f.grid->rows().rowCount() > 0)
        f.grid->setCurrentRow(0);
    if (ui::execDialog(f) != QDialog::Accepted)
        return std::nullopt;
    PickedPartida p;
    p.custNum = f.Value(QStringLiteral("CUSTNUM")).toString().trimmed();
    p.name = f.Value(QStringLiteral("NAME")).toString().trimmed();
    p.num = f.Value(QStringLiteral("NUM")).toString().trimmed();
    p.partId = f.Value(QStringLiteral("ID")).toInt();
    p.custId = f.Value(QStringLiteral("CUST_ID")).toInt();
    return p;
}

// ---------------------------------------------------------------- the entry window

TfrmManualEntryF::SideWidgets TfrmManualEntryF::makeSide(bool debit) {
    SideWidgets w;
    // Object names end in the side: "edKind" on the credit side gives edKindKt.
    const char* prefix = debit ? "Dt" : "Kt";
    auto name = [prefix](const char* what) {
        return QStringLiteral("%1%2").arg(QString::fromLatin1(what), QString::fromLatin1(prefix));
    };
    w.group = new QGroupBox(debit ? QStringLiteral("С-ка ДТ") : QStringLiteral("С-ка КТ"), this);
    w.edAccount = LimitedEdit(w.group, 10);
    w.edAccount->setObjectName(name("edAccount"));
    w.edAccount->setValidator(digits(w.edAccount));
    w.btnAccount = ellipsis(w.group);
    w.lblAccount = new QLabel(w.group);
    w.lblAccount->setMinimumWidth(220);
    w.pagePartida = new QWidget(w.group);
    w.edKind = LimitedEdit(w.pagePartida, 2);
    w.edKind->setObjectName(name("edKind"));
    w.edKind->setValidator(digits(w.edKind));
    w.btnKind = ellipsis(w.pagePartida);
    w.lblKind = new QLabel(w.pagePartida);
    w.edCust = LimitedEdit(w.pagePartida, 6);
    w.edCust->setObjectName(name("edCust"));
    w.edCust->setValidator(digits(w.edCust));
    w.btnCust = ellipsis(w.pagePartida);
    w.edNum = LimitedEdit(w.pagePartida, 2);
    w.edNum->setObjectName(name("edNum"));
    w.edNum->setValidator(digits(w.edNum));
    w.lblPerson = new QLabel(w.pagePartida);
    w.lblPartida = new QLabel(w.pagePartida);
    w.lblPartida->setWordWrap(true);
    // Widths fit three digits (kind, order number) or seven (client) plus 14 px for the frame.
    for (QLineEdit* e : {w.edKind, w.edNum})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 14);
    w.edCust->setFixedWidth(w.edCust->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 14);

    // The partida page is hidden as a whole when the side's account has no partidas; see showSide
    // and AccountLeft.
    auto* page = new QGridLayout(w.pagePartida);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(new QLabel(QStringLiteral("Партида"), w.pagePartida), 0, 0);
    page->addWidget(w.edKind, 0, 1);
    page->addWidget(w.btnKind, 0, 2);
    page->addWidget(w.lblKind, 0, 3, 1, 3);
    page->addWidget(new QLabel(QStringLiteral("Клиент N:"), w.pagePartida), 1, 0);
    page->addWidget(w.edCust, 1, 1);
    page->addWidget(w.btnCust, 1, 2);
    page->addWidget(new QLabel(QStringLiteral("N: по ред"), w.pagePartida), 1, 3);
    page->addWidget(w.edNum, 1, 4);
    page->addWidget(w.lblPerson, 2, 0, 1, 6);
    page->addWidget(w.lblPartida, 3, 0, 1, 6);
    page->setColumnStretch(5, 1);

    auto* g = new QGridLayout(w.group);
    g->addWidget(new QLabel(QStringLiteral("Сметка"), w.group), 0, 0);
    g->addWidget(w.edAccount, 0, 1);
    g->addWidget(w.btnAccount, 0, 2);
    g->addWidget(w.lblAccount, 0, 3);
    g->addWidget(w.pagePartida, 1, 0, 1, 4);
    g->setColumnStretch(3, 1);
    g->setRowStretch(2, 1);

    // Only the account edit is watched, so eventFilter can react to focus leaving it.
    w.edAccount->installEventFilter(this);
    connect(w.btnAccount, &QPushButton::clicked, this, [this, debit] { PickAccountClick(debit); });
    connect(w.btnKind, &QPushButton::clicked, this, [this, debit] { PickKindClick(debit); });
    connect(w.btnCust, &QPushButton::clicked, this, [this, debit] { PickPartidaClick(debit); });
    // The partida parts go into the side as they are typed.
    auto copy = [this, debit] {
        // The side is chosen on each call instead of being captured, because the returned copy is
        // assigned to dt or kt after makeSide ends.
        ledger::EntrySide& s = debit ? entry.dt : entry.kt;
        SideWidgets& sw = debit ? dt : kt;
        s.par = sw.edKind->text();
        s.custNum = sw.edCust->text();
        s.num = sw.edNum->text();
    };
    // textEdited fires on user typing only, so the setText calls in showSide and in the pickers do
    // not come back here.
    for (QLineEdit* e : {w.edKind, w.edCust, w.edNum}) connect(e, &QLineEdit::textEdited, this, copy);
    return w;
}

// entry is bound to the shared read transaction of Datam.
TfrmManualEntryF::TfrmManualEntryF(QWidget* parent) : QDialog(parent), entry(Datam->trRead) {
    setWindowTitle(QStringLiteral("Счетоводни операции"));
    resize(980, 720);

    auto* head = new QGroupBox(QStringLiteral("Основни данни"), this);
    edNumber = LimitedEdit(head, 10, "edNumber");
    edDate = LimitedEdit(head, 10, "edDate");
    edDate->setFixedWidth(edDate->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 16);
    edOsn = LimitedEdit(head, 40, "edOsn");
    cbStart = new QComboBox(head);
    cbStart->setObjectName(QStringLiteral("cbStart"));
    // Index 1 makes the article start from the credit side; lblSideMark shows ДТ or КТ to match.
    cbStart->addItems({QStringLiteral("Начало от ДТ с-ка"), QStringLiteral("Начало от КТ с-ка")});
    lblSideMark = new QLabel(head);
    QFont big = lblSideMark->font();
    // The side mark is bold at twice the normal point size, with room kept for "ДТ".
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    lblSideMark->setFont(big);
    lblSideMark->setMinimumWidth(lblSideMark->fontMetrics().horizontalAdvance(QStringLiteral("ДТ")) + 8);
    auto* hg = new QGridLayout(head);
    hg->addWidget(new QLabel(QStringLiteral("Номер на Док."), head), 0, 0);
    hg->addWidget(edNumber, 0, 1);
    hg->addWidget(new QLabel(QStringLiteral("Дата на док."), head), 0, 2);
    hg->addWidget(edDate, 0, 3);
    hg->addWidget(new QLabel(QStringLiteral("Начална сметка:"), head), 0, 4);
    hg->addWidget(cbStart, 0, 5);
    hg->addWidget(lblSideMark, 0, 6, 2, 1);
    hg->addWidget(new QLabel(QStringLiteral("Основание:"), head), 1, 0);
    hg->addWidget(edOsn, 1, 1, 1, 5);
    hg->setColumnStretch(7, 1);

    dt = makeSide(true);
    kt = makeSide(false);

    edAmount = new QLineEdit(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    // Digits, minus, point and spaces are accepted; Collect strips the spaces before parsing.
    edAmount->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9. ]*")), edAmount));
    edAmount->setAlignment(Qt::AlignRight);
    edAmount->setFixedWidth(edAmount->fontMetrics().horizontalAdvance(QStringLiteral("-000 000 000.00 лв.")));
    btnConfirm = new QPushButton(QStringLiteral("Потвърди операцията"), this);
    btnConfirm->setAutoDefault(false);
    edText = LimitedEdit(this, 80, "edText");
    auto* amountRow = new QGridLayout;
    amountRow->addWidget(new QLabel(QStringLiteral("Сума "), this), 0, 0);
    amountRow->addWidget(edAmount, 0, 1);
    amountRow->addWidget(btnConfirm, 0, 2);
    amountRow->addWidget(new QLabel(QStringLiteral("Счетоводен текст за сумата"), this), 1, 0);
    amountRow->addWidget(edText, 1, 1, 1, 3);
    amountRow->setColumnStretch(3, 1);

    grid = new grid::GridView(this);
    grid->setObjectName(QStringLiteral("gridArticles"));
    grid->setColumns({{QStringLiteral("dtans"), QStringLiteral("С-ка ДТ")},
                      {QStringLiteral("dtpart"), QStringLiteral("Партида ДТ"), {}, 130},
                      {QStringLiteral("ktAns"), QStringLiteral("С-ка КТ")},
                      {QStringLiteral("ktPart"), QStringLiteral("Партида КТ"), {}, 130},
                      {QStringLiteral("nValue"),
                       QStringLiteral("Стойност"),
                       QStringLiteral("##0.00"),
                       0,
                       {},
                       Qt::red,
                       true},
                      {QStringLiteral("Osn"), QStringLiteral("Счет. текст"), {}, 300}});
    grid->setMultiSelect(false);
    // The grid's own popup commands are removed, so its context menu holds only actRemove.
    grid->setPopupCommands({});
    actRemove = new QAction(QStringLiteral("Премахни операцията"), grid);
    grid->addAction(actRemove);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Счетоводни статии за осчетоводяване"), QString(), false});

    btnContinue = new QPushButton(QStringLiteral("Продължи Сч. статия"), this);
    btnCancel = new QPushButton(QStringLiteral("Отказ от Осч."), this);
    btnCancel->setToolTip(QStringLiteral("Отказ от осчетоводяване на въведеното до момента по сч. статия"));
    btnPost = new QPushButton(QStringLiteral("Осчетоводи"), this);
    btnPost->setToolTip(QStringLiteral("Осчетоводява въведените операции"));
    btnNew = new QPushButton(QStringLiteral("Нова Сч. Статия"), this);
    btnNew->setToolTip(QStringLiteral("Започвате нова статия "));
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {btnContinue, btnCancel, btnPost, btnNew, btnExit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // The stretch at index 4 pushes the exit button away from the other four.
    buttons->insertStretch(4);

    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    btnSum = new QPushButton(QStringLiteral("Сума"), this);
    btnPrint = new QPushButton(QStringLiteral("Печат на Въведените и неосчетоводени операции"), this);
    for (QPushButton* b : {btnSum, btnPrint}) b->setAutoDefault(false);
    auto* status = new QHBoxLayout;
    status->addWidget(lblCount);
    status->addSpacing(24);
    status->addWidget(new QLabel(QStringLiteral("Общо"), this));
    status->addWidget(lblTotal);
    status->addStretch();
    status->addWidget(btnSum);
    status->addWidget(btnPrint);

    auto* sides = new QHBoxLayout;
    sides->addWidget(dt.group);
    sides->addWidget(kt.group);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(head);
    layout->addLayout(sides);
    layout->addLayout(amountRow);
    layout->addWidget(grid, 1);
    layout->addLayout(buttons);
    layout->addLayout(status);
    InstallEnterAsTab(this);

    connect(cbStart, &QComboBox::currentIndexChanged, this, [this](int i) {
        entry.startFromCredit = i == 1;
        lblSideMark->setText(i == 1 ? QStringLiteral("КТ") : QStringLiteral("ДТ"));
    });
    // A changed amount takes a new text.
    connect(edAmount, &QLineEdit::textEdited, this, [this] { edText->clear(); });
    connect(btnConfirm, &QPushButton::clicked, this, [this] { ConfirmClick(); });
    connect(btnContinue, &QPushButton::clicked, this, [this] { ContinueClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
    connect(btnPost, &QPushButton::clicked, this, [this] { PostClick(); });
    connect(btnNew, &QPushButton::clicked, this, [this] { NewClick(); });
    // Exit rejects, so it passes through done just like closing the window.
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(actRemove, &QAction::triggered, this, [this] { RemoveClick(); });
    connect(btnSum, &QPushButton::clicked, this, [this] { grid->setFooterVisible(!grid->footerVisible()); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { PrintClick(); });

    // Ending and restarting trRead gives entry a fresh view before ResetClick first fills the
    // window.
    Datam->trRead.commitIfActive();
    Datam->trRead.start();
    ResetClick();
}

TfrmManualEntryF::~TfrmManualEntryF() = default;

void TfrmManualEntryF::showSide(const ledger::EntrySide& side, SideWidgets& w) {
    w.edAccount->setText(side.account.ans);
    w.lblAccount->setText(side.account.name);
    // Partida fields are visible only for an account with partidas.
    w.pagePartida->setVisible(side.hasPartidas());
    w.edKind->setText(side.par);
    w.edCust->setText(side.custNum);
    w.edNum->setText(side.num);
    // Labels are cleared only for empty parts; a filled part keeps whatever the last pick showed.
    if (side.par.isEmpty())
        w.lblKind->clear();
    if (side.custNum.isEmpty()) {
        w.lblPerson->clear();
        w.lblPartida->clear();
    }
}

void TfrmManualEntryF::ShowEntry() {
    edNumber->setText(entry.number);
    edDate->setText(entry.dateText);
    edOsn->setText(entry.osn);
    cbStart->setCurrentIndex(entry.startFromCredit ? 1 : 0);
    lblSideMark->setText(entry.startFromCredit ? QStringLiteral("КТ") : QStringLiteral("ДТ"));
    showSide(entry.dt, dt);
    showSide(entry.kt, kt);
    edAmount->setText(FormatSum(entry.amount));
    edText->setText(entry.articleText);
    refreshList();
}

void TfrmManualEntryF::Collect() {
    entry.number = edNumber->text();
    entry.dateText = edDate->text();
    entry.osn = edOsn->text();
    entry.startFromCredit = cbStart->currentIndex() == 1;
    QString amount = edAmount->text();
    amount.remove(QLatin1Char(' '));
    entry.amount = Round2(amount.toDouble());
    entry.articleText = edText->text();
    // Same copy as the edit handler from makeSide, done here for both sides at once.
    for (bool debit : {true, false}) {
        ledger::EntrySide& s = debit ? entry.dt : entry.kt;
        SideWidgets& w = debit ? dt : kt;
        s.par = w.edKind->text();
        s.custNum = w.edCust->text();
        s.num = w.edNum->text();
    }
}

void TfrmManualEntryF::refreshList() {
    // Id is loaded with the rows but has no column; RemoveClick works on the grid row index, not
    // on Id.
    const QStringList fields = {QStringLiteral("Id"),    QStringLiteral("dtans"),  QStringLiteral("dtpart"),
                                QStringLiteral("ktAns"), QStringLiteral("ktPart"), QStringLiteral("nValue"),
                                QStringLiteral("Osn")};
    std::vector<QVariantList> rows;
    for (const ledger::ListedArticle& l : entry.articles())
        rows.push_back({l.id, l.article.dt.ans, l.article.dt.part, l.article.kt.ans, l.article.kt.part,
                        l.article.value, l.article.osn});
    grid->rows().setRows(fields, std::move(rows));
    lblCount->setText(QStringLiteral("Бр.Операции за осч. %1").arg(entry.count()));
    lblTotal->setText(FormatSum(entry.total()));
}

void TfrmManualEntryF::ResetClick() {
    // When MayLeaveDocument refuses, the window keeps its contents.
    if (!ledger::MayLeaveDocument(entry.token.value(), ledger::LeaveDocument::Clear))
        return;
    entry.Reset();
    // Both sides are enabled again after ContinueClick locked one of them.
    dt.group->setEnabled(true);
    kt.group->setEnabled(true);
    ShowEntry();
    edNumber->setFocus();
}

bool TfrmManualEntryF::eventFilter(QObject* watched, QEvent* event) {
    // closing_ stops account lookups and their warnings once done has begun.
    if (IsFieldLeft(event) && !closing_) {
        if (watched == dt.edAccount)
            AccountLeft(true);
        else if (watched == kt.edAccount)
            AccountLeft(false);
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmManualEntryF::AccountLeft(bool debit) {
    SideWidgets& w = debit ? dt : kt;
    ledger::EntrySide& s = debit ? entry.dt : entry.kt;
    // Empty text, or the account already set on the side, makes no second lookup.
    if (w.edAccount->text().isEmpty() || w.edAccount->text() == s.account.ans)
        return;
    ledger::AccountInfo a;
    // An unknown account clears the name label and warns, while the side keeps its earlier
    // account.
    if (!FindAccountDtKt(w.edAccount->text(), a)) {
        w.lblAccount->clear();
        ShowWarning(debit ? QStringLiteral("Липсва такава сметка ДТ")
                          : QStringLiteral("Липсва такава сметка КТ"));
        return;
    }
    s.setAccount(a);
    w.lblAccount->setText(a.name);
    w.pagePartida->setVisible(s.hasPartidas());
}

void TfrmManualEntryF::PickAccountClick(bool debit) {
    const ledger::AccountInfo a = PickAccountDtKt();
    // A cancelled picker (found false) changes nothing.
    if (!a.found)
        return;
    SideWidgets& w = debit ? dt : kt;
    ledger::EntrySide& s = debit ? entry.dt : entry.kt;
    s.setAccount(a);
    w.edAccount->setText(a.ans);
    w.lblAccount->setText(a.name);
    w.pagePartida->setVisible(s.hasPartidas());
}

void TfrmManualEntryF::PickKindClick(bool debit) {
    SideWidgets& w = debit ? dt : kt;
    // number starts from the edit, so a cancelled pick writes the same number back and only the
    // kind label is emptied.
    QString number = w.edKind->text(), name;
    int id = 0;
    PickKindPartDtKt(number, name, id);
    w.edKind->setText(number);
    w.lblKind->setText(name);
    (debit ? entry.dt : entry.kt).par = number;
}

void TfrmManualEntryF::PickPartidaClick(bool debit) {
    SideWidgets& w = debit ? dt : kt;
    ledger::EntrySide& s = debit ? entry.dt : entry.kt;
    // A kind must be entered first, since the picker filters by it.
    if (w.edKind->text().trimmed().isEmpty())
        return;
    // The labels are cleared before picking, so a cancel leaves them empty.
    w.lblPerson->clear();
    w.lblPartida->clear();
    const std::optional<PickedPartida> p = PickAccountPartida(s.account.code, w.edKind->text());
    if (!p)
        return;
    w.edCust->setText(p->custNum);
    // The person label shows the client number and the partida label shows the name.
    w.lblPerson->setText(p->custNum);
    w.edNum->setText(p->num);
    w.lblPartida->setText(p->name);
    s.custNum = p->custNum;
    s.num = p->num;
}

void TfrmManualEntryF::ConfirmClick() {
    Collect();
    // When Confirm returns false, the list is not refreshed.
    if (!entry.Confirm())
        return;
    refreshList();
}

void TfrmManualEntryF::ContinueClick() {
    Collect();
    entry.ContinueArticle();
    // The side the article started from is locked and the other is opened: starting from credit
    // locks the credit group and moves focus to the debit account.
    const bool fromCredit = entry.startFromCredit;
    (fromCredit ? kt : dt).group->setEnabled(false);
    (fromCredit ? dt : kt).group->setEnabled(true);
    ShowEntry();
    (fromCredit ? dt : kt).edAccount->setFocus();
}

void TfrmManualEntryF::CancelClick() {
    // Asks only when there are articles to drop.
    if (!entry.articles().empty() && !ConfirmYesNo(QStringLiteral("Потвърдете отказа от осчетоводяване")))
        return;
    entry.ClearArticles();
    refreshList();
}

void TfrmManualEntryF::PostClick() {
    Collect();
    // A successful post is followed by ResetClick, which starts the next document if
    // MayLeaveDocument allows it.
    if (!entry.Post())
        return;
    ResetClick();
}

void TfrmManualEntryF::NewClick() {
    // The question names the number of unposted articles, e.g. 3.
    if (!entry.articles().empty() &&
        !ConfirmYesNo(
            QStringLiteral("Имате въведени неосчетоводени ") + QString::number(entry.count()) +
            QStringLiteral(" операции! Желаете ли да ги премахна и да продължа с нова счетоводна статия?")))
        return;
    entry.ClearArticles();
    ResetClick();
}

void TfrmManualEntryF::RemoveClick() {
    // The grid row index is passed as the article's position; it is -1 when no row is current.
    entry.RemoveArticle(grid->currentRow());
    refreshList();
}

void TfrmManualEntryF::PrintClick() {
    if (entry.articles().empty()) {
        AppMessageBox(
            QStringLiteral("Липсват въведени счетоводни операции за осчетоводяване.") + QStringLiteral("\r") +
            QStringLiteral("Печата е възможен ако сте записали поне една операция за осчетоводяване"));
        return;
    }
    // Collect comes first, so the printed head matches the fields as they stand.
    Collect();
    // Document number and date, basis, the start side's text and today's date, joined by newlines
    // into the print subtitle.
    const QStringList lines = {
        QStringLiteral("За Документ ") + entry.number + QStringLiteral(" от дата ") + entry.dateText,
        QStringLiteral("Основание ") + entry.osn, cbStart->currentText(),
        QStringLiteral(" Дата:") + sys::today().toString(QStringLiteral("dd.MM.yyyy"))};
    grid->print({InstitutionHeader, QStringLiteral("Счетоводни статии за осчетоводяване"),
                 lines.join(QLatin1Char('\n')), false});
}

void TfrmManualEntryF::done(int result) {
    // The callback asks only when unposted articles remain; a refusal keeps the window open.
    if (!ledger::MayLeaveDocument(entry.token.value(), ledger::LeaveDocument::Close, [this] {
            return entry.articles().empty() ||
                   ConfirmYesNo(QStringLiteral("Имате неосчетоводена операция Да напусна модула?"));
        }))
        return;
    // Set before the teardown, so focus leaving an account edit no longer triggers lookups.
    closing_ = true;
    entry.ClearArticles();
    grid->setFooterVisible(false);
    // Commits the shared read transaction that the constructor restarted.
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

void ShowManualEntry() {
    TfrmManualEntryF f;
    ui::execDialog(f);
}
