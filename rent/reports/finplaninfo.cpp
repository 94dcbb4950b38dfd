/*
 * Reads one rent contract's Dogrent row and its dept plan row inside a caller-supplied transaction
 * and turns them into display text in a TFinPlanInfo, which the dialog then shows. The free
 * helpers format single values and know nothing of widgets, and ReadFinPlanInfo composes them. The
 * dialog builds all its widgets in the constructor and then calls Reload. Reload runs a short read
 * on the member transaction, commits it, and refills the widgets. Printing builds its text from
 * the contract id through FinPlanLines rather than from the widgets.
 */
#include "rent/reports/finplaninfo.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/data/datam.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/fb/query.h"
#include "platform/report/format.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/deed/dogrentsheet.h"
#include "rent/register/rentbase.h"

namespace rentmail {

namespace {

// The months in calendar order, index 0 being January. PlanLines pairs index m with the plan's
// M01..M12 value at the same index, so this order must match those columns. The list is built once
// on first use.
const QStringList& MonthNames() {
    static const QStringList names{
        QStringLiteral("Януари"),   QStringLiteral("Февруари"), QStringLiteral("Март"),
        QStringLiteral("Април"),    QStringLiteral("Май"),      QStringLiteral("Юни"),
        QStringLiteral("Юли"),      QStringLiteral("Август"),   QStringLiteral("Септември"),
        QStringLiteral("Октомври"), QStringLiteral("Ноември"),  QStringLiteral("Декември")};
    return names;
}

// Turns a database null into a null QVariant explicitly, so PlanStatus, PlanAmount and formatDate
// can test isNull without depending on what toVariant returns for a null value.
QVariant Var(const fb::Value& v) {
    return v.isNull() ? QVariant() : v.toVariant();
}

// Maps the TPlanStatus codes to standard style icons: 0 ended, 1 not valid, 2 valid. Code -1, or
// any other value, gives an empty pixmap, so the status label shows no picture. The 24-pixel
// pixmap fits the 26x26 label.
QPixmap StatusPicture(int picture) {
    QStyle* s = QApplication::style();
    switch (picture) {
        case 0:
            return s->standardIcon(QStyle::SP_BrowserStop).pixmap(24, 24);
        case 1:
            return s->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24);
        case 2:
            return s->standardIcon(QStyle::SP_DialogApplyButton).pixmap(24, 24);
        default:
            return QPixmap();
    }
}

}  // namespace

// Validity sets the status first, and the ended test runs afterwards and overwrites it, so ended
// wins. For example, isValid=1 with isEnd=1 gives picture 0 and the end-date text. If isValid is
// null or anything other than 0 or 1, and the contract has not ended, the status stays at -1 with
// empty text.
TPlanStatus PlanStatus(const QVariant& isValid, const QVariant& isEnd, const QVariant& dateEnd) {
    TPlanStatus s;
    if (!isValid.isNull() && isValid.toInt() == 0)
        s = {1, QStringLiteral("Този договор е невалиден за системата")};
    else if (!isValid.isNull() && isValid.toInt() == 1)
        s = {2, QStringLiteral("Договорът е валиден")};
    if (!isEnd.isNull() && isEnd.toInt() == 1)
        s = {0, QStringLiteral("Договорът е прекратен на ") +
                    report::formatDate(dateEnd, QStringLiteral("dd.MM.yyyy"))};
    return s;
}

// A null or invalid value gives a bare "0" with no currency suffix. Any other value is formatted
// with the "##0.00" pattern and followed by " лв.".
QString PlanAmount(const QVariant& value) {
    if (value.isNull() || !value.isValid())
        return QStringLiteral("0");
    return report::formatNumber(value.toDouble(), QStringLiteral("##0.00")) + QStringLiteral(" лв.");
}

// Always yields 13 pairs: twelve months and then the total. months.value(m) returns an empty
// QVariant past the end of the list, so a short list shows "0" for the months it lacks.
std::vector<std::pair<QString, QString>> PlanLines(const QVariantList& months, const QVariant& total) {
    std::vector<std::pair<QString, QString>> lines;
    for (int m = 0; m < 12; ++m) lines.emplace_back(MonthNames()[m], PlanAmount(months.value(m)));
    lines.emplace_back(QStringLiteral("ОБЩО"), PlanAmount(total));
    return lines;
}

