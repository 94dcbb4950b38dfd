/*
 * The catalogue register lists items through TDefContRules::LoadList in its own read-committed
 * transaction, optionally narrowed to one account picked in a filter row, and shows the current
 * row's account and name under the grid. New and Edit open the item dialog and re-read the list
 * afterwards; Delete re-reads only after a removal. The item dialog fills its synthetic-account
 * and subject lookups through its own lookup transaction, loads the accounts of the chosen
 * synthetic account on demand, and for an existing id selects the stored account, subject and
 * values. On OK, Input gathers the fields into a TDefContItem, and TDefContRules::Save checks and
 * writes it; the dialog closes only when Save returns true.
 */
#include "ledger/frmdefcont.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "ledger/catalogue.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// The pictures of the flag columns: a tick for a set flag, an empty box otherwise.
QIcon FlagIcon(bool set, const QColor& tick) {
    // Draws a 14×14 transparent picture with a grey 11×11 box at (1,1); a set flag adds a
    // two-stroke tick from (3,7) to (6,10) to (11,3), 2 pixels wide in the given colour.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(1, 1, 11, 11);
    if (set) {
        p.setPen(QPen(tick, 2));
        p.drawLine(3, 7, 6, 10);
        p.drawLine(6, 10, 11, 3);
    }
    return QIcon(pm);
}

grid::GridColumn FlagColumn(const QString& field, const QString& title, const QColor& tick,
                            int setValue = 1) {
    // Both pictures are built once and captured; a cell shows the tick when its integer equals
    // setValue, and the empty text leaves only the picture. Example: the RPART_ID column uses
    // setValue 0, so a row with RPART_ID 0, or a null value that toInt turns into 0, shows the red
    // tick.
    grid::GridColumn c{field, title, {}, 28};
    c.align = Qt::AlignCenter;
    const QIcon on = FlagIcon(true, tick), off = FlagIcon(false, tick);
    c.icon = [on, off, setValue](const QVariant& v) { return v.toInt() == setValue ? on : off; };
    c.text = [](const QVariant&) { return QString(); };
    return c;
}

QLineEdit* AmountEdit(QWidget* parent) {
    // Starts at "0.00". The pattern allows an optional minus, digits, and one decimal point or
    // comma followed by more digits.
    auto* e = new QLineEdit(QStringLiteral("0.00"), parent);
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*([.,][0-9]*)?")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

double AmountOf(const QLineEdit* e) {
    // The comma is replaced on a copy of the text, e.g. "12,5" becomes "12.5" before conversion.
    return TextToFloat(QString(e->text()).replace(u',', u'.'));
}

// The filter offers only accounts whose har is 0, ordered by synthetic account.
const QString kPassiveAccountsSql = QStringLiteral("Select * from Ans where har=0 Order by Sins");

}  // namespace

// ---------------------------------------------------------------- register

