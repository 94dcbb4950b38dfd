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
#include "rent/contract/deed/frmadddogrentf.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

void ShowDogRentAnnex(int contractId) {
    TfrmAneksDogRentF f(contractId);
    if (!f.Fill())
        return;  // the contract is gone: nothing to show
    ui::execDialog(f);
}

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

QPlainTextEdit* paneText(QWidget* parent, const char* name) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    SetReadOnlyLook(t);
    t->setFixedHeight(50);
    t->setTabChangesFocus(true);
    if (Datam && Datam->settings.editorsFont && !Datam->settings.editorsFont->name.isEmpty()) {
        QFont font(Datam->settings.editorsFont->name);
        if (Datam->settings.editorsFont->size > 0)
            font.setPointSize(Datam->settings.editorsFont->size);
        t->setFont(font);
    }
    return t;
}

QPushButton* button(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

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
    ReCust = paneText(custBox, "ReCust");
    (new QVBoxLayout(custBox))->addWidget(ReCust);
    auto* objBox = new QGroupBox(QStringLiteral("Обект по договора"), this);
    ReMobj = paneText(objBox, "ReMobj");
    (new QVBoxLayout(objBox))->addWidget(ReMobj);

    dblV = new QComboBox(this);
    dblV->setObjectName(QStringLiteral("dblV"));
    Ndog = LimitedEdit(this, 15, "Ndog");
    fromDate = LimitedEdit(this, 10, "fromDate");
    toDate = LimitedEdit(this, 10, "toDate");
    mRent = new QDoubleSpinBox(this);
    mRent->setObjectName(QStringLiteral("mRent"));
    mRent->setDecimals(2);
    mRent->setRange(-1e9, 1e9);
    mRent->setSuffix(QStringLiteral(" лв"));
    edtReq_in = LimitedEdit(this, 20, "edtReq_in");
    edtReq_date = LimitedEdit(this, 10, "edtReq_date");
    auto* annexBox = new QGroupBox(QStringLiteral("Анекс в сила от"), this);
    Date_Aneks = new QDateEdit(annexBox);
    Date_Aneks->setObjectName(QStringLiteral("Date_Aneks"));
    Date_Aneks->setDisplayFormat(kDateFormat);
    Date_Aneks->setCalendarPopup(true);
    (new QHBoxLayout(annexBox))->addWidget(Date_Aneks);
    cbIsDds = new QCheckBox(QStringLiteral("Начислява се ДДС"), this);
    cbIsDds->setObjectName(QStringLiteral("cbIsDds"));
    cbIsOlix = new QCheckBox(QStringLiteral("Олихвява се [или неустойка]"), this);
    cbIsOlix->setObjectName(QStringLiteral("cbIsOlix"));
    cbIsRej = new QCheckBox(QStringLiteral("Разрешават  се допълнителни финансови отношения"), this);
    cbIsRej->setObjectName(QStringLiteral("cbIsRej"));

    auto* dates = new QHBoxLayout;
    dates->addWidget(fromDate);
    dates->addWidget(new QLabel(QStringLiteral("До дата"), this));
    dates->addWidget(toDate);
    dates->addStretch(1);
    auto* request = new QHBoxLayout;
    request->addWidget(edtReq_in);
    request->addWidget(new QLabel(QStringLiteral("От дата"), this));
    request->addWidget(edtReq_date);
    request->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид договор"), dblV);
    form->addRow(QStringLiteral("Договор N:"), Ndog);
    form->addRow(QStringLiteral("От дата"), dates);
    auto* rentRow = new QHBoxLayout;
    rentRow->addWidget(mRent);
    rentRow->addStretch(1);
    form->addRow(QStringLiteral("Месечeн наем"), rentRow);
    form->addRow(QStringLiteral("Вх.номер"), request);
    auto* flags = new QVBoxLayout;
    flags->addWidget(cbIsDds);
    flags->addWidget(cbIsOlix);
    flags->addWidget(cbIsRej);
    auto* terms = new QHBoxLayout;
    terms->addLayout(form, 1);
    terms->addWidget(annexBox, 0, Qt::AlignTop);

    auto* listBox = new QGroupBox(QStringLiteral("Анекси по договора"), this);
    DBGridEh1 = new grid::GridView(listBox);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setMultiSelect(false);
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
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    (new QVBoxLayout(listBox))->addWidget(DBGridEh1);

    FinBtn = button(this, QStringLiteral("Финансов план"), "FinBtn");
    PrnBtn = button(this, QStringLiteral("Печат"), "PrnBtn");
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setToolTip(QStringLiteral("Макет на документ"));
    BitBtn2 = button(this, QStringLiteral("Премахни анекс"), "BitBtn2");
    BitBtn4 = button(this, QStringLiteral("Калкулатори"), "BitBtn4");
    auto* tools = new QHBoxLayout;
    tools->addWidget(FinBtn);
    tools->addWidget(PrnBtn);
    tools->addWidget(BitBtn1);
    tools->addWidget(BitBtn2);
    tools->addWidget(BitBtn4);
    tools->addStretch(1);

    const OkExitRow ok = MakeOkExitRow(this);
    RecBtn = ok.btnOk;
    ExitBtn = ok.btnExit;
    RecBtn->setAutoDefault(false);
    RecBtn->setDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(custBox);
    layout->addWidget(objBox);
    layout->addLayout(terms);
    layout->addLayout(flags);
    layout->addWidget(listBox, 1);
    layout->addLayout(tools);
    layout->addLayout(ok.row);

    PopupMenu1 = new QMenu(this);
    QAction* simple = PopupMenu1->addAction(QStringLiteral("Обикновен калкулатор"));
    QAction* interest = PopupMenu1->addAction(QStringLiteral("Лихвен калкулатор"));
    QAction* growing = PopupMenu1->addAction(QStringLiteral("Лихвен калкулатор с нарастваща главница"));
    connect(simple, &QAction::triggered, this, [] { StartCalculator(); });
    connect(interest, &QAction::triggered, this, [] { modules::ShowInterestCalc(); });
    connect(growing, &QAction::triggered, this, [] { modules::ShowGrowingInterestCalc(); });

    connect(BitBtn4, &QPushButton::clicked, this, [this] { PopupMenu1->popup(QCursor::pos()); });
    connect(FinBtn, &QPushButton::clicked, this, [this] { ShowFinPlan(id_); });
    connect(PrnBtn, &QPushButton::clicked, this, [this] { PrintDogRent(id_, templateName_); });
    connect(BitBtn1, &QToolButton::clicked, this, &TfrmAneksDogRentF::ChooseTemplate);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmAneksDogRentF::RemoveAnnex);
    connect(RecBtn, &QPushButton::clicked, this, &TfrmAneksDogRentF::Save);
    InstallEnterAsTab(this);
}

