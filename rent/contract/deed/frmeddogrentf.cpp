/*
 * Edits an existing rent contract. The constructor only builds widgets: tenant and object panes,
 * the shared TDogRentTerms fields (their widgets are mirrored into public members) and buttons
 * that open related windows. Fill must run before the window is shown: it loads the contract
 * through rules_, puts the row into the fields and keeps the currency and document numbers in
 * members that the side dialogs change in place. Save gathers the terms and those members into a
 * TDogRentEditInput for rules_.Save. Changing the object and checking the interest account also go
 * through rules_.
 */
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
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/register/frmmobj.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

// Fill runs before the window opens; when it returns false the function returns without any
// message of its own.
void ShowDogRentEdit(int contractId) {
    TfrmEdDogRentF f(contractId);
    if (!f.Fill())
        return;  // the contract is gone: nothing to show
    ui::execDialog(f);
}

TfrmEdDogRentF::TfrmEdDogRentF(int contractId, QWidget* parent)
    : QDialog(parent), id_(contractId), rules_(contractId) {
    setObjectName(QStringLiteral("frmEdDogRentF"));
    setWindowTitle(QStringLiteral("Редакция на договор"));
    resize(760, 600);

    auto* custBox = new QGroupBox(QStringLiteral("Наемател по договора"), this);
    ReCust = DogRentPane(custBox, "ReCust", 58);
    (new QVBoxLayout(custBox))->addWidget(ReCust);
    auto* objBox = new QGroupBox(QStringLiteral("Обект по договора"), this);
    ReMobj = DogRentPane(objBox, "ReMobj", 58);
    BitBtn3 = DogRentButton(objBox, QStringLiteral("Промяна на обект"), "BitBtn3");
    auto* objLayout = new QHBoxLayout(objBox);
    objLayout->addWidget(ReMobj, 1);
    objLayout->addWidget(BitBtn3, 0, Qt::AlignTop);

    // The strings are the object names given to the term widgets. The pointers are copied into the
    // members right after construction, so the members and terms_ refer to the same widgets.
    terms_ = std::make_unique<TDogRentTerms>(this, TDogRentTermsLook{.kind = "dblV",
                                                                     .number = "Ndog",
                                                                     .dateFrom = "fromDate",
                                                                     .dateTo = "toDate",
                                                                     .rent = "mRent",
                                                                     .rentButton = "SpeedButton1",
                                                                     .reqIn = "creq_in",
                                                                     .reqDate = "dReq_date",
                                                                     .dds = "cbIsDds",
                                                                     .olix = "cbIsOlix",
                                                                     .rej = "cbIsRej",
                                                                     .trashPanel = "pnlHasStaticTrash",
                                                                     .trash = "vStaticTrash"});
    dblV = terms_->kind;
    Ndog = terms_->number;
    fromDate = terms_->dateFrom;
    toDate = terms_->dateTo;
    mRent = terms_->rent;
    SpeedButton1 = terms_->rentButton;
    creq_in = terms_->reqIn;
    dReq_date = terms_->reqDate;
    cbIsDds = terms_->dds;
    cbIsOlix = terms_->olix;
    cbIsRej = terms_->rej;
    pnlHasStaticTrash = terms_->trashPanel;
    vStaticTrash = terms_->trash;

    auto* form = new QFormLayout;
    terms_->AddRows(form);
    auto* flagsRow = new QHBoxLayout;
    flagsRow->addLayout(terms_->FlagsColumn(), 1);
    flagsRow->addWidget(pnlHasStaticTrash);

    FinBtn = DogRentButton(this, QStringLiteral("Финансов план"), "FinBtn");
    BitBtn2 = DogRentButton(this, QStringLiteral("Начални салда по договора"), "BitBtn2");
    BitBtn5 = DogRentButton(this, QStringLiteral("Редакция на  нач. салда"), "BitBtn5");
    BitBtn4 = DogRentButton(this, QStringLiteral("Допълнителни данни"), "BitBtn4");
    BitBtn6 = DogRentButton(this, QStringLiteral("Провери лихвена сметка"), "BitBtn6");
    BitBtn7 = DogRentButton(this, QStringLiteral("Калкулатори"), "BitBtn7");
    PrnBtn = DogRentButton(this, QStringLiteral("Печат"), "PrnBtn");
    BitBtn1 = DogRentDots(this, "BitBtn1", QStringLiteral("Макет на документ"));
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

    const OkExitRow ok = DogRentOkRow(this);
    RecBtn = ok.btnOk;
    ExitBtn = ok.btnExit;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(custBox);
    layout->addWidget(objBox);
    layout->addLayout(form);
    layout->addLayout(flagsRow);
    layout->addStretch(1);
    layout->addLayout(tools1);
    layout->addLayout(tools2);
    layout->addLayout(ok.row);

    // The calculators menu is both the window's context menu and the popup of BitBtn7; the window
    // is activated before the popup opens at the cursor.
    PopupMenu1 = DogRentCalculators(this);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions(PopupMenu1->actions());

    connect(BitBtn7, &QPushButton::clicked, this, [this] {
        activateWindow();
        PopupMenu1->popup(QCursor::pos());
    });
    // AskRentCurrency changes val_ and valRent_ in place; the new values reach the contract only
    // when Save builds the input.
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { AskRentCurrency(val_, valRent_); });
    // The document numbers are likewise only kept here until Save.
    connect(BitBtn4, &QPushButton::clicked, this, [this] { AskMoreDocNums(docNum1_, docNum2_); });
    connect(FinBtn, &QPushButton::clicked, this, [this] { ShowFinPlan(id_); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { modules::ShowRentFirstSaldo(id_); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { modules::ShowRentFirstSaldoEdit(id_); });
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmEdDogRentF::ChangeObject);
    // The check uses the checkbox's current state, which may not yet be saved.
    connect(BitBtn6, &QPushButton::clicked, this,
            [this] { rules_.CheckInterestPartida(cbIsOlix->isChecked()); });
    connect(PrnBtn, &QPushButton::clicked, this, &TfrmEdDogRentF::Print);
    connect(BitBtn1, &QToolButton::clicked, this, [this] { ChooseDogRentTemplate(this, templateName_); });
    connect(RecBtn, &QPushButton::clicked, this, &TfrmEdDogRentF::Save);
    InstallEnterAsTab(this);
}

