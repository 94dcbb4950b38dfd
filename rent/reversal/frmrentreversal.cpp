#include "rent/reversal/frmrentreversal.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/shell/modules.h"
#include "platform/grid/gridview.h"
#include "platform/ui/uiservice.h"
#include "rent/reversal/rentreversal.h"

namespace {

// Gives a field of a form layout another label.
void RelabelField(QWidget* field, const QString& text) {
    auto* form =
        qobject_cast<QFormLayout*>(field->parentWidget() ? field->parentWidget()->layout() : nullptr);
    if (!form)
        return;
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(field)))
        label->setText(text);
}

// What "Търси" would search by, read from the criteria as the window holds them.
TDocSearchCriteria CriteriaOf(const TfrmGetDocF& f) {
    TDocSearchCriteria c;
    c.number = f.edNumber->text();
    if (IsDateText(f.edDate->text()))
        c.date = QDate::fromString(f.edDate->text(), QStringLiteral("dd.MM.yyyy"));
    c.dnom = f.edDnom->text();
    c.bulstat = f.edBulstat->text();
    c.name = f.edName->text();
    return c;
}

}  // namespace

void ShowRentDocReversal() {
    TfrmGetDocRentF f;
    ui::execDialog(f);
}

void ShowRentPkoReversal() {
    TfrmGetDocPkoRentF f;
    ui::execDialog(f);
}

void ShowRentInvoiceAnnul(int invoiceId, int kind) {
    TfrmInvAnRentF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowRentCreditNote(int invoiceId, int kind) {
    TfrmInvIzvRentF f(invoiceId, kind);
    ui::execDialog(f);
}

void ShowRentPkoAnnul(int orderId) {
    TfrmPkoAnRentF f(orderId);
    ui::execDialog(f);
}

TfrmInvAnRentF::TfrmInvAnRentF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(RentInvoiceAnnulment(), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvAnRentF"));
}

TfrmInvIzvRentF::TfrmInvIzvRentF(int invoiceId, int kind, QWidget* parent)
    : TfrmInvAnF(RentCreditNote(), invoiceId, kind, parent) {
    setObjectName(QStringLiteral("TfrmInvIzvRentF"));
    btnReverse->setText(QStringLiteral("Издай КТ Известие"));
    btnProtocol->setText(QStringLiteral("Издай протокол"));
}

TfrmPkoAnRentF::TfrmPkoAnRentF(int orderId, QWidget* parent)
    : TfrmInvAnF(RentCashOrderAnnulment(), orderId, 0, parent) {
    setObjectName(QStringLiteral("TfrmPkoAnRentF"));
    // The tenant's number is the one of the population register; a company shows its Bulstat.
    RelabelField(edEgn, QStringLiteral("N: от НДР"));
    RelabelField(edBulstat, QStringLiteral("Булстат"));
}

TfrmGetDocRentF::TfrmGetDocRentF(QWidget* parent) : TfrmGetDocF(false, kViddocInvoice, parent) {
    setObjectName(QStringLiteral("TfrmGetDocRentF"));
    setWindowTitle(QStringLiteral("Сторниране на документ"));
    lbTop->setText(QStringLiteral("Сторниране на документи по договорни отношения"));
    Grid->setColumns(
        {{QStringLiteral("INVNUM"), QStringLiteral("Док.N:")},
         {QStringLiteral("INVDATE"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
         {QStringLiteral("ISVALID"),
          QStringLiteral("[]"),
          QString(),
          0,
          {},
          {},
          false,
          {},
          [](const QVariant& v) { return v.toInt() == 1 ? QStringLiteral("✓") : QStringLiteral("✗"); }},
         {QStringLiteral("VIDNAME"), QStringLiteral("Вид документ")},
         {QStringLiteral("DNOM"), QStringLiteral("Дан.N:/Егн")},
         {QStringLiteral("SUPPNAME"), QStringLiteral("Наемател")},
         {QStringLiteral("AMOUNT_ITEMS"), QStringLiteral("Всичко"), QStringLiteral("##0.00")},
         {QStringLiteral("AMOUNT_DDS"), QStringLiteral("Начислен ДДС"), QStringLiteral("##0.00")},
         {QStringLiteral("AMOUNT_TOTAL"), QStringLiteral("Общо"), QStringLiteral("##0.00")}});
    // The choice is the button; a double click only points to it.
    btnChoose->setText(QStringLiteral("Анулирай"));
    disconnect(Grid, &QAbstractItemView::doubleClicked, this, nullptr);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [] { ShowInfo(rentreversaltexts::kUseButtons); });
    disconnect(btnSearch, &QPushButton::clicked, this, nullptr);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmGetDocRentF::RentSearchClick);
    personCaption = QStringLiteral("Наемател:");
    buildSearch = &BuildRentInvoiceSearch;
    openAnnul = [](int id, int kind) { modules::ShowRentInvoiceAnnul(id, kind); };
    openCreditNote = [](int id, int kind) { modules::ShowRentCreditNote(id, kind); };
}

void TfrmGetDocRentF::RentSearchClick() {
    if (!HasSearchCriterion(CriteriaOf(*this))) {
        ShowWarning(rentreversaltexts::kNoCriterion);
        return;
    }
    SearchClick();
}

TfrmGetDocPkoRentF::TfrmGetDocPkoRentF(QWidget* parent) : TfrmGetDocF(true, 0, parent) {
    setObjectName(QStringLiteral("TfrmGetDocPkoRentF"));
    lbTop->setText(QStringLiteral("ПКО по Наемни отношения"));
    disconnect(btnSearch, &QPushButton::clicked, this, nullptr);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmGetDocPkoRentF::RentSearchClick);
    buildSearch = &BuildRentPkoSearch;
    openPkoAnnul = [](int orderId) { modules::ShowRentPkoAnnul(orderId); };
}

void TfrmGetDocPkoRentF::RentSearchClick() {
    if (!HasSearchCriterion(CriteriaOf(*this))) {
        ShowWarning(rentreversaltexts::kNoCriterion);
        return;
    }
    SearchClick();
}
