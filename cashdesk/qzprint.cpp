/*
 * Lays out the desk's invoice and cash order as fixed-width text pages and sends them to a text
 * printer. QzInvoicePage and QzOrderPage build each line from a PrintDocument and the shared TIO
 * and TCust records, padding the columns to the 76-column page. cutToPage then trims the result to
 * the page's width and to 60 lines. The forms read their document again on every call to page().
 * They either show the lines in the text viewer or pass them to PrintQzPageDirect, which writes a
 * temporary print file in the user's printer mode and sends it as a raw job.
 */
#include "cashdesk/qzprint.h"

#include <QSaveFile>
#include <stdexcept>

#include "foundation/base/messages.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/globalrecords.h"
#include "foundation/viewers/rawprint.h"
#include "foundation/viewers/textviewer.h"
#include "platform/report/format.h"

namespace {

// Half the page, 38 columns: the width of the left column of a two-column line.
constexpr int kHalf = kQzPageWidth / 2;

QString money(double v) {
    return report::formatNumber(v, QStringLiteral("##0.00"));
}

// Two columns of a page line.
QString twoColumns(const QString& left, const QString& right) {
    // The left text is padded to 38 columns, so when it fits, the right text starts in column 39
    // on every header line.
    return PadRight(left, kHalf) + right;
}

// A label on the left and its value on the right of the page.
QString amountLine(const QString& label, const QString& value) {
    // The label is right-aligned in the first 62 columns and the value in the last 14, so every
    // amount ends at column 76 and the labels end at the same column.
    return PadLeft(label, kQzPageWidth - 14) + PadLeft(value, 14);
}

QString rule(QChar c = QLatin1Char('-')) {
    return RepeatChar(c, kQzPageWidth);
}

// The page as printed: lines cut to the width, and only the first page.
QStringList cutToPage(QStringList lines) {
    // Trailing spaces are dropped before the cut, so padding adds no width. Lines beyond 60 are
    // dropped, so an overlong page loses its end, not its start.
    for (QString& l : lines) {
        while (l.endsWith(QLatin1Char(' '))) l.chop(1);
        l = l.left(kQzPageWidth);
    }
    if (lines.size() > kQzPageLines)
        lines = lines.mid(0, kQzPageLines);
    return lines;
}

// The four payer lines of the cash order.
QStringList payerLines() {
    // The payer block that both the order and its receipt print. TCust must hold the payer before
    // a page is built.
    return {QStringLiteral("ВНОСИТЕЛ %1 ").arg(TCust.RNAME.trimmed()),
            QStringLiteral("гр./с %1 Ул. %2 ").arg(TCust.RNASMENAME.trimmed(), TCust.RAddr.trimmed()),
            QStringLiteral("ДДС N: %1 ЕИК/ЕГН:%2 ").arg(TCust.RVATN.trimmed(), CustIdNumber().trimmed()),
            QStringLiteral("МОЛ: %1").arg(TCust.RMOL.trimmed())};
}

}  // namespace

