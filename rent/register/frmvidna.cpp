/*
 * Windows for the register of kinds of rent contracts, permits and fees: the list with its side
 * panel of accounts, the add/edit form, small forms for the kind of relation and for automatic
 * numbering, the access windows and a password prompt. The free routines at the top each build one
 * window on the stack, run it modally through ui::execDialog and report whether it was accepted.
 * The list reads through the shared Datam->trRead, and every action opens one of the other windows
 * or calls TVidNaRules, then calls Refresh so the grid and the side panel show the stored state.
 * Writes always go through a TVidNaRules built for that one action on a pair of transactions: the
 * shared Datam ones, or ones the window owns and commits or abandons in its done(). The access
 * windows open only after AskSimplePassword returns the text that matches kVidNaAccessPassword.
 */
#include "rent/register/frmvidna.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmrefregisters.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

using C = RegisterCommand;

// A check mark for a flag column when the value is exactly 1; null or any other value gives an
// empty icon, so the cell stays blank.
QIcon flagIcon(const QVariant& v) {
    return !v.isNull() && v.toInt() == 1 ? QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton)
                                         : QIcon();
}

// A null field becomes an empty string; any other value becomes its text without leading or
// trailing spaces.
QString trimmedText(const fb::Value& v) {
    return v.isNull() ? QString() : v.toString().trimmed();
}

// Reads an edit as a whole number, for example "12" gives 12, while "", "1a" or text too large for
// an int gives 0.
int textNumber(const QLineEdit* e) {
    bool ok = false;
    const int n = e->text().trimmed().toInt(&ok);
    return ok ? n : 0;  // not a whole number: 0
}

}  // namespace

// ---------------------------------------------------------------- routines

void ShowVidNaRegister() {
    // The window lives on the stack and is gone when ui::execDialog returns, so nothing of it can
    // be read afterwards.
    TfrmVidNaF f;
    ui::execDialog(f);
}

// True only when the form was accepted, which its OK button does only after TVidNaRules::Save
// returns a positive value; 0 opens the form for a new kind.
bool ShowVidNaEdit(int code) {
    TfrmAddVidNaF f(code);
    return ui::execDialog(f) == QDialog::Accepted;
}

// kindRent preselects the choice: 1 selects the sidewalk right, any other value the rent relation.
bool ShowVidNaKindRent(int code, int kindRent) {
    TfrmRent_or_TrotF f(code, kindRent);
    return ui::execDialog(f) == QDialog::Accepted;
}

bool ShowVidNaAutoNum(int code) {
    TfrmVidnaAutoNumF f(code);
    return ui::execDialog(f) == QDialog::Accepted;
}

void ShowVidNaSecurity() {
    TfrmVidnasecurF f;
    ui::execDialog(f);
}

bool ShowVidNaUsers(int code, const QString& name) {
    TfrmVidNaSecuredUsersF f(code, name);
    return ui::execDialog(f) == QDialog::Accepted;
}

// Returns the typed text only when the prompt was accepted; a cancelled prompt returns an empty
// QString. The edit is read after exec, while the window still exists.
QString AskSimplePassword() {
    TfrmSimplePasswordF f;
    if (ui::execDialog(f) != QDialog::Accepted)
        return QString();
    return f.edPassword->text();
}

// ---------------------------------------------------------------- register of kinds

