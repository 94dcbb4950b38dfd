/*
 * Loads one LicReg fee row into a LicFeeEdit, lets the dialog change the due amount, its date, the
 * interest and the last interest date, and writes them back with derived balances. LoadLicFeeEdit
 * fills edit_ in the constructor. OkClick copies edit_, puts the edited fields over it, asks the
 * LicFeeEditQuestions texts one by one and calls SaveLicFeeEdit. The save rereads the row under a
 * lock and compares it with the loaded values, so edit_ is the reference shared by load and save.
 * A RuleError keeps the dialog open with its message; a completed save closes it with accept.
 */
#include "licences/frmadddutiesf.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

#include "foundation/base/messages.h"
#include "foundation/base/rulerror.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/fb/writeretry.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace lic {

namespace {

// A null column reads as 0 and every other value is rounded to two places, so loaded and reread
// amounts go through the same rounding before they are compared.
double money(const fb::Value& v) {
    return v.isNull() ? 0 : Round2(v.toDouble());
}

}  // namespace

LicFeeEdit LoadLicFeeEdit(fb::Database& db, int id) {
    LicFeeEdit e;
    e.id = id;
    e.year = sys::today().year();
    e.payableTo = sys::today();
    // With no id the defaults stand: this year, due today and every amount zero. SaveLicFeeEdit
    // then writes nothing.
    if (id <= 0)
        return e;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    tr.start();
    fb::Query q(tr, QStringLiteral("Select * from LicReg Where Id=:pId"));
    q.bind(QStringLiteral("pId"), id).exec();
    // A missing row also leaves the defaults but keeps the id, so a later save finds no row and is
    // refused with kChanged.
    if (!q.next())
        return e;
    e.year = q.value(QStringLiteral("NY")).toInt();
    e.toPay = money(q.value(QStringLiteral("SUMATOPAY")));
    const QDate payable = q.value(QStringLiteral("PAYABLETODATE")).toDate();
    e.payableTo = payable.isValid() ? payable : sys::today();
    e.lix = money(q.value(QStringLiteral("SUMALIX")));
    e.lastOlix = q.value(QStringLiteral("LASTOLIXDATE")).toDate();
    e.nk = money(q.value(QStringLiteral("NK")));
    e.ns = money(q.value(QStringLiteral("NS")));
    e.nlk = money(q.value(QStringLiteral("NLK")));
    e.nls = money(q.value(QStringLiteral("NLS")));
    // These as-read copies outlive the overwrite of toPay and lix in OkClick, and the save checks
    // the stored row against them.
    e.shownToPay = e.toPay;
    e.shownLix = e.lix;
    return e;
}

QStringList LicFeeEditQuestions(const LicFeeEdit& e) {
    QStringList q;
    // nk is tested against toPay rounded to two places. For example, nk 120.00 against a toPay of
    // 100.004 (rounded to 100.00) adds the first text. The toPay text always comes before the lix
    // text.
    if (e.nk > Round2(e.toPay))
        q << edittexts::kPaidAboveFee.arg(FormatSum(e.nk), FormatSum(Round2(e.toPay)));
    if (e.nlk > Round2(e.lix))
        q << edittexts::kPaidAboveLix.arg(FormatSum(e.nlk), FormatSum(Round2(e.lix)));
    return q;
}

void SaveLicFeeEdit(fb::Database& db, const LicFeeEdit& e) {
    // An edit with no row id is accepted without touching the database.
    if (e.id <= 0)
        return;
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::RunWriteTransaction(tr, [&](int) {
        fb::Query read(
            tr, QStringLiteral("select NK, NLK, SUMATOPAY, SUMALIX from LICREG where ID = :id with lock"));
        read.bind(QStringLiteral("id"), e.id).exec();
        // The questions were asked about the amounts shown: a fee paid or changed since is not
        // overwritten with balances computed from them.
        if (!read.next() || money(read.value(0)) != e.nk || money(read.value(1)) != e.nlk ||
            money(read.value(2)) != e.shownToPay || money(read.value(3)) != e.shownLix)
            throw RuleError(edittexts::kChanged);
        // The read cursor is closed before the update runs in the same transaction.
        read.close();
        // Rounded once, so the same values go to the columns and into both balances.
        const double toPay = Round2(e.toPay), lix = Round2(e.lix);
        fb::Query q(
            tr, QStringLiteral("Update LicReg set\nsumaToPay=:sumaToPay, payabletodate=:payable, "
                               "lastolixdate=:lastolix, sumalix=:sumalix, ns=:ns,\nnls=:nls\nwhere id=:pid"));
        q.bind(QStringLiteral("sumaToPay"), toPay)
            .bind(QStringLiteral("payable"), fb::Value::date(e.payableTo))
            .bind(QStringLiteral("lastolix"), fb::Value::date(e.lastOlix))
            .bind(QStringLiteral("sumalix"), lix)
            .bind(QStringLiteral("ns"), e.nk > toPay ? 0.0 : Round2(e.nk - toPay))
            .bind(QStringLiteral("nls"), e.nlk > lix ? 0.0 : Round2(e.nlk - lix))
            .bind(QStringLiteral("pid"), e.id)
            .exec();
    });
}

}  // namespace lic

