/*
 * Computes where an envelope and its address block fall on the printer's page, shows that in a
 * scaled preview and paints the address lines onto the printer. EnvelopeGeometry turns the
 * envelope's inches and the measured block into device pixels for one of four feeds. AddressBlock
 * measures the block with PrinterFont on the printer itself, so the preview and the print share
 * the same numbers. The dialog reads its choices through job(), and each change of font size,
 * envelope size or feed goes through Recompute, which refreshes geometry_ and the preview panel.
 * PrintClick runs the print dialog and calls PrintEnvelope, and showEvent fills the address fields
 * from the global Tpost.
 */
#include "rent/reports/envelope.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/base/messages.h"
#include "platform/ui/uiservice.h"

namespace rentmail {

// The recipient shared across the run; the dialog copies it into its fields when shown, and
// nothing here writes it back.
TPostRecord Tpost;

namespace {

const QString kNoCopies = QStringLiteral("Could not set printer copies");

// The printable area in device pixels at the printer's own resolution; EnvelopeGeometry uses only
// its width, to place right-fed envelopes, and the preview maps the whole size onto the panel.
QSize PageOf(QPrinter& printer) {
    return printer.pageLayout().paintRectPixels(printer.resolution()).size();
}

}  // namespace

// The captions of the feed buttons, indexed by Feed's value, so rbFeed[i] stands for Feed(i).
const QStringList& FeedNames() {
    static const QStringList names{QStringLiteral("Left Horizontal"), QStringLiteral("Left Vertical"),
                                   QStringLiteral("Right Horizontal"), QStringLiteral("Right Vertical")};
    return names;
}

TEnvelopeGeometry EnvelopeGeometry(int dpiX, int dpiY, int pageWidth, const TEnvelope& envelope, Feed feed,
                                   int blockWidth, int blockHeight) {
    TEnvelopeGeometry g;
    // Inches to pixels, cut toward zero: 6.5 in at 600 dpi gives X = 3900, and 3.625 in gives Y =
    // 2175.
    g.X = int(std::trunc(dpiX * envelope.Width));
    g.Y = int(std::trunc(dpiY * envelope.Height));
    const int X = g.X, Y = g.Y, PW = pageWidth;
    // Horizontal feeds lay the envelope's long side across the page, and vertical feeds turn it so
    // X runs down. Left feeds start at the page's left edge, right feeds end at pageWidth, and
    // every feed keeps the envelope at the page's top.
    switch (feed) {
        case Feed::LeftHorizontal:
            g.envelope = {0, 0, X, Y};
            break;
        case Feed::LeftVertical:
            g.envelope = {0, 0, Y, X};
            break;
        case Feed::RightHorizontal:
            g.envelope = {PW - X, 0, PW, Y};
            break;
        case Feed::RightVertical:
            g.envelope = {PW - Y, 0, PW, X};
            break;
    }
    const int W = blockWidth, H = blockHeight;
    // Integer halves, as the printer's pixels are whole.
    if (!IsVertical(feed)) {
        // The top is counted from the page's top, which is the envelope's top in every feed.
        // Worked: Right Horizontal, page 4800, X 3900, Y 2175, block 1000 x 300 gives envelope
        // {900,0,4800,2175} and block {2350,937,3350,1237}.
        g.block.left = g.envelope.left + X / 2 - W / 2;
        g.block.top = Y / 2 - H / 2;
        g.block.right = g.block.left + W;
        g.block.bottom = g.block.top + H;
    } else {
        // The block turns with the envelope: its height H runs across and centres on Y, and its
        // width W runs down and centres on X.
        g.block.left = g.envelope.left + Y / 2 - H / 2;
        g.block.top = X / 2 - W / 2;
        g.block.right = g.block.left + H;
        g.block.bottom = g.block.top + W;
    }
    return g;
}

QSize AddressBlock(const QFont& font, QPaintDevice* device, const QString& name, const QString& settlement,
                   const QString& address) {
    // Measured on the given device, so widths and heights are in that device's pixels, the same
    // units EnvelopeGeometry uses.
    const QFontMetrics fm(font, device);
    int w = 0, h = 0;
    for (const QString& line : {name, settlement, address}) {
        w = std::max(w, fm.horizontalAdvance(line));
        // Each of the three lines adds one line height, even when its text is empty.
        h += fm.height();
    }
    // Ten pixels of margin on each dimension: lines at most 800 wide, each 90 high, give 810 x
    // 280.
    return QSize(w + 10, h + 10);
}

QFont PrinterFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(10);
    return f;
}

