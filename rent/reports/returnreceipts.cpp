/*
 * Builds print previews of post delivery-notice receipts, one receipt per row of the caller's
 * rows. ReadReceiptPersons first reads each row's person through Cust_By_Id in one read-committed
 * transaction. ReceiptsPrintout then splits those persons into pages: two to a page for the Report
 * form, one for the others. Its paint callback calls PaintReceipt for each slot, which draws the
 * form picture and then that form's text places. The three Show functions chain these steps with a
 * fixed form, and only the Report form gets an outgoing number.
 */
#include "rent/reports/returnreceipts.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPainter>

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/report/report.h"

namespace rentmail {

namespace {

// One text on the receipt, in millimetres. Left is measured like the picture's left, from the
// page's drawing area, while top is added to the receipt band's top. A zero width lets the text
// take its own measured width.
struct Place {
    double left, top;
    int size;
    QString text;
    double width = 0;  // a fixed width; 0: the text's own
    bool bold = false;
};

// The form picture comes from the Qt resources and is drawn at kFormWidth by kFormHeight mm.
// kReportBand is the vertical step between the two receipts of a Report page, so the second
// receipt and all its places start 97.9 mm lower.
const QString kForm = QStringLiteral(":/templates/razpiskainv.png");
constexpr double kFormWidth = 129.0, kFormHeight = 97.2;
constexpr double kReportBand = 97.9;

// The preventive control's rows carry their person in RCUST_ID; the closes' and the report's rows
// carry it in CUST_ID.
QString PersonColumn(ReceiptForm form) {
    return form == ReceiptForm::Prevent ? QStringLiteral("RCUST_ID") : QStringLiteral("CUST_ID");
}

// Places are rebuilt for every receipt from the person and the institution config. Only the Report
// form adds the outgoing number, two bold "x" marks and a fixed 53.1 mm width for the name.
// Prevent differs from Close only in moving the address, department and region 0.4 mm lower.
std::vector<Place> Places(ReceiptForm form, const TReceiptPerson& p, const QString& outgoing) {
    const TOnr& c = InstitutionConfig;
    if (form == ReceiptForm::Report)
        return {
            {45.9, 22.7, 9, p.name, 53.1},
            {45.9, 26.9, 9, p.settlement},
            {75.8, 26.9, 9, p.street},
            {45.9, 30.6, 9, p.address},
            {111.1, 23.4, 8, c.RInstitution},
            {111.1, 27.3, 8, c.RDepartName},
            {121.7, 31.75, 8, c.RAddress},
            {119.9, 40.1, 8, c.ROblastName},
            {111.1, 45.2, 8, c.Rpkod},
            {134.1, 45.2, 8, c.REkatteName},
            {54.7, 45.9, 8, OutgoingNumberText(outgoing)},
            {47.4, 38.8, 8, QStringLiteral("x"), 0, true},
            {77.4, 8.8, 8, QStringLiteral("x"), 0, true},
        };
    const bool prevent = form == ReceiptForm::Prevent;
    return {
        {44.1, 22.7, 9, p.name},           {47.6, 26.5, 9, p.settlement},
        {74.1, 26.5, 9, p.street},         {44.1, prevent ? 30.4 : 30.0, 9, p.address},
        {109.4, 22.9, 10, c.RInstitution}, {109.4, prevent ? 26.9 : 26.5, 10, c.RDepartName},
        {118.2, 31.75, 10, c.RAddress},    {116.4, prevent ? 39.2 : 38.8, 10, c.ROblastName},
        {121.7, 44.1, 10, c.Rpkod},        {132.3, 44.1, 10, c.REkatteName},
    };
}

void PaintReceipt(report::Canvas& c, double top, ReceiptForm form, const QImage& picture,
                  const TReceiptPerson& person, const QString& outgoing) {
    // The Report picture sits 3.5 mm further right (38.8 against 35.3), and its places are laid
    // out to match.
    const double left = form == ReceiptForm::Report ? 38.8 : 35.3;
    c.painter().drawImage(c.rectMm(left, top, kFormWidth, kFormHeight), picture);
    for (const Place& t : Places(form, person, outgoing)) {
        // Empty texts are skipped, so a row without a person gets the picture and the
        // institution's fields only.
        if (t.text.isEmpty())
            continue;
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(t.size);
        font.setBold(t.bold);
        c.setFont(font);
        // A text runs on to the right from its place, as a label left at its own width.
        const double w = t.width > 0 ? t.width : std::max(1.0, c.textWidth(t.text) + 1.0);
        // lineHeight is read after setFont, so each place's height follows its own point size. A
        // measured width of 20 mm gives a 21 mm box, and the max keeps any box at least 1 mm wide.
        c.text(t.left, top + t.top, w, c.lineHeight(), t.text, Qt::AlignLeft | Qt::AlignTop);
    }
}

// A null column gives an empty string, which PaintReceipt then skips, rather than text built from
// the null.
QString Trimmed(const fb::Query& q, const char* column) {
    const fb::Value v = q.value(QString::fromLatin1(column));
    return v.isNull() ? QString() : v.toString().trimmed();
}

}  // namespace

// Blank input such as "  " gives an empty text, which is not painted. Otherwise the untrimmed
// input is appended, so " 12 " keeps its blanks after the prefix.
QString OutgoingNumberText(const QString& entered) {
    return entered.trimmed().isEmpty() ? QString() : QStringLiteral("Изх.N: ") + entered;
}

std::vector<TReceiptPerson> ReadReceiptPersons(ReceiptForm form, const TRows& rows) {
    std::vector<TReceiptPerson> persons;
    persons.reserve(size_t(rows.count()));
    fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
    tr.start();
    const QString column = PersonColumn(form);
    for (int r = 0; r < rows.count(); ++r) {
        TReceiptPerson p;
        const QVariant id = rows.value(r, column);
        // A closed rows set, or a row with a missing or null id, still gets an empty person. This
        // keeps persons index for index with the rows.
        if (rows.open && id.isValid() && !id.isNull()) {
            fb::Query& q = tr.prepared(QStringLiteral("Select * from Cust_By_Id(:ncust_id);"));
            q.bind(QStringLiteral("ncust_id"), id.toInt());
            q.exec();
            if (q.next())
                p = {Trimmed(q, "RNAME"), Trimmed(q, "RNASMENAME"), Trimmed(q, "RSTREETNAME"),
                     Trimmed(q, "RADDR")};
            // The query is closed before the next row binds a new id into it.
            q.close();
        }
        persons.push_back(p);
    }
    tr.commit();
    return persons;
}

std::unique_ptr<report::PagePrintout> ReceiptsPrintout(ReceiptForm form, std::vector<TReceiptPerson> persons,
                                                       const QString& outgoing) {
    auto p = std::make_unique<report::PagePrintout>();
    p->documentName = QStringLiteral("Обратни разписки");
    const int perPage = form == ReceiptForm::Report ? 2 : 1;
    const int n = int(persons.size());
    // Pages are persons divided by perPage, rounded up, and never fewer than one, so an empty list
    // still previews one page. Five persons on the Report form give (5+1)/2 = 3 pages.
    p->pages = std::max(1, (n + perPage - 1) / perPage);
    // The Report form's two receipts need the smaller top and bottom margins.
    if (form == ReceiptForm::Report)
        p->pageLayout.setMargins(QMarginsF(10, 5, 10, 5));
    else
        p->pageLayout.setMargins(QMarginsF(10, 10, 10, 10));
    const QImage picture(kForm);
    // The persons are moved into the callback and the picture and outgoing text are captured by
    // value. The printout therefore holds its own data after this function returns.
    p->paint = [form, persons = std::move(persons), outgoing, picture, perPage](report::Canvas& c, int page) {
        for (int k = 0; k < perPage; ++k) {
            const int row = page * perPage + k;
            // Stops the page once the persons run out, e.g. when the last page of a Report
            // printout has only its upper receipt.
            if (row >= int(persons.size()))
                return;
            // The band top is 0 for the first slot and 97.9 mm for the second.
            PaintReceipt(c, k * kReportBand, form, picture, persons[size_t(row)], outgoing);
        }
    };
    return p;
}

namespace {

void Preview(ReceiptForm form, const TRows& rows, const QString& outgoing) {
    const std::unique_ptr<report::PagePrintout> p =
        ReceiptsPrintout(form, ReadReceiptPersons(form, rows), outgoing);
    report::preview(*p);
}

}  // namespace

void ShowRazpiskaF(const TRows& rows) {
    Preview(ReceiptForm::Close, rows, QString());
}

void ShowRazpiskaSprF(const TRows& rows, const QString& outgoing) {
    Preview(ReceiptForm::Report, rows, outgoing);
}

void ShowRazpiskaPrevF(const TRows& rows) {
    Preview(ReceiptForm::Prevent, rows, QString());
}

}  // namespace rentmail
