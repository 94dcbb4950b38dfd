/*
 * Checks that ClearCust resets the global person record TCust: numbers to zero, the office code to
 * "00", and every other text and every receiver text to empty. kCustTexts pairs each text member
 * pointer with its name, so a single loop can fill and check them all and a failure names the
 * member.
 */
#include <gtest/gtest.h>

#include "foundation/data/globalrecords.h"

namespace {

// Every text of the person record except the office code, each with a name for the message.
const std::pair<const char*, QString TCustRec::*> kCustTexts[] = {
    {"REGN", &TCustRec::REGN},
    {"RBULSTAT", &TCustRec::RBULSTAT},
    {"RNAME", &TCustRec::RNAME},
    {"RregionCode", &TCustRec::RregionCode},
    {"RNasmeCode", &TCustRec::RNasmeCode},
    {"RAddr", &TCustRec::RAddr},
    {"RMOL", &TCustRec::RMOL},
    {"RPASP", &TCustRec::RPASP},
    {"RUEGN", &TCustRec::RUEGN},
    {"RUNAME", &TCustRec::RUNAME},
    {"RPHONE", &TCustRec::RPHONE},
    {"RFDELO", &TCustRec::RFDELO},
    {"RCOURTNAME", &TCustRec::RCOURTNAME},
    {"RCUSTNUM", &TCustRec::RCUSTNUM},
    {"RREGIONNAME", &TCustRec::RREGIONNAME},
    {"RNASMENAME", &TCustRec::RNASMENAME},
    {"RVIDNAME", &TCustRec::RVIDNAME},
    {"RVIDNAMEINI", &TCustRec::RVIDNAMEINI},
    {"RCUSTTYPENAME", &TCustRec::RCUSTTYPENAME},
    {"RVATN", &TCustRec::RVATN},
};

TEST(GlobalRecords, ClearCustEmptiesEveryTextButTheOfficeCode) {
    // A previous document: the person and its receiver filled in.
    TCust.Rcust_Id = 7;
    TCust.Rcusttype = 2;
    TCust.RRVid = 3;
    TCust.RModifyLevel = 4;
    TCust.RONR = QStringLiteral("03");
    // Each text is filled with its own name, so a member that ClearCust skips shows up as a
    // non-empty value in the failure.
    for (const auto& [name, field] : kCustTexts) TCust.*field = QString::fromLatin1(name);
    for (QString& text : TCust.Receiver) text = QStringLiteral("Иван Петров");

    ClearCust();

    EXPECT_EQ(TCust.Rcust_Id, 0);
    EXPECT_EQ(TCust.Rcusttype, 0);
    EXPECT_EQ(TCust.RRVid, 0);
    EXPECT_EQ(TCust.RModifyLevel, 0);
    // The office code is reset to "00" rather than emptied, which is why it is left out of
    // kCustTexts.
    EXPECT_EQ(TCust.RONR, QStringLiteral("00"));
    for (const auto& [name, field] : kCustTexts) EXPECT_TRUE((TCust.*field).isEmpty()) << name;
    for (std::size_t i = 0; i < TCust.Receiver.size(); ++i)
        EXPECT_TRUE(TCust.Receiver[i].isEmpty()) << "receiver text " << i + 1;
}

}  // namespace
