/*
 * Finds a tenant's rent contracts by personal or tax number, Bulstat, contract number, part of a
 * name, or a representative's EGN or name. "Търси" copies the six criteria into a TRentPaySearch,
 * and TRentPaySearchRules fills the grid's rows through the read transaction. CurrentContract
 * reads the current row of that grid, and the info button relies on it. TRentContractSearchLook
 * sets the window size, the caption of the criteria group, the title of the number column, the
 * name width, and whether the end date and row colouring appear. Closing empties the grid and
 * commits the read transaction.
 */
#include "rent/payment/frmrentcontractsearch.h"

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
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/contract/relations/rentgridcolumns.h"

namespace {

// Digits and blanks only: the identifiers are numbers.
QLineEdit* digitsEdit(QWidget* parent, const char* name) {
    // The validator also lets blanks through, and an empty field is valid.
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

// An icon of the status bar's legend with its text.
QWidget* legend(QWidget* parent, QStyle::StandardPixmap icon, const QString& text) {
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* pic = new QLabel(w);
    pic->setPixmap(QApplication::style()->standardIcon(icon).pixmap(16, 16));
    row->addWidget(pic);
    row->addWidget(new QLabel(text, w));
    return w;
}

}  // namespace

TRentContractSearchF::TRentContractSearchF(const TRentContractSearchLook& look, QWidget* parent)
    : QDialog(parent), trRead(Datam->db) {
    setWindowTitle(QStringLiteral("Търсене на лице от клиентски регистър"));
    resize(look.size);

    Edit1 = digitsEdit(this, "Edit1");
    Edit2 = textEdit(this, "Edit2");
    Edit3 = textEdit(this, "Edit3");
    Edit4 = textEdit(this, "Edit4");
    Edit5 = digitsEdit(this, "Edit5");
    // Only the representative's EGN is capped, at ten characters with blanks counted; Edit1 has no
    // cap.
    Edit5->setMaxLength(10);
    Edit6 = textEdit(this, "Edit6");
    btnSearch = new QPushButton(QStringLiteral("Търси"), this);
    btnAgain = new QPushButton(QStringLiteral("Отново"), this);
    btnChoose = new QPushButton(QStringLiteral("Избор"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Enter in a criterion searches.
    btnSearch->setDefault(true);
    // Without this, a focused auto-default button would take Enter from the criteria instead of
    // "Търси".
    for (QPushButton* b : {btnAgain, btnChoose, btnExit}) b->setAutoDefault(false);

    // With a caption, the labels and the grid layout go into a group box; without one, the layout
    // is added straight to the top row below.
    QWidget* criteriaParent = this;
    QGroupBox* criteriaBox = nullptr;
    if (!look.criteriaCaption.isEmpty()) {
        criteriaBox = new QGroupBox(look.criteriaCaption, this);
        criteriaParent = criteriaBox;
    }
    auto* criteria = new QGridLayout;
    criteria->addWidget(new QLabel(QStringLiteral("Егн или Данъчен N:"), criteriaParent), 0, 0);
    criteria->addWidget(Edit1, 0, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Булстат"), criteriaParent), 0, 2);
    criteria->addWidget(Edit2, 0, 3);
    criteria->addWidget(new QLabel(QStringLiteral("Договор N:"), criteriaParent), 1, 0);
    criteria->addWidget(Edit4, 1, 1);
    criteria->addWidget(new QLabel(QStringLiteral("Лице [Част от име на лице или фирма на стопански субект]"),
                                   criteriaParent),
                        2, 0, 1, 4);
    criteria->addWidget(Edit3, 3, 0, 1, 4);
    criteria->setColumnStretch(1, 1);
    criteria->setColumnStretch(3, 1);
    if (criteriaBox)
        criteriaBox->setLayout(criteria);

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
    if (criteriaBox)
        top->addWidget(criteriaBox, 3);
    else
        top->addLayout(criteria, 3);
    top->addWidget(rep, 2);
    top->addLayout(searchButtons);

    DBGridEh1 = new grid::GridView(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Column order: state mark, number, start date, optional end date, price, tenant, EGN and
    // Bulstat.
    std::vector<grid::GridColumn> columns{
        RentStateColumn(QStringLiteral("ISEND"), QString(), 28),
        {QStringLiteral("N_DOG"), look.numberTitle, {}, 110},
        {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy"), 85}};
    if (look.showEnd)
        columns.push_back(
            {QStringLiteral("DATE_DO"), QStringLiteral("До дата"), QStringLiteral("dd.MM.yyyy"), 85});
    columns.push_back(RentPriceColumn(QStringLiteral("RENT"), QStringLiteral("Наемна цена"), 110));
    columns.push_back({QStringLiteral("NAME"), QStringLiteral("Наемател"), {}, look.nameWidth});
    columns.push_back({QStringLiteral("EGN"), QStringLiteral("Дан.N:/Егн"), {}, 95});
    columns.push_back({QStringLiteral("BULSTAT"), QStringLiteral("Булстат"), {}, 110});
    DBGridEh1->setColumns(columns);
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    DBGridEh1->setMultiSelect(false);
    DBGridEh1->setDichromatic(HasDichromatic);
    // Rows are coloured only when the end date is shown, and each call compares the row with
    // today's date. A blocked contract is red and an expired one takes the tooltip background. A
    // plain row returns an invalid QColor, which leaves the grid's normal background.
    if (look.showEnd)
        DBGridEh1->rows().setRowBackground([this](int row) {
            switch (RentPayRowMark(RentPayRowAt(DBGridEh1->rows(), row), sys::today())) {
                case TRentPayRowMark::Blocked:
                    return QColor(Qt::red);
                case TRentPayRowMark::Expired:
                    return QToolTip::palette().color(QPalette::ToolTipBase);
                case TRentPayRowMark::Plain:
                    break;
            }
            return QColor();
        });
    auto* contracts = new QGroupBox(QStringLiteral("Договори за лицето"), this);
    auto* contractsLayout = new QVBoxLayout(contracts);
    contractsLayout->addWidget(DBGridEh1);

    auto* okRow = new QHBoxLayout;
    okRow->addStretch(1);
    okRow->addWidget(btnChoose);
    okRow->addWidget(btnExit);

    status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(legend(status, QStyle::SP_DialogApplyButton, QStringLiteral("-Действащ договор")));
    status->addWidget(legend(status, QStyle::SP_DialogCancelButton, QStringLiteral("-Прекратен договор")));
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

    connect(btnSearch, &QPushButton::clicked, this, [this] { SearchClick(); });
    connect(btnAgain, &QPushButton::clicked, this, [this] { AgainClick(); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { ChooseClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnInfo, &QToolButton::clicked, this, [this] { InfoClick(); });
    // Activating a row does the same as "Избор".
    connect(DBGridEh1, &grid::GridView::rowActivated, this, [this](int) { ChooseClick(); });
}

TRentContractSearchF::~TRentContractSearchF() = default;

void TRentContractSearchF::SearchClick() {
    TRentPaySearch s;
    s.egn = Edit1->text();
    s.bulstat = Edit2->text();
    s.name = Edit3->text();
    s.number = Edit4->text();
    s.repEgn = Edit5->text();
    s.repName = Edit6->text();
    TRentPaySearchRules rules(trRead);
    // When the search fails, the grid, its current row and the focus stay as they were, and
    // Searched is not called.
    if (!rules.Search(s, DBGridEh1->rows()))
        return;
    // The first row becomes current only when the search returned rows, but Searched runs even for
    // an empty result.
    if (DBGridEh1->rows().rowCount() > 0)
        DBGridEh1->setCurrentRow(0);
    Searched();
    DBGridEh1->setFocus();
}

void TRentContractSearchF::AgainClick() {
    DBGridEh1->rows().clear();
    // Clears the results and all six criteria, then puts the cursor back in the first one.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6}) e->clear();
    Edit1->setFocus();
}

void TRentContractSearchF::InfoClick() {
    const TRentPayRow row = CurrentContract();
    // The sheet is shown only for a row with a nonzero id, so nothing opens for an empty grid.
    if (row.id == 0)
        return;
    QStringList lines;
    DogRentSheetLines(row.id, lines);
    ShowTextViewerEx(lines, QStringLiteral("Счетоводни данни за договор"), true, false);
}

TRentPayRow TRentContractSearchF::CurrentContract() const {
    return RentPayRowAt(DBGridEh1->rows(), DBGridEh1->currentRow());
}

void TRentContractSearchF::done(int result) {
    // The grid is emptied on every close, whether by "Избор" or "Изход", so it starts blank on the
    // next showing. The criteria keep their text.
    DBGridEh1->rows().clear();
    trRead.commitIfActive();
    QDialog::done(result);
}
