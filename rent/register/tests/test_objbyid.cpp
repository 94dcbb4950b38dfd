// One object let for rent, as the contract prints and object texts read it.
#include <gtest/gtest.h>

#include "foundation/data/datam.h"
#include "platform/fb/query.h"
#include "tests/support/deskfixture.h"

namespace {

// Object 8 has every lookup filled in, and object 9 only a name. The procedure must give object
// 8's own row with the names joined from the lookup tables.
TEST(ObjById, OneObjectWithItsNamesOrOneRowOfNulls) {
    testsupport::DeskFixture desk;
    for (const char* sql :
         {"insert into EK_ATTE (EKATTE, T_V_M, NAME) values ('56784', 'гр.', 'Пловдив')",
          "insert into STREETS (ID, PREFIX, STREETNAME, STREETALLNAME) values (4, 'ул.', 'Главна', 'ул. "
          "Главна')",
          "insert into KINDESTATE (ID, NAME) values (5, 'Магазин')",
          "insert into MOBJMAININUSE (ID, NAME) values (6, 'Търговия')",
          "insert into MOBJINUSE (ID, MAINID, NAME) values (7, 6, 'Хранителни стоки')",
          "insert into MOBJ (ID, OBJ_N, NAME, CODENASME, CODEULI, ADDR, KINDESTATE, OBJ_VID, KINDOBJINUSE, "
          "OBJZONE, OBJ_M2, OBJ_TM2, ISBUSY, SHEME, KVNUM, KV, PARCEL, CARNUM, CARMODEL) values (8, 'К-12', "
          "'Магазин на ул. Главна', '56784', 4, '№ 7', 5, 6, 7, 2, '45', '40', 1, 'С1', '12', 'Център', "
          "'III', 'РВ1234', 'Рено')",
          "insert into MOBJ (ID, NAME) values (9, 'Друг обект')"})
        desk.exec(QString::fromUtf8(sql));
    fb::Transaction tr(desk.datam().db);
    tr.start();
    // Obj_By_id is a selectable procedure, so its output columns are read as a row of a select.
    fb::Query q(tr, QStringLiteral("Select * from Obj_By_id(:id)"));
    q.bind(QStringLiteral("id"), 8);
    q.exec();
    ASSERT_TRUE(q.next());
    const std::pair<const char*, const char*> texts[] = {
        {"ROBJ_N", "К-12"},
        {"RNAME", "Магазин на ул. Главна"},
        {"RNASMENAME", "Пловдив"},
        {"RADDR", "№ 7"},
        {"RSTREETALLNAME", "ул. Главна"},
        {"ROBJ_M2", "45"},
        {"ROBJ_TM2", "40"},
        {"RKINDOBJINUSENAME", "Хранителни стоки"},
        {"RMAININUSENAME", "Търговия"},
        {"RKINDESTATENAME", "Магазин"},
        {"RSHEME", "С1"},
        {"RKVNUM", "12"},
        {"RKV", "Център"},
        {"RPARCEL", "III"},
        {"RCARNUM", "РВ1234"},
        {"RCARMODEL", "Рено"},
    };
    for (const auto& [column, text] : texts)
        EXPECT_EQ(q.value(QString::fromLatin1(column)).toString(), QString::fromUtf8(text)) << column;
    EXPECT_EQ(q.value(QStringLiteral("RID")).toInt(), 8);
    EXPECT_EQ(q.value(QStringLiteral("ROBJZONE")).toInt(), 2);
    EXPECT_EQ(q.value(QStringLiteral("RISBUSY")).toInt(), 1);
    EXPECT_EQ(q.value(QStringLiteral("RKINDESTATE")).toInt(), 5);
    // Exactly one row is given for an existing id.
    EXPECT_FALSE(q.next());
    q.close();

    // The same prepared query is bound again after close. For an id with no object, one row still
    // comes back, with every column null.
    q.bind(QStringLiteral("id"), 404);
    q.exec();
    ASSERT_TRUE(q.next());
    for (const QString& column : q.columnNames())
        EXPECT_TRUE(q.value(column).isNull()) << column.toStdString();
    EXPECT_FALSE(q.next());
    q.close();
    tr.commit();
}

}  // namespace