TfrmDefContF::TfrmDefContF(QWidget* parent)
    : QDialog(parent), trDefCont(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Контировки "));
    resize(980, 520);
    using C = RegisterCommand;
    const RegisterToolBar tools = MakeRegisterToolBar(this, {C::Exit,
                                                             {C::New, {}, QStringLiteral("Добави")},
                                                             {C::Edit, {}, QStringLiteral("Редактирай")},
                                                             {C::Delete, {}, QStringLiteral("Премахни")},
                                                             C::Print});
    actExit = tools.actExit;
    actNew = tools.actNew;
    actEdit = tools.actEdit;
    actDelete = tools.actDelete;
    actPrint = tools.actPrint;
    // The filter action is added to the bar after the standard register commands.
    actFilter = tools.bar->addAction(QStringLiteral("Филтър"));
    actFilter->setToolTip(QStringLiteral("Фиртър"));

    pnlFilter = new QWidget(this);
    auto* filterRow = new QHBoxLayout(pnlFilter);
    filterRow->addWidget(new QLabel(QStringLiteral("Филтър:"), pnlFilter));
    cbFilterAccount = new QComboBox(pnlFilter);
    cbFilterAccount->setMinimumWidth(420);
    filterRow->addWidget(cbFilterAccount);
    filterRow->addStretch();
    // The filter row starts hidden, and while it is hidden FilterAccount narrows nothing.
    pnlFilter->setVisible(false);

    DBGridEh1 = new grid::GridView(this);
    const QColor green(0, 128, 0), red(192, 0, 0);
    // A second column on RHASEXPIREDDATE, shown as text: 1 reads "Да", every other value "Не".
    grid::GridColumn validity{
        QStringLiteral("RHASEXPIREDDATE"), QStringLiteral("Със срок на валидност"), {}, 80};
    validity.align = Qt::AlignCenter;
    validity.text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("Да") : QStringLiteral("Не");
    };
    // The analytic account is a fixed-width text.
    grid::GridColumn ans{QStringLiteral("RANS"), QStringLiteral("Към сметка"), {}, 80};
    ans.text = [](const QVariant& v) { return v.toString().trimmed(); };
    // The flag columns tick on 1, except RPART_ID, which ticks on 0 in red.
    DBGridEh1->setColumns(
        {FlagColumn(QStringLiteral("RDDSDEAL"), QStringLiteral("ДДС"), green),
         FlagColumn(QStringLiteral("RHASEXPIREDDATE"), QStringLiteral("Срок"), green),
         FlagColumn(QStringLiteral("RHASAMOUNT"), QStringLiteral("Количество"), green),
         ans,
         {QStringLiteral("RID"), QStringLiteral("N:"), {}, 40},
         {QStringLiteral("RNAME"), QStringLiteral("Име на контировка"), {}, 260},
         {QStringLiteral("RPRICE"), QStringLiteral("Ед.цена"), QStringLiteral("##0.00"), 70},
         FlagColumn(QStringLiteral("RPART_ID"), QStringLiteral("[]"), red, 0),
         {QStringLiteral("RPART"), QStringLiteral("Бележки"), {}, 180},
         {QStringLiteral("RPRICE_HIGH"), QStringLiteral("Цена за бърза услуга"), QStringLiteral("##0.00"),
          90},
         {QStringLiteral("RPRICE_EXPRESS"), QStringLiteral("Цена за експресна услуга"),
          QStringLiteral("##0.00"), 90},
         validity,
         {QStringLiteral("RAMOUNT"), QStringLiteral("Количество"), QStringLiteral("##0.00"), 80}});
    DBGridEh1->rows().setKeyField(QStringLiteral("RID"));
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->setPrintOptions({InstitutionHeader, QStringLiteral("Контировки "), std::nullopt, false});

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(6, 3, 6, 3);
    bottom->setSpacing(8);
    bottom->addWidget(new QLabel(QStringLiteral("По с-ка"), this));
    lblAns = new QLabel(this);
    lblAns->setMinimumWidth(100);
    bottom->addWidget(lblAns);
    bottom->addWidget(new QLabel(QStringLiteral("Име"), this));
    lblOrgName = new QLabel(this);
    bottom->addWidget(lblOrgName, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools.bar);
    layout->addWidget(pnlFilter);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);

    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { DBGridEh1->print(); });
    connect(actFilter, &QAction::triggered, this, [this] { FilterClick(); });
    // Choosing an account in the filter re-reads the list at once.
    connect(cbFilterAccount, qOverload<int>(&QComboBox::activated), this, [this] { Refresh(); });
    // The labels under the grid follow every change of the current row.
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this] { RowChanged(); });

    Refresh();
}

TfrmDefContF::~TfrmDefContF() = default;

