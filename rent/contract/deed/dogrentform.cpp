/*
 * Builds the widgets of a rent contract's terms, and the helper widgets that the contract forms
 * share, then fills them and wires them up. TDogRentTerms creates every field in its constructor
 * from a TDogRentTermsLook, whose object names it reuses. AddRows and FlagsColumn then place those
 * fields in a layout. FillKinds, ShowKind and ApplyKind drive the kind box from the database and
 * from the AccRent record of the chosen kind. ShowTerms loads a kept Dogrent into the fields.
 * Fields the look leaves null (the number button, the rent button, the waste-fee panel) stay null,
 * and AddRows, ApplyKind and Read each check for them.
 */
#include "rent/contract/deed/dogrentform.h"

#include <QAction>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/inifile.h"
#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/shell/modules.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrent.h"
#include "rent/contract/deed/dogrentedit.h"
#include "rent/register/rentacc.h"
#include "rent/register/rentbase.h"

namespace {

// Day and month take two digits each and the year takes four, ten characters in all, which matches
// the length limit of 10 given to the date fields below.
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The object name comes from the look, so each form keeps the widget names it already used.
QCheckBox* flag(QWidget* parent, const QString& caption, const char* name) {
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

}  // namespace

// Every widget is parented to owner, except the fee spin box, which goes into its group box, so Qt
// deletes them all with the form. Number allows 15 characters and the request number 20.
TDogRentTerms::TDogRentTerms(QWidget* owner, const TDogRentTermsLook& look) : owner_(owner), look_(look) {
    kind = new QComboBox(owner);
    kind->setObjectName(QString::fromLatin1(look.kind));
    number = LimitedEdit(owner, 15, look.number);
    if (look.numberButton)
        numberButton = DogRentDots(owner, look.numberButton);
    dateFrom = LimitedEdit(owner, 10, look.dateFrom);
    dateTo = LimitedEdit(owner, 10, look.dateTo);
    rent = new QDoubleSpinBox(owner);
    rent->setObjectName(QString::fromLatin1(look.rent));
    rent->setDecimals(2);
    // The rent may be negative; the waste fee below starts at 0, so it cannot be.
    rent->setRange(-1e9, 1e9);
    rent->setSuffix(look.rentSuffix);
    if (look.rentButton) {
        rentButton = DogRentDots(owner, look.rentButton, QStringLiteral("Допълнителни характеристики"));
    }
    reqIn = LimitedEdit(owner, 20, look.reqIn);
    reqDate = LimitedEdit(owner, 10, look.reqDate);
    dds = flag(owner, QStringLiteral("Начислява се ДДС"), look.dds);
    olix = flag(owner, QStringLiteral("Олихвява се [или неустойка]"), look.olix);
    rej = flag(owner, QStringLiteral("Разрешават  се допълнителни финансови отношения"), look.rej);
    if (look.trashPanel) {
        trashPanel = new QGroupBox(QStringLiteral("Такса смет"), owner);
        trashPanel->setObjectName(QString::fromLatin1(look.trashPanel));
        trash = new QDoubleSpinBox(trashPanel);
        trash->setObjectName(QString::fromLatin1(look.trash));
        trash->setDecimals(2);
        trash->setRange(0, 1e9);
        (new QHBoxLayout(trashPanel))->addWidget(trash);
    }
}

void TDogRentTerms::AddRows(QFormLayout* form) const {
    // A field with the widgets that follow it on its row, and the row's end.
    const auto row = [this](std::initializer_list<QWidget*> widgets) {
        // Null widgets are skipped, so a look without the "..." button leaves no gap in the row.
        auto* r = new QHBoxLayout;
        for (QWidget* w : widgets)
            if (w)
                r->addWidget(w);
        // The trailing stretch takes the spare width, so each field keeps its own size instead of
        // filling the row.
        if (look_.stretchRows)
            r->addStretch(1);
        return r;
    };
    form->addRow(look_.kindCaption, kind);
    // Without a number button the field is added directly rather than through row(), so that row
    // gets no trailing stretch.
    if (numberButton)
        form->addRow(look_.numberCaption, row({number, numberButton}));
    else
        form->addRow(look_.numberCaption, number);
    // The labels are created here on each call, parented to the owner.
    form->addRow(QStringLiteral("От дата"),
                 row({dateFrom, new QLabel(QStringLiteral("До дата"), owner_), dateTo}));
    form->addRow(QStringLiteral("Месечeн наем"), row({rent, rentButton}));
    form->addRow(QStringLiteral("Вх.номер"), row({reqIn, new QLabel(look_.reqDateCaption, owner_), reqDate}));
}

QVBoxLayout* TDogRentTerms::FlagsColumn() const {
    auto* flags = new QVBoxLayout;
    flags->addWidget(dds);
    flags->addWidget(olix);
    flags->addWidget(rej);
    return flags;
}

// Only codes above 0 are listed, in code order, with RCODE as the item code and RNAME as its text.
// The read transaction is then committed so that it does not stay open.
void TDogRentTerms::FillKinds() const {
    FillComboFromQuery(kind, Datam->trRead,
                       QStringLiteral("Select RCODE, RNAME from ViewVidNa where Rcode>0 Order by RCode;"), {},
                       QStringLiteral("RCODE"), QStringLiteral("RNAME"));
    Datam->trRead.commitIfActive();
}

// The list is refilled first so the stored code can be selected, then the box is disabled so a
// kept contract's kind cannot change.
void TDogRentTerms::ShowKind(int code) const {
    FillKinds();
    SelectComboCode(kind, code);
    kind->setEnabled(false);
}

// No choice, or a code of 0 or below (ComboCodeOr falls back to 0), hides the fee panel, clears
// the template and disables the interest flag. Otherwise AccRent is loaded for the code: the
// template is its trimmed NDEF, interest is allowed only when HASL is 1, and the fee panel is
// shown only when HASSTATICTRASH is 1.
void TDogRentTerms::ApplyKind(QString& templateName) const {
    const int code = ComboCodeOr(kind, 0);
    if (code <= 0) {
        if (trashPanel)
            trashPanel->setVisible(false);
        templateName.clear();
        olix->setEnabled(false);
        return;
    }
    LoadAccRent(code);
    templateName = AccRent.NDEF.trimmed();
    olix->setEnabled(AccRent.HASL == 1);
    if (trashPanel)
        trashPanel->setVisible(AccRent.HASSTATICTRASH == 1);
}

// The VAT and interest flags are ticked only when stored as 1 and their box is enabled. Interest
// depends on the enabled state that ApplyKind set, so ApplyKind must run first. A flag shown
// unticked is read back as false. The request fields and the waste fee are not filled here.
void TDogRentTerms::ShowTerms(const Dogrent& d) const {
    dds->setEnabled(TDogRentEditRules::VatAllowed());
    dds->setChecked(d.isDds == 1 && dds->isEnabled());
    rej->setChecked(d.isRej == 1);
    olix->setChecked(d.isOlix == 1 && olix->isEnabled());
    number->setText(d.nDog);
    dateFrom->setText(d.dateOk.toString(kDateFormat));
    dateTo->setText(d.dateDo.toString(kDateFormat));
    rent->setValue(d.rent);
}

QToolButton* DogRentDots(QWidget* parent, const char* name, const QString& toolTip) {
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QStringLiteral("..."));
    // An empty tool tip leaves the button with none.
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

QPushButton* DogRentButton(QWidget* parent, const QString& caption, const char* name) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without autoDefault, Enter in a field of the form does not press this button.
    b->setAutoDefault(false);
    return b;
}

