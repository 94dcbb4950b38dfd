/*
 * Builds the shared parts of the register windows: tool bars whose actions land in named fields of
 * RegisterToolBar by command, the OK/exit row, limited line edits, date fields that take whole
 * typed dates, a code-page validator, read-only looks and combo boxes filled from a statement. A
 * date field goes from DayEdit to TakeDatesTypedWhole, which installs WholeDateTyping, an event
 * filter that collects the keys itself and sets the date once. Combo boxes keep each row's code as
 * item data, which SelectComboCode, ComboCode and ComboCodeOr read back; the empty first item has
 * no data, so its code is null.
 */
#include "foundation/widgets/registerwidgets.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QToolBar>
#include <QValidator>

#include "foundation/base/messages.h"
#include "foundation/data/datam.h"
#include "platform/fb/codec.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"
#include "platform/grid/gridview.h"
#include "platform/sys/clock.h"

namespace {

// The caption used when a RegisterTool leaves its own empty; the empty string after the switch is
// reached only by a value outside the enum.
QString usualCaption(RegisterCommand command) {
    switch (command) {
        case RegisterCommand::New:
            return QStringLiteral("Нов");
        case RegisterCommand::Edit:
            return QStringLiteral("Ред.");
        case RegisterCommand::Delete:
            return QStringLiteral("Трие");
        case RegisterCommand::Print:
            return QStringLiteral("Печат");
        case RegisterCommand::Exit:
            return QStringLiteral("Изход");
    }
    return QString();
}

// Returns a reference to the RegisterToolBar field for the command, so the caller assigns the new
// action straight into it; Exit falls through to actExit. A command listed twice keeps only its
// later action in the field, though both appear on the bar.
QAction*& slot(RegisterToolBar& t, RegisterCommand command) {
    switch (command) {
        case RegisterCommand::New:
            return t.actNew;
        case RegisterCommand::Edit:
            return t.actEdit;
        case RegisterCommand::Delete:
            return t.actDelete;
        case RegisterCommand::Print:
            return t.actPrint;
        case RegisterCommand::Exit:
            break;
    }
    return t.actExit;
}

}  // namespace

// The actions are added in the order of the list; the bar is created as a child of the dialog, but
// no layout takes it here.
RegisterToolBar MakeRegisterToolBar(QDialog* dialog, std::initializer_list<RegisterTool> tools) {
    RegisterToolBar t;
    t.bar = new QToolBar(dialog);
    t.bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const RegisterTool& tool : tools) {
        QAction* a = t.bar->addAction(tool.caption.isEmpty() ? usualCaption(tool.command) : tool.caption);
        if (!tool.hint.isEmpty())
            a->setToolTip(tool.hint);
        slot(t, tool.command) = a;
    }
    // Exit is the only command connected here; without it in the list actExit stays null and
    // nothing is connected.
    if (t.actExit)
        QObject::connect(t.actExit, &QAction::triggered, dialog, &QDialog::reject);
    return t;
}

// The row layout is made without a parent and gets one once the caller adds it to a layout; btnOk
// is left unconnected.
OkExitRow MakeOkExitRow(QDialog* dialog) {
    OkExitRow r;
    r.btnOk = new QPushButton(QStringLiteral("Добре"), dialog);
    r.btnOk->setDefault(true);
    r.btnExit = new QPushButton(QStringLiteral("Изход"), dialog);
    r.row = new QHBoxLayout;
    r.row->addStretch();
    r.row->addWidget(r.btnOk);
    r.row->addWidget(r.btnExit);
    QObject::connect(r.btnExit, &QPushButton::clicked, dialog, &QDialog::reject);
    return r;
}

namespace {

class TDayEdit : public QDateEdit {
  public:
    using QDateEdit::QDateEdit;

  protected:
    // Calls QWidget's version directly, bypassing QDateTimeEdit's, which moves the cursor between
    // day, month and year sections; so Tab gives focus to the next widget.
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

// These are the characters the separated pattern of typedDay accepts between its numbers; a
// separator outside this set is never appended to a typing.
bool isDateSeparator(QChar c) {
    return c == u'.' || c == u'/' || c == u'-' || c == u',';
}

// "01032026", or day, month and a four-digit year with separators between them; an invalid
// date when the text is neither or names no day.
QDate typedDay(const QString& typed) {
    static const QRegularExpression digits(QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})$"));
    static const QRegularExpression separated(QStringLiteral("^(\\d{1,2})[./,-](\\d{1,2})[./,-](\\d{4})$"));
    QRegularExpressionMatch m = digits.match(typed);
    if (!m.hasMatch())
        m = separated.match(typed);
    if (!m.hasMatch())
        return QDate();
    // A match still has to name a real day: "31.02.2026" builds QDate(2026, 2, 31), which is
    // invalid, and so is refused as no day.
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

// The typing of TakeDatesTypedWhole. Qt's own date field edits one section at a time under its
// cursor, so a whole date typed into it lands partly in the wrong sections or is refused key by
// key. Here the keys of a date are kept apart and shown as typed, and the date is set once.
class WholeDateTyping : public QObject {
  public:
    WholeDateTyping(QDateEdit* edit, QLineEdit* line) : QObject(edit), edit_(edit), line_(line) {}