TfrmVidNaF::TfrmVidNaF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Видове договори за наем, разрешителни, такси и др. "));
    resize(980, 560);
    // The toolbar helper makes the standard actions and the form keeps pointers to them; the
    // security action is added to the same bar afterwards.
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {C::Exit,
               {C::New, QStringLiteral("Нов"), QStringLiteral("Нов вид договор за наем")},
               {C::Edit, QStringLiteral("Ред."), QStringLiteral("Редакция на вид договор за наем")},
               {C::Delete, QStringLiteral("Изтрий"), QStringLiteral("Премахни вид договор за наем")}});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;
    actSecurity = tools.bar->addAction(QStringLiteral("Сигурност"));
    actSecurity->setToolTip(QStringLiteral("Форматиращи параметри"));

    DBGridEh1 = new grid::GridView(this);
    // The kind column shows "Н" for RKINDRENT 0 and "Т" for 1, the same 0 and 1 that
    // TfrmRent_or_TrotF stores; a null or any other value shows nothing.
    grid::GridColumn kind{QStringLiteral("RKINDRENT"), QStringLiteral("Вид"), {}, 40};
    kind.color = Qt::blue;
    kind.align = Qt::AlignCenter;
    kind.text = [](const QVariant& v) {
        if (v.isNull())
            return QString();
        return v.toInt() == 0 ? QStringLiteral("Н") : v.toInt() == 1 ? QStringLiteral("Т") : QString();
    };
    // Flag columns show only flagIcon; the text function returns an empty string so the raw 0 or 1
    // is not printed next to the icon.
    grid::GridColumn rights{QStringLiteral("RHASUSERRIGHTS"), QStringLiteral("[]"), {}, 30};
    rights.icon = flagIcon;
    rights.text = [](const QVariant&) { return QString(); };
    grid::GridColumn autoNum{QStringLiteral("RUSEAUTONUM"), QStringLiteral("A"), {}, 30};
    autoNum.icon = flagIcon;
    autoNum.text = [](const QVariant&) { return QString(); };
    // A narrow leading column with no field and no title.
    grid::GridColumn blank{QString(), QString(), {}, 12};
    DBGridEh1->setColumns(
        {blank,
         kind,
         rights,
         autoNum,
         {QStringLiteral("RNAME"), QStringLiteral("Вид  наемно или приравнено отношение"), {}, 300}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RCODE"));
    // These actions are owned by the grid and, with ActionsContextMenu, appear only in its
    // right-click menu.
    actKindRent = new QAction(QStringLiteral("Наемно отношение или тротоарно право"), DBGridEh1);
    actAutoNum = new QAction(QStringLiteral("Автоматично номериране"), DBGridEh1);
    actBank = new QAction(QStringLiteral("Банкова сметка при месечни фактури"), DBGridEh1);
    actApplyOsn =
        new QAction(QStringLiteral("Основание за неначисляване на ДДС при месечни фактури"), DBGridEh1);
    DBGridEh1->addActions({actKindRent, actAutoNum, actBank, actApplyOsn});
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto* right = new QVBoxLayout;
    // Each pair gives a caption and the address of a label member, so the helper can create the
    // label into that member; the helper returns the group box so more rows can be added to it.
    auto group = [this, right](const QString& title,
                               std::initializer_list<std::pair<QString, QLabel**>> rows) {
        return AddKindValueGroup(this, right, title, rows);
    };
    group(QStringLiteral("Сметка за договори от този вид"), {{QStringLiteral("По сметка:"), &lbArAns},
                                                             {QStringLiteral("Наименование:"), &lbArName},
                                                             {QStringLiteral("Партида:"), &lbPrNum},
                                                             {QStringLiteral("Наименование:"), &lbPrName}});
    QGroupBox* interest = group(QStringLiteral("Сметка за лихви за договори от този вид"),
                                {{QStringLiteral("По сметка:"), &lbAlAns},
                                 {QStringLiteral("Наименование:"), &lbAlName},
                                 {QStringLiteral("Партида:"), &lbPlNum},
                                 {QStringLiteral("Наименование:"), &lbPlName}});
    // Shown by RowChanged only when the current kind has RHASL equal to 0.
    lbNoInterest = new QLabel(QStringLiteral("Без лихви"), interest);
    lbNoInterest->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    KeepPlaceWhenHidden(lbNoInterest);
    // The cast requires that AddKindValueGroup gives each group a QFormLayout.
    static_cast<QFormLayout*>(interest->layout())->addRow(lbNoInterest);
    group(QStringLiteral("Счетоводна сметка за реализирани приходи "),
          {{QStringLiteral("По сметка:"), &lbAr7Ans}, {QStringLiteral("Наименование:"), &lbAr7Name}});
    group(QStringLiteral("Счетоводна сметка за реализирани приходи от лихви"),
          {{QStringLiteral("По сметка:"), &lbAl7Ans}, {QStringLiteral("Наименование:"), &lbAl7Name}});
    group(QStringLiteral("Файлове макети за печат на договор и анекс за този вид договор"),
          {{QStringLiteral("За Договор:"), &lbNDef}, {QStringLiteral("За Анекс:"), &lbADef}});
    auto* bottom = new QFormLayout;
    lbApplyOsn = KindValueLabel(this);
    lbBank = KindValueLabel(this);
    lbIban = KindValueLabel(this);
    lbBic = KindValueLabel(this);
    bottom->addRow(QStringLiteral("Основание за неначисляване на ДДС при месечни фактури:"), lbApplyOsn);
    bottom->addRow(QStringLiteral("Банка:"), lbBank);
    bottom->addRow(QStringLiteral("IBAN:"), lbIban);
    bottom->addRow(QStringLiteral("BIC:"), lbBic);
    SetPanelMargins(bottom);

    // The register layout is returned so the bank and VAT-basis rows can go below the grid and the
    // side panel.
    LayOutKindRegister(this, tools.bar, DBGridEh1, right)->addLayout(bottom);

    // Every change of the current row refills the side panel and the bank labels.
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });
    // Code 0 opens the form empty for a new kind; the list is reread whether the form was saved or
    // not. Pending events run and a 10 ms pause follows before that reread.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowVidNaEdit(0);
        QCoreApplication::processEvents();
        QThread::msleep(10);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code == 0)
            return;  // code 0 is a new kind to the form: the service row is not edited
        // Editing also needs TVidNaRules::MayModify; without it the action does nothing and opens
        // no form.
        if (!TVidNaRules::MayModify() || code < 0)
            return;
        ShowVidNaEdit(code);
        Refresh();
    });
    // Only positive codes are removed; the row's RNAME goes to Remove with the code, and the list
    // is reread afterwards.
    connect(actDelete, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code <= 0)
            return;
        TVidNaRules rules(Datam->trRead, Datam->trWrite);
        rules.Remove(code,
                     DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("RNAME")).toString());
        Refresh();
    });
    connect(actSecurity, &QAction::triggered, this, [this] {
        // A cancelled prompt or any text other than kVidNaAccessPassword ends the action silently.
        if (AskSimplePassword() != kVidNaAccessPassword)
            return;
        ShowVidNaSecurity();
        Refresh();
    });
    // Unlike edit and delete, this action and the three below it accept code 0 and refuse only
    // negative codes. The current RKINDRENT preselects the choice in the small form.
    connect(actKindRent, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        ShowVidNaKindRent(
            code, DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("RKINDRENT")).toInt());
        Refresh();
    });
    connect(actAutoNum, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        ShowVidNaAutoNum(code);
        Refresh();
    });
    connect(actBank, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        // Left without choosing a bank, the kind keeps the one it has.
        if (!PickBank())
            return;
        // SetBank stores TBanks.Id as the kind's bank once PickBank has returned true.
        TVidNaRules rules(Datam->trRead, Datam->trWrite);
        rules.SetBank(code, TBanks.Id);
        Refresh();
    });
    connect(actApplyOsn, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        // A basis is never blank: an empty text is a cancelled choice, and the kind keeps its basis.
        const QString basis = PickApplyOsn().trimmed();
        if (basis.isEmpty())
            return;
        TVidNaRules rules(Datam->trRead, Datam->trWrite);
        rules.SetApplyOsn(code, basis);
        Refresh();
    });
    Refresh();
}

