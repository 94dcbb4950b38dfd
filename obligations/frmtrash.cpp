/*
 * Holds two dialogs for the trash fee and their entry routines. The settings dialog fills the
 * account list, then sets the stored yes/no choice. ChoiceChanged then either clears and locks the
 * dependent fields or reloads them from the store. Save writes the settings and closes only on
 * success, and done commits the read transaction however the dialog ends. The recalculation dialog
 * explains the yearly run. Its Run checks the day and asks for confirmation, then shows a progress
 * gauge while the run executes. The gauge is hidden before any message appears.
 */
#include "obligations/frmtrash.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/trashfee.h"
#include "platform/fb/error.h"
#include "platform/ui/uiservice.h"

namespace {

// Accounts of character 0 or 2 without partidas.
const QString kAccounts = QStringLiteral("Select * from Ans Where ((Har=0)or(har=2)) and partid=-1;");

// Word wrap lets the long texts fit the width that FitHeightToWidth then sizes the height for.
QLabel* wrappedLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}

}  // namespace

// ---------------------------------------------------------------- routines

void ShowTrashSettings() {
    // Built without a parent, unlike the obligations' windows, which pass the active window.
    TfrmTrashAutoF f;
    ui::execDialog(f);
}

void ShowTrashRecalculation() {
    TfrmTrashCalculateF f;
    ui::execDialog(f);
}

// ---------------------------------------------------------------- settings

