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
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/inifile.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "persons/frmklif.h"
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

void StartCalculator() {
    const QString command = IniFile(Datam->iniPath)
                                .readString(QStringLiteral("SELVARO"), QStringLiteral("Calculator"),
                                            QStringLiteral("gnome-calculator"))
                                .trimmed();
    QStringList args = QProcess::splitCommand(command);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    if (program.isEmpty() || !QProcess::startDetached(program, args))
        ShowWarning(QStringLiteral("Не мога да стартирам калкулатора \"") + command +
                    QStringLiteral("\". Посочете го в настройките: [SELVARO] Calculator="));
}

namespace {

QLineEdit* digitsEdit(QWidget* parent, int maxLength, const char* name) {
    QLineEdit* e = LimitedEdit(parent, maxLength, name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), e));
    return e;
}

QPlainTextEdit* readOnlyText(QWidget* parent, const char* name) {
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

QToolButton* dotsButton(QWidget* parent, const char* name) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    return b;
}

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

}  // namespace

TfrmAddDogRentF::TfrmAddDogRentF(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAddDogRentF"));
    setWindowTitle(QStringLiteral("Сключване на договор за наем"));
    resize(760, 620);

    edEgn = digitsEdit(this, 10, "edEgn");
    btnPerson = dotsButton(this, "btnPerson");
    btnPerson->setToolTip(QStringLiteral("Регистър на лицата"));
    edBulstat = digitsEdit(this, 15, "edBulstat");
    mmCust = readOnlyText(this, "mmCust");
    btnObj = new QPushButton(QStringLiteral("Регистър обекти"), this);
    btnObj->setObjectName(QStringLiteral("btnObj"));
    mmObj = readOnlyText(this, "mmObj");
    cbVidNa = new QComboBox(this);
    cbVidNa->setObjectName(QStringLiteral("cbVidNa"));
    edNDog = LimitedEdit(this, 15, "edNDog");
    btnAutoNum = dotsButton(this, "btnAutoNum");
    edDateOk = LimitedEdit(this, 10, "edDateOk");
    edDateDo = LimitedEdit(this, 10, "edDateDo");
    edRent = new QDoubleSpinBox(this);
    edRent->setObjectName(QStringLiteral("edRent"));
    edRent->setDecimals(2);
    edRent->setRange(-1e9, 1e9);
    btnVal = dotsButton(this, "btnVal");
    btnVal->setToolTip(QStringLiteral("Допълнителни характеристики"));
    edReqIn = LimitedEdit(this, 20, "edReqIn");
    edReqDate = LimitedEdit(this, 10, "edReqDate");
    chDds = new QCheckBox(QStringLiteral("Начислява се ДДС"), this);
    chDds->setObjectName(QStringLiteral("chDds"));
    chOlix = new QCheckBox(QStringLiteral("Олихвява се [или неустойка]"), this);
    chOlix->setObjectName(QStringLiteral("chOlix"));
    chRej = new QCheckBox(QStringLiteral("Разрешават  се допълнителни финансови отношения"), this);
    chRej->setObjectName(QStringLiteral("chRej"));
    pnTrash = new QGroupBox(QStringLiteral("Такса смет"), this);
    pnTrash->setObjectName(QStringLiteral("pnTrash"));
    edTrash = new QDoubleSpinBox(pnTrash);
    edTrash->setObjectName(QStringLiteral("edTrash"));
    edTrash->setDecimals(2);
    edTrash->setRange(0, 1e9);
    auto* trashLayout = new QHBoxLayout(pnTrash);
    trashLayout->addWidget(edTrash);

    auto* personRow = new QHBoxLayout;
    personRow->addWidget(edEgn);
    personRow->addWidget(btnPerson);
    auto* numberRow = new QHBoxLayout;
    numberRow->addWidget(edNDog);
    numberRow->addWidget(btnAutoNum);
    auto* rentRow = new QHBoxLayout;
    rentRow->addWidget(edRent);
    rentRow->addWidget(btnVal);
    auto* dates = new QHBoxLayout;
    dates->addWidget(edDateOk);
    dates->addWidget(new QLabel(QStringLiteral("До дата"), this));
    dates->addWidget(edDateDo);
    auto* request = new QHBoxLayout;
    request->addWidget(edReqIn);
    request->addWidget(new QLabel(QStringLiteral("Вх.Дата"), this));
    request->addWidget(edReqDate);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Егн за физ.лица"), personRow);
    form->addRow(QStringLiteral("Булстат за стоп.субекти"), edBulstat);
    form->addRow(mmCust);
    form->addRow(btnObj);
    form->addRow(mmObj);
    form->addRow(QStringLiteral("Вид договор, разрешително или друг документ"), cbVidNa);
    form->addRow(QStringLiteral("Договор [док.] N:"), numberRow);
    form->addRow(QStringLiteral("От дата"), dates);
    form->addRow(QStringLiteral("Месечeн наем"), rentRow);
    form->addRow(QStringLiteral("Вх.номер"), request);

    auto* flags = new QVBoxLayout;
    flags->addWidget(chDds);
    flags->addWidget(chOlix);
    flags->addWidget(chRej);
    auto* flagsRow = new QHBoxLayout;
    flagsRow->addLayout(flags, 1);
    flagsRow->addWidget(pnTrash);

    btnCalc = new QPushButton(QStringLiteral("Калкулатори"), this);
    btnCalc->setObjectName(QStringLiteral("btnCalc"));
    btnMore = new QPushButton(QStringLiteral("Допълнителни данни"), this);
    btnMore->setObjectName(QStringLiteral("btnMore"));
    btnFinPlan = new QPushButton(QStringLiteral("Финансов план"), this);
    btnFinPlan->setObjectName(QStringLiteral("btnFinPlan"));
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnTemplate = dotsButton(this, "btnTemplate");
    btnTemplate->setToolTip(QStringLiteral("Друг макет на документ"));
    auto* tools = new QHBoxLayout;
    tools->addWidget(btnCalc);
    tools->addWidget(btnMore);
    tools->addWidget(btnFinPlan);
    tools->addWidget(btnPrint);
    tools->addWidget(btnTemplate);
    tools->addStretch(1);

    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    btnOk->setAutoDefault(false);
    btnOk->setDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(flagsRow);
    layout->addStretch(1);
    layout->addLayout(tools);
    layout->addLayout(ok.row);

    calcMenu = new QMenu(this);
    QAction* simple = calcMenu->addAction(QStringLiteral("Обикновен калкулатор"));
    QAction* interest = calcMenu->addAction(QStringLiteral("Лихвен калкулатор"));
    QAction* growing = calcMenu->addAction(QStringLiteral("Лихвен калкулатор с нарастваща главница"));
    connect(simple, &QAction::triggered, this, [] { StartCalculator(); });
    connect(interest, &QAction::triggered, this, [] { modules::ShowInterestCalc(); });
    connect(growing, &QAction::triggered, this, [] { modules::ShowGrowingInterestCalc(); });
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addActions(calcMenu->actions());

    connect(btnCalc, &QPushButton::clicked, this, [this] { calcMenu->popup(QCursor::pos()); });
    connect(cbVidNa, &QComboBox::currentIndexChanged, this, &TfrmAddDogRentF::KindChanged);
    connect(btnPerson, &QToolButton::clicked, this, &TfrmAddDogRentF::PickPersonClick);
    connect(btnObj, &QPushButton::clicked, this, &TfrmAddDogRentF::PickObject);
    connect(btnAutoNum, &QToolButton::clicked, this, &TfrmAddDogRentF::AutoNumber);
    connect(btnVal, &QToolButton::clicked, this, [this] { AskRentCurrency(val_, valRent_); });
    connect(btnMore, &QPushButton::clicked, this, [this] { AskMoreDocNums(docNum1_, docNum2_); });
    connect(btnFinPlan, &QPushButton::clicked, this, [this] { ShowFinPlan(contractId_); });
    connect(btnPrint, &QPushButton::clicked, this, &TfrmAddDogRentF::Print);
    connect(btnTemplate, &QToolButton::clicked, this, &TfrmAddDogRentF::ChooseTemplate);
    connect(btnOk, &QPushButton::clicked, this, &TfrmAddDogRentF::Save);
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
        const QSignalBlocker block(cbVidNa);
        FillComboFromQuery(
            cbVidNa, Datam->trRead,
            QStringLiteral("Select RCODE, RNAME from ViewVidNa where RCODE > 0 order by RCODE"), {},
            QStringLiteral("RCODE"), QStringLiteral("RNAME"));
        Datam->trRead.commitIfActive();
        cbVidNa->setCurrentIndex(-1);
    }
    mmCust->clear();
    mmObj->clear();
    edEgn->clear();
    edBulstat->clear();
    edNDog->clear();
    edRent->setValue(0);
    chDds->setChecked(false);
    chDds->setEnabled(InstitutionConfig.RIsDDS == 1);
    chOlix->setChecked(false);
    chOlix->setEnabled(false);
    chRej->setChecked(false);
    pnTrash->setVisible(false);
    btnFinPlan->setEnabled(false);
    btnPrint->setEnabled(false);
    edReqIn->clear();
    const QDate today = Datam->ServerDate();
    edDateOk->setText(today.toString(kDateFormat));
    edReqDate->setText(today.toString(kDateFormat));
    edDateDo->setText(today.addDays(30).toString(kDateFormat));
    edEgn->setFocus();
}

