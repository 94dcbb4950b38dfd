/*
 * Builds the chart-of-accounts register and its dialogs: a grid read through its own read
 * transaction under an optional filter, an add dialog and an edit dialog that share one base form,
 * and a filter dialog that produces a TChartFilter. The register keeps filter_ and reloads its
 * rows through Refresh. Add and edit always call Refresh afterwards; delete and mark call it when
 * the rules report a change. ApplyFilter stores a new filter and refreshes. The account dialogs
 * gather their widgets into a TAccountInput through Input and leave checking and saving to
 * TAccountRules. The add dialog also recomputes which fields are enabled, from AccountFieldState,
 * whenever level, character or kind changes.
 */
#include "ledger/frmsmp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/frmbin.h"
#include "ledger/frmkindpart.h"
#include "ledger/frmparts.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

// The characters of accounts, for the account dialogs and the filter.
const QString kHarskaSql = QStringLiteral("Select * from Harska order by Code");

// The pictures of the sales-journal column: a tick for marked accounts, an empty box otherwise.
QIcon SellReportIcon(bool marked) {
    // A 14-pixel transparent square holds an 11-pixel box with a grey outline. When marked, a
    // two-stroke green tick is drawn from (3,7) down to (6,10) and up to (11,3).
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 11, 11);
    if (marked) {
        p.setPen(QPen(QColor(0, 128, 0), 2));
        p.drawLine(3, 7, 6, 10);
        p.drawLine(6, 10, 11, 3);
    }
    return QIcon(pm);
}

// Digits, blank and Backspace only (editing and clipboard keys still work; a validator keeps
// pasted text to digits and blanks).
bool RefusedKey(QKeyEvent* key) {
    const QString t = key->text();
    // A key is refused only when its text starts with a printable character and is not a single
    // digit or blank. Keys with no text, and Backspace or Ctrl combinations whose text is a
    // control character, pass through. For example, "7" and " " pass, while "a", "-" and a
    // two-character input such as "12" are refused.
    return !t.isEmpty() && t[0].isPrint() && !(t.size() == 1 && (t[0].isDigit() || t[0] == u' '));
}

QLineEdit* DigitsEdit(QWidget* parent, int maxLength) {
    QLineEdit* e = LimitedEdit(parent, maxLength);
    // The validator accepts only digits and blanks, which also covers text pasted into the field,
    // where no key event passes through RefusedKey.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    return e;
}

// Starts at "0.00". The validator allows an optional leading minus, digits, and one point or comma
// with digits after it. So "-12,5" and "3." are accepted, and "1.2.3" is not. The text is turned
// into a number later by TextToFloat in Input.
QLineEdit* AmountEdit(QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("0.00"), parent);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

// ---------------------------------------------------------------- register

