// Every built window at its opening size: its picture, and no text it cannot show whole.
// With ZV_SHOTS_DIR set the pictures also go to that folder, to be looked at.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableView>
#include <QTreeWidget>
#include <functional>
#include <optional>

#include "cashdesk/cashdeskmodules.h"
#include "cashdesk/frminvf.h"
#include "cashdesk/frminvprnf.h"
#include "cashdesk/frminvregister.h"
#include "cashdesk/frmprotokol.h"
#include "cashdesk/frmreversal.h"
#include "cashdesk/invoicerow.h"
#include "cashdesk/postingaccounts.h"
#include "closing/closingmodules.h"
#include "closing/closingreports.h"
#include "closing/employeeops.h"
#include "closing/frmdayolixf.h"
#include "closing/frmdnevnf.h"
#include "closing/frmemployeeops.h"
#include "closing/frminterestaccrual.h"
#include "closing/frminterestbooking.h"
#include "closing/frmviewddsf.h"
#include "closing/frmzreportsf.h"
#include "closing/revenueops.h"
#include "closing/textprinterreports.h"
#include "db/schema.h"
#include "foundation/data/datam.h"
#include "foundation/data/employee.h"
#include "foundation/data/globalrecords.h"
#include "foundation/options/frmdbreg.h"
#include "foundation/options/settingsmodules.h"
#include "foundation/shell/frmmainf.h"
#include "foundation/shell/frmsplash.h"
#include "foundation/shell/modules.h"
#include "foundation/shell/passworddlg.h"
#include "foundation/viewers/cellreport.h"
#include "foundation/viewers/frmrecording.h"
#include "foundation/viewers/rawprint.h"
#include "foundation/viewers/textviewer.h"
#include "foundation/viewers/waitwindows.h"
#include "foundation/widgets/longdate.h"
#include "ledger/frmbin.h"
#include "ledger/frmdefcont.h"
#include "ledger/frmdocregister.h"
#include "ledger/frminterest.h"
#include "ledger/frmkindpart.h"
#include "ledger/frmledgerbooks.h"
#include "ledger/frmmanualentry.h"
#include "ledger/frmoperlists.h"
#include "ledger/frmparts.h"
#include "ledger/frmsmp.h"
#include "ledger/ledgermodules.h"
#include "licences/frmadddutiesf.h"
#include "licences/frminvlicf.h"
#include "licences/frmlicregf.h"
#include "licences/frmlicreversal.h"
#include "licences/frmrowinvlicf.h"
#include "licences/frmtransferlf.h"
#include "licences/licencemodules.h"
#include "obligations/frmadddoctotaxf.h"
#include "obligations/frmaddtax.h"
#include "obligations/frminvdutytaxf.h"
#include "obligations/frmrenttaxf.h"
#include "obligations/frmtaxfree.h"
#include "obligations/frmtaxfreepay.h"
#include "obligations/frmtaxfreereversal.h"
#include "obligations/frmtaxstornof.h"
#include "obligations/frmvidtax.h"
#include "obligations/obligationsmodules.h"
#include "obligations/taxfreemodules.h"
#include "penalties/frminvpenaltyf.h"
#include "penalties/frmpenaltyreversal.h"
#include "penalties/penaltymodules.h"
#include "persons/frmfixcustf.h"
#include "persons/frmklif.h"
#include "persons/frmoregf.h"
#include "persons/frmrefregisters.h"
#include "persons/personsmodules.h"
#include "persons/tests/personsfixture.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"
#include "rent/close/frmrentmdlgf.h"
#include "rent/close/frmrentmf.h"
#include "rent/close/frmrenttaxdlgf.h"
#include "rent/close/frmtaxmf.h"
#include "rent/close/rentclosemodules.h"
#include "rent/close/taxclose.h"
#include "rent/close/taxcloserealrun.h"
#include "rent/contract/deed/dogrentside.h"
#include "rent/contract/deed/frmfinplanf.h"
#include "rent/contract/mass/frmdogprovf.h"
#include "rent/contract/mass/frmrejf.h"
#include "rent/contract/relations/rentsearchdlg.h"
#include "rent/contract/rentcontractmodules.h"
#include "rent/contractacc/contractaccmodules.h"
#include "rent/invoice/frminvprnpkof.h"
#include "rent/invoice/frminvprodtf.h"
#include "rent/invoice/rentinvoicemodules.h"
#include "rent/payment/frmcalcnef.h"
#include "rent/payment/frmtaxktf.h"
#include "rent/payment/rentpaymentmodules.h"
#include "rent/payment/rentpaymentwindow.h"
#include "rent/payment/rentrowdialogs.h"
#include "rent/register/currencyrates.h"
#include "rent/register/frmmobj.h"
#include "rent/register/frmobjectkinds.h"
#include "rent/register/frmvidna.h"
#include "rent/register/rentregistermodules.h"
#include "rent/reports/analysis.h"
#include "rent/reports/commonreports.h"
#include "rent/reports/envelope.h"
#include "rent/reports/finreport.h"
#include "rent/reports/frmfinreport.h"
#include "rent/reports/frmprevent.h"
#include "rent/reports/progressdlg.h"
#include "rent/reports/rentreportsmodules.h"
#include "rent/reports/rentsums.h"
#include "rent/reports/rentsumschart.h"
#include "rent/reversal/reversalmodules.h"
#include "rent/views/viewsmodules.h"
#include "rentreport/frmrentreport.h"
#include "tests/support/deskfixture.h"
#include "tests/support/windowcheck.h"

namespace {

// Puts each fault on its own line, so a failed expectation prints the whole list readably; an
// empty list gives an empty string, which is what the passing cases print if asked.
QString joined(const QStringList& faults) {
    return faults.join(QStringLiteral("\n"));
}

// ---------------------------------------------------------------- the check itself

struct FitCase {
    // Passed to SCOPED_TRACE in the loop below, so a failing case names itself in the test output.
    const char* name;
    std::function<QWidget*(QWidget& window)> build;  // a widget inside the window, at its size
    // The expected answer: true when CutTexts is to report at least one fault for the window that
    // holds this widget, false when it is to report none.
    bool cut;
};

// Each case builds one widget of a chosen size inside a fresh 700 by 300 window and compares
// "CutTexts found something" with the case's cut flag. Most widget kinds get both a case that must
// be reported and one that must not, so the check is pinned from both sides and can neither go
// quiet nor report too much.
TEST(WindowCheck, FindsTextsWiderThanTheirWidgets) {
    // One long text shared by several cases; the lambdas that use it capture it by reference,
    // which holds because every case is built inside this test while longText is still alive.
    const QString longText =
        QStringLiteral("Активна сметка за начислен, но невнесен ДДС при месечни приключвания");
    const std::vector<FitCase> cases = {
        {"label that fits",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("Банка"), &w);
             // sizeHint is the size Qt itself asks for, so a short text at that size is expected
             // to pass with no fault.
             l->resize(l->sizeHint());
             return l;
         },
         false},
        {"label cut",
         [&](QWidget& w) {
             auto* l = new QLabel(longText, &w);
             // 120 pixels is far narrower than the long text needs, while the height stays at the
             // hint, so only the width can be at fault here.
             l->resize(120, l->sizeHint().height());
             return l;
         },
         true},
        {"mark of a mnemonic takes no room",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("&Сървър"), &w);
             // The ampersand marks a mnemonic and is not drawn, and the width given is exactly the
             // advance of the text without it. A check that measured the ampersand as a character
             // would report a cut here, which this case forbids.
             l->resize(l->fontMetrics().horizontalAdvance(QStringLiteral("Сървър")), l->sizeHint().height());
             return l;
         },
         false},
        {"second line of a label cut",
         [](QWidget& w) {
             auto* l = new QLabel(QStringLiteral("Сметка\nза ДДС на продажбите по облагаеми наеми"), &w);
             // The width holds the first line plus 4 pixels, and the second line is much longer,
             // so the case is reported only if the check measures every line of a multi-line label
             // and not just the first.
             l->resize(l->fontMetrics().horizontalAdvance(QStringLiteral("Сметка")) + 4,
                       l->sizeHint().height());
             return l;
         },
         true},
        {"wrapped label too low",
         [&](QWidget& w) {
             auto* l = new QLabel(longText, &w);
             l->setWordWrap(true);
             // With word wrap the text breaks into several lines at 150 pixels, but one line's
             // height plus 2 cannot hold them, so the fault to find is in height, not width.
             l->resize(150, l->fontMetrics().height() + 2);
             return l;
         },
         true},
        {"wrapped label of enough height",
         [&](QWidget& w) {
             auto* l = new QLabel(longText, &w);
             l->setWordWrap(true);
             // heightForWidth(150) is the height the wrapped text needs at that width, so this
             // case must pass; together with the case before it, this shows a wrapped label is
             // judged by its height.
             l->resize(150, l->heightForWidth(150));
             return l;
         },
         false},
        {"check box cut",
         [&](QWidget& w) {
             auto* c = new QCheckBox(longText, &w);
             // The check box draws its indicator beside the text, and even 200 pixels falls well
             // short of the long text, so a cut is expected.
             c->resize(200, c->sizeHint().height());
             return c;
         },
         true},
        {"button cut",
         [](QWidget& w) {
             auto* b = new QPushButton(QStringLiteral("Потвърдете премахването"), &w);
             // A 60-pixel button holds only a small part of its two-word text; the button keeps
             // its hinted height, so the width alone is at fault.
             b->resize(60, b->sizeHint().height());
             return b;
         },
         true},
        {"grid title cut",
         [](QWidget& w) {
             auto* g = new grid::GridView(&w);
             g->setColumns({{QStringLiteral("A"), QStringLiteral("Код плащане"), {}, 40}});
             // The title needs more than 40 pixels and the column is held at 40 by setColumnWidth,
             // so the header's text is expected to be reported even though the grid itself is 200
             // wide.
             g->setColumnWidth(0, 40);
             g->resize(200, 100);
             return g;
         },
         true},
        {"grid footer total cut",
         [](QWidget& w) {
             auto* g = new grid::GridView(&w);
             grid::GridColumn c{QStringLiteral("D"), QStringLiteral("ДТ"), QStringLiteral("##0.00")};
             // footerSum puts a total under the column. The two rows give 400.2 + 52.2 = 452.4,
             // and the test expects that total not to fit in a column held at 30 pixels.
             c.footerSum = true;
             g->setColumns({c});
             // One field name, D, and two rows of one value each; these are the values the footer
             // adds up.
             g->rows().setRows({QStringLiteral("D")}, {{400.2}, {52.2}});
             g->setFooterVisible(true);
             g->setColumnWidth(0, 30);
             g->resize(200, 100);
             return g;
         },
         true},
        {"grid footer widened to its total",
         [](QWidget& w) {
             auto* g = new grid::GridView(&w);
             grid::GridColumn c{QStringLiteral("D"), QStringLiteral("ДТ"), QStringLiteral("##0.00")};
             c.footerSum = true;
             g->setColumns({c});
             g->rows().setRows({QStringLiteral("D")}, {{400.2}, {52.2}});
             g->setFooterVisible(true);
             // The same grid as the case before, but without setColumnWidth: the test expects the
             // grid to size the column so the footer total shows whole. That puts the widening in
             // the grid and not in the check.
             g->resize(200, 100);
             return g;
         },
         false},
        {"long date field at Qt's own width",
         [](QWidget& w) {
             auto* d = new QDateEdit(QDate(2026, 9, 28), &w);
             d->setLocale(BulgarianLocale());
             d->setDisplayFormat(LongDateFormat());
             // Qt's own sizeHint for a date edit with the long format is expected to be too narrow
             // for the date it shows; the next case opens the same date through ShowDateLong and
             // must pass.
             d->resize(d->sizeHint());
             return d;
         },
         true},
        {"long date field of the one routine",
         [](QWidget& w) {
             auto* d = new QDateEdit(QDate(2026, 9, 28), &w);
             ShowDateLong(d);
             // The size taken is the largest of the minimum size hint, the minimum size and the
             // size hint, so whatever width ShowDateLong arranges through any of the three is the
             // width that gets checked.
             d->resize(d->minimumSizeHint().expandedTo(d->minimumSize()).expandedTo(d->sizeHint()));
             return d;
         },
         false},
        {"grid title of a narrow column widened to the title",
         [](QWidget& w) {
             auto* g = new grid::GridView(&w);
             grid::GridColumn c{QStringLiteral("A"), QStringLiteral("Код плащане"), {}, 40};
             c.titleBold = true;
             // The first column has a bold title held at 40, the second a width of 10; with
             // sortable titles on and one data row, the test expects the grid to widen both
             // columns to their titles so nothing is reported.
             g->setColumns({c, {QStringLiteral("B"), QStringLiteral("Парт.|2"), {}, 10}});
             g->setSortableTitles(true);
             g->rows().setRows({QStringLiteral("A"), QStringLiteral("B")}, {{1, 2}});
             g->resize(300, 100);
             return g;
         },
         false},
    };
    // Each case gets its own window on the stack; the widget is parented to it, so both are
    // destroyed at the end of the iteration and no case sees another's widgets.
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(700, 300);
        QWidget* w = c.build(window);
        // Placing the widget at 20,20 keeps it clear of the window's edges, so only the fit of its
        // text decides the outcome.
        w->move(20, 20);
        window.show();
        // Lets the show and the resizes take effect before the check measures.
        QApplication::processEvents();
        // CutTexts is called a second time only to print the faults when the expectation fails.
        EXPECT_EQ(!testsupport::CutTexts(window).isEmpty(), c.cut)
            << joined(testsupport::CutTexts(window)).toStdString();
    }
}

