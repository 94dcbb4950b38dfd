// The envelope: its geometry at a printer's resolution for every feed and size, the print into a
// PDF (the address running up the envelope for a vertical feed), and the dialog worked offscreen.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/ui/recordingui.h"
#include "rent/reports/envelope.h"
#include "tests/support/windowcheck.h"

namespace {

// Builds a QString from a UTF-8 literal, so the Cyrillic expectations compare correctly.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

using rentmail::Feed;
using rentmail::TBox;

// A PDF printer at 600 dpi on A4 without margins: its page is 4960 pixels wide.
void pdfPrinter(QPrinter& p, const QString& path) {
    // A4 is 210 mm, about 8.27 inches; at 600 dpi that is the 4960-pixel page width the geometry
    // cases use. Zero margins keep the page's left edge at pixel 0.
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setResolution(600);
    p.setPageSize(QPageSize(QPageSize::A4));
    p.setPageMargins(QMarginsF(0, 0, 0, 0));
    p.setOutputFileName(path);
}

// Counts pages by the last "/Count " entry in the raw PDF. Returns -1 when the file cannot be
// opened and 0 when no such entry exists.
int pdfPages(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = f.readAll();
    const int at = data.lastIndexOf("/Count ");
    if (at < 0)
        return 0;
    // 7 is the length of "/Count ". The digits that follow are read up to the first non-digit.
    int end = at + 7;
    while (end < data.size() && isdigit(uchar(data[end]))) ++end;
    return data.mid(at + 7, end - at - 7).toInt();
}

// The PDF as a picture, when the machine has pdftoppm (kept beside the shots to be looked at).
void keepPicture(const QString& pdf, const QString& name) {
    // Runs only when ZV_SHOTS_DIR is set and pdftoppm is on the path. It writes one PNG at 50 dpi
    // beside the other shots and fails nothing if absent.
    const QString dir = qEnvironmentVariable("ZV_SHOTS_DIR");
    if (dir.isEmpty() || QStandardPaths::findExecutable(u("pdftoppm")).isEmpty())
        return;
    QProcess::execute(u("pdftoppm"),
                      {u("-png"), u("-r"), u("50"), u("-singlefile"), pdf, dir + u("/") + name});
}

}  // namespace

// At 600 dpi size 10 is 9.5×600=5700 by 4.125×600=2475, and size 6-3/4 is 3900 by 2175. The
// 1001×301 block is centred with halves truncated: 5700/2−500=2350 and 2475/2−150=1087. A vertical
// feed swaps the envelope's width and height. A right feed places the envelope against the page's
// right edge at PW.
TEST(EnvelopeGeometry, EveryFeedAndSizeAt600Dpi) {
    const int PW = 4960;
    const struct {
        const char* name;
        int size;
        Feed feed;
        int X, Y;
        TBox envelope, block;
    } cases[] = {
        // "Size 10" is 9.5 x 4.125 in, "Size 6-3/4" 6.5 x 3.625 in; the block is 1001 x 301.
        {"left horizontal, size 10",
         0,
         Feed::LeftHorizontal,
         5700,
         2475,
         {0, 0, 5700, 2475},
         {2850 - 500, 1237 - 150, 2850 - 500 + 1001, 1237 - 150 + 301}},
        {"left vertical, size 10",
         0,
         Feed::LeftVertical,
         5700,
         2475,
         {0, 0, 2475, 5700},
         {1237 - 150, 2850 - 500, 1237 - 150 + 301, 2850 - 500 + 1001}},
        {"right horizontal, size 6-3/4",
         1,
         Feed::RightHorizontal,
         3900,
         2175,
         {PW - 3900, 0, PW, 2175},
         {PW - 3900 + 1950 - 500, 1087 - 150, PW - 3900 + 1950 - 500 + 1001, 1087 - 150 + 301}},
        // The example of the envelope's rules: the rightmost 2475 pixels, 5700 high.
        {"right vertical, size 10",
         0,
         Feed::RightVertical,
         5700,
         2475,
         {PW - 2475, 0, PW, 5700},
         {PW - 2475 + 1237 - 150, 2850 - 500, PW - 2475 + 1237 - 150 + 301, 2850 - 500 + 1001}},
        {"right vertical, size 6-3/4",
         1,
         Feed::RightVertical,
         3900,
         2175,
         {PW - 2175, 0, PW, 3900},
         {PW - 2175 + 1087 - 150, 1950 - 500, PW - 2175 + 1087 - 150 + 301, 1950 - 500 + 1001}},
    };
    for (const auto& c : cases) {
        // Both resolutions are 600, with the page width, the envelope size from kEnvelopes, the
        // feed, and the block's 1001 by 301 pixels.
        const rentmail::TEnvelopeGeometry g =
            rentmail::EnvelopeGeometry(600, 600, PW, rentmail::kEnvelopes[size_t(c.size)], c.feed, 1001, 301);
        EXPECT_EQ(g.X, c.X) << c.name;
        EXPECT_EQ(g.Y, c.Y) << c.name;
        EXPECT_EQ(g.envelope, c.envelope) << c.name;
        EXPECT_EQ(g.block, c.block) << c.name;
    }
}

// Text that reads as a number gives that size. Empty or non-numeric text falls back to 10.
TEST(EnvelopeGeometry, FontSizeFromItsText) {
    EXPECT_EQ(rentmail::FontSizeOf(u("12")), 12);
    EXPECT_EQ(rentmail::FontSizeOf(u("")), 10);
    EXPECT_EQ(rentmail::FontSizeOf(u("голям")), 10);
}

