/*
 * Builds the two windows over the kinds of contract obligations. The register loads the kinds into
 * a grid through TVidTaxRules::LoadList. On each row change it fills the right-hand labels with
 * the row's accounts, DDS flag, interest flag and interest method. New and Edit open the add/edit
 * form and then reload the list, and Delete goes through TVidTaxRules::Remove. The form offers the
 * accounts through accounts_, fills itself from TVidTaxRules::Read for an existing code, checks
 * each month's due date on Enter or on leaving the field, and saves input() through
 * TVidTaxRules::Save. Both windows commit the shared read transaction as they close.
 */
#include "obligations/frmvidtax.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

using C = RegisterCommand;

// The two items of cbInterest, in index order: index 0 forbids interest and index 1 allows it.
// InterestChanged and the loading of a kind rely on this order.
const QString kNoInterest = QStringLiteral("Забранява се начисляването на лихви по вземания от този вид");
const QString kInterest = QStringLiteral("Разрешава се начисляването на лихви по вземания от този вид");

// Month captions of the due-date grid, January at index 0. edMonths and checkedText_ use the same
// indexing, while CheckDueDateField takes the month counted from 1.
const char* const kMonthNames[12] = {"Януари", "Февруари", "Март",      "Април",    "Май",     "Юни",
                                     "Юли",    "Август",   "Септември", "Октомври", "Ноември", "Декември"};

// Turns the stored ROLIXMETHOD into the register's caption. The values 0, 1 and 2 match the three
// cbMethod indices; a null or any other value shows nothing.
QString methodText(const QVariant& v) {
    if (v.isNull())
        return QString();
    switch (v.toInt()) {
        case 0:
            return QStringLiteral("Не се начисляват лихви");
        case 1:
            return QStringLiteral("Олихвяемо ДТ салдо");
        case 2:
            return QStringLiteral("Олихвяем остатък");
        default:
            return QString();
    }
}

// Only a non-null value of exactly 1 reads as ДА; null, 0 or any other number shows НЕ.
QString yesNo(const QVariant& v) {
    return !v.isNull() && v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
}

}  // namespace

// ---------------------------------------------------------------- routines

void ShowRentTaxKinds() {
    TfrmVidTaxF f;
    ui::execDialog(f);
}

// Code 0 opens an empty form for a new kind. The result is true only when the form closed through
// accept(), which its OK handler calls only after Save returns a positive value.
bool ShowRentTaxKindEdit(int code) {
    TfrmAddVidTaxF f(code);
    return ui::execDialog(f) == QDialog::Accepted;
}

// ---------------------------------------------------------------- register of kinds

