#pragma once
// The identity of a document before its first attempt to post it: a token the window draws
// when the user presses the posting button and keeps while the document is on the screen.
// The posting writes it with the document in one transaction (POSTING_TOKEN), so that the
// same document is never posted twice, whatever the connection did at the commit: a second
// press finds it, and a desk that lost its connection looks it up to tell the user the truth.

#include <QString>
#include <optional>

#include "ledger/posting.h"
#include "platform/fb/transaction.h"

namespace ledger {

// A fresh token: 128 random bits as 32 hexadecimal digits.
QString NewPostingToken();

// The token a window holds for the document on its screen: drawn at the first press, kept
// for every later press of the same document, dropped when the document is cleared.
class PostingToken {
  public:
    const QString& take() {
        if (token_.isEmpty())
            token_ = NewPostingToken();
        return token_;
    }
    void reset() { token_.clear(); }
    const QString& value() const { return token_; }

  private:
    QString token_;
};

// A document found by its token, with the numbers it was stored with.
struct StoredDocument {
    PostedDocument doc;
    QString invoiceNum;
    QString pkoNum;
};

// The document posted under the token, as `tr` sees it (nothing for an empty token).
std::optional<StoredDocument> FindPostedByToken(fb::Transaction& tr, const QString& token);

// For a write that makes no document (a mass change run from a window): false when a run under
// the token is stored already; otherwise writes the token, without a document, in `tr`.
bool ClaimRunToken(fb::Transaction& tr, const QString& token);

// Gives the family's header the numbers the found document was stored with.
void TakeStoredNumbers(const StoredDocument& stored, DocumentHeader& header);

enum class PostingOutcome { Written, NotWritten, Unknown };

// What became of a posting (or a run) whose connection broke, asked on `db` (connected again):
// a transaction of the lost attachment that still holds the token is waited for up to
// `waitSeconds`, then the answer is Unknown, as when the database cannot be read. `found`
// receives the document, when the token has one.
PostingOutcome LookUpPostingOutcome(fb::Database& db, const QString& token, int waitSeconds,
                                    std::optional<StoredDocument>* found = nullptr);

}  // namespace ledger
