/*
 * Confirms and runs the long analysis that automatically corrects internal operations, after
 * warning the user to run it alone and back up first. Run hands RunFixDtKtAnalysis a callback that
 * moves the progress bar on by one at each step. The window closes with OK only when the analysis
 * reports that it finished.
 */
#include "rent/contract/mass/frmfixdtktrentf.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widgets/registerwidgets.h"
#include "platform/ui/uiservice.h"
#include "rent/contract/mass/fixdtktrent.h"

TfrmFixDtKtRentF::TfrmFixDtKtRentF(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Анализ и автоматични корекции на вътрешни операции "));
    resize(560, 300);
    auto* layout = new QVBoxLayout(this);
    for (const QString& text :
         {QStringLiteral(
              "Изпълнението на тази процедура може да отнеме относително дълго време съобразно "
              "ресурсите с които разполагате.Изпълнете тази процедура, когато няма други работещи "
              "потребители със системата. В противен случай със сигурност ще попречите на работата "
              "на Вашите колеги."),
          QStringLiteral("Преди изпълнението на тази процедура направете сигурен архив на базата данни!"),
          QStringLiteral(
              "Изчакайте търпеливо завършването на анализите и не прекъсвайте програмата по време на "
              "нейното изпълнение")}) {
        auto* label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    progress = new QProgressBar(this);
    progress->setRange(0, 100);
    progress->setValue(0);
    layout->addWidget(progress);
    layout->addStretch(1);
    const OkExitRow ok = MakeOkExitRow(this);
    BitBtn1 = ok.btnOk;
    BitBtn2 = ok.btnExit;
    layout->addLayout(ok.row);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { Run(); });
    FitHeightToWidth(this);
}

void TfrmFixDtKtRentF::Run() {
    // The bar counts steps rather than overall progress. It goes from 1 to 100 and then wraps back
    // to 1, so a 250-step run ends at 50.
    const bool done = RunFixDtKtAnalysis([this] {
        // The bar starts again from 0 after 100 steps.
        progress->setValue(progress->value() >= 100 ? 1 : progress->value() + 1);
    });
    // The bar returns to 0 whatever the outcome, so an unfinished run leaves the window ready for
    // another try.
    progress->setValue(0);
    if (done)
        accept();
}

void ShowFixDtKtRent() {
    TfrmFixDtKtRentF f;
    ui::execDialog(f);
}