QString PlanTitle(int workYear) {
    return QStringLiteral("Финансов план за %1 год.").arg(workYear);
}

// Runs two queries one after the other. The first sits in its own block, so that query is
// destroyed before the second one with the same name is declared. Only the first row of each query
// is used. With no contract row, hasContract stays false, the text fields stay empty and the
// status stays -1. With no plan row, lines stays empty.
TFinPlanInfo ReadFinPlanInfo(fb::Transaction& tr, int contractId) {
    TFinPlanInfo info;
    {
        fb::Query q(tr, QStringLiteral("Select * from Dogrent where id=:nId;"));
        q.bind(QStringLiteral("nId"), contractId);
        q.exec();
        if (q.next()) {
            info.hasContract = true;
            info.nDog = q.value(QStringLiteral("N_DOG")).toString().trimmed();
            info.dateOk = report::formatDate(Var(q.value(QStringLiteral("DATE_OK"))));
            info.dateDo = report::formatDate(Var(q.value(QStringLiteral("DATE_DO"))));
            const fb::Value rent = q.value(QStringLiteral("RENT"));
            // A null rent reads as 0, so the rent field shows zero instead of being blank.
            info.rent = rent.isNull() ? 0 : rent.toDouble();
            info.status =
                PlanStatus(Var(q.value(QStringLiteral("ISVALID"))), Var(q.value(QStringLiteral("ISEND"))),
                           Var(q.value(QStringLiteral("DATE_ZAK"))));
            const fb::Value cust = q.value(QStringLiteral("CUST_ID"));
            // The tenant text is looked up only when CUST_ID is present; otherwise the tenant
            // field stays empty.
            if (!cust.isNull())
                info.tenant = CustLineText(cust.toInt());
        }
    }
    fb::Query q(tr, QStringLiteral("Select * from dept where dogrent_id=:nId;"));
    q.bind(QStringLiteral("nId"), contractId);
    q.exec();
    if (q.next()) {
        QVariantList months;
        // The arg call pads the month number to two digits, so m=3 reads column "M03".
        for (int m = 1; m <= 12; ++m)
            months << Var(q.value(QStringLiteral("M%1").arg(m, 2, 10, QLatin1Char('0'))));
        // The total row shows Y_DUTY as stored; it is not summed from the twelve months.
        info.lines = PlanLines(months, Var(q.value(QStringLiteral("Y_DUTY"))));
    }
    return info;
}

// ---------------------------------------------------------------- the window