TfrmVidTaxF::TfrmVidTaxF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Видове задължения по договори-Такси, режийни и др."));
    resize(980, 560);
    // Exit plus New, Edit and Delete with their captions and hints. The actions are kept as
    // members so the connections below can reach them.
    const RegisterToolBar tools = MakeRegisterToolBar(
        this, {C::Exit,
               {C::New, QStringLiteral("Нов"), QStringLiteral("Нов вид задължение по договори")},
               {C::Edit, QStringLiteral("Ред."), QStringLiteral("Редакция на вид задължение по договори")},
               {C::Delete, QStringLiteral("Изтрий"), QStringLiteral("Премахни вид задължение по договори")}});
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actExit = tools.actExit;

    DBGridEh1 = new grid::GridView(this);
    // A narrow, untitled first column comes before the kind's name; SetupRegisterGrid below keys
    // the grid on RCODE.
    grid::GridColumn blank{QString(), QString(), {}, 12};
    DBGridEh1->setColumns(
        {blank, {QStringLiteral("RNAME"), QStringLiteral("Наименование на вида задължение"), {}, 360}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("RCODE"));

    auto* right = new QVBoxLayout;
    // Each call adds one titled group to the right-hand column and hands over the QLabel* members
    // by address, so lbArAns and the others are usable only after these four calls.
    auto group = [this, right](const QString& title,
                               std::initializer_list<std::pair<QString, QLabel**>> rows) {
        AddKindValueGroup(this, right, title, rows);
    };
    group(QStringLiteral("Сметка на задължението "), {{QStringLiteral("По сметка:"), &lbArAns},
                                                      {QStringLiteral("Наименование:"), &lbArName},
                                                      {QStringLiteral("Партида:"), &lbPrNum},
                                                      {QStringLiteral("Наименование:"), &lbPrName},
                                                      {QStringLiteral("Сделките са облагаеми:"), &lbDds}});
    group(QStringLiteral("Сметка за лихви за задължението"),
          {{QStringLiteral("Начисляване на лихви по неплатени задължения:"), &lbHasL},
           {QStringLiteral("Лихви:"), &lbMethod},
           {QStringLiteral("По сметка:"), &lbAlAns},
           {QStringLiteral("Наименование:"), &lbAlName},
           {QStringLiteral("Партида:"), &lbPlNum},
           {QStringLiteral("Наименование:"), &lbPlName}});
    group(QStringLiteral("Счетоводна сметка за реализирани приходи "),
          {{QStringLiteral("По сметка:"), &lbAr7Ans}, {QStringLiteral("Наименование:"), &lbAr7Name}});
    group(QStringLiteral("Счетоводна сметка за реализирани приходи от лихви"),
          {{QStringLiteral("По сметка:"), &lbAl7Ans}, {QStringLiteral("Наименование:"), &lbAl7Name}});
    LayOutKindRegister(this, tools.bar, DBGridEh1, right);

    // Every move in the grid redraws the labels; RowChanged blanks them for a negative row.
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { RowChanged(row); });
    // The list is reloaded whether the form saved or not.
    connect(actNew, &QAction::triggered, this, [this] {
        ShowRentTaxKindEdit(0);
        Refresh();
    });
    connect(actEdit, &QAction::triggered, this, [this] {
        // Code 0 is a new kind to the form: the service row is not edited.
        if (currentCode() <= 0)
            return;
        ShowRentTaxKindEdit(currentCode());
        Refresh();  // the grid finds the row again by its code
    });
    connect(actDelete, &QAction::triggered, this, [this] {
        // A code of zero or below (the service row, or no row) deletes nothing. Remove receives
        // the code and the row's name, and the list is reloaded only when Remove reports success.
        const int code = currentCode();
        if (code <= 0)
            return;
        TVidTaxRules rules(Datam->trRead, Datam->trWrite);
        if (rules.Remove(
                code, DBGridEh1->rows().value(DBGridEh1->currentRow(), QStringLiteral("RNAME")).toString()))
            Refresh();
    });
    Refresh();
}

int TfrmVidTaxF::currentCode() const {
    return CurrentKindCode(DBGridEh1);
}