int FontSizeOf(const QString& text) {
    bool ok = false;
    const int size = text.trimmed().toInt(&ok);
    // Non-numbers, zero and negatives fall back to 10; surrounding spaces are ignored, so " 12 "
    // gives 12.
    return ok && size > 0 ? size : 10;
}

bool PrintEnvelope(QPrinter& printer, const TEnvelopeJob& job) {
    // The index is clamped into kEnvelopes, so an out-of-range job picks the first or the last
    // envelope.
    const TEnvelope& env = kEnvelopes[size_t(std::clamp(job.envelope, 0, int(kEnvelopes.size()) - 1))];
    const QFont base = PrinterFont();
    // Measured with the base font, not the chosen size, so the block lands where the preview
    // showed it whatever size is picked.
    const QSize block = AddressBlock(base, &printer, job.lines[0], job.lines[1], job.lines[2]);
    const TEnvelopeGeometry g =
        EnvelopeGeometry(printer.logicalDpiX(), printer.logicalDpiY(), PageOf(printer).width(), env, job.feed,
                         block.width(), block.height());
    QPainter p;
    // If the painter cannot begin on the printer, nothing is drawn and the caller gets false.
    if (!p.begin(&printer))
        return false;
    // The line step is the name's height in the printer's own font, before the chosen size.
    const int h = QFontMetrics(base, &printer).height();
    QFont font = base;
    font.setPointSize(FontSizeOf(job.fontSize));
    p.setFont(font);
    p.setPen(Qt::black);
    const int ascent = QFontMetrics(font, &printer).ascent();
    // Offsets of the four lines from the block's top: the first at 0, the rest one base line
    // height apart plus 2 pixels. For h = 90 they are 0, 92, 182 and 272, and adding the ascent
    // turns each offset into a baseline.
    const int steps[4] = {0, h + 2, 2 * h + 2, 3 * h + 2};
    // A printer that cannot repeat a page by itself (a PDF file) gets each copy as a page.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    for (int copy = 0; copy < copies; ++copy) {
        // Each copy after the first begins a new page so that the copies do not overlap.
        if (copy > 0)
            printer.newPage();
        if (!IsVertical(job.feed)) {
            for (int i = 0; i < 4; ++i)
                p.drawText(QPoint(g.block.left, g.block.top + steps[i] + ascent), job.lines[size_t(i)]);
        } else {
            // The same face turned a quarter to the left: each line runs up from the block's bottom.
            for (int i = 0; i < 4; ++i) {
                p.save();
                // The origin goes to this line's column at the block's bottom. After rotate(-90)
                // the x axis points up the page, and the ascent moves the baseline to the right,
                // into the column.
                p.translate(g.block.left + steps[i], g.block.bottom);
                p.rotate(-90);
                p.drawText(QPoint(0, ascent), job.lines[size_t(i)]);
                // Restoring drops this line's transform, so the next line starts again from the
                // page's own axes.
                p.restore();
            }
        }
    }
    p.end();
    return true;
}

// ---------------------------------------------------------------- preview

TPrintPrevPanel::TPrintPrevPanel(QWidget* parent) : QFrame(parent) {
    // The white, boxed background stands for the page; the envelope and the bars are painted over
    // it.
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void TPrintPrevPanel::setPage(const QSize& page, const TEnvelopeGeometry& g, bool vertical) {
    page_ = page;
    g_ = g;
    vertical_ = vertical;
    update();
}

void TPrintPrevPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    // Nothing is drawn until setPage gives a non-empty page, because the window mapping needs a
    // size.
    if (page_.isEmpty())
        return;
    QPainter p(this);
    // The printer's page mapped onto the panel, each way by its own scale.
    p.setWindow(0, 0, page_.width(), page_.height());
    p.setViewport(0, 0, width(), height());
    const TBox& e = g_.envelope;
    p.setPen(Qt::black);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRect(e.left, e.top, e.right - e.left, e.bottom - e.top));
    const TBox& b = g_.block;
    // About two panel pixels expressed in printer units, and at least 2: a page 4800 wide on a
    // panel 200 wide gives 4800 / 200 * 2 = 48.
    const int thick = std::max(2, page_.width() / std::max(1, width()) * 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The three bars mark the block's top, middle and bottom; for a vertical feed they stand
    // upright, because the lines run up the page.
    if (!vertical_) {
        const int mid = (b.top + b.bottom) / 2;
        for (int y : {b.top, mid, b.bottom}) p.drawRect(QRect(b.left, y, b.right - b.left, thick));
    } else {
        const int mid = (b.left + b.right) / 2;
        for (int x : {b.left, mid, b.right}) p.drawRect(QRect(x, b.top, thick, b.bottom - b.top));
    }
}

