#pragma once
// A desk process that reverses a document the way the reversal window's button does, raced by
// the tests against another desk on the same document (tests/support/racedesk.h). The line
// "prep KIND ID" reads the document of the row ID (an Invoices row, or a cash order's ORDER_ID)
// as the window reads it for the family named KIND; "go" presses "Анулирай".

#include <QDate>
#include <functional>
#include <map>

#include "cashdesk/reversal.h"
#include "foundation/base/rulerror.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/transaction.h"
#include "platform/sys/clock.h"
#include "tests/support/racedesk.h"

namespace reversalrace {

// A family the desk may be asked for, and the kind of tax document its window is opened with.
struct TDeskFamily {
    std::function<TReversalFamily()> family;
    int kind = kViddocInvoice;
};

// The refusal the desk was shown since `from`: its messages other than the confirmation.
inline QString RefusalSince(const ui::RecordingUi& rec, qsizetype from) {
    QStringList texts;
    for (qsizetype i = from; i < rec.messages.size(); ++i)
        if (rec.messages.at(i).icon != ui::Icon::Question)
            texts << rec.messages.at(i).text;
    return texts.join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// The press of "Анулирай" on the row the arguments name ("KIND ID"), with what the window read
// before it.
inline testsupport::TRaceAction PrepareReversal(const std::map<QString, TDeskFamily>& families,
                                                const QStringList& args, ui::RecordingUi& rec) {
    if (args.size() < 2 || families.find(args.at(0)) == families.end())
        throw RuleError(QStringLiteral("unknown family: ") + args.join(QLatin1Char(' ')));
    const TDeskFamily& chosen = families.at(args.at(0));
    const TReversalFamily family = chosen.family();
    const int id = args.at(1).toInt();
    // What the window reads when it opens on the row.
    fb::Transaction& read = Datam->trRead;
    read.commitIfActive();
    read.start();
    const TReversedDocument doc = family.kind == TReversalFamily::Kind::CashOrderAnnulment
                                      ? LoadCashOrderForReversal(read, id, InstitutionConfig.RDDSRATE)
                                      : LoadInvoiceForReversal(read, id, chosen.kind, family.person);
    read.commitIfActive();
    return [doc, family, &rec]() {
        // The button: the posting built from the window's fields, prepared, then posted.
        TReversalPosting posting(doc, family);
        posting.paymentKind = doc.kindPayment;
        posting.serverDate = Datam->ServerDate();
        posting.documentDate = family.kind == TReversalFamily::Kind::CreditNote ? Datam->ServerDate()
                               : family.kind == TReversalFamily::Kind::CashOrderAnnulment ? sys::today()
                                                                                          : doc.invDate;
        const qsizetype before = rec.messages.size();
        fb::Transaction& tr = Datam->trRead;
        tr.commitIfActive();
        tr.start();
        try {
            posting.Prepare(tr);
        } catch (const RuleError& e) {
            tr.commitIfActive();
            return testsupport::TRaceOutcome{false, e.message()};
        }
        tr.commitIfActive();
        rec.answers = {ui::Answer::Yes};
        if (PostReversalInteractive(posting))
            return testsupport::TRaceOutcome{true, posting.number};
        return testsupport::TRaceOutcome{false, RefusalSince(rec, before)};
    };
}

// Runs the desk over `families`; `other`, when given, prepares the presses of any other first
// argument (it returns an empty action for one it does not know).
inline int RunReversalRaceDesk(
    int argc, char** argv, const std::map<QString, TDeskFamily>& families,
    const std::function<testsupport::TRaceAction(const QStringList&, ui::RecordingUi&)>& other = {}) {
    ui::RecordingUi* shown = nullptr;
    return testsupport::RunRaceDesk(
        argc, argv,
        [&shown](TDatam&, ui::RecordingUi& rec) {
            shown = &rec;
            CurUserName = QStringLiteral("Касиер Състезател");
        },
        [&families, &shown, &other](const QStringList& args) -> testsupport::TRaceAction {
            if (other && !args.isEmpty() && families.find(args.at(0)) == families.end())
                if (testsupport::TRaceAction press = other(args, *shown))
                    return press;
            return PrepareReversal(families, args, *shown);
        });
}

}  // namespace reversalrace
