#include "foundation/base/toolbox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTextEdit>
#include <QToolButton>
#include <QWidget>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

// ---------------------------------------------------------------- numbers and money

double Round2(double x) {
    // The product is exact in extended precision, so a value stored just below a
    // half (1.005) rounds down and one stored just above (2.345) rounds up.
    const long double scaled = static_cast<long double>(x) * 100.0L;
    const long double whole = x > 0 ? std::floor(scaled + 0.5L) : std::trunc(scaled - 0.5L);
    // Dividing in double gives the value nearest to the decimal amount; + 0.0 turns -0 into 0.
    return static_cast<double>(whole) / 100.0 + 0.0;
}

namespace {

// The value with a fixed number of decimals, halves rounded away from zero; no
// minus sign when the rounded value is zero.
QString fixedText(double x, int decimals) {
    if (!std::isfinite(x))
        return QString::number(x);
    // Enough extra digits to tell a true half from a value a few units of the last
    // place away from it.
    constexpr int kGuard = 25;
    char buf[400];
    const auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed, decimals + kGuard);
    const std::string s(buf, res.ptr);
    const std::size_t dot = s.find('.');
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, decimals);
    if (s[dot + 1 + decimals] >= '5') {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i];
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = (x < 0 && !zero) ? "-" : "";
    out += digits.substr(0, digits.size() - decimals);
    if (decimals > 0)
        out += "." + digits.substr(digits.size() - decimals);
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

QString FormatSum(double x) {
    return fixedText(x, 2);
}

QString FloatStr42(double x) {
    return fixedText(x, 2).rightJustified(4, u' ');
}

double TextToFloat(const QString& text, bool* ok) {
    QString s = text;
    // The program has no thousands separator; a number typed as "12." means 12.
    if (s.endsWith(u'.'))
        s.chop(1);
    bool good = false;
    double v = s.trimmed().toDouble(&good);
    if (!good || !std::isfinite(v)) {
        good = false;
        v = 0;
    }
    if (ok)
        *ok = good;
    return v;
}

// ---------------------------------------------------------------- amount in words

namespace {

const char16_t* const kOneToFourFem[] = {u"една", u"две", u"три", u"четири"};
const char16_t* const kOneToFourMasc[] = {u"един", u"два", u"три", u"четири"};
const char16_t* const kFiveToNineteen[] = {u"пет",          u"шест",          u"седем",       u"осем",
                                           u"девет",        u"десет",         u"единадесет",  u"дванадесет",
                                           u"тринадесет",   u"четиринадесет", u"петнадесет",  u"шестнадесет",
                                           u"седемнадесет", u"осемнадесет",   u"деветнадесет"};
const char16_t* const kTens[] = {u"двадесет",  u"тридесет",   u"четиридесет", u"петдесет",
                                 u"шестдесет", u"седемдесет", u"осемдесет",   u"деветдесет"};
const char16_t* const kHundreds[] = {u"сто",          u"двеста",     u"триста",
                                     u"четиристотин", u"петстотин",  u"шестстотин",
                                     u"седемстотин",  u"осемстотин", u"деветстотин"};

// 1..19; thousands take the feminine one to four ("две хиляди").
QString unitWord(int n, bool feminine) {
    if (n <= 4)
        return QString::fromUtf16((feminine ? kOneToFourFem : kOneToFourMasc)[n - 1]);
    return QString::fromUtf16(kFiveToNineteen[n - 5]);
}

// One group of three digits (1..999). The flag tells whether an " и " already
// joins the words, so that no second one is put before them.
QString groupText(int v, bool feminine, bool& joined) {
    const int d = v % 100;
    const int h = v / 100;
    QString text;
    if (d >= 1 && d <= 19) {
        text = unitWord(d, feminine);
    } else if (d >= 20) {
        text = QString::fromUtf16(kTens[d / 10 - 2]);
        if (d % 10 > 0) {
            text += QStringLiteral(" и ") + unitWord(d % 10, feminine);
            joined = true;
        }
    }
    if (h > 0) {
        const QString hundreds = QString::fromUtf16(kHundreds[h - 1]);
        if (d == 0) {
            text = hundreds;
            joined = false;
        } else if (joined) {
            text = hundreds + u' ' + text;
        } else {
            text = hundreds + QStringLiteral(" и ") + text;
            joined = true;
        }
    }
    return text;
}

int groupValue(const QString& group) {
    bool ok = false;
    const int v = group.trimmed().toInt(&ok);
    return ok ? v : 0;
}

}  // namespace