    // Focus in drops any typing left over, focus out takes what was typed; both return false so
    // the field still handles its own focus change.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != edit_)
            return false;
        switch (event->type()) {
            case QEvent::FocusIn:
                Stop();
                return false;
            case QEvent::FocusOut:
                Take();
                return false;
            case QEvent::KeyPress:
                return Key(static_cast<QKeyEvent*>(event));
            default:
                return false;
        }
    }

  private:
    // True when the key was the typing's.
    bool Key(QKeyEvent* key) {
        const QString text = key->text();
        // Only Shift and the keypad flag are allowed, so keypad digits and shifted separators
        // count while Ctrl or Alt chords go to the field as usual.
        const bool plain = !(key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier));
        const QChar c = text.size() == 1 ? text.at(0) : QChar();
        // A separator never opens a typing: only a digit does, so a lone "." outside a typing
        // still reaches the field.
        if (plain && (c.isDigit() || (typing_ && isDateSeparator(c)))) {
            Append(c);
            return true;
        }
        // Outside a typing every other key goes to the field untouched.
        if (!typing_)
            return false;
        if (plain && key->key() == Qt::Key_Backspace) {
            // Taking back the only character ends the typing, which shows the field's date again.
            typed_.chop(1);
            if (typed_.isEmpty())
                Stop();
            else
                line_->setText(typed_);
            return true;
        }
        if (plain && key->key() == Qt::Key_Escape) {
            Stop();
            return true;
        }
        // Tab, Enter, the arrows and the rest do their own work on the date taken.
        Take();
        // Returning false lets the same key go on to the field after the typed date has been set.
        return false;
    }

    // The first character of a typing saves the field's validator and keyboard tracking, which
    // Stop puts back.
    void Append(QChar c) {
        if (!typing_) {
            typing_ = true;
            typed_.clear();
            // The field's own check would refuse the text of a date half typed, and its tracking
            // would take a part of it ("01.03.20") for a date.
            validator_ = line_->validator();
            line_->setValidator(nullptr);
            tracking_ = edit_->keyboardTracking();
            edit_->setKeyboardTracking(false);
        }
        // Ten characters is the length of "01.03.2026", the longest form either pattern matches;
        // further keys are swallowed.
        if (typed_.size() >= 10)
            return;
        typed_ += c;
        line_->setText(typed_);
        // Example: "01032026" is taken at its eighth digit and "1.3.2026" at its last; "01.03.20"
        // matches neither pattern, so the typing goes on.
        if (typedDay(typed_).isValid())
            Take();
    }

    // The typed date into the field, or the date it had shown again.
    void Take() {
        if (!typing_)
            return;
        const QDate day = typedDay(typed_);
        // A date outside the field's minimum and maximum is dropped like an invalid one.
        const bool taken = day.isValid() && day >= edit_->minimumDate() && day <= edit_->maximumDate();
        // Stop runs first, so the validator and tracking are back before setDate, and the old date
        // Stop shows again is then replaced by the typed one.
        Stop();
        if (taken)
            edit_->setDate(day);
    }

    void Stop() {
        // Without a typing in progress this does nothing, so FocusIn and Escape may call it at any
        // time.
        if (!typing_)
            return;
        typing_ = false;
        typed_.clear();
        line_->setValidator(validator_);
        edit_->setKeyboardTracking(tracking_);
        edit_->setDate(edit_->date());  // shows its date again
    }

    QDateEdit* edit_;
    QLineEdit* line_;
    // The field's validator, held only while a typing runs; the field keeps it, not this object.
    const QValidator* validator_ = nullptr;
    bool tracking_ = true;
    QString typed_;
    bool typing_ = false;
};

}  // namespace

void TakeDatesTypedWhole(QDateEdit* edit) {
    // Only a direct child line edit is looked for; without one the field is left as Qt made it.
    // The filter is a child of the edit and goes with it.
    auto* line = edit->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    if (!line)
        return;
    edit->installEventFilter(new WholeDateTyping(edit, line));
}

QDateEdit* DayEdit(QWidget* parent, const char* objectName, const QString& displayFormat) {
    // The field starts at sys::today().
    auto* d = new TDayEdit(sys::today(), parent);
    d->setObjectName(QString::fromLatin1(objectName));
    d->setDisplayFormat(displayFormat);
    d->setCalendarPopup(true);
    TakeDatesTypedWhole(d);
    return d;
}

QLineEdit* LimitedEdit(QWidget* parent, int maxLength, const char* objectName) {
    auto* e = new QLineEdit(parent);
    // A null objectName leaves the edit unnamed.
    if (objectName)
        e->setObjectName(QString::fromLatin1(objectName));
    e->setMaxLength(maxLength);
    return e;
}

