/*
 * Holds the data calls and dialogs for three pieces of rent-contract side data: the insurance
 * policy row in InsRent, the contract's currency with its rent in that currency, and two
 * additional document numbers. Only insurance is loaded and saved here. OpenInsRent runs
 * Ins_InsRent on trWrite and commits, then reads the row on trRead, and SaveInsRent updates that
 * row on trWrite. The currency and document dialogs only edit values passed in by reference; the
 * currency dialog reads just the list of currencies, through Datam->Transaction.
 */
#include "rent/contract/deed/dogrentside.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/ui/uiservice.h"
#include "rent/register/currencyrates.h"
#include "rent/register/rentbase.h"

// ---------------------------------------------------------------- insurance

TInsRent OpenInsRent(int contractId, const QDate& today) {
    {
        // The procedure runs and commits in its own transaction before the read starts, so the
        // select below can see a row it has just created.
        fb::TransactionGuard guard(Datam->trWrite);
        fb::Query ins(Datam->trWrite, QStringLiteral("Execute Procedure Ins_InsRent(:nId);"));
        ins.bind(QStringLiteral("nId"), contractId).exec();
        guard.commit();
    }
    TInsRent r;
    // These are the defaults for a missing row or null columns: today's date, a sum of 0 and empty
    // texts.
    r.insToDate = today;
    fb::Transaction& tr = Datam->trRead;
    // Ends any read transaction still running, so the guard below starts from no leftover read.
    tr.commitIfActive();
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from InsRent where dogRent_id=:DogRent_id;"));
    q.bind(QStringLiteral("DogRent_id"), contractId).exec();
    if (q.next()) {
        r.insNum = q.value(QStringLiteral("INSNUM")).toString();
        // A null sum is turned into 0 explicitly, while the texts are taken untrimmed, exactly as
        // stored.
        r.insSuma =
            q.value(QStringLiteral("INSSUMA")).isNull() ? 0 : q.value(QStringLiteral("INSSUMA")).toDouble();
        if (!q.value(QStringLiteral("INSTODATE")).isNull())
            r.insToDate = q.value(QStringLiteral("INSTODATE")).toDate();
        r.insInst = q.value(QStringLiteral("INSINST")).toString();
    }
    q.close();
    guard.commit();
    return r;
}

// Only updates and never inserts, so the row must already exist from OpenInsRent. With no row the
// update changes nothing and still commits.
void SaveInsRent(int contractId, const TInsRent& data) {
    fb::TransactionGuard guard(Datam->trWrite);
    fb::Query q(Datam->trWrite,
                QStringLiteral("Update InsRent set INSNUM=:INSNUM, INSSUMA=:INSSUMA, INSTODATE=:INSTODATE, "
                               "INSINST=:INSINST where DOGRENT_ID=:id"));
    q.bind(QStringLiteral("INSNUM"), data.insNum)
        .bind(QStringLiteral("INSSUMA"), Round2(data.insSuma))
        .bind(QStringLiteral("INSTODATE"), fb::Value::date(data.insToDate))
        .bind(QStringLiteral("INSINST"), data.insInst)
        .bind(QStringLiteral("id"), contractId)
        .exec();
    guard.commit();
}

void ShowDogRentInsurance(int contractId, int objectId, const QString& caption) {
    // Modal: this call blocks until the window closes. The result is not needed, because the
    // dialog saves on its own.
    TfrmInsRentF f(contractId, objectId, caption);
    ui::execDialog(f);
}

TfrmInsRentF::TfrmInsRentF(int contractId, int objectId, const QString& caption, QWidget* parent)
    : QDialog(parent), contractId_(contractId) {
    setWindowTitle(QStringLiteral("Данни за застраховка по договор"));
    resize(560, 330);
    lbDogovor = new QLabel(caption, this);
    lbObject = new QLabel(ObjLineText(objectId), this);
    lbObject->setWordWrap(true);
    edInsNum = LimitedEdit(this, 15, "edInsNum");
    edSuma = new QDoubleSpinBox(this);
    edSuma->setObjectName(QStringLiteral("edSuma"));
    // Shows three decimals, while the save keeps two.
    edSuma->setDecimals(3);
    edSuma->setRange(-1e9, 1e9);
    dtToDate = new QDateEdit(this);
    TakeDatesTypedWhole(dtToDate);
    dtToDate->setObjectName(QStringLiteral("dtToDate"));
    dtToDate->setCalendarPopup(true);
    dtToDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edInsInst = LimitedEdit(this, 60, "edInsInst");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Договор:"), lbDogovor);
    form->addRow(QStringLiteral("Обект за застраховане "), lbObject);
    form->addRow(QStringLiteral("Застрахователна полица N:/дата"), edInsNum);
    form->addRow(QStringLiteral("Застрахователна сума в лева"), edSuma);
    form->addRow(QStringLiteral("Валидност на застрахователната полица до:"), dtToDate);
    form->addRow(QStringLiteral("Застрахователно дружество - издател"), edInsInst);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(ok.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmInsRentF::Save);

    // The read transaction is ended here and again inside OpenInsRent. The date defaults to the
    // server's date, not the local clock.
    Datam->trRead.commitIfActive();
    const TInsRent r = OpenInsRent(contractId, Datam->ServerDate());
    edInsNum->setText(r.insNum);
    edSuma->setValue(r.insSuma);
    dtToDate->setDate(r.insToDate);
    edInsInst->setText(r.insInst);
}

