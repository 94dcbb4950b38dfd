// The ledger's entry forms worked from the keyboard alone.
#include <gtest/gtest.h>

#include "ledger/frmkindpart.h"
#include "ledger/tests/ledgerfixture.h"
#include "tests/support/keyboard.h"

namespace {

using KeyboardTest = ledgertest::LedgerDeskTest;

// The handler runs when the kind-of-partida dialog opens. It types a number and a name, checks
// that focus has reached the "Добре" button and presses Enter, so the item is saved without the
// mouse. The number 7 is stored padded to "07".
TEST_F(KeyboardTest, KindOfPartidaIsSavedByEnterOnDobre) {
    rec->dialogHandlers.push_back([](QDialog& d) {
        testsupport::typeIntoFields(d, {QStringLiteral("7"), QStringLiteral("Партиди за гаранции")});
        EXPECT_EQ(testsupport::focusedButtonText(), QStringLiteral("Добре"));
        testsupport::pressEnter();
        return d.result();
    });
    EXPECT_TRUE(ShowKindPartItem(0));
    EXPECT_TRUE(rec->messages.isEmpty()) << rec->lastText().toStdString();
    EXPECT_EQ(desk->scalar(QStringLiteral("select NAME from KINDPART where NUM = '07'")).toString(),
              QStringLiteral("Партиди за гаранции"));
}

}  // namespace
