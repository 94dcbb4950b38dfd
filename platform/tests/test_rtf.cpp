#include <gtest/gtest.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/rtf/rtftemplate.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/testsupport.h"

namespace {

// The open is not checked; a missing file reads as empty, which callers then compare against.
QByteArray readAll(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// An ASSERT inside a void helper only returns from the helper; the test itself carries on after a
// failed write.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Removes what a previous run left, so the file-list checks start from an empty folder.
QString freshFolder(const QString& name) {
    const QString dir = testsupport::scratchDir() + u'/' + name;
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    return dir;
}

TEST(RtfText, EscapesAndCyrillicSurviveAsRtf) {
    struct Case {
        QString text;
        QByteArray rtf;
    } cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QStringLiteral("a{b}c\\"), "a\\{b\\}c\\\\"},
        {QStringLiteral("ред 1\nред 2"),
         "{\\uc1 \\u1088\\'f0\\u1077\\'e5\\u1076\\'e4 1\\line \\u1088\\'f0\\u1077\\'e5\\u1076\\'e4 2}"},
        {QStringLiteral("Ёё№"), "{\\uc1 \\u1025\\'a8\\u1105\\'b8\\u8470\\'b9}"},
        {QStringLiteral("€"), "{\\uc1 \\u8364\\'88}"},
        {QStringLiteral("∑"), "{\\uc1 \\u8721?}"},  // not in code page 1251
        {QStringLiteral("a\tb"), "a\\tab b"},
    };
    for (const Case& c : cases) EXPECT_EQ(rtf::encodeText(c.text), c.rtf) << c.text.toStdString();
}

// A master/detail template: documents with their lines.
const QByteArray kTemplate =
    "{\\rtf1\\ansi\\ansicpg1251 <<Owner>>\\par <<cTitle>>\\par\n"
    "<<scan QryN>>\\trowd\\cellx1000 <<QryN.REF>>\\cell <<QryN.TOTAL:##0.00>>\\cell\\row\n"
    "<<scan QryO>>\\trowd\\cellx500 <<QryO.OSN>>\\cell <<QryO.NVALUE>>\\cell\\row\n<<endscan>>"
    "<<endscan>>\\par <<cFilter>> <<Missing>>.}";

// Each QryN row is followed only by its own QryO lines: F1 (ORDER_ID 1) gets Такса 10.00 and ДДС
// 2.50, and F2 gets Такса 3.00. The unknown <<Missing>> leaves nothing, hence "2024 .". The mask
// written in the tag formats TOTAL as "12.50".
const QByteArray kExpected =
    "{\\rtf1\\ansi\\ansicpg1251 {\\uc1 "
    "\\u1054\\'ce\\u1073\\'e1\\u1097\\'f9\\u1080\\'e8\\u1085\\'ed\\u1072\\'e0 "
    "X}\\par {\\uc1 \\u1054\\'ce\\u1055\\'cf\\u1048\\'c8\\u1057\\'d1}\\par\n"
    "\\trowd\\cellx1000 F1\\cell 12.50\\cell\\row\n"
    "\\trowd\\cellx500 {\\uc1 \\u1058\\'d2\\u1072\\'e0\\u1082\\'ea\\u1089\\'f1\\u1072\\'e0}\\cell "
    "10.00\\cell\\row\n"
    "\\trowd\\cellx500 {\\uc1 \\u1044\\'c4\\u1044\\'c4\\u1057\\'d1}\\cell 2.50\\cell\\row\n"
    "\\trowd\\cellx1000 F2\\cell 3.00\\cell\\row\n"
    "\\trowd\\cellx500 {\\uc1 \\u1058\\'d2\\u1072\\'e0\\u1082\\'ea\\u1089\\'f1\\u1072\\'e0}\\cell "
    "3.00\\cell\\row\n"
    "\\par 2024 .}";

// addValue takes "name=value". QryN's two rows carry ORDER_ID 1 and 2, the keys the details match
// on.
void fillMasters(rtf::TemplateFiller& f) {
    f.addValue(QStringLiteral("Owner=Община X"));
    f.addValue(QStringLiteral("cTitle=ОПИС"));
    f.addValue(QStringLiteral("cFilter=2024"));
    f.dataSet(QStringLiteral("QryN"))
        .setRows({QStringLiteral("ORDER_ID"), QStringLiteral("REF"), QStringLiteral("TOTAL")},
                 {{1, QStringLiteral("F1"), 12.5}, {2, QStringLiteral("F2"), 3.0}});
}

