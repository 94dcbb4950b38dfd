#pragma once
// Document, operation and order numbers from the numbering procedures, drawn inside
// a given transaction so that a rollback gives them back. The statements are kept with
// the transaction (prepared once per attachment), since postings draw a number for
// every article.

#include <QString>
#include <optional>

#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

class NumberSource {
  public:
    explicit NumberSource(fb::Transaction& tr) : tr_(tr) {}

    int orderId();                // GetNOrdersId: the next document id
    int ordersNum();              // GetOrdersNum: the next number of a reference
    qint64 invoiceNumber();       // GetNumInvoice: 0 when the range is used up
    qint64 protocolNumber();      // GetNumProt: 0 when the range is used up
    int monthOperNum(int month);  // GetMonthOperNum: the next operation number of a month
    int vidOrderNum(int code);    // GetVidOrderNum: the next number of a kind of order

    fb::Transaction& transaction() { return tr_; }

  private:
    fb::Query& prepared(const char* sql);
    // `q` calls `procedure`, whose result is `column`, with `argument` if it has one.
    qint64 draw(fb::Query& q, const char* procedure, const char* column,
                std::optional<int> argument = std::nullopt);
    std::optional<qint64> drawTakingTurn(const char* procedure, const char* column,
                                         std::optional<int> argument);
    fb::Transaction& tr_;
};

// The invoice and protocol number texts and their messages.
extern const QString kBadInvoiceNumberText;
extern const QString kBadProtocolNumberText;
