/*
 * Keeps the central bank's rate per currency and date. The dialog lists the rates of the chosen
 * date through LoadRates. On each OK or Remove click it builds a TCurrencyRateRules over its own
 * read-committed transaction and the shared Datam->trWrite, and reloads the grid after every
 * successful add or remove. AddRate checks the input, looks for an existing row, fetches the
 * currency's Rate_For coefficient and inserts, all inside one guarded write transaction. A
 * duplicate entered elsewhere between the look-up and the insert is caught as a unique-key error.
 * The read transaction is committed whenever the dialog closes.
 */
#include "rent/register/currencyrates.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/longdate.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"

namespace {

// Used both when the look-up finds the currency and date already present and when the insert hits
// the unique key, so either path shows the same message.
const QString kDuplicate =
    QStringLiteral("Въвели сте вече официален курс на БНБ за тази валута за избраната дата");

}  // namespace

void TCurrencyRateRules::LoadRates(fb::Transaction& own, const QDate& date, grid::RowModel& rows) {
    // Any open work is committed before the transaction is started again, so each load runs in a
    // fresh transaction and shows rates committed meanwhile.
    own.commitIfActive();
    own.start();
    fb::Query q(own,
                QStringLiteral("Select * from CurrencyRate where Rate_Date=:Rate_Date order by CodeVal"));
    // Only the date is bound, so the rate of every currency for that day comes back, ordered by
    // currency code.
    q.bind(QStringLiteral("Rate_Date"), fb::Value::date(date));
    q.exec();
    rows.load(q);
}

bool TCurrencyRateRules::AddRate(const QString& codeVal, const QDate& date, double rate) {
    // Blanks are trimmed, so " EUR" and "EUR" check and store the same. The dialog passes an empty
    // string when no currency is chosen, and that is refused here as "no currency".
    const QString code = codeVal.trimmed();
    // The home code is refused in any letter case, even though the combo never offers it.
    if (code.isEmpty() || code.compare(kHomeCurrency, Qt::CaseInsensitive) == 0) {
        ShowWarning(QStringLiteral("Изберете валута"));
        return false;
    }
    if (!date.isValid()) {
        ShowWarning(QStringLiteral("Изберете дата"));
        return false;
    }
    // The spin box accepts values down to -1000000, so this check alone keeps 0 and negative rates
    // out.
    if (rate <= 0) {
        ShowWarning(QStringLiteral("Курсът на БНБ трябва да бъде по-голям от нула"));
        return false;
    }
    try {
        // The guard spans the look-up, the coefficient read and the insert. Each refusal inside
        // calls rollback explicitly before returning false.
        fb::TransactionGuard guard(write_);
        fb::Query found(write_, QStringLiteral("Select ID from CurrencyRate where codeVal=:CodeVal and "
                                               "Rate_date=:Rate_date"));
        found.bind(QStringLiteral("CodeVal"), code).bind(QStringLiteral("Rate_date"), fb::Value::date(date));
        found.exec();
        // Any row for this code and date counts as a duplicate. The query is closed before the
        // next query runs on the same transaction.
        const bool exists = found.next();
        found.close();
        if (exists) {
            guard.rollback();
            ShowWarning(kDuplicate);
            return false;
        }
        // Rate_For is copied from the currency's F_OR column. A code missing from Currency gets
        // the same warning as no currency chosen.
        fb::Query coef(write_, QStringLiteral("Select F_OR from Currency where CodeVal=:CodeVal"));
        coef.bind(QStringLiteral("CodeVal"), code);
        coef.exec();
        if (!coef.next()) {
            guard.rollback();
            ShowWarning(QStringLiteral("Изберете валута"));
            return false;
        }
        // Read while the row is current, before the query is closed.
        const fb::Value rateFor = coef.value(0);
        coef.close();
        fb::Query ins(write_,
                      QStringLiteral("Insert into CurrencyRate (CodeVal, Rate_Date, Rate_For, Rate) values "
                                     "(:CodeVal, :Rate_Date, :Rate_For, :Rate)"));
        ins.bind(QStringLiteral("CodeVal"), code)
            .bind(QStringLiteral("Rate_Date"), fb::Value::date(date))
            .bind(QStringLiteral("Rate_For"), rateFor)
            .bind(QStringLiteral("Rate"), rate);
        ins.exec();
        // Reached only if the insert did not throw. An fb::Error from any exec above goes to the
        // catch instead.
        guard.commit();
    } catch (const fb::Error& e) {
        // Only a unique-key violation becomes the duplicate warning; any other database error
        // propagates to the caller.
        if (!e.isUniqueViolation())
            throw;
        // Entered at another desk after the look-up above.
        ShowWarning(kDuplicate);
        return false;
    }
    return true;
}

bool TCurrencyRateRules::RemoveRate(int id, const QString& codeVal) {
    // If the user declines, false is returned without touching the database. The code is trimmed
    // only for the message text.
    if (!ConfirmYesNo(
            QStringLiteral("Пътвърдете премахването на валутен курс за %1 ").arg(codeVal.trimmed())))
        return false;
    fb::TransactionGuard guard(write_);
    // The row is chosen by id alone; the currency code plays no part in which row is deleted.
    // Database errors are not caught here.
    fb::Query q(write_, QStringLiteral("Delete from CurrencyRate where id=:Id"));
    q.bind(QStringLiteral("Id"), id);
    q.exec();
    guard.commit();
    return true;
}

