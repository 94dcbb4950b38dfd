// Draws razpiskainv.png, the picture of the return-receipt form under the receipts of the
// register of monthly invoices (129.0 x 97.2 mm at 150 dpi). Build it against Qt Gui and run it
// with the output path after changing the layout here:
//   g++ -std=c++17 -fPIC mkreceiptform.cpp $(pkg-config --cflags --libs Qt6Gui) -o mkreceiptform
//   QT_QPA_PLATFORM=offscreen ./mkreceiptform razpiskainv.png
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

namespace {

constexpr double kDpmm = 150.0 / 25.4;

QPointF At(double x, double y) {
    return QPointF(x * kDpmm, y * kDpmm);
}

QRectF Box(double x, double y, double w, double h) {
    return QRectF(At(x, y), At(x + w, y + h));
}

void Text(QPainter& p, double x, double y, double pt, const QString& text, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(pt * 0.3528 * kDpmm));
    f.setBold(bold);
    p.setFont(f);
    p.drawText(At(x, y), text);
}

void Dots(QPainter& p, double x1, double x2, double y) {
    p.setPen(QPen(Qt::gray, 1, Qt::DotLine));
    p.drawLine(At(x1, y), At(x2, y));
    p.setPen(QPen(Qt::black, 2));
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QImage img(int(129.0 * kDpmm), int(97.2 * kDpmm), QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setDotsPerMeterX(int(kDpmm * 1000));
    img.setDotsPerMeterY(int(kDpmm * 1000));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(Box(0.5, 0.5, 128.0, 96.2));
    Text(p, 4, 7, 11, QStringLiteral("ИЗВЕСТИЕ ЗА ДОСТАВЯНЕ"), true);
    Text(p, 4, 11.5, 8, QStringLiteral("(обратна разписка)"));
    p.drawRect(Box(92, 2.5, 34, 11));
    Text(p, 94, 7, 7, QStringLiteral("Пратка N:"));
    p.drawLine(At(0.5, 15), At(128.5, 15));
    // The addressee on the left, the sender to whom the receipt returns on the right.
    p.drawLine(At(64.5, 15), At(64.5, 52));
    Text(p, 3, 19.5, 8, QStringLiteral("Получател:"), true);
    Text(p, 67, 19.5, 8, QStringLiteral("Да се върне на:"), true);
    for (double y : {26.0, 30.0, 34.0, 42.5}) {
        Dots(p, 8.5, 62.5, y);
        Dots(p, 73, 126.5, y);
    }
    Text(p, 3, 29.5, 7, QStringLiteral("н.м."));
    Text(p, 67, 34.5, 7, QStringLiteral("адрес"));
    Text(p, 67, 42, 7, QStringLiteral("обл."));
    Text(p, 78.5, 47.5, 7, QStringLiteral("п.к."));
    Dots(p, 86, 95, 48);
    Dots(p, 97, 126.5, 48);
    p.drawLine(At(0.5, 52), At(128.5, 52));
    Text(p, 3, 58, 8, QStringLiteral("Пратката е доставена на ...................... 20 ..... г."));
    Text(p, 3, 66, 8, QStringLiteral("Получил (име и фамилия):"));
    Dots(p, 44, 92, 66.5);
    Text(p, 3, 74, 8, QStringLiteral("Качество на получателя:"));
    Dots(p, 44, 92, 74.5);
    Text(p, 3, 84, 8, QStringLiteral("Подпис на получателя:"));
    Dots(p, 40, 66, 84.5);
    Text(p, 3, 92, 8, QStringLiteral("Подпис на доставчика:"));
    Dots(p, 40, 66, 92.5);
    p.drawEllipse(Box(98, 60, 26, 26));
    Text(p, 102.5, 74, 7, QStringLiteral("Пощенско"));
    Text(p, 104, 77.5, 7, QStringLiteral("клеймо"));
    p.end();
    return img.save(QString::fromLocal8Bit(argv[argc - 1]), "PNG") ? 0 : 1;
}