// Reloads the rows, shows the labels for whichever row is now current, and returns the focus to
// the grid for keyboard use.
void TfrmVidTaxF::Refresh() {
    TVidTaxRules::LoadList(Datam->trRead, DBGridEh1->rows());
    RowChanged(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

// With a negative row, value() returns a null QVariant, which methodText turns into an empty
// caption. The DDS and interest labels are blanked explicitly, because yesNo would show НЕ for a
// null.
void TfrmVidTaxF::RowChanged(int row) {
    const grid::RowModel& m = DBGridEh1->rows();
    auto value = [&](const char* field) {
        return row < 0 ? QVariant() : m.value(row, QString::fromLatin1(field));
    };
    ShowKindAccounts({lbArAns, lbArName, lbPrNum, lbPrName, lbAlAns, lbAlName, lbPlNum, lbPlName, lbAr7Ans,
                      lbAr7Name, lbAl7Ans, lbAl7Name},
                     m, row);
    lbDds->setText(row < 0 ? QString() : yesNo(value("RHASDDS")));
    lbHasL->setText(row < 0 ? QString() : yesNo(value("RHASL")));
    lbMethod->setText(methodText(value("ROLIXMETHOD")));
}

// Accept, reject and Exit all pass through done, so the read transaction used by the grid is
// committed here once, whichever way the window closes.
void TfrmVidTaxF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- add/edit form

TfrmAddVidTaxF::TfrmAddVidTaxF(int code, QWidget* parent) : QDialog(parent), code_(code) {
    setWindowTitle(QStringLiteral("Вид вземане по договор"));

    // Every lookup gets an object name and a common minimum width of 380, so the form's combos
    // line up.
    auto combo = [this](const char* name) {
        auto* c = new QComboBox(this);
        c->setObjectName(QString::fromLatin1(name));
        c->setMinimumWidth(380);
        return c;
    };
    // Puts a lookup and its number label on one row; the stretch factor 1 gives the spare width to
    // the combo.
    auto withNumber = [](QComboBox* c, QLabel* l) {
        auto* row = new QHBoxLayout;
        row->addWidget(c, 1);
        row->addWidget(l);
        return row;
    };

    auto* kindBox = new QGroupBox(QStringLiteral("Вид вземане по договори"), this);
    auto* kindForm = new QFormLayout(kindBox);
    // The kind's name is limited to 60 characters.
    edName = LimitedEdit(kindBox, 60, "edName");
    cbAr = combo("cbAr");
    cbPr = combo("cbPr");
    lbArNum = new QLabel(this);
    lbPrNum = new QLabel(this);
    auto* ddsRow = new QHBoxLayout;
    rbExempt = new QRadioButton(QStringLiteral("Освободени сделки"), kindBox);
    rbTaxable = new QRadioButton(QStringLiteral("Облагаеми сделки"), kindBox);
    ddsRow->addWidget(rbExempt);
    ddsRow->addWidget(rbTaxable);
    ddsRow->addStretch(1);
    kindForm->addRow(QStringLiteral("Наименование"), edName);
    kindForm->addRow(QStringLiteral("Счетоводно отчитане по с-ка"), withNumber(cbAr, lbArNum));
    kindForm->addRow(QStringLiteral("Счетоводна партида"), withNumber(cbPr, lbPrNum));
    kindForm->addRow(QStringLiteral("ДДС"), ddsRow);

    auto* interestBox = new QGroupBox(QStringLiteral("Лихви по вземания от този вид"), this);
    auto* interestForm = new QFormLayout(interestBox);
    cbInterest = combo("cbInterest");
    cbInterest->addItems({kNoInterest, kInterest});
    // Widened to its size hint so the long permit/forbid captions are not cut off.
    cbInterest->setMinimumWidth(std::max(cbInterest->minimumWidth(), cbInterest->sizeHint().width()));
    cbMethod = combo("cbMethod");
    cbMethod->addItems({QStringLiteral("Не се начисляват лихви"),
                        QStringLiteral("Начисляват се лихви върху дебитното салдо"),
                        QStringLiteral("Начисляват се лихви само върху олихвяем остатък")});
    cbAl = combo("cbAl");
    cbPl = combo("cbPl");
    lbAlNum = new QLabel(this);
    lbPlNum = new QLabel(this);
    interestForm->addRow(QStringLiteral("Лихви:"), cbInterest);
    interestForm->addRow(QStringLiteral("Начин на начисляване"), cbMethod);
    interestForm->addRow(QStringLiteral("Счетоводно отчитане по с-ка"), withNumber(cbAl, lbAlNum));
    interestForm->addRow(QStringLiteral("Счетоводна партида"), withNumber(cbPl, lbPlNum));

    auto* revenueBox = new QGroupBox(QStringLiteral("Счетоводна сметка за реализирани приходи "), this);
    auto* revenueForm = new QFormLayout(revenueBox);
    cbAr7 = combo("cbAr7");
    lbAr7Num = new QLabel(this);
    revenueForm->addRow(QStringLiteral("По сметка"), withNumber(cbAr7, lbAr7Num));
    auto* interestRevenueBox =
        new QGroupBox(QStringLiteral("Счетоводна сметка за реализирани приходи от лихви"), this);
    auto* interestRevenueForm = new QFormLayout(interestRevenueBox);
    cbAl7 = combo("cbAl7");
    lbAl7Num = new QLabel(this);
    interestRevenueForm->addRow(QStringLiteral("По сметка"), withNumber(cbAl7, lbAl7Num));

    auto* trashBox = new QGroupBox(QStringLiteral("Такса битови отпадъци"), this);
    auto* trashRow = new QHBoxLayout(trashBox);
    chkTrash =
        new QCheckBox(QStringLiteral("Видът е такса битови отпадъци към данъчна оценка на имот"), trashBox);
    chkTrash->setObjectName(QStringLiteral("chkTrash"));
    // The yearly-payment discount is a percentage from 0 to 100 with two decimals.
    edDiscount = new QDoubleSpinBox(trashBox);
    edDiscount->setObjectName(QStringLiteral("edDiscount"));
    edDiscount->setDecimals(2);
    edDiscount->setRange(0, 100);
    trashRow->addWidget(chkTrash);
    trashRow->addStretch(1);
    trashRow->addWidget(new QLabel(QStringLiteral("Отстъпка при плащане за цялата година, %"), trashBox));
    trashRow->addWidget(edDiscount);

    auto* datesBox =
        new QGroupBox(QStringLiteral("Срок за плащане на задълженията за месеца [дд.мм.гггг]"), this);
    auto* datesGrid = new QGridLayout(datesBox);
    for (int m = 0; m < 12; ++m) {
        // Ten characters fit dd.mm.yyyy. The dialog filters each field's events, so Enter and
        // focus-out run CheckDueDateField.
        QLineEdit* e = LimitedEdit(datesBox, 10);
        e->setObjectName(QStringLiteral("edM%1").arg(m + 1));
        e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("00.00.00000")) + 12);
        e->installEventFilter(this);
        edMonths[size_t(m)] = e;
        // Three columns of four months, each month's name before its field.
        const int row = m % 4, col = (m / 4) * 2;
        // For example June, m = 5: row 5 % 4 = 1 and col (5 / 4) * 2 = 2, so its label goes in
        // column 2 and its field in column 3.
        datesGrid->addWidget(new QLabel(QString::fromUtf8(kMonthNames[m]), datesBox), row, col);
        datesGrid->addWidget(e, row, col + 1);
    }

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(kindBox);
    layout->addWidget(interestBox);
    layout->addWidget(revenueBox);
    layout->addWidget(interestRevenueBox);
    layout->addWidget(trashBox);
    layout->addWidget(datesBox);
    layout->addLayout(buttons.row);

    // The account boxes receive every lookup, every number label and the read transaction. The
    // offering, freezing, numbering and reading of the accounts below all go through them.
    accounts_ = {edName,  cbInterest, cbAr,    cbPr,    cbAl,     cbPl,     cbAr7,         cbAl7,
                 lbArNum, lbPrNum,    lbAlNum, lbPlNum, lbAr7Num, lbAl7Num, &Datam->trRead};

    // At showing: everything empty, no interest, exempt deals, a discount of 5.
    fb::Transaction& tr = Datam->trRead;
    accounts_.OfferAccounts();
    chkTrash->setChecked(false);
    edDiscount->setValue(5);
    cbInterest->setCurrentIndex(0);
    // Called directly because setCurrentIndex(0) on a combo already at 0 emits no change, and the
    // handler is connected only afterwards.
    InterestChanged(0);
    rbExempt->setChecked(true);

    accounts_.Connect(this, [this](int index) { InterestChanged(index); });

    // For an existing kind, Freeze is called whether or not Read still finds the kind; if Read
    // finds nothing, the defaults stay in place.
    if (code_ > 0) {
        TVidTaxRules rules(tr, Datam->trWrite);
        if (const std::optional<TVidTaxInput> k = rules.Read(code_)) {
            edName->setText(k->name);
            // An account no longer offered leaves its lookup empty.
            if (SelectComboCode(cbAr, k->ar))
                SelectComboCode(cbPr, k->pr);
            chkTrash->setChecked(k->isTrash);
            edDiscount->setValue(k->trashDiscount);
            // Any hasL other than 1 counts as no interest.
            cbInterest->setCurrentIndex(k->hasL == 1 ? 1 : 0);
            (k->hasDds == 1 ? rbTaxable : rbExempt)->setChecked(true);
            // The interest lookups are opened through InterestChanged(1) before cbAl, cbPl and
            // cbAl7 are set. Without interest, these lookups keep the state the defaults gave
            // them.
            if (k->hasL == 1) {
                InterestChanged(1);
                if (SelectComboCode(cbAl, k->al))
                    SelectComboCode(cbPl, k->pl);
                SelectComboCode(cbAl7, k->al7);
            }
            // Set after the interest choice, so InterestChanged cannot reset it afterwards. A
            // stored method outside 0 to 2 falls back to 0.
            cbMethod->setCurrentIndex(k->olixMethod >= 0 && k->olixMethod <= 2 ? k->olixMethod : 0);
            for (int m = 0; m < 12; ++m) {
                edMonths[size_t(m)]->setText(k->dueDates[size_t(m)]);
                // Loaded dates count as already checked, so leaving an untouched field raises no
                // warning.
                checkedText_[size_t(m)] = k->dueDates[size_t(m)];
            }
            SelectComboCode(cbAr7, k->ar7);
        }
        accounts_.Freeze();
    }
    accounts_.UpdateNumbers();
    edName->setFocus();

    // Save receives code_ (0 for a new kind) and the form's values. The window closes only on a
    // positive result; otherwise it stays open with what was entered.
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TVidTaxRules rules(Datam->trRead, Datam->trWrite);
        if (rules.Save(code_, input()) > 0)
            accept();
    });
}

