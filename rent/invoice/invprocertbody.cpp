#include "rent/invoice/invprocertbody.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widgets/registerwidgets.h"
#include "platform/grid/gridview.h"

namespace invpro {

namespace {

QDateEdit* DateBox(QWidget* parent) {
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    e->setCalendarPopup(true);
    return e;
}

}  // namespace

void TCertificationBody::BuildCertificationBody(QDialog* w, QVBoxLayout* top) {
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Условие"), w));
    ComboBox1 = new QComboBox(w);
    ComboBox1->addItems({QStringLiteral("Неплатени фактури"), QStringLiteral("Платени фактури"),
                         QStringLiteral("Неплатени и платени")});
    filters->addWidget(ComboBox1);
    cb1 = new QCheckBox(QStringLiteral("Хронология на издаване"), w);
    filters->addWidget(cb1);
    filters->addWidget(new QLabel(QStringLiteral("Издадени от"), w));
    d1 = DateBox(w);
    d1->setDate(QDate::currentDate());
    filters->addWidget(d1);
    filters->addWidget(new QLabel(QStringLiteral("Издадени до"), w));
    d2 = DateBox(w);
    d2->setDate(QDate::currentDate());
    filters->addWidget(d2);
    filters->addStretch(1);
    top->addLayout(filters);

    DBGridEh1 = new grid::GridView(w);
    std::vector<grid::GridColumn> cols(7);
    cols[0] = {QStringLiteral("SEL"), QStringLiteral("[избор]")};
    cols[0].text = [](const QVariant& v) { return v.toBool() ? QStringLiteral("X") : QString(); };
    cols[0].align = Qt::AlignCenter;
    cols[1] = {QStringLiteral("ISPAID"), QStringLiteral("Платена")};
    cols[1].text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("ДА") : QStringLiteral("НЕ");
    };
    cols[1].color = Qt::red;
    cols[2] = {QStringLiteral("INVNUM"), QStringLiteral("Документ N:")};
    cols[3] = {QStringLiteral("INVDATE"), QStringLiteral("Издадена на"), QStringLiteral("dd.MM.yyyy")};
    cols[4] = {QStringLiteral("ISVALID"), QStringLiteral("[]")};
    cols[4].text = [](const QVariant& v) {
        return v.toInt() == 1 ? QStringLiteral("✓") : QStringLiteral("✗");
    };
    cols[4].align = Qt::AlignCenter;
    cols[5] = {QStringLiteral("OSN"), QStringLiteral("Основание")};
    cols[6] = {QStringLiteral("AMAUNT_ITEMS"), QStringLiteral("Сума за плащане"), QStringLiteral("#,##0.00")};
    DBGridEh1->setColumns(cols);
    DBGridEh1->setContextMenuPolicy(Qt::ActionsContextMenu);
    N1 = new QAction(QStringLiteral("Премахни неплатен документ"), w);
    N4 = new QAction(QStringLiteral("Анулирай неплатен документ"), w);
    N2 = new QAction(QStringLiteral("Сторнирай платен документ"), w);
    N6 = new QAction(QStringLiteral("Печат на документ"), w);
    N8 = new QAction(QStringLiteral("Изчисли неустойка"), w);
    for (QAction* a : {N1, N4, N2, N6, N8}) DBGridEh1->addAction(a);
    DBGridEh1->installEventFilter(w);
    top->addWidget(DBGridEh1, 1);

    auto* kind = new QHBoxLayout;
    kind->addWidget(new QLabel(QStringLiteral("Вид документ:"), w));
    lbVidDoc = new QLabel(w);
    QFont bold = lbVidDoc->font();
    bold.setBold(true);
    lbVidDoc->setFont(bold);
    kind->addWidget(lbVidDoc, 1);
    top->addLayout(kind);

    auto* bottom = new QHBoxLayout;
    auto* pay = new QGroupBox(QStringLiteral("Начин на плащане"), w);
    auto* payLayout = new QVBoxLayout(pay);
    cbCashe = new QCheckBox(QStringLiteral("В брой"), pay);
    cbNoCashe = new QCheckBox(QStringLiteral("Платежно нареждане"), pay);
    payLayout->addWidget(cbCashe);
    payLayout->addWidget(cbNoCashe);
    bottom->addWidget(pay);
    auto* dates = new QFormLayout;
    edDate = DateBox(w);
    dates->addRow(QStringLiteral("Дата на документа"), edDate);
    edSum = new QLineEdit(w);
    edDds = new QLineEdit(w);
    edTotal = new QLineEdit(w);
    for (QLineEdit* e : {edSum, edDds, edTotal}) {
        SetReadOnlyLook(e);
        e->setAlignment(Qt::AlignRight);
    }
    dates->addRow(QStringLiteral("Сума"), edSum);
    dates->addRow(QStringLiteral("ДДС"), edDds);
    dates->addRow(QStringLiteral("Общо"), edTotal);
    bottom->addLayout(dates);
    auto* buttons = new QVBoxLayout;
    SpeedButton1 = new QPushButton(QStringLiteral("Сума"), w);
    BitBtn1 = new QPushButton(QStringLiteral("Осчетоводи плащането по маркираните фактури"), w);
    BitBtn2 = new QPushButton(QStringLiteral("Изход"), w);
    buttons->addWidget(SpeedButton1);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    bottom->addLayout(buttons);
    top->addLayout(bottom);

    QObject::connect(cbCashe, &QCheckBox::clicked, w, [this](bool on) {
        if (on)
            cbNoCashe->setChecked(false);
    });
    QObject::connect(cbNoCashe, &QCheckBox::clicked, w, [this](bool on) {
        if (on)
            cbCashe->setChecked(false);
    });
    QObject::connect(BitBtn2, &QPushButton::clicked, w, &QDialog::reject);
}

}  // namespace invpro