bool TfrmEdDogRentF::Fill() {
    // Any open work on the two shared transactions is committed before the contract is loaded.
    Datam->trRead.commitIfActive();
    Datam->Transaction.commitIfActive();
    if (!rules_.Load())
        return false;
    const Dogrent& d = rules_.Kept().row;
    ShowDogRentParties(d, ReCust, ReMobj);
    // The kind is shown and applied before the terms are filled in.
    terms_->ShowKind(d.codeNaem);
    terms_->ApplyKind(templateName_);
    terms_->ShowTerms(d);
    // The start date can be edited only when rules_ allows it for the loaded contract.
    fromDate->setEnabled(rules_.StartDateEditable());
    creq_in->setText(d.reqIn);
    dReq_date->setText(d.reqDate);
    vStaticTrash->setValue(d.staticTrash);
    val_ = d.val;
    valRent_ = d.valRent;
    docNum1_ = d.docNum1;
    docNum2_ = d.docNum2;
    return true;
}

// Does not touch the database: terms_ fills in the fields it owns, then the values kept from Fill
// or from the side dialogs are added.
TDogRentEditInput TfrmEdDogRentF::Input() const {
    TDogRentEditInput in;
    terms_->Read(in);
    in.val = val_;
    in.valRent = valRent_;
    in.docNum1 = docNum1_;
    in.docNum2 = docNum2_;
    return in;
}

void TfrmEdDogRentF::Save() {
    // The window stays open after Save, and the result is not checked here.
    rules_.Save(Input());
}

void TfrmEdDogRentF::ChangeObject() {
    const Dogrent& d = rules_.Kept().row;
    // A contract with object id 0 cannot change its object; the button does nothing.
    if (d.objId == 0)
        return;
    int objectId = d.objId;
    // The picked id comes back in objectId; whether the change is made is up to
    // rules_.ChangeObject.
    PickMobjFrom(objectId);
    if (rules_.ChangeObject(objectId))
        ReMobj->setPlainText(ObjLineText(rules_.Kept().row.objId));
}

void TfrmEdDogRentF::Print() {
    // The template is the one last chosen through BitBtn1, or the one Fill left in templateName_.
    PrintDogRent(id_, templateName_, true);
}
