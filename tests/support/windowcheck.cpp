/*
 * Looks for text a window cuts off and for fields placed badly, and returns each finding as one
 * line of text. CutTexts walks every child visible to the window and sends it by its type to one
 * measuring check: labels, buttons, group box titles, combo fields and their drop-down titles,
 * header titles, line edits with a validator, and date fields. Grid footers, placement and the
 * read-only look are checked for every child. OffSmallScreen measures the whole window with its
 * frame against kSmallScreen. CheckWindow shows the window, saves a picture of it, runs both, then
 * does the same for each other page of its tab widgets.
 */
#include "tests/support/windowcheck.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QValidator>

#include "platform/grid/gridview.h"
#include "tests/support/testsupport.h"

namespace testsupport {

namespace {

// The text as shown: mnemonic marks dropped ("&&" stays one "&").
QString shownText(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // An '&' followed by any character is skipped and the character kept, so "&&Save" gives
        // "&Save" and "&Open" gives "Open"; an '&' at the very end has nothing after it and stays.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Class name, object name when set, then the text in quotes, e.g. QLabel title "Total".
QString describe(const QWidget* w, const QString& text) {
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u' ' + w->objectName();
    return name + QStringLiteral(" \"") + text + u'"';
}

// Only the ancestors strictly between `w` and `window` count: `w` itself is not tested, and
// nothing above the window is either.
bool inside(const QWidget* w, const char* className, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (p->inherits(className))
            return true;
    return false;
}

// The width of the widest of the '\n'-separated lines; an empty text gives 0.
int widestLine(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split(u'\n')) w = std::max(w, fm.horizontalAdvance(line));
    return w;
}

// Labels with no text or with a pixmap have nothing to measure.
void checkLabel(const QLabel* l, QStringList& faults) {
    if (l->text().isEmpty() || (!l->pixmap().isNull()))
        return;
    QString text = l->text();
    // Rich text is turned into plain text through a QTextDocument so that its tags are not
    // measured; AutoText counts as rich only when Qt guesses it is.
    const bool rich =
        l->textFormat() == Qt::RichText || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument d;
        d.setHtml(text);
        text = d.toPlainText();
    } else {
        text = shownText(text);
    }
    // The room is the contents rectangle less the label's margin on each of the four sides.
    const QRect cr = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    // A word-wrapped label can always fit its width, so only its height at the present width is
    // compared.
    if (l->wordWrap()) {
        if (l->heightForWidth(l->width()) > l->height())
            faults << QStringLiteral("%1 needs %2 pixels of height, has %3")
                          .arg(describe(l, text))
                          .arg(l->heightForWidth(l->width()))
                          .arg(l->height());
        return;
    }
    const QFontMetrics fm(l->font());
    // A negative indent counts as no indent.
    const int need = widestLine(fm, text) + std::max(0, l->indent());
    if (need > cr.width())
        faults
            << QStringLiteral("%1 needs %2 pixels, has %3").arg(describe(l, text)).arg(need).arg(cr.width());
    // Height needs one font height per line, e.g. 2 lines of a 16-pixel font need 32 pixels.
    const int lines = int(text.count(u'\n')) + 1;
    const int height = lines * fm.height();
    if (height > cr.height())
        faults << QStringLiteral("%1 needs %2 pixels of height, has %3")
                      .arg(describe(l, text))
                      .arg(height)
                      .arg(cr.height());
}

// Check boxes, radio buttons and tool buttons take their size hint, which includes their
// indicator; a push button takes its text plus 8, plus the icon and 4 more, e.g. a 60-pixel text
// with a 16-pixel icon needs 88.
void checkButton(const QAbstractButton* b, QStringList& faults) {
    if (b->text().isEmpty())
        return;
    const QString text = shownText(b->text());
    int need = 0;
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b) ||
        qobject_cast<const QToolButton*>(b)) {
        need = b->sizeHint().width();
    } else {
        // The text, its icon and the button's bevel.
        need = widestLine(b->fontMetrics(), text) + 8;
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
    }
    if (need > b->width())
        faults
            << QStringLiteral("%1 needs %2 pixels, has %3").arg(describe(b, text)).arg(need).arg(b->width());
}