QStringList QzInvoicePage(const PrintDocument& doc, const QString& caption, int paymentKind,
                          const QDateTime& now) {
    const InvoiceBankTexts bank = InvoiceBank(doc);
    QStringList p;
    // The page header: recipient on the left, supplier on the right.
    p << twoColumns(QStringLiteral("ПОЛУЧАТЕЛ"), QStringLiteral("ДОСТАВЧИК"));
    p << twoColumns(TCust.RNAME.trimmed(), TIO.RInstitution.trimmed());
    p << twoColumns(QStringLiteral("Гр./с. ") + TCust.RNASMENAME.trimmed(), TIO.REkatteName.trimmed());
    p << twoColumns(QStringLiteral("Ул.N: ") + TCust.RAddr.trimmed(), TIO.RAddress.trimmed());
    p << twoColumns(QStringLiteral("ДДС N: ") + TCust.RVATN.trimmed(),
                    QStringLiteral(" ДДС N: %1").arg(TIO.RDnom.trimmed()));
    p << twoColumns(QStringLiteral("ЕИК/ЕГН ") + CustIdNumber().trimmed(),
                    QStringLiteral("ЕИК %1 ").arg(TIO.RBulstat.trimmed()));
    p << twoColumns(QStringLiteral("Банка:"), QStringLiteral("IBAN ") + bank.iban);
    p << twoColumns(QStringLiteral("Банкова с-ка N:"), QStringLiteral("BIC ") + bank.bic);
    p << twoColumns(QStringLiteral("МОЛ: ") + TCust.RMOL.trimmed(), QStringLiteral("Банка: ") + bank.bank);
    p << twoColumns(QString(), bank.branch);
    p << twoColumns(QString(), QStringLiteral("МОЛ. ") + TIO.RMol.trimmed());
    p << QStringLiteral("Място на сделката: ") + TIO.REkatteName.trimmed();
    p << QString();
    // The caption is upper-cased and followed by the number and the date joined with a slash,
    // centred on the page.
    p << PadCenter(
        QStringLiteral("%1 %2 ").arg(caption.toUpper(), doc.invoiceNum.trimmed() + QStringLiteral("/") +
                                                            doc.dateO.toString(QStringLiteral("dd.MM.yyyy"))),
        kQzPageWidth);
    p << PadCenter(QStringLiteral("ОРИГИНАЛ"), kQzPageWidth);
    p << QString();

    // The lines: text, unit, quantity, price and value.
    p << PadRight(QStringLiteral("Наименование на стоката или услугата"), 40) + QStringLiteral("М-ка ") +
             PadLeft(QStringLiteral("Кол."), 9) + PadLeft(QStringLiteral("Ед.цена"), 11) +
             PadLeft(QStringLiteral("Стойност"), 11);
    p << rule();
    // Each goods row is 40 + 6 + 8 + 11 + 11 = 76 columns, the same total width as the heading
    // above it. Quantity, price and value get two decimals through money.
    for (const PrintLine& l : doc.lines)
        p << PadRight(l.osn.trimmed(), 40) + PadCenter(l.measure.trimmed(), 6) + PadLeft(money(l.amount), 8) +
                 PadLeft(money(l.price), 11) + PadLeft(money(l.value), 11);

    // The footer (18 lines).
    p << rule();
    p << QStringLiteral("Основание за прилагане: ") + doc.applyOsn.trimmed();
    p << QStringLiteral("Забележка: ") + doc.notes.trimmed();
    p << amountLine(QStringLiteral("Сума:"), FormatSum(doc.items));
    p << amountLine(QStringLiteral("Данъчна основа"), FormatSum(doc.base));
    p << amountLine(QStringLiteral("ДДС %"), FormatSum(doc.ddsRate));
    p << amountLine(QStringLiteral("Начислен ДДС:"), FormatSum(doc.vat));
    p << amountLine(QStringLiteral("Сума за плащане"), FormatSum(doc.total));
    p << QStringLiteral("Начин на плащане: ") + InvoicePaymentText(doc, paymentKind);
    p << QStringLiteral("Словом: ") + SumInWords(doc.total);
    p << QStringLiteral("Дата на данъчно събитие: ") + DateWithTime(doc.dateO, now, QStringLiteral("ч.]"));
    p << QString();
    // TCust.Receiver entries 2, 3 and 4 fill the three receiver rows, in that order. No other
    // entries are printed.
    p << QStringLiteral("Получател: ") + TCust.Receiver[2].trimmed();
    p << QStringLiteral("Л.К.N:/дата: ") + TCust.Receiver[3].trimmed();
    p << QStringLiteral("Пълном.N:/дата: ") + TCust.Receiver[4].trimmed();
    p << QString();
    p << twoColumns(QStringLiteral("Получил:......"),
                    QStringLiteral("Съставил: ") + TIO.CurUserName.trimmed());
    p << twoColumns(QStringLiteral("         \\Подпис\\"), QStringLiteral("         \\Подпис\\"));
    return cutToPage(p);
}

