#include "penalties/penaltymodules.h"

#include "foundation/shell/modules.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmsrchf.h"

void InstallPenaltyModules() {
    modules::PickPenaltyPayer = [](int& p, int& k, int& l) { return penalty::PickPenaltyPayer(p, k, l); };
    modules::PickPenaltyPayerModel1 = [](int& p, int& k, int& l) {
        return penalty::PickPenaltyPayerModel1(p, k, l);
    };
    modules::ShowPenaltyPayment = [](int p, int k, int l) { penalty::ShowPenaltyPayment(p, k, l); };
    modules::ShowPenaltyPaymentModel1 = [](int p, int k, int l) {
        penalty::ShowPenaltyPaymentModel1(p, k, l);
    };
}
