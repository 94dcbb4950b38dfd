// A start of a program of the system, for the tests of its end while another program of this
// computer, stopped inside the engine, holds it: "zv_heldstart DATABASE LOG button|signal" attaches
// to DATABASE and reads its configuration under a start wait, as the programs' starts do (the
// window after 50 ms, the wait told as gone on too long after 2 s), and ends as they do: through
// the window's button, pressed as soon as it shows ("button"), or on the termination signal the
// test sends ("signal"). Says "started" when the start went on.
#include <QApplication>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include "foundation/base/ulog.h"
#include "foundation/shell/startwait.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/transaction.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    SetLogFileName(QString::fromLocal8Bit(argv[2]));
    SetLogBuffered(false);
    EndOnTerminationSignal();
    QTimer presser;
    presser.setInterval(20);
    QObject::connect(&presser, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<TfrmStartWait*>(w); f && f->isVisible() && f->btnEnd->isVisible())
                f->btnEnd->click();
    });
    if (QByteArray(argv[3]) == "button")
        presser.start();
    try {
        const ScopedStartWait wait({50, 2000});
        fb::Database db;
        db.open({QString::fromLocal8Bit(argv[1]), QStringLiteral("SYSDBA"), QStringLiteral("masterkey")});
        fb::Transaction tr(db, fb::Isolation::ReadCommitted);
        tr.start();
        fb::Query(tr, QStringLiteral("select count(*) from CFG")).scalar();
        tr.commit();
        db.close();
    } catch (const fb::Error& e) {
        WriteLog(QStringLiteral("Start failed: ") + e.engineText());
        return 3;
    }
    QTextStream(stdout) << "started" << Qt::endl;
    return 0;
}
