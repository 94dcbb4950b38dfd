/*
 * Two dialogs that collect the choices of the object reports, build the statement through objrep,
 * read the rows and print. The street dialog loads the rent kinds and the streets once, at
 * construction. On OK it gathers the ticked kinds; a RuleError from StreetQuery becomes a warning
 * and the dialog stays open. The activity dialog fills a lookup only while its box is ticked and
 * clears it when the box is unticked. The uses lookup is reloaded from the chosen activity. Each
 * OK reads and prints in a single read-committed transaction, committed after printing.
 */
#include "rent/reports/objectreportsdlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"

namespace {

// Fills a lookup with ID and NAME of the statement's rows, nothing chosen.
void FillLookup(QComboBox* box, const QString& sql, const QVariant& mainId = QVariant()) {
    box->clear();
    // Each fill uses its own short transaction, committed once every row is read.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, sql);
    // MainId is bound only when given; only the uses statement has that parameter.
    if (mainId.isValid())
        q.bind(QStringLiteral("MainId"), mainId.toInt());
    q.exec();
    // The item text is the trimmed NAME; the item data is the ID as an int, which Choice later
    // reads as the key.
    while (q.next())
        box->addItem(q.value(QStringLiteral("NAME")).toString().trimmed(),
                     q.value(QStringLiteral("ID")).toInt());
    guard.commit();
    // Nothing is chosen after a fill, so Choice gives no key until the user picks an entry.
    box->setCurrentIndex(-1);
}

// A closed lookup is disabled and painted with the style's button color, so it looks greyed.
void SetLookupOpen(QComboBox* box, bool open) {
    box->setEnabled(open);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, open ? box->style()->standardPalette().color(QPalette::Base)
                                    : box->style()->standardPalette().color(QPalette::Button));
    box->setPalette(p);
}

void FillFromRows(fb::Transaction& tr, const objrep::TObjectsQuery& q, rentmail::TRows& rows) {
    rows = objrep::ObjectRows(tr, q);
}

}  // namespace

TfrmMobjStreetsSprF::TfrmMobjStreetsSprF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Обекти разположени на улица"));
    resize(520, 460);
    cbStreet = new QComboBox(this);
    cbStreet->setObjectName(QStringLiteral("cbStreet"));
    cbStreet->setMaxVisibleItems(21);
    cbStreet->setMinimumContentsLength(30);
    edPrefix = new QLineEdit(this);
    SetReadOnlyLook(edPrefix);
    edPrefix->setFocusPolicy(Qt::NoFocus);
    edPrefix->setMaximumWidth(70);
    lvKinds = new QTreeWidget(this);
    lvKinds->setObjectName(QStringLiteral("lvKinds"));
    lvKinds->setRootIsDecorated(false);
    // Column 0 holds the kind's code with the check box and column 1 its name; OkClick reads them
    // back in that order as a TKindLine.
    lvKinds->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид договор за наем")});
    lvKinds->setColumnWidth(0, 60);
    chkAll = new QCheckBox(QStringLiteral("Маркирай всички"), this);

    auto* street = new QGroupBox(QStringLiteral("Избрана ул."), this);
    auto* sl = new QHBoxLayout(street);
    sl->addWidget(cbStreet, 1);
    sl->addWidget(edPrefix);
    auto* kinds = new QGroupBox(QStringLiteral("Избрани видове наемни отношения"), this);
    auto* kl = new QVBoxLayout(kinds);
    kl->addWidget(chkAll);
    kl->addWidget(lvKinds, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(street);
    layout->addWidget(kinds, 1);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);

    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmMobjStreetsSprF::OkClick);
    // Sets every kind and flips the text. Ticking single kinds by hand does not change this box.
    connect(chkAll, &QCheckBox::toggled, this, [this](bool on) {
        for (int i = 0; i < lvKinds->topLevelItemCount(); ++i)
            lvKinds->topLevelItem(i)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        chkAll->setText(on ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
    });

    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    for (const finrep::TKindLine& k : finrep::LoadKindLines(tr)) {
        auto* item = new QTreeWidgetItem(lvKinds, {k.code, k.name});
        item->setCheckState(0, Qt::Unchecked);
    }
    // Prefixes run parallel to the combo's items, by index. The lambda keeps a copy, and value(-1)
    // gives an empty text, so the prefix clears when no street is chosen.
    QStringList prefixes;
    fb::Query q(tr, QStringLiteral("Select ID, PREFIX, STREETNAME from Streets order by STREETNAME"));
    q.exec();
    while (q.next()) {
        cbStreet->addItem(q.value(2).toString().trimmed(), q.value(0).toInt());
        prefixes << q.value(1).toString().trimmed();
    }
    q.close();
    guard.commit();
    // The connection below comes after this reset, so this change does not reach edPrefix, which
    // starts empty.
    cbStreet->setCurrentIndex(-1);
    connect(cbStreet, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this, prefixes](int i) { edPrefix->setText(prefixes.value(i)); });
}