// The cash order and its receipt, separated by a rule of '='. There are 11 lines before the rows,
// 10 after them up to the separator and 12 for the receipt, 33 in all, so up to 27 rows fit. With
// more rows, cutToPage drops the receipt's last lines first.
QStringList QzOrderPage(const PrintDocument& doc, int paymentKind, const QDateTime& now) {
    const QString number = PkoNumberText(doc);
    // paymentKind 0 gives the order heading and any other value the receipt heading. Both carry
    // the same number.
    const QString heading =
        paymentKind == 0 ? QStringLiteral("ПРИХОДЕН КАСОВ ОРДЕР N:") : QStringLiteral("КВИТАНЦИЯ N:");
    // The total, basis, words and signature lines are built once, because the order and the
    // receipt print them unchanged.
    const QString total = QStringLiteral("Внесена сума %1 лв на дата %2")
                              .arg(FormatSum(doc.total), doc.dateO.toString(QStringLiteral("dd.MM.yyyy")));
    const QString basis = QStringLiteral("Осн. %1 лв по ордер N: %2").arg(doc.osn.trimmed(), number);
    // The sum in words uses the total rounded to two places, while the total line formats the
    // stored value with FormatSum.
    const QString words = QStringLiteral("Словом: ") + SumInWords(Round2(doc.total));
    const QString signatures =
        twoColumns(QStringLiteral("Съставил \\Подпис......\\"), QStringLiteral("Вносител \\Подпис....\\"));

    QStringList p;
    p << QStringLiteral("Предприятие: %1 гр. %2").arg(TIO.RInstitution.trimmed(), TIO.REkatteName.trimmed());
    p << QStringLiteral("Ул. %1 ЕИК: %2 ДДС N:%3")
             .arg(TIO.RAddress.trimmed(), TIO.RBulstat.trimmed(), TIO.RDnom.trimmed());
    p << payerLines();
    p << QString();
    p << PadCenter(heading + QStringLiteral(" ") + number, kQzPageWidth);
    p << QString();
    p << PadRight(QStringLiteral("С-ка ДТ"), 11) + PadRight(QStringLiteral("С-ка КТ"), 11) +
             PadLeft(QStringLiteral("Сума КТ"), 10) + QStringLiteral(" ") + QStringLiteral("Текст");
    p << rule();
    // Each row is 10 + 1 + 10 + 1 + 10 + 1 + 40 = 73 columns: debit account, credit account, value
    // and text. These sit under heading columns of the same widths.
    for (const PrintLine& l : doc.lines)
        p << PadRight(l.dtAns.trimmed(), 10) + QStringLiteral(" ") + PadRight(l.ktAns.trimmed(), 10) +
                 QStringLiteral(" ") + PadLeft(money(l.value), 10) + QStringLiteral(" ") +
                 PadRight(l.osn.trimmed(), 40);
    p << rule();
    p << total;
    p << basis;
    p << words;
    p << QStringLiteral("Съставил: ") + TIO.CurUserName.trimmed();
    // The reference, then the registration date with the time that DateWithTime takes from now.
    p << QStringLiteral("Реф. ") + doc.ref.trimmed() + QStringLiteral("   Дата ") +
             DateWithTime(doc.dateR, now);
    p << QString();
    p << signatures;
    p << QString();
    p << rule(QLatin1Char('='));
    // The receipt the payer takes away.
    p << QStringLiteral("Предприятие: %1 гр. %2").arg(TIO.RInstitution.trimmed(), TIO.REkatteName.trimmed());
    p << QStringLiteral("Ул. %1 ЕИК %2 ДДС.N: %3")
             .arg(TIO.RAddress.trimmed(), TIO.RBulstat.trimmed(), TIO.RDnom.trimmed());
    p << PadCenter(QStringLiteral("КВИТАНЦИЯ N: ") + number, kQzPageWidth);
    p << payerLines();
    p << total;
    p << basis;
    p << words;
    p << QString();
    p << signatures;
    return cutToPage(p);
}

// ReadDosPrnMode runs first, so DosPrnMode holds the current mode and kind of print that
// BuildDosPrintFile encodes the lines with.
void PrintQzPageDirect(const QStringList& lines) {
    ReadDosPrnMode();
    const QString path = TmpPrnPath();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial print file behind. A failure of open, write or commit shows one
    // message, and nothing is printed.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(BuildDosPrintFile(lines, DosPrnMode.nMode, DosPrnMode.nKindPrn)) < 0 || !f.commit()) {
        ShowError(QStringLiteral("Cannot create file \"%1\"").arg(path));
        return;
    }
    // RawPrintFile returning false gives a general message. A runtime_error it throws is shown
    // with its own text.
    try {
        if (!RawPrintFile(path, QString(), true))
            AppMessageBox(QStringLiteral("Error printing..."));
    } catch (const std::runtime_error& e) {
        ShowError(QString::fromUtf8(e.what()));
    }
}

// The document is read again on each call, so Preview and Print show the database as it is at that
// moment.
QStringList TfrmQzInvoiceF::page() const {
    return QzInvoicePage(ReadInvoiceDocument(Datam->db, orderId), caption, paymentKind);
}

void TfrmQzInvoiceF::Preview() const {
    QStringList lines = page();
    ShowTextViewer2(lines, caption, true, true);
}

void TfrmQzInvoiceF::Print() const {
    PrintQzPageDirect(page());
}

// Like the invoice form, but the document is read through ReadOrderDocument.
QStringList TfrmQzOF::page() const {
    return QzOrderPage(ReadOrderDocument(Datam->db, orderId), paymentKind);
}

void TfrmQzOF::Preview() const {
    QStringList lines = page();
    // The order's viewer has a fixed title, unlike the invoice's, which uses the caption.
    ShowTextViewer2(lines, QStringLiteral("ПКО"), true, true);
}

void TfrmQzOF::Print() const {
    PrintQzPageDirect(page());
}