TfrmSmpF::TfrmSmpF(QWidget* parent) : QDialog(parent), trSmp(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Сметкоплан"));
    resize(940, 560);
    using C = RegisterCommand;
    const RegisterToolBar tools =
        MakeRegisterToolBar(this, {C::Exit,
                                   {C::New, {}, QStringLiteral("Добави сметка")},
                                   {C::Edit, {}, QStringLiteral("Редакция на сметка")},
                                   {C::Delete, {}, QStringLiteral("Премахни сметка")}});
    QToolBar* bar = tools.bar;
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    // Level is enabled or disabled only in RowChanged, depending on the current row.
    actLevel = bar->addAction(QStringLiteral("Ниво"));
    actLevel->setToolTip(QStringLiteral("аналитично ниво"));
    actFilter = bar->addAction(QStringLiteral("Филтър"));
    actFilter->setToolTip(QStringLiteral("Филтър на сметкоплана"));

    pnlFilter = new QLabel(this);
    pnlFilter->setFrameShape(QFrame::Panel);
    pnlFilter->setFrameShadow(QFrame::Sunken);
    pnlFilter->setVisible(false);

    DBGridEh1 = new grid::GridView(this);
    grid::GridColumn har{QStringLiteral("RHAR"), QStringLiteral("Хар."), {}, 40};
    har.align = Qt::AlignCenter;
    // A null character stays blank; any other value shows HarShortText of its code.
    har.text = [](const QVariant& v) { return v.isNull() ? QString() : HarShortText(v.toInt()); };
    grid::GridColumn sell{QStringLiteral("RSELLREPORTEX"), QStringLiteral("Д.П."), {}, 40};
    sell.align = Qt::AlignCenter;
    const QIcon marked = SellReportIcon(true), unmarked = SellReportIcon(false);
    // Both icons are drawn once above and captured by value, so painting a cell only chooses one.
    // A value of 1 shows the tick and any other value shows the empty box. The iconText lambda
    // gives "✓" for 1 in the same way.
    sell.icon = [marked, unmarked](const QVariant& v) { return v.toInt() == 1 ? marked : unmarked; };
    sell.iconText = [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("✓") : QString(); };
    grid::GridColumn name{QStringLiteral("RNAME"), QStringLiteral("Наименование|3"), {}, 330};
    // This is the label for the count that Refresh writes into the footer of the next column, the
    // kind column, so the two read side by side.
    name.footerText = QStringLiteral("Бр. сметки");
    grid::GridColumn kind{QStringLiteral("RPARTNAME"), QStringLiteral("Аналитично ниво|4"), {}, 160};
    grid::GridColumn dts{QStringLiteral("RNDTS"), QStringLiteral("Салдо ДТ|5"), QStringLiteral("##0.00"),
                         100};
    dts.footerSum = true;
    grid::GridColumn kts{QStringLiteral("RNKTS"), QStringLiteral("Салдо КТ|6"), QStringLiteral("##0.00"),
                         100};
    kts.footerSum = true;
    DBGridEh1->setColumns({har,
                           sell,
                           {QStringLiteral("RSINS"), QStringLiteral("С-ка|1"), {}, 60},
                           {QStringLiteral("RSUBANS"), QStringLiteral("Под с-ка|2"), {}, 70},
                           name,
                           kind,
                           dts,
                           kts});
    // RCODE is the key field here, and CurrentRow reads it as the account code.
    DBGridEh1->rows().setKeyField(QStringLiteral("RCODE"));
    DBGridEh1->setDichromatic(HasDichromatic);
    // ApplyFilter later replaces the secondLine of these options with the filter caption.
    DBGridEh1->setPrintOptions({InstitutionHeader, QStringLiteral("Сметкоплан"), QString(), true});

    // The grid's own Print and Sum actions are placed on the toolbar, so they are the same actions
    // the grid uses.
    actPrint = DBGridEh1->action(grid::Print);
    actSum = DBGridEh1->action(grid::Sum);
    bar->addAction(actPrint);
    actFormat = bar->addAction(QStringLiteral("Формат"));
    actFormat->setToolTip(QStringLiteral("Формат на използвани партиди"));
    bar->addAction(actSum);

    // The pop-up menu: the grid commands under their own captions, the mark and "Изход".
    DBGridEh1->setPopupCommands(grid::Copy | grid::SelectAll | grid::SaveAs);
    DBGridEh1->action(grid::Copy)->setText(QStringLiteral("Copy"));
    DBGridEh1->action(grid::SelectAll)->setText(QStringLiteral("Select all"));
    DBGridEh1->action(grid::SaveAs)->setText(QStringLiteral("Save Selection as..."));
    auto* sep = new QAction(DBGridEh1);
    sep->setSeparator(true);
    DBGridEh1->addAction(sep);
    actMark = new QAction(QStringLiteral("Маркирай за участие в \"Дневник на продажбите\""), DBGridEh1);
    DBGridEh1->addAction(actMark);
    actPopupExit = new QAction(QStringLiteral("Изход"), DBGridEh1);
    actPopupExit->setShortcut(QKeySequence(Qt::Key_Escape));
    DBGridEh1->addAction(actPopupExit);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setSizeGripEnabled(false);
    stHarName = new QLabel(this);
    stHarName->setMinimumWidth(200);
    StatusBar1->addWidget(stHarName);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(pnlFilter);
    layout->addWidget(DBGridEh1, 1);
    layout->addWidget(StatusBar1);

    // Exit from the pop-up rejects the dialog, which also passes through done and commits trSmp.
    connect(actPopupExit, &QAction::triggered, this, &QDialog::reject);
    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actLevel, &QAction::triggered, this, [this] { LevelClick(); });
    connect(actFilter, &QAction::triggered, this, [this] { FilterClick(); });
    connect(actFormat, &QAction::triggered, this, [this] { FormatClick(); });
    connect(actMark, &QAction::triggered, this, [this] { MarkClick(); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });

    // Called last, because RowChanged (at the end of Refresh) needs stHarName and actLevel.
    Refresh();
}

