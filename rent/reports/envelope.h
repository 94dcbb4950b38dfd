#pragma once
// One tenant's envelope printed straight on the printer: the dialog "Плик за писмо" with the
// font size, the envelope size, the way the printer takes it in (the feed) and the four address
// lines, a small picture of where the envelope and the address land on the page, and the print.
// Every measure is in the printer's device pixels, as the printer reports its resolution and page.

#include <QDialog>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenuBar;
class QPaintDevice;
class QPrinter;
class QRadioButton;
class QFrame;

namespace rentmail {

// An envelope: its name and size in inches.
struct TEnvelope {
    QString Kind;
    double Width;
    double Height;
};
inline const std::array<TEnvelope, 2> kEnvelopes{{
    {QStringLiteral("Size 10"), 9.5, 4.125},
    {QStringLiteral("Size 6-3/4"), 6.5, 3.625},
}};

// The recipient of the next envelope, kept for the whole run. "ПОЛУЧАТЕЛ" is its heading, which
// the envelope does not print.
struct TPostRecord {
    QString Heading = QStringLiteral("ПОЛУЧАТЕЛ");
    QString Name, Settlement, Address, Representative;
};
extern TPostRecord Tpost;

enum class Feed { LeftHorizontal = 0, LeftVertical = 1, RightHorizontal = 2, RightVertical = 3 };
const QStringList& FeedNames();  // "Left Horizontal", ...
inline bool IsVertical(Feed f) {
    return f == Feed::LeftVertical || f == Feed::RightVertical;
}

// Left, top, right, bottom as the printer counts them (right and bottom outside the box).
struct TBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const TBox&) const = default;
};

struct TEnvelopeGeometry {
    int X = 0, Y = 0;  // the envelope's width and height in pixels
    TBox envelope;     // where the envelope lies on the page
    TBox block;        // the address block, centred in the envelope
};

// The geometry for a printer of that resolution (pixels per inch) and page width (pixels), with an
// address block blockWidth x blockHeight (the measured lines + 10 each way).
TEnvelopeGeometry EnvelopeGeometry(int dpiX, int dpiY, int pageWidth, const TEnvelope& envelope, Feed feed,
                                   int blockWidth, int blockHeight);

// The address block of the lines in a font on a device: the widest of the name, settlement and
// address lines + 10 and the sum of their heights + 10 (the representative is not measured).
QSize AddressBlock(const QFont& font, QPaintDevice* device, const QString& name, const QString& settlement,
                   const QString& address);

// The printer's own font before the chosen size is applied.
QFont PrinterFont();
// The chosen size: the text as a number, 10 when it is not one.
int FontSizeOf(const QString& text);

struct TEnvelopeJob {
    int envelope = 1;  // index in kEnvelopes
    Feed feed = Feed::RightHorizontal;
    QString fontSize = QStringLiteral("8");
    std::array<QString, 4> lines;  // name, settlement, address, representative
};
// Paints the envelope on a printer (a PDF printer too): the four lines at the address block,
// along the envelope or, for a vertical feed, up it. False when the printer cannot be painted on.
bool PrintEnvelope(QPrinter& printer, const TEnvelopeJob& job);

// The preview of the page: the envelope filled and three bars where the address lines go.
class TPrintPrevPanel : public QFrame {
  public:
    explicit TPrintPrevPanel(QWidget* parent = nullptr);
    // The page in printer pixels and what lies on it.
    void setPage(const QSize& page, const TEnvelopeGeometry& g, bool vertical);
    const TEnvelopeGeometry& geometry() const { return g_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QSize page_;
    TEnvelopeGeometry g_;
    bool vertical_ = false;
};

// "Плик за писмо".
class TfrmPostMailF : public QDialog {
  public:
    explicit TfrmPostMailF(QWidget* parent = nullptr);
    ~TfrmPostMailF() override;

    // The geometry again for the chosen size and feed.
    void Recompute();
    TEnvelopeJob job() const;
    // "Печат": the printer dialog, then the envelope in the chosen number of copies.
    void PrintClick();

    QPrinter& printer() { return *printer_; }
    const TEnvelopeGeometry& geometry() const { return geometry_; }

    QMenuBar* menu;
    QComboBox* cbFontSize;
    std::array<QRadioButton*, 2> rbSize{};
    std::array<QRadioButton*, 4> rbFeed{};
    QLineEdit* edName;
    QLineEdit* edSettlement;
    QLineEdit* edAddress;
    QLineEdit* edMol;
    QFrame* shadow;
    TPrintPrevPanel* preview;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::unique_ptr<QPrinter> printer_;
    TEnvelopeGeometry geometry_;
};

// Shows the dialog for the recipient in Tpost.
void ShowEnvelope();

}  // namespace rentmail
