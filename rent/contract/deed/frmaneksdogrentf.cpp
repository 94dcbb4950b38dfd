/*
 * Runs the dialog that records or removes annexes of an existing contract. id_ and rules_ both
 * come from the contract id. The constructor only builds the widgets: the shared terms body, an
 * effective date for the annex and a grid listing the contract's annexes. Fill must succeed before
 * the dialog is shown; it loads the contract through rules_, shows its parties and terms and fills
 * the grid. Save and RemoveAnnex hand the work to rules_ and reload the grid only when the rules
 * report success.
 */
#include "rent/contract/deed/frmaneksdogrentf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentprint.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

void ShowDogRentAnnex(int contractId) {
    TfrmAneksDogRentF f(contractId);
    // Fill returns false when rules_.Load fails, and the dialog is then never shown.
    if (!f.Fill())
        return;  // the contract is gone: nothing to show
    ui::execDialog(f);
}

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// Only the value 1 shows as yes; 0, null or any other value shows as no.
QString yesNo(const QVariant& v) {
    return v.toInt() == 1 ? QStringLiteral("[Да]") : QStringLiteral("[Не]");
}

}  // namespace

TfrmAneksDogRentF::TfrmAneksDogRentF(int contractId, QWidget* parent)
    : QDialog(parent), id_(contractId), rules_(contractId) {
    setObjectName(QStringLiteral("frmAneksDogRentF"));
    setWindowTitle(QStringLiteral("Анекс на договор "));
    resize(900, 680);

    auto* custBox = new QGroupBox(QStringLiteral("Наемател по договора"), this);
    ReCust = DogRentPane(custBox, "ReCust", 50);
    (new QVBoxLayout(custBox))->addWidget(ReCust);
    auto* objBox = new QGroupBox(QStringLiteral("Обект по договора"), this);
    ReMobj = DogRentPane(objBox, "ReMobj", 50);
    (new QVBoxLayout(objBox))->addWidget(ReMobj);

    TDogRentTermsLook look{.kind = "dblV",
                           .number = "Ndog",
                           .dateFrom = "fromDate",
                           .dateTo = "toDate",
                           .rent = "mRent",
                           .reqIn = "edtReq_in",
                           .reqDate = "edtReq_date",
                           .dds = "cbIsDds",
                           .olix = "cbIsOlix",
                           .rej = "cbIsRej"};
    look.reqDateCaption = QStringLiteral("От дата");
    terms_ = std::make_unique<TDogRentTerms>(this, look);
    dblV = terms_->kind;
    Ndog = terms_->number;
    fromDate = terms_->dateFrom;
    toDate = terms_->dateTo;
    mRent = terms_->rent;
    edtReq_in = terms_->reqIn;
    edtReq_date = terms_->reqDate;
    cbIsDds = terms_->dds;
    cbIsOlix = terms_->olix;
    cbIsRej = terms_->rej;
    auto* annexBox = new QGroupBox(QStringLiteral("Анекс в сила от"), this);
    Date_Aneks = new QDateEdit(annexBox);
    TakeDatesTypedWhole(Date_Aneks);
    Date_Aneks->setObjectName(QStringLiteral("Date_Aneks"));
    Date_Aneks->setDisplayFormat(kDateFormat);
    Date_Aneks->setCalendarPopup(true);
    (new QHBoxLayout(annexBox))->addWidget(Date_Aneks);
    // The date of the annex comes after the request, before the flags.
    setTabOrder(edtReq_date, Date_Aneks);
    setTabOrder(Date_Aneks, cbIsDds);

    auto* form = new QFormLayout;
    terms_->AddRows(form);
    auto* terms = new QHBoxLayout;
    terms->addLayout(form, 1);
    terms->addWidget(annexBox, 0, Qt::AlignTop);

    auto* listBox = new QGroupBox(QStringLiteral("Анекси по договора"), this);
    DBGridEh1 = new grid::GridView(listBox);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setMultiSelect(false);
    // Builds a grid column whose cell text comes from yesNo instead of the raw flag value.
    const auto flag = [](const char* field, const char* title) {
        grid::GridColumn c{QString::fromLatin1(field), QString::fromUtf8(title)};
        c.text = yesNo;
        return c;
    };
    DBGridEh1->setColumns({
        {QStringLiteral("RID"), QStringLiteral("N: по ред")},
        {QStringLiteral("N_DOG"), QStringLiteral("Договор N:")},
        {QStringLiteral("DATE_OK"), QStringLiteral("От дата"), kDateFormat},
        {QStringLiteral("DATE_ANEKS"), QStringLiteral("Анекс от"), kDateFormat},
        {QStringLiteral("DATE_DO"), QStringLiteral("Договор до"), kDateFormat},
        {QStringLiteral("RENT"), QStringLiteral("Наемна цена [лв.]"), QStringLiteral("##0.00")},
        flag("ISDDS", "ДДС"),
        flag("ISOLIX", "Олихвяване"),
        flag("ISREJ", "Режийни"),
        {QStringLiteral("REQ_IN"), QStringLiteral("Вх.Док.N:")},
        {QStringLiteral("REQ_DATE"), QStringLiteral("Вх.дата")},
    });
    // The ID column is the key, and RemoveAnnex reads it from the selected row.
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    (new QVBoxLayout(listBox))->addWidget(DBGridEh1);

    FinBtn = DogRentButton(this, QStringLiteral("Финансов план"), "FinBtn");
    PrnBtn = DogRentButton(this, QStringLiteral("Печат"), "PrnBtn");
    BitBtn1 = DogRentDots(this, "BitBtn1", QStringLiteral("Макет на документ"));
    BitBtn2 = DogRentButton(this, QStringLiteral("Премахни анекс"), "BitBtn2");
    BitBtn4 = DogRentButton(this, QStringLiteral("Калкулатори"), "BitBtn4");
    auto* tools = new QHBoxLayout;
    tools->addWidget(FinBtn);
    tools->addWidget(PrnBtn);
    tools->addWidget(BitBtn1);
    tools->addWidget(BitBtn2);
    tools->addWidget(BitBtn4);
    tools->addStretch(1);

    const OkExitRow ok = DogRentOkRow(this);
    RecBtn = ok.btnOk;
    ExitBtn = ok.btnExit;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(custBox);
    layout->addWidget(objBox);
    layout->addLayout(terms);
    layout->addLayout(terms_->FlagsColumn());
    layout->addWidget(listBox, 1);
    layout->addLayout(tools);
    layout->addLayout(ok.row);

    PopupMenu1 = DogRentCalculators(this);

    connect(BitBtn4, &QPushButton::clicked, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(FinBtn, &QPushButton::clicked, this, [this] { ShowFinPlan(id_); });
    connect(PrnBtn, &QPushButton::clicked, this, [this] { PrintDogRent(id_, templateName_); });
    connect(BitBtn1, &QToolButton::clicked, this, [this] { ChooseDogRentTemplate(this, templateName_); });
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmAneksDogRentF::RemoveAnnex);
    connect(RecBtn, &QPushButton::clicked, this, &TfrmAneksDogRentF::Save);
    InstallEnterAsTab(this);
}