void TfrmAddDogRentF::KindChanged() {
    const int kind = ComboCodeOr(cbVidNa, 0);
    if (kind <= 0) {
        pnTrash->setVisible(false);
        templateName_.clear();
        chOlix->setEnabled(false);
        return;
    }
    LoadAccRent(kind);
    templateName_ = AccRent.NDEF.trimmed();
    chOlix->setEnabled(AccRent.HASL == 1);
    pnTrash->setVisible(AccRent.HASSTATICTRASH == 1);
}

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

void TfrmAddDogRentF::FindPerson() {
    mmCust->clear();
    const TDogRentPerson p = LookupDogRentPerson(Datam->trRead, edEgn->text(), edBulstat->text());
    custFound_ = p.found;
    custId_ = p.found ? p.custId : custId_;
    mmCust->setPlainText(p.text);
}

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
    const bool found = q.next() && !q.value(QStringLiteral("RID")).isNull();
    if (found)
        objBusy_ =
            q.value(QStringLiteral("RISBUSY")).isNull() ? 0 : q.value(QStringLiteral("RISBUSY")).toInt();
    q.close();
    guard.commit();
    if (!found) {
        objId_ = 0;
        return;
    }
    mmObj->setPlainText(ObjLineText(objId_));
}

void TfrmAddDogRentF::AutoNumber() {
    const int kind = ComboCodeOr(cbVidNa, 0);
    if (kind <= 0) {
        ShowWarning(QStringLiteral("Първо изберете вид на отношението и след това използвайте този бутон"));
        return;
    }
    QString number;
    Datam->NextVidNaAutoNumber(kind, number);
    edNDog->setText(number);
}

