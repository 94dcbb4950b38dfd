/*
 * Builds the find-next prompt: "Търси" accepts the dialog and "Изход" rejects it, so a search loop
 * reads the dialog's result to look again or stop; "Търси" is the default button, so Enter accepts
 * too.
 */
#include "foundation/widgets/locatenext.h"

#include <QHBoxLayout>
#include <QPushButton>

TfrmLocateNextF::TfrmLocateNextF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Търси следваща стойност"));
    btnFind = new QPushButton(QStringLiteral("Търси"), this);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    btnExit = new QPushButton(QStringLiteral("Изход"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(btnFind);
    layout->addWidget(btnExit);
    connect(btnFind, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    btnFind->setDefault(true);
}