TEST(WindowCheck, FindsFieldsAtTheEdgeAndReadOnlyFieldsThatLookEditable) {
    // The field's right side is at 10 + 290 = 300, exactly the window's width, so it touches the
    // edge; at 200 wide it ends at 210, and the check is expected to find nothing. Making the same
    // field read-only is then enough, alone, to bring the "looks editable" fault.
    QWidget window;
    window.resize(300, 100);
    auto* e = new QLineEdit(&window);
    e->setGeometry(10, 10, 290, 24);  // up to the right edge
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(
        joined(testsupport::CutTexts(window)).contains(QStringLiteral("runs into the window's edge")));
    e->setGeometry(10, 10, 200, 24);
    EXPECT_TRUE(testsupport::CutTexts(window).isEmpty());
    e->setReadOnly(true);
    EXPECT_TRUE(joined(testsupport::CutTexts(window)).contains(QStringLiteral("looks editable")));
}

// Each case builds a line edit whose longest value the check can work out from its maximum length
// or validator, and the test expects a "longest value" fault only when the field is too narrow for
// it.
TEST(WindowCheck, FindsFieldsNarrowerThanTheirLongestValue) {
    // field, width: a 10-digit EGN needs the room of ten digits; a free text may scroll
    const struct {
        const char* name;
        std::function<QLineEdit*(QWidget&)> build;
        bool cut;
    } cases[] = {
        {"digits in a narrow field",
         [](QWidget& w) {
             // Digits only and at most ten of them, so the longest value is ten digits; the width
             // holds eight digits plus 8 pixels, which must be reported.
             auto* e = new QLineEdit(&w);
             e->setMaxLength(10);
             e->setValidator(
                 new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
             e->resize(e->fontMetrics().horizontalAdvance(QStringLiteral("01020018")) + 8, 24);
             return e;
         },
         true},
        {"digits with room for all ten",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             e->setMaxLength(10);
             e->setValidator(
                 new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
             // Room for all ten digits plus 20 pixels of margin is expected to pass, so the
             // check's allowance for frame and margin stays within those 20 pixels.
             e->resize(e->fontMetrics().horizontalAdvance(QStringLiteral("0102001860")) + 20, 24);
             return e;
         },
         false},
        {"identifier of digits and capitals",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             e->setMaxLength(15);
             // Capitals and spaces are allowed and up to 15 characters, so the width for ten
             // digits is expected to fall short: the longest value is longer and may hold letters
             // wider than digits.
             e->setValidator(
                 new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Z ]*")), e));
             e->resize(e->fontMetrics().horizontalAdvance(QStringLiteral("0102001860")) + 20, 24);
             return e;
         },
         true},
        {"integer range",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             // The validator's top of 99999 means up to five digits, and room for three is
             // expected to be reported.
             e->setValidator(new QIntValidator(0, 99999, e));
             e->resize(e->fontMetrics().horizontalAdvance(QStringLiteral("999")) + 8, 24);
             return e;
         },
         true},
        {"free text",
         [](QWidget& w) {
             auto* e = new QLineEdit(&w);
             // No validator, so the field takes free text and may scroll; even 30 pixels with a
             // maximum of ten characters is expected to pass.
             e->setMaxLength(10);
             e->resize(30, 24);
             return e;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(500, 100);
        c.build(window)->move(20, 20);
        window.show();
        QApplication::processEvents();
        // Only faults naming "longest value" count here, so other faults a case may raise do not
        // change its outcome.
        EXPECT_EQ(joined(testsupport::CutTexts(window)).contains(QStringLiteral("longest value")), c.cut)
            << joined(testsupport::CutTexts(window)).toStdString();
    }
}

TEST(WindowCheck, FindsCutTitlesOfADropDownList) {
    QWidget window;
    window.resize(500, 100);
    // A combo box whose drop-down is a table over a grid::RowModel with two titled columns; the
    // fault to find is in the popup list's header, which is not on screen while the box is closed.
    auto* combo = new QComboBox(&window);
    auto* model = new grid::RowModel(combo);
    model->setColumns({{QStringLiteral("A"), QStringLiteral("Наименование"), {}, 200},
                       {QStringLiteral("B"), QStringLiteral("Ед.цена - нормална"), {}, 60}});
    auto* list = new QTableView(combo);
    combo->setModel(model);
    combo->setView(list);
    list->setColumnWidth(0, 200);
    // The second column is held at 60 pixels, narrower than its title, so the reported fault must
    // name that title.
    list->setColumnWidth(1, 60);
    combo->setGeometry(20, 20, 300, 24);
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(joined(testsupport::CutTexts(window)).contains(QStringLiteral("Ед.цена - нормална")))
        << joined(testsupport::CutTexts(window)).toStdString();
    // Widening the second column to 200 is expected to clear every fault, which also shows that
    // 200 was enough for the first column's title.
    list->setColumnWidth(1, 200);
    EXPECT_TRUE(testsupport::CutTexts(window).isEmpty())
        << joined(testsupport::CutTexts(window)).toStdString();
}

TEST(WindowCheck, FindsWindowsOffASmallScreen) {
    // size, placed by itself at, faulty
    const struct {
        // The windows are never shown; the check works from the size and, when given, the
        // position. The cases fix the limits from both sides: a bottom at 20 + 758 = 778 is off
        // while 20 + 700 = 720 is not, and a right side at 500 + 1000 = 1500 is off while an
        // unplaced window 1330 wide is not.
        QSize size;
        // Set only when the case places the window itself; nullopt leaves the window where Qt puts
        // it.
        std::optional<QPoint> at;
        bool off;
    } cases[] = {
        {{900, 758}, QPoint(100, 20), true},  // its bottom below the screen's
        {{900, 758}, std::nullopt, true},     // with its title bar taller than the screen
        {{900, 700}, QPoint(100, 20), false}, {{1400, 500}, std::nullopt, true},
        {{1000, 500}, QPoint(500, 0), true},  {{1330, 730}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        QWidget window;
        window.resize(c.size);
        if (c.at)
            window.move(*c.at);
        // The second argument says whether the case gave a position, so the check can judge a
        // placed window by where it is and an unplaced one by its size, title bar included, as the
        // second case's note shows.
        EXPECT_EQ(!testsupport::OffSmallScreen(window, c.at.has_value()).isEmpty(), c.off)
            << c.size.width() << "x" << c.size.height();
    }
}

// ---------------------------------------------------------------- every built window

// Opens the window; the first modal window shown is checked and closed.
QStringList checkFirstDialog(ui::ScopedRecordingUi& rec, const QString& name,
                             const std::function<void()>& open) {
    // Collects the faults of the dialog the recording UI hands to the handler; the handler
    // captures faults and shown by reference, which holds because open() runs, and the handler
    // with it, before this function returns.
    QStringList faults;
    bool shown = false;
    // Clearing before keeps handlers left from an earlier case from answering this window;
    // clearing after keeps this handler, whose captured locals die with the function, from being
    // called later.
    rec->dialogHandlers.clear();
    // The handler checks the dialog, hides it and answers Rejected, so the window under test
    // closes as if cancelled and the code that opened it goes down its own cancel path.
    rec->dialogHandlers.push_back([&](QDialog& d) {
        shown = true;
        faults = testsupport::CheckWindow(d, name);
        d.hide();
        return int(QDialog::Rejected);
    });
    open();
    rec->dialogHandlers.clear();
    // A window that never reached the handler is itself a fault; rec->lastText() adds the last
    // text the recording UI took, so the failure tells what showed instead.
    if (!shown)
        faults << name + QStringLiteral(" was not shown: ") + rec->lastText();
    return faults;
}

// A fixture over personstest::PersonsTest with the settings, persons and ledger modules installed
// and a few registers filled, so the windows opened below show rows of real length.
class WindowsTest : public personstest::PersonsTest {
  protected:
    void SetUp() override {
        PersonsTest::SetUp();
        InstallSettingsModules();
        InstallPersonsModules();
        InstallLedgerModules();
        // Rows of ordinary length, so that the grids size their columns as they will.
        kind = int(scalar(QStringLiteral("select max(ID) from KINDPART")).toInt());
        // Account 4511 is the one whose edit, partidas, balances and picker windows are opened
        // below; the update that follows marks it with SELLREPORTEX = 1.
        account = addAccount(QStringLiteral("4511"), QString(), QStringLiteral("Начислен ДДС"), 1);
        addAccount(QStringLiteral("7044"), QStringLiteral("01"), QStringLiteral("Приходи от наеми на земя"),
                   0);
        exec(QStringLiteral("update Ans set SELLREPORTEX = 1 where CODE = :c"),
             {{QStringLiteral("c"), account}});
        // A bank and a legal basis with long texts, so the pickers over Banks and ApplyOsn have
        // rows to size their columns by.
        exec(QStringLiteral(
            "insert into Banks (BANK, ADDR, BIC, IBAN, PAYCODE) values ('Българска народна банка', "
            "'пл. \"Княз Александър I\" 1', 'BNBGBGSD', 'BG80BNBG96611020345678', '442100')"));
        exec(QStringLiteral(
            "insert into ApplyOsn (OSN, NOTES) values ('чл. 45 от ЗДДС', 'Освободена доставка')"));
        // The person whose edit, accounts, payer operations and representatives windows are opened
        // below.
        person = addPerson(QStringLiteral("Иван Петров Иванов"), personstest::kEgn1, QString());
    }

    QStringList check(const QString& name, const std::function<void()>& open) {
        // rec is the recording UI of the base fixture, so every window opened here reaches its
        // handlers.
        return checkFirstDialog(rec, name, open);
    }

    // Filled in SetUp; zero until then.
    int kind = 0;
    int account = 0;
    int person = 0;
};

// A fee offered again, with the longest texts its list shows.
lic::ChangedFee licChanged() {
    lic::ChangedFee c;
    c.dutiesId = 1;
    // 99999.99 and 9999.99 are the widest sums of five and four whole digits with two decimals, so
    // the list's money columns are tried at their fullest.
    c.ny = 2026;
    c.sumaToPay = 99999.99;
    c.sumaLix = 9999.99;
    c.payableToDate = QDate(2026, 3, 31);
    c.docNum = QStringLiteral("РЗ-0000001/2026");
    c.docDate = QStringLiteral("31.12.2025");
    // Sixty and, below, forty repeats of one character fill the kind's name and the person's name
    // to the lengths the list must show whole.
    c.kindDocName = QString(60, QChar(0x0428));
    c.egn = QStringLiteral("8001011234");
    c.name = QString(40, QChar(0x0428));
    c.bulstat = QStringLiteral("123456789012345");
    return c;
}

struct WindowCase {
    const char* name;
    // Receives the fixture's account and person ids, so the lambdas in the list need no captures
    // to reach them.
    std::function<void(int account, int person)> open;
};

// Each window is opened through check, which requires its dialog both to be shown and to pass
// CheckWindow; EXPECT_TRUE lets one bad window fail while the rest still run.
TEST_F(WindowsTest, EveryWindowShowsItsTextsWhole) {
    // Runs a dialog built directly through ui::execDialog, so it reaches the recording UI's
    // handler just like the windows opened by the module functions.
    auto run = [](QDialog& d) { ui::execDialog(d); };
    const std::vector<WindowCase> windows = {
        // settings and the shell
        {"personal_options", [](int, int) { modules::ShowPersonalOptions(); }},
        {"general_settings", [](int, int) { modules::ShowGeneralSettings(); }},
        {"cashier_settings", [](int, int) { modules::ShowCashierSettings(); }},
        {"database_registration",
         [&](int, int) {
             TfrmDBRegF f;
             run(f);
         }},
        {"login", [](int, int) { ShowLogin(); }},
        {"about", [](int, int) { ShowAbout(QStringLiteral("1.0"), QStringLiteral("1.0")); }},
        {"dos_printer",
         [](int, int) {
             // The options function takes these by reference; the locals give it a place to write,
             // starting empty and at zero.
             QString printer;
             int oem = 0, kindPrn = 0, typePrn = 0;
             ShowDosPrinterOptions(printer, oem, kindPrn, typePrn);
         }},
        {"text_viewer",
         [](int, int) {
             QStringList lines{QStringLiteral("Ред от справка")};
             ShowTextViewer(lines, QStringLiteral("Справка"), true, false);
         }},
        {"text_find",
         [&](int, int) {
             TFindTextDlg f;
             run(f);
         }},
        // the ledger
        {"chart_of_accounts", [](int, int) { modules::ShowChartOfAccounts(); }},
        {"account_new", [](int, int) { ShowAddAccount(); }},
        {"account_edit", [](int account, int) { ShowEditAccount(account); }},
        {"chart_filter", [](int, int) { AskChartFilter(); }},
        {"partidas", [](int account, int) { ShowAccountPartidas(account); }},
        {"partida_balances", [](int account, int) { ShowPartidaBalances(account, 0); }},
        {"partida_formats", [](int, int) { ShowPartidaFormats(); }},
        {"bin_register", [](int, int) { modules::PickBin(); }},
        {"bin_item", [](int, int) { ShowBinItem(QString()); }},
        {"kinds_of_partida", [](int, int) { modules::ShowKindPartRegister(); }},
        {"kind_of_partida_item", [](int, int) { ShowKindPartItem(0); }},
        {"document_filter", [](int, int) { modules::ShowDocumentRegisterFilter(); }},
        {"document_register",
         [](int, int) {
             // Today's date as text in dd.MM.yyyy, given as both ends of the register's range.
             const QString today = sys::today().toString(QStringLiteral("dd.MM.yyyy"));
             ShowDocumentRegister(ledger::BuildDocumentQuery({today, today, false, 0}));
         }},
        {"person_documents", [](int, int) { modules::ShowPersonDocuments(); }},
        {"operation_list_period", [](int, int) { modules::ShowOperationListPeriod(); }},
        {"account_journal_period", [](int, int) { modules::ShowAccountJournalPeriod(); }},
        {"operation_list",
         [](int, int) {
             const QDate today = sys::today();
             // The list and journal windows are opened with queries over today only; what is
             // checked is the window's texts, so whatever rows today has is enough.
             ShowOperationList(ledger::BuildOperationListQuery({today, today}, QStringLiteral("5010"),
                                                               QStringLiteral("7020")));
         }},
        {"account_journal",
         [](int, int) {
             const QDate today = sys::today();
             ShowAccountJournal(ledger::BuildAccountJournalQuery({today, today}, QStringLiteral("5010"),
                                                                 ledger::JournalSide::Either));
         }},
        {"account_picker", [](int, int) { PickAccount(); }},
        {"account_picker_dtkt", [](int, int) { PickAccountDtKt(); }},
        {"manual_entry", [](int, int) { modules::ShowManualEntry(); }},
        {"general_ledger_period", [](int, int) { modules::ShowGeneralLedgerPeriod(); }},
        {"general_ledger",
         [](int, int) {
             const QDate today = sys::today();
             ShowGeneralLedger(ledger::GeneralLedgerCaption(today, today), 0, today, today);
         }},
        {"synthetic_turnover_period", [](int, int) { modules::ShowSyntheticTurnoverPeriod(); }},
        {"analytic_turnover_period", [](int, int) { modules::ShowAnalyticTurnoverPeriod(); }},
        {"synthetic_turnover",
         [](int, int) {
             const QDate today = sys::today();
             ShowSyntheticTurnover(ledger::SyntheticTurnoverQuery(today, today).caption, today, today);
         }},
        {"analytic_turnover",
         [](int, int) {
             const QDate today = sys::today();
             ShowAnalyticTurnover(ledger::AnalyticTurnoverQuery(today, today).caption, today, today);
         }},
        {"accounts_state", [](int, int) { modules::ShowAccountsState(); }},
        {"budget_partida_balances", [](int, int) { ShowBudgetPartidaBalances(); }},
        {"interest_rates", [](int, int) { modules::ShowInterestRates(); }},
        {"interest_rate_item", [](int, int) { ShowAddInterestRate(0); }},
        {"interest_calculator", [](int, int) { modules::ShowInterestCalc(); }},
        {"growing_interest_calculator", [](int, int) { modules::ShowGrowingInterestCalc(); }},
        {"kind_of_partida_picker",
         [](int, int) {
             QString number, name;
             int id = 0;
             PickKindPartDtKt(number, name, id);
         }},
        {"partida_picker", [](int account, int) { PickAccountPartida(account, QStringLiteral("01")); }},
        // persons and the reference registers
        {"persons_register", [](int, int) { modules::ShowPersonsRegister(); }},
        {"person_new", [](int, int) { ShowAddPerson(0, QString()); }},
        {"person_edit", [](int, int person) { EditPerson(person); }},
        {"person_extra_data", [](int, int) { ShowPersonExtraData(); }},
        {"person_accounts", [](int, int person) { ShowPersonAccounts(person); }},
        {"persons_merge", [](int, int) { ShowMergePersons(); }},
        {"payer_operations",
         [](int, int person) {
             // The query binds :id to the fixture's person, so the window lists that person's
             // orders.
             ShowPayerOperations(QStringLiteral("Select * from Norders where Cust_Id=:id"),
                                 QStringLiteral("Иван Петров Иванов"), {{QStringLiteral("id"), person}});
         }},
        {"representatives",
         [](int, int person) { ShowRepresentatives(person, QStringLiteral("Иван Петров Иванов")); }},
        {"representative_new", [](int, int person) { ShowAddRepresentative(person, 0); }},
        {"person_search", [](int, int) { PickPersonBySearch(); }},
        {"entity_kinds", [](int, int) { modules::ShowEntityKinds(); }},
        {"entity_kind_item", [](int, int) { ShowAddEntityKind(0); }},
        {"legal_bases", [](int, int) { PickApplyOsn(); }},
        {"legal_basis_item", [](int, int) { ShowAddApplyOsn(QString()); }},
        {"banks", [](int, int) { PickBank(); }},
        {"bank_item", [](int, int) { ShowAddBank(); }},
        {"settlements", [](int, int) { modules::ShowSettlements(); }},
    };
    for (const WindowCase& w : windows) {
        SCOPED_TRACE(w.name);
        // check gets a lambda that captures w by reference and calls its open with the fixture's
        // account and person ids.
        const QStringList faults = check(QString::fromLatin1(w.name), [&] { w.open(account, person); });
        EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
    }
}

TEST_F(WindowsTest, MainWindowShowsItsTextsWhole) {
    // The main window closes the database with itself: the last window of the desk.
    auto w = std::make_unique<TfrmMainf>();
    const QStringList faults = testsupport::CheckWindow(*w, QStringLiteral("main_window"));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// Windows that are not run as modal dialogs are built directly and checked without the recording
// UI.
TEST_F(WindowsTest, WaitAndProgressWindowsShowTheirTextsWhole) {
    struct Modeless {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
    };
    const std::vector<Modeless> windows = {
        {"gauge", [] { return std::make_unique<TFGauge>(); }},
        {"gauge_ex", [] { return std::make_unique<TFGaugeEx>(); }},
        {"animated_gauge", [] { return std::make_unique<TUanimatedGaugeF>(); }},
        {"animated_fan", [] { return std::make_unique<TUanimatedFanF>(); }},
        {"wait", [] { return std::make_unique<TFrmWaitF>(); }},
        {"show_me", [] { return std::make_unique<TFrmShowMeF>(); }},
        {"drusel_wait", [] { return std::make_unique<drusel::TfrmGaugeF>(); }},
        {"recording", [] { return std::make_unique<TfrmRecordingF>(); }},
        {"progress_note",
         [] {
             auto w = std::make_unique<TfrmProgress>();
             // Both lines of the progress note are filled, the second with a long upper-case name,
             // so the width is tried against a real text rather than an empty label.
             w->lbl1->setText(QStringLiteral("Моля изчакайте..."));
             w->setLine2(QStringLiteral("ИНСТИТУТ ПО МЕТАЛОЗНАНИЕ, СЪОРЪЖЕНИЯ И ТЕХНОЛОГИИ"));
             // The derived pointer is moved into a unique_ptr of QWidget to match the return type
             // of make.
             return std::unique_ptr<QWidget>(std::move(w));
         }},
    };
    for (const Modeless& m : windows) {
        SCOPED_TRACE(m.name);
        // Each window is destroyed when w leaves the loop's body, before the next one is built.
        std::unique_ptr<QWidget> w = m.make();
        const QStringList faults = testsupport::CheckWindow(*w, QString::fromLatin1(m.name));
        EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
    }
}

// ---------------------------------------------------------------- windows over the demo rows

// The desk over the demo database, so that every register shows the rows a newcomer sees.
class DemoWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The desk starts without a connection: its CFG rows are deleted and the demo scripts are
        // run over a connection of their own, and only then does desk->connect() run, so the
        // connected desk reads the demo's configuration.
        testsupport::DeskFixture::Options options;
        options.connect = false;
        desk = std::make_unique<testsupport::DeskFixture>(options);
        desk->exec(QStringLiteral("delete from CFG"));  // the demo brings its own
        {
            // The block ends this connection's lifetime before desk->connect() below.
            fb::Database db;
            db.open(testsupport::connectParams(desk->dbPath));
            // dbschema::demoScripts gives the scripts in the order they are run; each is read
            // whole as UTF-8, and its file name is passed to the runner with it.
            for (const QString& script : dbschema::demoScripts(testsupport::dbSourceFolder())) {
                QFile f(script);
                // A fatal failure in SetUp ends SetUp at the first script that cannot be opened,
                // and gtest then skips the test body.
                ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << script.toStdString();
                fb::ScriptRunner(db).run(QString::fromUtf8(f.readAll()), QFileInfo(script).fileName());
            }
        }
        desk->connect();
        // Every desk module set is installed, as the windows in the tests below span all of them.
        InstallSettingsModules();
        InstallPersonsModules();
        InstallLedgerModules();
        InstallCashDeskModules();
        InstallRentRegisterModules();
        InstallRentCloseModules();
        InstallRentReportsModules();
        InstallRentContractModules();
        InstallRentPaymentModules();
        InstallRentInvoiceModules();
        InstallRentReversalModules();
        InstallRentContractAccModules();
        InstallRentViewsModules();
        InstallObligationModules();
        InstallClosingModules();
        InstallLicenceModules();
        InstallPenaltyModules();
        CurUserId = 1;  // the administrator
        // Loads the rights of the user just set, so windows guarded by rights open; TearDown sets
        // both back.
        LoadEmplRights(CurUserId);
    }
    void TearDown() override {
        // The user id and rights are globals, so they are reset here for the tests that follow;
        // the desk is released last.
        CurUserId = 0;
        EmplRights = TEmplRights{};
        desk.reset();
    }
    // Reads the single value of a query as an int; the ASSERT_GT checks in the test catch ids that
    // came out as zero or less.
    int first(const QString& sql) { return desk->scalar(sql).toInt(); }

    QStringList check(const QString& name, const std::function<void()>& open) {
        return checkFirstDialog(rec, name, open);
    }

    ui::ScopedRecordingUi rec;
    std::unique_ptr<testsupport::DeskFixture> desk;
};

TEST_F(DemoWindowsTest, EveryWindowOfTheDeskModulesShowsItsTextsWhole) {
    // Each id comes from the demo rows by min or max, so the test follows whatever ids the demo
    // scripts gave rather than fixed numbers.
    const int item = first(QStringLiteral("select min(ID) from DefCont"));
    const int kind = first(QStringLiteral("select min(CODE) from VIDNA where CODE > 0"));
    const int object = first(QStringLiteral("select min(MOBJ_ID) from MOBJH"));
    const int activity = first(QStringLiteral("select min(ID) from MOBJMAININUSE"));
    // The contract in euro with an annex, past its end: every panel of the plan window shows.
    const int contract = first(QStringLiteral("select min(ID) from DOGRENT where N_DOG = '31/2025'"));
    const int ended = first(QStringLiteral("select min(ID) from DOGRENT where ISEND = 1"));
    const int provision = first(QStringLiteral("select min(DOGRENT_ID) from PROVISIONS"));
    const int overheads = first(QStringLiteral("select min(DOGRENT_ID) from EL"));
    // VIDDOCID 20 and 22 are the same document kinds this test passes with the invoice and the
    // credit-note windows.
    const int invoiceRow = first(QStringLiteral("select min(ID) from INVOICES where VIDDOCID = 20"));
    const int creditNoteRow = first(QStringLiteral("select min(ID) from INVOICES where VIDDOCID = 22"));
    // The household-waste fee with interest and its obligation on a contract.
    const int taxKind = first(QStringLiteral("select min(CODE) from VIDTAX where ISTRASH = 1"));
    // The obligation's own contract and person are read back from its TAXES row, so the obligation
    // windows get ids that belong together.
    const int obligation =
        first(QStringLiteral("select min(ID) from TAXES where VIDTAX = (select min(CODE) from "
                             "VIDTAX where ISTRASH = 1)"));
    const int obligationContract =
        first(QStringLiteral("select DOG_ID from TAXES where ID = ") + QString::number(obligation));
    const int obligationPerson =
        first(QStringLiteral("select CUST_ID from TAXES where ID = ") + QString::number(obligation));
    // The obligation of an obliged person and its kind.
    const int freeObligation = first(QStringLiteral("select min(ID) from TAXES where REGTYPE = 4"));
    const int freeKind = first(QStringLiteral("select min(CODE) from VIDTAX where REGTYPE = 4"));
    // A licence fee of a person as the transfer takes it over, with the longest texts its list shows.
    const int licPerson = first(QStringLiteral("select min(CUST_ID) from CUSTOMERS where CUST_ID > 0"));
    // A fee row for the chosen person with the widest sums and long texts; NS and NLS hold
    // SUMATOPAY and SUMALIX with the sign turned.
    desk->exec(
        QStringLiteral("insert into LICREG (DUTIES_ID, DOCID, NY, KINDDOC, KINDDOCNAME, CUSTLIC_ID, CUST_ID, "
                       "SUMATOPAY, PAYABLETODATE, LASTOLIXDATE, SUMALIX, DOCNUM, DOCDATE, NK, NS, NLK, NLS) "
                       "values (99, 1, 2026, 1, 'Разрешение за търговия на открито', 1, :c, 99999.99, "
                       "'2026-03-31', '2026-03-31', 9999.99, 'РЗ-0000001/2026', '31.12.2025', 0, -99999.99, "
                       "0, -9999.99)"),
        {{QStringLiteral("c"), licPerson}});
    // max(ID) is taken as the row just inserted.
    const int licFee = first(QStringLiteral("select max(ID) from LICREG"));
    // The penalty databases of the demo's kinds: kind 20 of model 0 with the demo's decrees, kind 21
    // (enabled here) of model 1 with the same rows.
    QString penalty1Path;
    // The same penalty.sql script fills both fresh databases; only the PENALTYKIND id and the
    // fixture name differ, and the kind-21 path is kept for the remote model below.
    for (const auto& [kindId, fixture] : {std::pair{20, "penalty"}, std::pair{21, "penalty1"}}) {
        const QString path = testsupport::freshExternalDatabase(QString::fromLatin1(fixture));
        if (kindId == 21)
            penalty1Path = path;
        fb::Database db;
        db.open(testsupport::connectParams(path));
        QFile script(testsupport::dbSourceFolder() + QStringLiteral("/demo/external/penalty.sql"));
        ASSERT_TRUE(script.open(QIODevice::ReadOnly));
        fb::ScriptRunner(db).run(QString::fromUtf8(script.readAll()), QStringLiteral("penalty.sql"));
        // Enables each PENALTYKIND row and points it at its fresh database, with the user and
        // password the fixture's databases use.
        desk->exec(QStringLiteral("update PENALTYKIND set ISENABLED = 1, DBPATH = :p, DBUSERNAME = 'SYSDBA', "
                                  "DBUSERPASS = 'masterkey' where ID = :id"),
                   {{QStringLiteral("p"), path}, {QStringLiteral("id"), kindId}});
    }
    // The remote penalty model: its bases search the model-1 database, its payment also holds the
    // remote accounting database.
    Tremote_penalty = TRemotePenalty{};
    // Only the zdp base and the main remote database are set; every other field keeps the value
    // the reset above gave it.
    Tremote_penalty.Remote_zdp_db = penalty1Path;
    Tremote_penalty.Remote_main_db = testsupport::freshExternalDatabase(QStringLiteral("remote"));
    Tremote_penalty.user_name = QStringLiteral("SYSDBA");
    Tremote_penalty.Password = QStringLiteral("masterkey");
    // One penalty row with the widest sums, given to the three penalty-row windows below; its
    // fields are passed in the order TPenaltyRow declares them.
    const penalty::TPenaltyRow penaltyRow{3,
                                          QStringLiteral("Имуществена санкция"),
                                          QStringLiteral("1234567890"),
                                          QStringLiteral("05.03.2026"),
                                          99999.99,
                                          9999.99,
                                          90000.00};
    // The ids the windows cannot do without are checked before the list is built; an id of zero or
    // less means the demo lacks the row, and the test stops there.
    ASSERT_GT(item, 0);
    ASSERT_GT(kind, 0);
    ASSERT_GT(obligation, 0);
    ASSERT_GT(freeObligation, 0);
    ASSERT_GT(object, 0);
    ASSERT_GT(contract, 0);
    // Each entry pairs a window name with a function that opens it; the [&] lambdas take the ids
    // above by reference, which stay alive while the loop at the end runs them.
    const std::vector<std::pair<const char*, std::function<void()>>> windows = {
        // the catalogue of fees and the desk documents
        {"fee_catalogue", [] { modules::ShowDefContRegister(); }},
        {"fee_catalogue_item_new", [] { ShowDefContItem(0); }},
        {"fee_catalogue_item_edit", [&] { ShowDefContItem(item); }},
        {"invoice_row", [] { AskInvoiceRow(0, 0); }},
        {"invoice_row_browse",
         [] {
             // The row picker is opened on the Items of an invoice row dialog that is built but
             // never shown.
             TfrmInvRowF row(0, {});
             PickInvRowItem(*row.Items);
         }},
        {"posting_accounts",
         [] { PickPostingAccounts(kPayCash, 1, 0, QStringLiteral("Такси по заявление")); }},
        {"fee_invoicing_entry", [] { modules::ShowFeeInvoicingEntry(); }},
        {"fee_invoice", [] { ShowInvoiceEntry(0, 20, QStringLiteral("Фактура")); }},
        {"print_dialog", [] { ShowInvoicePrint(0, 1, 0, QStringLiteral("Фактура")); }},
        {"pko_duplicate", [] { modules::ShowPkoDuplicate(); }},
        {"invoice_register_period", [] { modules::ShowInvoiceRegister(); }},
        {"invoice_register",
         [] {
             invreg::PeriodFilter f;
             // The period runs from January of its fixed start year to December of the year after
             // today's, so every register row up to now falls inside it.
             f.startMonth = 1, f.startYear = 2007, f.endMonth = 12, f.endYear = sys::today().year() + 1;
             OpenInvoiceRegister(*invreg::BuildRegisterQuery(f));
         }},
        {"invoice_person_search",
         [] {
             QString text;
             AskPersonSearch(text);
         }},
        {"invoice_locate_next",
         [] {
             TfrmLocateNextF f;
             ui::execDialog(f);
         }},
        {"invoice_reversal_search", [] { ShowInvoiceStorno(20); }},
        {"pko_reversal_search", [] { ShowPkoAnnulment(); }},
        {"invoice_annulment", [] { ShowInvoiceAnnul(0, 20); }},
        {"credit_note", [] { ShowCreditNote(0, 22); }},
        {"pko_annulment", [] { ShowPkoAnnul(0); }},
        {"annulment_protocol", [&] { ShowAnnulProtocol(invoiceRow, creditNoteRow); }},
        // the rent module
        {"rent_menu", [] { modules::ShowRentModule(); }},
        // the monthly close of rent contracts: its choice and its window
        {"rent_close_choice",
         [] {
             // The choice dialogs fill their arguments by reference; the locals give them a place
             // to write, and nothing reads them afterwards.
             QString kinds, title;
             QDate date;
             bool realClose = false;
             ::AskRentCloseKinds(kinds, title, date, realClose);
         }},
        {"rent_close_window",
         [] {
             ::ShowRentClose(QStringLiteral("1"),
                             QStringLiteral("Дата на месечно приключване:30.04.2026    За: Наем"),
                             QDate(2026, 4, 30), true);
         }},
        // the monthly close of contract obligations: its choice, its window, its filter and search
        {"tax_close_choice",
         [] {
             QString kinds, title;
             QDate date;
             ::AskTaxCloseKinds(kinds, title, date);
         }},
        {"tax_close_window",
         [&] {
             ::ShowTaxClose(QString::number(taxKind),
                            QStringLiteral("Дата на приключване:30.04.2026    За: Такса битови отпадъци"),
                            QDate(2026, 4, 30));
         }},
        {"tax_close_filter",
         [] {
             rentclose::CloseFilter filter;
             AskTaxCloseFilter(filter);
         }},
        {"tax_close_search",
         [] {
             int criterion = 0;
             QString text;
             AskTaxCloseSearch(criterion, text);
         }},
        {"rent_kinds", [] { ShowVidNaRegister(); }},
        {"rent_kind_new", [] { ShowVidNaEdit(0); }},
        {"rent_kind_edit", [&] { ShowVidNaEdit(kind); }},
        {"rent_kind_relation", [&] { ShowVidNaKindRent(kind, 0); }},
        {"rent_kind_numbering", [&] { ShowVidNaAutoNum(kind); }},
        {"rent_kinds_access", [] { ShowVidNaSecurity(); }},
        {"rent_kind_users", [&] { ShowVidNaUsers(kind, QStringLiteral("Наем на нежилищни имоти")); }},
        {"simple_password", [] { AskSimplePassword(); }},
        {"currency_rates", [] { modules::ShowCurrencyRates(); }},
        {"streets", [] { ShowStreets(); }},
        {"street_new", [] { ShowStreetEdit(0); }},
        {"kinds_of_object", [] { ShowKindEstate(); }},
        {"kinds_of_activity", [] { ShowActivityKinds(); }},
        {"activities", [] { ShowActivities(); }},
        {"activity_subject_new", [&] { ShowActivitySubjectEdit(0, activity); }},
        {"input_text",
         [] {
             // The text starts filled, so the field is checked holding a value.
             QString text = QStringLiteral("Павилион");
             AskText(QStringLiteral("Видове обекти"), QStringLiteral("Наименование:"), text);
         }},
        {"objects", [] { modules::ShowMobjRegister(); }},
        {"object_new", [] { ShowMobjEdit(0); }},
        {"object_edit", [&] { ShowMobjEdit(object); }},
        {"object_search", [] { PickMobjSearch(); }},
        {"object_filter", [] { AskMobjFilter(); }},
        {"object_tenants", [&] { ShowMobjTenants(object); }},
        // the contract's plan from the closes and the rent payment, and one tenant's envelope
        {"rent_fin_plan_info", [&] { modules::ShowRentFinPlanInfo(contract); }},
        {"rent_fin_plan_info_ended", [&] { modules::ShowRentFinPlanInfo(ended); }},
        {"envelope",
         [] {
             // Tpost is a global record: it is cleared first so no earlier values show, then
             // filled with a 100-character name and long address fields for the envelope.
             rentmail::Tpost = {};
             rentmail::Tpost.Name = QString(100, QChar(0x0428));
             rentmail::Tpost.Settlement = QStringLiteral("гр. Благоевград");
             rentmail::Tpost.Address = QStringLiteral("ул. Цар Иван Шишман 125, вх. Б, ет. 4, ап. 12");
             rentmail::Tpost.Representative = QStringLiteral("Иван Петров Иванов");
             rentmail::ShowEnvelope();
         }},
        // the financial-state report: its conditions and its window over every demo kind
        {"rent_report_conditions", [] { modules::AskRentReportConditions(); }},
        {"rent_report",
         [] {
             finrep::TReportChoice choice;
             // A status of 2 and every kind line read from the database make up the choice;
             // commitIfActive ends the read before the report window opens.
             choice.status = 2;
             fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
             tr.start();
             choice.ticked = finrep::LoadKindLines(tr);
             tr.commitIfActive();
             modules::ShowRentReport(finrep::BuildConditions(choice, {}));
         }},
        // the common reports, the preventive control's two windows and the index of tenants
        {"rent_common_reports", [] { modules::ShowRentCommonReports(); }},
        {"rent_prevent_days",
         [] {
             const QDate today = sys::today();
             // Both preventive control windows look 360 days ahead of today.
             ShowPreventDays(commonrep::PreventSelection(today, today.addDays(360), false, 360, std::nullopt),
                             360);
         }},
        {"rent_prevent",
         [] { ShowPrevent(commonrep::DetailedSelection(sys::today().addDays(360), std::nullopt)); }},
        {"tenants_index", [] { modules::ShowTenantsIndex(); }},
        // the financial analysis, the sums by kinds with their chart, the objects reports
        {"rent_analysis_conditions", [] { modules::AskRentAnalysisConditions(); }},
        {"rent_analysis",
         [] {
             fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
             tr.start();
             const auto kinds = finrep::LoadKindLines(tr);
             tr.commitIfActive();
             modules::ShowRentAnalysis(analysis::BuildConditions(2, kinds, {}));
         }},
        {"rent_sums", [] { modules::ShowRentSums(); }},
        {"rent_chart",
         [] {
             rentsums::Period p;
             p.from = QDate(2026, 1, 1);
             p.to = QDate(2026, 12, 31);
             fb::Transaction tr(Datam->db, fb::Isolation::ReadCommitted);
             // ChartRows takes the kind accounts read in the same transaction, for the whole year
             // given in p.
             const auto rows = rentsums::ChartRows(tr, rentsums::LoadKindAccounts(tr), p);
             tr.commitIfActive();
             // At its own size: maximised it takes whatever screen it is on.
             TfrmChartF f(rows, rentsums::ChartTitle(p));
             ui::execDialog(f);
         }},
        {"street_objects", [] { modules::ShowStreetObjects(); }},
        {"activity_objects", [] { modules::ShowActivityObjects(); }},
        {"contract_financial_plan", [&] { ShowFinPlan(contract); }},
        {"contract_financial_plan_ended", [&] { ShowFinPlan(ended); }},
        {"contract_conclusion", [] { modules::ShowNewDogRent(); }},
        {"contract_register", [] { modules::ShowDogRentRegister(); }},
        {"contract_edit", [&] { modules::ShowDogRentEdit(contract); }},
        {"contract_annex", [&] { modules::ShowDogRentAnnex(contract); }},
        {"contract_currency_plans", [] { modules::ShowCurrencyDogRents(); }},
        {"contract_rent_mass_change", [] { modules::ShowRentPriceUpdate(); }},
        {"contract_plan_mass_change", [] { modules::ShowFinPlanUpdate(); }},
        {"contract_insurance",
         [&] { ShowDogRentInsurance(contract, object, QStringLiteral("31/2025/01.06.2025")); }},
        {"contract_currency",
         [] {
             // Starts with 120 in EUR, so the currency dialog is checked showing a filled code and
             // amount.
             QString code = QStringLiteral("EUR");
             double amount = 120;
             AskRentCurrency(code, amount);
         }},
        {"contract_more_documents",
         [] {
             QString first, second;
             AskMoreDocNums(first, second);
         }},
        {"contract_block", [&] { modules::ShowDogRentBlock(contract); }},
        {"contract_unblock", [&] { modules::ShowDogRentUnblock(contract); }},
        {"contract_renumber", [&] { modules::ShowDogRentAccFix(contract); }},
        {"contract_end",
         [&] { modules::ShowDogRentEnd(contract, object, QStringLiteral("31/2025/01.06.2025")); }},
        {"contract_restore", [&] { modules::ShowDogRentRestore(ended); }},
        {"contract_restores", [&] { modules::ShowDogRentRestores(ended); }},
        // invoices of accrued duties and the posting of accrued interest
        {"contract_duty_invoice", [&] { modules::ShowInvDuty(contract); }},
        {"contract_accrued_interest", [&] { modules::ShowLixPersonal(contract); }},
        // the rows of a rent payment
        {"rent_row",
         [&] {
             int vat = 0;
             AskRentInvoiceRow(contract, vat);
         }},
        {"rent_obligation_picker",
         [&] {
             // These pickers are built with the contract and run directly rather than through a
             // module function.
             TfrmTaxKTF f(contract);
             ui::execDialog(f);
         }},
        {"rent_obligation_interest_picker",
         [&] {
             TfrmTaxKTLiF f(contract);
             ui::execDialog(f);
         }},
        {"trash_base",
         [] {
             double amount = 0;
             AskTrashBase(amount);
         }},
        {"trash_amount",
         [] {
             double amount = 0;
             AskTrashAmount(amount);
         }},
        {"contract_search",
         [] {
             int criterion = 0;
             QString text;
             AskRentSearch(criterion, text);
         }},
        {"contract_pick",
         [] {
             int id = 0;
             PickDogRent(id);
         }},
        {"contract_filter",
         [] {
             RentFilter filter;
             AskRentFilter(filter);
         }},
        {"rent_payment_search", [] { modules::ShowRentPaymentSearch(); }},
        {"penalty_calculator", [] { ShowPenaltyCalc(sys::today().addDays(-30), 1000); }},
        {"rent_payment", [&] { ShowRentPayment(contract); }},
        {"rent_invoice_kinds",
         [] {
             QString kinds;
             QDate date;
             modules::AskRentInvoiceKinds(kinds, date);
         }},
        {"rent_invoice_creation",
         [&] { modules::ShowRentInvoiceCreation(QString::number(kind), sys::today()); }},
        {"rent_invpro_search", [] { modules::ShowRentInvProSearch(); }},
        {"rent_invpro_certification",
         [&] {
             modules::ShowRentInvProCertification(
                 first(QStringLiteral("select min(ID) from DOGRENT where N_DOG = '24/2026'")));
         }},
        {"invpro_accounts", [] { AskInvProAccounts(0, 1, 1, QStringLiteral("Платена сума по док.")); }},
        {"invpro_print", [] { ShowInvPrnPko(0, 0, 0, QString(), 1); }},
        // the reversals of rent documents
        {"rent_doc_reversal", [] { modules::ShowRentDocReversal(); }},
        {"rent_pko_reversal", [] { modules::ShowRentPkoReversal(); }},
        {"rent_invoice_annulment",
         [&] {
             // min(ID) and max(ID) of the rent invoices of kind 20 give one invoice to the
             // annulment window and one to the credit-note window.
             modules::ShowRentInvoiceAnnul(
                 first(QStringLiteral("select min(ID) from INVOICES where MASTERDEAL = 1 and VIDDOCID = 20")),
                 20);
         }},
        {"rent_credit_note",
         [&] {
             modules::ShowRentCreditNote(
                 first(QStringLiteral("select max(ID) from INVOICES where MASTERDEAL = 1 and VIDDOCID = 20")),
                 22);
         }},
        {"rent_pko_annulment",
         [&] {
             // The latest cash order with REGTYPE 1, ARTICLEID 1 and TYPE_O 1.
             modules::ShowRentPkoAnnul(first(QStringLiteral(
                 "select max(ORDER_ID) from NORDERS where REGTYPE = 1 and ARTICLEID = 1 and TYPE_O = 1")));
         }},
        // the register of monthly invoices: its kinds dialog, the register and its filter
        {"invpro_register_kinds",
         [] {
             QString kinds, description;
             int year = 0, month = 0;
             modules::AskInvProKinds(kinds, description, year, month);
         }},
        {"invpro_register",
         [&] {
             // The register is opened on today's year and month.
             modules::ShowInvProRegister(QString::number(kind), QStringLiteral("За: Наеми"),
                                         sys::today().year(), sys::today().month());
         }},
        {"invpro_register_filter",
         [] {
             QString number;
             int year = 0;
             modules::AskInvProFilter(number, year);
         }},
        // provisions, overheads and the analysis of internal operations
        {"contract_provisions", [&] { modules::ShowDogRentProvisions(provision, 0); }},
        {"provision_accrual", [&] { ShowProvisionAccrual(provision); }},
        {"provision_reversal", [&] { ShowProvisionReversal(provision); }},
        {"contract_overheads", [&] { modules::ShowRejCosts(overheads); }},
        {"overhead_dues", [&] { ShowRejDuty(overheads, 1, 0, 0); }},
        {"overhead_payment", [&] { ShowRejPay(overheads, 1, 0, 0); }},
        {"internal_operations_analysis", [] { modules::ShowFixDtKtRent(); }},
        // the accounting views of a contract
        {"contract_views_choice", [&] { modules::AskRentOperationsPeriod(contract, 0); }},
        {"contract_operations",
         [&] {
             modules::ShowRentOperations(contract,
                                         QStringLiteral("Select * from Norders where regId=:PREGID"),
                                         {{QStringLiteral("PREGID"), contract}},
                                         QStringLiteral("Всички операции"), QDate(2000, 1, 1), sys::today());
         }},
        {"contract_internal_operations",
         [&] { modules::ShowInternalOperations(contract, QDate(2000, 1, 1), sys::today()); }},
        {"contract_payments", [&] { modules::ShowRentPayments(contract, QDate(2000, 1, 1), sys::today()); }},
        {"contract_monthly_invoices", [&] { modules::ShowInvProInfo(contract); }},
        // documents added to a contract and its opening balances
        {"contract_documents_entry", [&] { modules::ShowRentDocEntry(contract, 0, 0); }},
        {"contract_opening_balances", [&] { modules::ShowRentFirstSaldo(contract); }},
        {"contract_opening_balances_edit", [&] { modules::ShowRentFirstSaldoEdit(contract); }},
        // the kinds of contract obligations and an obligation of a contract
        {"rent_tax_kinds", [] { modules::ShowRentTaxKinds(); }},
        {"rent_tax_kind_new", [] { ShowRentTaxKindEdit(0); }},
        {"rent_tax_kind_edit", [&] { ShowRentTaxKindEdit(taxKind); }},
        {"rent_obligation_new", [&] { ShowRentTaxEdit(obligationContract, 1, 0, obligationPerson); }},
        {"rent_obligation_edit",
         [&] { ShowRentTaxEdit(obligationContract, 1, obligation, obligationPerson); }},
        // the transfer of licence fees and the fees it did not take over
        {"lic_transfer", [] { modules::ShowLicTransfer(); }},
        {"lic_changes", [] { ShowLicChanges({licChanged()}); }},
        // the accounting settings of licence fees: the one set, the sets per kind, a kind's set
        {"lic_settings", [] { modules::ShowLicSettings(); }},
        {"lic_settings_by_kind", [] { modules::ShowLicSettingsByKind(); }},
        {"lic_kind_settings", [] { ShowLicKindSettingsEdit(1); }},
        // the desk payment of licence fees: the search, the document, the fee row and the fee edit
        {"lic_payment_search", [] { modules::ShowLicPayment(); }},
        {"lic_payment", [&] { ShowLicPaymentForm(licPerson); }},
        {"lic_fee_row",
         [&] {
             int id = 0, vat = 0;
             lic::LicPart part = lic::LicPart::Fee;
             PickLicFeeRow(licPerson, id, vat, part);
         }},
        {"lic_fee_edit", [&] { ShowLicFeeEdit(licFee); }},
        // the reversals of licence-fee documents: the two searches, the annulment of an invoice, the
        // credit note and the annulment of a cash order (shown on the demo's fee documents)
        {"lic_invoice_reversal", [] { modules::ShowLicInvoiceStorno(); }},
        {"lic_pko_reversal", [] { modules::ShowLicPkoAnnulment(); }},
        {"lic_invoice_annulment", [&] { ShowLicInvoiceAnnul(invoiceRow, 20); }},
        {"lic_credit_note", [&] { ShowLicCreditNote(invoiceRow, 22); }},
        {"lic_pko_annulment",
         [&] {
             ShowLicPkoAnnul(first(QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1")));
         }},
        // fines and sanctions of models 0 and 1: the search, the payment and its row
        {"penalty_search",
         [] {
             int p = 0, k = 0, l = 0;
             modules::PickPenaltyPayer(p, k, l);
         }},
        {"penalty_search_model1",
         [] {
             int p = 0, k = 0, l = 0;
             modules::PickPenaltyPayerModel1(p, k, l);
         }},
        {"penalty_payment", [&] { modules::ShowPenaltyPayment(1, 20, licPerson); }},
        {"penalty_payment_model1", [&] { modules::ShowPenaltyPaymentModel1(1, 21, licPerson); }},
        {"penalty_row",
         [&] {
             int vat = 0;
             // A default TPenaltyKind is passed; the row the window shows is penaltyRow.
             TPenaltyKind k;
             penalty::ShowPenaltyRow(penalty::TPenaltyModel::Model0(), k, penaltyRow, 0, vat);
         }},
        {"penalty_row_model1",
         [&] {
             int vat = 0;
             penalty::ShowPenaltyRowModel1(TPenaltyKind{}, penaltyRow, 0, vat);
         }},
        // fines and sanctions of the remote model
        {"penalty_search_remote",
         [] {
             // The remote picker also gives back a database path and a base, so it takes two more
             // out-arguments than the pickers of models 0 and 1.
             int p = 0, k = 0, l = 0, base = 0;
             QString path;
             modules::PickRemotePenaltyPayer(p, k, l, path, base);
         }},
        {"penalty_payment_remote",
         [&] { modules::ShowRemotePenaltyPayment(1, 21, licPerson, 1, 2, 12, 2, penalty1Path); }},
        {"penalty_row_remote",
         [&] {
             int vat = 0;
             penalty::ShowRemotePenaltyRow(penaltyRow, 0, vat, 21, 2, 0);
         }},
        // the reversals of penalty documents: the two searches, the annulment of an invoice, the
        // credit note and the annulment of a cash order in each model (shown on the demo's documents)
        {"penalty_invoice_reversal", [] { modules::ShowPenaltyInvoiceStorno(); }},
        {"penalty_pko_reversal", [] { modules::ShowPenaltyPkoAnnulment(); }},
        {"penalty_invoice_annulment", [&] { ShowPenaltyInvoiceAnnul(invoiceRow, 20); }},
        {"penalty_credit_note", [&] { ShowPenaltyCreditNote(invoiceRow, 22); }},
        {"penalty_pko_annulment",
         [&] {
             // The three models' cash-order annulments are all opened on the same latest order
             // with TYPE_O 1.
             ShowPenaltyPkoAnnul(first(QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1")));
         }},
        {"penalty_pko_annulment_model1",
         [&] {
             ShowPenaltyPkoAnnulModel1(
                 first(QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1")));
         }},
        {"penalty_pko_annulment_remote",
         [&] {
             ShowRemotePenaltyPkoAnnul(
                 first(QStringLiteral("select max(ORDER_ID) from NORDERS where TYPE_O = 1")));
         }},
        // the accounting of an obligation: documents, opening balances, dues and payments, reversal
        {"obligation_documents_entry", [&] { ShowTaxDocEntry(obligation, 0, 0); }},
        {"obligation_opening_balances", [&] { modules::ShowTaxOpeningBalances(obligation); }},
        {"obligation_period",
         [] {
             QDate from, to;
             int condition = 0;
             modules::PickDueOrPaidPeriod(from, to, condition);
         }},
        {"obligation_payments",
         [&] { modules::ShowTaxPayments(obligation, 0, QDate(2026, 1, 1), sys::today()); }},
        {"obligation_reversal", [&] { ShowRentTaxStorno(obligation); }},
        // the sales journal of January: its dialog, view, copy and the registered person
        {"sales_journal", [] { modules::ShowSalesJournal(); }},
        {"sales_journal_view",
         [] {
             // The sales journal window is built directly and set in the global SalesJournalForm
             // while Build runs; the global is cleared before f is destroyed, so it never points
             // at a dead window. Month index 1 and every item of the tree are ticked before Build.
             TfrmDnevnF f;
             SalesJournalForm = &f;
             f.M1->setCurrentIndex(1);
             f.y1->setValue(2026);
             for (int i = 0; i < f.lv->topLevelItemCount(); ++i)
                 f.lv->topLevelItem(i)->setCheckState(0, Qt::Checked);
             f.Build();
             SalesJournalForm = nullptr;
         }},
        {"sales_journal_copy",
         [] {
             ShowCopyToDrive(QStringLiteral("/tmp/Prodagbi.txt"), QStringLiteral("/tmp/Deklar.txt"),
                             QStringLiteral("/tmp/Pokupki.txt"));
         }},
        {"vat_person_data", [] { ShowVatPersonData(); }},
        // the household-waste fee: its settings and the yearly recalculation
        {"trash_settings", [] { modules::ShowTrashSettings(); }},
        {"trash_recalculation", [] { modules::ShowTrashRecalculation(); }},
        // the obligations of a contract, their summary, and an obligation invoiced ahead
        {"rent_obligations", [&] { modules::ShowRentTaxes(obligationContract); }},
        {"rent_obligations_summary", [&] { ShowRentTaxSummary(obligationContract); }},
        {"obligation_invoice_ahead", [&] { modules::ShowInvDutyTax(obligation); }},
        {"obligation_invoice_row", [] { AskInvDutyRow(1); }},
        // the closing's reports
        {"revenue_operations", [] { modules::ShowRevenueOperations(); }},
        {"employee_operations", [] { modules::ShowEmployeeOperations(); }},
        {"chronological_turnover_sheet", [] { modules::ShowChronologicalTurnoverSheet(); }},
        {"bin_distribution", [] { modules::ShowBinDistribution(); }},
        {"accounts_by_bin", [] { modules::ShowAccountsByBin(); }},
        {"text_printer_reports", [] { modules::ShowTextPrinterReports(); }},
        {"operations_period", [] { AskOperationsPeriod(); }},
        {"operations_by_template", [] { modules::ShowOperationsByTemplate(); }},
        {"text_printer_preview",
         [] {
             // The preview gets the pages of a BIN layout under the institution's header with no
             // rows.
             cellrep::ShowCellPreview(cellrep::Pages(dosrep::BinLayout(InstitutionHeader, {}, 66)),
                                      QStringLiteral("Справка - Разпределение на БИН"), true, 1, 1);
         }},
        // the month end and the year end
        {"month_end", [] { modules::ShowMonthEnd(); }},
        {"year_end", [] { modules::ShowYearEnd(); }},
        // the day end and its interest windows
        {"day_end", [] { modules::ShowDayEnd(); }},
        {"day_end_interest", [] { ShowInterestAccrual(); }},
        {"rent_interest_accrual", [] { ShowRentInterestAccrual(sys::today()); }},
        {"other_interest_accrual", [] { ShowOtherInterestAccrual(sys::today()); }},
        {"rent_interest_booking", [] { ShowRentInterestBooking(); }},
        {"other_interest_booking", [] { ShowOtherInterestBooking(); }},
        // the rent report program's window
        {"drusel",
         [&] {
             // The rent report program's main window reads through a ReportIni pointed at this
             // desk's database file, so it shows the same demo rows.
             rentrep::ReportIni ini;
             ini.connectionString = desk->dbPath;
             ini.user = QStringLiteral("SYSDBA");
             ini.password = QStringLiteral("masterkey");
             drusel::TfrmMainF w(ini);
             ui::execDialog(w);
         }},
        // the obligations of obliged persons
        {"tax_free_filter", [] { modules::ShowTaxFreeRegister(); }},
        {"tax_free_register", [] { ShowTaxFreeRegisterWindow(taxfree::RegisterQuery({})); }},
        {"tax_free_search", [] { AskTaxFreeSearch(); }},
        {"tax_free_kinds", [] { ShowTaxFreeKinds(); }},
        {"tax_free_kind_new", [] { ShowTaxFreeKind(0); }},
        {"tax_free_kind_edit", [&] { ShowTaxFreeKind(freeKind); }},
        {"tax_free_new", [] { ShowNewTaxFree(); }},
        {"tax_free_accrual", [&] { ShowTaxFreeAccrual(freeObligation); }},
        {"payment_notice", [] { ShowPaymentNotice(0, 0); }},
        // its reversal, stop and views, on the demo's accrual of February
        {"tax_free_reversal",
         [&] {
             // The obligation's person is read back from its TAXES row, so the reversal gets a
             // matching pair.
             modules::ShowTaxFreeStorno(freeObligation,
                                        first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                              QString::number(freeObligation)));
         }},
        {"tax_free_stop", [&] { modules::ShowTaxFreeStop(freeObligation); }},
        {"tax_free_period",
         [] {
             QDate from, to;
             modules::AskTaxFreePeriod(from, to);
         }},
        {"tax_free_operations",
         [&] {
             modules::ShowTaxFreeOperations(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                                  QString::number(freeObligation)),
                                            QDate(2026, 1, 1), sys::today());
         }},
        {"tax_free_by_person",
         [&] {
             modules::ShowTaxFreeByPerson(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                                QString::number(freeObligation)));
         }},
        {"tax_free_summary", [] { modules::ShowTaxFreeSummary(); }},
        // the desk payment of the obliged person's obligations
        {"tax_free_payment_entry", [] { modules::ShowTaxFreePayment(); }},
        {"tax_free_invoice",
         [] { ShowTaxFreeInvoice(2, 20, QStringLiteral("Предмет: Финансови задължения")); }},
        // the annulment of its invoices: the search and the demo's invoice of this month
        {"tax_free_invoice_storno", [] { modules::ShowTaxFreeInvoiceStorno(); }},
        {"tax_free_invoice_annulment",
         [&] {
             ShowTaxFreeInvoiceAnnulment(
                 first(QStringLiteral("select max(ID) from INVOICES where MASTERDEAL = 2")), 7);
         }},
        {"tax_free_invoice_row",
         [&] {
             AskTaxFreeInvoiceRow(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                        QString::number(freeObligation)));
         }},
        {"tax_free_due_payment",
         [&] {
             AskTaxFreeDuePayment(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                        QString::number(freeObligation)));
         }},
        {"tax_free_due_payment_chosen",
         [&] {
             TfrmTaxFreeKTF f(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                    QString::number(freeObligation)));
             // The window is set up before it runs, with obligation 0 chosen and month 2 ticked,
             // so it is checked in its chosen state rather than empty.
             f.ChooseObligation(0);
             f.TickMonth(2, true);
             ui::execDialog(f);
         }},
        {"tax_free_interest_payment",
         [&] {
             AskTaxFreeInterestPayment(first(QStringLiteral("select CUST_ID from TAXES where ID = ") +
                                             QString::number(freeObligation)));
         }},
        // the certification of an obliged person's invoices issued ahead: one unpaid, one paid
        {"obligation_invoice_certification",
         [&] {
             // A new obligation kind of REGTYPE 4 takes code max(CODE) + 1, with its accounts
             // looked up by their ANS numbers.
             desk->exec(QStringLiteral(
                 "insert into VIDTAX (CODE, NAME, AR, PR, AR7, HASL, HASDDS, REGTYPE) select max(CODE) + 1, "
                 "'Наем на терен за търговия', (select CODE from ANS where ANS = '411201'), 1, (select CODE "
                 "from ANS where ANS = '7041'), 0, 1, 4 from VIDTAX"));
             // Then obligations of REGTYPE 4 kinds for the person: group by AR, AR7 gives one
             // TAXES row for each distinct account pair, each with the largest code in its group.
             desk->exec(
                 QStringLiteral(
                     "insert into TAXES (CUST_ID, VIDTAX, REGTYPE, ONR, ISVALID, ISDDS, CODEANSR, CODE_GR) "
                     "select "
                     ":c, max(CODE), 4, '00', 1, 1, AR, AR7 from VIDTAX where REGTYPE = 4 group by AR, AR7"),
                 {{QStringLiteral("c"), obligationPerson}});
             // Two invoices issued ahead on that obligation, the first paid and the second unpaid,
             // whose numbers differ by the paid flag appended to a shared prefix. Their sums
             // agree: a base of 250 at the rate of 20 gives 50 of tax and 300 in all. Being the
             // last case, it leaves these rows to no other window of the list.
             for (int paid : {1, 0})
                 desk->exec(
                     QStringLiteral(
                         "insert into INVPRO (NY, NM, INVNUM, INVDATE, DATE_R, CUST_ID, AMAUNT_ITEMS, "
                         "AMAUNT_DDS, "
                         "AMAUNT_TOTAL, DDSRATE, AMOUNT_DDS_BASE, VIDDOCID, DANTYPE, OSN, DOGRENT_ID, ONR, "
                         "ISVALID, ISPAID, ISFREETAX, VIDTAX, CREATEBYHAND) select 2026, 3, :n, "
                         "'2026-03-02', "
                         "'2026-03-02', :c, 250, 50, 300, 20, 250, 20, '01', 'Наем на терен за м.03.2026', "
                         "max(ID), '00', 1, :p, 1, max(VIDTAX), 1 from TAXES where REGTYPE = 4"),
                     {{QStringLiteral("c"), obligationPerson},
                      {QStringLiteral("n"), QStringLiteral("000000950") + QString::number(paid)},
                      {QStringLiteral("p"), paid}});
             // The flag is 1 only while the certification window runs and is put back to 0 after
             // it.
             InstitutionConfig.rIsDdsInMend = 1;
             modules::ShowTaxInvProCertification(obligationPerson);
             InstitutionConfig.rIsDdsInMend = 0;
         }},
    };
    // The windows open in list order over one desk, so rows a case writes stay in the database for
    // every case after it.
    for (const auto& [name, open] : windows) {
        SCOPED_TRACE(name);
        const QStringList faults = check(QString::fromLatin1(name), open);
        EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
    }
}

// The demo lets a newcomer make every revenue report and the employee table of March 2026.
TEST_F(DemoWindowsTest, TheDemoGivesEveryRevenueReportAndTheEmployeeTable) {
    // One Snapshot transaction serves every report here, so all eight reports and the employee
    // table read the same state.
    fb::Transaction tr(desk->datam().db, fb::Isolation::Snapshot);
    // Reports 0 to 7 are built in turn over one month, and each must give more than 12 lines.
    for (int r = 0; r < 8; ++r) {
        revops::RevenueChoice c;
        c.report = r;
        c.from = QDate(2026, 3, 1);
        c.to = QDate(2026, 3, 31);
        const QStringList lines = revops::BuildRevenueReport(tr, c, QStringLiteral("Община"), QDateTime());
        EXPECT_GT(lines.size(), 12) << "report " << r;
    }
    // The employee table over the same month with both optional filters left empty must have at
    // least three rows.
    const auto rows =
        empops::BuildAccountTable(tr, {QDate(2026, 3, 1), QDate(2026, 3, 31), std::nullopt, std::nullopt});
    EXPECT_GE(rows.size(), 3u);
    tr.commitIfActive();
}

// "Операции за служител" over the demo's March with the sums by columns shown: the totals
// and the dates (the widest of the year in "До дата") are whole at 1366x768.
TEST_F(DemoWindowsTest, EmployeeOperationsShowTheirTotalsAndDatesWhole) {
    TfrmUserSprF f;
    // All employees over a span whose end date is the long one the comment below gives, so the
    // date field holds a wide text.
    f.chkAllEmployees->setChecked(true);
    f.deFrom->setDate(QDate(2026, 3, 1));
    f.deTo->setDate(QDate(2026, 9, 28));  // "понеделник, 28 септември 2026 г."
    f.btnOk->click();
    ASSERT_GE(f.grid->rows().rowCount(), 3);
    // The Sum action turns on the footer; the ASSERT on footerVisible makes sure it did before the
    // totals are measured.
    f.grid->action(grid::Sum)->trigger();
    ASSERT_TRUE(f.grid->footerVisible());
    const QStringList faults = testsupport::CheckWindow(f, QStringLiteral("employee_operations_sums"));
    EXPECT_TRUE(faults.isEmpty()) << joined(faults).toStdString();
}

// The demo gives the chronological sheet of 2026 its accounts, the BIN distribution its rows and
// the catalogue's first item its operations.
TEST_F(DemoWindowsTest, TheDemoGivesTheClosingReportsRows) {
    fb::Transaction tr(desk->datam().db, fb::Isolation::Snapshot);
    // The chronological sheet is read for year 2026 up to month 12 and must have at least three
    // accounts; the BIN distribution must have at least two rows.
    EXPECT_GE(closerep::ReadAnsHist(tr, 2026, 12).size(), 3u);
    EXPECT_GE(dosrep::ReadBinDistribution(tr).size(), 2u);
    // The smallest DEFKONT above zero that any operation uses, so the item has operations in OPER;
    // the test expects some of them within the year.
    const int item = first(QStringLiteral("select min(DEFKONT) from OPER where DEFKONT > 0"));
    EXPECT_FALSE(closerep::ReadTemplateOperations(tr, item, QDate(2026, 1, 1), QDate(2026, 12, 31)).empty());
    tr.commitIfActive();
}

// A newcomer closes a month of the contract obligations on the demo: the household-waste fee
// of 7/2026, due by the quarters, is accrued for March and its kind marked.
TEST_F(DemoWindowsTest, ObligationsCloseRunsOnTheDemo) {
    const int taxKind = first(QStringLiteral("select min(CODE) from VIDTAX where ISTRASH = 1"));
    const QDate closeDate(2026, 3, 31);
    // due is the sum of D3 over the valid obligations of the household-waste kind with REGTYPE
    // below 4; the test close must put exactly that sum into MTaxtest's valid DEPTSUMA.
    const double due =
        desk->scalar(QStringLiteral("select sum(D3) from TAXES where VIDTAX = (select min(CODE) from VIDTAX "
                                    "where ISTRASH = 1) and REGTYPE < 4 and ISVALID = 1"))
            .toDouble();
    EXPECT_GT(due, 0);
    // RunTaxTestClose returns a count that must be at least 1.
    EXPECT_GE(RunTaxTestClose({taxKind}, closeDate), 1);
    EXPECT_DOUBLE_EQ(
        desk->scalar(QStringLiteral("select sum(DEPTSUMA) from MTaxtest where ISACCVALID = 1")).toDouble(),
        due);
    // toPost counts valid test rows with a debt above zero; the real close must report that many
    // postings and add exactly that many TYPE_O 10 orders, which the counts before and after
    // check.
    const int toPost =
        first(QStringLiteral("select count(*) from MTaxtest where ISACCVALID = 1 and DEPTSUMA > 0"));
    const int before = first(QStringLiteral("select count(*) from Norders where TYPE_O = 10"));
    const TRentRealCloseOutcome out = RunTaxRealClose({taxKind}, closeDate, true);
    EXPECT_TRUE(out.completed);
    EXPECT_EQ(out.posted, toPost);
    EXPECT_EQ(first(QStringLiteral("select count(*) from Norders where TYPE_O = 10")), before + toPost);
    // After the close, the kind's VidTaxDone row must hold M3 = 1.
    EXPECT_EQ(
        first(QStringLiteral("select M3 from VidTaxDone where VIDTAXCODE = ") + QString::number(taxKind)), 1);
}

}  // namespace