bool TfrmAneksDogRentF::Fill() {
    if (!rules_.Load())
        return false;
    // The row shown is the contract as rules_ kept it at load time.
    const Dogrent& d = rules_.Kept().row;
    ShowDogRentParties(d, ReCust, ReMobj);
    terms_->ShowKind(d.codeNaem);
    // An annex prints with the kind's annex template.
    LoadAccRent(d.codeNaem);
    // LoadAccRent fills the shared AccRent for this kind, so ADEF and HASL must be read after that
    // call.
    templateName_ = AccRent.ADEF.trimmed();
    // Interest can be ticked only when the kind's HASL is 1.
    cbIsOlix->setEnabled(AccRent.HASL == 1);
    terms_->ShowTerms(d);
    // The start date is shown but cannot be changed. The request fields are cleared so that the
    // annex gets its own request, and the annex date defaults to the server date.
    fromDate->setEnabled(false);
    edtReq_in->clear();
    edtReq_date->clear();
    Date_Aneks->setDate(Datam->ServerDate());
    RefreshList();
    return true;
}

void TfrmAneksDogRentF::RefreshList() {
    // Uses a transaction of its own in read-committed mode, so annexes committed by Save or
    // RemoveAnnex appear in the grid. Rows are ordered by RID and then by ID.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Aneksi where dogRent_id=:nId order by RID, ID;"));
    q.bind(QStringLiteral("nId"), id_).exec();
    DBGridEh1->rows().load(q);
    q.close();
    guard.commit();
}

// The terms and the effective date go to rules_.Save. The grid is reloaded only when the save
// succeeds.
void TfrmAneksDogRentF::Save() {
    TDogRentAnnexInput in;
    terms_->Read(in);
    in.annexDate = Date_Aneks->date();
    if (rules_.Save(in))
        RefreshList();
}

void TfrmAneksDogRentF::RemoveAnnex() {
    const int row = DBGridEh1->currentIndex().row();
    // With no current row, the index is -1, so nothing is removed.
    if (row < 0 || row >= DBGridEh1->rows().rowCount())
        return;
    // The annex is chosen by the ID of the selected row, not by its position in the grid.
    if (rules_.Remove(DBGridEh1->rows().value(row, QStringLiteral("ID")).toInt()))
        RefreshList();
}
