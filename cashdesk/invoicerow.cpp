/*
 * A dialog for one invoice row. It loads the items of the subject passed in into a row model shown
 * as a table inside a combo box, optionally narrowed to one account chosen in a filter box. It
 * fills the text, prices, quantity, VAT tick and stock from whichever item is current. The item
 * can be chosen from the combo, by typing its number into the id edit (looked up when focus leaves
 * it), or from a separate browse window over the same rows. All reads go through trDefCont, opened
 * in the constructor and committed when the dialog closes. On OK the inputs and the amount already
 * taken for that item go to AcceptInvoiceRow, which decides whether the dialog accepts.
 */
#include "cashdesk/invoicerow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/keepplace.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

constexpr int kTextWidth = 150;

// The picture of the VAT column of the list: a green dot for taxable items.
QIcon DdsIcon(bool taxable) {
    // The 9-pixel circle drawn at (1,1) inside a 12-pixel square leaves room for the 1-pixel
    // outline, so the edge is not clipped.
    QPixmap pm(12, 12);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(taxable ? QColor(0, 150, 0) : QColor(Qt::white));
    p.drawEllipse(1, 1, 9, 9);
    return QIcon(pm);
}

QLineEdit* PriceEdit(QWidget* parent) {
    auto* e = new QLineEdit(QStringLiteral("0.00"), parent);
    // The validator allows digits with at most one comma or point and no sign, so a negative price
    // cannot be typed. An empty text is also accepted.
    e->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), e));
    e->setAlignment(Qt::AlignRight);
    return e;
}

double PriceOf(const QLineEdit* e) {
    // The comma is turned into a point first, so "12,50" and "12.50" give the same value.
    return TextToFloat(QString(e->text()).replace(u',', u'.'));
}

QString Lev(const QVariant& v) {
    return FormatSum(v.toDouble()) + QStringLiteral(" лв.");
}

}  // namespace

// ---------------------------------------------------------------- row dialog