// An editable combo shows its text in a line edit of its own and is skipped; otherwise the style
// is asked where it draws the current text, and that field's width is compared with the text's
// width.
void checkCombo(const QComboBox* c, QStringList& faults) {
    if (c->currentText().isEmpty() || c->isEditable())
        return;
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.currentText = c->currentText();
    const QRect field =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
    const int need = c->fontMetrics().horizontalAdvance(c->currentText());
    if (need > field.width())
        faults << QStringLiteral("%1 needs %2 pixels, has %3")
                      .arg(describe(c, c->currentText()))
                      .arg(need)
                      .arg(field.width());
}

// The style gives the label's left edge (after a check box, when checkable); the title must end 4
// pixels before the box's right edge.
void checkGroupBox(const QGroupBox* g, QStringList& faults) {
    if (g->title().isEmpty())
        return;
    const QString text = shownText(g->title());
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.subControls = QStyle::SC_GroupBoxLabel;
    opt.features = g->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
    if (g->isCheckable())
        opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    const int need = label.left() + g->fontMetrics().horizontalAdvance(text) + 4;
    if (need > g->width())
        faults
            << QStringLiteral("%1 needs %2 pixels, has %3").arg(describe(g, text)).arg(need).arg(g->width());
}

// Only horizontal headers with a model are measured.
void checkHeader(const QHeaderView* h, QStringList& faults) {
    const QAbstractItemModel* m = h->model();
    if (!m || h->orientation() != Qt::Horizontal)
        return;
    const auto* view = qobject_cast<const QAbstractItemView*>(h->parentWidget());
    const bool gridTitles = qobject_cast<const grid::GridView*>(view) != nullptr;
    // The grid leaves 4 pixels at each side and 12 for the sort marker; the style its margins
    // and the marker's size.
    const int margin = gridTitles ? 8 : 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const int marker = !h->isSortIndicatorShown()
                           ? 0
                           : (gridTitles ? 12
                                         : h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h) +
                                               h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h));
    for (int logical = 0; logical < h->count(); ++logical) {
        if (h->isSectionHidden(logical) || h->sectionSize(logical) <= 0)
            continue;
        const QString title = m->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (title.isEmpty())
            continue;
        QFont font = h->font();
        const QVariant f = m->headerData(logical, Qt::Horizontal, Qt::FontRole);
        if (f.canConvert<QFont>())
            font = f.value<QFont>().resolve(font);
        const QFontMetrics fm(font);
        // A grid title's levels are split at '|', any other title's lines at '\n'; each level or
        // line must fit the section by itself.
        QStringList levels = gridTitles ? title.split(u'|') : title.split(u'\n');
        // E.g. "Sum|Debit" beside "Sum|Credit": "Sum" is shared with a visual neighbour and so
        // spans both columns, and it is cleared so that only "Debit" is measured against this one
        // column.
        if (gridTitles && levels.size() > 1) {
            // An upper level shared with a neighbour spans both; only the last is the column's own.
            for (int i = 0; i < levels.size() - 1; ++i) {
                const int vis = h->visualIndex(logical);
                bool shared = false;
                for (int v : {vis - 1, vis + 1}) {
                    if (v < 0 || v >= h->count())
                        continue;
                    const QStringList o = m->headerData(h->logicalIndex(v), Qt::Horizontal, Qt::DisplayRole)
                                              .toString()
                                              .split(u'|');
                    // A neighbour shares level i only when it has more than i+1 levels and the
                    // same first i+1 of them.
                    shared = shared || (o.size() > i + 1 && o.mid(0, i + 1) == levels.mid(0, i + 1));
                }
                if (shared)
                    levels[i].clear();
            }
        }
        int need = 0;
        bool elided = false;
        // The widest level sets the need; for the grid, any level that the grid would elide within
        // the section less 6 and the marker is a fault even when it is narrower than the need.
        for (const QString& l : levels) {
            need = std::max(need, fm.horizontalAdvance(l));
            // The grid elides a title that does not fit between its margins.
            elided = elided || (gridTitles &&
                                fm.elidedText(l, Qt::ElideRight, h->sectionSize(logical) - 6 - marker) != l);
        }
        // E.g. a grid title of 70 pixels with the sort marker shown needs 70 + 8 + 12 = 90.
        need += margin + marker;
        if (need > h->sectionSize(logical) || elided)
            faults << QStringLiteral("%1 column title \"%2\" needs %3 pixels, has %4")
                          .arg(QString::fromLatin1(view ? view->metaObject()->className() : "QHeaderView"),
                               title)
                          .arg(need)
                          .arg(h->sectionSize(logical));
    }
}