std::optional<int> TfrmDefContF::FilterAccount() const {
    // While the filter row is hidden, or no account is chosen in it (index -1 right after
    // opening), no account is given, so every item is listed.
    if (pnlFilter->isHidden())
        return std::nullopt;
    const QVariant code = ComboCode(cbFilterAccount);
    return code.isNull() ? std::nullopt : std::optional<int>(code.toInt());
}

void TfrmDefContF::Refresh() {
    TDefContRules::LoadList(trDefCont, DBGridEh1->rows(), FilterAccount());
    // After a reload without a current row, the first row is made current when there is one.
    // RowChanged runs in every case, so an empty list clears the labels.
    if (DBGridEh1->currentRow() < 0 && DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    RowChanged();
    DBGridEh1->setFocus();
}

QVariant TfrmDefContF::currentField(const QString& field) const {
    const int row = DBGridEh1->currentRow();
    // With no current row this gives a null value, so RowChanged shows empty labels.
    return row < 0 ? QVariant() : DBGridEh1->rows().value(row, field);
}

void TfrmDefContF::RowChanged() {
    lblAns->setText(currentField(QStringLiteral("RANS")).toString().trimmed());
    lblOrgName->setText(currentField(QStringLiteral("RORGNAME")).toString().trimmed());
}

void TfrmDefContF::NewClick() {
    // Id 0 opens the dialog for a new item, which Save inserts.
    ShowDefContItem(0);
    Refresh();
}

void TfrmDefContF::EditClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    ShowDefContItem(currentField(QStringLiteral("RID")).toInt());
    Refresh();
}

void TfrmDefContF::DeleteClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    // The removal runs on the data module's transactions; the list is re-read only when something
    // was removed.
    TDefContRules rules(Datam->Transaction, Datam->trWrite);
    if (rules.Remove(currentField(QStringLiteral("RID")).toInt()))
        Refresh();
}

void TfrmDefContF::FilterClick() {
    // Opening the filter refills the account list each time, so accounts committed since the last
    // opening appear. It ends with no selection, so the list at first stays unfiltered. Closing
    // the filter clears the choice before hiding, and the list is re-read either way.
    if (pnlFilter->isHidden()) {
        fb::Transaction& tr = trDefCont;
        // The commit comes first so that start never meets an active transaction.
        tr.commitIfActive();
        cbFilterAccount->clear();
        tr.start();
        fb::Query q(tr, kPassiveAccountsSql);
        q.exec();
        while (q.next())
            cbFilterAccount->addItem(q.value(QStringLiteral("NAME")).toString().trimmed() +
                                         QStringLiteral("  ") +
                                         q.value(QStringLiteral("ANS")).toString().trimmed(),
                                     q.value(QStringLiteral("CODE")).toVariant());
        cbFilterAccount->setCurrentIndex(-1);
        pnlFilter->setVisible(true);
    } else {
        cbFilterAccount->setCurrentIndex(-1);
        pnlFilter->setVisible(false);
    }
    Refresh();
}

void TfrmDefContF::done(int result) {
    // The register's own transaction is committed on every close path.
    trDefCont.commitIfActive();
    QDialog::done(result);
}

