/*
 * Builds the tax-free desk windows on top of the general reversal windows.
 * ShowTaxFreeInvoiceStorno opens the search dialog. That dialog's constructor plugs in the
 * tax-free search builder, the annulment rule, and ShowTaxFreeInvoiceAnnulment as the opener of a
 * chosen invoice, and leaves the credit note as a no-op. ShowTaxFreeInvoiceAnnulment shows a
 * progress gauge while the annulment window is constructed, stepping it each time a loading stage
 * reports through the loadStage callback, then closes it and runs the window modally. The
 * annulment window then reshapes the inherited form, relabelling and hiding rows through the
 * helpers below and adding read-only rows for the person.
 */
#include "obligations/frmtaxfreereversal.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/registerwidgets.h"
#include "obligations/taxfreereversal.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "platform/ui/uiservice.h"

namespace {

// The label QFormLayout made for a field.
QLabel* LabelOf(QWidget* dialog, QWidget* field) {
    // Matches by buddy, which QFormLayout::addRow(QString, QWidget*) sets on the label it creates.
    // A field added without such a label yields nullptr, and the callers then leave the label
    // alone.
    for (QLabel* l : dialog->findChildren<QLabel*>())
        if (l->buddy() == field)
            return l;
    return nullptr;
}

void Relabel(QWidget* dialog, QWidget* field, const QString& text) {
    if (QLabel* l = LabelOf(dialog, field))
        l->setText(text);
}

// Hides both halves of the row. The field is hidden even when no buddy label is found.
void HideRow(QWidget* dialog, QWidget* field) {
    if (QLabel* l = LabelOf(dialog, field))
        l->hide();
    field->hide();
}

}  // namespace

void ShowTaxFreeInvoiceStorno() {
    TfrmGetDocTaxFreeF f;
    ui::execDialog(f);
}

void ShowTaxFreeInvoiceAnnulment(int invoiceId, int kind) {
    // "Моля изчакайте...." while the invoice, its document, its kind, its person, its amounts and
    // rows are read and shown, one step a stage.
    TFGauge gauge;
    gauge.Bar->setMaximum(8);
    gauge.Bar->setValue(0);
    gauge.show();
    // The callback holds the gauge by reference and steps it once per reported stage. The gauge is
    // closed as soon as construction returns, before the modal loop starts.
    TfrmInvAnTaxFreeF f(invoiceId, kind, nullptr, [&gauge](const TfrmInvAnF&) { gauge.StepIt(); });
    gauge.close();
    ui::execDialog(f);
}

TfrmGetDocTaxFreeF::TfrmGetDocTaxFreeF(QWidget* parent) : TfrmGetDocF(false, 0, parent) {
    setObjectName(QStringLiteral("TfrmGetDocTaxFreeF"));
    lbTop->hide();
    Grid->setColumns(
        {{QStringLiteral("INVNUM"), QStringLiteral("Док.N:")},
         {QStringLiteral("INVDATE"), QStringLiteral("От дата"), QStringLiteral("dd.MM.yyyy")},
         {QStringLiteral("VIDNAME"), QStringLiteral("Вид документ")},
         {QStringLiteral("DNOM"), QStringLiteral("Дан.N:/Егн")},
         {QStringLiteral("SUPPNAME"), QStringLiteral("Контрагент")},
         {QStringLiteral("AMOUNT_ITEMS"), QStringLiteral("Всичко"), QStringLiteral("##0.00")},
         {QStringLiteral("AMOUNT_DDS"), QStringLiteral("Начислен ДДС"), QStringLiteral("##0.00")},
         {QStringLiteral("AMOUNT_TOTAL"), QStringLiteral("Общо"), QStringLiteral("##0.00")}});
    buildSearch = &taxfreerev::BuildTaxFreeInvoiceSearch;
    // Besides the invoice's validity, document kind and date, the decision also gets the working
    // year and today's date from the clock.
    chooseRule = [](bool valid, int viddocId, QDate invoiceDate) {
        return taxfreerev::ChooseTaxFreeAnnulment(valid, viddocId, invoiceDate, WorkYear, sys::today());
    };
    openAnnul = &ShowTaxFreeInvoiceAnnulment;
    // Such an invoice is only annulled.
    openCreditNote = [](int, int) {};
}

// The base receives the annulment rules, built with the institution's RDDSRATE setting, along with
// the same loadStage callback.
TfrmInvAnTaxFreeF::TfrmInvAnTaxFreeF(int invoiceId, int kind, QWidget* parent, LoadStage loadStage)
    : TfrmInvAnF(taxfreerev::TaxFreeInvoiceAnnulment(InstitutionConfig.RDDSRATE), invoiceId, kind, parent,
                 loadStage) {
    setObjectName(QStringLiteral("TfrmInvAnTaxFreeF"));
    // The recipient as the register of persons holds it.
    RelabelPerson(QStringLiteral("/Егн /"), QStringLiteral("Булстат"));
    HideRow(this, edVatn);
    // qobject_cast gives null if the person panel's layout is not a QFormLayout. The new fields
    // are then created but never placed.
    auto* person = qobject_cast<QFormLayout*>(edName->parentWidget()->layout());
    auto addPersonRow = [&](const QString& caption, const QString& value) {
        auto* e = new QLineEdit(edName->parentWidget());
        e->setReadOnly(true);
        SetReadOnlyLook(e);
        e->setText(value);
        if (person)
            person->addRow(caption, e);
        return e;
    };
    // These fields take their text once, from document() as it stands after the base constructor.
    // They are read-only and nothing here refreshes them.
    edNasme = addPersonRow(QStringLiteral("Нас.място"), document().nasmeName);
    edAddress = addPersonRow(QStringLiteral("Адрес"), document().address);
    edMol = addPersonRow(QStringLiteral("МОЛ"), document().mol);
    // The document's own amounts; no base, no rate, no notes.
    Relabel(this, edItems, QStringLiteral("Всичко"));
    Relabel(this, edTotal, QStringLiteral("Общо"));
    HideRow(this, edBase);
    HideRow(this, edRate);
    HideRow(this, edNotes);
    edApplyOsn->hide();
    btnApplyOsn->hide();
    // This label is found by its exact text rather than through HideRow, so any difference in the
    // base form's wording leaves it shown.
    for (QLabel* l : findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Основание за прилагане"))
            l->hide();
    // No protocol follows an annulment of these invoices.
    btnProtocol->hide();
    // With the protocol button hidden, the reversal button becomes the default, so Enter triggers
    // it.
    btnReverse->setDefault(true);
    // The last stage: the person's rows and the supplier.
    if (loadStage)
        loadStage(*this);
}
