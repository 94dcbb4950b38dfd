// A user of the rent report program for its process test: loaded into the built program
// (LD_PRELOAD), it works the window from the keyboard as a clerk does, while the program runs
// unchanged. It chooses the kind by typing the start of its name, goes on with Enter, types
// both dates whole, presses "Добре" with Enter, answers any message box with Enter (telling its
// text on the standard error), and once the report is written (a message box came: on the
// offscreen desktop nothing opens the document, or the file ZV_USER_DONE exists) closes the window
// with Esc.
//   ZV_USER_KIND, ZV_USER_FROM, ZV_USER_TO   what is typed
//   ZV_USER_DONE                             a file whose existence says the report is done
#include <QApplication>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

const QString kTitle = QStringLiteral("Справка за финансови отношения по наемни отношения");

void Say(const QString& text) {
    std::fprintf(stderr, "user: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// A key pressed once this tick has returned: what it starts (a run with its own event loops and
// message boxes) must not run inside the tick, whose timer waits for it.
void Press(QWidget* w, Qt::Key key) {
    QTimer::singleShot(0, w, [w, key] { QTest::keyClick(w, key); });
}

// Typed as the keyboard gives it: a letter outside ASCII comes as its text alone.
void Type(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, char(c.unicode()));
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == kTitle)
            return w;
    return nullptr;
}

class User : public QObject {
  public:
    User() {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start();
    }

  private:
    void Tick() {
        // A message box: read and closed with Enter.
        QMessageBox* box = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                box = b;
        if (box) {
            Say(QStringLiteral("message: ") + box->text());
            answered_ = true;
            Press(box, Qt::Key_Return);
            return;
        }
        QWidget* window = MainWindow();
        if (!window)
            return;
        if (stage_ == 4) {  // the report written: the window is closed
            const QString done = qEnvironmentVariable("ZV_USER_DONE");
            if (answered_ || (!done.isEmpty() && QFile::exists(done))) {
                Say(QStringLiteral("closing"));
                stage_ = 5;
                Press(window, Qt::Key_Escape);
            }
            return;
        }
        if (QApplication::activeWindow() != window) {
            window->activateWindow();
            return;
        }
        QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return;
        switch (stage_) {
            case 0:  // the kind is the first field
                Say(QStringLiteral("kind into ") + focus->objectName());
                Type(focus, qEnvironmentVariable("ZV_USER_KIND"));
                Press(focus, Qt::Key_Return);
                stage_ = 1;
                break;
            case 1:
            case 2: {  // Enter goes on to the date field, which takes the date typed whole
                const QString field = stage_ == 1 ? QStringLiteral("deFrom") : QStringLiteral("deTo");
                QWidget* in = focus;
                while (in && in->objectName() != field) in = in->parentWidget();
                if (!in) {
                    if (++enters_ > 20)
                        return Fail(QStringLiteral("no field ") + field);
                    Say(QStringLiteral("Enter in ") + focus->metaObject()->className() + QLatin1Char(' ') +
                        focus->objectName());
                    Press(focus, Qt::Key_Return);
                    return;
                }
                const QString date = qEnvironmentVariable(stage_ == 1 ? "ZV_USER_FROM" : "ZV_USER_TO");
                Say(QStringLiteral("typed ") + date + QStringLiteral(" into ") + field);
                Type(focus, date);
                Say(QStringLiteral("%1 holds %2")
                        .arg(field, in->property("date").toDate().toString(QStringLiteral("dd.MM.yyyy"))));
                Press(focus, Qt::Key_Return);
                ++stage_;
                break;
            }
            case 3: {  // on to "Добре", pressed with Enter
                auto* button = qobject_cast<QPushButton*>(focus);
                if (++enters_ > 40)
                    return Fail(QStringLiteral("no button Добре"));
                if (button && button->text() == QStringLiteral("Добре")) {
                    Say(QStringLiteral("pressed Добре"));
                    stage_ = 4;
                }
                Press(focus, Qt::Key_Return);
                break;
            }
            default:
                break;
        }
    }
    void Fail(const QString& why) {
        Say(QStringLiteral("gave up: ") + why);
        stage_ = 5;
        if (QWidget* w = MainWindow())
            w->close();
    }

    QTimer timer_;
    int stage_ = 0;
    int enters_ = 0;
    bool answered_ = false;
};

void StartUser() {
    // Begins once the program's event loop runs.
    QTimer::singleShot(0, qApp, [] { new User; });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartUser)