// The code comes from CurrentKindCode; edit and delete refuse 0 and negative codes, and the other
// actions refuse negative codes.
int TfrmVidNaF::currentCode() const {
    return CurrentKindCode(DBGridEh1);
}

// Reloads the rows through TVidNaRules::LoadList on Datam->trRead, then refills the side panel for
// whatever row is current after the load, and gives the grid the focus back.
void TfrmVidNaF::Refresh() {
    TVidNaRules::LoadList(Datam->trRead, DBGridEh1->rows());
    RowChanged(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

// Fills the side panel from row row, or clears it when row is negative.
void TfrmVidNaF::RowChanged(int row) {
    const grid::RowModel& m = DBGridEh1->rows();
    // A negative row gives an empty text for every field, so the template and VAT-basis labels are
    // cleared.
    auto text = [&](const char* field) {
        return row < 0 ? QString() : m.value(row, QString::fromLatin1(field)).toString().trimmed();
    };
    ShowKindAccounts({lbArAns, lbArName, lbPrNum, lbPrName, lbAlAns, lbAlName, lbPlNum, lbPlName, lbAr7Ans,
                      lbAr7Name, lbAl7Ans, lbAl7Name},
                     m, row);
    const std::pair<QLabel*, const char*> fields[] = {
        {lbNDef, "RNDEF"}, {lbADef, "RADEF"}, {lbApplyOsn, "RAPPLYOSN"}};
    for (const auto& [label, field] : fields) label->setText(text(field));
    const QVariant hasL = row < 0 ? QVariant() : m.value(row, QStringLiteral("RHASL"));
    // Example: RHASL 0 shows the "no interest" label, RHASL 1 hides it, and no row (a null value)
    // also hides it.
    lbNoInterest->setVisible(!hasL.isNull() && hasL.toInt() == 0);
    // The bank labels are cleared first so a kind without a bank, or a failed lookup, leaves none
    // from the previous row.
    lbBank->clear();
    lbIban->clear();
    lbBic->clear();
    // A null RHASL covers a negative row, so the bank query runs only for a real row.
    if (hasL.isNull())
        return;
    // The query needs trRead active; it is started here if needed and stays open until done() or a
    // later commit.
    Datam->trRead.ensureStarted();
    fb::Query q(Datam->trRead, QStringLiteral("Select * from banks where Id=:Id"));
    // A null RBANK_ID reads as 0; when no bank row matches, the three labels stay empty.
    q.bind(QStringLiteral("Id"), m.value(row, QStringLiteral("RBANK_ID")).toInt());
    q.exec();
    if (q.next()) {
        lbBank->setText(trimmedText(q.value(QStringLiteral("BANK"))));
        lbIban->setText(trimmedText(q.value(QStringLiteral("IBAN"))));
        lbBic->setText(trimmedText(q.value(QStringLiteral("BIC"))));
    }
}

// Commits the shared read transaction that LoadList and the bank lookups in RowChanged may have
// left open.
void TfrmVidNaF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- add/edit form

TfrmAddVidNaF::TfrmAddVidNaF(int code, QWidget* parent) : QDialog(parent), code_(code) {
    setWindowTitle(QStringLiteral("Вид договор за наем "));
    auto* info = new QLabel(
        QStringLiteral(
            "Сметките, които можете да избирате трябва да бъдат предварително дефинирани в основния "
            "модул на програмата. Можете да изберете само активно-пасивни сметки, водени по партиди, "
            "с автоматично създаване на партидни сметки. Ако няма такива, излезте от модула и ги "
            "дефинирайте."),
        this);
    info->setWordWrap(true);

    // Every account combo gets the given object name and the same minimum width of 380.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(380);
        return c;
    };
    auto numberLabel = [this] { return new QLabel(this); };
    // The combo takes the spare width and the number label sits at its right; these labels are
    // handed to accounts_, which fills them.
    auto withNumber = [this](QComboBox* c, QLabel* l) {
        auto* row = new QHBoxLayout;
        row->addWidget(c, 1);
        row->addWidget(l);
        return row;
    };

    auto* kindBox = new QGroupBox(QStringLiteral("Вид договор, разрешително или друг документ"), this);
    auto* kindForm = new QFormLayout(kindBox);
    edName = LimitedEdit(kindBox, 60, "edName");
    cbAr = combo("cbAr");
    cbPr = combo("cbPr");
    lbArNum = numberLabel();
    lbPrNum = numberLabel();
    kindForm->addRow(QStringLiteral("Вид договор - наименование"), edName);
    kindForm->addRow(QStringLiteral("Счетоводно отчитане по с-ка"), withNumber(cbAr, lbArNum));
    kindForm->addRow(QStringLiteral("Счетоводна партида"), withNumber(cbPr, lbPrNum));

    auto* interestBox = new QGroupBox(QStringLiteral("Лихви по наемни отношения от този вид"), this);
    auto* interestForm = new QFormLayout(interestBox);
    cbInterest = combo("cbInterest");
    // Index 0 forbids interest for the kind and index 1 allows it; the index chooses whether
    // interest accounts are offered and is how hasL is read back.
    cbInterest->addItems(
        {QStringLiteral("Забранява се начисляването на лихви по договори от този вид"),
         QStringLiteral("Разрешава се за определени договори от този вид да се начисляват лихви")});
    // Its choices are long sentences: wide enough for the longest.
    cbInterest->setMinimumWidth(std::max(cbInterest->minimumWidth(), cbInterest->sizeHint().width()));
    cbAl = combo("cbAl");
    cbPl = combo("cbPl");
    lbAlNum = numberLabel();
    lbPlNum = numberLabel();
    auto* model = new QGroupBox(QStringLiteral("Лихвен модел"), interestBox);
    auto* modelRow = new QHBoxLayout(model);
    // input() stores contractual as kindInterest 1 and statutory as 0; edPercent holds the yearly
    // rate for contractual interest, from 0 to 1000 with four decimals.
    rbStatutory = new QRadioButton(QStringLiteral("Законова лихва (ОЛП+10%)"), model);
    rbContractual = new QRadioButton(QStringLiteral("Договорна лихва"), model);
    modelRow->addWidget(rbStatutory);
    modelRow->addWidget(rbContractual);
    edPercent = new QDoubleSpinBox(interestBox);
    edPercent->setDecimals(4);
    edPercent->setRange(0, 1000);
    interestForm->addRow(QStringLiteral("Лихви по отношения от този вид:"), cbInterest);
    interestForm->addRow(QStringLiteral("Счетоводно отчитане по с-ка"), withNumber(cbAl, lbAlNum));
    interestForm->addRow(QStringLiteral("Счетоводна партида"), withNumber(cbPl, lbPlNum));
    interestForm->addRow(model);
    interestForm->addRow(QStringLiteral("Год.% за договорна лихва"), edPercent);

    auto* revenueBox =
        new QGroupBox(QStringLiteral("Реализирани финансови приходи по отношения от този вид "), this);
    auto* revenueForm = new QFormLayout(revenueBox);
    cbAr7 = combo("cbAr7");
    lbAr7Num = numberLabel();
    revenueForm->addRow(QStringLiteral("Отразяват се по сметка"), withNumber(cbAr7, lbAr7Num));
    auto* interestRevenueBox = new QGroupBox(
        QStringLiteral("Реализирани финансови приходи от лихви по отношения от този вид"), this);
    auto* interestRevenueForm = new QFormLayout(interestRevenueBox);
    cbAl7 = combo("cbAl7");
    lbAl7Num = numberLabel();
    interestRevenueForm->addRow(QStringLiteral("Отразяват се по сметка"), withNumber(cbAl7, lbAl7Num));

    auto* filesBox = new QGroupBox(
        QStringLiteral("Избор на файлове - макети за печат на документи от този вид [не е задължително]"),
        this);
    auto* filesForm = new QFormLayout(filesBox);
    // Creates the edit and its "..." button into the member pointers passed by reference and
    // returns the row that holds them.
    auto fileRow = [filesBox](QLineEdit*& edit, QToolButton*& button, const char* name) {
        edit = new QLineEdit(filesBox);
        edit->setObjectName(QString::fromLatin1(name));
        button = new QToolButton(filesBox);
        button->setText(QStringLiteral("..."));
        auto* row = new QHBoxLayout;
        row->addWidget(edit, 1);
        row->addWidget(button);
        return row;
    };
    filesForm->addRow(QStringLiteral("Файл-шаблон за договор от този вид"),
                      fileRow(edNDef, btnNDef, "edNDef"));
    filesForm->addRow(QStringLiteral("Файл-шаблон за анекси по договор от този вид"),
                      fileRow(edADef, btnADef, "edADef"));
    auto* relation = new QGroupBox(QStringLiteral("Вид отношение"), filesBox);
    auto* relationRow = new QHBoxLayout(relation);
    // input() stores the sidewalk right as kindRent 1 and rent as 0.
    rbRent = new QRadioButton(QStringLiteral("Наемно"), relation);
    rbSidewalk = new QRadioButton(QStringLiteral("Тротоарно право"), relation);
    relationRow->addWidget(rbRent);
    relationRow->addWidget(rbSidewalk);
    filesForm->addRow(relation);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(kindBox);
    layout->addWidget(interestBox);
    layout->addWidget(revenueBox);
    layout->addWidget(interestRevenueBox);
    layout->addWidget(filesBox);
    layout->addLayout(buttons.row);
    // The note on top wraps: the height it needs is known only at the window's width, wide
    // enough that the form fits a 1366x768 screen.
    resize(std::max(sizeHint().width(), 1000), 0);
    FitHeightToWidth(this);

    // accounts_ is given the name edit, the interest choice, six account combos, their six number
    // labels and the read transaction; the order must match what its type expects.
    accounts_ = {edName,  cbInterest, cbAr,    cbPr,    cbAl,     cbPl,     cbAr7,         cbAl7,
                 lbArNum, lbPrNum,    lbAlNum, lbPlNum, lbAr7Num, lbAl7Num, &Datam->trRead};

    // At showing: everything empty, no interest, the first model and kind of relation.
    fb::Transaction& tr = Datam->trRead;
    accounts_.OfferAccounts();
    cbInterest->setCurrentIndex(0);
    accounts_.OfferInterestAccounts(false);
    rbStatutory->setChecked(true);
    rbRent->setChecked(true);
    edPercent->setValue(0);

    // Switching the interest choice re-offers the interest accounts, offered only for index 1.
    accounts_.Connect(this, [this](int index) { accounts_.OfferInterestAccounts(index == 1); });
    connect(btnNDef, &QToolButton::clicked, this, [this] { ChooseTemplate(edNDef); });
    connect(btnADef, &QToolButton::clicked, this, [this] { ChooseTemplate(edADef); });

    // Only a positive code loads a stored kind; code 0 keeps the empty defaults above. For a
    // positive code, Freeze runs even when Read finds no kind.
    if (code_ > 0) {
        TVidNaRules rules(tr, Datam->trWrite);
        if (const std::optional<TVidNaInput> k = rules.Read(code_)) {
            edName->setText(k->name);
            edNDef->setText(k->nDef);
            edADef->setText(k->aDef);
            (k->kindRent == 1 ? rbSidewalk : rbRent)->setChecked(true);
            (k->kindInterest == 1 ? rbContractual : rbStatutory)->setChecked(true);
            edPercent->setValue(k->interestPerYear);
            // An account no longer offered leaves its lookup empty.
            if (SelectComboCode(cbAr, k->ar))
                SelectComboCode(cbPr, k->pr);
            // The interest choice and its offered accounts must be set before cbAl, cbPl and cbAl7
            // are selected, so those combos already hold the codes being looked up.
            cbInterest->setCurrentIndex(k->hasL == 1 ? 1 : 0);
            accounts_.OfferInterestAccounts(cbInterest->currentIndex() == 1);
            // With hasL other than 1 the interest and interest-revenue accounts stay unselected;
            // the revenue account cbAr7 is selected in either case.
            if (k->hasL == 1) {
                if (SelectComboCode(cbAl, k->al))
                    SelectComboCode(cbPl, k->pl);
                SelectComboCode(cbAl7, k->al7);
            }
            SelectComboCode(cbAr7, k->ar7);
        }
        accounts_.Freeze();
    }
    // Runs after all selections so each number label matches the choice in its combo.
    accounts_.UpdateNumbers();

    // Save gets the code, the entered data and the program folder; a result of 0 or less keeps the
    // form open with what was entered.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TVidNaRules rules(Datam->trRead, Datam->trWrite);
        if (rules.Save(code_, input(), Datam->programFolder) > 0)
            accept();
    });
}