bool TfrmAneksDogRentF::Fill() {
    if (!rules_.Load())
        return false;
    const Dogrent& d = rules_.Kept().row;
    ReCust->setPlainText(d.custId ? CustLineText(d.custId) : QString());
    ReMobj->setPlainText(d.objId ? ObjLineText(d.objId) : QString());
    FillComboFromQuery(dblV, Datam->trRead,
                       QStringLiteral("Select RCODE, RNAME from ViewVidNa where Rcode>0 Order by RCode;"), {},
                       QStringLiteral("RCODE"), QStringLiteral("RNAME"));
    Datam->trRead.commitIfActive();
    SelectComboCode(dblV, d.codeNaem);
    dblV->setEnabled(false);
    LoadAccRent(d.codeNaem);
    templateName_ = AccRent.ADEF.trimmed();
    cbIsOlix->setEnabled(AccRent.HASL == 1);
    cbIsDds->setEnabled(TDogRentEditRules::VatAllowed());
    cbIsDds->setChecked(d.isDds == 1 && cbIsDds->isEnabled());
    cbIsRej->setChecked(d.isRej == 1);
    cbIsOlix->setChecked(d.isOlix == 1 && cbIsOlix->isEnabled());
    Ndog->setText(d.nDog);
    fromDate->setText(d.dateOk.toString(kDateFormat));
    fromDate->setEnabled(false);
    toDate->setText(d.dateDo.toString(kDateFormat));
    mRent->setValue(d.rent);
    edtReq_in->clear();
    edtReq_date->clear();
    Date_Aneks->setDate(Datam->ServerDate());
    RefreshList();
    return true;
}

void TfrmAneksDogRentF::RefreshList() {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Aneksi where dogRent_id=:nId order by RID, ID;"));
    q.bind(QStringLiteral("nId"), id_).exec();
    DBGridEh1->rows().load(q);
    q.close();
    guard.commit();
}

void TfrmAneksDogRentF::Save() {
    TDogRentAnnexInput in;
    in.number = Ndog->text();
    in.dateTo = toDate->text();
    in.rent = mRent->value();
    in.annexDate = Date_Aneks->date();
    in.reqIn = edtReq_in->text();
    in.reqDate = edtReq_date->text();
    in.isDds = cbIsDds->isChecked();
    in.isOlix = cbIsOlix->isChecked();
    in.isRej = cbIsRej->isChecked();
    if (rules_.Save(in))
        RefreshList();
}

void TfrmAneksDogRentF::RemoveAnnex() {
    const int row = DBGridEh1->currentIndex().row();
    if (row < 0 || row >= DBGridEh1->rows().rowCount())
        return;
    if (rules_.Remove(DBGridEh1->rows().value(row, QStringLiteral("ID")).toInt()))
        RefreshList();
}

void TfrmAneksDogRentF::ChooseTemplate() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Макет на документ");
    r.filter = QStringLiteral("Макет на документ (*.rtf)");
    r.defaultSuffix = QStringLiteral("rtf");
    const QString chosen = ui::UiService::instance().openFileName(r);
    if (!chosen.isEmpty())
        templateName_ = chosen;
}