// Fields and buttons: inside their panel and clear of the window's edge.
void checkPlace(const QWidget* w, const QWidget& window, QStringList& faults) {
    // Only fields and push, check and radio buttons are placed; those inside tool bars, status
    // bars, item views, combos and spin boxes are parts of those widgets and are skipped.
    const bool field = qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
                       qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QPushButton*>(w) ||
                       qobject_cast<const QCheckBox*>(w) || qobject_cast<const QRadioButton*>(w);
    if (!field || inside(w, "QToolBar", &window) || inside(w, "QStatusBar", &window) ||
        inside(w, "QAbstractItemView", &window) || inside(w, "QComboBox", &window) ||
        inside(w, "QAbstractSpinBox", &window))
        return;
    const QWidget* parent = w->parentWidget();
    // The geometry, in the parent's coordinates, must lie within the parent's rectangle; a child
    // of the window itself is left to the edge check below.
    if (parent && parent != &window && !parent->rect().contains(w->geometry()))
        faults << QStringLiteral("%1 runs out of its panel")
                      .arg(describe(w, shownText(w->property("text").toString())));
    // E.g. in a window 400 wide, a field whose right edge is at pixel 397 is within 3 of the last
    // pixel column (399) and is a fault.
    const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
    const int edge = 3;
    if (r.right() > window.width() - 1 - edge || r.bottom() > window.height() - 1 - edge || r.left() < edge)
        faults << QStringLiteral("%1 runs into the window's edge")
                      .arg(describe(w, shownText(w->property("text").toString())));
}

// The longest value a field takes, when its validator says what it takes: as many digits as
// its length allows (an identifier, a number), or the digits of an integer validator's range.
// Empty for a free text, which may scroll.
QString longestValue(const QLineEdit* e) {
    // With no validator the field takes free text, which may scroll, so nothing is measured.
    const QValidator* v = e->validator();
    if (!v)
        return QString();
    // E.g. a range of -999 to 50: the wider bound has 3 digits and the minus sign one more, so
    // "0000", cut to the field's maximum length.
    if (const auto* iv = qobject_cast<const QIntValidator*>(v)) {
        const qint64 widest = std::max(std::abs(qint64(iv->top())), std::abs(qint64(iv->bottom())));
        const int digits = int(QString::number(widest).size()) + (iv->bottom() < 0 ? 1 : 0);
        return QString(std::min(digits, e->maxLength()), u'0');
    }
    // A maximum length over 20 counts as free text.
    if (e->maxLength() > 20)
        return QString();
    // A string of zeros as long as the maximum length stands for the longest value, unless the
    // validator rejects it.
    QString digits(e->maxLength(), u'0');
    int pos = 0;
    return v->validate(digits, pos) == QValidator::Invalid ? QString() : digits;
}

// Line edits inside spin boxes and disabled fields are skipped.
void checkFieldWidth(const QLineEdit* e, QStringList& faults) {
    if (inside(e, "QAbstractSpinBox", e->window()) || !e->isEnabled())
        return;
    const QString longest = longestValue(e);
    if (longest.isEmpty())
        return;
    // The frame, the line edit's own margin of 2 at each side, and the text margins.
    const int frame = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
    const QMargins m = e->textMargins();
    // The room is the width less the frame on both sides, 4 for the line edit's own margins, and
    // the text margins.
    const int room = e->width() - 2 * frame - 4 - m.left() - m.right();
    const int need = e->fontMetrics().horizontalAdvance(longest);
    if (need > room)
        faults << QStringLiteral("%1 shows %2 pixels of its longest value \"%3\", needs %4")
                      .arg(describe(e, e->text()))
                      .arg(room)
                      .arg(longest)
                      .arg(need);
}