// accounts_ fills the fields it was given at construction; the interest model, rate, kind of
// relation and template names come straight from the widgets.
TVidNaInput TfrmAddVidNaF::input() const {
    TVidNaInput in;
    accounts_.Read(in);
    in.kindInterest = rbContractual->isChecked() ? 1 : 0;
    in.interestPerYear = edPercent->value();
    in.kindRent = rbSidewalk->isChecked() ? 1 : 0;
    in.nDef = edNDef->text();
    in.aDef = edADef->text();
    return in;
}

// The dialog opens in the program folder with RTF files first. An empty path means the choice was
// cancelled and the edit keeps its text.
void TfrmAddVidNaF::ChooseTemplate(QLineEdit* edit) {
    ui::FileRequest request;
    request.owner = this;
    request.directory = Datam->programFolder;
    request.filter = QStringLiteral("Rtf files (*.rtf);;All files (*.*)");
    const QString path = ui::UiService::instance().openFileName(request);
    if (path.isEmpty())
        return;
    // No name comes back when the path is longer than kVidNaTemplateLength allows, as the warning
    // tells the user; otherwise the returned name, not the chosen path, goes into the edit.
    const std::optional<QString> name = VidNaTemplateName(path, Datam->programFolder);
    if (!name) {
        ShowWarning(
            QStringLiteral("Пътят до файла-шаблон е по-дълъг от %1 знака! Поставете шаблона в папката на "
                           "програмата или изберете файл с по-кратък път")
                .arg(kVidNaTemplateLength));
        return;
    }
    edit->setText(*name);
}