QString SumInWords(double x) {
    if (!std::isfinite(x))
        return {};
    {
        // The value's own text (15 significant digits) must stay short.
        char buf[64];
        const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15);
        if (res.ptr - buf >= 15)
            return {};
    }
    // Negative amounts and amounts of a billion or more have no words here.
    if (x < 0 || x >= 1e9)
        return {};

    const QString fixed = fixedText(x, 2);
    const QString stotinki = QStringLiteral(" и ") + fixed.right(2);

    const QString nine = QString::number(static_cast<qint64>(std::trunc(x))).rightJustified(9, u' ');
    const int millions = groupValue(nine.mid(0, 3));
    const int thousands = groupValue(nine.mid(3, 3));
    const int units = groupValue(nine.mid(6, 3));

    bool joined = false;
    QString millionsText, thousandsText, unitsText;
    if (millions > 0) {
        millionsText = millions == 1 ? QStringLiteral("един милион ")
                                     : groupText(millions, false, joined) + QStringLiteral(" милиона ");
    }
    joined = false;
    if (thousands > 0) {
        thousandsText = thousands == 1 ? QStringLiteral(" хиляда ")
                                       : groupText(thousands, true, joined) + QStringLiteral(" хиляди ");
    }
    joined = false;
    if (units > 0)
        unitsText = groupText(units, false, joined);

    QString rest;
    if (thousands > 0 && units > 0) {
        if (joined) {
            rest = thousandsText + unitsText;
        } else {
            rest = thousandsText + QStringLiteral(" и ") + unitsText;
            joined = true;
        }
    } else if (thousands > 0) {
        rest = thousandsText;
    } else if (units > 0) {
        rest = unitsText;
    }

    QString text;
    if (millions > 0) {
        if (thousands == 0 && units == 0)
            text = millionsText;
        else if (joined)
            text = millionsText + rest;
        else
            text = millionsText + QStringLiteral(" и ") + rest;
    } else {
        text = rest;
    }
    return text + QStringLiteral(" лв.") + stotinki;
}

void SecondsToText(int& seconds, QString& text) {
    int h = 0;
    int m = 0;
    if (seconds > 3600) {
        h = seconds / 3600;
        seconds %= 3600;
    }
    if (seconds > 60) {
        m = seconds / 60;
        seconds %= 60;
    }
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    if (h > 0)
        text = two(h) + u':' + two(m) + u':' + two(seconds);
    else if (m > 0)
        text = QString::number(m) + QStringLiteral(" m ") + QString::number(seconds) + QStringLiteral(" s ");
    else
        text = QString::number(seconds) + QStringLiteral(" sec ");
}

// ---------------------------------------------------------------- dates

bool IsLeapYear(int year) {
    return year % 4 == 0 && !(year % 100 == 0 && year % 400 != 0);
}

namespace {
constexpr int kMonthDays[13] = {31, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
}

int MonthDays(int year, int month) {
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month];
}

int MonthDaysFixed(int month) {
    if (month < 0 || month > 12)
        return 0;
    return kMonthDays[month];
}

bool IsDateText(const QString& text) {
    if (text.trimmed().size() != 10)
        return false;
    // The separators sit at fixed places of the text as given: a leading blank fails.
    if (text.at(2) != u'.' || text.at(5) != u'.')
        return false;
    for (int i = 0; i < 10; ++i) {
        if (!isAsciiDigit(text.at(i)) && text.at(i) != u'.')
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- texts

QString PadRight(const QString& text, int width) {
    if (width <= 0)
        return {};
    return text.leftJustified(width, u' ', true);
}

QString PadLeft(const QString& text, int width) {
    if (width <= 0)
        return {};
    // A longer text keeps its beginning, like the right-padded one.
    return text.size() >= width ? text.left(width) : text.rightJustified(width, u' ');
}

QString PadCenter(const QString& text, int width) {
    QString s = text;
    while (s.size() < width) s = u' ' + s + u' ';
    if (s.size() > width && s.startsWith(u' '))
        s.remove(0, 1);
    return width <= 0 ? QString() : s.left(width);
}

QString RepeatChar(QChar c, int count) {
    return count <= 0 ? QString() : QString(count, c);
}

QByteArray WinToDos(const QByteArray& win1251) {
    QByteArray out = win1251;
    // Windows-1251 "А".."я" (192..255) sit 64 lower in the MIK table.
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 192)
            c = static_cast<char>(b - 64);
    }
    return out;
}