// ---------------------------------------------------------------- the dialog

TfrmPostMailF::TfrmPostMailF(QWidget* parent)
    : QDialog(parent), printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName(QStringLiteral("frmPostMailF"));
    setWindowTitle(QStringLiteral("Плик за писмо"));

    menu = new QMenuBar(this);
    QAction* actPrint = menu->addAction(QStringLiteral("Печат"));

    // The page's picture: a black shadow under the white page, the page 200 wide.
    const QSize page = PageOf(*printer_);
    // The preview is 200 panel pixels wide and takes the page's aspect for its height, and the
    // shadow is 203 wide with the same aspect. A page without width falls back to 200 and 203.
    const int ph = page.width() > 0 ? int(200.0 * page.height() / page.width()) : 200;
    const int sh = page.width() > 0 ? int(203.0 * page.height() / page.width()) : 203;
    auto* pictureArea = new QWidget(this);
    // Room for the shadow at offset 15 plus 8 spare pixels; the shadow sits 5 pixels right of and
    // below the preview, so its edge shows.
    pictureArea->setFixedSize(15 + 203 + 8, 15 + sh + 8);
    shadow = new QFrame(pictureArea);
    shadow->setAutoFillBackground(true);
    QPalette black = shadow->palette();
    black.setColor(QPalette::Window, Qt::black);
    shadow->setPalette(black);
    shadow->setGeometry(15, 15, 203, sh);
    // It is made after the shadow, so as the later sibling it is drawn on top of it.
    preview = new TPrintPrevPanel(pictureArea);
    preview->setGeometry(10, 10, 200, ph);

    auto* gbFont = new QGroupBox(QStringLiteral("Font Size"), this);
    cbFontSize = new QComboBox(gbFont);
    cbFontSize->addItems(
        {QStringLiteral("8"), QStringLiteral("10"), QStringLiteral("12"), QStringLiteral("14")});
    // Index 0, "8", matches TEnvelopeJob's default font size.
    cbFontSize->setCurrentIndex(0);
    (new QVBoxLayout(gbFont))->addWidget(cbFontSize);

    auto* gbSize = new QGroupBox(QStringLiteral("Envelope Size"), this);
    auto* sizeLayout = new QVBoxLayout(gbSize);
    for (size_t i = 0; i < kEnvelopes.size(); ++i) {
        rbSize[i] = new QRadioButton(kEnvelopes[i].Kind, gbSize);
        sizeLayout->addWidget(rbSize[i]);
    }
    // Size 6-3/4 starts chosen, matching TEnvelopeJob's default envelope index 1.
    rbSize[1]->setChecked(true);

    auto* gbFeed = new QGroupBox(QStringLiteral("Feed Type"), this);
    auto* feedLayout = new QVBoxLayout(gbFeed);
    for (int i = 0; i < 4; ++i) {
        rbFeed[size_t(i)] = new QRadioButton(FeedNames()[i], gbFeed);
        feedLayout->addWidget(rbFeed[size_t(i)]);
    }
    // Right Horizontal starts chosen, matching TEnvelopeJob's default feed.
    rbFeed[2]->setChecked(true);

    auto* gbAddress = new QGroupBox(QStringLiteral("Адрес на получателя"), this);
    auto* form = new QFormLayout(gbAddress);
    const auto edit = [&](const QString& label, const QString& name) {
        auto* e = new QLineEdit(gbAddress);
        e->setObjectName(name);
        e->setMinimumWidth(300);
        form->addRow(label, e);
        return e;
    };
    edName = edit(QStringLiteral("До:"), QStringLiteral("edName"));
    edSettlement = edit(QStringLiteral("Гр."), QStringLiteral("edSettlement"));
    edAddress = edit(QStringLiteral("Ул."), QStringLiteral("edAddress"));
    edMol = edit(QStringLiteral("МОЛ"), QStringLiteral("edMol"));

    auto* choices = new QHBoxLayout;
    choices->addWidget(gbFont, 0, Qt::AlignTop);
    choices->addWidget(gbSize, 0, Qt::AlignTop);
    choices->addWidget(gbFeed, 0, Qt::AlignTop);
    choices->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addLayout(choices);
    right->addWidget(gbAddress);
    right->addStretch(1);
    auto* body = new QHBoxLayout;
    body->addWidget(pictureArea, 0, Qt::AlignTop);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(body);

    connect(actPrint, &QAction::triggered, this, &TfrmPostMailF::PrintClick);
    connect(cbFontSize, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { Recompute(); });
    // toggled fires both for the button turned off and for the one turned on, so a switch of size
    // or feed recomputes twice.
    for (QRadioButton* r : rbSize) connect(r, &QRadioButton::toggled, this, [this] { Recompute(); });
    for (QRadioButton* r : rbFeed) connect(r, &QRadioButton::toggled, this, [this] { Recompute(); });
    // The first geometry for the default choices, with the address lines still empty.
    Recompute();
    setFixedSize(sizeHint());
}