// Commits the shared read transaction used by accounts_ and by Read.
void TfrmAddVidNaF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- kind of relation

TfrmRent_or_TrotF::TfrmRent_or_TrotF(int code, int kindRent, QWidget* parent)
    : QDialog(parent), code_(code), tr_(Datam->db, fb::Isolation::ReadCommitted) {
    // The form works on its own tr_, given to TVidNaRules as both the read and the write
    // transaction; tr_ is abandoned on every close.
    setWindowTitle(QStringLiteral("Вид отношение"));
    auto* box = new QGroupBox(this);
    auto* col = new QVBoxLayout(box);
    rbRent = new QRadioButton(QStringLiteral("Наемно отношение"), box);
    rbSidewalk = new QRadioButton(QStringLiteral("Тротоарно право"), box);
    col->addWidget(rbRent);
    col->addWidget(rbSidewalk);
    (kindRent == 1 ? rbSidewalk : rbRent)->setChecked(true);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TVidNaRules rules(tr_, tr_);
        // Stores 1 for the sidewalk right and 0 for rent, the values the register's kind column
        // shows as "Т" and "Н".
        rules.SetKindRent(code_, rbSidewalk->isChecked() ? 1 : 0);
        accept();
    });
}

void TfrmRent_or_TrotF::done(int result) {
    tr_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- automatic numbering

TfrmVidnaAutoNumF::TfrmVidnaAutoNumF(int code, QWidget* parent)
    : QDialog(parent), code_(code), tr_(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    // Reading and saving both run on the form's own tr_, which done() commits if it is still
    // active.
    setWindowTitle(QStringLiteral("Начални стойности и конфигуриране"));
    chkUse = new QCheckBox(QStringLiteral("Желая автоматично номериране на документите от този вид"), this);
    auto* form = new QFormLayout;
    edSerial = AddLimitedEdit(form, QStringLiteral("Серия :"), this, 10, "edSerial");
    auto number = [this, form](const QString& label, const char* name) {
        QLineEdit* e = AddLimitedEdit(form, label, this, 10, name);
        // Number edits take at most 10 characters and only whole numbers from 0 to the largest
        // int; settings() still reads an empty edit as 0.
        e->setValidator(new QIntValidator(0, 2147483647, e));
        return e;
    };
    edFrom = number(QStringLiteral("От номер"), "edFrom");
    edTo = number(QStringLiteral("До номер"), "edTo");
    // One fill character, "0" unless a stored setting replaces it.
    edFill = AddLimitedEdit(form, QStringLiteral("Символ за запълване на номера"), this, 1, "edFill");
    edFill->setText(QStringLiteral("0"));
    edLength = number(QStringLiteral("Дължина на номера в символи"), "edLength");
    edTest = new QLineEdit(this);
    SetReadOnlyLook(edTest);
    btnTest = new QPushButton(QStringLiteral("Тест за номер"), this);
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* test = new QHBoxLayout;
    test->addWidget(btnTest);
    test->addWidget(edTest, 1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSave);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkUse);
    layout->addLayout(form);
    layout->addLayout(test);
    layout->addLayout(row);

    // The serial is turned to upper case as it is typed. textEdited is not sent for setText, so
    // this does not run again, and the cursor is put back because setText moves it to the end.
    connect(edSerial, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = UpperCyr(t);
        if (up == t)
            return;
        const int pos = edSerial->cursorPosition();
        edSerial->setText(up);
        edSerial->setCursorPosition(pos);
    });
    // The test shows a number built from the settings on screen, saved or not.
    connect(btnTest, &QPushButton::clicked, this,
            [this] { edTest->setText(PreviewVidNaNumber(settings())); });
    // The window closes only when SaveAutoNum reports success.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        TVidNaRules rules(tr_, tr_);
        if (rules.SaveAutoNum(code_, settings()))
            accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    edTest->clear();
    TVidNaRules rules(tr_, tr_);
    // With no stored settings the form keeps its defaults: numbering off, fill "0" and the other
    // fields empty.
    if (const std::optional<TVidNaAutoNum> s = rules.ReadAutoNum(code_)) {
        chkUse->setChecked(s->use);
        edSerial->setText(s->serial);
        edFrom->setText(QString::number(s->fromNum));
        edTo->setText(QString::number(s->toNum));
        edFill->setText(s->fill);
        edLength->setText(QString::number(s->length));
    }
    // Save is the default button, so Enter saves.
    btnSave->setDefault(true);
    btnSave->setFocus();
}