TfrmSmpF::~TfrmSmpF() = default;

void TfrmSmpF::Refresh() {
    // The previous read transaction is ended and a fresh one started before every query.
    trSmp.commitIfActive();
    trSmp.start();
    fb::Query q(trSmp, filter_.sql);
    // RHAR is bound only when the filter holds a character code.
    if (filter_.har)
        q.bind(QStringLiteral("RHAR"), *filter_.har);
    q.exec();
    grid::RowModel& m = DBGridEh1->rows();
    m.load(q);
    // The footer of the kind column counts the accounts listed.
    std::vector<grid::GridColumn> cols = m.columns();
    const int kind = m.columnOf(QStringLiteral("RPARTNAME"));
    // setColumns runs only when the count text differs, so a reload with the same number of rows
    // leaves the columns untouched. For example, 37 rows give the footer "37".
    if (kind >= 0 && cols[size_t(kind)].footerText != QString::number(m.rowCount())) {
        cols[size_t(kind)].footerText = QString::number(m.rowCount());
        m.setColumns(std::move(cols));
    }
    // A current row that is still valid is kept; row 0 is taken only when there is none.
    if (DBGridEh1->currentRow() < 0 && m.rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    RowChanged();
    // Focus goes back to the grid after every reload, including those that follow the add, edit
    // and filter dialogs.
    DBGridEh1->setFocus();
}

void TfrmSmpF::ApplyFilter(const TChartFilter& filter) {
    filter_ = filter;
    pnlFilter->setText(filter_.caption);
    // The panel above the grid appears only while the filter has a caption.
    pnlFilter->setVisible(!filter_.caption.isEmpty());
    grid::PrintOptions po = DBGridEh1->printOptions();
    po.secondLine = filter_.caption;
    DBGridEh1->setPrintOptions(po);
    Refresh();
}

// Returns a snapshot of the current row as a TSmpRow, or nullopt when no row is current. Every
// command that uses it then does nothing. ans is trimmed; onr is kept as read.
std::optional<TSmpRow> TfrmSmpF::CurrentRow() const {
    const int row = DBGridEh1->currentRow();
    if (row < 0)
        return std::nullopt;
    const grid::RowModel& m = DBGridEh1->rows();
    TSmpRow r;
    r.code = m.value(row, QStringLiteral("RCODE")).toInt();
    r.onr = m.value(row, QStringLiteral("RONR")).toString();
    r.ans = m.value(row, QStringLiteral("RANS")).toString().trimmed();
    r.nDebit = m.value(row, QStringLiteral("RNDEBIT")).toDouble();
    r.nKredit = m.value(row, QStringLiteral("RNKREDIT")).toDouble();
    r.sellReportEx = m.value(row, QStringLiteral("RSELLREPORTEX")).toInt();
    return r;
}

void TfrmSmpF::RowChanged() {
    const int row = DBGridEh1->currentRow();
    const grid::RowModel& m = DBGridEh1->rows();
    stHarName->setText(row < 0 ? QString() : m.value(row, QStringLiteral("RHARNAME")).toString());
    // Level needs a current row whose RPARTID is above 0. A null RPARTID converts to 0 and leaves
    // Level disabled.
    actLevel->setEnabled(row >= 0 && m.value(row, QStringLiteral("RPARTID")).toInt() > 0);
}

void TfrmSmpF::NewClick() {
    // The chart is reread whether the account was saved or the dialog was left.
    ShowAddAccount();
    Refresh();
}

void TfrmSmpF::EditClick() {
    const std::optional<TSmpRow> row = CurrentRow();
    if (!row)
        return;
    ShowEditAccount(row->code);
    Refresh();
}

void TfrmSmpF::DeleteClick() {
    const std::optional<TSmpRow> row = CurrentRow();
    if (!row)
        return;
    // Remove works through the shared Datam transactions. Its changes show here only after Refresh
    // restarts trSmp.
    TAccountRules rules(Datam->Transaction, Datam->trWrite);
    if (rules.Remove(*row))
        Refresh();
}

void TfrmSmpF::LevelClick() {
    const std::optional<TSmpRow> row = CurrentRow();
    if (!row)
        return;
    // The row index is saved before the partidas window opens and set back when it closes. The
    // chart itself is not reread here.
    const int current = DBGridEh1->currentRow();
    ShowAccountPartidas(row->code);
    DBGridEh1->setCurrentRow(current);
}

void TfrmSmpF::FilterClick() {
    // A cancelled filter dialog returns the unfiltered chart, so cancelling also clears any filter
    // in force.
    ApplyFilter(AskChartFilter());
}

void TfrmSmpF::FormatClick() {
    ShowPartidaFormats();
}

void TfrmSmpF::MarkClick() {
    const std::optional<TSmpRow> row = CurrentRow();
    if (!row)
        return;
    TAccountRules rules(Datam->Transaction, Datam->trWrite);
    try {
        // Refresh runs only when ToggleSellReport returns true. On an exception the handler below
        // refreshes and then rethrows the same exception to the caller.
        if (rules.ToggleSellReport(*row))
            Refresh();
    } catch (...) {
        // The list shows what the database holds, also after a failed mark.
        Refresh();
        throw;
    }
}

void TfrmSmpF::done(int result) {
    // Commits the window's read transaction however the dialog is closed.
    trSmp.commitIfActive();
    QDialog::done(result);
}

void ShowChartOfAccounts() {
    TfrmSmpF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- account dialogs

TfrmSmpBaseF::TfrmSmpBaseF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Сметка"));
    // The digit fields allow at most 4 (account), 6 (subaccount), 10 (BIN) and 16 (corresponding
    // account) characters.
    edSins = DigitsEdit(this, 4);
    edSins->setObjectName(QStringLiteral("edSins"));
    edSubAns = DigitsEdit(this, 6);
    edSubAns->setObjectName(QStringLiteral("edSubAns"));
    edName = LimitedEdit(this, 70);
    edName->setMinimumWidth(420);
    cbHar = new QComboBox(this);
    cbLevel = new QComboBox(this);
    cbLevel->addItems({QStringLiteral("Синтетично"), QStringLiteral("Аналитично")});
    cbPart = new QComboBox(this);
    btnPart = new QPushButton(QStringLiteral("..."), this);
    btnPart->setMaximumWidth(30);
    lblDebit = new QLabel(QStringLiteral("Начално с-до ДТ"), this);
    edDebit = AmountEdit(this);
    lblCredit = new QLabel(QStringLiteral("Начално с-до КТ"), this);
    edCredit = AmountEdit(this);
    edBin = DigitsEdit(this, 10);
    edBin->setObjectName(QStringLiteral("edBin"));
    btnBin = new QPushButton(QStringLiteral("..."), this);
    btnBin->setMaximumWidth(30);
    edBinPar = LimitedEdit(this, 2);
    // The paragraph is read-only to the user. It is filled only by the BIN key handling in
    // eventFilter or by BinClick.
    SetReadOnlyLook(edBinPar);
    lblBinName = new QLabel(this);
    chkAutoGen = new QCheckBox(AutoGenCaption(false), this);
    // The box starts disabled. The derived dialogs decide when it is enabled, and Input counts it
    // only while it is enabled.
    chkAutoGen->setEnabled(false);
    edAnsExternal = DigitsEdit(this, 16);
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Neither button is auto-default, so Enter pressed in a field does not press Save on its own.
    btnSave->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    auto* g = new QGridLayout;
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("Сметка"), this), r, 0);
    g->addWidget(edSins, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Подсметка"), this), r, 2);
    g->addWidget(edSubAns, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Име"), this), r, 0);
    g->addWidget(edName, r++, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Характер"), this), r, 0);
    g->addWidget(cbHar, r, 1);
    g->addWidget(new QLabel(QStringLiteral("Ниво"), this), r, 2);
    g->addWidget(cbLevel, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("Партида"), this), r, 0);
    g->addWidget(cbPart, r, 1, 1, 3);
    g->addWidget(btnPart, r++, 4);
    g->addWidget(lblDebit, r, 0);
    g->addWidget(edDebit, r, 1);
    g->addWidget(lblCredit, r, 2);
    g->addWidget(edCredit, r++, 3);
    g->addWidget(new QLabel(QStringLiteral("БИН:"), this), r, 0);
    g->addWidget(edBin, r, 1);
    g->addWidget(btnBin, r, 2, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("Параграф"), this), r, 3);
    g->addWidget(edBinPar, r++, 4);
    g->addWidget(lblBinName, r++, 1, 1, 4);
    g->addWidget(chkAutoGen, r++, 0, 1, 5);
    g->addWidget(
        new QLabel(QStringLiteral("Желая така дефинираната сметка да кореспондира с моя сметка"), this), r, 0,
        1, 3);
    g->addWidget(edAnsExternal, r++, 3, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(g);
    layout->addLayout(buttons);

    // These four are exactly the fields that eventFilter checks by pointer. A field added here
    // must be added there too.
    for (QLineEdit* e : {edSins, edSubAns, edAnsExternal, edBin}) e->installEventFilter(this);
    InstallEnterAsTab(this);

    connect(btnSave, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnBin, &QPushButton::clicked, this, [this] { BinClick(); });
    connect(btnPart, &QPushButton::clicked, this, [this] { KindRegisterClick(); });
    connect(chkAutoGen, &QCheckBox::toggled, this,
            [this](bool on) { chkAutoGen->setText(AutoGenCaption(on)); });

    // Characters are loaded before kinds. Both combos are filled before the derived constructors
    // select values in them.
    LoadHarska();
    LoadKinds();
}

void TfrmSmpBaseF::LoadHarska() {
    FillComboFromQuery(cbHar, Datam->Transaction, kHarskaSql, {}, QStringLiteral("CODE"),
                       QStringLiteral("NAME"));
}

void TfrmSmpBaseF::LoadKinds() {
    // The chosen kind is read before the refill and reselected afterwards, so reloading the kinds
    // keeps the current choice.
    const int chosen = ChosenKind();
    // The blocker stays in force until the function returns, so neither the refill nor the
    // reselection emits currentIndexChanged. The add dialog's handlers do not see the intermediate
    // states.
    const QSignalBlocker block(cbPart);
    // The service kind "00" is not offered.
    FillComboFromQuery(cbPart, Datam->Transaction,
                       QStringLiteral("Select Id, Num || ' - ' || Coalesce(Name, '') as Shown from KindPart "
                                      "where Id>0 order by Num"),
                       {}, QStringLiteral("ID"), QStringLiteral("SHOWN"));
    SelectComboCode(cbPart, chosen);
}

int TfrmSmpBaseF::ChosenKind() const {
    return ComboCodeOr(cbPart, -1);
}

void TfrmSmpBaseF::SelectHar(int har) {
    // The selection is cleared first, so the only selection left is the one SelectComboCode makes
    // for har.
    cbHar->setCurrentIndex(-1);
    SelectComboCode(cbHar, har);
}

void TfrmSmpBaseF::SelectKind(int partId) {
    cbPart->setCurrentIndex(-1);
    // A kind id of 0 or below leaves no kind selected.
    if (partId > 0)
        SelectComboCode(cbPart, partId);
}

TAccountInput TfrmSmpBaseF::Input() const {
    TAccountInput in;
    in.sins = edSins->text();
    in.subAns = edSubAns->text();
    in.name = edName->text();
    // Gives -1 when no character is chosen.
    in.har = ComboCodeOr(cbHar, -1);
    // Only index 1 means analytic. Index 0, or no selection (-1), gives synthetic.
    in.level = cbLevel->currentIndex() == 1 ? kLevelAnalytic : kLevelSynthetic;
    in.partId = ChosenKind();
    // Both balances go through TextToFloat. Disabled fields still hold "0.00" after
    // ApplyDependencies has cleared them.
    in.debit = TextToFloat(edDebit->text());
    in.credit = TextToFloat(edCredit->text());
    in.bin = edBin->text();
    in.binPar = edBinPar->text();
    in.autoGen = chkAutoGen->isEnabled() && chkAutoGen->isChecked();
    in.ansExternal = edAnsExternal->text();
    return in;
}

bool TfrmSmpBaseF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == edSins || watched == edSubAns || watched == edAnsExternal || watched == edBin)) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Applies only to keys that carry text, and only while the BIN field is editable.
        if (watched == edBin && !key->text().isEmpty() && !edBin->isReadOnly()) {
            // Taken from the text before the key is added.
            if (const std::optional<QString> par = AccountBinParagraphOnKey(edBin->text()))
                edBinPar->setText(*par);
        }
        // The paragraph update above runs before this test, so it happens for any key with text in
        // the BIN field, whether the key is then refused or not. Returning true swallows the key.
        if (RefusedKey(key))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSmpBaseF::BinClick() {
    QString bin, paragraph, name;
    // Nothing changes when the picker is cancelled. The BIN and paragraph are trimmed, and the
    // name is shown as returned.
    if (!PickBin(bin, paragraph, name))
        return;
    edBin->setText(bin.trimmed());
    edBinPar->setText(paragraph.trimmed());
    lblBinName->setText(name);
}