OkExitRow DogRentOkRow(QDialog* form) {
    const OkExitRow ok = MakeOkExitRow(form);
    // Both flags are cleared, so no button of the dialog catches Enter.
    ok.btnOk->setAutoDefault(false);
    ok.btnOk->setDefault(false);
    return ok;
}

QPlainTextEdit* DogRentPane(QWidget* parent, const char* name, int height) {
    auto* t = new QPlainTextEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    SetReadOnlyLook(t);
    // Fixed height, and Tab moves focus instead of inserting a tab character.
    t->setFixedHeight(height);
    t->setTabChangesFocus(true);
    // The editors' font applies only when Datam exists and a font with a non-empty name is set.
    // Its size is applied only when positive; otherwise the font keeps its default size.
    if (Datam && Datam->settings.editorsFont && !Datam->settings.editorsFont->name.isEmpty()) {
        QFont font(Datam->settings.editorsFont->name);
        if (Datam->settings.editorsFont->size > 0)
            font.setPointSize(Datam->settings.editorsFont->size);
        t->setFont(font);
    }
    return t;
}

void ShowDogRentParties(const Dogrent& d, QPlainTextEdit* tenant, QPlainTextEdit* object) {
    // An id of 0 leaves the pane empty instead of looking up a line.
    tenant->setPlainText(d.custId ? CustLineText(d.custId) : QString());
    object->setPlainText(d.objId ? ObjLineText(d.objId) : QString());
}

void StartCalculator() {
    // The setting defaults to gnome-calculator when the key is absent.
    const QString command = IniFile(Datam->iniPath)
                                .readString(QStringLiteral("SELVARO"), QStringLiteral("Calculator"),
                                            QStringLiteral("gnome-calculator"))
                                .trimmed();
    // splitCommand honours quotes: "kcalc --x" gives the program "kcalc" and the argument list
    // ["--x"].
    QStringList args = QProcess::splitCommand(command);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    // An empty command or a failed start shows the warning with the command as read. startDetached
    // lets the calculator outlive the form.
    if (program.isEmpty() || !QProcess::startDetached(program, args))
        ShowWarning(QStringLiteral("Не мога да стартирам калкулатора \"") + command +
                    QStringLiteral("\". Посочете го в настройките: [SELVARO] Calculator="));
}

QMenu* DogRentCalculators(QWidget* owner) {
    auto* menu = new QMenu(owner);
    QAction* simple = menu->addAction(QStringLiteral("Обикновен калкулатор"));
    QAction* interest = menu->addAction(QStringLiteral("Лихвен калкулатор"));
    QAction* growing = menu->addAction(QStringLiteral("Лихвен калкулатор с нарастваща главница"));
    // The owner is the connection context, so the actions stop calling once the owner is deleted.
    QObject::connect(simple, &QAction::triggered, owner, [] { StartCalculator(); });
    QObject::connect(interest, &QAction::triggered, owner, [] { modules::ShowInterestCalc(); });
    QObject::connect(growing, &QAction::triggered, owner, [] { modules::ShowGrowingInterestCalc(); });
    return menu;
}

void ChooseDogRentTemplate(QWidget* owner, QString& templateName) {
    ui::FileRequest r;
    r.owner = owner;
    r.title = QStringLiteral("Макет на документ");
    r.filter = QStringLiteral("Макет на документ (*.rtf)");
    r.defaultSuffix = QStringLiteral("rtf");
    const QString chosen = ui::UiService::instance().openFileName(r);
    // A cancelled dialog returns an empty name, and the previous template is kept.
    if (!chosen.isEmpty())
        templateName = chosen;
}
