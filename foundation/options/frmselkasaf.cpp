/*
 * Lets the cashier choose which cash account and which bank account are preselected when postings
 * are made, and whether rent payments may skip the invoice. TAnsLookup is a combo box over a
 * two-column model: column 0 holds NAME, which the closed box shows, and column 1 holds ANS, with
 * the account's CODE stored in a data role of column 0. The dialog fills two lookups from one read
 * transaction in loadData, then sets the option boxes from Datam->settings. The option boxes show
 * or hide the account panels. Save passes a TCashierChoice snapshot from choice() to
 * SaveCashierSettings, which checks it and writes the settings.
 */
#include "foundation/options/frmselkasaf.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"

// ---- the account list ------------------------------------------------------------

namespace {
// The CODE of each account sits under this role on its column-0 item, so keyValue and setKeyValue
// can reach it without it ever being displayed.
constexpr int kCodeRole = Qt::UserRole + 1;
}  // namespace

TAnsLookup::TAnsLookup(QWidget* parent) : QComboBox(parent) {
    // The box owns this model. Column 0 is NAME, the text of the closed box through
    // setModelColumn(0), and column 1 is ANS, the column that ans() and locateAns read.
    auto* model = new QStandardItemModel(0, 2, this);
    setModel(model);
    // A tree view as the popup shows both columns side by side. The three flat settings below
    // remove the expand arrows and indentation of a tree.
    auto* view = new QTreeView(this);
    view->setHeaderHidden(true);
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setAllColumnsShowFocus(true);
    setView(view);
    setModelColumn(0);
    setMinimumWidth(320);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void TAnsLookup::clearRows() {
    auto* m = static_cast<QStandardItemModel*>(model());
    // After the rows are removed, index -1 means nothing is chosen, so ans() returns an empty
    // string and keyValue() returns nullopt.
    m->removeRows(0, m->rowCount());
    setCurrentIndex(-1);
}

void TAnsLookup::load(fb::Transaction& tr, const QString& sql) {
    clearRows();
    auto* m = static_cast<QStandardItemModel*>(model());
    // The caller owns the transaction, which stays open afterwards. Only the query is closed here,
    // so loadData can run a second statement in the same transaction.
    fb::Query q(tr, sql);
    q.exec();
    while (q.next()) {
        // Both texts are trimmed, so surrounding spaces from the database reach neither the
        // display nor the prefix comparison in locateAns.
        auto* name = new QStandardItem(q.value(QStringLiteral("NAME")).toString().trimmed());
        auto* ans = new QStandardItem(q.value(QStringLiteral("ANS")).toString().trimmed());
        name->setData(q.value(QStringLiteral("CODE")).toInt(), kCodeRole);
        m->appendRow({name, ans});
    }
    q.close();
    // A combo box picks row 0 on its own when rows first arrive in an empty model, so the choice
    // is cleared again here.
    setCurrentIndex(-1);
    // The name column is sized to its longest entry, so the ANS column starts after the names and
    // stays visible.
    if (auto* v = qobject_cast<QTreeView*>(view()))
        v->resizeColumnToContents(0);
}

// Only the ANS column is compared, as a prefix. For example, the text "501" chooses the first row
// in list order whose ANS begins with "501". When nothing matches, the current choice is left as
// it was, unlike setKeyValue, which clears it.
bool TAnsLookup::locateAns(const QString& text) {
    for (int i = 0; i < count(); ++i)
        if (model()->index(i, 1).data().toString().startsWith(text, Qt::CaseInsensitive)) {
            setCurrentIndex(i);
            return true;
        }
    return false;
}

void TAnsLookup::setKeyValue(int code) {
    for (int i = 0; i < count(); ++i)
        if (model()->index(i, 0).data(kCodeRole).toInt() == code) {
            setCurrentIndex(i);
            return;
        }
    setCurrentIndex(-1);
}

std::optional<int> TAnsLookup::keyValue() const {
    // Index -1 is the state that clearRows and load leave behind, so right after a load this
    // returns nullopt.
    if (currentIndex() < 0)
        return std::nullopt;
    return model()->index(currentIndex(), 0).data(kCodeRole).toInt();
}

QString TAnsLookup::ans() const {
    if (currentIndex() < 0)
        return QString();
    return model()->index(currentIndex(), 1).data().toString();
}

// ---- the rule -------------------------------------------------------------------------

bool SaveCashierSettings(const TCashierChoice& c) {
    // Only option index 1 needs an account. With option 0 any chosen account is ignored and the
    // stored value is cleared below. An ANS made only of spaces counts as no choice.
    if (c.kasaOption == 1 && c.kasaAns.trimmed().isEmpty()) {
        ShowWarning(
            QStringLiteral("Изберете сметка каса, която желаете автоматично да бъде заредена при "
                           "осчетоводяване на касови операции"));
        return false;
    }
    if (c.bankOption == 1 && c.bankAns.trimmed().isEmpty()) {
        ShowWarning(
            QStringLiteral("Изберете разплащателна сметка, която желаете автоматично да бъде заредена при "
                           "осчетоводяване на безкасови операции"));
        return false;
    }
    IniSettings& s = Datam->settings;
    // An account is stored by its trimmed ANS, not by its CODE. loadData finds it again by prefix,
    // and an empty string reads back as option 0.
    s.selectedKasaAcc = c.kasaOption == 1 ? c.kasaAns.trimmed() : QString();
    s.selectedBankAcc = c.bankOption == 1 ? c.bankAns.trimmed() : QString();
    // The accounts stay in memory for this run even when the confirmation below is refused.
    if (c.noInvRentEnabled == 1 &&
        !ConfirmDlg(
            QStringLiteral("Изборът на тази опция за отказ от издаване на фактури по ДДС сделки е "
                           "изключително критична и би следвало да я активирате само след консултация с "
                           "разработчика на продукта. Отговорността от самоволното активиране на тази "
                           "опция е изцяло на потребителя") +
            QStringLiteral("\r\n") + QStringLiteral("Потвърдете отново Вашия избор?")))
        return false;
    // The rent flag is stored as the box index. 0 is stored without asking, and 1 is stored only
    // after the confirmation above.
    s.noInvRentEnabled = c.noInvRentEnabled;
    // The result is that of writing the settings file. The Save button's handler does not look at
    // it.
    return Datam->WriteIniSettings();
}

// ---- the window -------------------------------------------------------------------

namespace {
// The item index is the option value, so callers list the "no" text first (index 0) and the "yes"
// text second (index 1).
QComboBox* optionList(QWidget* parent, const QStringList& items) {
    auto* cb = new QComboBox(parent);
    cb->addItems(items);
    return cb;
}
}  // namespace

TfrmSelKasaF::TfrmSelKasaF(QWidget* parent)
    : QDialog(parent), trRead_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Допълнителни настройки за касиер"));
    cbKasaOption =
        optionList(this, {QStringLiteral("НЕ желая определена касова сметка да бъде избрана предварително"),
                          QStringLiteral("Желая определена касова сметка да бъде избрана предварително")});
    pnlKasa = new QGroupBox(QStringLiteral("Избор на сметка каса"), this);
    // The lookup lives inside its group box, so hiding the box also hides the account choice.
    lkKasa = new TAnsLookup(pnlKasa);
    (new QVBoxLayout(pnlKasa))->addWidget(lkKasa);
    cbBankOption =
        optionList(this, {QStringLiteral("НЕ желая определена банкова сметка да бъде избрана предварително"),
                          QStringLiteral("Желая определена банкова сметка да бъде избрана предварително")});
    pnlBank = new QGroupBox(QStringLiteral("Избор на раплащателна с-ка"), this);
    lkBank = new TAnsLookup(pnlBank);
    (new QVBoxLayout(pnlBank))->addWidget(lkBank);
    auto* rentLabel =
        new QLabel(QStringLiteral("Желая при плащания по наемни отношения да мога когато пожелая да "
                                  "отказвам създаването на фактура по платени суми"),
                   this);
    rentLabel->setWordWrap(true);
    // Index 0 "НЕ" and index 1 "ДА" are stored directly as noInvRentEnabled.
    cbNoInvRent = optionList(this, {QStringLiteral("НЕ"), QStringLiteral("ДА")});
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);

    auto* main = new QVBoxLayout(this);
    main->addWidget(cbKasaOption);
    main->addWidget(pnlKasa);
    main->addWidget(cbBankOption);
    main->addWidget(pnlBank);
    auto* rent = new QHBoxLayout;
    rent->addWidget(rentLabel, 1);
    rent->addWidget(cbNoInvRent);
    main->addLayout(rent);
    main->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    main->addLayout(buttons);

    // Only option 1 shows the account panel. The handler runs only when the index actually
    // changes.
    connect(cbKasaOption, &QComboBox::currentIndexChanged, this,
            [this](int i) { pnlKasa->setVisible(i == 1); });
    connect(cbBankOption, &QComboBox::currentIndexChanged, this,
            [this](int i) { pnlBank->setVisible(i == 1); });
    // The window stays open after a save; "Изход" closes it.
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveCashierSettings(choice()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelKasaF::loadData() {
    // Any transaction still running is committed before a new one starts, so each load reads data
    // committed up to now.
    trRead_.commitIfActive();
    trRead_.start();
    // sins and har select each list. Both statements share one transaction, which is committed
    // once both lists are filled.
    lkKasa->load(trRead_, QStringLiteral("Select * from ans where sins='5011' and har=1"));
    lkBank->load(trRead_, QStringLiteral("Select * from ans where sins='5013' and har=1"));
    trRead_.commit();
    const IniSettings& s = Datam->settings;
    // The stored ANS picks the row by prefix. When no row matches, the lookup stays empty while
    // the option below is still set to 1, so saving without a new choice warns.
    if (!s.selectedKasaAcc.isEmpty())
        lkKasa->locateAns(s.selectedKasaAcc);
    if (!s.selectedBankAcc.isEmpty())
        lkBank->locateAns(s.selectedBankAcc);
    cbKasaOption->setCurrentIndex(s.selectedKasaAcc.isEmpty() ? 0 : 1);
    cbBankOption->setCurrentIndex(s.selectedBankAcc.isEmpty() ? 0 : 1);
    // Visibility is set explicitly because setting an option box to the index it already has emits
    // no currentIndexChanged, so the connected handlers would not run.
    pnlKasa->setVisible(cbKasaOption->currentIndex() == 1);
    pnlBank->setVisible(cbBankOption->currentIndex() == 1);
    // Any stored value other than 1 shows "НЕ".
    cbNoInvRent->setCurrentIndex(s.noInvRentEnabled == 1 ? 1 : 0);
}

TCashierChoice TfrmSelKasaF::choice() const {
    // This is a plain copy of the widget state, so SaveCashierSettings checks values and never
    // touches the dialog.
    TCashierChoice c;
    c.kasaOption = cbKasaOption->currentIndex();
    c.kasaAns = lkKasa->ans();
    c.bankOption = cbBankOption->currentIndex();
    c.bankAns = lkBank->ans();
    c.noInvRentEnabled = cbNoInvRent->currentIndex();
    return c;
}

void ShowCashierSettings() {
    // The dialog lives on the stack until execDialog returns. loadData runs first, so the lists
    // and options are set before it appears.
    TfrmSelKasaF form;
    form.loadData();
    ui::execDialog(form);
}
