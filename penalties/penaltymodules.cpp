/*
 * Connects the penalty windows to the shell's module hooks. Each hook in modules is given a lambda
 * that forwards its arguments to the matching penalty function, so the shell reaches these windows
 * through the hooks alone. The ids picked by reference are written straight into the caller's
 * variables.
 */
#include "penalties/penaltymodules.h"

#include "foundation/shell/modules.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmpenaltyreversal.h"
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
    modules::PickRemotePenaltyPayer = [](int& p, int& k, int& l, QString& path, int& base) {
        return penalty::PickRemotePenaltyPayer(p, k, l, path, base);
    };
    modules::ShowRemotePenaltyPayment = [](int p, int k, int l, int base, int account7, int remotePart,
                                           int localPart, const QString& path) {
        // The hook's parameter order differs from ShowRemotePenaltyPayment's: path moves to the
        // fourth place, and the four integers follow in reverse order (localPart, remotePart,
        // account7, base). A change to either signature means redoing this mapping.
        penalty::ShowRemotePenaltyPayment(p, k, l, path, localPart, remotePart, account7, base);
    };
    // The reversals: TfrmGetDocPenaltyF, TfrmInvAnPenaltyF, TfrmInvAnPenaltyIzvF, TfrmGetDocPkoPenaltyF
    // and the cash-order annulment of the model in force.
    modules::ShowPenaltyInvoiceStorno = [] { ::ShowPenaltyInvoiceStorno(); };
    modules::ShowPenaltyPkoAnnulment = [] { ::ShowPenaltyPkoAnnulment(); };
}
