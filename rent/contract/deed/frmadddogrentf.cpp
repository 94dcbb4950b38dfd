/*
 * Runs the dialog that concludes a new rent contract. The constructor builds the form around the
 * shared terms body and wires the buttons, then Reset clears the state and sets the default dates.
 * Leaving the EGN or Bulstat box looks up the tenant, and the register pickers set custId_, objId_
 * and objBusy_. Save passes a snapshot from Input() to TDogRentRules::Conclude. Only after a
 * successful save is contractId_ set and the plan and print buttons enabled, because both need
 * that id. Closing the dialog commits the shared read transaction.
 */
#include "rent/contract/deed/frmadddogrentf.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/personwindows.h"
#include "platform/fb/query.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentprint.h"
#include "rent/contract/deed/dogrentside.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/register/frmmobj.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

void ShowNewDogRent() {
    TfrmAddDogRentF f;
    ui::execDialog(f);
}

namespace {

// The validator accepts only digits and spaces. It is parented to the edit, so it is deleted
// together with it.
QLineEdit* digitsEdit(QWidget* parent, int maxLength, const char* name) {
    QLineEdit* e = LimitedEdit(parent, maxLength, name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    return e;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

TfrmAddDogRentF::TfrmAddDogRentF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAddDogRentF"));
    setWindowTitle(QStringLiteral("Сключване на договор за наем"));
    resize(760, 620);

    edEgn = digitsEdit(this, 10, "edEgn");
    btnPerson = DogRentDots(this, "btnPerson", QStringLiteral("Регистър на лицата"));
    edBulstat = digitsEdit(this, 15, "edBulstat");
    mmCust = DogRentPane(this, "mmCust", 58);
    btnObj = new QPushButton(QStringLiteral("Регистър обекти"), this);
    btnObj->setObjectName(QStringLiteral("btnObj"));
    mmObj = DogRentPane(this, "mmObj", 58);
    TDogRentTermsLook look{.kind = "cbVidNa",
                           .number = "edNDog",
                           .numberButton = "btnAutoNum",
                           .dateFrom = "edDateOk",
                           .dateTo = "edDateDo",
                           .rent = "edRent",
                           .rentButton = "btnVal",
                           .reqIn = "edReqIn",
                           .reqDate = "edReqDate",
                           .dds = "chDds",
                           .olix = "chOlix",
                           .rej = "chRej",
                           .trashPanel = "pnTrash",
                           .trash = "edTrash"};
    look.kindCaption = QStringLiteral("Вид договор, разрешително или друг документ");
    look.numberCaption = QStringLiteral("Договор [док.] N:");
    look.rentSuffix.clear();
    look.stretchRows = false;
    // terms_ creates the shared term widgets, so the member pointers below are only aliases to its
    // widgets and must be taken after it exists.
    terms_ = std::make_unique<TDogRentTerms>(this, look);
    cbVidNa = terms_->kind;
    edNDog = terms_->number;
    btnAutoNum = terms_->numberButton;
    edDateOk = terms_->dateFrom;
    edDateDo = terms_->dateTo;
    edRent = terms_->rent;
    btnVal = terms_->rentButton;
    edReqIn = terms_->reqIn;
    edReqDate = terms_->reqDate;
    chDds = terms_->dds;
    chOlix = terms_->olix;
    chRej = terms_->rej;
    pnTrash = terms_->trashPanel;
    edTrash = terms_->trash;

    auto* personRow = new QHBoxLayout;
    personRow->addWidget(edEgn);
    personRow->addWidget(btnPerson);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Егн за физ.лица"), personRow);
    form->addRow(QStringLiteral("Булстат за стоп.субекти"), edBulstat);
    form->addRow(mmCust);
    form->addRow(btnObj);
    form->addRow(mmObj);
    terms_->AddRows(form);

    auto* flagsRow = new QHBoxLayout;
    flagsRow->addLayout(terms_->FlagsColumn(), 1);
    flagsRow->addWidget(pnTrash);

    btnCalc = new QPushButton(QStringLiteral("Калкулатори"), this);
    btnCalc->setObjectName(QStringLiteral("btnCalc"));
    btnMore = new QPushButton(QStringLiteral("Допълнителни данни"), this);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnFinPlan = new QPushButton(QStringLiteral("Финансов план"), this);
    btnFinPlan->setObjectName(QStringLiteral("btnFinPlan"));
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnTemplate = DogRentDots(this, "btnTemplate", QStringLiteral("Друг макет на документ"));
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnCalc);
    tools->addWidget(btnMore);
    tools->addWidget(btnFinPlan);
    tools->addWidget(btnPrint);
    tools->addWidget(btnTemplate);
    tools->addStretch(1);

    const OkExitRow ok = DogRentOkRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(flagsRow);
    layout->addStretch(1);
    layout->addLayout(tools);
    layout->addLayout(ok.row);

    calcMenu = DogRentCalculators(this);
    // The calculators are also offered on the dialog's context menu, next to the button.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions(calcMenu->actions());

    connect(btnCalc, &QPushButton::clicked, this, [this] { calcMenu->popup(QCursor::pos()); });
    // Each change of kind is handed to terms_ together with templateName_. Reset blocks this
    // signal while it refills the list.
    connect(cbVidNa, &QComboBox::currentIndexChanged, this, [this] { terms_->ApplyKind(templateName_); });
    connect(btnPerson, &QToolButton::clicked, this, &TfrmAddDogRentF::PickPersonClick);
    connect(btnObj, &QPushButton::clicked, this, &TfrmAddDogRentF::PickObject);
    connect(btnAutoNum, &QToolButton::clicked, this, &TfrmAddDogRentF::AutoNumber);
    connect(btnVal, &QToolButton::clicked, this, [this] { AskRentCurrency(val_, valRent_); });
    connect(btnMore, &QPushButton::clicked, this, [this] { AskMoreDocNums(docNum1_, docNum2_); });
    // contractId_ is 0 until a save, and the button stays disabled until then.
    connect(btnFinPlan, &QPushButton::clicked, this, [this] { ShowFinPlan(contractId_); });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmAddDogRentF::Print);
    connect(btnTemplate, &QToolButton::clicked, this, [this] { ChooseDogRentTemplate(this, templateName_); });
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddDogRentF::Save);
    // Both boxes are filtered so that leaving them triggers the person lookup in eventFilter.
    edEgn->installEventFilter(this);
    edBulstat->installEventFilter(this);
    InstallEnterAsTab(this);
    Reset();
}

