#include "rent/invoice/frmfindrentinvprof.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/viewers/textviewer.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentgridcolumns.h"
#include "rent/payment/rentpaysearch.h"
#include "rent/register/rentacc.h"

void ShowRentInvProSearchWindow() {
    TfrmFindRentInvProF f;
    ui::execDialog(f);
}

QString RentInvProBlockedText(const QDate& blockDate, const QString* basis) {
    QString text = blockDate.isValid()
                       ? QStringLiteral("Блокиран на ") + blockDate.toString(QStringLiteral("dd.MM.yyyy"))
                       : QString();
    if (basis)
        text = QStringLiteral("%1 с основание: %2").arg(text, basis->trimmed());
    return text + QStringLiteral("\r\n") +
           QStringLiteral(
               "Можете да получите информация за договора, като натиснете бутончето със символ за "
               "информация в долния край на формата");
}

namespace {

QLineEdit* digitsEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    return e;
}

}  // namespace

TfrmFindRentInvProF::TfrmFindRentInvProF(QWidget* parent) : QDialog(parent), trRead(Datam->db) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    resize(900, 560);
    Edit1 = digitsEdit(this);
    Edit2 = new QLineEdit(this);
    Edit3 = new QLineEdit(this);
    Edit4 = new QLineEdit(this);
    Edit5 = digitsEdit(this);
    Edit5->setMaxLength(10);
    Edit6 = new QLineEdit(this);
    BitBtn1 = new QPushButton(QStringLiteral("Търси"), this);
    BitBtn2 = new QPushButton(QStringLiteral("Отново"), this);
    btnChoose = new QPushButton(QStringLiteral("Избор"), this);
    BitBtn3 = new QPushButton(QStringLiteral("Изход"), this);
    BitBtn1->setDefault(true);
    for (QPushButton* b : {BitBtn2, btnChoose, BitBtn3}) b->setAutoDefault(false);

    auto* box = new QGroupBox(QStringLiteral("Критерии за търсене"), this);
    auto* criteria = new QGridLayout(box);
    criteria->addWidget(new QLabel(QStringLiteral("Егн или Данъчен N:"), box), 0, 0);
    criteria->addWidget(Edit1, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Булстат"), box), 0, 2);
    criteria->addWidget(Edit2, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Договор N:"), box), 1, 0);
    criteria->addWidget(Edit4, 1, 1);
    criteria->addWidget(
        new QLabel(QStringLiteral("Лице [Част от име на лице или фирма на стопански субект]"), box), 2, 0, 1,
        4);
    criteria->addWidget(Edit3, 3, 0, 1, 4);
    criteria->setColumnStretch(1, 1);
    criteria->setColumnStretch(3, 1);
    auto* rep = new QGroupBox(QStringLiteral("Представляващ стопански субект"), this);
    auto* repGrid = new QGridLayout(rep);
    repGrid->addWidget(new QLabel(QStringLiteral("Егн"), rep), 0, 0);
    repGrid->addWidget(Edit5, 0, 1);
    repGrid->addWidget(new QLabel(QStringLiteral("Част от трите имена"), rep), 1, 0);
    repGrid->addWidget(Edit6, 1, 1);
    auto* searchButtons = new QVBoxLayout;
    searchButtons->addWidget(BitBtn1);
    searchButtons->addWidget(BitBtn2);
    searchButtons->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(box, 3);
    top->addWidget(rep, 2);
    top->addLayout(searchButtons);

    DBGridEh1 = new grid::GridView(this);
    const grid::GridColumn state = RentStateColumn(QStringLiteral("ISEND"), QString(), 28);
    const grid::GridColumn rent = RentPriceColumn(QStringLiteral("RENT"), QStringLiteral("Наемна цена"), 110);
    DBGridEh1->setColumns(
        {state,
         {QStringLiteral("N_DOG"), QStringLiteral("Договор N:"), {}, 110},
         {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 85},
         rent,
         {QStringLiteral("NAME"), QStringLiteral("Наемател"), {}, 240},
         {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн"), {}, 95},
         {QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110}});
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    DBGridEh1->setDichromatic(HasDichromatic);
    auto* contracts = new QGroupBox(QStringLiteral("Договори за лицето"), this);
    auto* contractsLayout = new QVBoxLayout(contracts);
    contractsLayout->addWidget(DBGridEh1);
    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(btnChoose);
    okRow->addWidget(BitBtn3);
    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The legend shows the icons it explains, as the desk's search does.
    for (const auto& [icon, text] :
         {std::pair{QStyle::SP_DialogApplyButton, QStringLiteral("-Действащ договор")},
          std::pair{QStyle::SP_DialogCancelButton, QStringLiteral("-Прекратен договор")}}) {
        auto* item = new QWidget(status);
        auto* row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        auto* pic = new QLabel(item);
        pic->setPixmap(style()->standardIcon(icon).pixmap(16, 16));
        row->addWidget(pic);
        row->addWidget(new QLabel(text, item));
        status->addWidget(item);
    }
    btnInfo = new QToolButton(status);
    btnInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnInfo->setToolTip(QStringLiteral("Счетоводни данни за договор"));
    status->addPermanentWidget(btnInfo);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(contracts, 1);
    layout->addLayout(okRow);
    layout->addWidget(status);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { AgainClick(); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(BitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInfo, &QToolButton::clicked, this, [this] { InfoClick(); });
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int) { ChooseClick(); });
    AgainClick();
}

void TfrmFindRentInvProF::SearchClick() {
    TRentPaySearch s;
    s.egn = Edit1->text();
    s.bulstat = Edit2->text();
    s.name = Edit3->text();
    s.number = Edit4->text();
    s.repEgn = Edit5->text();
    s.repName = Edit6->text();
    TRentPaySearchRules rules(trRead);
    if (!rules.Search(s, DBGridEh1->rows()))
        return;
    if (DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    DBGridEh1->setFocus();
}

void TfrmFindRentInvProF::AgainClick() {
    DBGridEh1->rows().clear();
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    Edit1->setFocus();
}

void TfrmFindRentInvProF::ChooseClick() {
    const TRentPayRow row = RentPayRowAt(DBGridEh1->rows(), DBGridEh1->currentRow());
    if (row.id == 0)
        return;
    QStringList errors;
    const bool ok = CheckDogRentAcc(row.id, errors);
    if (!ok)
        ShowTextViewer(errors, QStringLiteral("Регистрирани грешки за осъществяване на плащане"), true,
                       false);
    if (!row.blocked) {
        if (ok)
            modules::ShowRentInvProCertification(row.id);
        return;
    }
    QDate date;
    std::optional<QString> basis;
    TRentPaySearchRules rules(trRead);
    rules.ReadBlock(row.id, date, basis);
    ShowWarning(RentInvProBlockedText(date, basis ? &*basis : nullptr));
}

void TfrmFindRentInvProF::InfoClick() {
    const TRentPayRow row = RentPayRowAt(DBGridEh1->rows(), DBGridEh1->currentRow());
    if (row.id == 0)
        return;
    QStringList lines;
    DogRentSheetLines(row.id, lines);
    ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, false);
}