void TfrmSmpBaseF::KindRegisterClick() {
    // After the kinds register closes, the list of kinds is reread with the current choice kept.
    ShowKindPartRegister();
    LoadKinds();
}

TfrmSmpAddF::TfrmSmpAddF(QWidget* parent) : TfrmSmpBaseF(parent) {
    setObjectName(QStringLiteral("TfrmSmpAddF"));
    // A new account starts synthetic with no kind; ApplyDependencies below derives the enabled
    // fields from that.
    cbLevel->setCurrentIndex(0);
    cbPart->setCurrentIndex(-1);
    connect(cbLevel, &QComboBox::currentIndexChanged, this, [this] { ApplyDependencies(); });
    connect(cbHar, &QComboBox::currentIndexChanged, this, [this] { ApplyDependencies(); });
    connect(cbPart, &QComboBox::currentIndexChanged, this, [this] {
        // A kind chosen while the field is enabled ticks the box.
        const TAccountInput in = Input();
        const TAccountFieldState st = AccountFieldState(in.level, in.har, in.partId > 0);
        chkAutoGen->setEnabled(st.autoGenEnabled);
        chkAutoGen->setChecked(st.autoGenEnabled);
    });
    ApplyDependencies();
}

// Unlike the kind handler, this touches the box only when its enabled state flips. A tick the user
// removed therefore survives a change of level or character that keeps the box enabled.
void TfrmSmpAddF::ApplyDependencies() {
    const TAccountInput in = Input();
    const TAccountFieldState st = AccountFieldState(in.level, in.har, in.partId > 0);
    // The kind combo and its "..." button are enabled and disabled together.
    cbPart->setEnabled(st.kindEnabled);
    btnPart->setEnabled(st.kindEnabled);
    // A balance the account cannot open with is cleared as it is disabled.
    if (!st.debitEnabled)
        edDebit->setText(QStringLiteral("0.00"));
    if (!st.creditEnabled)
        edCredit->setText(QStringLiteral("0.00"));
    edDebit->setEnabled(st.debitEnabled);
    edCredit->setEnabled(st.creditEnabled);
    if (chkAutoGen->isEnabled() != st.autoGenEnabled) {
        chkAutoGen->setEnabled(st.autoGenEnabled);
        chkAutoGen->setChecked(st.autoGenEnabled);
    }
}

