#pragma once
// The internal debit/credit document composed by hand: a header, the articles confirmed
// one by one (each tested for its accounts, partidas, date and the balances it would leave)
// and the posting of the whole list as one internal document ("I" reference, kind 7).

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

#include "ledger/ledgerreports.h"
#include "ledger/posting.h"
#include "ledger/postingtoken.h"

namespace fb {
class Transaction;
}

namespace ledger {

// One side of the article being composed: the account as the picker gave it and, for an
// account with partidas, the parts of the partida typed or picked.
struct EntrySide {
    AccountInfo account;
    QString par;      // number of the kind of partida
    QString custNum;  // person number
    QString num;      // running number
    int partyId = 0;  // found when the article is confirmed
    QString part;     // partida description, built when the article is confirmed

    // Whether the account keeps partidas (kind 1..99).
    bool hasPartidas() const { return account.partId >= 1 && account.partId <= 99; }
    // Takes a found account; keeps the partida parts typed.
    void setAccount(const AccountInfo& a);
    void clear();
};

struct ListedArticle {
    int id = 0;  // the count when it was confirmed
    Article article;
};

class TManualEntry {
  public:
    explicit TManualEntry(fb::Transaction& read);

    // Back to an empty document: today, no sides, the current month as the posting month.
    void Reset();
    // Empties the list (the header and sides stay).
    void ClearArticles();
    // Continues the article: the starting side stays, the other side is emptied.
    void ContinueArticle();

    // Tests the article composed and appends it to the list; a refusal shows its warning
    // (none for a kind of partida the ledger does not keep) and changes nothing.
    bool Confirm();
    void RemoveArticle(int index);

    // Posts the list as one document; on success the list is emptied and the entry reset.
    std::optional<PostedDocument> Post();

    // The header and the sides as the window holds them.
    QString number;    // "Номер на Док." (at most 10)
    QString dateText;  // dd.mm.yyyy
    QString osn;       // "Основание:" (at most 40)
    bool startFromCredit = false;
    EntrySide dt, kt;
    double amount = 0;
    QString articleText;  // at most 80
    int month = 0;        // posting month

    const std::vector<ListedArticle>& articles() const { return articles_; }
    int count() const { return count_; }
    // The identity of the listed document: drawn at the first press, kept until the list is
    // emptied, so a second press never posts it twice.
    PostingToken token;
    double total() const { return total_; }

    // The two balance tests of one side, for the amount a (already with the listed amounts of
    // the same account on the same side); the refusal text or empty.
    static QString DebitBalanceRefusal(int har, double d, double k, double a);
    static QString CreditBalanceRefusal(int har, double d, double k, double a);

  private:
    bool checkSide(EntrySide& side, bool debit);
    // The listed amounts of the account on that side.
    double listedOn(int codeAns, bool debit) const;
    ArticleSide articleSide(const EntrySide& side) const;

    fb::Transaction& read_;
    std::vector<ListedArticle> articles_;
    int count_ = 0;
    double total_ = 0;
};

extern const QString kBadNumbersText;  // "Грешка при запис на номера за документа"

}  // namespace ledger