TfrmTrashAutoF::TfrmTrashAutoF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Настройка за такса смет"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);

    lbNote = wrappedLabel(
        QStringLiteral(
            "Тази настройка има отношение само в случай, че желаете начисляването на \"Такса смет\" да "
            "става автоматично при плащания по договори за наем, без да е необходимо да създавате "
            "отделни счетоводни партиди по всеки договор за наем."),
        this);
    QFont bold = lbNote->font();
    bold.setBold(true);
    lbNote->setFont(bold);
    layout->addWidget(lbNote);

    auto* grid = new QGridLayout;
    int row = 0;
    cbCharged = new QComboBox(this);
    cbCharged->setObjectName(QStringLiteral("cbCharged"));
    // Index 0 is "НЕ" and 1 is "ДА", the same numbering hasTrashAuto is stored in.
    cbCharged->addItems({QStringLiteral("НЕ"), QStringLiteral("ДА")});
    grid->addWidget(wrappedLabel(QStringLiteral("Желая \"Такса смет\" да се начислява автоматично:"), this),
                    row, 0);
    grid->addWidget(cbCharged, row++, 1, Qt::AlignLeft);

    edPromil = new QDoubleSpinBox(this);
    edPromil->setObjectName(QStringLiteral("edPromil"));
    // Per mille from 0 to 1000 with two decimals, typed only.
    edPromil->setRange(0, 1000);
    edPromil->setDecimals(2);
    edPromil->setButtonSymbols(QAbstractSpinBox::NoButtons);
    edPromil->setAlignment(Qt::AlignRight);
    auto* promilRow = new QHBoxLayout;
    promilRow->addWidget(edPromil);
    promilRow->addWidget(new QLabel(QStringLiteral("Промила"), this));
    promilRow->addStretch();
    grid->addWidget(wrappedLabel(QStringLiteral("Автоматично \"Такса  смет\" се начислява върху "
                                                "дължимата/Платена сума по договорни отношения в размер на:"),
                                 this),
                    row, 0);
    grid->addLayout(promilRow, row++, 1);

    cbAccount = new QComboBox(this);
    cbAccount->setObjectName(QStringLiteral("cbAccount"));
    cbAccount->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grid->addWidget(
        wrappedLabel(
            QStringLiteral("Платени суми за \"Такса смет\" Автоматично се отчитат по счетоводна сметка:"),
            this),
        row, 0);
    grid->addWidget(cbAccount, row++, 1);

    cbDds = new QComboBox(this);
    cbDds->setObjectName(QStringLiteral("cbDds"));
    // Index 1 means taxable deals, which is how hasTrashDds == 1 is read back.
    cbDds->addItems({QStringLiteral("Освободени сделки"), QStringLiteral("Облагаеми сделки")});
    grid->addWidget(wrappedLabel(QStringLiteral("Сделки с \"Такса смет\" са:"), this), row, 0);
    grid->addWidget(cbDds, row++, 1, Qt::AlignLeft);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, [this] { Save(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // Filled before the choice is set, because ChoiceChanged(1) selects the stored account code in
    // this list.
    FillComboFromQuery(cbAccount, Datam->trRead, kAccounts, {}, QStringLiteral("CODE"),
                       QStringLiteral("NAME"));
    const TrashAutoSettings stored = ReadTrashSettings(Datam->trRead);
    // Any stored value other than 0 or 1 leaves no choice (-1). ChoiceChanged then changes
    // nothing, and Save refuses until one is picked; e.g. 2 gives -1.
    cbCharged->setCurrentIndex(stored.hasTrashAuto == 0 || stored.hasTrashAuto == 1 ? stored.hasTrashAuto
                                                                                    : -1);
    // Called by hand: the index was set before the handler was connected, so no signal reached it.
    ChoiceChanged(cbCharged->currentIndex());
    connect(cbCharged, &QComboBox::currentIndexChanged, this, [this](int index) { ChoiceChanged(index); });

    resize(720, 320);
    FitHeightToWidth(this);
}

void TfrmTrashAutoF::ChoiceChanged(int index) {
    // Index -1 matches neither branch and leaves the fields as they are.
    if (index == 0) {
        edPromil->setValue(0);
        edPromil->setEnabled(false);
        cbAccount->setCurrentIndex(-1);
        cbAccount->setEnabled(false);
        cbDds->setCurrentIndex(-1);
        cbDds->setEnabled(false);
    } else if (index == 1) {
        // The values as stored now: another desk may have saved them since the window opened.
        const TrashAutoSettings stored = ReadTrashSettings(Datam->trRead);
        edPromil->setValue(stored.promil);
        edPromil->setEnabled(true);
        // Any stored value other than 1 shows exempt deals.
        cbDds->setCurrentIndex(stored.hasTrashDds == 1 ? 1 : 0);
        cbDds->setEnabled(true);
        // An unset code (below 1) or one missing from the account list leaves no account selected.
        if (stored.codeAnsTrashAcc < 1 || !SelectComboCode(cbAccount, stored.codeAnsTrashAcc))
            cbAccount->setCurrentIndex(-1);
        cbAccount->setEnabled(true);
    }
}

void TfrmTrashAutoF::Save() {
    const int choice = cbCharged->currentIndex();
    // With no choice made, Save does nothing and the dialog stays open.
    if (choice < 0)
        return;
    // After "НЕ" the fields hold their cleared values: 0 per mille, account 0 and no deal type, so
    // the last argument is false.
    const TrashAutoSettings s = TrashSettingsOfChoice(choice == 1, edPromil->value(),
                                                      ComboCodeOr(cbAccount, 0), cbDds->currentIndex() == 1);
    try {
        SaveTrashSettings(Datam->trWrite, s);
    } catch (const fb::Error& e) {
        ShowError(e.message());
        return;
    }
    accept();
}

void TfrmTrashAutoF::done(int result) {
    // Every close (save, exit or Escape) ends the read transaction used by the list and the stored
    // settings.
    Datam->trRead.commitIfActive();
    QDialog::done(result);
}

// ---------------------------------------------------------------- recalculation

TfrmTrashCalculateF::TfrmTrashCalculateF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Автоматична обработка на предварителни плащания на такса смет"));
    auto* layout = new QVBoxLayout(this);
    SetPanelMargins(layout);
    auto* important = new QLabel(QStringLiteral("ВАЖНО!!!"), this);
    QFont big = important->font();
    big.setBold(true);
    // Four points above the label's own size.
    big.setPointSize(big.pointSize() + 4);
    important->setFont(big);
    important->setStyleSheet(QStringLiteral("color: red"));
    important->setAlignment(Qt::AlignCenter);
    layout->addWidget(important);
    layout->addWidget(wrappedLabel(
        QStringLiteral(
            "Тази процедура се изпълнява само в случаите, когато чрез програмата обслужвате регистър на "
            "лицата "
            "дължащи такса смет(битови отпадъци) въз основа на данъчна оценка на имота.Процедурата се "
            "изпълнява "
            "само веднъж през годината на 31.03 за всяка календарна година.При изпълнението и програмата "
            "преизчислява и зарежда вноски с определена отстъпка(обикновено 5%) за лица предплатили от "
            "1.февруари до 31 март цялата годишна такса."),
        this));
    layout->addWidget(wrappedLabel(
        QStringLiteral(
            "За останалите лица, които не са заплатили таксата до 31.03 програмата разпределя "
            "годишната такса на 4-ри вноски в следните срокове: от 1 февруари до 31 март,до 30 юни,до "
            "30 септември,до 30 ноември"),
        this));
    layout->addStretch();

    auto* buttons = new QHBoxLayout;
    btnRun = new QPushButton(QStringLiteral("Изпълни преизчисленията на такса смет"), this);
    btnRun->setObjectName(QStringLiteral("btnRun"));
    btnRun->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    buttons->addStretch();
    buttons->addWidget(btnRun);
    buttons->addWidget(btnExit);
    layout->addLayout(buttons);
    connect(btnRun, &QPushButton::clicked, this, [this] { Run(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    resize(640, 260);
    FitHeightToWidth(this);
}

void TfrmTrashCalculateF::Run() {
    // The workstation's day, as the office keeps its calendar there.
    const QString refusal = TrashRecalculationRefusal(workstationDay());
    // A non-empty text is a refusal; it stops the run before any confirmation is asked.
    if (!refusal.isEmpty()) {
        ShowWarning(refusal);
        return;
    }
    if (!ConfirmDlg(kTrashConfirm))
        return;
    std::unique_ptr<TFGauge> own;
    // Reuses the program's gauge when one exists; otherwise a gauge of its own lives until Run
    // returns.
    TFGauge* gauge = FGauge;
    if (!gauge) {
        own = std::make_unique<TFGauge>(this);
        gauge = own.get();
    }
    // One step, already full: the bar shows that work is under way, not how far it has gone.
    gauge->Bar->setRange(0, 1);
    gauge->Bar->setValue(1);
    gauge->Step = 1;
    gauge->show();
    // Painted now, because the run below blocks the event loop.
    gauge->repaint();
    {
        // Closed whatever ends the run, before any message is shown.
        struct Hide {
            TFGauge* g;
            ~Hide() { g->hide(); }
        } hide{gauge};
        try {
            RunTrashCalculation(Datam->trWrite);
        } catch (const fb::Error& e) {
            // Hidden by hand, because the guard's destructor runs only after ShowError has
            // returned.
            gauge->hide();
            ShowError(e.message());
            return;
        }
    }
    // The block has ended, so the gauge is already hidden; a gauge of this function's own is
    // destroyed after this message.
    ShowInfo(kTrashRecalculated);
}