// Example: From "100", To empty and Length "6" give fromNum 100, toNum 0 and length 6.
TVidNaAutoNum TfrmVidnaAutoNumF::settings() const {
    TVidNaAutoNum s;
    s.use = chkUse->isChecked();
    s.serial = edSerial->text();
    s.fromNum = textNumber(edFrom);
    s.toNum = textNumber(edTo);
    s.fill = edFill->text();
    s.length = textNumber(edLength);
    return s;
}

void TfrmVidnaAutoNumF::done(int result) {
    tr_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- access windows

TfrmVidnasecurF::TfrmVidnasecurF(QWidget* parent)
    : QDialog(parent),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    // Reads go through trRead_ and writes through trWrite_, both owned by the window.
    setWindowTitle(QStringLiteral("Достъп до видове наемни отношения"));
    resize(560, 420);
    auto* label = new QLabel(
        QStringLiteral(
            "Дефинирани наемни отношения /Можете да кликнете с десен клавиш върху всяко дефинирано "
            "наемно отношение за да определетие достъп само за определени лица/"),
        this);
    label->setWordWrap(true);
    DBGridEh1 = new grid::GridView(this);
    grid::GridColumn rights{QStringLiteral("HASUSERRIGHTS"), QStringLiteral("[]"), {}, 30};
    rights.icon = flagIcon;
    rights.text = [](const QVariant&) { return QString(); };
    DBGridEh1->setColumns({rights, {QStringLiteral("NAME"), QString(), {}, 420}});
    DBGridEh1->horizontalHeader()->hide();
    // Rows are keyed by CODE; one row is selected at a time, and the header is hidden.
    DBGridEh1->rows().setKeyField(QStringLiteral("CODE"));
    DBGridEh1->setMultiSelect(false);
    actAccess = new QAction(QStringLiteral("Достъп до наемното отношение"), DBGridEh1);
    DBGridEh1->addAction(actAccess);
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    btnUsers = new QPushButton(QStringLiteral("Достъп на лица"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(btnUsers);
    row->addStretch(1);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(row);

    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int r) { RowChanged(r); });
    // ToggleUserRights is given the current code; the list is reread only when it returns true.
    connect(actAccess, &QAction::triggered, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        TVidNaRules rules(trRead_, trWrite_);
        if (rules.ToggleUserRights(code))
            Refresh();
    });
    // The button is enabled only for kinds whose HASUSERRIGHTS is 1; the users window gets the
    // kind's code and name, and the list is reread after it closes.
    connect(btnUsers, &QPushButton::clicked, this, [this] {
        const int code = currentCode();
        if (code < 0)
            return;
        ShowVidNaUsers(code,
                       DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("NAME")).toString());
        Refresh();
        DBGridEh1->setFocus();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    Refresh();
}

