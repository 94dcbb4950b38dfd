/*
 * Asks for a single amount of the household-waste fee in a modal dialog. Both subclasses share the
 * base dialog and differ only in their caption and label. AskTrashBase and AskTrashAmount each run
 * one of them and return 0 when it is cancelled.
 */
#include "rent/payment/frmtrashf.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "foundation/base/toolbox.h"
#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"
#include "rent/payment/rentrowdialogs.h"

TfrmTrashAmountF::TfrmTrashAmountF(const QString& caption, const QString& label, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(caption);
    // Starts at the formatted zero, which is selected and focused below so the first keystroke
    // replaces it.
    nS = new QLineEdit(FormatSum(0), this);
    // Digits with at most one decimal separator, which may be a dot or a comma.
    nS->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*([.,][0-9]*)?")), nS));
    nS->setAlignment(Qt::AlignRight);
    auto* amountRow = new QHBoxLayout;
    amountRow->addWidget(nS, 1);
    amountRow->addWidget(new QLabel(QStringLiteral("лв"), this));

    const OkExitRow buttons = MakeOkExitRow(this);
    btnOk = buttons.btnOk;
    btnExit = buttons.btnExit;
    // Neither OK nor Enter checks the value; it is read only after the dialog closes, through
    // Amount.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Enter in the amount confirms it.
    connect(nS, &QLineEdit::returnPressed, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(label, this));
    layout->addLayout(amountRow);
    layout->addLayout(buttons.row);
    nS->selectAll();
    nS->setFocus();
}

double TfrmTrashAmountF::Amount() const {
    // A comma decimal is converted to a dot first, so "7,5" gives 7.5.
    return TextToFloat(QString(nS->text()).replace(u',', u'.'));
}

TfrmTrashSumaF::TfrmTrashSumaF(QWidget* parent)
    : TfrmTrashAmountF(QStringLiteral("Сума върху която се дължи \"Такса смет\""),
                       QStringLiteral("Сума върху която се дължи \"Такса смет\""), parent) {}

TfrmTrashDirectF::TfrmTrashDirectF(QWidget* parent)
    : TfrmTrashAmountF(QStringLiteral("Размер на \"такса смет\" в лева"),
                       QStringLiteral("Размер на \"Такса смет\" в лева"), parent) {}

namespace {

void AskAmount(TfrmTrashAmountF& f, double& amount) {
    // Cancel or exit gives 0, the same as an accepted zero.
    amount = ui::execDialog(f) == QDialog::Accepted ? f.Amount() : 0;
}

}  // namespace

void AskTrashBase(double& amount) {
    TfrmTrashSumaF f;
    AskAmount(f, amount);
}

void AskTrashAmount(double& amount) {
    TfrmTrashDirectF f;
    AskAmount(f, amount);
}
