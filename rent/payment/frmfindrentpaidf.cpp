#include "rent/payment/frmfindrentpaidf.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentgridcolumns.h"
#include "rent/payment/rentpaymentwindow.h"
#include "rent/payment/rentpaysearch.h"

std::function<void(int)> RentPaymentOpener = &ShowRentPayment;

void ShowRentPaymentSearch() {
    TfrmFindRentPaidF f;
    ui::execDialog(f);
}

namespace {

// Digits and blanks only: the identifiers are numbers.
QLineEdit* digitsEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    return e;
}

QLineEdit* textEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QIcon activeIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_DialogApplyButton);
}
QIcon endedIcon() {
    return QApplication::style()->standardIcon(QStyle::SP_DialogCancelButton);
}

// An icon of the status bar's legend with its text.
QWidget* legend(QWidget* parent, const QIcon& icon, const QString& text) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* pic = new QLabel(w);
    pic->setPixmap(icon.pixmap(16, 16));
    row->addWidget(pic);
    row->addWidget(new QLabel(text, w));
    return w;
}

}  // namespace

TfrmFindRentPaidF::TfrmFindRentPaidF(QWidget* parent)
    : QDialog(parent), trRead(Datam->db), trVidna(Datam->db, fb::Isolation::ReadCommittedNoWait) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    resize(900, 580);

    Edit1 = digitsEdit(this, "Edit1");
    Edit2 = textEdit(this, "Edit2");
    Edit3 = textEdit(this, "Edit3");
    Edit4 = textEdit(this, "Edit4");
    Edit5 = digitsEdit(this, "Edit5");
    Edit5->setMaxLength(10);
    Edit6 = textEdit(this, "Edit6");
    btnSearch = new QPushButton(QStringLiteral("Търси"), this);
    btnAgain = new QPushButton(QStringLiteral("Отново"), this);
    btnChoose = new QPushButton(QStringLiteral("Избор"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Enter in a criterion searches.
    btnSearch->setDefault(true);
    btnAgain->setAutoDefault(false);
    btnChoose->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    auto* criteria = new QGridLayout;
    criteria->addWidget(new QLabel(QStringLiteral("Егн или Данъчен N:"), this), 0, 0);
    criteria->addWidget(Edit1, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Булстат"), this), 0, 2);
    criteria->addWidget(Edit2, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Договор N:"), this), 1, 0);
    criteria->addWidget(Edit4, 1, 1);
    auto* nameLabel =
        new QLabel(QStringLiteral("Лице [Част от име на лице или фирма на стопански субект]"), this);
    criteria->addWidget(nameLabel, 2, 0, 1, 4);
    criteria->addWidget(Edit3, 3, 0, 1, 4);
    criteria->setColumnStretch(1, 1);
    criteria->setColumnStretch(3, 1);

    auto* rep = new QGroupBox(QStringLiteral("Представляващ стопански субект"), this);
    auto* repGrid = new QGridLayout(rep);
    repGrid->addWidget(new QLabel(QStringLiteral("Егн"), rep), 0, 0);
    repGrid->addWidget(Edit5, 0, 1);
    repGrid->addWidget(new QLabel(QStringLiteral("Част от трите имена"), rep), 1, 0);
    repGrid->addWidget(Edit6, 1, 1);
    repGrid->setColumnStretch(1, 1);

    auto* searchButtons = new QVBoxLayout;
    searchButtons->addWidget(btnSearch);
    searchButtons->addWidget(btnAgain);
    searchButtons->addStretch(1);

    auto* top = new QHBoxLayout;
    top->addLayout(criteria, 3);
    top->addWidget(rep, 2);
    top->addLayout(searchButtons);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const grid::GridColumn state = RentStateColumn(QStringLiteral("ISEND"), QString(), 28);
    const grid::GridColumn rent = RentPriceColumn(QStringLiteral("RENT"), QStringLiteral("Наемна цена"), 110);
    DBGridEh1->setColumns(
        {state,
         {QStringLiteral("N_DOG"), QStringLiteral("Док. N:"), {}, 110},
         {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.mm.yyyy"), 85},
         {QStringLiteral("DATE_DO"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 85},
         rent,
         {QStringLiteral("NAME"), QStringLiteral("Наемател"), {}, 220},
         {QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн"), {}, 95},
         {QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110}});
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    DBGridEh1->setMultiSelect(false);
    DBGridEh1->setDichromatic(HasDichromatic);
    DBGridEh1->rows().setRowBackground([this](int row) {
        switch (RentPayRowMark(RentPayRowAt(DBGridEh1->rows(), row), QDate::currentDate())) {
            case TRentPayRowMark::Blocked:
                return QColor(Qt::red);
            case TRentPayRowMark::Expired:
                return QToolTip::palette().color(QPalette::ToolTipBase);
            case TRentPayRowMark::Plain:
                break;
        }
        return QColor();
    });
    DBGridEh1->installEventFilter(this);
    auto* contracts = new QGroupBox(QStringLiteral("Договори за лицето"), this);
    auto* contractsLayout = new QVBoxLayout(contracts);
    contractsLayout->addWidget(DBGridEh1);

    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(btnChoose);
    okRow->addWidget(btnExit);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(legend(status, activeIcon(), QStringLiteral("-Действащ договор")));
    status->addWidget(legend(status, endedIcon(), QStringLiteral("-Прекратен договор")));
    lbExpired = new QLabel(status);
    lbExpired->setObjectName(QStringLiteral("lbExpired"));
    lbExpired->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    lbExpired->setMinimumWidth(lbExpired->fontMetrics().horizontalAdvance(QStringLiteral("Изтекъл")) * 2);
    QSizePolicy keepPlace = lbExpired->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    lbExpired->setSizePolicy(keepPlace);
    lbExpired->hide();
    status->addWidget(lbExpired, 1);
    btnInfo = new QToolButton(status);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    btnInfo->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    btnInfo->setToolTip(QStringLiteral("Счетоводни данни за договор"));
    status->addPermanentWidget(btnInfo);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(contracts, 1);
    layout->addLayout(okRow);
    layout->addWidget(status);

    setTabOrder(Edit1, Edit2);
    setTabOrder(Edit2, Edit4);
    setTabOrder(Edit4, Edit3);
    setTabOrder(Edit3, Edit5);
    setTabOrder(Edit5, Edit6);
    setTabOrder(Edit6, btnSearch);
    setTabOrder(btnSearch, btnAgain);
    setTabOrder(btnAgain, DBGridEh1);
    setTabOrder(DBGridEh1, btnChoose);
    setTabOrder(btnChoose, btnExit);

    tmBlink = new QTimer(this);
    tmBlink->setInterval(250);
    connect(tmBlink, &QTimer::timeout, this, [this] {
        lbExpired->setText(QStringLiteral("Изтекъл"));
        lbExpired->setVisible(!lbExpired->isVisible());
    });

    connect(btnSearch, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(btnAgain, &QPushButton::clicked, this, [this] { AgainClick(); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInfo, &QToolButton::clicked, this, [this] { InfoClick(); });
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int) { ChooseClick(); });
    connect(DBGridEh1, &grid::GridView::currentRowChanged, this, [this](int row) { CurrentChanged(row); });

    AgainClick();
}

TfrmFindRentPaidF::~TfrmFindRentPaidF() = default;

void TfrmFindRentPaidF::SearchClick() {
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
    CurrentChanged(DBGridEh1->currentRow());
    DBGridEh1->setFocus();
}

void TfrmFindRentPaidF::AgainClick() {
    DBGridEh1->rows().clear();
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    Edit1->setFocus();
    stopPayKinds_ = ReadStopPayKinds(trVidna);
    CurrentChanged(-1);
}

void TfrmFindRentPaidF::ChooseClick() {
    const TRentPayRow row = RentPayRowAt(DBGridEh1->rows(), DBGridEh1->currentRow());
    if (row.id == 0)
        return;
    TRentPaySearchRules rules(trRead);
    ChooseRentPayContract(rules, row, stopPayKinds_, QDate::currentDate(), RentPaymentOpener);
}

void TfrmFindRentPaidF::InfoClick() {
    const TRentPayRow row = RentPayRowAt(DBGridEh1->rows(), DBGridEh1->currentRow());
    if (row.id == 0)
        return;
    QStringList lines;
    DogRentSheetLines(row.id, lines);
    ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, false);
}

void TfrmFindRentPaidF::CurrentChanged(int row) {
    tmBlink->stop();
    lbExpired->clear();
    lbExpired->hide();
    if (IsRentPayExpired(RentPayRowAt(DBGridEh1->rows(), row).dateTo, QDate::currentDate()))
        tmBlink->start();
}

bool TfrmFindRentPaidF::eventFilter(QObject* watched, QEvent* event) {
    // Enter on the list chooses the contract under the cursor.
    if (watched == DBGridEh1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmFindRentPaidF::done(int result) {
    tmBlink->stop();
    trVidna.commitIfActive();
    DBGridEh1->rows().clear();
    trRead.commitIfActive();
    QDialog::done(result);
}
