/*
 * Builds the annulment protocol's page and prints it. TQprotoF::sheet reads the protocol's
 * Invoices row and its person in one read transaction, and FillProtocolParties fills the shared
 * TIO and TCust records. ProtocolSheet then lays the page out from the row and those records,
 * using a Writer that moves a millimetre cursor down the sheet. Because ProtocolSheet reads TIO
 * and TCust as they stand, FillProtocolParties has to run before it, as sheet does.
 * ProtocolPrintout puts the sheet on a Letter portrait page, which Preview shows and PrintToPdf
 * writes to a file.
 */
#include "cashdesk/qproto.h"

#include <QPageSize>

#include "cashdesk/annulprotocol.h"
#include "cashdesk/printdata.h"
#include "foundation/base/toolbox.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/format.h"

namespace {

constexpr double kWidth = 185;  // Letter portrait within 15 mm side margins
constexpr double kStep = 4.6;   // one line of 9 pt
// The two party boxes are each kHalf wide. The right box starts at kRight, 5 mm after the left one
// ends, and ends at 95 + 90 = 185, the same as kWidth.
constexpr double kHalf = 90, kRight = 95;
// In a labelled row the label takes kLabel mm after a 2 mm inset. The value gets the rest of the
// box less 2 mm on each side: 90 - 4 - 37 = 49 mm.
constexpr double kLabel = 37;  // the labels of a party box

// Amounts are shown as report::formatValue renders them, with two decimals.
QString money(const QVariant& v) {
    return report::formatValue(v, QStringLiteral("##0.00"));
}

QString dateText(const QDate& d) {
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

// The protocol's own font: the desk's print font when one is set, else Arial 9 pt.
QFont ProtocolFont() {
    // Datam is tested first, so the Arial fallback is also used when there is no data module.
    if (Datam && Datam->settings.winPrintFont)
        return WinPrintoutFont();
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(9);
    return f;
}

// Appends items to a PrintSheet at a running vertical cursor y, in millimetres. Text items take y
// as their top, and next() moves the cursor down by whole or fractional lines of kStep.
class Writer {
  public:
    explicit Writer(PrintSheet& sheet) : s_(sheet) {}

    double y = 0;

    // A text item is kStep times its scale tall, so a title at scale 1.5 is 6.9 mm. The returned
    // reference points into the sheet's vector and stays valid only until the next item is added.
    PrintSheet::Item& text(double x, double w, const QString& t, int flags = Qt::AlignLeft | Qt::AlignVCenter,
                           double scale = 1) {
        PrintSheet::Item i;
        i.x = x;
        i.y = y;
        i.w = w;
        i.h = kStep * scale;
        i.text = t;
        i.flags = flags;
        i.scale = scale;
        s_.items.push_back(i);
        return s_.items.back();
    }
    PrintSheet::Item& bold(double x, double w, const QString& t, int flags = Qt::AlignLeft | Qt::AlignVCenter,
                           double scale = 1) {
        PrintSheet::Item& i = text(x, w, t, flags, scale);
        i.bold = true;
        return i;
    }
    // A framed rectangle from yTop with its own height. Unlike line, it ignores the cursor, so a
    // box can be drawn after its contents once their height is known.
    void box(double x, double yTop, double w, double h) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x;
        i.y = yTop;
        i.w = w;
        i.h = h;
        s_.items.push_back(i);
    }
    // A horizontal rule at the cursor. Its height stays 0 and its width is x2 - x1.
    void line(double x1, double x2) {
        PrintSheet::Item i;
        i.isLine = true;
        i.x = x1;
        i.y = y;
        i.w = x2 - x1;
        s_.items.push_back(i);
    }
    void next(double lines = 1) { y += kStep * lines; }

  private:
    PrintSheet& s_;
};

constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignVCenter;
constexpr Qt::Alignment kRightAligned = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

// Reads one Invoices row by id. When there is none, every field keeps its default: the amounts
// stay null QVariants and the dates invalid, and ProtocolSheet checks both before writing the sum
// in words and the payment date.
ProtocolPrintRow ReadProtocolRow(fb::Transaction& tr, int protocolId) {
    ProtocolPrintRow r;
    fb::Query q(tr, QStringLiteral("Select * from Invoices where id=:id;"));
    q.bind(QStringLiteral("id"), protocolId).exec();
    if (q.next()) {
        auto v = [&](const char* column) { return q.value(QString::fromLatin1(column)); };
        r.id = v("ID").toInt();
        r.custId = v("CUST_ID").toInt();  // 0 when null
        r.number = v("INVNUM").toString();
        r.oldNumber = v("OLDINVNUM").toString();
        r.newNumber = v("NEWINVNUM").toString();
        r.osn = v("OSN").toString();
        r.date = v("INVDATE").toDate();
        r.oldDate = v("OLDINVDATE").toDate();
        r.newDate = v("NEWINVDATE").toDate();
        r.items = v("AMOUNT_ITEMS").toVariant();
        r.base = v("AMOUNT_DDS_BASE").toVariant();
        r.rate = v("DDSRATE").toVariant();
        r.vat = v("AMOUNT_DDS").toVariant();
        r.total = v("AMOUNT_TOTAL").toVariant();
    }
    q.close();
    return r;
}

// FillIOFromInstitution and ClearCust run first, so TIO is current and TCust is empty when the
// person is not found, custId 0 included.
void FillProtocolParties(fb::Transaction& tr, int custId) {
    FillIOFromInstitution();
    ClearCust();
    fb::Query q(tr, QStringLiteral("Select * from Cust_By_Id(:pCust_id);"));
    q.bind(QStringLiteral("pCust_id"), custId).exec();
    if (q.next()) {
        auto text = [&](const char* column) { return q.value(QString::fromLatin1(column)).toString(); };
        // The name and RVIDNAMEINI are joined with two spaces into one name line.
        TCust.RNAME = text("RNAME") + QStringLiteral("  ") + text("RVIDNAMEINI");
        TCust.RNASMENAME = text("RNASMENAME");
        TCust.RAddr = text("RADDR");
        TCust.RMOL = text("RMOL");
        TCust.REGN = text("REGN");
        TCust.RBULSTAT = text("RBULSTAT");
        TCust.Rcust_Id = q.value(QStringLiteral("RCUST_ID")).toInt();
        TCust.RVATN = text("RVATN");
    }
    q.close();
}

PrintSheet ProtocolSheet(const ProtocolPrintRow& row, const QDateTime& now) {
    PrintSheet sheet;
    sheet.font = ProtocolFont();
    Writer w(sheet);

    // The parties, framed side by side: a label and its value on each line.
    using Line = std::pair<QString, QString>;
    const std::vector<Line> left = {{TCust.RNAME.trimmed(), {}},
                                    {TCust.RNASMENAME.trimmed(), {}},
                                    {TCust.RAddr.trimmed(), {}},
                                    {QStringLiteral("ДДС N:"), TCust.RVATN.trimmed()},
                                    {QStringLiteral("ЕИК/ЕГН"), CustIdNumber().trimmed()},
                                    {QStringLiteral("Банк. с/ка"), {}},
                                    {QStringLiteral("М.О.Л."), TCust.RMOL.trimmed()},
                                    {QStringLiteral("Място на сделката:"), TIO.REkatteName.trimmed()}};
    const std::vector<Line> right = {{TIO.RInstitution.trimmed(), {}},
                                     {TIO.REkatteName.trimmed(), {}},
                                     {TIO.RAddress.trimmed(), {}},
                                     {InstitutionIdsText(), {}},
                                     {QStringLiteral("IBAN"), InstitutionConfig.RBankAcc.trimmed()},
                                     {QStringLiteral("BIC"), InstitutionConfig.RBankCode.trimmed()},
                                     {QStringLiteral("Банка"), InstitutionConfig.RBankName.trimmed()},
                                     {QString(), InstitutionConfig.RBankBranch.trimmed()},
                                     {QStringLiteral("М.О.Л."), TIO.RMol.trimmed()}};
    // An unlabelled row puts its first text across the box less 4 mm. A labelled row puts the
    // label, if any, in the kLabel column and the value after it, so the bank branch row, which
    // has an empty label, still lines its value up with the others.
    auto put = [&](double x, const Line& l, bool labelled) {
        if (!labelled) {
            w.text(x + 2, kHalf - 4, l.first);
            return;
        }
        if (!l.first.isEmpty())
            w.text(x + 2, kLabel, l.first);
        w.text(x + 2 + kLabel, kHalf - 4 - kLabel, l.second);
    };
    // The boxes are drawn after the rows so that their height is known. With the right box's 9
    // rows the cursor moves 0.2 + 1 + 9 + 0.2 = 10.4 lines, 47.84 mm, and both boxes take that
    // height, so they stay equal although the left one has 8 rows.
    const double top = w.y;
    w.next(0.2);
    w.bold(2, kHalf - 4, QStringLiteral("ПОЛУЧАТЕЛ:"));
    w.bold(kRight + 2, kHalf - 4, QStringLiteral("ДОСТАВЧИК"));
    w.next();
    // Left rows from index 3 and right rows from index 4 are labelled. The shorter left list
    // simply stops, leaving its box's last line empty.
    for (size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        if (i < left.size())
            put(0, left[i], i >= 3);
        if (i < right.size())
            put(kRight, right[i], i >= 4);
        w.next();
    }
    w.next(0.2);
    w.box(0, top, kHalf, w.y - top);
    w.box(kRight, top, kHalf, w.y - top);
    w.next(1.5);

    // The title.
    w.bold(20, 55, QStringLiteral("ПРОТОКОЛ"), kRightAligned, 1.5);
    // The title is split over fixed columns, so the word, the number sign, the number and the date
    // share one line at scale 1.5.
    w.bold(77, 10, QStringLiteral("N:"), Qt::AlignLeft | Qt::AlignVCenter, 1.5);
    w.bold(87, 43, row.number.trimmed(), Qt::AlignLeft | Qt::AlignVCenter, 1.5);
    w.text(130, 15, QStringLiteral("Дата"), kRightAligned, 1.5);
    w.text(147, 38, dateText(row.date), Qt::AlignLeft | Qt::AlignVCenter, 1.5);
    w.next(1.7);
    w.bold(0, kWidth, QStringLiteral("ОРИГИНАЛ"), kCentre, 1.2);
    w.next(2);

    // What was reversed and by what.
    w.text(0, 60, QStringLiteral("Стар анулиран документ номер:"));
    w.bold(60, 40, row.oldNumber.trimmed());
    w.text(100, 15, QStringLiteral("Дата:"));
    w.bold(115, 30, dateText(row.oldDate));
    w.next();
    w.text(0, 60, QStringLiteral("Нов документ номер:"));
    w.bold(60, 40, row.newNumber.trimmed());
    w.text(100, 15, QStringLiteral("Дата:"));
    w.bold(115, 30, dateText(row.newDate));
    w.next(1.5);
    w.line(0, kWidth);
    w.next(0.5);

    // The amounts.
    const std::vector<Line> sums = {{QStringLiteral("Сума"), money(row.items)},
                                    {QStringLiteral("Данъчна основа"), money(row.base)},
                                    {QStringLiteral("ДДС %"), money(row.rate)},
                                    {QStringLiteral("Начислен ДДС"), money(row.vat)},
                                    {QStringLiteral("Сума за плащане"), money(row.total)}};
    // Only the last row, the amount to pay, is bold.
    for (size_t i = 0; i < sums.size(); ++i) {
        w.text(95, 55, sums[i].first, kRightAligned);
        if (i + 1 == sums.size())
            w.bold(155, 30, sums[i].second, kRightAligned);
        else
            w.text(155, 30, sums[i].second, kRightAligned);
        w.next();
    }
    w.next(0.5);
    w.line(0, kWidth);
    w.next(0.5);

    // The reason and the payment.
    constexpr double kCaption = 80;
    // Each label takes the kCaption column and its value fills the rest of kWidth. The sum in
    // words is left empty for a null total, and the payment date for an invalid date, so an empty
    // form prints without them.
    const std::vector<Line> facts = {{QStringLiteral("Основанние за анулиране"), row.osn.trimmed()},
                                     {QStringLiteral("Обща стойност(словом)"),
                                      row.total.isNull() ? QString() : SumInWords(row.total.toDouble())},
                                     {QStringLiteral("Начин на плащане:"), QStringLiteral("В брой")},
                                     {QStringLiteral("Дата на плащане(Дата на данъчно събитие)"),
                                      row.date.isValid() ? DateWithTime(row.date, now) : QString()}};
    for (const Line& f : facts) {
        w.text(0, kCaption, f.first);
        w.bold(kCaption, kWidth - kCaption, f.second);
        w.next();
    }
    w.next(3);

    // The signatures.
    w.text(0, 45, QStringLiteral("Получил:..................."));
    w.text(100, 20, QStringLiteral("Съставил"));
    w.text(120, 65, TIO.CurUserName.trimmed());
    w.next();
    w.text(0, 45, QStringLiteral("/Подпис/"), kCentre);
    w.text(100, 85, QStringLiteral("/Подпис/"), kCentre);
    return sheet;
}

// The sheet's own printout gets a Letter portrait layout with 15 mm sides, which leaves room for
// the 185 mm width the layout uses.
std::unique_ptr<report::PagePrintout> ProtocolPrintout(const PrintSheet& sheet) {
    auto p = sheet.printout(QStringLiteral("ПРОТОКОЛ"));
    p->pageLayout = QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                QMarginsF(15, 10, 15, 10), QPageLayout::Millimeter);
    return p;
}

// The transaction is committed before the sheet is built, because ProtocolSheet only reads the
// row, TIO and TCust, and these are in memory by then.
PrintSheet TQprotoF::sheet() const {
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
    fb::TransactionGuard guard(tr);
    const ProtocolPrintRow row = ReadProtocolRow(tr, protocolId);
    FillProtocolParties(tr, row.custId);
    guard.commit();
    return ProtocolSheet(row);
}

// The sheet is built anew on each call, so the database is read again every time.
void TQprotoF::Preview() const {
    auto p = ProtocolPrintout(sheet());
    report::preview(*p);
}

bool TQprotoF::PrintToPdf(const QString& path) const {
    auto p = ProtocolPrintout(sheet());
    return report::printToPdf(*p, path);
}

// The protocol id is found in a transaction of its own that ends before Preview, which opens a
// second transaction to read the row.
void PrintProtocol(int oldRowId, int newRowId) {
    TQprotoF form;
    {
        fb::Transaction tr(Datam->db, fb::Isolation::ReadCommittedNoWait);
        fb::TransactionGuard guard(tr);
        form.protocolId = FindProtocol(tr, oldRowId, newRowId);
        guard.commit();
    }
    form.Preview();
}