QByteArray WinToDos(const QString& text) {
    QStringEncoder encoder("windows-1251");
    return WinToDos(QByteArray(encoder.encode(text)));
}

QByteArray UpperCyr(const QByteArray& win1251) {
    QByteArray out = win1251;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || b >= 224)
            c = static_cast<char>(b - 32);
    }
    return out;
}

QString UpperCyr(const QString& text) {
    // Only the letters the Windows-1251 rule knows; ѝ, ё and the like stay as they are.
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'а' && u <= u'я'))
            c = QChar(char16_t(u - 32));
    }
    return out;
}

bool CheckEGN(const QString& text) {
    if (text.size() != 10)
        return false;
    int d[10];
    for (int i = 0; i < 10; ++i) {
        if (!isAsciiDigit(text.at(i)))
            return false;
        d[i] = text.at(i).unicode() - u'0';
    }
    int year = d[0] * 10 + d[1];
    int month = d[2] * 10 + d[3];
    // The month carries the century: +20 for the 1800s, +40 for the 2000s.
    if (month >= 1 && month <= 12) {
        year += 1900;
    } else if (month >= 21 && month <= 32) {
        month -= 20;
        year += 1800;
    } else if (month >= 41 && month <= 52) {
        month -= 40;
        year += 2000;
    } else {
        return false;
    }
    const int day = d[4] * 10 + d[5];
    if (day < 1 || day > MonthDays(year, month))
        return false;
    static constexpr int kWeights[9] = {2, 4, 8, 5, 10, 9, 7, 3, 6};
    int sum = 0;
    for (int i = 0; i < 9; ++i) sum += d[i] * kWeights[i];
    int r = sum % 11;
    if (r == 10)
        r = 0;
    return r == d[9];
}

bool CheckBulstat(const QString& text) {
    QString s = text;
    // Ten characters: a one-letter prefix or suffix around the nine digits.
    if (s.size() == 10) {
        if (!isAsciiDigit(s.at(0)))
            s.remove(0, 1);
        else if (!isAsciiDigit(s.at(9)))
            s.chop(1);
    }
    if (s.size() != 9 && s.size() != 13)
        return false;
    int d[13];
    for (int i = 0; i < s.size(); ++i) {
        if (!isAsciiDigit(s.at(i)))
            return false;
        d[i] = s.at(i).unicode() - u'0';
    }
    int sum = 0;
    for (int i = 0; i < 8; ++i) sum += d[i] * (i + 1);
    int r = sum % 11;
    if (r == 10) {
        sum = 0;
        for (int i = 0; i < 8; ++i) sum += d[i] * (i + 3);
        r = sum % 11;
        if (r == 10)
            r = 0;
    }
    if (d[8] != r)
        return false;
    if (s.size() == 9)
        return true;
    r = (2 * d[8] + 7 * d[9] + 3 * d[10] + 5 * d[11]) % 11;
    if (r == 10) {
        r = (4 * d[8] + 9 * d[9] + 5 * d[10] + 7 * d[11]) % 11;
        if (r == 10)
            r = 0;
    }
    return d[12] == r;
}

// ---------------------------------------------------------------- forms