QLineEdit* AddLimitedEdit(QFormLayout* form, const QString& label, QWidget* parent, int maxLength,
                          const char* objectName) {
    QLineEdit* e = LimitedEdit(parent, maxLength, objectName);
    form->addRow(label, e);
    return e;
}

namespace {

// An edit with a foreign character is refused by the line edit itself (it keeps its text);
// the warning is shown once the edit is over, not from inside the key press.
class Win1251Validator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        // An empty refusal means every character fits the code page.
        const QString refusal = fb::Win1251Refusal(input);
        if (refusal.isEmpty())
            return Acceptable;
        // While a warning is already queued, further refused edits queue none, so one refused
        // paste warns once however often validate is called.
        if (pending_.isEmpty()) {
            pending_ = refusal;
            // The queued call runs after the key press or paste has been handled, back in the
            // event loop.
            QMetaObject::invokeMethod(
                const_cast<Win1251Validator*>(this),
                [this] {
                    const QString text = pending_;
                    pending_.clear();
                    ShowWarning(text);
                },
                Qt::QueuedConnection);
        }
        return Invalid;
    }

  private:
    mutable QString pending_;
};

}  // namespace

void WideEnoughFor(QLineEdit* edit, const QString& longest) {
    // The frame at each side, the edit's own margin of 2 at each side, its text margins and
    // the cursor.
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
    const QMargins m = edit->textMargins();
    // Example: with a frame width of 1 and no text margins, a text 100 pixels wide gives 100 + 2 +
    // 4 + 0 + 2 = 108.
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(longest) + 2 * frame + 4 + m.left() +
                          m.right() + 2);
}

void RefuseForeignCharacters(QLineEdit* edit) {
    edit->setValidator(new Win1251Validator(edit));
}

void SetPanelMargins(QLayout* layout) {
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
}

void FitHeightToWidth(QWidget* window) {
    QLayout* l = window->layout();
    if (!l)
        return;
    // Activating the layout first brings its size hints up to date before they are measured.
    l->activate();
    // A layout with height-for-width items is measured at the window's present width; any other
    // one by its size hint.
    const int h =
        l->hasHeightForWidth() ? l->totalHeightForWidth(window->width()) : l->totalSizeHint().height();
    // The window only ever grows here.
    if (h > window->height())
        window->resize(window->width(), h);
}

namespace {

// Read-only puts the window colour behind the text; undoing takes the Base colour from the
// application palette for this widget.
void readOnlyPalette(QWidget* w, bool readOnly) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base,
               readOnly ? p.color(QPalette::Window) : QApplication::palette(w).color(QPalette::Base));
    w->setPalette(p);
}

}  // namespace

void SetReadOnlyLook(QLineEdit* edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    readOnlyPalette(edit, readOnly);
}

void SetReadOnlyLook(QPlainTextEdit* edit, bool readOnly) {
    edit->setReadOnly(readOnly);
    readOnlyPalette(edit, readOnly);
}

void FillComboFromQuery(QComboBox* box, fb::Transaction& tr, const QString& sql, QueryBinds binds,
                        const QString& codeColumn, const QString& nameColumn, bool emptyFirst) {
    // Clearing first lets the same box be filled again without keeping old items.
    box->clear();
    if (emptyFirst)
        box->addItem(QString());
    tr.ensureStarted();
    fb::Query q(tr, sql);
    // Each bind pair is bound by its parameter name.
    for (const auto& [name, value] : binds) q.bind(name, value);
    q.exec();
    while (q.next()) box->addItem(q.value(nameColumn).toString().trimmed(), q.value(codeColumn).toVariant());
    // Index -1 leaves no item chosen, so ComboCode returns null until the user picks one.
    box->setCurrentIndex(emptyFirst ? 0 : -1);
}

bool SelectComboCode(QComboBox* box, const QVariant& code) {
    // Codes are compared as text, so an integer 12 matches item data stored as "12"; the first
    // equal item wins.
    const QString text = code.toString();
    for (int i = 0; i < box->count(); ++i)
        if (box->itemData(i).toString() == text) {
            box->setCurrentIndex(i);
            return true;
        }
    return false;
}

QVariant ComboCode(const QComboBox* box) {
    // The empty first item carries no data, so its code is an invalid, and so null, QVariant, the
    // same as when nothing is chosen.
    return box->currentIndex() < 0 ? QVariant() : box->currentData();
}

int ComboCodeOr(const QComboBox* box, int none) {
    const QVariant code = ComboCode(box);
    // Example: with the empty item chosen and none = -1, the result is -1.
    return code.isNull() ? none : code.toInt();
}

void SetupRegisterGrid(grid::GridView* grid, const QString& keyField) {
    // Setting the key field lets the grid find the same row again after a reload.
    grid->rows().setKeyField(keyField);
    grid->setMultiSelect(false);
    grid->setDichromatic(HasDichromatic);
}