TfrmPostMailF::~TfrmPostMailF() = default;

TEnvelopeJob TfrmPostMailF::job() const {
    TEnvelopeJob j;
    // There are only two envelope sizes, so the first button checked means index 0 and any other
    // state means index 1.
    j.envelope = rbSize[0]->isChecked() ? 0 : 1;
    // Feed(i) relies on rbFeed following Feed's numbering; with no button checked, the job keeps
    // RightHorizontal.
    for (int i = 0; i < 4; ++i)
        if (rbFeed[size_t(i)]->isChecked())
            j.feed = Feed(i);
    j.fontSize = cbFontSize->currentText();
    j.lines = {edName->text(), edSettlement->text(), edAddress->text(), edMol->text()};
    return j;
}

void TfrmPostMailF::Recompute() {
    const TEnvelopeJob j = job();
    const QSize block = AddressBlock(PrinterFont(), printer_.get(), j.lines[0], j.lines[1], j.lines[2]);
    const QSize page = PageOf(*printer_);
    geometry_ = EnvelopeGeometry(printer_->logicalDpiX(), printer_->logicalDpiY(), page.width(),
                                 kEnvelopes[size_t(j.envelope)], j.feed, block.width(), block.height());
    preview->setPage(page, geometry_, IsVertical(j.feed));
}

void TfrmPostMailF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Shows that come from the window system keep the edits; only a show made by the program
    // reloads the fields from Tpost.
    if (event->spontaneous())
        return;
    edName->setText(Tpost.Name);
    edSettlement->setText(Tpost.Settlement);
    edAddress->setText(Tpost.Address);
    edMol->setText(Tpost.Representative);
    Recompute();
}

void TfrmPostMailF::PrintClick() {
    QPrintDialog dlg(printer_.get(), this);
    if (ui::execDialog(dlg) != QDialog::Accepted)
        return;
    // Without a printer there is nowhere to set the copies: nothing is printed.
    if (printer_->outputFormat() == QPrinter::PdfFormat && printer_->outputFileName().isEmpty()) {
        ShowError(kNoCopies);
        return;
    }
    // Updates the preview for the printer just chosen; PrintEnvelope computes its own geometry
    // from the same printer.
    Recompute();
    if (!PrintEnvelope(*printer_, job()))
        ShowError(QStringLiteral("Принтерът не приема плика за печат"));
}

// Built on the stack, so each call gets a fresh dialog that is filled from Tpost when shown and
// destroyed when execDialog returns.
void ShowEnvelope() {
    TfrmPostMailF f;
    ui::execDialog(f);
}

}  // namespace rentmail