TfrmRentFinPlanInfoF::TfrmRentFinPlanInfoF(int id, QWidget* parent)
    : QDialog(parent), contractId(id), tr_(Datam->db) {
    setObjectName(QStringLiteral("frmRentFinPlanInfoF"));
    setWindowTitle(QStringLiteral("Данни за финансов план по договор"));

    gbContract = new QGroupBox(QStringLiteral("Договор за наем"), this);
    // Each field is created inside the contract group box and given the read-only look. The object
    // name lets it be found by name.
    const auto readOnly = [this](const QString& name) {
        auto* e = new QLineEdit(gbContract);
        e->setObjectName(name);
        SetReadOnlyLook(e);
        return e;
    };
    edNDog = readOnly(QStringLiteral("edNDog"));
    edDateOk = readOnly(QStringLiteral("edDateOk"));
    edDateDo = readOnly(QStringLiteral("edDateDo"));
    edRent = readOnly(QStringLiteral("edRent"));
    edRent->setAlignment(Qt::AlignRight);
    edTenant = readOnly(QStringLiteral("edTenant"));
    edTenant->setMinimumWidth(640);
    // The width fits the text "000000000000.00" in the current font plus 16 pixels of margin, so
    // these four fields line up at one width.
    for (QLineEdit* e : {edNDog, edDateOk, edDateDo, edRent})
        e->setFixedWidth(e->fontMetrics().horizontalAdvance(QStringLiteral("000000000000.00")) + 16);
    imgStatus = new QLabel(gbContract);
    imgStatus->setFixedSize(26, 26);
    lblStatus = new QLabel(gbContract);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Договор N:"), edNDog);
    form->addRow(QStringLiteral("От дата:"), edDateOk);
    form->addRow(QStringLiteral("До дата:"), edDateDo);
    form->addRow(QStringLiteral("Наемна цена"), edRent);
    auto* status = new QHBoxLayout;
    status->addWidget(imgStatus);
    status->addWidget(lblStatus, 1);
    form->addRow(status);
    form->addRow(QStringLiteral("Наемател"), edTenant);
    gbContract->setLayout(form);

    // The title is set here and set again from WorkYear on each Reload.
    gbPlan = new QGroupBox(PlanTitle(WorkYear), this);
    lvPlan = new QTreeWidget(gbPlan);
    lvPlan->setColumnCount(2);
    lvPlan->setHeaderLabels({QStringLiteral("Месец"), QStringLiteral("Вноска за месеца")});
    lvPlan->setRootIsDecorated(false);
    lvPlan->setAlternatingRowColors(false);
    lvPlan->setStyleSheet(
        QStringLiteral("QTreeWidget::item { border-bottom: 1px solid #c0c0c0; "
                       "border-right: 1px solid #c0c0c0; }"));
    lvPlan->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    lvPlan->setColumnWidth(0, 160);
    lvPlan->header()->setStretchLastSection(true);
    // The minimum height is about sixteen text lines, which leaves room for the header and the
    // thirteen plan rows.
    lvPlan->setMinimumHeight(lvPlan->fontMetrics().height() * 16);
    (new QVBoxLayout(gbPlan))->addWidget(lvPlan);

    btnPrint = new QPushButton(QStringLiteral("Печат"), this);
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbContract);
    layout->addWidget(gbPlan, 1);
    layout->addLayout(buttons);

    connect(btnExit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmRentFinPlanInfoF::PrintClick);
    // Exit is the default button, so Enter closes the dialog. Exit accepts; it does not reject.
    btnExit->setDefault(true);
    // Must come last, because Reload writes to every widget created above.
    Reload();
}

// Reload commits right after each read, so this only discards whatever the member transaction
// still holds when the dialog goes away.
TfrmRentFinPlanInfoF::~TfrmRentFinPlanInfoF() {
    tr_.abandon();
}

// commitIfActive ends any earlier transaction before start, so each reload reads fresh data. The
// commit right after the read keeps the transaction from staying open while the dialog is on
// screen. The plan list is cleared before it is refilled, so a contract without a plan row shows
// an empty list.
void TfrmRentFinPlanInfoF::Reload() {
    tr_.commitIfActive();
    tr_.start();
    const TFinPlanInfo info = ReadFinPlanInfo(tr_, contractId);
    tr_.commit();
    edNDog->setText(info.nDog);
    edDateOk->setText(info.dateOk);
    edDateDo->setText(info.dateDo);
    edRent->setText(report::formatNumber(info.rent, QStringLiteral("##0.00")));
    imgStatus->setPixmap(StatusPicture(info.status.picture));
    lblStatus->setText(info.status.text);
    edTenant->setText(info.tenant);
    // The tooltip carries the full tenant text, which may be wider than the field. Moving the
    // cursor to 0 keeps the start of the text visible.
    edTenant->setToolTip(info.tenant);
    edTenant->setCursorPosition(0);
    lvPlan->clear();
    for (const auto& [month, amount] : info.lines) {
        auto* item = new QTreeWidgetItem(lvPlan, {month, amount});
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    }
    gbPlan->setTitle(PlanTitle(WorkYear));
}

// The printed text comes from FinPlanLines for contractId, not from the widgets, and is shown in
// the text viewer from which it is printed.
void TfrmRentFinPlanInfoF::PrintClick() {
    QStringList lines;
    FinPlanLines(contractId, lines);
    ShowTextViewerEx(lines, QStringLiteral("Финансов план за договор"), true, true);
}

// The dialog lives on the stack only for the duration of execDialog. Its destructor runs when that
// call returns.
void ShowRentFinPlanInfo(int contractId) {
    TfrmRentFinPlanInfoF f(contractId);
    ui::execDialog(f);
}

}  // namespace rentmail
