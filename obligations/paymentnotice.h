#pragma once
// The payment notice "ИЗВЕСТИЕ ЗА ПЛАЩАНЕ" of a posted accrual: who owes (TCust), who is owed (TIO),
// the document's lines, the total and the total in words. A text-mode page (TfrmQzDTF) shown in
// the text viewer or sent raw to the printer, and a desktop printout (TQDTF) with preview, printer
// and PDF. The caller fills TIO and TCust before. The dialog is TfrmDTPrnF in frmtaxfree.h.

#include <QStringList>

#include "cashdesk/printdata.h"
#include "cashdesk/qprint.h"

// The text-mode page of the notice, in character cells.
QStringList QzNoticePage(const PrintDocument& doc);
// The desktop printout of the notice.
PrintSheet NoticeSheet(const PrintDocument& doc);

class TfrmQzDTF {
  public:
    int orderId = 0;
    int extra = 0;  // kept with the printout; it plays no part in it

    QStringList page() const;
    void Preview() const;
    void Print() const;
};

class TQDTF {
  public:
    int orderId = 0;
    int extra = 0;

    PrintSheet sheet() const;
    void Preview() const;
    bool PrintToPdf(const QString& path) const;
};