// -1 for no current row or a null CODE, so code 0 counts as a real kind here.
int TfrmVidnasecurF::currentCode() const {
    const int row = DBGridEh1->currentRow();
    const QVariant code = row < 0 ? QVariant() : DBGridEh1->rows().value(row, QStringLiteral("CODE"));
    return code.isNull() ? -1 : code.toInt();
}

// An open read is committed and a new one started, so the list shows what trWrite_ and other
// windows have committed; the read is committed again once the rows are loaded.
void TfrmVidnasecurF::Refresh() {
    trRead_.commitIfActive();
    trRead_.start();
    fb::Query q(trRead_, QStringLiteral("Select CODE, NAME, HASUSERRIGHTS from VIDNA order by CODE"));
    q.exec();
    DBGridEh1->rows().load(q);
    q.close();
    trRead_.commit();
    RowChanged(DBGridEh1->currentRow());
}

// Only a value of exactly 1 enables the users button; no row or a null value disables it.
void TfrmVidnasecurF::RowChanged(int row) {
    const QVariant v = row < 0 ? QVariant() : DBGridEh1->rows().value(row, QStringLiteral("HASUSERRIGHTS"));
    btnUsers->setEnabled(!v.isNull() && v.toInt() == 1);
}

// ResetOpenKindsLists runs on every close, accepted or not, after the read transaction is
// committed.
void TfrmVidnasecurF::done(int result) {
    trRead_.commitIfActive();
    TVidNaRules rules(trRead_, trWrite_);
    rules.ResetOpenKindsLists();
    QDialog::done(result);
}

