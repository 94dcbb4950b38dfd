#include "rent/close/rentclosemodules.h"

#include "foundation/shell/modules.h"
#include "rent/close/frmmainrentf.h"
#include "rent/close/frmrentmdlgf.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/frmrenttaxdlgf.h"
#include "rent/close/frmtaxmf.h"

void InstallRentCloseModules() {
    modules::ShowRentModule = [] { ::ShowRentModule(); };
    // The monthly close of rent contracts: the choice dialog, then the close window.
    modules::AskRentCloseKinds = [](QString& kinds, QString& caption, QDate& date, bool& realClose) {
        ::AskRentCloseKinds(kinds, caption, date, realClose);
    };
    modules::ShowRentClose = [](const QString& kinds, const QString& caption, const QDate& date,
                                bool realClose) { ::ShowRentClose(kinds, caption, date, realClose); };
    // The monthly close of contract obligations: the choice dialog, then the close window.
    modules::AskTaxCloseKinds = [](QString& kinds, QString& caption, QDate& date) {
        ::AskTaxCloseKinds(kinds, caption, date);
    };
    modules::ShowTaxClose = [](const QString& kinds, const QString& caption, const QDate& date) {
        ::ShowTaxClose(kinds, caption, date);
    };
}