void TfrmSmpAddF::SaveClick() {
    TAccountRules rules(Datam->Transaction, Datam->trWrite);
    // SaveNew gets the whole input and decides; on false the dialog stays open with what was
    // typed.
    if (rules.SaveNew(Input()))
        accept();
}

void ShowAddAccount() {
    TfrmSmpAddF f;
    ui::execDialog(f);
}

TfrmSmpEditF::TfrmSmpEditF(int code, QWidget* parent) : TfrmSmpBaseF(parent), code_(code) {
    setObjectName(QStringLiteral("TfrmSmpEditF"));
    TAccountRules rules(Datam->Transaction, Datam->trWrite);
    // When Read yields nothing, stored_ keeps its default values and the fields are filled from
    // those.
    if (const std::optional<TAccountInput> a = rules.Read(code))
        stored_ = *a;
    edSins->setText(stored_.sins);
    edSubAns->setText(stored_.subAns);
    edName->setText(stored_.name);
    SelectHar(stored_.har);
    cbLevel->setCurrentIndex(stored_.level == kLevelAnalytic ? 1 : 0);
    SelectKind(stored_.partId);
    edBin->setText(stored_.bin);
    edBinPar->setText(stored_.binPar);
    edAnsExternal->setText(stored_.ansExternal);
    SetReadOnlyLook(edSins);
    SetReadOnlyLook(edSubAns);
    // Level and kind cannot be changed, and no handler here recomputes the fields, so a change of
    // character has no effect on the other fields.
    cbLevel->setEnabled(false);
    cbPart->setEnabled(false);
    btnPart->setEnabled(false);
    // Opening balances are hidden, so Input reads whatever the hidden fields hold.
    for (QWidget* w : std::initializer_list<QWidget*>{lblDebit, edDebit, lblCredit, edCredit})
        w->setVisible(false);
    const bool hasKind = stored_.partId > 0;
    // The box is usable only when the account has a kind, and it is ticked only when the stored
    // account also has auto-generation on.
    chkAutoGen->setEnabled(hasKind);
    chkAutoGen->setChecked(hasKind && stored_.autoGen);
    // The caption is set here as well, since toggled fires only when the checked state actually
    // changes.
    chkAutoGen->setText(AutoGenCaption(chkAutoGen->isChecked()));
}