void ShowDefContRegister() {
    TfrmDefContF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- item dialog

TfrmAddDefContF::TfrmAddDefContF(int id, QWidget* parent)
    : QDialog(parent), id_(id), trLookup(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Контировка"));
    auto* form = new QFormLayout;
    cbSins = new QComboBox(this);
    form->addRow(QStringLiteral("Синтетична сметка"), cbSins);
    auto* accountRow = new QHBoxLayout;
    cbAccount = new QComboBox(this);
    cbAccount->setMinimumWidth(380);
    imgNotPassive = new QLabel(this);
    // A warning picture beside the account, shown for accounts that are not passive.
    imgNotPassive->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(20, 20));
    imgNotPassive->setToolTip(
        QStringLiteral("Предвидено е създаване на контировки само за сметки с характер \"Пасивни\""));
    KeepPlaceWhenHidden(imgNotPassive);
    imgNotPassive->setVisible(false);
    // The warning picture stays while the account chosen is not passive.
    connect(cbAccount, &QComboBox::currentIndexChanged, this, [this](int i) {
        // The flag is the account's HAR, stored under UserRole+1 by LoadAccounts. Example: HAR 1
        // shows the warning, HAR 0 or index -1 hides it.
        imgNotPassive->setVisible(i >= 0 && cbAccount->itemData(i, Qt::UserRole + 1).toInt() != 0);
    });
    accountRow->addWidget(cbAccount, 1);
    accountRow->addWidget(imgNotPassive);
    form->addRow(QStringLiteral("Сметка"), accountRow);
    cbArticle = new QComboBox(this);
    form->addRow(QStringLiteral("Предмет"), cbArticle);

    auto* ddsBox = new QGroupBox(this);
    auto* ddsRow = new QHBoxLayout(ddsBox);
    rbExempt = new QRadioButton(QStringLiteral("Освободени сделки"), ddsBox);
    rbTaxable = new QRadioButton(QStringLiteral("Сделки с ДДС"), ddsBox);
    ddsRow->addWidget(rbExempt);
    ddsRow->addWidget(rbTaxable);
    // A new item starts as an exempt deal.
    rbExempt->setChecked(true);
    form->addRow(ddsBox);

    // The column holds 40 characters: a longer name is never offered to the database.
    edName =
        AddLimitedEdit(form, QStringLiteral("Име на такса или услуга"), this, kDefContNameWidth, "edName");
    edPart = AddLimitedEdit(form, QStringLiteral("Допълнително описание/Съгласно приложение или др.документ"),
                            this, kDefContPartWidth, "edPart");
    edPrice = AmountEdit(this);
    edPriceHigh = AmountEdit(this);
    edPriceExpress = AmountEdit(this);
    auto* prices = new QHBoxLayout;
    prices->addWidget(new QLabel(QStringLiteral("Ед.цена в лв."), this));
    prices->addWidget(edPrice);
    prices->addWidget(new QLabel(QStringLiteral("Бърза в лв."), this));
    prices->addWidget(edPriceHigh);
    prices->addWidget(new QLabel(QStringLiteral("Експресна в лв."), this));
    prices->addWidget(edPriceExpress);
    form->addRow(prices);

    chkExpired = new QCheckBox(QStringLiteral("Срок на валидност"), this);
    deFrom = new QDateEdit(this);
    TakeDatesTypedWhole(deFrom);
    teFrom = new QTimeEdit(this);
    deTo = new QDateEdit(this);
    TakeDatesTypedWhole(deTo);
    teTo = new QTimeEdit(this);
    for (QDateEdit* d : {deFrom, deTo}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
    }
    for (QTimeEdit* t : {teFrom, teTo}) t->setDisplayFormat(QStringLiteral("HH:mm"));
    auto* validity = new QHBoxLayout;
    validity->addWidget(chkExpired);
    validity->addWidget(new QLabel(QStringLiteral("от"), this));
    validity->addWidget(deFrom);
    validity->addWidget(teFrom);
    validity->addWidget(new QLabel(QStringLiteral("до"), this));
    validity->addWidget(deTo);
    validity->addWidget(teTo);
    form->addRow(validity);

    chkAmount = new QCheckBox(QStringLiteral("Фиксирано количество"), this);
    edAmount = AmountEdit(this);
    auto* amount = new QHBoxLayout;
    amount->addWidget(chkAmount);
    amount->addWidget(edAmount);
    amount->addStretch();
    form->addRow(amount);
    chkUse = new QCheckBox(QStringLiteral("Употреба"), this);
    chkUse->setChecked(true);
    form->addRow(chkUse);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);
    InstallEnterAsTab(this);

    // The opening state: today's dates and the present time, validity and limit off.
    const QDateTime now = sys::now();
    // Both ends of the validity period start at the present date and time.
    for (QDateEdit* d : {deFrom, deTo}) d->setDate(now.date());
    for (QTimeEdit* t : {teFrom, teTo}) t->setTime(now.time());

    // Synthetic accounts are fixed-width texts: kept trimmed, so that an item's account finds its own.
    trLookup.ensureStarted();
    {
        // Each synthetic account is trimmed and used both as text and as data, so that
        // SelectComboCode below can match an item's trimmed synthetic account.
        fb::Query sinsList(trLookup, QStringLiteral("Select * from Sins Order by Sins"));
        sinsList.exec();
        while (sinsList.next()) {
            const QString sins = sinsList.value(QStringLiteral("SINS")).toString().trimmed();
            cbSins->addItem(sins, sins);
        }
        cbSins->setCurrentIndex(-1);
    }
    FillComboFromQuery(cbArticle, trLookup, QStringLiteral("Select * from Article Order by Id;"), {},
                       QStringLiteral("ID"), QStringLiteral("NAME"));
    // For a new item, this tries to select the subject with code 0.
    SelectComboCode(cbArticle, 0);

    if (id_ != 0) {
        // Reads the item through the lookup transaction.
        TDefContRules rules(trLookup, Datam->trWrite);
        if (const std::optional<TDefContItem> d = rules.Read(id_)) {
            std::optional<QString> sins;
            {
                // The account's synthetic account is looked up in a block of its own, so this
                // query is closed before LoadAccounts commits and restarts trLookup.
                fb::Query acc(trLookup, QStringLiteral("Select * from Ans Where Code=:code;"));
                acc.bind(QStringLiteral("code"), d->codeAns);
                acc.exec();
                if (acc.next())
                    sins = acc.value(QStringLiteral("SINS")).toString().trimmed();
            }
            // An account no longer in the chart leaves both lookups empty.
            if (sins && SelectComboCode(cbSins, *sins)) {
                // The accounts of that synthetic account must be loaded before the stored account
                // code can be selected among them.
                LoadAccounts();
                SelectComboCode(cbAccount, d->codeAns);
            }
            // A subject that is not in the list, such as -1 for none chosen, leaves the subject
            // unselected.
            if (!SelectComboCode(cbArticle, d->articleId))
                cbArticle->setCurrentIndex(-1);
            edName->setText(d->name);
            (d->ddsDeal == 1 ? rbTaxable : rbExempt)->setChecked(true);
            edPrice->setText(FormatSum(d->price));
            edPriceHigh->setText(FormatSum(d->priceHigh));
            edPriceExpress->setText(FormatSum(d->priceExpress));
            chkExpired->setChecked(d->hasExpiredDate);
            chkAmount->setChecked(d->hasAmount);
            edAmount->setText(FormatSum(d->amount));
            // An item without validity keeps the opening moments in the date fields.
            if (d->hasExpiredDate) {
                deFrom->setDate(d->fromDate.date());
                teFrom->setTime(d->fromDate.time());
                deTo->setDate(d->toDate.date());
                teTo->setTime(d->toDate.time());
            }
            edPart->setText(d->part);
            chkUse->setChecked(d->inUse);
        }
    }
    // With no synthetic account chosen, no account can be picked.
    if (cbSins->currentIndex() < 0)
        cbAccount->setEnabled(false);
    // Applies the checkbox state to the date fields at opening; the toggled signal is connected
    // only afterwards, so the setChecked above did not call it.
    ExpiredToggled();

    // These connections are made after the fields were filled; activated follows only the user's
    // choices.
    connect(cbSins, qOverload<int>(&QComboBox::activated), this, [this] { LoadAccounts(); });
    connect(cbAccount, qOverload<int>(&QComboBox::activated), this, [this] { AccountChosen(); });
    connect(chkExpired, &QCheckBox::toggled, this, [this] { ExpiredToggled(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TfrmAddDefContF::LoadAccounts() {
    // Clearing the accounts and hiding the warning comes first; without a synthetic account the
    // list stays empty and disabled.
    cbAccount->clear();
    imgNotPassive->setVisible(false);
    const QVariant sins = ComboCode(cbSins);
    cbAccount->setEnabled(!sins.isNull());
    if (sins.isNull())
        return;
    // The lookup transaction is committed and restarted, so the account list reflects the latest
    // commits.
    trLookup.commitIfActive();
    trLookup.start();
    fb::Query q(trLookup, QStringLiteral("Select * from  Ans Where Sins=:Sins;"));
    q.bind(QStringLiteral("Sins"), sins.toString());
    q.exec();
    while (q.next()) {
        cbAccount->addItem(q.value(QStringLiteral("NAME")).toString().trimmed() + QStringLiteral("  ") +
                               q.value(QStringLiteral("SINS")).toString().trimmed() + QStringLiteral("/") +
                               q.value(QStringLiteral("SUBANS")).toString().trimmed(),
                           q.value(QStringLiteral("CODE")).toVariant());
        // HAR and the plain name are attached to each entry after it is added. When the first
        // entry becomes current while being added, its HAR is not yet set, so the warning stays
        // hidden until the user chooses.
        const int last = cbAccount->count() - 1;
        cbAccount->setItemData(last, q.value(QStringLiteral("HAR")).toVariant(), Qt::UserRole + 1);
        cbAccount->setItemData(last, q.value(QStringLiteral("NAME")).toVariant(), Qt::UserRole + 2);
    }
    // The load ends with no account selected, so the user must choose one.
    cbAccount->setCurrentIndex(-1);
}

void TfrmAddDefContF::AccountChosen() {
    const int i = cbAccount->currentIndex();
    if (i < 0)
        return;
    // Choosing an account replaces the name with the account's name, trimmed and cut to the column
    // width; a 55-character name keeps its first 40 characters.
    edName->setText(cbAccount->itemData(i, Qt::UserRole + 2).toString().trimmed().left(kDefContNameWidth));
}

void TfrmAddDefContF::ExpiredToggled() {
    // The four date and time fields are editable only while the validity checkbox is ticked.
    const bool on = chkExpired->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(deFrom), static_cast<QWidget*>(teFrom),
                       static_cast<QWidget*>(deTo), static_cast<QWidget*>(teTo)})
        w->setEnabled(on);
}

TDefContItem TfrmAddDefContF::Input() const {
    TDefContItem d;
    d.id = id_;
    // No account gives 0 and no subject gives -1, the same values TDefContItem uses for none
    // chosen.
    d.codeAns = ComboCodeOr(cbAccount, 0);
    d.articleId = ComboCodeOr(cbArticle, -1);
    d.name = edName->text();
    d.part = edPart->text();
    d.price = AmountOf(edPrice);
    d.priceHigh = AmountOf(edPriceHigh);
    d.priceExpress = AmountOf(edPriceExpress);
    d.ddsDeal = rbTaxable->isChecked() ? 1 : 0;
    d.hasExpiredDate = chkExpired->isChecked();
    // The moments are taken even when validity is off; DefContMoment keeps them to the minute.
    d.fromDate = DefContMoment(deFrom->date(), teFrom->time());
    d.toDate = DefContMoment(deTo->date(), teTo->time());
    d.hasAmount = chkAmount->isChecked();
    d.amount = AmountOf(edAmount);
    d.inUse = chkUse->isChecked();
    return d;
}

void TfrmAddDefContF::OkClick() {
    // Save reads through the dialog's lookup transaction and writes through the data module's
    // write transaction.
    TDefContRules rules(trLookup, Datam->trWrite);
    if (rules.Save(id_, Input()))
        accept();
}

void ShowDefContItem(int id) {
    TfrmAddDefContF f(id);
    // The result is ignored; the register re-reads its list after the dialog in every case.
    ui::execDialog(f);
}