// A date field shows the widest date of its format whole: a long date's names of weekday and
// month make some days of the year wider than others.
void checkDateWidth(const QDateEdit* d, QStringList& faults) {
    // A date edit shows its text in an inner line edit, whose font and margins are measured.
    const auto* e = d->findChild<const QLineEdit*>();
    if (!e || !d->isEnabled())
        return;
    const QFontMetrics fm = e->fontMetrics();
    QString widest;
    // Every day of one year is formatted in the field's locale and display format, and the widest
    // text is kept.
    for (QDate day(2028, 1, 1); day.year() == 2028; day = day.addDays(1)) {
        const QString text = d->locale().toString(day, d->displayFormat());
        if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest))
            widest = text;
    }
    const QMargins m = e->textMargins();
    // Here the room takes no frame away, only the 4 pixels and the text margins.
    const int room = e->width() - 4 - m.left() - m.right();
    const int need = fm.horizontalAdvance(widest);
    if (need > room)
        faults << QStringLiteral("%1 shows %2 pixels of its widest date \"%3\", needs %4")
                      .arg(describe(d, d->text()))
                      .arg(room)
                      .arg(widest)
                      .arg(need);
}

// A grid's footer shows its totals whole, in the bold font it draws them in.
void checkFooter(const grid::GridView* g, QStringList& faults) {
    // Totals are measured in a bold copy of the grid's font, which is how the grid draws them.
    if (!g->footerVisible())
        return;
    QFont bold = g->font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (int c = 0; c < g->rows().columnCount(); ++c) {
        const QString text = g->rows().footerText(c);
        // Its margins of 3 at each side and the cell's lines.
        const int need = text.isEmpty() ? 0 : fm.horizontalAdvance(text) + 8;
        if (g->isColumnHidden(c) || need <= g->columnWidth(c))
            continue;
        faults << QStringLiteral("%1 footer \"%2\" needs %3 pixels, has %4")
                      .arg(describe(g, g->rows().column(c).title), text)
                      .arg(need)
                      .arg(g->columnWidth(c));
    }
}

// Only enabled, read-only line edits that are not parts of a combo or spin box are checked.
void checkReadOnlyLook(const QWidget* w, QStringList& faults) {
    const auto* e = qobject_cast<const QLineEdit*>(w);
    if (!e || !e->isReadOnly() || !e->isEnabled() || inside(w, "QComboBox", w->window()) ||
        inside(w, "QAbstractSpinBox", w->window()))
        return;
    // The field looks editable when its background is still the one the application palette gives
    // a widget of its class.
    if (e->palette().color(QPalette::Base) == QApplication::palette(e).color(QPalette::Base))
        faults << QStringLiteral("%1 is read-only but looks editable").arg(describe(w, e->text()));
}

}  // namespace

// findChildren reaches every descendant; one hidden to the window or of zero width is skipped.
QStringList CutTexts(QWidget& window) {
    QStringList faults;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window) || w->width() <= 0)
            continue;
        // The first matching type takes the child, so each child gets at most one measuring check;
        // QDateEdit is not a QLineEdit and reaches its own branch.
        if (auto* l = qobject_cast<QLabel*>(w)) {
            checkLabel(l, faults);
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            // The close buttons of tabs have no text of their own.
            if (!inside(b, "QTabBar", &window))
                checkButton(b, faults);
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            checkGroupBox(g, faults);
        } else if (auto* c = qobject_cast<QComboBox*>(w)) {
            checkCombo(c, faults);
            // A drop-down list with column titles: they show when it opens.
            // (Its titles count unless hidden on purpose: a list never opened is hidden anyway.)
            if (auto* table = qobject_cast<QTableView*>(c->view());
                table && !(table->horizontalHeader()->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                           table->horizontalHeader()->isHidden()))
                checkHeader(table->horizontalHeader(), faults);
        } else if (auto* h = qobject_cast<QHeaderView*>(w)) {
            checkHeader(h, faults);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            checkFieldWidth(e, faults);
        } else if (auto* d = qobject_cast<QDateEdit*>(w)) {
            checkDateWidth(d, faults);
        }
        // The footer, placement and read-only checks run for every child whatever branch took it.
        if (auto* g = qobject_cast<grid::GridView*>(w))
            checkFooter(g, faults);
        checkPlace(w, window, faults);
        checkReadOnlyLook(w, faults);
    }
    return faults;
}

