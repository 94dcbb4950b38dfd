#pragma once
// "Сметки за осчетоводяване на документа" of the certification of monthly invoices: the desk's
// posting-accounts dialog without the kind of document (a certification always pays invoices):
// the cash or bank account of the debit side, the sales-VAT account and the basis of the
// payment document, left in the global record TDT.

#include <QString>

#include "cashdesk/postingaccounts.h"

// 0 when "Добре" passed its checks and TDT holds the choice; 1 when the dialog was left any
// other way (TDT is then not to be relied on).
short AskInvProAccounts(int paymentKind, int taxable, int articleId, const QString& basisText);

class TfrmInvProDTF : public TfrmInvDTF {
    Q_OBJECT
  public:
    TfrmInvProDTF(int paymentKind, int taxable, int articleId, const QString& basisText,
                  QWidget* parent = nullptr)
        : TfrmInvDTF(paymentKind, taxable, articleId, basisText, parent, false) {}
};
