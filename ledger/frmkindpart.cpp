#include "ledger/frmkindpart.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/base/toolbox.h"
#include "ledger/partidarules.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

// ---------------------------------------------------------------- register

TfrmKindPartF::TfrmKindPartF(QWidget* parent)
    : QDialog(parent), trKind(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Партиди по счетоводни сметки"));
    resize(560, 420);
    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    actExit = bar->addAction(QStringLiteral("Изход"));
    actNew = bar->addAction(QStringLiteral("Нов"));
    actNew->setToolTip(QStringLiteral("Нова"));
    actEdit = bar->addAction(QStringLiteral("Ред."));
    actEdit->setToolTip(QStringLiteral("Редакция"));
    actDelete = bar->addAction(QStringLiteral("Трие"));
    actDelete->setToolTip(QStringLiteral("Премахни"));
    actPrint = bar->addAction(QStringLiteral("Печат"));

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setColumns({{QStringLiteral("NUM"), QStringLiteral("N:"), {}, 50},
                           {QStringLiteral("NAME"), QStringLiteral("Наименование"), {}, 420}});
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    DBGridEh1->setMultiSelect(false);
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->setPrintOptions(
        {InstitutionHeader, QStringLiteral("Партиди по счетоводни сметки"), std::nullopt, false});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(DBGridEh1);

    connect(actExit, &QAction::triggered, this, &QDialog::reject);
    connect(actNew, &QAction::triggered, this, [this] { NewClick(); });
    connect(actEdit, &QAction::triggered, this, [this] { EditClick(); });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteClick(); });
    connect(actPrint, &QAction::triggered, this, [this] { DBGridEh1->print(); });

    Refresh();
}

TfrmKindPartF::~TfrmKindPartF() = default;

void TfrmKindPartF::Refresh() {
    TKindPartRules::LoadList(trKind, DBGridEh1->rows());
}

QVariant TfrmKindPartF::currentField(const QString& field) const {
    const int row = DBGridEh1->currentRow();
    return row < 0 ? QVariant() : DBGridEh1->rows().value(row, field);
}

void TfrmKindPartF::NewClick() {
    ShowKindPartItem(0);
    Refresh();
}

void TfrmKindPartF::EditClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    if (!TKindPartRules::MayEdit(currentField(QStringLiteral("NUM")).toString()))
        return;
    ShowKindPartItem(currentField(QStringLiteral("ID")).toInt());
    Refresh();
}

void TfrmKindPartF::DeleteClick() {
    if (DBGridEh1->currentRow() < 0)
        return;
    TKindPartRules rules(Datam->Transaction, Datam->trWrite);
    const TKindPart kind{currentField(QStringLiteral("ID")).toInt(),
                         currentField(QStringLiteral("NUM")).toString(),
                         currentField(QStringLiteral("NAME")).toString()};
    if (rules.Remove(kind))
        Refresh();
}

void TfrmKindPartF::done(int result) {
    trKind.commitIfActive();
    QDialog::done(result);
}

void ShowKindPartRegister() {
    TfrmKindPartF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- kind dialog

TfrmAddKindPartF::TfrmAddKindPartF(int id, QWidget* parent) : QDialog(parent), id_(id) {
    setWindowTitle(QStringLiteral("Нов"));
    edNum = new QLineEdit(this);
    edNum->setObjectName(QStringLiteral("edNum"));
    edNum->setMaxLength(2);
    edNum->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), edNum));
    edNum->installEventFilter(this);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setMaxLength(80);
    edName->setMinimumWidth(420);
    btnOk = new QPushButton(QStringLiteral("Добре"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnOk->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("N:"), edNum);
    form->addRow(QStringLiteral("Наименование:"), edName);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    InstallEnterAsTab(this);

    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // The number of a saved kind never changes.
    edNum->setEnabled(id_ == 0);
    if (id_ != 0) {
        TKindPartRules rules(Datam->Transaction, Datam->trWrite);
        if (const std::optional<TKindPart> k = rules.Read(id_)) {
            edNum->setText(k->num);
            edName->setText(k->name);
        }
    }
}

bool TfrmAddKindPartF::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edNum && event->type() == QEvent::KeyPress) {
        // Digits, blank and Backspace only.
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (!t.isEmpty() && t[0].isPrint() && !(t.size() == 1 && (t[0].isDigit() || t[0] == u' ')))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddKindPartF::OkClick() {
    TKindPartRules rules(Datam->Transaction, Datam->trWrite);
    if (rules.Save(id_, edNum->text(), edName->text()))
        accept();
}

bool ShowKindPartItem(int id) {
    TfrmAddKindPartF f(id);
    return ui::execDialog(f) == QDialog::Accepted;
}