namespace {

// Pending events are handled first so that the grab shows the laid-out, painted window.
void savePicture(QWidget& window, const QString& name) {
    QApplication::processEvents();
    const QPixmap picture = window.grab();
    const QString file = name + QStringLiteral(".png");
    QDir().mkpath(scratchDir() + QStringLiteral("/windows"));
    picture.save(scratchDir() + QStringLiteral("/windows/") + file);
    // When ZV_SHOTS_DIR is set, the picture is also saved there under the same file name.
    const QString shots = qEnvironmentVariable("ZV_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        picture.save(shots + u'/' + file);
    }
}

}  // namespace

QStringList OffSmallScreen(const QWidget& window, bool placedByItself) {
    // A window's frame: the title bar above it and a border at the other sides.
    constexpr int kTitle = 31, kBorder = 4;
    QStringList faults;
    // E.g. an 800x600 window is 808x635 with its frame.
    const QSize outer = window.size() + QSize(2 * kBorder, kTitle + kBorder);
    // A window that does not fit is reported for its size only; its position is checked just when
    // it fits and placed itself.
    if (outer.width() > kSmallScreen.width() || outer.height() > kSmallScreen.height())
        faults << QStringLiteral("the window of %1x%2 (%3x%4 with its frame) does not fit a screen of %5x%6")
                      .arg(window.width())
                      .arg(window.height())
                      .arg(outer.width())
                      .arg(outer.height())
                      .arg(kSmallScreen.width())
                      .arg(kSmallScreen.height());
    // A window's position is its frame's.
    else if (placedByItself && !QRect(QPoint(0, 0), kSmallScreen).contains(QRect(window.pos(), outer)))
        faults << QStringLiteral("the window of %1x%2 placed at %3,%4 runs off a screen of %5x%6")
                      .arg(window.width())
                      .arg(window.height())
                      .arg(window.x())
                      .arg(window.y())
                      .arg(kSmallScreen.width())
                      .arg(kSmallScreen.height());
    return faults;
}

// WA_Moved is read before show, since showing sets the window's place.
QStringList CheckWindow(QWidget& window, const QString& name) {
    // Showing places a window that did not place itself (centred over its owner).
    const bool placed = window.testAttribute(Qt::WA_Moved);
    window.show();
    // A window that is never exposed gives that one finding and no other check.
    if (!QTest::qWaitForWindowExposed(&window))
        return {QStringLiteral("%1 is not shown").arg(name)};
    savePicture(window, name);
    QStringList faults = OffSmallScreen(window, placed);
    faults << CutTexts(window);
    // Every page of its tab widgets, each in a picture of its own.
    for (QTabWidget* tabs : window.findChildren<QTabWidget*>()) {
        if (!tabs->isVisibleTo(&window))
            continue;
        // The current page was already checked with the window, so each other page is shown,
        // pictured as "_page" with its number counted from 1, and checked.
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == current)
                continue;
            tabs->setCurrentIndex(i);
            savePicture(window, name + QStringLiteral("_page%1").arg(i + 1));
            // A finding already listed, such as a field on every page, is added only once.
            for (const QString& f : CutTexts(window))
                if (!faults.contains(f))
                    faults << f;
        }
        // The page shown before the checks is put back.
        tabs->setCurrentIndex(current);
    }
    return faults;
}

}  // namespace testsupport
