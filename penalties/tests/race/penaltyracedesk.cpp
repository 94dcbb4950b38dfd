// A desk of the penalty races (tests/support/racedesk.h), connected through the settings file of
// its folder. Its presses:
//   prep pay KIND DECREE        the payment in full of what remains of the decree, as a cash order,
//                               through the payment's posting with the user (KIND 20: model 0,
//                               22: model 1)
//   prep pay-part KIND DECREE SUM   the same of SUM only
//   prep pay-remote DECREE PENALTYDB REMOTEDB   the same in the remote model, of its base "ЗДП" on
//                               the penalty database named, booked again in the remote database named
//   prep annul MODEL INVOICE    "Анулирай документа" of the annulment window of the invoice row
//   prep credit MODEL INVOICE   "Издай КТ известие" of the credit-note window of the invoice row
//   prep annul-pko MODEL ORDER  "Анулирай" of the cash-order annulment window of the model
// MODEL is the penalty model in force (0 or 1, 2 the remote model, whose bases the settings file
// "RemotePenalty.ini" of the desk's folder names). A press answers "won" with the new document's
// number, or "lost" with what the desk was shown.
#include <QPushButton>
#include <map>
#include <memory>

#include "foundation/base/settings.h"
#include "penalties/frmpenaltyreversal.h"
#include "penalties/tests/race/racepenalty.h"
#include "platform/sys/system.h"
#include "tests/support/racedesk.h"

namespace {

ui::RecordingUi* shown = nullptr;
std::map<int, std::unique_ptr<penaltyrace::TRaceKind>> kinds;

penaltyrace::TRaceKind& KindOf(int kindId) {
    std::unique_ptr<penaltyrace::TRaceKind>& k = kinds[kindId];
    if (!k)
        k = penaltyrace::ConnectRaceKind(kindId);
    return *k;
}

std::unique_ptr<penaltyrace::TRaceRemote> remote;

testsupport::TRaceAction Press(std::shared_ptr<penalty::TPenaltyPosting> posting) {
    return [posting] {
        const qsizetype before = shown->messages.size();
        const std::optional<ledger::PostedDocument> doc = penalty::PostPenaltyPaymentInteractive(*posting);
        if (doc)
            return testsupport::TRaceOutcome{true, QString::number(doc->orderId)};
        return testsupport::TRaceOutcome{false, testsupport::ShownSince(*shown, before)};
    };
}

testsupport::TRaceAction PreparePayment(int kindId, int decree, double amount = 0) {
    return Press(penaltyrace::PrepareFullPayment(KindOf(kindId), decree, false, std::nullopt, amount));
}

// The remote model's base and remote accounting database are connected once, by their names.
testsupport::TRaceAction PrepareRemotePayment(int decree, const QString& penaltyDatabase,
                                              const QString& remoteDatabase) {
    if (!remote)
        remote = penaltyrace::ConnectRaceRemote(penaltyDatabase, remoteDatabase);
    return Press(penaltyrace::PrepareFullPayment(*remote, decree, false, remote->target()));
}

// The window is made (and reads its document) before the press, as the user opens it.
testsupport::TRaceAction PrepareReversal(const QString& what, int model, int id) {
    Datam->settings.penaltyModel = model == 0 ? 0 : 1;
    Datam->settings.hasRemotePenalty = model == 2 ? 1 : 0;
    std::shared_ptr<TfrmInvAnF> w;
    if (what == QLatin1String("annul"))
        w = std::make_shared<TfrmInvAnPenaltyF>(id, kViddocInvoice);
    else if (what == QLatin1String("credit"))
        w = std::make_shared<TfrmInvAnPenaltyIzvF>(id, kViddocCreditNote);
    else if (model == 2)
        w = std::make_shared<TfrmPkoAnPenaltyRemotePlvF>(id);
    else if (model == 1)
        w = std::make_shared<TfrmPkoAnPenaltyPlvF>(id);
    else
        w = std::make_shared<TfrmPkoAnPenaltyF>(id);
    return [w] {
        const qsizetype before = shown->messages.size();
        w->btnReverse->click();
        if (w->posted)
            return testsupport::TRaceOutcome{true, QString::number(w->posted->orderId)};
        return testsupport::TRaceOutcome{false, testsupport::ShownSince(*shown, before)};
    };
}

}  // namespace

int main(int argc, char** argv) {
    return testsupport::RunRaceDesk(
        argc, argv,
        [](TDatam&, ui::RecordingUi& rec) {
            shown = &rec;
            RemotePenaltyIniPath = sys::programFile(QStringLiteral("RemotePenalty.ini"));
        },
        [](const QStringList& args) -> testsupport::TRaceAction {
            if (args.size() == 4 && args.at(0) == QLatin1String("pay-remote"))
                return PrepareRemotePayment(args.at(1).toInt(), args.at(2), args.at(3));
            if (args.size() == 4 && args.at(0) == QLatin1String("pay-part"))
                return PreparePayment(args.at(1).toInt(), args.at(2).toInt(), args.at(3).toDouble());
            if (args.size() == 3 && args.at(0) == QLatin1String("pay"))
                return PreparePayment(args.at(1).toInt(), args.at(2).toInt());
            if (args.size() == 3)
                return PrepareReversal(args.at(0), args.at(1).toInt(), args.at(2).toInt());
            throw RuleError(QStringLiteral("unknown press: ") + args.join(QLatin1Char(' ')));
        });
}