void ShowCurrencyRates() {
    TfrmCurrencyF f;
    ui::execDialog(f);
}

TfrmCurrencyF::TfrmCurrencyF(QWidget* parent)
    : QDialog(parent), trRead_(Datam->db, fb::Isolation::ReadCommitted) {
    setWindowTitle(QStringLiteral("Валутни курсове за дата"));
    resize(560, 480);
    auto* info = new QLabel(
        QStringLiteral(
            "Валутни курсове към дадена дата се актуализират само в случай, че имате сключени договори за "
            "наем във валута.Валутни курсове към дата се въвеждат задължително преди реално месечно "
            "приключване на договорите за наем."),
        this);
    info->setWordWrap(true);
    cbCurrency = new QComboBox(this);
    cbCurrency->setObjectName(QStringLiteral("cbCurrency"));
    edRate = new QDoubleSpinBox(this);
    edRate->setObjectName(QStringLiteral("edRate"));
    // Four decimals match the ##0.0000 format of the RATE column in the grid.
    edRate->setDecimals(4);
    edRate->setRange(-1000000, 1000000);
    dtDate = new QDateEdit(this);
    TakeDatesTypedWhole(dtDate);
    dtDate->setObjectName(QStringLiteral("dtDate"));
    dtDate->setCalendarPopup(true);
    ShowDateLong(dtDate);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Валута:"), cbCurrency);
    form->addRow(QStringLiteral("Курс на БНБ"), edRate);
    form->addRow(QStringLiteral("За дата"), dtDate);

    auto* box = new QGroupBox(QStringLiteral("Въвъдени валути и валутни курсове за дата"), this);
    DBGridEh1 = new grid::GridView(box);
    DBGridEh1->setColumns(
        {{QStringLiteral("CODEVAL"), QStringLiteral("Валута"), {}, 70},
         {QStringLiteral("RATE_DATE"), QStringLiteral("За дата"), QStringLiteral("dd.MM.yyyy"), 90},
         {QStringLiteral("RATE"), QStringLiteral("Курс на БНБ"), QStringLiteral("##0.0000"), 110},
         {QStringLiteral("RATE_FOR"), QStringLiteral("Коеф."), {}, 60}});
    // ID is the key field; the Remove handler reads ID and CODEVAL from the current row.
    DBGridEh1->rows().setKeyField(QStringLiteral("ID"));
    // Single selection, so Remove acts on exactly the current row.
    DBGridEh1->setMultiSelect(false);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(DBGridEh1);

    btnOk = new QPushButton(QStringLiteral("Добре"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnDelete = new QPushButton(QStringLiteral("Премахни"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(btnDelete);
    row->addStretch(1);
    row->addWidget(btnOk);
    row->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addWidget(box, 1);
    layout->addLayout(row);

    // The home currency is never offered.
    FillComboFromQuery(
        cbCurrency, trRead_,
        QStringLiteral("Select CodeVal, trim(CodeVal) || '  ' || coalesce(Name, '') as RTEXT from "
                       "Currency where codeval<>:home order by CodeVal"),
        {{QStringLiteral("home"), kHomeCurrency}}, QStringLiteral("CODEVAL"), QStringLiteral("RTEXT"));
    // No currency is preselected, so OK without a choice gives a null code and the "choose a
    // currency" warning.
    cbCurrency->setCurrentIndex(-1);
    edRate->setValue(0);
    // setDate runs before dateChanged is connected below, so it does not trigger a load by itself.
    dtDate->setDate(Datam->ServerDate());

    // Every later date change reloads the grid for the new date.
    connect(dtDate, &QDateEdit::dateChanged, this, [this] { Refresh(); });
    connect(btnOk, &QPushButton::clicked, this, [this] {
        TCurrencyRateRules rules(trRead_, Datam->trWrite);
        const QVariant code = ComboCode(cbCurrency);
        // The grid is reloaded only on success. After a refusal or a duplicate it stays as it was,
        // and the fields keep what was typed.
        if (rules.AddRate(code.isNull() ? QString() : code.toString(), dtDate->date(), edRate->value()))
            Refresh();
    });
    connect(btnDelete, &QPushButton::clicked, this, [this] {
        // With no current row (-1) the click does nothing.
        const int row = DBGridEh1->currentRow();
        if (row < 0)
            return;
        TCurrencyRateRules rules(trRead_, Datam->trWrite);
        if (rules.RemoveRate(DBGridEh1->rows().value(row, QStringLiteral("ID")).toInt(),
                             DBGridEh1->rows().value(row, QStringLiteral("CODEVAL")).toString()))
            Refresh();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The initial load for the server date. It is called explicitly because the setDate above ran
    // before the dateChanged connection existed.
    Refresh();
}

void TfrmCurrencyF::Refresh() {
    TCurrencyRateRules::LoadRates(trRead_, dtDate->date(), DBGridEh1->rows());
}

void TfrmCurrencyF::done(int result) {
    // Runs on every close path (OK, Exit through reject, or closing the window), so the read
    // transaction never outlives the dialog.
    trRead_.commitIfActive();
    QDialog::done(result);
}