TfrmInvRowF::TfrmInvRowF(int subject, InvoiceRowTaken taken, QWidget* parent)
    : QDialog(parent),
      subject_(subject),
      taken_(std::move(taken)),
      trDefCont(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Ред от фактурата"));
    Items = new grid::RowModel(this);

    // The DDSDEAL column shows only a picture. A value of 1 gets the green dot, and any other
    // value, null included, gets the white one. The text function returns nothing, so no number
    // appears beside it.
    grid::GridColumn dds{QStringLiteral("DDSDEAL"), QStringLiteral("ДДС"), {}, 30};
    const QIcon taxable = DdsIcon(true), exempt = DdsIcon(false);
    dds.icon = [taxable, exempt](const QVariant& v) { return v.toInt() == 1 ? taxable : exempt; };
    dds.text = [](const QVariant&) { return QString(); };
    Items->setColumns(
        {dds,
         {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 260},
         {QStringLiteral("ID"), QStringLiteral("N:"), {}, 40},
         {QStringLiteral("PRICE"), QStringLiteral("Ед.цена - нормална"), QStringLiteral("##0.00"), 90},
         {QStringLiteral("PRICE_HIGH"), QStringLiteral("Цена - бърза"), QStringLiteral("##0.00"), 90},
         {QStringLiteral("PRICE_EXPRESS"), QStringLiteral("Цена - експресна"), QStringLiteral("##0.00"),
          90}});
    // With ID as the key field, ChooseId can find the row of a typed or picked item number through
    // findKey.
    Items->setKeyField(QStringLiteral("ID"));
    Items->setDichromatic(false);

    cbItem = new QComboBox(this);
    auto* itemView = new QTableView(cbItem);
    itemView->setSelectionBehavior(QAbstractItemView::SelectRows);
    itemView->verticalHeader()->hide();
    cbItem->setModel(Items);
    cbItem->setView(itemView);
    // Model column 1 is NAME, because column 0 is the VAT picture. The closed combo therefore
    // shows the item's name, while its popup table shows every column.
    cbItem->setModelColumn(1);
    cbItem->setMinimumWidth(360);
    // Each column at least as wide as its title, and the list as wide as its columns.
    const QHeaderView* titles = itemView->horizontalHeader();
    // Example: with a header margin metric of 4, titleMargins is 2*4+6 = 14. A title 100 pixels
    // wide then widens a 30-pixel column to 114.
    const int titleMargins = 2 * titles->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, titles) + 6;
    int listWidth = 0;
    for (int c = 0; c < Items->columnCount(); ++c) {
        const int width =
            std::max(Items->column(c).width,
                     titles->fontMetrics().horizontalAdvance(Items->column(c).title) + titleMargins);
        itemView->setColumnWidth(c, width);
        listWidth += width;
    }
    // The popup is at least 620 pixels wide. It grows to the sum of the column widths plus the
    // vertical scroll bar and both frame edges, so a shown scroll bar does not force horizontal
    // scrolling.
    itemView->setMinimumWidth(std::max(
        620, listWidth + itemView->verticalScrollBar()->sizeHint().width() + 2 * itemView->frameWidth()));
    edId = new QLineEdit(this);
    edId->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edId));
    edId->setMaximumWidth(70);
    // Return, Enter and focus loss on edId reach eventFilter through this filter.
    edId->installEventFilter(this);
    btnPick = new QPushButton(QStringLiteral("..."), this);
    btnPick->setMaximumWidth(30);
    auto* itemRow = new QHBoxLayout;
    itemRow->addWidget(cbItem, 1);
    itemRow->addWidget(btnPick);
    itemRow->addWidget(edId);

    chkFilter = new QCheckBox(QStringLiteral("Филтър"), this);
    cbAccount = new QComboBox(this);
    cbAccount->setEnabled(false);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(chkFilter);
    filterRow->addWidget(cbAccount, 1);

    edText = LimitedEdit(this, kTextWidth, "edText");
    RefuseForeignCharacters(edText);
    lblPos = new QLabel(this);
    cbUnit = new QComboBox(this);
    cbUnit->setEditable(true);
    RefuseForeignCharacters(cbUnit->lineEdit());
    cbUnit->addItems({QStringLiteral("Бр."), QStringLiteral("М."), QStringLiteral("кв.м."),
                      QStringLiteral("л.м."), QStringLiteral("куб.м.")});
    edPrice = PriceEdit(this);
    edPriceHigh = PriceEdit(this);
    edPriceExpress = PriceEdit(this);
    auto* prices = new QHBoxLayout;
    prices->addWidget(edPrice);
    prices->addWidget(new QLabel(QStringLiteral("Бърза"), this));
    prices->addWidget(edPriceHigh);
    prices->addWidget(new QLabel(QStringLiteral("Експресна"), this));
    prices->addWidget(edPriceExpress);
    spQuantity = new QSpinBox(this);
    spQuantity->setRange(0, 999999);
    spQuantity->setAlignment(Qt::AlignRight);

    auto* speedBox = new QGroupBox(QStringLiteral("Срочност на таксата или услугата"), this);
    auto* speedRow = new QHBoxLayout(speedBox);
    rbNormal = new QRadioButton(QStringLiteral("Обикновена"), speedBox);
    rbFast = new QRadioButton(QStringLiteral("Бърза"), speedBox);
    rbExpress = new QRadioButton(QStringLiteral("Експресна"), speedBox);
    for (QRadioButton* r : {rbNormal, rbFast, rbExpress}) speedRow->addWidget(r);
    rbNormal->setChecked(true);

    chkVat = new QCheckBox(QStringLiteral("Начисли ДДС"), this);
    lblPart = new QLabel(QStringLiteral("!"), this);
    lblValid = new QLabel(this);
    lblStock = new QLabel(this);
    lblStock->setFrameShape(QFrame::Panel);
    lblStock->setFrameShadow(QFrame::Sunken);
    KeepPlaceWhenHidden(lblStock);
    lblStock->setVisible(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Контировка"), itemRow);
    form->addRow(filterRow);
    form->addRow(QStringLiteral("Текст за таксата или услугата"), edText);
    form->addRow(QString(), lblPos);
    form->addRow(QStringLiteral("Мярка"), cbUnit);
    form->addRow(QStringLiteral("Ед.Цена"), prices);
    form->addRow(QStringLiteral("Кол-во"), spQuantity);
    form->addRow(speedBox);
    form->addRow(chkVat);
    form->addRow(lblPart);
    form->addRow(lblValid);
    form->addRow(lblStock);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons.row);

    // currentIndexChanged also fires on programmatic changes from ChooseId and LoadItems, so those
    // selections refresh the fields through ItemChanged as well.
    connect(cbItem, &QComboBox::currentIndexChanged, this, [this] { ItemChanged(); });
    connect(btnPick, &QPushButton::clicked, this, [this] { PickClick(); });
    connect(chkFilter, &QCheckBox::toggled, this, [this](bool on) { FilterToggled(on); });
    // activated fires only on a choice by the user, not on the clear and index reset in
    // FilterToggled. The list is therefore reloaded for an account only when the user picks one.
    connect(cbAccount, qOverload<int>(&QComboBox::activated), this, [this] { LoadItems(); });
    connect(edText, &QLineEdit::textChanged, this, [this] { TextChanged(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });

    // The opening state: no item, no filter, the first unit, VAT offered only to an
    // installation registered for it.
    lblValid->clear();
    cbUnit->setCurrentIndex(0);
    chkVat->setChecked(false);
    // The VAT box is enabled only when RIsDDS is 1. ItemChanged sets the tick from the item only
    // while the box is enabled, so otherwise it stays unticked.
    chkVat->setEnabled(InstitutionConfig.RIsDDS == 1);
    LoadItems();
    TextChanged();
}

