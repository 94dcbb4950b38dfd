#include <gtest/gtest.h>

#include "persons/tests/personsfixture.h"
#include "platform/fb/error.h"
#include "tests/support/lostconnection.h"

namespace {

// The connection is lost while the write transaction is open, so the rollback fails as
// well: the user still reads the register's own failure text, and the error that caused
// it is the one passed on.
class LostConnectionTest : public personstest::PersonsTest {
  protected:
    void loseConnection() {
        datam->trWrite.start();
        testsupport::DropAttachment(datam->db);
        rec->messages.clear();
    }
    void expectShown(const QString& start) {
        ASSERT_EQ(rec->messages.size(), 1);
        EXPECT_EQ(rec->messages[0].caption, QStringLiteral("Грешка"));
        EXPECT_TRUE(rec->lastText().startsWith(start)) << rec->lastText().toStdString();
        EXPECT_GT(rec->lastText().size(), start.size());  // followed by the error's own text
        EXPECT_FALSE(datam->trWrite.isActive());
    }
};

TEST_F(LostConnectionTest, RepresentativeSave) {
    TRepresentative rep;
    rep.custId = addPerson(QStringLiteral("ФИРМА"), QString(), personstest::kBul1, kCustFirm, 1);
    rep.pvid = 1;
    rep.egn = personstest::kEgn2;
    rep.name = QStringLiteral("ИВАН ИВАНОВ");
    TPersonRules r = rules();
    loseConnection();
    EXPECT_FALSE(r.SaveRepresentative(rep));
    expectShown(QStringLiteral("Грешка при Добавяне на  ново лице към търговеца "));
}

TEST_F(LostConnectionTest, PersonSave) {
    TPersonInput in;
    in.custType = kCustCitizen;
    in.egn = personstest::kEgn1;
    in.name = QStringLiteral("ИВАН ПЕТРОВ");
    in.regionCode = QStringLiteral("16");
    in.nasmeCode = QStringLiteral("56784");
    TPersonRules r = rules();
    loseConnection();
    EXPECT_THROW(r.SavePerson(0, in, TCustRec{}), fb::Error);
    expectShown(QStringLiteral("Грешка при добавяне на нов клиент "));
}

}  // namespace
