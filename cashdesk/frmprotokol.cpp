/*
 * Shows the annulment protocol for a pair of invoice rows, the reversed one and the one that
 * replaced it. The constructor lays out read-only fields for both documents and the sums of the
 * old one, then load fills them from one short read transaction. SaveClick passes the pair, the
 * chosen date and the typed reason to IssueAnnulProtocol, shows the number it returns and only
 * then enables printing. PrintClick hands the same pair to the replaceable printProtocol member.
 */
#include "cashdesk/frmprotokol.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cashdesk/annulprotocol.h"
#include "cashdesk/qproto.h"
#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// A positive maxLength goes through LimitedEdit, as for the protocol number's 10 characters. A
// maxLength of 0 or less gives a plain edit with no limit.
QLineEdit* ReadOnly(QWidget* parent, int maxLength = 0) {
    auto* e = maxLength > 0 ? LimitedEdit(parent, maxLength) : new QLineEdit(parent);
    e->setReadOnly(true);
    SetReadOnlyLook(e);
    return e;
}

// A null database value gives an empty text with no unit, so a missing sum leaves its field blank
// rather than showing a zero. Any other value is formatted with the pattern "##0.00" and the unit
// is appended.
QString Amount(const fb::Value& v, const QString& unit) {
    return v.isNull() ? QString() : report::formatNumber(v.toDouble(), QStringLiteral("##0.00")) + unit;
}

}  // namespace

// The dialog lives on the stack, so it is destroyed as soon as execDialog returns; nothing of it
// outlives the call.
void ShowAnnulProtocol(int oldRowId, int newRowId) {
    TfrmProtokolF f(oldRowId, newRowId);
    ui::execDialog(f);
}

TfrmProtokolF::TfrmProtokolF(int oldRowId, int newRowId, QWidget* parent)
    : QDialog(parent), oldRowId_(oldRowId), newRowId_(newRowId) {
    setObjectName(QStringLiteral("TfrmProtokolF"));
    setWindowTitle(QStringLiteral("Протокол за анулиране"));
    auto* top = new QVBoxLayout(this);

    auto* docs = new QGridLayout;
    edOldNum = ReadOnly(this);
    edOldDate = ReadOnly(this);
    edNewNum = ReadOnly(this);
    edNewDate = ReadOnly(this);
    docs->addWidget(new QLabel(QStringLiteral("Стар Док.N:"), this), 0, 0);
    docs->addWidget(edOldNum, 0, 1);
    docs->addWidget(new QLabel(QStringLiteral("Стар Док. дата"), this), 0, 2);
    docs->addWidget(edOldDate, 0, 3);
    docs->addWidget(new QLabel(QStringLiteral("Нов Док.N:"), this), 1, 0);
    docs->addWidget(edNewNum, 1, 1);
    docs->addWidget(new QLabel(QStringLiteral("Нов Док.дата"), this), 1, 2);
    docs->addWidget(edNewDate, 1, 3);
    top->addLayout(docs);

    auto* gbSums = new QGroupBox(this);
    auto* sums = new QFormLayout(gbSums);
    edItems = ReadOnly(gbSums);
    edBase = ReadOnly(gbSums);
    edRate = ReadOnly(gbSums);
    edVat = ReadOnly(gbSums);
    edTotal = ReadOnly(gbSums);
    sums->addRow(QStringLiteral("Сума"), edItems);
    sums->addRow(QStringLiteral("Дан.основа"), edBase);
    sums->addRow(QStringLiteral("ДДС %"), edRate);
    sums->addRow(QStringLiteral("Начислен ДДС"), edVat);
    sums->addRow(QStringLiteral("Всичко за плащане"), edTotal);
    for (QLineEdit* e : {edItems, edBase, edRate, edVat, edTotal}) e->setAlignment(Qt::AlignRight);
    top->addWidget(gbSums);

    auto* form = new QFormLayout;
    edOsn = AddLimitedEdit(form, QStringLiteral("Основание за анулиране"), this, 80);
    edDate = new QDateEdit(sys::today(), this);
    TakeDatesTypedWhole(edDate);
    edDate->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    edDate->setCalendarPopup(true);
    form->addRow(QStringLiteral("От дата"), edDate);
    edNumber = ReadOnly(this, 10);
    form->addRow(QStringLiteral("Протокол N:"), edNumber);
    top->addLayout(form);

    auto* buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("Запис"), this);
    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    // Printing stays off until SaveClick has written a protocol in this showing, so "Печат" never
    // prints a pair that has no protocol yet.
    btnPrint->setEnabled(false);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrint);
    buttons->addStretch(1);
    buttons->addWidget(btnExit);
    top->addLayout(buttons);
    SetPanelMargins(top);
    connect(btnSave, &QPushButton::clicked, this, &TfrmProtokolF::SaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmProtokolF::PrintClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(560, 370);

    // load has to come after every field exists, because it fills them. The reason gets focus
    // because it is the field the user is expected to type next.
    load();
    edOsn->setFocus();
}

void TfrmProtokolF::load() {
    // Both rows are read through one prepared query by binding a new id. A row that is not found
    // leaves its fields empty instead of raising an error.
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    fb::Query q(tr, QStringLiteral("Select * from Invoices where id=:id;"));
    q.bind(QStringLiteral("id"), oldRowId_).exec();
    if (q.next()) {
        edOldNum->setText(q.value(QStringLiteral("INVNUM")).toString());
        edOldDate->setText(report::formatDate(q.value(QStringLiteral("INVDATE")).toVariant()));
        edItems->setText(Amount(q.value(QStringLiteral("AMOUNT_ITEMS")), QStringLiteral(" лв.")));
        edBase->setText(Amount(q.value(QStringLiteral("AMOUNT_DDS_BASE")), QStringLiteral(" лв.")));
        edRate->setText(Amount(q.value(QStringLiteral("DDSRATE")), QStringLiteral(" %")));
        edVat->setText(Amount(q.value(QStringLiteral("AMOUNT_DDS")), QStringLiteral(" лв.")));
        edTotal->setText(Amount(q.value(QStringLiteral("AMOUNT_TOTAL")), QStringLiteral(" лв.")));
    }
    // The first result is closed before the rebind so that the same statement can run again for
    // the new row.
    q.close();
    q.bind(QStringLiteral("id"), newRowId_).exec();
    if (q.next()) {
        edNewNum->setText(q.value(QStringLiteral("INVNUM")).toString());
        edNewDate->setText(report::formatDate(q.value(QStringLiteral("INVDATE")).toVariant()));
    }
    q.close();
    guard.commit();
}

// A RuleError is a refusal: its message is shown, and the protocol number and the print button
// stay as they were.
void TfrmProtokolF::SaveClick() {
    // A failure of the database passes on to the program's error box; the write is rolled back.
    TProtocolWritten written;
    try {
        written = IssueAnnulProtocol(oldRowId_, newRowId_, edDate->date(), edOsn->text());
    } catch (const RuleError& e) {
        ShowWarning(e.message());
        return;
    }
    edNumber->setText(written.number);
    btnPrint->setEnabled(true);
}

// This goes through the printProtocol member rather than calling PrintProtocol directly, so a test
// can swap in its own printer.
void TfrmProtokolF::PrintClick() {
    printProtocol(oldRowId_, newRowId_);
}