TfrmInvRowF::~TfrmInvRowF() = default;

// An account is passed only when the filter is ticked and an account is selected. Otherwise every
// item of the subject is loaded.
void TfrmInvRowF::LoadItems() {
    std::optional<int> account;
    if (chkFilter->isChecked() && cbAccount->currentIndex() >= 0)
        account = cbAccount->currentData().toInt();
    LoadInvRowItems(trDefCont, *Items, subject_, account);
    // IdEntered refuses typed numbers while this flag is false.
    listOpen_ = true;
    cbItem->setCurrentIndex(-1);
    // Setting the index to -1 emits no signal when it was already -1, so ItemChanged is called
    // explicitly to clear the fields either way. When the signal does fire, ItemChanged simply
    // runs twice with the same result.
    ItemChanged();
}

bool TfrmInvRowF::ChooseId(int id) {
    // An unknown id returns false and leaves the selection unchanged. IdEntered ignores the
    // result, so the typed number stays in edId.
    const int row = Items->findKey(id);
    if (row < 0)
        return false;
    cbItem->setCurrentIndex(row);
    return true;
}

std::optional<TDefContItem> TfrmInvRowF::CurrentItem() const {
    const int row = cbItem->currentIndex();
    // This guards against no selection (-1) and against an index beyond the rows after a reload
    // shrank the model.
    if (row < 0 || row >= Items->rowCount())
        return std::nullopt;
    return DefContItemFrom([this, row](const QString& c) { return Items->value(row, c); });
}

void TfrmInvRowF::ItemChanged() {
    const std::optional<TDefContItem> item = CurrentItem();
    // The text, quantity and price fields are usable only while an item is current. Without one,
    // the quantity goes to 0, the prices to 0.00, the part label to a bare "!", the id edit is
    // cleared and the stock label is hidden.
    for (QWidget* w :
         {static_cast<QWidget*>(edText), static_cast<QWidget*>(spQuantity), static_cast<QWidget*>(edPrice),
          static_cast<QWidget*>(edPriceHigh), static_cast<QWidget*>(edPriceExpress)})
        w->setEnabled(item.has_value());
    lblValid->clear();
    if (!item) {
        edText->clear();
        spQuantity->setValue(0);
        for (QLineEdit* e : {edPrice, edPriceHigh, edPriceExpress}) e->setText(FormatSum(0));
        lblPart->setText(QStringLiteral("!"));
        edId->clear();
        lblStock->setVisible(false);
        return;
    }
    // Each change of item resets the quantity to 1 and overwrites any text and prices the user
    // typed. The prices are rounded to two decimals before formatting.
    spQuantity->setValue(1);
    edText->setText(item->name);
    edPrice->setText(FormatSum(Round2(item->price)));
    edPriceHigh->setText(FormatSum(Round2(item->priceHigh)));
    edPriceExpress->setText(FormatSum(Round2(item->priceExpress)));
    lblPart->setText(QStringLiteral("! ") + item->part);
    lblValid->setText(InvRowValidityLabel(*item));
    if (chkVat->isEnabled())
        chkVat->setChecked(item->ddsDeal == 1);
    edId->setText(QString::number(item->id));
    // The stock label appears only for items with hasAmount. Its space is kept in the layout
    // because of KeepPlaceWhenHidden in the constructor.
    lblStock->setVisible(item->hasAmount);
    lblStock->setText(item->hasAmount ? FormatSum(Round2(item->amount)) : QString());
}

bool TfrmInvRowF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edId) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Return and Enter are consumed and move the focus on. The focus loss that follows
            // then runs IdEntered, so both Enter and Tab look up the number.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                focusNextChild();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            IdEntered();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmInvRowF::IdEntered() {
    const QString text = edId->text().trimmed();
    if (text.isEmpty())
        return;
    if (!listOpen_) {
        ShowWarning(QStringLiteral("Списъкът не е активен"));
        return;
    }
    const std::optional<TDefContItem> item = CurrentItem();
    // ItemChanged writes the current item's number into edId, so every focus loss after a
    // selection arrives here with that same number. This return skips the lookup.
    if (item && item->id == text.toInt())
        return;
    ChooseId(text.toInt());
}

void TfrmInvRowF::PickClick() {
    // The browse window gives 0 on cancel, so only a positive id changes the selection.
    const int id = PickInvRowItem(*Items);
    if (id > 0)
        ChooseId(id);
}