void TfrmAddDogRentF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    edEgn->setFocus();
}

void TfrmAddDogRentF::Reset() {
    // Ends any read left open on the shared read transaction before the state is cleared.
    Datam->trRead.commitIfActive();
    val_.clear();
    valRent_ = 0;
    contractId_ = 0;
    custFound_ = false;
    custId_ = 0;
    objId_ = 0;
    objBusy_ = 0;
    templateName_.clear();
    docNum1_.clear();
    docNum2_.clear();
    {
        // Refilling the kinds and clearing the selection would otherwise fire currentIndexChanged
        // and apply a kind before the user picks one.
        const QSignalBlocker block(cbVidNa);
        terms_->FillKinds();
        cbVidNa->setCurrentIndex(-1);
    }
    mmCust->clear();
    mmObj->clear();
    edEgn->clear();
    edBulstat->clear();
    edNDog->clear();
    edRent->setValue(0);
    chDds->setChecked(false);
    // VAT can be ticked only when the institution's RIsDDS setting is 1.
    chDds->setEnabled(InstitutionConfig.RIsDDS == 1);
    chOlix->setChecked(false);
    chOlix->setEnabled(false);
    chRej->setChecked(false);
    pnTrash->setVisible(false);
    btnFinPlan->setEnabled(false);
    btnPrint->setEnabled(false);
    edReqIn->clear();
    // The defaults come from the server date, not the local clock. Example: a date of 01.03 gives
    // a start and request date of 01.03 and an end of 31.03 (30 days later).
    const QDate today = Datam->ServerDate();
    edDateOk->setText(today.toString(kDateFormat));
    edReqDate->setText(today.toString(kDateFormat));
    edDateDo->setText(today.addDays(30).toString(kDateFormat));
    edEgn->setFocus();
}

// Leaving EGN looks the person up whenever either box has text. Leaving Bulstat does so only while
// no person has been found, so a match already found through EGN is not repeated. The event is
// always passed on to QDialog.
bool TfrmAddDogRentF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut) {
        const bool anyText = !edEgn->text().trimmed().isEmpty() || !edBulstat->text().trimmed().isEmpty();
        if (watched == edEgn && anyText)
            FindPerson();
        else if (watched == edBulstat && !custFound_ && anyText)
            FindPerson();
    }
    return QDialog::eventFilter(watched, event);
}

// On a miss custFound_ becomes false but custId_ keeps its earlier value. The pane shows whatever
// text the lookup returns.
void TfrmAddDogRentF::FindPerson() {
    mmCust->clear();
    const TDogRentPerson p = LookupDogRentPerson(Datam->trRead, edEgn->text(), edBulstat->text());
    custFound_ = p.found;
    custId_ = p.found ? p.custId : custId_;
    mmCust->setPlainText(p.text);
}