TDogRentInput TfrmAddDogRentF::Input() const {
    TDogRentInput in;
    in.egn = edEgn->text();
    in.bulstat = edBulstat->text();
    in.custId = custId_;
    in.custFound = custFound_;
    in.objId = objId_;
    in.objBusy = objBusy_;
    in.kind = ComboCodeOr(cbVidNa, 0);
    in.number = edNDog->text();
    in.dateFrom = edDateOk->text();
    in.dateTo = edDateDo->text();
    in.rent = edRent->value();
    in.reqIn = edReqIn->text();
    in.reqDate = edReqDate->text();
    in.isDds = chDds->isChecked();
    in.isOlix = chOlix->isChecked();
    in.isRej = chRej->isChecked();
    in.staticTrash = edTrash->value();
    in.val = val_;
    in.valRent = valRent_;
    in.docNum1 = docNum1_;
    in.docNum2 = docNum2_;
    return in;
}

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
    if (ConfirmYesNo(text))
        modules::ShowRentFirstSaldo(id);
    btnPrint->setEnabled(true);
    btnFinPlan->setEnabled(true);
}

void TfrmAddDogRentF::Print() {
    PrintDogRent(contractId_, templateName_);
}

void TfrmAddDogRentF::ChooseTemplate() {
    ui::FileRequest r;
    r.owner = this;
    r.title = QStringLiteral("Макет на документ");
    r.filter = QStringLiteral("Макет на документ (*.rtf)");
    r.defaultSuffix = QStringLiteral("rtf");
    const QString chosen = ui::UiService::instance().openFileName(r);
    if (!chosen.isEmpty())
        templateName_ = chosen;
}

void TfrmAddDogRentF::done(int result) {
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}