// The format is set under lowercase "nvalue" and still applies to NVALUE, so field names match
// without case. After linkTo on ORDER_ID, the inner scan walks only the QryO rows whose ORDER_ID
// equals the current QryN row's.
TEST(RtfTemplate, VariablesAndMasterDetailRowsLinkedInMemory) {
    rtf::TemplateFiller f;
    fillMasters(f);
    rtf::DataSet& lines = f.dataSet(QStringLiteral("QryO"));
    lines.setRows({QStringLiteral("ORDER_ID"), QStringLiteral("OSN"), QStringLiteral("NVALUE")},
                  {{1, QStringLiteral("Такса"), 10.0},
                   {2, QStringLiteral("Такса"), 3.0},
                   {1, QStringLiteral("ДДС"), 2.5}});
    lines.setFormat(QStringLiteral("nvalue"), QStringLiteral("##0.00"));
    lines.linkTo(QStringLiteral("QryN"), QStringLiteral("ORDER_ID"), QStringLiteral("ORDER_ID"));
    EXPECT_EQ(f.fill(kTemplate), kExpected);
}

// onScanRecord runs for each QryN row, before that row's body is filled, and replaces QryO's rows.
// QryO has no link and no ORDER_ID, so every row it then holds is scanned, and the output equals
// the linked version.
TEST(RtfTemplate, DetailReloadedForEachMasterRecordByTheHook) {
    rtf::TemplateFiller f;
    fillMasters(f);
    QStringList events;
    f.onScanStart = [&](const QString& set, int n) {
        events << QStringLiteral("start %1 %2").arg(set).arg(n);
    };
    f.onScanEnd = [&](const QString& set) { events << QStringLiteral("end ") + set; };
    f.onScanRecord = [&](const QString& set, int row) {
        if (set != QLatin1String("QryN"))
            return;
        events << QStringLiteral("record %1").arg(row);
        rtf::DataSet& o = f.dataSet(QStringLiteral("QryO"));
        o.setFormat(QStringLiteral("NVALUE"), QStringLiteral("##0.00"));
        if (row == 0)
            o.setRows({QStringLiteral("OSN"), QStringLiteral("NVALUE")},
                      {{QStringLiteral("Такса"), 10.0}, {QStringLiteral("ДДС"), 2.5}});
        else
            o.setRows({QStringLiteral("OSN"), QStringLiteral("NVALUE")}, {{QStringLiteral("Такса"), 3.0}});
    };
    // Registers QryO, empty, so the template names a known set; all its rows come from the hook.
    f.dataSet(QStringLiteral("QryO"));
    EXPECT_EQ(f.fill(kTemplate), kExpected);
    // "start QryN 2" gives the row count up front. The last event is QryN's end, after every inner
    // QryO scan has ended.
    EXPECT_EQ(events.first(), QStringLiteral("start QryN 2"));
    EXPECT_EQ(events[1], QStringLiteral("record 0"));
    EXPECT_EQ(events.last(), QStringLiteral("end QryN"));
}

// A later entry under the same name is ignored, even when the first value is empty. The value is
// split at the first '=', so "c1=a=b" gives "a=b". Names match without case. setValue replaces the
// existing value, unlike a second addValue.
TEST(RtfTemplate, FirstEntryOfANameIsTheOneUsed) {
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("kindpay="));
    f.addValue(QStringLiteral("kindpay=В брой"));
    f.addValue(QStringLiteral("c1=a=b"));
    EXPECT_EQ(f.fill("[<<kindpay>>][<<C1>>]"), QByteArray("[][a=b]"));
    f.setValue(QStringLiteral("kindpay"), QStringLiteral("x"));
    EXPECT_EQ(f.fill("<<KINDPAY>>"), QByteArray("x"));
}

// The tag's name is read from the text pieces around the formatting group. The group's codes and
// braces stay after the value, so the RTF groups remain balanced.
TEST(RtfTemplate, TagsSplitByFormattingKeepTheirCodes) {
    rtf::TemplateFiller f;
    f.setValue(QStringLiteral("Owner"), QStringLiteral("X"));
    EXPECT_EQ(f.fill("a <<Ow{\\b ner>>} b"), QByteArray("a X{\\b } b"));
}

// Copied unchanged: a tag with spaces in it, a name starting with a digit, and a "<<" never
// closed.
TEST(RtfTemplate, TextThatIsNoTagStays) {
    rtf::TemplateFiller f;
    EXPECT_EQ(f.fill("a << b >> c <<1x>> <<"), QByteArray("a << b >> c <<1x>> <<"));
}

