/*
 * Three small dialogs serve the register, each read through its public fields after accept.
 * TFrmFinRentF returns a search criterion and text. TfrmFindRentExF searches contracts by a
 * tenant's tax number, Bulstat or part of a name on its own transaction and returns the chosen RID
 * in chosenId. TfrmFilterRentF loads the contract kinds and builds filter from the ticked kinds, a
 * status line and the provisions box.
 */
#include "rent/contract/relations/frmrentsearchdlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "rent/contract/relations/rentgridcolumns.h"

// ---------------------------------------------------------------- search criterion

TFrmFinRentF::TFrmFinRentF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Търси договор в регистъра"));
    auto* group = new QGroupBox(QStringLiteral("Избор на критерии за търсене"), this);
    auto* groupLayout = new QVBoxLayout(group);
    lbCriteria = new QListWidget(group);
    lbCriteria->setObjectName(QStringLiteral("lbCriteria"));
    lbCriteria->addItems(RentSearchCriteria());
    lbCriteria->setCurrentRow(0);
    // The height allows about four rows plus the frame, so a longer list scrolls.
    lbCriteria->setMaximumHeight(lbCriteria->sizeHintForRow(0) * 4 + 2 * lbCriteria->frameWidth() + 4);
    groupLayout->addWidget(lbCriteria);
    edText = new QLineEdit(this);
    edText->setObjectName(QStringLiteral("edText"));
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Enter in the box is the search itself, also while the box is empty; the button is not
    // pressed by it a second time.
    btnFind->setAutoDefault(false);
    btnExit->setAutoDefault(false);
    // Disabled until text is typed; Enter in the box still calls Find.
    btnFind->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(edText);
    layout->addLayout(buttons);
    edText->setFocus();

    connect(edText, &QLineEdit::textChanged, this,
            [this](const QString& t) { btnFind->setEnabled(!t.isEmpty()); });
    connect(edText, &QLineEdit::returnPressed, this, [this] { Find(); });
    connect(btnFind, &QPushButton::clicked, this, [this] { Find(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// A current row of -1 falls back to criterion 0. The text may be empty, and FindClick treats empty
// text as a dropped search.
void TFrmFinRentF::Find() {
    criterion = std::max(lbCriteria->currentRow(), 0);
    text = edText->text();
    accept();
}

// ---------------------------------------------------------------- a contract by its tenant

TfrmFindRentExF::TfrmFindRentExF(QWidget* parent) : QDialog(parent), trOwn_(Datam->db) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    resize(820, 480);
    auto* group = new QGroupBox(QStringLiteral("Критерии"), this);
    auto* form = new QFormLayout(group);
    // Up to 10 characters, only digits and spaces.
    edEgn = AddLimitedEdit(form, QStringLiteral("N: от НДР/Егн"), group, 10, "edEgn");
    edEgn->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edEgn));
    edBulstat = AddLimitedEdit(form, QStringLiteral("Булстат"), group, 15, "edBulstat");
    edName = AddLimitedEdit(form, QStringLiteral("Лице [Част от име на лице или фирма на стопански субект]"),
                            group, 100, "edName");
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnFind->setDefault(true);
    btnClear = new QPushButton(QStringLiteral("Отново"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnFind);
    buttons->addWidget(btnClear);
    buttons->addWidget(btnExit);
    grid = new grid::GridView(this);
    grid->setColumns({
        RentStateColumn(QStringLiteral("RISEND"), QStringLiteral("Статус"), 50),
        {QStringLiteral("RN_DOG"), QStringLiteral("Договор N:"), {}, 100},
        {QStringLiteral("RDATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 80},
        RentPriceColumn(QStringLiteral("RRENT"), QStringLiteral("Наемна цена"), 100),
        {QStringLiteral("RCUSTNAME"), QStringLiteral("Наемател"), {}, 240},
        {QStringLiteral("RCUSTEGN"), QStringLiteral("Дан.N:/Егн"), {}, 100},
        {QStringLiteral("RCUSTBULSTAT"), QStringLiteral("Булстат"), {}, 100},
    });
    SetupRegisterGrid(grid, QStringLiteral("RID"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->addWidget(grid, 1);

    connect(btnFind, &QPushButton::clicked, this, [this] { Search(); });
    connect(btnClear, &QPushButton::clicked, this, [this] { Clear(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Activating a row picks its RID; a row without one is ignored and the dialog stays open.
    connect(grid, &grid::GridView::rowActivated, this, [this](int row) {
        if (row < 0)
            return;
        const QVariant id = grid->rows().value(row, QStringLiteral("RID"));
        if (id.isNull())
            return;
        chosenId = id.toInt();
        accept();
    });
    Clear();
}

void TfrmFindRentExF::Clear() {
    grid->rows().clear();
    for (QLineEdit* e : {edEgn, edBulstat, edName}) e->clear();
    edEgn->setFocus();
}

// With no condition the query is not run. The commit and restart give each search a fresh view of
// the data.
void TfrmFindRentExF::Search() {
    const RentFilter f = DogRentPickFilter(edEgn->text(), edBulstat->text(), edName->text());
    if (f.condition.isEmpty()) {
        ShowWarning(QStringLiteral("Първо укажете критерия си за търсене на лице от регистъра"));
        return;
    }
    trOwn_.commitIfActive();
    trOwn_.start();
    fb::Query q(trOwn_, f.statement());
    f.bind(q);
    q.exec();
    grid->rows().load(q);
    q.close();
    grid->setFocus();
}

// The rows are cleared before the commit, then the transaction is ended whichever way the dialog
// closes.
void TfrmFindRentExF::done(int result) {
    grid->rows().clear();
    trOwn_.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- the register's filter

TfrmFilterRentF::TfrmFilterRentF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Филтър на регистър - Договори"));
    resize(520, 440);
    lvKinds = new QTreeWidget(this);
    lvKinds->setObjectName(QStringLiteral("lvKinds"));
    lvKinds->setRootIsDecorated(false);
    lvKinds->setColumnCount(2);
    lvKinds->setHeaderLabels({QStringLiteral("N:"), QStringLiteral("Вид договор за наем")});
    lvKinds->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    {
        // A read-committed transaction that lives only for loading the kinds; kinds_ keeps them so
        // that a list item's index maps back to its kind.
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
        kinds_ = LoadRentKinds(tr);
    }
    for (const RentKindChoice& k : kinds_) {
        auto* item = new QTreeWidgetItem(lvKinds, {QString::number(k.code), k.name.trimmed()});
        item->setCheckState(0, Qt::Unchecked);
    }
    lvKinds->resizeColumnToContents(0);
    btnMarkAll = new QPushButton(QStringLiteral("Маркирай всички"), this);
    btnMarkAll->setObjectName(QStringLiteral("btnMarkAll"));
    btnMarkAll->setAutoDefault(false);
    auto* markRow = new QHBoxLayout;
    markRow->addWidget(btnMarkAll);
    markRow->addStretch();
    auto* status = new QGroupBox(QStringLiteral("Статус на договори"), this);
    auto* statusLayout = new QVBoxLayout(status);
    const QStringList lines = RentFilterStatusLines();
    for (int i = 0; i < 3; ++i) {
        rbStatus[i] = new QRadioButton(lines.at(i), status);
        statusLayout->addWidget(rbStatus[i]);
    }
    rbStatus[0]->setChecked(true);
    cbProvisions = new QCheckBox(QStringLiteral("Договори с разходи за провизии"), this);
    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvKinds, 1);
    layout->addLayout(markRow);
    layout->addWidget(status);
    layout->addWidget(cbProvisions);
    layout->addLayout(buttons.row);

    connect(btnMarkAll, &QPushButton::clicked, this, [this] { ToggleAll(); });
    connect(btnOk, &QPushButton::clicked, this, [this] { Confirm(); });
}

// The flag flips regardless of any single ticks: after ticking two kinds by hand, a click ticks
// them all and the button switches to its unmark caption.
void TfrmFilterRentF::ToggleAll() {
    allMarked_ = !allMarked_;
    for (int i = 0; i < lvKinds->topLevelItemCount(); ++i)
        lvKinds->topLevelItem(i)->setCheckState(0, allMarked_ ? Qt::Checked : Qt::Unchecked);
    btnMarkAll->setText(allMarked_ ? QStringLiteral("Отмаркирай всички") : QStringLiteral("Маркирай всички"));
}

// The checked radio's index is the status line. Ticked items map to kinds_ by position, which
// holds because the list is filled in kinds_ order and never sorted; an empty selection is passed
// on as it is.
void TfrmFilterRentF::Confirm() {
    int line = 0;
    for (int i = 0; i < 3; ++i)
        if (rbStatus[i]->isChecked())
            line = i;
    std::vector<RentKindChoice> ticked;
    for (int i = 0; i < lvKinds->topLevelItemCount(); ++i)
        if (lvKinds->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked.push_back(kinds_[size_t(i)]);
    filter = BuildRentFilter(line, cbProvisions->isChecked(), ticked);
    accept();
}