namespace {

bool isEnterKey(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Multi-line editors keep Enter for a new line.
bool isMemo(QWidget* w, QWidget* form) {
    for (; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return true;
    }
    return false;
}

// A button that Enter presses rather than leaves; check boxes and radio buttons are fields.
QAbstractButton* pressableButton(QWidget* w) {
    if (qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w))
        return static_cast<QAbstractButton*>(w);
    return nullptr;
}

// Enter pressed in a form: close an open list, press a focused button, otherwise move on
// unless a memo has focus.
bool enterAsTab(QWidget* form) {
    CloseActiveDropDown(form);
    QWidget* current = form->focusWidget();
    if (QAbstractButton* button = pressableButton(current)) {
        // The click may close and even free the form: nothing of it is touched afterwards.
        button->click();
        return true;
    }
    if (isMemo(current, form))
        return false;
    // A Tab through the normal key path, so that controls with their own Tab handling keep it.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(current ? current : form, &tab);
    return true;
}

// Sees the keys of a form before its controls do.
class EnterAsTabFilter : public QObject {
  public:
    explicit EnterAsTabFilter(QWidget* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnterKey(key))
            return false;
        auto* w = static_cast<QWidget*>(watched);
        // An open combo list takes Enter already as a shortcut override, before the key press.
        const bool inList = isOpenListOfForm(w);
        if (type == QEvent::ShortcutOverride && !inList)
            return false;
        if (!inList && w != form_ && !form_->isAncestorOf(w))
            return false;
        if (!enterAsTab(form_))
            return false;
        key->accept();
        return true;
    }

  private:
    // The list of a combo box is a window of its own, outside the form.
    bool isOpenListOfForm(QWidget* w) const {
        const auto* combo = qobject_cast<QComboBox*>(form_->focusWidget());
        return combo && combo->view() && combo->view()->isVisible() && combo->view()->window() == w->window();
    }

    QWidget* form_;
};

}  // namespace

bool EnterAsTab(QWidget* form, QKeyEvent* key) {
    if (!form || !key || key->type() != QEvent::KeyPress || !isEnterKey(key))
        return false;
    if (!enterAsTab(form))
        return false;
    key->accept();
    return true;
}

void InstallEnterAsTab(QWidget* form) {
    if (form && QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(new EnterAsTabFilter(form));
}

void CloseActiveDropDown(QWidget* form) {
    if (!form)
        return;
    auto* combo = qobject_cast<QComboBox*>(form->focusWidget());
    if (!combo || !combo->view() || !combo->view()->isVisible())
        return;
    const QModelIndex chosen = combo->view()->currentIndex();
    combo->hidePopup();
    if (!chosen.isValid())
        return;
    combo->setCurrentIndex(chosen.row());
    // As when the user picks the item, so that lookups react to it.
    emit combo->activated(chosen.row());
    emit combo->textActivated(combo->itemText(chosen.row()));
}

// ---------------------------------------------------------------- processes

namespace {

// The system error code of a program that would not start, as far as it can be told.
int startErrorCode(const QString& program, const QProcess& process) {
    if (program.isEmpty())
        return ENOENT;
    const QString path = program.contains(u'/') ? (QFileInfo::exists(program) ? program : QString())
                                                : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return ENOENT;
    const QFileInfo info(path);
    if (info.isDir() || !info.isExecutable())
        return EACCES;
    // The child's own failure reaches us only as the system's message text.
    const QString message = process.errorString();
    for (int code = 1; code < 256; ++code) {
        const QString known = QString::fromLocal8Bit(std::strerror(code));
        if (!known.isEmpty() && message.endsWith(known))
            return code;
    }
    return static_cast<int>(process.error());
}

// Starts the command line with the program's own console; false when it did not start.
bool startCommand(QProcess& process, const QString& commandLine, QString* program) {
    QStringList args = QProcess::splitCommand(commandLine);
    if (args.isEmpty())
        return false;
    *program = args.takeFirst();
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(*program, args);
    return process.waitForStarted(-1);
}

}  // namespace

int RunAndWait(const QString& commandLine) {
    QProcess process;
    QString program;
    if (!startCommand(process, commandLine, &program)) {
        const int code = startErrorCode(program, process);
        throw std::runtime_error(
            QStringLiteral("Failed to execute program.  Error Code %1").arg(code).toStdString());
    }
    if (!process.waitForFinished(-1))
        return 0;
    return process.exitCode();
}

int RunAndWaitPumping(const QString& commandLine, int showMode) {
    Q_UNUSED(showMode);  // there is no console window to show or hide
    QProcess process;
    QString program;
    if (!startCommand(process, commandLine, &program))
        return -1;
    WaitPainting(process);
    return process.exitCode();
}

void WaitPainting(QProcess& process) {
    // Short waits, with the queue served in between: windows repaint, input waits.
    constexpr int kSliceMs = 50;
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(kSliceMs) || process.state() == QProcess::NotRunning)
            break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}