// Outside a scan a field reads row 0. A set without rows gives empty text, as does an unknown
// field of a known set. The set name also matches without case ("pnorders").
TEST(RtfTemplate, FieldOutsideAScanIsTheFirstRecord) {
    rtf::TemplateFiller f;
    f.dataSet(QStringLiteral("pNorders")).setRows({QStringLiteral("RDATE_O")}, {{QDate(2024, 2, 1)}});
    f.dataSet(QStringLiteral("Empty")).setRows({QStringLiteral("A")}, {});
    EXPECT_EQ(f.fill("<<pNorders.RDATE_O>>|<<Empty.A>>|<<pnorders.missing>>"), QByteArray("01.02.2024||"));
}

// Each of these throws: a scan over an unknown set, a field of an unknown set, a scan never ended,
// an endscan with no scan, and an endscan naming a set other than the innermost open scan.
TEST(RtfTemplate, BrokenTemplatesAreReported) {
    rtf::TemplateFiller f;
    EXPECT_THROW(f.fill("<<scan Nobody>>x<<endscan>>"), rtf::Error);
    EXPECT_THROW(f.fill("<<Nobody.X>>"), rtf::Error);
    f.dataSet(QStringLiteral("A"));
    EXPECT_THROW(f.fill("<<scan A>>x"), rtf::Error);
    EXPECT_THROW(f.fill("x<<endscan>>"), rtf::Error);
    f.dataSet(QStringLiteral("B"));
    EXPECT_THROW(f.fill("<<scan A>><<scan B>><<endscan A>><<endscan>>"), rtf::Error);
}

// The template is found whatever the case of its name. The document goes beside it under the
// output name given and is opened once through the UI.
TEST(RtfTemplate, FileIsFoundWithoutCaseAndTheDocumentWrittenBesideIt) {
    const QString dir = freshFolder(QStringLiteral("rtf-files"));
    writeAll(dir + QStringLiteral("/HronoReport.Rtf"), "{\\rtf1 <<cTitle>>}");
    ui::ScopedRecordingUi rec;
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("cTitle=ДНЕВНИК НА СМЕТКА"));
    ASSERT_TRUE(f.fillAndOpen(QStringLiteral("Hronoreport.rtf"), QStringLiteral("HronoRreport.Doc"), dir));
    const QString out = dir + QStringLiteral("/HronoRreport.Doc");
    EXPECT_EQ(rec->openedDocuments, QStringList{out});
    EXPECT_EQ(readAll(out),
              QByteArray("{\\rtf1 ") + rtf::encodeText(QStringLiteral("ДНЕВНИК НА СМЕТКА")) + "}");
    // Without an output name the document is named after the template.
    QString path;
    // Without an output name, the document takes the template's name as it is on disk
    // (HronoReport) with ".Doc".
    ASSERT_TRUE(f.fillFile(QStringLiteral("hronoreport.RTF"), QString(), &path, dir));
    EXPECT_EQ(path, dir + QStringLiteral("/HronoReport.Doc"));
}

// fillAndOpen still returns true when the document was written but nothing opens it; a single
// warning names the written path.
TEST(RtfTemplate, DocumentNothingOpensIsWrittenAndSaidSo) {
    const QString dir = freshFolder(QStringLiteral("rtf-noopener"));
    writeAll(dir + QStringLiteral("/NRpt.rtf"), "{\\rtf1 <<cTitle>>}");
    ui::ScopedRecordingUi rec;
    rec->documentsOpen = false;
    rtf::TemplateFiller f;
    f.addValue(QStringLiteral("cTitle=СПРАВКА"));
    EXPECT_TRUE(f.fillAndOpen(QStringLiteral("NRpt.rtf"), QString(), dir));
    const QString out = dir + QStringLiteral("/NRpt.Doc");
    EXPECT_TRUE(QFile::exists(out));
    ASSERT_EQ(rec->messages.size(), 1);
    EXPECT_EQ(rec->messages[0].icon, ui::Icon::Warning);
    EXPECT_TRUE(rec->messages[0].text.contains(out)) << rec->lastText().toStdString();
}