// A cancelled pick (0) clears custFound_. The query then fills EGN and Bulstat from the chosen
// row's non-null values. It neither sets custFound_ to true nor fills mmCust; instead, focus
// returns to edEgn, and leaving that box runs FindPerson.
void TfrmAddDogRentF::PickPersonClick() {
    custId_ = PickPerson();
    if (custId_ == 0)
        custFound_ = false;
    fb::Transaction& tr = Datam->trRead;
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:id)"));
    q.bind(QStringLiteral("id"), custId_).exec();
    if (q.next()) {
        if (!q.value(QStringLiteral("REGN")).isNull())
            edEgn->setText(q.value(QStringLiteral("REGN")).toString().trimmed());
        if (!q.value(QStringLiteral("RBULSTAT")).isNull())
            edBulstat->setText(q.value(QStringLiteral("RBULSTAT")).toString().trimmed());
    }
    q.close();
    guard.commit();
    edEgn->setFocus();
}

// busyness and the pane are reset before the pick, so a cancelled pick (0) leaves no object shown.
void TfrmAddDogRentF::PickObject() {
    objId_ = PickMobj();
    objBusy_ = 0;
    mmObj->clear();
    if (objId_ == 0)
        return;
    fb::Transaction& tr = Datam->trRead;
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Obj_By_Id(:id)"));
    q.bind(QStringLiteral("id"), objId_).exec();
    // A row only counts as found when it exists and its RID is not null. A null RISBUSY is read as
    // 0.
    const bool found = q.next() && !q.value(QStringLiteral("RID")).isNull();
    if (found)
        objBusy_ =
            q.value(QStringLiteral("RISBUSY")).isNull() ? 0 : q.value(QStringLiteral("RISBUSY")).toInt();
    q.close();
    // The guard is committed before either return, so a missing object does not leave the read
    // transaction open.
    guard.commit();
    if (!found) {
        // An object that cannot be read is treated as not chosen.
        objId_ = 0;
        return;
    }
    mmObj->setPlainText(ObjLineText(objId_));
}

void TfrmAddDogRentF::AutoNumber() {
    // ComboCodeOr gives 0 when no kind is chosen, and the check refuses that case.
    const int kind = ComboCodeOr(cbVidNa, 0);
    if (kind <= 0) {
        ShowWarning(QStringLiteral("Първо изберете вид на отношението и след това използвайте този бутон"));
        return;
    }
    QString number;
    // The next number is written into number by reference and then shown in the box.
    Datam->NextVidNaAutoNumber(kind, number);
    edNDog->setText(number);
}

// Collects everything the rules need into one value: the tenant and object state kept by the
// dialog, the terms read by terms_, the currency and the extra document numbers.
TDogRentInput TfrmAddDogRentF::Input() const {
    TDogRentInput in;
    in.egn = edEgn->text();
    in.bulstat = edBulstat->text();
    in.custId = custId_;
    in.custFound = custFound_;
    in.objId = objId_;
    in.objBusy = objBusy_;
    in.kind = ComboCodeOr(cbVidNa, 0);
    terms_->Read(in);
    in.val = val_;
    in.valRent = valRent_;
    in.docNum1 = docNum1_;
    in.docNum2 = docNum2_;
    return in;
}

// An id of 0 or less means the rules refused the contract; the dialog then stays as it was. On
// success the new id is kept for the plan, print and opening-balance windows.
void TfrmAddDogRentF::Save() {
    TDogRentRules rules(Datam->trWrite);
    const int id = rules.Conclude(Input());
    if (id <= 0)
        return;
    contractId_ = id;
    const QString text = QStringLiteral(
        "Договорът за наем е записан! Задължително направете финансов план на договора!\n"
        "Без финансов план договорът за информационната система е невалиден\n"
        "Можете да разпечатате текста на договора според избрания от Вас макет но този вид "
        "договори\n\n"
        "Желаете ли да заредите начални салда по счетоводните сметки отчитащи сключения договор\n"
        "(Предплатени суми по договора, дължими суми по договора, дължими лихви и т.н.) Можете да "
        "ги въведете в последствие чрез функция \"Редакция на договор\"");
    // A yes opens the entry of opening balances for the new contract before the buttons are
    // enabled.
    if (ConfirmYesNo(text))
        modules::ShowRentFirstSaldo(id);
    btnPrint->setEnabled(true);
    btnFinPlan->setEnabled(true);
}

void TfrmAddDogRentF::Print() {
    PrintDogRent(contractId_, templateName_);
}

// The read transaction is committed on every way the dialog closes, whether by OK, Exit or Escape.
void TfrmAddDogRentF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