// Builds the record from the four edits, writes it, and only then closes the dialog as accepted.
void TfrmInsRentF::Save() {
    TInsRent r;
    r.insNum = edInsNum->text();
    r.insSuma = edSuma->value();
    r.insToDate = dtToDate->date();
    r.insInst = edInsInst->text();
    SaveInsRent(contractId_, r);
    accept();
}

// ---------------------------------------------------------------- currency

void AskRentCurrency(QString& code, double& amount) {
    // Cancelling does not keep the caller's values: code becomes the home currency and amount
    // becomes 0.
    TfrmRentValF f(code, amount);
    if (ui::execDialog(f) == QDialog::Accepted) {
        code = f.code();
        amount = f.amount();
    } else {
        code = kHomeCurrency;
        amount = 0;
    }
}

TfrmRentValF::TfrmRentValF(const QString& code, double amount, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Валутност"));
    resize(480, 240);
    auto* note = new QLabel(
        QStringLiteral(
            "За договор във валута посочете валутата и месечния размер на наема в нея. Преди реално "
            "месечно приключване левовата равностойност във финансовите планове на договора трябва да "
            "се преизчисли."),
        this);
    note->setWordWrap(true);
    cbVal = new QComboBox(this);
    cbVal->setObjectName(QStringLiteral("cbVal"));
    edAmount = new QDoubleSpinBox(this);
    edAmount->setObjectName(QStringLiteral("edAmount"));
    edAmount->setDecimals(2);
    edAmount->setRange(-1e9, 1e9);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Валута"), cbVal);
    form->addRow(QStringLiteral("Месечен наем във валутата"), edAmount);
    const OkExitRow ok = MakeOkExitRow(this);
    btnOk = ok.btnOk;
    btnExit = ok.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(ok.row);
    connect(btnOk, &QPushButton::clicked, this, &TfrmRentValF::Accept);

    // Lists every currency except BGL, ordered by code. Each item shows "name (code)" and carries
    // the trimmed code as its data, which findData and code() rely on.
    fb::Transaction& tr = Datam->Transaction;
    {
        fb::TransactionGuard guard(tr);
        fb::Query q(tr, QStringLiteral("Select * from Currency where codeVal<>'BGL' order by codeVal"));
        q.exec();
        while (q.next()) {
            const QString c = q.value(QStringLiteral("CODEVAL")).toString().trimmed();
            cbVal->addItem(q.value(QStringLiteral("NAME")).toString().trimmed() + QStringLiteral(" (") + c +
                               QStringLiteral(")"),
                           c);
        }
        q.close();
        guard.commit();
    }
    // Starts with nothing selected. A home-currency or blank code leaves it that way with the
    // amount at 0, so Accept will demand a choice.
    cbVal->setCurrentIndex(-1);
    if (code.trimmed() != kHomeCurrency && !code.trimmed().isEmpty()) {
        // A code missing from the list makes findData return -1, which also leaves nothing
        // selected.
        cbVal->setCurrentIndex(cbVal->findData(code.trimmed()));
        edAmount->setValue(amount);
    }
}

QString TfrmRentValF::code() const {
    // Returns empty text while nothing is selected.
    return cbVal->currentIndex() < 0 ? QString() : cbVal->currentData().toString();
}

double TfrmRentValF::amount() const {
    return edAmount->value();
}

// The dialog closes only with a chosen currency and a non-zero amount. Each failed check warns and
// keeps the dialog open.
void TfrmRentValF::Accept() {
    if (code().isEmpty()) {
        ShowWarning(QStringLiteral("Избери вида валута"));
        return;
    }
    if (amount() == 0) {
        ShowWarning(QStringLiteral("Въведи месечния размер на наема в избраната валута"));
        return;
    }
    accept();
}

// ---------------------------------------------------------------- additional documents

void AskMoreDocNums(QString& first, QString& second) {
    // The line edits are public, so the texts are read from them directly. On cancel both
    // arguments stay as they came in.
    TfrmMoreDocNumF f(first, second);
    if (ui::execDialog(f) == QDialog::Accepted) {
        first = f.edDoc1->text();
        second = f.edDoc2->text();
    }
}

TfrmMoreDocNumF::TfrmMoreDocNumF(const QString& first, const QString& second, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Допълнителни данни за документи по договора"));
    resize(520, 200);
    auto* note = new QLabel(
        QStringLiteral("Можете да отразите до два документа имащи отношение към договора или разрешителното"),
        this);
    note->setWordWrap(true);
    auto* form = new QFormLayout;
    // 30 is the length limit handed to AddLimitedEdit for each box.
    edDoc1 =
        AddLimitedEdit(form, QStringLiteral("Протокол, заповед или друг документ 1"), this, 30, "edDoc1");
    edDoc2 =
        AddLimitedEdit(form, QStringLiteral("Протокол, заповед или друг документ 2"), this, 30, "edDoc2");
    edDoc1->setText(first);
    edDoc2->setText(second);
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    // Save is the default button, so Enter accepts the dialog; Exit rejects it.
    btnSave->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnSave);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(row);
    connect(btnSave, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}