// A missing template writes nothing and opens nothing, and fillAndOpen returns false.
TEST(RtfTemplate, MissingTemplateWritesAndOpensNothing) {
    const QString dir = freshFolder(QStringLiteral("rtf-missing"));
    ui::ScopedRecordingUi rec;
    rtf::TemplateFiller f;
    EXPECT_FALSE(rtf::TemplateFiller::templateExists(QStringLiteral("NRpt.rtf"), dir));
    EXPECT_FALSE(f.fillAndOpen(QStringLiteral("NRpt.rtf"), QString(), dir));
    EXPECT_TRUE(rec->openedDocuments.isEmpty());
    EXPECT_TRUE(QDir(dir).entryList(QDir::Files).isEmpty());
    // The program's folder is the default place.
    sys::setProgramFolder(dir);
    EXPECT_FALSE(f.fillAndOpen(QStringLiteral("NRpt.rtf")));
    sys::setProgramFolder(QString());
}

// A folder sitting at the output path makes the write fail, and fillFile throws rtf::Error rather
// than returning false.
TEST(RtfTemplate, DocumentThatCannotBeWrittenIsAnError) {
    const QString dir = freshFolder(QStringLiteral("rtf-locked"));
    writeAll(dir + QStringLiteral("/NRpt.rtf"), "{\\rtf1 x}");
    QDir().mkpath(dir + QStringLiteral("/NRpt.Doc"));  // a folder where the document should go
    rtf::TemplateFiller f;
    EXPECT_THROW(f.fillFile(QStringLiteral("NRpt.rtf"), QString(), nullptr, dir), rtf::Error);
}

// Every template shipped beside the program fills without a fault and leaves no tag behind.
TEST(RtfTemplate, ShippedTemplatesFill) {
    // ZV_SOURCE_DIR is a string macro joined to "/templates" by literal concatenation at compile
    // time.
    const QString src = QStringLiteral(ZV_SOURCE_DIR "/templates");
    const QStringList names = {QStringLiteral("NRpt.rtf"),
                               QStringLiteral("NoRpt.rtf"),
                               QStringLiteral("HronoOperRptnew.rtf"),
                               QStringLiteral("HronoReport.Rtf"),
                               QStringLiteral("SinsRpt.rtf"),
                               QStringLiteral("InvRpt.rtf"),
                               QStringLiteral("FinPlan.rtf"),
                               QStringLiteral("invoiceprn.rtf")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray templ = readAll(sys::findFileNoCase(src, name));
        ASSERT_TRUE(templ.startsWith("{\\rtf1")) << "missing or not RTF";
        rtf::TemplateFiller f;
        // Each variable gets a distinct value, so the check at the end can tell which of them
        // reached the document.
        for (const char* v :
             {"Owner", "cTitle", "cFilter", "cToday", "c1", "c2", "c6", "m1", "m12", "mAll", "Qfaq", "cPol"})
            f.setValue(QString::fromLatin1(v), QStringLiteral("Стойност на ") + QString::fromLatin1(v));
        const QStringList fields = {QStringLiteral("ORDER_ID"), QStringLiteral("DATE_O"),
                                    QStringLiteral("OSN"),      QStringLiteral("AMAUNT_TOTAL"),
                                    QStringLiteral("RNVALUE"),  QStringLiteral("ROSN")};
        // Every data set gets the same single row with the same six fields, so a template's scans
        // each run once and their fields are filled.
        for (const char* set : {"QryN", "QryO", "QryOPer", "QrySins", "QryInv", "pNorders", "pOper"})
            f.dataSet(QString::fromLatin1(set))
                .setRows(fields, {{1, QDate(2024, 1, 2), QStringLiteral("Основание"), 10.5, 2.25,
                                   QStringLiteral("Ред")}});
        QByteArray out;
        ASSERT_NO_THROW(out = f.fill(templ));
        EXPECT_FALSE(out.contains("<<")) << "a tag was not filled";
        // The character after each backslash is skipped, so escaped \{ and \} are not counted.
        // Depth below zero at any point, or non-zero at the end, means unbalanced groups.
        int depth = 0;
        bool balanced = true;
        for (qsizetype i = 0; i < out.size(); ++i) {
            if (out[i] == '\\') {
                ++i;
                continue;
            }
            if (out[i] == '{')
                ++depth;
            if (out[i] == '}' && --depth < 0)
                balanced = false;
        }
        EXPECT_TRUE(balanced && depth == 0) << "unbalanced groups";
        // Each value is searched for in the form encodeText gives it, as it appears in the output;
        // exactly one of the three is expected in each shipped template.
        int shown = 0;
        for (const char* v : {"Owner", "c1", "cPol"})
            shown += out.contains(rtf::encodeText(QStringLiteral("Стойност на ") + QString::fromLatin1(v)));
        EXPECT_EQ(shown, 1) << "the first variable is not in the document";
    }
}

}  // namespace