void TfrmMobjStreetsSprF::OkClick() {
    std::vector<finrep::TKindLine> ticked;
    for (int i = 0; i < lvKinds->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvKinds->topLevelItem(i);
        if (item->checkState(0) == Qt::Checked)
            ticked.push_back({item->text(0), item->text(1)});
    }
    objrep::TObjectsQuery query;
    try {
        // With no street chosen, 0 is passed, and StreetQuery rejects that with its warning.
        query = objrep::StreetQuery(cbStreet->currentIndex() < 0 ? 0 : cbStreet->currentData().toInt(),
                                    cbStreet->currentText(), ticked);
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    rentmail::TRows rows;
    FillFromRows(tr, query, rows);
    // The dialog stays open whether or not printing succeeded; the rows are read and printed in
    // the same transaction.
    objrep::PrintStreetObjects(tr, rows, query.caption, folder, openDocument);
    guard.commit();
}

TfrmMobjNaSprF::TfrmMobjNaSprF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Обекти по вид дейност"));
    resize(480, 220);
    chkKind = new QCheckBox(QStringLiteral("Вид на обекта"), this);
    chkActivity = new QCheckBox(QStringLiteral("Вид дейност:"), this);
    chkUse = new QCheckBox(QStringLiteral("Начин на ползване"), this);
    cbKind = new QComboBox(this);
    cbKind->setObjectName(QStringLiteral("cbKind"));
    cbActivity = new QComboBox(this);
    cbActivity->setObjectName(QStringLiteral("cbActivity"));
    cbUse = new QComboBox(this);
    cbUse->setObjectName(QStringLiteral("cbUse"));
    auto* grid = new QGridLayout;
    int row = 0;
    for (const auto& [box, lookup] :
         {std::pair{chkKind, cbKind}, {chkActivity, cbActivity}, {chkUse, cbUse}}) {
        grid->addWidget(box, row, 0);
        grid->addWidget(lookup, row, 1);
        lookup->setMinimumContentsLength(30);
        SetLookupOpen(lookup, false);
        // Ticking reloads the lookup fresh, with the statement chosen by comparing the captured
        // lookup with each member. Unticking clears it, so Choice yields no key for it.
        connect(box, &QCheckBox::toggled, this, [this, lookup = lookup](bool on) {
            if (on) {
                if (lookup == cbKind)
                    FillLookup(cbKind, QStringLiteral("Select ID, NAME from KindEstate order by NAME"));
                else if (lookup == cbActivity)
                    FillLookup(cbActivity,
                               QStringLiteral("Select ID, NAME from MobjMainInUse order by NAME"));
                else
                    LoadUses();
            } else {
                lookup->clear();
            }
            SetLookupOpen(lookup, on);
        });
        ++row;
    }
    grid->setColumnStretch(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addStretch(1);
    const OkExitRow ok = MakeOkExitRow(this);
    layout->addLayout(ok.row);
    connect(ok.btnOk, &QPushButton::clicked, this, &TfrmMobjNaSprF::OkClick);
    // The manners of use belong to the chosen kind of activity.
    connect(cbActivity, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // Uses are reloaded only while their box is ticked; a later tick loads them through
        // LoadUses anyway.
        if (chkUse->isChecked())
            LoadUses();
    });
}

void TfrmMobjNaSprF::LoadUses() {
    // Without a chosen activity there is no MainId to list uses for, so the uses lookup is
    // emptied.
    if (cbActivity->currentIndex() < 0) {
        cbUse->clear();
        return;
    }
    FillLookup(cbUse, QStringLiteral("Select ID, NAME from MobjInUse Where MainId = :MainId order by NAME"),
               cbActivity->currentData());
}

objrep::TLookupChoice TfrmMobjNaSprF::Choice(QCheckBox* box, QComboBox* lookup) const {
    objrep::TLookupChoice c;
    // A key is given only when the box is ticked and an entry is chosen; otherwise the choice is
    // empty and adds no condition.
    if (box->isChecked() && lookup->currentIndex() >= 0) {
        c.key = lookup->currentData().toInt();
        c.name = lookup->currentText();
    }
    return c;
}

void TfrmMobjNaSprF::OkClick() {
    // There is no RuleError here: with no box ticked, the statement lists every object that has a
    // contract.
    const objrep::TObjectsQuery query = objrep::ActivityQuery(
        Choice(chkKind, cbKind), Choice(chkActivity, cbActivity), Choice(chkUse, cbUse));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    rentmail::TRows rows;
    FillFromRows(tr, query, rows);
    objrep::PrintActivityObjects(tr, rows, query.caption, folder, openDocument);
    guard.commit();
}

void ShowStreetObjects() {
    TfrmMobjStreetsSprF f;
    ui::execDialog(f);
}

void ShowActivityObjects() {
    TfrmMobjNaSprF f;
    ui::execDialog(f);
}
