#include "rent/contract/deed/frmeddogrentf.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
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
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentprint.h"
#include "rent/contract/deed/dogrentside.h"
#include "rent/contract/deed/frmadddogrentf.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/register/frmmobj.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

void ShowDogRentEdit(int contractId) {
    TfrmEdDogRentF f(contractId);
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
    t->setFixedHeight(58);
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

}  // namespace

TfrmEdDogRentF::TfrmEdDogRentF(int contractId, QWidget* parent)
    : QDialog(parent), id_(contractId), rules_(contractId) {
    setObjectName(QStringLiteral("frmEdDogRentF"));
    setWindowTitle(QStringLiteral("Редакция на договор"));
    resize(760, 600);

    auto* custBox = new QGroupBox(QStringLiteral("Наемател по договора"), this);
    ReCust = paneText(custBox, "ReCust");
    (new QVBoxLayout(custBox))->addWidget(ReCust);
    auto* objBox = new QGroupBox(QStringLiteral("Обект по договора"), this);
    ReMobj = paneText(objBox, "ReMobj");
    BitBtn3 = button(objBox, QStringLiteral("Промяна на обект"), "BitBtn3");
    auto* objLayout = new QHBoxLayout(objBox);
    objLayout->addWidget(ReMobj, 1);
    objLayout->addWidget(BitBtn3, 0, Qt::AlignTop);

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
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Допълнителни характеристики"));
    creq_in = LimitedEdit(this, 20, "creq_in");
    dReq_date = LimitedEdit(this, 10, "dReq_date");
    cbIsDds = new QCheckBox(QStringLiteral("Начислява се ДДС"), this);
    cbIsDds->setObjectName(QStringLiteral("cbIsDds"));
    cbIsOlix = new QCheckBox(QStringLiteral("Олихвява се [или неустойка]"), this);
    cbIsOlix->setObjectName(QStringLiteral("cbIsOlix"));
    cbIsRej = new QCheckBox(QStringLiteral("Разрешават  се допълнителни финансови отношения"), this);
    cbIsRej->setObjectName(QStringLiteral("cbIsRej"));
    pnlHasStaticTrash = new QGroupBox(QStringLiteral("Такса смет"), this);
    pnlHasStaticTrash->setObjectName(QStringLiteral("pnlHasStaticTrash"));
    vStaticTrash = new QDoubleSpinBox(pnlHasStaticTrash);
    vStaticTrash->setObjectName(QStringLiteral("vStaticTrash"));
    vStaticTrash->setDecimals(2);
    vStaticTrash->setRange(0, 1e9);
    (new QHBoxLayout(pnlHasStaticTrash))->addWidget(vStaticTrash);

    auto* dates = new QHBoxLayout;
    dates->addWidget(fromDate);
    dates->addWidget(new QLabel(QStringLiteral("До дата"), this));
    dates->addWidget(toDate);
    dates->addStretch(1);
    auto* rentRow = new QHBoxLayout;
    rentRow->addWidget(mRent);
    rentRow->addWidget(SpeedButton1);
    rentRow->addStretch(1);
    auto* request = new QHBoxLayout;
    request->addWidget(creq_in);
    request->addWidget(new QLabel(QStringLiteral("Вх.Дата"), this));
    request->addWidget(dReq_date);
    request->addStretch(1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Вид договор"), dblV);
    form->addRow(QStringLiteral("Договор N:"), Ndog);
    form->addRow(QStringLiteral("От дата"), dates);
    form->addRow(QStringLiteral("Месечeн наем"), rentRow);
    form->addRow(QStringLiteral("Вх.номер"), request);

    auto* flags = new QVBoxLayout;
    flags->addWidget(cbIsDds);
    flags->addWidget(cbIsOlix);
    flags->addWidget(cbIsRej);
    auto* flagsRow = new QHBoxLayout;
    flagsRow->addLayout(flags, 1);
    flagsRow->addWidget(pnlHasStaticTrash);

    FinBtn = button(this, QStringLiteral("Финансов план"), "FinBtn");
    BitBtn2 = button(this, QStringLiteral("Начални салда по договора"), "BitBtn2");
    BitBtn5 = button(this, QStringLiteral("Редакция на  нач. салда"), "BitBtn5");
    BitBtn4 = button(this, QStringLiteral("Допълнителни данни"), "BitBtn4");
    BitBtn6 = button(this, QStringLiteral("Провери лихвена сметка"), "BitBtn6");
    BitBtn7 = button(this, QStringLiteral("Калкулатори"), "BitBtn7");
    PrnBtn = button(this, QStringLiteral("Печат"), "PrnBtn");
    BitBtn1 = new QToolButton(this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setText(QStringLiteral("..."));
    BitBtn1->setToolTip(QStringLiteral("Макет на документ"));
    auto* tools1 = new QHBoxLayout;
    tools1->addWidget(FinBtn);
    tools1->addWidget(BitBtn2);
    tools1->addWidget(BitBtn5);
    tools1->addStretch(1);
    auto* tools2 = new QHBoxLayout;
    tools2->addWidget(BitBtn4);
    tools2->addWidget(BitBtn6);
    tools2->addWidget(BitBtn7);
    tools2->addWidget(PrnBtn);
    tools2->addWidget(BitBtn1);
    tools2->addStretch(1);

    const OkExitRow ok = MakeOkExitRow(this);
    RecBtn = ok.btnOk;
    ExitBtn = ok.btnExit;
    RecBtn->setAutoDefault(false);
    RecBtn->setDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(custBox);
    layout->addWidget(objBox);
    layout->addLayout(form);
    layout->addLayout(flagsRow);
    layout->addStretch(1);
    layout->addLayout(tools1);
    layout->addLayout(tools2);
    layout->addLayout(ok.row);

    PopupMenu1 = new QMenu(this);
    QAction* simple = PopupMenu1->addAction(QStringLiteral("Обикновен калкулатор"));
    QAction* interest = PopupMenu1->addAction(QStringLiteral("Лихвен калкулатор"));
    QAction* growing = PopupMenu1->addAction(QStringLiteral("Лихвен калкулатор с нарастваща главница"));
    connect(simple, &QAction::triggered, this, [] { StartCalculator(); });
    connect(interest, &QAction::triggered, this, [] { modules::ShowInterestCalc(); });
    connect(growing, &QAction::triggered, this, [] { modules::ShowGrowingInterestCalc(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions(PopupMenu1->actions());

    connect(BitBtn7, &QPushButton::clicked, this, [this] {
        activateWindow();
        PopupMenu1->popup(QCursor::pos());
    });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { AskRentCurrency(val_, valRent_); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { AskMoreDocNums(docNum1_, docNum2_); });
    connect(FinBtn, &QPushButton::clicked, this, [this] { ShowFinPlan(id_); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { modules::ShowRentFirstSaldo(id_); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { modules::ShowRentFirstSaldoEdit(id_); });
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmEdDogRentF::ChangeObject);
    connect(BitBtn6, &QPushButton::clicked, this,
            [this] { rules_.CheckInterestPartida(cbIsOlix->isChecked()); });
    connect(PrnBtn, &QPushButton::clicked, this, &TfrmEdDogRentF::Print);
    connect(BitBtn1, &QToolButton::clicked, this, &TfrmEdDogRentF::ChooseTemplate);
    connect(RecBtn, &QPushButton::clicked, this, &TfrmEdDogRentF::Save);
    InstallEnterAsTab(this);
}

bool TfrmEdDogRentF::Fill() {
    Datam->trRead.commitIfActive();
    Datam->Transaction.commitIfActive();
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
    KindChanged();
    cbIsDds->setEnabled(TDogRentEditRules::VatAllowed());
    cbIsDds->setChecked(d.isDds == 1 && cbIsDds->isEnabled());
    cbIsRej->setChecked(d.isRej == 1);
    cbIsOlix->setChecked(d.isOlix == 1 && cbIsOlix->isEnabled());
    Ndog->setText(d.nDog);
    fromDate->setText(d.dateOk.toString(kDateFormat));
    fromDate->setEnabled(rules_.StartDateEditable());
    toDate->setText(d.dateDo.toString(kDateFormat));
    mRent->setValue(d.rent);
    creq_in->setText(d.reqIn);
    dReq_date->setText(d.reqDate);
    vStaticTrash->setValue(d.staticTrash);
    val_ = d.val;
    valRent_ = d.valRent;
    docNum1_ = d.docNum1;
    docNum2_ = d.docNum2;
    return true;
}

void TfrmEdDogRentF::KindChanged() {
    const int kind = ComboCodeOr(dblV, 0);
    if (kind <= 0) {
        pnlHasStaticTrash->setVisible(false);
        templateName_.clear();
        cbIsOlix->setEnabled(false);
        return;
    }
    LoadAccRent(kind);
    pnlHasStaticTrash->setVisible(AccRent.HASSTATICTRASH == 1);
    templateName_ = AccRent.NDEF.trimmed();
    cbIsOlix->setEnabled(AccRent.HASL == 1);
}

TDogRentEditInput TfrmEdDogRentF::Input() const {
    TDogRentEditInput in;
    in.number = Ndog->text();
    in.dateFrom = fromDate->text();
    in.dateTo = toDate->text();
    in.rent = mRent->value();
    in.reqIn = creq_in->text();
    in.reqDate = dReq_date->text();
    in.isDds = cbIsDds->isChecked();
    in.isOlix = cbIsOlix->isChecked();
    in.isRej = cbIsRej->isChecked();
    in.val = val_;
    in.valRent = valRent_;
    in.docNum1 = docNum1_;
    in.docNum2 = docNum2_;
    in.staticTrash = vStaticTrash->value();
    return in;
}

void TfrmEdDogRentF::Save() {
    rules_.Save(Input());
}

void TfrmEdDogRentF::ChangeObject() {
    const Dogrent& d = rules_.Kept().row;
    if (d.objId == 0)
        return;
    int objectId = d.objId;
    PickMobjFrom(objectId);
    if (rules_.ChangeObject(objectId))
        ReMobj->setPlainText(ObjLineText(rules_.Kept().row.objId));
}

void TfrmEdDogRentF::Print() {
    PrintDogRent(id_, templateName_, true);
}

void TfrmEdDogRentF::ChooseTemplate() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Макет на документ");
    r.filter = QStringLiteral("Макет на документ (*.rtf)");
    r.defaultSuffix = QStringLiteral("rtf");
    const QString chosen = ui::UiService::instance().openFileName(r);
    if (!chosen.isEmpty())
        templateName_ = chosen;
}