TfrmVidNaSecuredUsersF::TfrmVidNaSecuredUsersF(int code, const QString& name, QWidget* parent)
    : QDialog(parent),
      code_(code),
      trRead_(Datam->db, fb::Isolation::ReadCommittedNoWait),
      trWrite_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Достъп на лица до наемно отношение"));
    resize(520, 460);
    // The kind's name is shown trimmed above the list.
    lbKind = new QLabel(name.trimmed(), this);
    lbKind->setFrameStyle(QFrame::Panel | QFrame::Raised);
    lvUsers = new QTreeWidget(this);
    lvUsers->setRootIsDecorated(false);
    lvUsers->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Потребител")});
    lvUsers->setColumnWidth(0, 70);
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSave);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lbKind);
    layout->addWidget(
        new QLabel(QStringLiteral("Маркирай потребителите с права на достъп до наемното отношение"), this));
    layout->addWidget(lvUsers, 1);
    layout->addLayout(row);

    TVidNaRules rules(trRead_, trWrite_);
    // Column 0 holds the user's idText with the check box for access, column 1 the name.
    for (const TVidNaUser& u : rules.ReadUsers(code_)) {
        auto* item = new QTreeWidgetItem(lvUsers, {u.idText, u.name});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, u.enabled ? Qt::Checked : Qt::Unchecked);
    }
    // Every row is read back in list order as idText, name and the check state of column 0, and
    // the whole list goes to SaveUsers before the window is accepted.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        std::vector<TVidNaUser> users;
        for (int i = 0; i < lvUsers->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lvUsers->topLevelItem(i);
            users.push_back({item->text(0), item->text(1), item->checkState(0) == Qt::Checked});
        }
        TVidNaRules r(trRead_, trWrite_);
        r.SaveUsers(code_, users);
        accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The read is committed and trWrite_ is abandoned on every close, accepted or not.
void TfrmVidNaSecuredUsersF::done(int result) {
    trRead_.commitIfActive();
    trWrite_.abandon();
    QDialog::done(result);
}

// ---------------------------------------------------------------- password prompt

TfrmSimplePasswordF::TfrmSimplePasswordF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Парола за достъп"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    // OK starts disabled and is enabled only while the field holds text, so it never accepts an
    // empty password; the typed text is read by AskSimplePassword.
    btnOk->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edPassword);
    layout->addLayout(buttons.row);
    connect(edPassword, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnOk->setEnabled(!t.isEmpty()); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
}
