#pragma once
// A desk with the tenants, contracts and objects the letters, labels and receipts write to:
// persons 901 (in a settlement with a postal code, a representative of three words), 902 (a
// settlement without a postal code, a one-word representative with blanks around it), 903 (no
// settlement, no representative); contracts 1..3 of them on objects 7 and 8.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>

#include "foundation/data/datam.h"
#include "platform/sys/system.h"
#include "platform/ui/recordingui.h"
#include "tests/support/deskfixture.h"

namespace mailtest {

inline QString u(const char* s) {
    return QString::fromUtf8(s);
}

// A filled document's text: the RTF escapes of the values decoded, the braces dropped.
inline QString Plain(const QByteArray& doc) {
    QString s = QString::fromLatin1(doc);
    s.remove(u("{\\uc1 "));
    static const QRegularExpression escape(u("\\\\u(-?\\d+)\\\\'[0-9a-f]{2}"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        out += s.mid(last, m.capturedStart() - last);
        out += QChar(char16_t(m.captured(1).toInt()));
        last = m.capturedEnd();
    }
    out += s.mid(last);
    out.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
    return out;
}

struct MailDesk {
    MailDesk() {
        exec("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD) values ('68134', 'гр.', 'София', ' 1000 ')");
        exec("insert into EK_ATTE (EKATTE, T_V_M, NAME, PKOD) values ('12345', 'с.', 'Бели извор', null)");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR, MOL) values "
            "(901, 0, '8001010008', 'ИВАН ПЕТРОВ', '68134', 'ул. Шипка 5', 'Иван Петров Иванов')");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, NASMECODE, ADDR, MOL) values "
            "(902, 0, '8002020008', 'АЛФА ООД', '12345', 'ул. Втора 2', '  Петров  ')");
        exec(
            "insert into Customers (CUST_ID, CUSTTYPE, EGN, NAME, ADDR) values "
            "(903, 0, '8003030008', 'МАРИЯ ГЕОРГИЕВА', 'ул. Трета 3')");
        exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (7, '7', 'Павилион', 1)");
        exec("insert into MOBJ (ID, OBJ_N, NAME, ISBUSY) values (8, '8', 'Гараж', 1)");
        contract(1, "12/2026", 901, 7);
        contract(2, "13/2026", 902, 8);
        contract(3, "14/2026", 903, 7);
        InstitutionConfig.RIsmail_num = 0;
    }
    ~MailDesk() { InstitutionConfig.RIsmail_num = 0; }
    void exec(const char* sql) { desk.exec(u(sql)); }
    void contract(int id, const char* number, int person, int object) {
        desk.exec(
            u("insert into DOGRENT (ID, N_DOG, DATE_OK, DATE_DO, CODENAEM, CUST_ID, OBJ_ID, RENT, ISVALID) "
              "values (:id, :n, '2026-01-01', '2026-12-31', 5, :c, :o, 120, 1)"),
            {{u("id"), id}, {u("n"), u(number)}, {u("c"), person}, {u("o"), object}});
    }
    int mailNum(int id) {
        return desk.scalar(u("select MAIL_NUM from DOGRENT where ID = :id"), {{u("id"), id}}).toInt();
    }
    // A template of that name in the folder (the program's by default).
    void writeTemplate(const QString& name, const QByteArray& body, QString folder = QString()) {
        if (folder.isEmpty())
            folder = desk.folder;
        QFile f(QDir(folder).filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write("{\\rtf1\\ansi\\ansicpg1251 " + body + "}");
    }
    QByteArray read(const QString& path) {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    testsupport::DeskFixture desk;
    ui::ScopedRecordingUi ui;
};

}  // namespace mailtest