void TfrmSmpEditF::SaveClick() {
    // Level and kind stay as stored; the character shown is not saved.
    TAccountInput in = Input();
    in.level = stored_.level;
    in.partId = stored_.partId;
    TAccountRules rules(Datam->Transaction, Datam->trWrite);
    // SaveEdit gets the code from the constructor. The dialog closes only when it returns true.
    if (rules.SaveEdit(code_, in))
        accept();
}

void ShowEditAccount(int code) {
    TfrmSmpEditF f(code);
    ui::execDialog(f);
}

// ---------------------------------------------------------------- filter

TfrmSmpFltF::TfrmSmpFltF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър"));
    cbHar = new QComboBox(this);
    FillComboFromQuery(cbHar, Datam->Transaction, kHarskaSql, {}, QStringLiteral("CODE"),
                       QStringLiteral("NAME"), true);
    lbSaldo = new QListWidget(this);
    // The row order matters: Filter casts the row index straight to BalanceFilter, so these rows
    // must follow that enum's order.
    lbSaldo->addItems({QStringLiteral("Без значение"), QStringLiteral("Ненулеви"), QStringLiteral("Нулеви")});
    lbSaldo->setCurrentRow(0);
    lbSaldo->setMaximumHeight(70);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnCancel = buttons.btnExit;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Покажи само сметки със характер"), this));
    layout->addWidget(cbHar);
    layout->addWidget(new QLabel(QStringLiteral("Покажи само сметки чиито салда са:"), this));
    layout->addWidget(lbSaldo);
    layout->addLayout(buttons.row);
    // Only OK is connected here; Filter is read by AskChartFilter after the dialog is accepted.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}

TChartFilter TfrmSmpFltF::Filter() const {
    // -1 means no character chosen, which also gives an empty caption.
    const int har = ComboCodeOr(cbHar, -1);
    // With no row selected, the index -1 becomes 0, the first row.
    const int saldo = std::max(0, lbSaldo->currentRow());
    return BuildChartFilter(har, har >= 0 ? cbHar->currentText() : QString(),
                            static_cast<BalanceFilter>(saldo));
}

TChartFilter AskChartFilter() {
    TfrmSmpFltF f;
    // Only an accepted dialog returns its filter. Any other result gives a filter that carries
    // only the unfiltered chart query.
    if (ui::execDialog(f) == QDialog::Accepted)
        return f.Filter();
    TChartFilter all;
    all.sql = kChartAllSql;
    return all;
}