// The name and the accounts come from accounts_. A checked taxable button gives hasDds 1. No
// selected method (index -1) is stored as 0. The twelve date texts are taken exactly as typed.
TVidTaxInput TfrmAddVidTaxF::input() const {
    TVidTaxInput in;
    accounts_.Read(in);
    in.hasDds = rbTaxable->isChecked() ? 1 : 0;
    in.olixMethod = std::max(cbMethod->currentIndex(), 0);
    in.isTrash = chkTrash->isChecked();
    in.trashDiscount = edDiscount->value();
    for (int m = 0; m < 12; ++m) in.dueDates[size_t(m)] = edMonths[size_t(m)]->text();
    return in;
}

// The month runs from 1 to 12. Returns true for text already checked or accepted, and false after
// the outside-month warning, a CheckDueDate verdict of another year (no message shown here), or a
// RuleError, which is shown.
bool TfrmAddVidTaxF::CheckDueDateField(int month) {
    QLineEdit* e = edMonths[size_t(month - 1)];
    const QString text = e->text();
    // Checked once per text: a message box taking the focus does not ask again, and a second Enter
    // after a message goes on.
    if (text == checkedText_[size_t(month - 1)])
        return true;
    checkedText_[size_t(month - 1)] = text;
    bool ok = true;
    try {
        // A work-year date that falls outside the field's month, such as a day in April typed into
        // March, is warned about and the field is cleared.
        if (IsWorkYearDateText(text) && CheckDueDate(text, month, WorkYear) == DueDate::OutsideMonth) {
            ShowWarning(kDueDateOutsideMonth);
            e->clear();
            // Forgetting the checked text lets the now-empty field be checked again the next time.
            checkedText_[size_t(month - 1)] = QString();
            ok = false;
        } else {
            ok = CheckDueDate(text, month, WorkYear) != DueDate::OtherYear;
        }
    } catch (const RuleError& err) {
        ShowError(err.message());
        ok = false;
    }
    return ok;
}

bool TfrmAddVidTaxF::eventFilter(QObject* watched, QEvent* event) {
    // Finds which month field the event belongs to; events of any other object go straight to the
    // base filter.
    for (int m = 0; m < 12; ++m) {
        if (watched != edMonths[size_t(m)])
            continue;
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Enter confirms the form, but not past a date it has just refused.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !CheckDueDateField(m + 1))
                return true;
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Losing the focus to another window or to a popup does not count as leaving the
            // field, so switching windows or opening a menu gives no warning.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                CheckDueDateField(m + 1);
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

// Index 1 allows interest: the method combo is enabled and the interest accounts are offered. Any
// other index forces method 0, disables the combo and withdraws the offer.
void TfrmAddVidTaxF::InterestChanged(int index) {
    const bool allowed = index == 1;
    if (!allowed)
        cbMethod->setCurrentIndex(0);
    cbMethod->setEnabled(allowed);
    accounts_.OfferInterestAccounts(allowed);
}

// Commits the read transaction the lookups used, on every way of closing.
void TfrmAddVidTaxF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