void TfrmInvRowF::FilterToggled(bool on) {
    if (on) {
        // The combo shows NAME with CODE as its data. The second query then appends each account's
        // Sins to the item found by its code, and codes missing from the combo are skipped.
        FillComboFromQuery(cbAccount, trDefCont,
                           QStringLiteral("Select * from Ans where har=0 Order by Sins;"), {},
                           QStringLiteral("CODE"), QStringLiteral("NAME"));
        // The synthetic account beside the name.
        fb::Query q(trDefCont, QStringLiteral("Select Code, Sins from Ans where har=0 Order by Sins;"));
        q.exec();
        while (q.next()) {
            const int i = cbAccount->findData(q.value(QStringLiteral("CODE")).toVariant());
            if (i >= 0)
                cbAccount->setItemText(i, cbAccount->itemText(i) + QStringLiteral("  ") +
                                              q.value(QStringLiteral("SINS")).toString().trimmed());
        }
        cbAccount->setEnabled(true);
        return;
    }
    // Unticking clears and disables the account box and reloads every item. Ticking does not
    // reload: the list keeps its items until an account is activated.
    cbAccount->setCurrentIndex(-1);
    cbAccount->clear();
    cbAccount->setEnabled(false);
    LoadItems();
}

void TfrmInvRowF::TextChanged() {
    // ItemChanged clears and disables edText when there is no item. OK therefore stays off until
    // an item is chosen and its text is left non-empty.
    btnOk->setEnabled(!edText->text().isEmpty());
    lblPos->setText(InvRowPositionLabel(edText->text()));
}

TInvRowInput TfrmInvRowF::Input() const {
    TInvRowInput in;
    in.item = CurrentItem();
    in.text = edText->text();
    in.unit = cbUnit->currentText();
    in.quantity = spQuantity->value();
    // Normal is the fallback when neither the fast nor the express button is checked.
    in.speed = rbFast->isChecked()      ? ServiceSpeed::Fast
               : rbExpress->isChecked() ? ServiceSpeed::Express
                                        : ServiceSpeed::Normal;
    in.price = PriceOf(edPrice);
    in.priceHigh = PriceOf(edPriceHigh);
    in.priceExpress = PriceOf(edPriceExpress);
    // Both the enabled state and the tick are passed, so an unticked box can be told apart from
    // one that VAT registration disabled.
    in.vatEnabled = chkVat->isEnabled();
    in.vatChecked = chkVat->isChecked();
    return in;
}

void TfrmInvRowF::OkClick() {
    const TInvRowInput in = Input();
    // taken_ is looked up by the item's id. A missing id, or no item at all, counts as 0.0. The
    // current time from sys::now() goes to AcceptInvoiceRow with the input.
    const double taken = in.item ? taken_.value(in.item->id, 0.0) : 0.0;
    if (AcceptInvoiceRow(in, taken, sys::now()))
        accept();
}

void TfrmInvRowF::done(int result) {
    // done is the common exit for accept, reject and Escape, so the item transaction is committed
    // however the dialog closes.
    trDefCont.commitIfActive();
    QDialog::done(result);
}

bool AskInvoiceRow(int, int subject, const InvoiceRowTaken& taken) {
    TfrmInvRowF f(subject, taken);
    return ui::execDialog(f) != QDialog::Accepted;
}

// ---------------------------------------------------------------- browse window

TfrmInvRowBrowseF::TfrmInvRowBrowseF(const grid::RowModel& list, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Избор на такса или услуга"));
    resize(560, 400);
    DBGridEh1 = new grid::GridView(this);
    grid::GridColumn price{QStringLiteral("PRICE"), QStringLiteral("Ед.цена"), {}, 90};
    price.align = Qt::AlignRight | Qt::AlignVCenter;
    price.text = [](const QVariant& v) { return Lev(v); };
    DBGridEh1->setColumns({{QStringLiteral("ID"), QStringLiteral("N:"), {}, 40},
                           {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 300},
                           price,
                           {QStringLiteral("__NONE__"), QString(), {}, 20}});
    SetupRegisterGrid(DBGridEh1, QStringLiteral("ID"));
    DBGridEh1->rows().setRows(list.fields(), list.rows());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridEh1);
    // Activating a row whose ID is null or not positive does nothing. Otherwise the id is kept in
    // ChosenId and the dialog accepts.
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int row) {
        const QVariant id = DBGridEh1->rows().value(row, QStringLiteral("ID"));
        if (id.isNull() || id.toInt() <= 0)
            return;
        ChosenId = id.toInt();
        accept();
    });
    // The first row is made current so the keyboard can move through the list at once.
    if (DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    DBGridEh1->setFocus();
}

int PickInvRowItem(const grid::RowModel& list) {
    TfrmInvRowBrowseF f(list);
    // A cancelled window gives 0, which PickClick treats as no choice.
    return ui::execDialog(f) == QDialog::Accepted ? f.ChosenId : 0;
}