TEST(EnvelopePrint, AVerticalFeedIntoAPdfIn600Dpi) {
    QTemporaryDir dir;
    // Both feeds must fit the address on one page. The vertical one turns the text to run up the
    // envelope.
    for (const auto& [name, feed] : {std::pair{"envelope_vertical", Feed::RightVertical},
                                     std::pair{"envelope_horizontal", Feed::LeftHorizontal}}) {
        const QString pdf = dir.filePath(u(name) + u(".pdf"));
        QPrinter printer(QPrinter::HighResolution);
        pdfPrinter(printer, pdf);
        rentmail::TEnvelopeJob job;
        job.envelope = 0;
        job.feed = feed;
        job.fontSize = u("12");
        job.lines = {u("АЛФА ООД"), u("гр. София"), u("ул. Шипка 5"), u("Иван Петров")};
        ASSERT_TRUE(rentmail::PrintEnvelope(printer, job));
        EXPECT_EQ(pdfPages(pdf), 1) << name;
        keepPicture(pdf, u(name));
    }
    // Two copies on a printer that cannot repeat a page: two pages.
    const QString pdf = dir.filePath(u("copies.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    pdfPrinter(printer, pdf);
    printer.setCopyCount(2);
    rentmail::TEnvelopeJob job;
    job.lines = {u("АЛФА ООД"), u("гр. София"), u("ул. Шипка 5"), QString()};
    ASSERT_TRUE(rentmail::PrintEnvelope(printer, job));
    EXPECT_EQ(pdfPages(pdf), printer.supportsMultipleCopies() ? 1 : 2);
}

TEST(EnvelopeWindow, ShowsTheRecipientAndPrintsOrSaysWhyNot) {
    ui::ScopedRecordingUi rec;
    // Tpost is a shared global, so it is reset before the window reads the recipient from it.
    rentmail::Tpost = {};
    rentmail::Tpost.Name = u("АЛФА ООД");
    rentmail::Tpost.Settlement = u("гр. София");
    rentmail::Tpost.Address = u("ул. Шипка 5");
    rentmail::TfrmPostMailF w;
    EXPECT_EQ(testsupport::CheckWindow(w, u("envelope")), QStringList());
    EXPECT_EQ(w.windowTitle(), u("Плик за писмо"));
    EXPECT_EQ(w.edName->text(), u("АЛФА ООД"));
    EXPECT_EQ(w.edMol->text(), QString());
    // The defaults are font 8, the second size (6-3/4) and the third feed.
    EXPECT_EQ(w.cbFontSize->currentText(), u("8"));
    EXPECT_TRUE(w.rbSize[1]->isChecked());
    EXPECT_TRUE(w.rbFeed[2]->isChecked());
    // "Size 10" fed "Right Vertical": the envelope at the page's right edge, as the printer counts.
    w.rbSize[0]->setChecked(true);
    w.rbFeed[3]->setChecked(true);
    const int dpi = w.printer().logicalDpiX();
    EXPECT_EQ(w.geometry().X, int(dpi * 9.5));
    EXPECT_EQ(w.geometry().envelope.left + w.geometry().Y, w.geometry().envelope.right);
    EXPECT_EQ(w.preview->geometry().envelope, w.geometry().envelope);

    // Cancelled printer dialog: nothing. No printer chosen: the copies cannot be set.
    w.PrintClick();
    EXPECT_TRUE(rec->messages.isEmpty());
    // Accepting the dialog without setting up a printer fails at the copy count, with that
    // message.
    rec->dialogHandlers.push_back([](QDialog&) { return int(QDialog::Accepted); });
    w.PrintClick();
    EXPECT_EQ(rec->texts(), QStringList{u("Could not set printer copies")});

    // A PDF file as the printer: the envelope is printed.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u("envelope.pdf"));
    rec->messages.clear();
    // The handler turns the dialog's printer into a PDF file, so the accepted print produces one
    // real page.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& p = dynamic_cast<QPrintDialog&>(d);
        pdfPrinter(*p.printer(), pdf);
        return int(QDialog::Accepted);
    });
    w.edMol->setText(u("Иван Петров"));
    w.PrintClick();
    EXPECT_TRUE(rec->messages.isEmpty());
    EXPECT_EQ(pdfPages(pdf), 1);
    keepPicture(pdf, u("envelope_window"));
}

TEST(EnvelopeWindow, ShowEnvelopeOpensTheDialogForTheRecipient) {
    ui::ScopedRecordingUi rec;
    rentmail::Tpost = {};
    rentmail::Tpost.Name = u("МАРИЯ ГЕОРГИЕВА");
    QString shownName;
    // The handler reads the name field while the dialog is open, then rejects. ShowEnvelope also
    // leaves Heading set in Tpost.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        auto& f = dynamic_cast<rentmail::TfrmPostMailF&>(d);
        f.show();
        shownName = f.edName->text();
        return int(QDialog::Rejected);
    });
    rentmail::ShowEnvelope();
    EXPECT_EQ(rec->shownDialogs, QStringList{u("Плик за писмо")});
    EXPECT_EQ(shownName, u("МАРИЯ ГЕОРГИЕВА"));
    EXPECT_EQ(rentmail::Tpost.Heading, u("ПОЛУЧАТЕЛ"));
}