namespace {

QLineEdit* Amount(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // Up to nine integer digits and an optional point or comma with up to two decimals. OkClick
    // turns a comma into a point before converting.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,9}([.,][0-9]{0,2})?")), e));
    e->setAlignment(Qt::AlignRight);
    WideEnoughFor(e, QStringLiteral("999999999.99"));
    return e;
}

QLineEdit* Balance(QWidget* parent, double v) {
    auto* e = new QLineEdit(FormatSum(v), parent);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignRight);
    SetReadOnlyLook(e);
    // The width leaves room for a minus sign, because SaveLicFeeEdit can store negative balances.
    WideEnoughFor(e, QStringLiteral("-999999999.99"));
    return e;
}

}  // namespace

TfrmAddDutiesF::TfrmAddDutiesF(int id, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Финансово задължение за документа"));
    // Loaded before the widgets are built, since every field below starts from edit_.
    edit_ = lic::LoadLicFeeEdit(Datam->db, id);

    edtYear = new QSpinBox(this);
    // QSpinBox clamps out-of-range values. A year of 0, from a null NY, therefore shows as 1899,
    // and OkClick then saves nothing.
    edtYear->setRange(1899, 2030);
    edtYear->setSuffix(QStringLiteral(" г."));
    edtYear->setReadOnly(true);
    edtYear->setValue(edit_.year);
    edtToPay = Amount(this);
    edtToPay->setObjectName(QStringLiteral("edtToPay"));
    edtToPay->setText(FormatSum(edit_.toPay));
    dtPayable = new QDateEdit(edit_.payableTo, this);
    TakeDatesTypedWhole(dtPayable);
    dtPayable->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dtPayable->setCalendarPopup(true);
    edtLix = Amount(this);
    edtLix->setObjectName(QStringLiteral("edtLix"));
    edtLix->setText(FormatSum(edit_.lix));
    edtLastOlix = new QLineEdit(this);
    // With this mask, text() drops the blank characters, so an empty field reads back as "..",
    // which OkClick takes as no date.
    edtLastOlix->setInputMask(QStringLiteral("99.99.9999;_"));
    WideEnoughFor(edtLastOlix, QStringLiteral("00.00.0000"));
    if (edit_.lastOlix.isValid())
        edtLastOlix->setText(edit_.lastOlix.toString(QStringLiteral("dd.MM.yyyy")));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Финансовото задължение по документа е за година"), edtYear);
    form->addRow(QStringLiteral("Размер на финансовото задължение за избраната година в лева"), edtToPay);
    form->addRow(QStringLiteral("Задължението е платимо до"), dtPayable);
    form->addRow(QStringLiteral("Начислени лихви по задължението"), edtLix);
    form->addRow(QStringLiteral("Последна дата на олихвено задължение"), edtLastOlix);

    auto* balances = new QGridLayout;
    balances->addWidget(new QLabel(QStringLiteral("Дължими"), this), 0, 1);
    balances->addWidget(new QLabel(QStringLiteral("Платени"), this), 0, 2);
    balances->addWidget(new QLabel(QStringLiteral("Остатък"), this), 0, 3);
    balances->addWidget(new QLabel(QStringLiteral("По документа"), this), 1, 0);
    balances->addWidget(new QLabel(QStringLiteral("Лихви"), this), 2, 0);
    // These show the values as read. Nothing here recomputes them while the user types.
    nd = Balance(this, edit_.shownToPay);
    nk = Balance(this, edit_.nk);
    ns = Balance(this, edit_.ns);
    nld = Balance(this, edit_.shownLix);
    nlk = Balance(this, edit_.nlk);
    nls = Balance(this, edit_.nls);
    balances->addWidget(nd, 1, 1);
    balances->addWidget(nk, 1, 2);
    balances->addWidget(ns, 1, 3);
    balances->addWidget(nld, 2, 1);
    balances->addWidget(nlk, 2, 2);
    balances->addWidget(nls, 2, 3);

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(balances);
    layout->addLayout(buttons.row);
    connect(btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
}

void TfrmAddDutiesF::OkClick() {
    // A year at the bottom of the spin box range ends the click silently, with nothing saved and
    // the dialog still open.
    if (edtYear->value() <= 1899)
        return;
    // Working on a copy leaves edit_ as loaded, so a retry after a refusal is compared against the
    // same values again.
    lic::LicFeeEdit e = edit_;
    e.toPay = TextToFloat(QString(edtToPay->text()).replace(u',', u'.'));
    e.lix = TextToFloat(QString(edtLix->text()).replace(u',', u'.'));
    e.payableTo = dtPayable->date();
    const QString last = edtLastOlix->text().trimmed();
    // Cleared first so that an empty field stores no date.
    e.lastOlix = QDate();
    if (last != QStringLiteral("..")) {
        e.lastOlix = QDate::fromString(last, QStringLiteral("dd.MM.yyyy"));
        if (!e.lastOlix.isValid()) {
            ShowWarning(lic::edittexts::kBadLastDate);
            return;
        }
    }
    // The first question answered no stops before any write; every question must be confirmed for
    // the save to run.
    for (const QString& q : lic::LicFeeEditQuestions(e))
        if (!ConfirmDlg(q))
            return;
    try {
        // Only RuleError is caught here; any other exception leaves OkClick.
        lic::SaveLicFeeEdit(Datam->db, e);
    } catch (const RuleError& refusal) {
        ShowWarning(refusal.message());
        return;
    }
    accept();
}

void TfrmAddDutiesF::keyPressEvent(QKeyEvent* event) {
    // Return and Enter run OkClick instead of the QDialog handling, so the same checks apply as
    // for the button. Other keys go on to QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OkClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowLicFeeEdit(int id) {
    // The dialog lives on the stack only for the length of this call.
    TfrmAddDutiesF f(id);
    ui::execDialog(f);
}
