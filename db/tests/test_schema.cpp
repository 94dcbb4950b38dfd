// The data model that every module relies on: tables and columns, the rows the
// programs expect to find, keys, defaults, the plain views and the templates of
// the external databases.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <iterator>
#include <utility>
#include <vector>

#include "db/schema.h"
#include "platform/fb/database.h"
#include "platform/fb/error.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"
#include "tests/support/testsupport.h"

namespace {

using Binds = std::vector<std::pair<QString, fb::Value>>;

// Reads a narrow literal as UTF-8; every Cyrillic name, caption and search pattern in the tables
// below goes through it.
QString q(const char* s) {
    return QString::fromUtf8(s);
}

// Prepares sql on the given transaction, binds each name/value pair by parameter name (written
// without the colon) and runs it, discarding any result. It is used both for setup rows and for
// statements expected to throw, and it catches nothing, so an fb::Error reaches the caller.
void exec(fb::Transaction& tr, const QString& sql, const Binds& binds = {}) {
    fb::Query query(tr, sql);
    for (const auto& [name, value] : binds) query.bind(name, value);
    query.exec();
}

// Binds the same way as exec, then returns Query::scalar's value; the tests use it for one-row,
// one-column selects such as counts.
fb::Value scalar(fb::Transaction& tr, const QString& sql, const Binds& binds = {}) {
    fb::Query query(tr, sql);
    for (const auto& [name, value] : binds) query.bind(name, value);
    return query.scalar();
}

// Returns the scalar as an int, for count(*) queries and integer lookups.
int count(fb::Transaction& tr, const QString& sql, const Binds& binds = {}) {
    return scalar(tr, sql, binds).toInt();
}

// "D1..D12 NAME M01..M03" -> D1 D2 ... D12 NAME M01 M02 M03
QStringList expand(const QString& words) {
    // Group 1 is the lazy letter prefix, group 2 an optional 0 that asks for two-digit output, and
    // groups 3 and 4 the bounds. The prefix after .. is matched but not compared with the first
    // one. M01..M12 gives M, 0, 1 and 12, so M01 through M12; D1..D12 has no 0 and gives D1
    // through D12; M5..M12 gives M5 through M12.
    static const QRegularExpression range(QStringLiteral("^([A-Z_]+?)(0?)(\\d+)\\.\\.[A-Z_]+?0?(\\d+)$"));
    QStringList out;
    // Words without a range are copied unchanged, and a range whose start exceeds its end adds
    // nothing. Empty parts from doubled spaces are skipped.
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = range.match(word);
        if (!m.hasMatch()) {
            out.append(word);
            continue;
        }
        const bool padded = !m.captured(2).isEmpty();
        // Width 2 with fill 0 turns 5 into 05 when padded; larger numbers keep all their digits.
        for (int i = m.captured(3).toInt(); i <= m.captured(4).toInt(); ++i)
            out.append(m.captured(1) +
                       (padded ? QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) : QString::number(i)));
    }
    return out;
}

// Columns of a table or view, in their order.
QStringList columnsOf(fb::Transaction& tr, const QString& relation) {
    // The system table stores unquoted names upper-case and padded, hence the toUpper on the bound
    // name and the trim on the result. A relation that does not exist yields an empty list, which
    // callers use as the existence test for tables and views alike.
    fb::Query query(tr, QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                                       "where rdb$relation_name = :REL order by rdb$field_position"));
    query.bind(QStringLiteral("REL"), relation.toUpper()).exec();
    QStringList out;
    while (query.next()) out.append(query.value(0).toString());
    return out;
}

// Column name -> type, length and nullability, for comparing two databases.
QMap<QString, QString> shapeOf(fb::Transaction& tr, const QString& relation) {
    // Each column maps to type/length/not-null/sub-type, four integers joined by slashes. Nulls in
    // the flag and sub-type become 0, so two databases that both leave them unset compare equal.
    // The QMap orders by name, so column position does not matter, but a renamed, missing or extra
    // column, or a different type or length, does.
    fb::Query query(
        tr, QStringLiteral(
                "select trim(rf.rdb$field_name), f.rdb$field_type, f.rdb$field_length, "
                "coalesce(rf.rdb$null_flag, 0), coalesce(f.rdb$field_sub_type, 0) "
                "from rdb$relation_fields rf join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                "where rf.rdb$relation_name = :REL"));
    query.bind(QStringLiteral("REL"), relation.toUpper()).exec();
    QMap<QString, QString> out;
    while (query.next())
        out.insert(query.value(0).toString(), QStringLiteral("%1/%2/%3/%4")
                                                  .arg(query.value(1).toInt())
                                                  .arg(query.value(2).toInt())
                                                  .arg(query.value(3).toInt())
                                                  .arg(query.value(4).toInt()));
    return out;
}

// True only when exactly one procedure row carries the upper-cased name.
bool procedureExists(fb::Transaction& tr, const QString& name) {
    return count(tr, QStringLiteral("select count(*) from rdb$procedures where rdb$procedure_name = :P"),
                 {{QStringLiteral("P"), name.toUpper()}}) == 1;
}

// Each test opens the database testsupport::freshDatabase gives under the name schema and starts
// tr on it. Tests that loop over independent cases use their own Transaction per case and roll it
// back, so one case's rows cannot collide with the next one's keys.
class SchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("schema"))));
        tr.start();
    }
    fb::Database db;
    // Declared after db so that db exists when tr binds to it.
    fb::Transaction tr{db};
};

// ---------------------------------------------------------------------------------------------
// Tables, views and their columns.

struct Relation {
    const char* name;
    // Space-separated column names, with ranges that expand() unfolds.
    const char* columns;
};

// Each entry lists the columns the programs read or write. The test checks only that they are
// present, so further columns and a different order pass. The last group is views, whose columns
// rdb$relation_fields also lists.
const Relation kRelations[] = {
    // foundation
    {"RML", "ID NAME"},
    {"CFG",
     "ID INSTITUTION DEPARTNAME REGIONCODE NASMECODE RAION ADDRESS TEL BOSS MOL DNOM BULSTAT PKOD KLON ISDDS "
     "DDSRATE LASTDR LASTDP NYEAR OWNERSTATE REMOTELOCATIONID HASTRANSFERTOCOMMONBASE HASDDSBYLIX HASLIC "
     "HASRENT "
     "HASRKO HASDEBTORS DDSPERSONDLJ DDSPERSONTOSIGN DDSPERSONFLOPPY BANKACC BANKCODE BANKNAME BANKBRANCH "
     "BANKBIN "
     "INVFROMNUM INVTONUM PROTFROMNUM PROTTONUM INVFORMCHAR INVRAIONDELIMITER INVPRO_HAS_M_DELIMITER "
     "ADDLIXDAY "
     "HASPROVISION PROV1309 PROV491 PROV671 PROV672 ISDOGNUM ISDOGNUMREPEAT ISBULONLYDIGIT ISMAIL_NUM "
     "ISDDSINMEND "
     "DDSINMENDANSCODE DDSKTMENDANSCODE ISSIMPLEINVINMEND HASTRASHAUTO TRASHAUTOPROMIL CODEANSTRASHACC "
     "HASTRASHDDS"},
    {"EK_OBL", "OLDREGIONCODE NAME"},
    {"EK_OBST", "OBSTINA NAME"},
    {"EK_KMET", "KMETSTVO NAME"},
    {"EK_ATTE", "EKATTE T_V_M NAME PKOD OLDREGIONCODE OBSTINA KMETSTVO"},
    {"EK_RAION", "RAION NAME"},
    {"EMPL",
     "ID ONR NAME EGN ACCESSLV PASSCODE NOTES PASSW SHORTUNAME MENUACCESS CANDELETE CANMODIFY CANRESTORE "
     "CANDODTDOC"},
    {"CUSTTYPE", "ID NAME"},
    {"T_RVID", "ID F_INI NAME"},
    {"T_PVID", "F_PVID F_NAME"},
    {"CUSTOMERS",
     "CUST_ID ONR CUSTTYPE EGN BULSTAT VATN NAME REGIONCODE NASMECODE ADDR MOL RVID PASP PHONE UEGN UNAME "
     "FDELO "
     "COURTNAME CUSTNUM MODIFYLEVEL C20 C21 C22 C23 C24"},
    {"OREG", "ID CUST_ID EGN NAME NASMENAME ADDR PHONE PVID MODIFYLEVEL ONR"},
    {"LHV", "CODE DNA DKA OLP NL NL2"},
    {"APPLYOSN", "OSN NOTES"},
    {"BANKS", "ID BANK ADDR BIC IBAN PAYCODE"},
    // ledger
    {"HARSKA", "CODE NAME"},
    {"BINES", "BIN PARBIN NAME PAR"},
    {"KINDPART", "ID NUM NAME"},
    {"ANS",
     "CODE ONR SINS SUBANS ANS NAME HAR ACCSTATE PARTID NDEBIT NKREDIT NSALDO DEBIT KREDIT SALDO DTS KTS "
     "ISAUTOGEN "
     "ISRENT VAL ANSINTERNAL ANSEXTERNAL BIN BINPAR SELLREPORTEX"},
    {"ANSY", "CODEANS NY ONR SINS SUBANS D1..D12 K1..K12"},
    {"PART", "ID CODEANS ONR PAR PARTID CUSTNUM RID NUM NAME CUST_ID"},
    {"PARTY",
     "ID PART_ID CODEANS ONR PAR PARTID CUSTNUM RID NUM NAME CUST_ID BIN BINPAR NDEBIT NKREDIT NSALDO DEBIT "
     "KREDIT "
     "SALDO DTS KTS REZ MODIFYLEVEL CRC"},
    {"PARTB", "ID CODEANS ONR RONR RPAR NAME BIN BINPAR DEBIT KREDIT SALDO NDEBIT NKREDIT NSALDO DTS KTS"},
    {"ARTICLE", "ID NAME"},
    {"DEFCONT",
     "ID ONR CODEANS ARTICLE_ID NAME PART PRICE PRICE_HIGH PRICE_EXPRESS DDSDEAL HASEXPIREDDATE FROMDATE "
     "TODATE "
     "HASAMOUNT AMOUNT PART_ID KINDPART_ID"},
    {"VIDORDER", "CODE NAME NUM"},
    {"NORDERS",
     "ORDER_ID ONR NY NM DATE_O DATE_R AMAUNT_ITEMS AMAUNT_DDS AMAUNT_TOTAL AMAUNT_DDS_BASE TAXRATE DDSRATE "
     "INVOICE_NUM REF_NUM REF EGN DNOM BULSTAT CUSTNAME CUST_ID TYPE_O UCODE OSN KLI_ID KINDPAIMENT "
     "ARTICLEID "
     "REGTYPE REGID PKO_NUM VATN NOTES APPLYOSN BANK_ID VIDDOCID DEFKONT MD ISSTORNO MODIFYLEVEL CRC"},
    {"OPER",
     "ID ONR NY NM OMN DTSINS DTANS DTCODEANS KTSINS KTANS KTCODEANS DATE_R DATE_D UCODE OSN NVALUE KINDOPER "
     "ORDER_ID DTPART KTPART DTKINDPART KTKINDPART MEASURE AMOUNT PRICE DTPARTY_ID KTPARTY_ID DDS_RATE "
     "DDS_BASE "
     "DEFKONT PKIND"},
    {"OPERM", "ID ONR NY DTANS DTCODEANS KTANS KTCODEANS DTSINS KTSINS M1..M12"},
    {"UNIQ_ID", "ID PART_ID CUST_ID"},
    {"COUNTERS", "NAME NUM"},
    // cash desk
    {"VIDDOC", "ID NAME TYPE_ID DANCODE"},
    {"INVOICES",
     "ID ONR ORDER_ID NY NM MASTERDEAL VIDDOCID DANTYPE INVNUM INVDATE REGNUM DATE_R EGN SUPPID SUPPNAME "
     "DNOM "
     "BULSTAT VATN CUST_ID AMOUNT_ITEMS AMOUNT_DDS AMOUNT_TOTAL AMOUNT_DDS_BASE DDSRATE OSN DOCOSN ISVALID "
     "ISPAID "
     "ISSENT KINDPAYMENT OLDINVNUM OLDINVDATE OLDINV_ID NEWINVNUM NEWINVDATE NEWINV_ID MODIFYLEVEL CRC"},
    // rent
    {"STREETS", "ID PREFIX STREETNAME STREETALLNAME"},
    {"KINDESTATE", "ID NAME"},
    {"MOBJMAININUSE", "ID NAME"},
    {"MOBJINUSE", "ID MAINID NAME"},
    {"MOBJ",
     "ID OBJ_N NAME CODEREGION CODENASME RAION CODEULI ADDR KINDESTATE OBJ_VID KINDOBJINUSE OBJZONE OBJ_M2 "
     "OBJ_TM2 "
     "NOTE ISBUSY SHEME KVNUM KV PARCEL CARNUM CARMODEL ONR MODIFYLEVEL"},
    {"MOBJH", "ID MOBJ_ID CUST_ID N_DOG DATE_OK DATE_DO CODENAEM"},
    {"VIDNA",
     "CODE NAME KINDRENT AR PR HASL AL PL AR7 AL7 KINDINTEREST INTERESTPERYEAR NR NDEF ADEF HASSTATICTRASH "
     "USEAUTONUM SERIALNUM FROMNUM TONUM BLANKZERO LENGTHNUM HASUSERRIGHTS ENABLEDUSERS APPLYOSN BANK_ID "
     "STOPPAY "
     "M1..M12 I1..I12"},
    {"CURRENCY", "CODEVAL NAME F_OR"},
    {"CURRENCYRATE", "ID CODEVAL RATE_DATE RATE_FOR RATE"},
    {"DOGRENT",
     "ID N_DOG DATE_OK DATE_DO DATE_ANEKS DATE_ZAK ENDOSN CODENAEM CUST_ID OBJ_ID RENT MONTHPAY ISDDS ISOLIX "
     "ISREJ "
     "CODEANSR CODEANSL CODE_GR CODE_GL PARTIDR PARTIDL ISVALID ISEND ISBLOCKED REQ_IN REQ_DATE REQ_YEAR "
     "ISVAL VAL "
     "VALRENT DOCNUM1 DOCNUM2 STATICTRASH DATE_OLIX ONR FIRSTUSER FIRSTDATE LASTUSER LASTDATE MODIFYLEVEL "
     "HASPROVISION NUMRAZP MAIL_NUM"},
    {"DEPT", "DOGRENT_ID NY M01..M12 Y_DUTY ONR MODIFYLEVEL CRC LASTUSER LASTDATE"},
    {"ANEKSI",
     "ID DOGRENT_ID RID N_DOG DATE_OK DATE_DO DATE_ANEKS RENT ISDDS ISREJ ISOLIX STATICTRASH REQ_IN "
     "REQ_DATE"},
    {"DOGBLOCKED", "DOGRENT_ID DATE_BLOCKED OSN_BLOCKED DATE_UNBLOCKED OSN_UNBLOCKED"},
    {"DOGNOTES", "DOGRENT_ID NOTES"},
    {"DOGRENTCH", "ID DOGRENT_ID N_DOG DATE_OK RENT SIGN PR RENTNEW DATE_PR"},
    {"DOGRENTRESTORED",
     "ID DOGRENT_ID N_DOG DATE_OK DATE_DO DATE_ZAK ENDOSN RESTOREDDATE RESTOREDOSN RESTOREDUSERNAME"},
    {"INSRENT", "DOGRENT_ID INSNUM INSSUMA INSTODATE INSINST"},
    {"PROVISIONS", "DOGRENT_ID PARTIDR CODEANS_451 CODEANS_671 CODEANS_672 CODEANS_1309 LASTUSER"},
    {"EL", "DOGRENT_ID HASDDS M01..M12 N01..N12"},
    {"HEAT", "DOGRENT_ID HASDDS M01..M12 N01..N12"},
    {"WATER", "DOGRENT_ID HASDDS M01..M12 N01..N12"},
    {"INVPRO",
     "ID NY NM MASTERDEAL INVNUM INVDATE DATE_R CUST_ID DNOM EGN BULSTAT VATN CUSTNAME AMAUNT_ITEMS "
     "AMAUNT_DDS "
     "AMAUNT_TOTAL AMOUNT_DDS_BASE DDSRATE VIDDOCID DANTYPE OSN DOCOSN DOGRENT_ID N_DOG DATE_OK CODENAEM ONR "
     "ORDER_ID_M ORDER_ID_P ISPAID ISVALID ISSENT KINDPAYMENT BANK_ID APPLYOSN NOMEND CREATEBYHAND ISLIXINV "
     "ISFREETAX VIDTAX OLDINVNUM OLDINVDATE OLDINV_ID NEWINVNUM NEWINVDATE NEWINV_ID"},
    {"INVSYS", "ID INVPRO_NUM"},
    {"LDOGRENT", "PART_ID LIXVA LASTOLIX"},
    {"MTEST",
     "DOGRENT_ID N_DOG DATE_OK DATE_DO MDATE CODENAEM CUST_ID CUSTNAME CUSTEGN CUSTBULSTAT PARTIDR PARTIDL "
     "CODE_GR "
     "CODE_GL DEPTSUMA PAIDSUMA OLD_DT_SUMA OLD_KT_SUMA OLD_SD_SUMA NEW_DT_SUMA NEW_KT_SUMA NEW_SD_SUMA "
     "LSALDO "
     "ALLDUTY NOPAIDSUMA ISACCVALID ISEND OBJ_N OBJ_ID ISDDS"},
    {"MTAXTEST",
     "TAXID DOG_ID N_DOG DATE_OK DATE_DO MDATE VIDTAX CUST_ID CUSTNAME CUSTEGN CUSTBULSTAT PARTIDR PARTIDL "
     "CODE_GR "
     "CODE_GL DEPTSUMA PAIDSUMA OLD_DT_SUMA OLD_KT_SUMA OLD_SD_SUMA NEW_DT_SUMA NEW_KT_SUMA NEW_SD_SUMA "
     "LSALDO "
     "ALLDUTY NOPAIDSUMA ISACCVALID ISDDS"},
    {"LOCKRENT", "ID"},
    {"LOCKTAX", "ID"},
    {"VIDTAXDONE", "VIDTAXCODE M1..M12 D1..D12 U1..U12"},
    // obligations
    {"VIDTAX",
     "CODE NAME NDEF ADEF NR AR PR AL PL AR7 AL7 HASL HASDDS PERMONTH MONTHDATE REGTYPE OLIXMETHOD M1..M12 "
     "ISTRASH "
     "TRASHDISCOUNTPERC"},
    {"TAXES",
     "ID DOG_ID CUST_ID VIDTAX REGTYPE ONR ISSTOPED STOPEDDATE STOPEDOSN ISDDS ISOLIX CODEANSR CODEANSL "
     "PARTIDR "
     "PARTIDL CODE_GR CODE_GL ISVALID D1..D12 YEARSUMA DATE_OLIX TRASHCALCULATEDATE MODIFYLEVEL"},
    // licences
    {"LICREG",
     "ID DUTIES_ID DOCID NY KINDDOC KINDDOCNAME CUSTLIC_ID CUST_ID SUMATOPAY PAYABLETODATE LASTOLIXDATE "
     "SUMALIX "
     "DOCNUM DOCDATE NK NS NLK NLS"},
    {"CFGLIC", "ACCBYLIC ACCBYLIX HASLICDDS HASLIXDDS LIXMETHOD LIXUSRPR MULTIPLE_LIC_ACC"},
    {"CFGLICEX", "ID KINDDOC NAME ACCBYLIC ACCBYLIX HASLICDDS HASLIXDDS LIXMETHOD LIXUSRPR"},
    // penalties
    {"PENALTYKIND",
     "ID NAME ISENABLED ISDDSDEAL ISOLIX HASLIXDDSDEAL ACC_R7 ACC_L7 DBPATH DBUSERNAME DBUSERPASS INTREZ "
     "CHARREZ"},
    // closing
    {"MEND", "NY M1..M12"},
    {"DAYWORKING", "LWD"},
    {"ANSHIST", "CODE NY ANS NAME HAR DTS KTS D1..D12 K1..K12"},
    {"DEPTHIST", "DOGRENT_ID NY M01..M12 Y_DUTY ONR MODIFYLEVEL CRC LASTUSER LASTDATE"},
    {"LTAXLIX", "PART_ID LIXVA LASTOLIX"},
    {"ONR",
     "BULSTAT VIN NAME KLON ADDRESS B_POST B_NAME FACEEGN FACE FL_PREDS FL_OBST PHONE FACE1 FACE2 FACE3 "
     "FACEPK "
     "FACEGRAD FACEADDR1 FACEADDR2 FACEADDR3 PERIOD ISSET"},
    // administration
    {"ACCESSLV", "CODE NAME"},
    {"MENUS", "ID MENUID NAME"},
    // plain views
    {"SHOWEMPL", "RID RNAME RACCESSLVNAME RPASSCODE RCANDELETE RCANMODIFY RCANRESTORE RCANDODTDOC"},
    {"SINS", "SINS"},
    {"OPERHRONO",
     "RID RONR RNY RNM ROMN RDTSINS RDTANS RDTCODEANS RKTSINS RKTANS RKTCODEANS RDATE_R RDATE_D RUCODE ROSN "
     "RNVALUE "
     "RKINDOPER RORDER_ID RDTPART RKTPART RDTKINDPART RKTKINDPART RMEASURE RAMOUNT RPRICE RUSERNAME "
     "RKINDOPERNAME "
     "RREF_NUM RREF RINVOICE_NUM RPKO_NUM"},
    {"VIEWVIDNA",
     "RCODE RNAME RKINDRENT RHASUSERRIGHTS RUSEAUTONUM RHASL RNDEF RADEF RAPPLYOSN RBANK_ID RHASSTATICTRASH "
     "RAR RPR "
     "RAL RPL RAR7 RAL7 RAR_SINS RAR_ANS RAR_SUBANS RAR_ANSNAME RAR_BIN RAR_BINPAR RAL_SINS RAL_ANS "
     "RAL_SUBANS "
     "RAL_ANSNAME RAL_BIN RAL_BINPAR RAR7_SINS RAR7_ANS RAR7_SUBANS RAR7_ANSNAME RAR7_BIN RAR7_BINPAR "
     "RAL7_SINS "
     "RAL7_ANS RAL7_SUBANS RAL7_ANSNAME RAL7_BIN RAL7_BINPAR RPR_NUM RPR_NAME RPL_NUM RPL_NAME"},
    {"VIEWVIDTAX",
     "RCODE RNAME RREGTYPE RHASL RHASDDS ROLIXMETHOD RISTRASH RPERMONTH RMONTHDATE RAR RPR RAL RPL RAR7 RAL7 "
     "RAR_SINS RAR_ANS RAR_SUBANS RAR_ANSNAME RAR_BIN RAR_BINPAR RAL_SINS RAL_ANS RAL_SUBANS RAL_ANSNAME "
     "RAL_BIN "
     "RAL_BINPAR RAR7_SINS RAR7_ANS RAR7_SUBANS RAR7_ANSNAME RAR7_BIN RAR7_BINPAR RAL7_SINS RAL7_ANS "
     "RAL7_SUBANS "
     "RAL7_ANSNAME RAL7_BIN RAL7_BINPAR RPR_NUM RPR_NAME RPL_NUM RPL_NAME"},
    {"VIEWDOGRENT",
     "RID RN_DOG RDATE_OK RDATE_DO RDATE_ZAK RDATE_ANEKS RDATE_OLIX RCODENAEM RCUST_ID ROBJ_ID RISEND "
     "RISVALID "
     "RISBLOCKED RRENT RMONTHPAY RISDDS RISREJ RISOLIX RCODEANSR RCODEANSL RPARTIDR RPARTIDL RCODE_GR "
     "RCODE_GL "
     "RVIDNAME RCUSTNAME RCUSTEGN RCUSTBULSTAT RONR RVAL RISVAL RVALRENT RMODIFYLEVEL ROBJ_N RHASUSERRIGHTS "
     "RFIRSTUSER RFIRSTDATE RLASTUSER RLASTDATE RFIRSTUSERNAME RLASTUSERNAME RNUMRAZP RHASPROVISION"},
    {"SHOWMOBJ",
     "RID RISBUSY ROBJ_N RNAME RKINDESTATENAME RSTREETALLNAME RADDR RNASMENAME ROBJ_M2 ROBJ_TM2 RCARMODEL "
     "RCARNUM "
     "RMAININUSENAME RKINDOBJINUSENAME ROBJZONE RSHEME RKVNUM RKV RPARCEL RCODENASME RRAION RKINDESTATE "
     "ROBJ_VID"},
    {"VIEWPROV",
     "RAR_491 RPR_491 RAR_672 RAR_671 RAR_1309 RPR491_NUM RAR491_SINS RAR491_ANS RAR491_SUBANS "
     "RAR491_ANSNAME "
     "RAR672_SINS RAR672_ANS RAR672_SUBANS RAR672_ANSNAME RAR671_SINS RAR671_ANS RAR671_SUBANS "
     "RAR671_ANSNAME "
     "RAR1309_SINS RAR1309_ANS RAR1309_SUBANS RAR1309_ANSNAME RAR_BIN RAR_BINPAR"},
};

// Walks kRelations, reading each relation's columns once and checking every expected name against
// them.
TEST_F(SchemaTest, EveryTableAndViewHasTheColumnsTheProgramsUse) {
    for (const Relation& r : kRelations) {
        // Names the relation in every failure inside this iteration.
        SCOPED_TRACE(r.name);
        const QStringList actual = columnsOf(tr, q(r.name));
        // An ASSERT returns from the whole test, so a missing relation hides the problems of any
        // later relation until it is fixed.
        ASSERT_FALSE(actual.isEmpty()) << "missing relation";
        for (const QString& column : expand(q(r.columns)))
            EXPECT_TRUE(actual.contains(column)) << column.toStdString();
    }
}

// The configuration fields are copied into the institution record in this order.
TEST_F(SchemaTest, ViewCfgOffersTheConfigurationFieldsInTheirOrder) {
    const QStringList expected =
        QStringLiteral(
            "RINSTITUTION RDEPARTNAME RREGIONCODE RNASMECODE RADDRESS RTEL RBOSS RDNOM RBULSTAT "
            "RMOL RREMOTELOCATIONNAME RREMOTELOCATIONID ROBLASTNAME REKATTENAME ROBSTINANAME "
            "RKMNAME RRAINAME RNYEAR RHASDDSBYLIX RHASTRASHAUTO RCODEANSTRASHACC RHASTRASHDDS "
            "RDDSRATE RTRASHAUTOPROMIL RISDDS RHASRENT RHASRKO RHASDEBTORS ROWNERSTATE RBANKACC "
            "RBANKCODE RBANKNAME RBANKBRANCH RBANKBIN RPKOD RISDOGNUM RISDOGNUMREPEAT "
            "RISBULONLYDIGIT RISMAIL_NUM RISDDSINMEND RDDSINMENDANSCODE RDDSKTMENDANSCODE "
            "RINVFORMCHAR RINVRAIONDELIMITER RISSIMPLEINVINMEND RINVPRO_HAS_M_DELIMITER "
            "RHASPROVISION RPROV1309 RPROV491 RPROV671 RPROV672 RADDLIXDAY")
            .split(QLatin1Char(' '));
    // Unlike the column test, this compares whole lists, so an added, dropped or reordered view
    // column fails.
    EXPECT_EQ(columnsOf(tr, QStringLiteral("VIEWCFG")), expected);
}

// ---------------------------------------------------------------------------------------------
// Rows the programs rely on.

struct SeedRow {
    const char* what;
    const char* sql;  // one value for :K
    // An int or a string, bound as :K.
    fb::Value key;
    // Compared with the result's text, so numbers are written as strings: a count of one is "1", a
    // zero counter "0".
    const char* expected;
};

TEST_F(SchemaTest, RowsTheProgramsRelyOnExist) {
    // For example, the first row binds 20 to :K, reads trim(dancode) of viddoc 20 and must get 01;
    // the second reads type_id of the same kind and must get 7.
    const SeedRow rows[] = {
        {"invoice kind and tax code", "select trim(dancode) from viddoc where id = :K", 20, "01"},
        {"the fee invoice offers kind 20", "select type_id from viddoc where id = :K", 20, "7"},
        {"credit note", "select trim(dancode) from viddoc where id = :K", 22, "03"},
        {"protocol", "select trim(dancode) from viddoc where id = :K", 23, "09"},
        {"obligation invoice", "select trim(dancode) from viddoc where id = :K", 4, "01"},
        {"taxable obligation invoice", "select trim(dancode) from viddoc where id = :K", 1, "04"},
        {"annulment of kind 4", "select count(*) from viddoc where id = :K", 7, "1"},
        {"annulment of kind 1", "select count(*) from viddoc where id = :K", 10, "1"},
        {"passive", "select count(*) from harska where code = :K", 0, "1"},
        {"active", "select count(*) from harska where code = :K", 1, "1"},
        {"active-passive", "select count(*) from harska where code = :K", 2, "1"},
        {"service kind of partida", "select trim(num) from kindpart where id = :K", 0, "00"},
        {"subject fees and services", "select count(*) from article where id = :K", 0, "1"},
        {"subject rent", "select count(*) from article where id = :K", 1, "1"},
        {"subject obligations", "select count(*) from article where id = :K", 2, "1"},
        {"subject licence fees", "select count(*) from article where id = :K", 3, "1"},
        {"legal form of non-firms", "select count(*) from t_rvid where id = :K", 0, "1"},
        {"Bulgarian physical person", "select count(*) from custtype where id = :K", 0, "1"},
        {"business entity", "select count(*) from custtype where id = :K", 1, "1"},
        {"foreign physical person", "select count(*) from custtype where id = :K", 3, "1"},
        {"cash receipt order counter", "select num from vidorder where code = :K", 1, "0"},
        {"invoice kind of operation", "select count(*) from vidorder where code = :K", 5, "1"},
        {"internal document counter", "select num from vidorder where code = :K", 7, "0"},
        {"interest kind of operation", "select count(*) from vidorder where code = :K", 9, "1"},
        {"obligations kind of operation", "select count(*) from vidorder where code = :K", 10, "1"},
        {"provision accrual", "select count(*) from vidorder where code = :K", 11, "1"},
        {"provision reversal", "select count(*) from vidorder where code = :K", 12, "1"},
        {"service kind of object", "select count(*) from kindestate where id = :K", 0, "1"},
        {"service kind of activity", "select count(*) from mobjmaininuse where id = :K", 0, "1"},
        {"service kind of rent relation", "select count(*) from vidna where code = :K", 0, "1"},
        {"home currency", "select count(*) from currency where codeval = :K", QStringLiteral("BGL"), "1"},
        {"central office", "select count(*) from rml where id = :K", QStringLiteral("00"), "1"},
        {"administrator position", "select count(*) from accesslv where code = :K", 1, "1"},
        {"document id counter", "select num from counters where name = :K", QStringLiteral("ORDER_ID"), "0"},
        {"orders number counter", "select num from counters where name = :K", QStringLiteral("ORDERS_NUM"),
         "0"},
        {"operation numbers of January", "select num from counters where name = :K", QStringLiteral("OMN1"),
         "0"},
        {"operation numbers of December", "select num from counters where name = :K", QStringLiteral("OMN12"),
         "0"},
    };
    // trim() in the lookups strips the padding of fixed-width text columns, so a code such as 01
    // compares without trailing spaces. Counts check that a row exists, and the num lookups check
    // that a counter starts at 0.
    for (const SeedRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(scalar(tr, q(row.sql), {{QStringLiteral("K"), row.key}}).toString(), q(row.expected));
    }
}

TEST_F(SchemaTest, SingleRowTablesHoldTheirRowButTheConfigurationIsLeftToTheInstallation) {
    // Pairs of a count query and its required result. The first five tables must hold exactly one
    // row in their starting state. The configuration, its view, the closed months and the
    // employees must be empty; viewcfg has nothing to show without a cfg row.
    const std::pair<const char*, int> tables[] = {
        {"select count(*) from uniq_id where part_id = 0", 1},
        {"select count(*) from cfglic", 1},
        {"select count(*) from invsys where invpro_num = 0", 1},
        {"select count(*) from dayworking where lwd is null", 1},
        // a null ISSET lets the sales journal run, 0 would stop it
        {"select count(*) from onr where isset is null", 1},
        {"select count(*) from cfg", 0},
        {"select count(*) from viewcfg", 0},
        {"select count(*) from mend", 0},
        {"select count(*) from empl", 0},
    };
    for (const auto& [sql, expected] : tables) {
        SCOPED_TRACE(sql);
        // The SQL text serves as the trace, since the pairs carry no description.
        EXPECT_EQ(count(tr, q(sql)), expected);
    }
}

// The grantable items of the desk's main menu, in menu order, with their captions.
TEST_F(SchemaTest, MenusListsEveryGatedMainMenuItem) {
    // Pairs of menu id and caption. Ids such as N9 and y1 to y7 are longer than one letter, which
    // matters to the substring rule that the demo login tests apply to the access text.
    const std::pair<const char*, const char*> expected[] = {
        {"a", "Фактуриране на такси и услуги"},
        {"N9", "Касови ордери"},
        {"b", "Счетоводни операции"},
        {"c", "Плащания по договорни отношения  и тротоарни права"},
        {"d", "Сторниране на плащания по договорни отношения"},
        {"e", "Плащания на финансово задължени лица"},
        {"y1", "Плащания на годишни такси по издадени документи [лицензии]"},
        {"y2", "Сторниране на  платени годишни такси по издадени документи"},
        {"y3", "Трансфер на данни от ПП\"Тирвала\""},
        {"y4", "Глоби и санкции [НП, глоби с фиш и др.]"},
        {"y5", "Сторниране на платени глоби [НП, глоби с фиш и др.]"},
        {"f", "Дневно приключване"},
        {"y6", "Месечно приключване"},
        {"g", "Годишно приключване"},
        {"h", "Регистър за наемни отношения и приравнени към тях"},
        {"l", "Регистър - задължени лица"},
        {"m", "Преглед на документи"},
        {"n", "Състояние на  сметки"},
        {"o", "Хронологичен опис на операции"},
        {"p", "Дневник на сметка"},
        {"q", "Главна книга"},
        {"r", "Оборотна ведомост"},
        {"s", "Информация за лице от регистрите"},
        {"t", "Регистър на издадени документи"},
        {"u", "Дневник на продажбите"},
        {"v", "Други справки"},
        {"w", "Сметки - дефиниране"},
        {"x", "Контировки за сметки"},
        {"y7", "Разпределение на сметки към БИН"},
        {"i", "Администратор"},
        {"y", "Номенклатури, Настройки..."},
        {"z", "Таблица с лихвени проценти"},
        {"k", "Калкулатори"},
    };
    // Rows are read in id order and compared index by index with expected. Captions must match
    // character for character, including the doubled spaces some of them contain.
    fb::Query menus(tr, QStringLiteral("select menuid, name from menus order by id"));
    menus.exec();
    size_t i = 0;
    while (menus.next()) {
        // Checked before indexing, so an extra database row fails cleanly instead of reading past
        // expected.
        ASSERT_LT(i, std::size(expected)) << "an extra menu item";
        EXPECT_EQ(menus.value(0).toString(), q(expected[i].first));
        EXPECT_EQ(menus.value(1).toString(), q(expected[i].second));
        ++i;
    }
    // Catches the opposite case, a database with fewer items than expected.
    EXPECT_EQ(i, std::size(expected));
}

// ---------------------------------------------------------------------------------------------
// Keys.

struct KeyCase {
    const char* what;
    std::vector<const char*> setup;  // statements without values
    // Parameterised insert, run with row, then differentRow, then row again.
    const char* insert;
    Binds row;
    Binds differentRow;  // differs from row in one key column only
};

// Each case proves both sides of a unique key. The differing row is accepted, so the key includes
// that column, and the repeated row is refused. The operm case swaps debit and credit accounts, so
// the key tells (1, 2) from (2, 1); the login case shows the key covers name and password
// together.
TEST_F(SchemaTest, UniqueKeysRefuseTwinsAndOnlyTwins) {
    const QDate day(2026, 1, 5);
    // day and the day after it make the currency-rate twins differ only in the date.
    const std::vector<KeyCase> cases = {
        {"account in a year and office",
         {},
         "insert into ansy (codeans, ny, onr) values (:C, :Y, :O)",
         {{"C", 1}, {"Y", 2026}, {"O", "00"}},
         {{"C", 1}, {"Y", 2026}, {"O", "01"}}},
        {"turnover of an account pair",
         {},
         "insert into operm (ny, dtcodeans, ktcodeans, onr, m1) values (:Y, :D, :K, :O, 1)",
         {{"Y", 2026}, {"D", 1}, {"K", 2}, {"O", "00"}},
         {{"Y", 2026}, {"D", 2}, {"K", 1}, {"O", "00"}}},
        {"synthetic and sub-account of an office",
         {},
         "insert into ans (onr, sins, subans, ans) values (:O, :S, :U, :S)",
         {{"O", "00"}, {"S", "5011"}, {"U", ""}},
         {{"O", "01"}, {"S", "5011"}, {"U", ""}}},
        {"balance row of a partida", {}, "insert into party (part_id) values (:P)", {{"P", 7}}, {{"P", 8}}},
        {"number of a kind of partida",
         {},
         "insert into kindpart (num) values (:N)",
         {{"N", "01"}},
         {{"N", "02"}}},
        {"login name and password",
         {},
         "insert into empl (shortuname, passw) values (:U, :P)",
         {{"U", "ADMIN"}, {"P", "a"}},
         {{"U", "ADMIN"}, {"P", "b"}}},
        {"currency rate of a day",
         {},
         "insert into currencyrate (codeval, rate_date, rate) values (:C, :D, 1.9558)",
         {{"C", "EUR"}, {"D", day}},
         {{"C", "EUR"}, {"D", day.addDays(1)}}},
        {"licence fee",
         {},
         "insert into licreg (docid, ny, custlic_id, kinddoc) values (:D, :Y, :H, :K)",
         {{"D", 1}, {"Y", 2026}, {"H", 3}, {"K", 4}},
         {{"D", 1}, {"Y", 2025}, {"H", 3}, {"K", 4}}},
        {"financial plan of a contract",
         {"insert into dogrent (id) values (1)", "insert into dogrent (id) values (2)"},
         "insert into dept (dogrent_id) values (:D)",
         {{"D", 1}},
         {{"D", 2}}},
        {"copy of a plan for a year",
         {},
         "insert into depthist (dogrent_id, ny) values (:D, :Y)",
         {{"D", 1}, {"Y", 2025}},
         {{"D", 1}, {"Y", 2026}}},
        {"closed months of a year", {}, "insert into mend (ny) values (:Y)", {{"Y", 2025}}, {{"Y", 2026}}},
        {"history of an account in a year",
         {},
         "insert into anshist (code, ny) values (:C, :Y)",
         {{"C", 1}, {"Y", 2025}},
         {{"C", 1}, {"Y", 2026}}},
        {"accrued interest of a partida",
         {},
         "insert into ldogrent (part_id) values (:P)",
         {{"P", 1}},
         {{"P", 2}}},
        {"close state of a kind of obligation",
         {},
         "insert into vidtaxdone (vidtaxcode) values (:C)",
         {{"C", 1}},
         {{"C", 2}}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own transaction, rolled back at the end, so rows from one case, such
        // as the contracts 1 and 2 inserted for the dept case, never meet another case's inserts.
        fb::Transaction own(db);
        own.start();
        // Setup runs inside the same transaction, so the parent rows it inserts vanish with the
        // rollback.
        for (const char* s : c.setup) exec(own, q(s));
        exec(own, q(c.insert), c.row);
        // A failure here means the key is wider than the case expects; it is reported without
        // stopping the loop.
        EXPECT_NO_THROW(exec(own, q(c.insert), c.differentRow));
        try {
            // Only a unique violation counts. Any other fb::Error, such as a not-null refusal,
            // fails the expectation, and a twin that is accepted is reported as such.
            exec(own, q(c.insert), c.row);
            ADD_FAILURE() << "the twin was accepted";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        }
        own.rollback();
    }
}

TEST_F(SchemaTest, SingleRowTablesRefuseASecondRow) {
    // Each table already holds its single row, so every insert must fail; the kind of error is not
    // checked here. The second uniq_id insert sets id explicitly, so it is refused even though its
    // id differs from the present row's.
    const char* inserts[] = {
        "insert into uniq_id (part_id) values (5)",
        "insert into uniq_id (id, part_id) values (2, 5)",
        "insert into cfglic (accbylic) values (1)",
        "insert into invsys (invpro_num) values (1)",
        "insert into dayworking (lwd) values (current_timestamp)",
        "insert into onr (isset) values (1)",
    };
    for (const char* sql : inserts) {
        SCOPED_TRACE(sql);
        fb::Transaction own(db);
        // A separate transaction per insert keeps one refused statement apart from the next.
        own.start();
        EXPECT_THROW(exec(own, q(sql)), fb::Error);
        own.rollback();
    }
    // The configuration row itself is inserted by the installation, once.
    exec(tr, QStringLiteral("insert into cfg (institution) values (:I)"),
         {{QStringLiteral("I"), q("Община")}});
    // With one configuration row now present, a second row is refused whether it leaves id to its
    // default or gives another id.
    EXPECT_THROW(exec(tr, QStringLiteral("insert into cfg (institution) values (:I)"),
                      {{QStringLiteral("I"), q("Друга")}}),
                 fb::Error);
    EXPECT_THROW(exec(tr, QStringLiteral("insert into cfg (id) values (2)")), fb::Error);
}

// Taking a close lock is one insert: any row, whoever's it is, keeps every other desk out.
TEST_F(SchemaTest, ACloseLockIsTakenByOneDeskAtATime) {
    // A database of its own, reached through two connections, stands for two desks, so the shared
    // test database is left alone.
    const QString path = testsupport::freshDatabase(QStringLiteral("locks"));
    for (const char* table : {"LOCKRENT", "LOCKTAX"}) {
        SCOPED_TRACE(table);
        fb::Database deskA, deskB;
        deskA.open(testsupport::connectParams(path));
        deskB.open(testsupport::connectParams(path));
        // take and release differ only in the table spliced into the text; ids 3 and 4 belong to
        // two different takers.
        const QString take = QStringLiteral("insert into %1 (id) values (:ID)").arg(q(table));
        const QString release = QStringLiteral("delete from %1 where id = :ID").arg(q(table));

        // A takes the lock with id 3 and keeps its transaction open.
        fb::Transaction a(deskA);
        a.start();
        exec(a, take, {{QStringLiteral("ID"), 3}});

        // While A's lock is not yet committed, B does not wait for it.
        fb::Transaction b(deskB, fb::Isolation::ReadCommittedNoWait);
        // With no-wait, B's insert fails at once on A's uncommitted row instead of blocking until
        // A ends. Any error counts here.
        b.start();
        EXPECT_THROW(exec(b, take, {{QStringLiteral("ID"), 4}}), fb::Error);
        // The failed attempt is ended so b can be started afresh after A commits.
        b.rollback();

        // After A commits, b starts again so its new attempt meets the committed row.
        a.commit();
        b.start();
        // With A committed, a different id is still refused as a unique violation, so the table
        // holds at most one row whatever its id.
        try {
            exec(b, take, {{QStringLiteral("ID"), 4}});
            ADD_FAILURE() << "a second lock was taken";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.isUniqueViolation()) << e.message().toStdString();
        }
        // The same employee cannot take it twice either (a lock left by an interrupted run).
        EXPECT_THROW(exec(b, take, {{QStringLiteral("ID"), 3}}), fb::Error);
        b.rollback();

        // Releasing is the delete of one's own row; once that is committed, B's take succeeds. B
        // commits, leaving its row in this table; the next iteration uses the other table and new
        // connections.
        a.start();
        exec(a, release, {{QStringLiteral("ID"), 3}});
        a.commit();
        b.start();
        EXPECT_NO_THROW(exec(b, take, {{QStringLiteral("ID"), 4}}));
        b.commit();
    }
}

// setup inserts the parent rows that the insert names.
struct GivenKey {
    const char* table;
    std::vector<const char*> setup;
    const char* insert;  // an insert without the key, "returning" it
};

// Each case inserts twice without giving the key. Both keys must be non-null, above 0 and
// different, which shows the database steps a key source between inserts rather than handing out a
// fixed value.
TEST_F(SchemaTest, TheDatabaseGivesKeysThatInsertsLeaveOut) {
    // gen_id(generator, 0) reads a generator without stepping it. Where another inserted column is
    // itself unique (party.part_id, the operm account pair, the rate day, licreg.docid,
    // kindpart.num), this makes the two inserts differ once the generator has stepped. KINDPART
    // casts through integer to varchar(2): a generator at 5 gives num 15.
    const std::vector<GivenKey> cases = {
        {"CUSTOMERS", {}, "insert into customers (name) values ('X') returning cust_id"},
        {"OREG",
         {"insert into customers (cust_id, name) values (900, 'X')"},
         "insert into oreg (cust_id) values (900) returning id"},
        {"EMPL", {}, "insert into empl (name) values ('X') returning id"},
        {"LHV", {}, "insert into lhv (olp) values (1) returning code"},
        {"BANKS", {}, "insert into banks (bank) values ('X') returning id"},
        {"ANS", {}, "insert into ans (name) values ('X') returning code"},
        {"PARTY", {}, "insert into party (part_id) values (gen_id(gen_party_id, 0) + 1000) returning id"},
        {"DEFCONT", {}, "insert into defcont (name) values ('X') returning id"},
        {"OPER", {}, "insert into oper (order_id) values (1) returning id"},
        {"OPERM",
         {},
         "insert into operm (onr, ny, dtcodeans, ktcodeans) values ('00', 2026, 1, gen_id(gen_operm_id, 0) + "
         "1000) "
         "returning id"},
        {"INVOICES", {}, "insert into invoices (order_id) values (1) returning id"},
        {"STREETS", {}, "insert into streets (streetname) values ('X') returning id"},
        {"KINDESTATE", {}, "insert into kindestate (name) values ('X') returning id"},
        {"MOBJMAININUSE", {}, "insert into mobjmaininuse (name) values ('X') returning id"},
        {"MOBJINUSE", {}, "insert into mobjinuse (name) values ('X') returning id"},
        {"MOBJH", {}, "insert into mobjh (mobj_id) values (1) returning id"},
        {"CURRENCYRATE",
         {},
         "insert into currencyrate (codeval, rate_date) values ('EUR', current_timestamp + "
         "gen_id(gen_currencyrate_id, 0)) "
         "returning id"},
        {"DOGRENT", {}, "insert into dogrent (n_dog) values ('X') returning id"},
        {"ANEKSI",
         {"insert into dogrent (id) values (900)"},
         "insert into aneksi (dogrent_id) values (900) returning id"},
        {"DOGRENTCH",
         {"insert into dogrent (id) values (900)"},
         "insert into dogrentch (dogrent_id) values (900) returning id"},
        {"DOGRENTRESTORED",
         {"insert into dogrent (id) values (900)"},
         "insert into dogrentrestored (dogrent_id) values (900) returning id"},
        {"INVPRO", {}, "insert into invpro (invnum) values ('X') returning id"},
        {"TAXES", {}, "insert into taxes (vidtax) values (1) returning id"},
        {"LICREG", {}, "insert into licreg (docid) values (gen_id(gen_licreg_id, 0) + 1000) returning id"},
        {"KINDPART",
         {},
         "insert into kindpart (num) values (cast(cast(gen_id(gen_kindpart_id, 0) + 10 as integer) as "
         "varchar(2))) "
         "returning id"},
        {"ACCESSLV", {}, "insert into accesslv (name) values ('X') returning code"},
    };
    for (const GivenKey& c : cases) {
        SCOPED_TRACE(c.table);
        fb::Transaction own(db);
        own.start();
        for (const char* s : c.setup) exec(own, q(s));
        QSet<int> keys;
        for (int i = 0; i < 2; ++i) {
            // A new Query per insert; the returned key is read with value(0) right after exec,
            // without next().
            fb::Query ins(own, q(c.insert));
            try {
                ins.exec();
            } catch (const fb::Error& e) {
                // FAIL ends the whole test, so a failing insert stops the remaining cases.
                FAIL() << e.message().toStdString();
            }
            const fb::Value key = ins.value(0);
            ASSERT_FALSE(key.isNull());
            EXPECT_GT(key.toInt(), 0) << "0 is kept for service rows and for \"none\"";
            keys.insert(key.toInt());
        }
        EXPECT_EQ(keys.size(), 2);
        own.rollback();
    }
}

TEST_F(SchemaTest, UniqIdShowsTheLastPersonIdAndCountsPartidasInTheCallersTransaction) {
    // Inserting a person must leave uniq_id.cust_id equal to the id the insert returned.
    fb::Query ins(tr, QStringLiteral("insert into customers (name) values (:N) returning cust_id"));
    ins.bind(QStringLiteral("N"), q("ИВАН ИВАНОВ")).exec();
    const int id = ins.value(0).toInt();
    EXPECT_EQ(scalar(tr, QStringLiteral("select cust_id from uniq_id")).toInt(), id);

    // The partida counter is raised by an ordinary update in the caller's transaction. From its
    // starting 0 it reads 1 here, and rolling back restores 0, unlike the generator-given keys
    // above.
    exec(tr, QStringLiteral("update uniq_id set part_id = part_id + 1"));
    EXPECT_EQ(scalar(tr, QStringLiteral("select part_id from uniq_id")).toInt(), 1);
    tr.rollback();
    // tr is restarted so the check below reads the state left after the rollback.
    tr.start();
    // A rolled-back opening gives its partida id back.
    EXPECT_EQ(scalar(tr, QStringLiteral("select part_id from uniq_id")).toInt(), 0);
}

// ---------------------------------------------------------------------------------------------
// Defaults.

struct DefaultCase {
    const char* table;
    std::vector<const char*> setup;
    const char* insert;  // leaves the columns below out
    const char* select;  // the inserted row
    // Space-separated columns, ranges allowed, that must each read as a non-null 0.
    const char* zeroColumns;
};

TEST_F(SchemaTest, ColumnsThatWritersLeaveOutStartAtZero) {
    // The vidna select filters on code = 1 because the table already holds its service row with
    // code 0. The other selects take the first row returned and rely on it being the inserted one.
    const std::vector<DefaultCase> cases = {
        {"ANSY",
         {},
         "insert into ansy (codeans, ny, onr) values (1, 2026, '00')",
         "select * from ansy",
         "D1..D12 K1..K12"},
        {"OPERM",
         {},
         "insert into operm (onr, ny, dtcodeans, ktcodeans, m4) values ('00', 2026, 1, 2, 5)",
         "select * from operm",
         "M1..M3 M5..M12"},
        {"NORDERS",
         {},
         "insert into norders (order_id, type_o) values (1, 7)",
         "select * from norders",
         "DEFKONT ISSTORNO REGTYPE ARTICLEID REGID MODIFYLEVEL CRC"},
        {"OPER",
         {},
         "insert into oper (order_id) values (1)",
         "select * from oper",
         "DEFKONT DTPARTY_ID KTPARTY_ID"},
        {"ANS",
         {},
         "insert into ans (name) values ('X')",
         "select * from ans",
         "SELLREPORTEX ACCSTATE NDEBIT NKREDIT NSALDO"},
        {"PARTY",
         {},
         "insert into party (part_id) values (1)",
         "select * from party",
         "NDEBIT NKREDIT NSALDO DEBIT KREDIT SALDO DTS KTS MODIFYLEVEL"},
        {"DOGRENT",
         {},
         "insert into dogrent (id) values (1)",
         "select * from dogrent",
         "ISBLOCKED ISEND MODIFYLEVEL HASPROVISION NUMRAZP MAIL_NUM"},
        {"DEPT",
         {"insert into dogrent (id) values (1)"},
         "insert into dept (dogrent_id) values (1)",
         "select * from dept",
         "M01..M12 Y_DUTY MODIFYLEVEL"},
        {"EL",
         {"insert into dogrent (id) values (1)"},
         "insert into el (dogrent_id) values (1)",
         "select * from el",
         "M01..M12 N01..N12"},
        {"HEAT",
         {"insert into dogrent (id) values (1)"},
         "insert into heat (dogrent_id) values (1)",
         "select * from heat",
         "M01..M12 N01..N12"},
        {"WATER",
         {"insert into dogrent (id) values (1)"},
         "insert into water (dogrent_id) values (1)",
         "select * from water",
         "M01..M12 N01..N12"},
        {"INVPRO",
         {},
         "insert into invpro (invnum) values ('1')",
         "select * from invpro",
         "NOMEND CREATEBYHAND ISLIXINV ISFREETAX VIDTAX ISPAID"},
        {"INVOICES",
         {},
         "insert into invoices (invnum) values ('1')",
         "select * from invoices",
         "OLDINV_ID NEWINV_ID SUPPID MODIFYLEVEL CRC"},
        {"TAXES",
         {},
         "insert into taxes (id) values (1)",
         "select * from taxes",
         "D1..D12 MODIFYLEVEL ISSTOPED"},
        {"MOBJ", {}, "insert into mobj (id) values (1)", "select * from mobj", "MODIFYLEVEL ISBUSY"},
        {"CUSTOMERS",
         {},
         "insert into customers (name) values ('X')",
         "select * from customers",
         "MODIFYLEVEL RVID C20 C21 C22 C23 C24"},
        {"OREG",
         {"insert into customers (cust_id) values (5)"},
         "insert into oreg (cust_id) values (5)",
         "select * from oreg",
         "MODIFYLEVEL"},
        {"VIDNA",
         {},
         "insert into vidna (code) values (1)",
         "select * from vidna where code = 1",
         "USEAUTONUM FROMNUM HASUSERRIGHTS STOPPAY"},
        {"VIDTAX", {}, "insert into vidtax (code) values (1)", "select * from vidtax", "OLIXMETHOD ISTRASH"},
        {"DEFCONT", {}, "insert into defcont (name) values ('X')", "select * from defcont", "AMOUNT"},
        {"LICREG",
         {},
         "insert into licreg (docid) values (1)",
         "select * from licreg",
         "SUMALIX NK NS NLK NLS"},
        {"LDOGRENT", {}, "insert into ldogrent (part_id) values (1)", "select * from ldogrent", "LIXVA"},
        {"LTAXLIX", {}, "insert into ltaxlix (part_id) values (1)", "select * from ltaxlix", "LIXVA"},
        {"ANSHIST",
         {},
         "insert into anshist (code, ny) values (1, 2026)",
         "select * from anshist",
         "DTS KTS D1..D12 K1..K12"},
        {"PARTB",
         {},
         "insert into partb (id) values (1)",
         "select * from partb",
         "DEBIT KREDIT SALDO NDEBIT NKREDIT NSALDO DTS KTS"},
    };
    for (const DefaultCase& c : cases) {
        SCOPED_TRACE(c.table);
        fb::Transaction own(db);
        own.start();
        for (const char* s : c.setup) exec(own, q(s));
        // The insert leaves the listed columns out, so whatever they hold comes from the table's
        // own defaults or triggers.
        exec(own, q(c.insert));
        fb::Query row(own, q(c.select));
        row.exec();
        // Stops the test if the insert left no row to read.
        ASSERT_TRUE(row.next());
        for (const QString& column : expand(q(c.zeroColumns))) {
            const fb::Value v = row.value(column);
            // Non-null is checked on its own, so a null is reported as null rather than judged by
            // its converted value.
            EXPECT_FALSE(v.isNull()) << column.toStdString();
            EXPECT_EQ(v.toDouble(), 0.0) << column.toStdString();
        }
        own.rollback();
    }
}

// Defaults other than 0 that readers depend on, compared as text after the insert: partid reads
// "-1", the trimmed currency "BGL", the due day "20". Each case runs in its own rolled-back
// transaction, which lets several cases insert the same contract, kind or single cfg row without
// clashing.
TEST_F(SchemaTest, OtherDefaultsTheReadersCountOn) {
    struct Expected {
        const char* what;
        const char* insert;
        const char* select;
        const char* value;
    };
    // Several cases share an insert and read a different column of the same fresh row.
    const Expected cases[] = {
        {"an account has no kind of partida", "insert into ans (code) values (1)", "select partid from ans",
         "-1"},
        {"a contract is in leva", "insert into dogrent (id) values (1)", "select trim(val) from dogrent",
         "BGL"},
        {"the rent covers one month", "insert into dogrent (id) values (1)", "select monthpay from dogrent",
         "1"},
        {"a kind of rent relation has no user list", "insert into vidna (code) values (1)",
         "select enabledusers from vidna where code = 1", "0"},
        {"numbers are filled with zeros", "insert into vidna (code) values (1)",
         "select blankzero from vidna where code = 1", "0"},
        {"an obligation is paid once a month", "insert into vidtax (code) values (1)",
         "select permonth from vidtax", "1"},
        {"an obligation falls due on the 20th", "insert into vidtax (code) values (1)",
         "select monthdate from vidtax", "20"},
        {"an installation is the central office", "insert into cfg (institution) values ('X')",
         "select remotelocationid from cfg", "00"},
        {"no VAT account chosen for the monthly closes", "insert into cfg (institution) values ('X')",
         "select ddsinmendanscode from cfg", "-1"},
        {"the configuration serves no licence fees", "insert into cfg (institution) values ('X')",
         "select haslic from cfg", "0"},
        {"a month row starts open", "insert into mend (ny) values (2026)", "select m7 from mend", "0"},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.what);
        fb::Transaction own(db);
        own.start();
        exec(own, q(c.insert));
        EXPECT_EQ(scalar(own, q(c.select)).toString(), q(c.value));
        own.rollback();
    }
}

// firstdate is not given by the insert, so it must be filled on the database side.
TEST_F(SchemaTest, AContractRecordsWhenItWasEntered) {
    exec(tr, QStringLiteral("insert into dogrent (id) values (1)"));
    const QDateTime entered = scalar(tr, QStringLiteral("select firstdate from dogrent")).toDateTime();
    EXPECT_TRUE(entered.isValid());
    // The day-wide window, on either side of now, checks that a current timestamp was stored, not
    // its exact value.
    EXPECT_LE(qAbs(entered.secsTo(QDateTime::currentDateTime())), 24 * 3600);
}

// Turnovers are raised in place; a column that started null would stay null.
TEST_F(SchemaTest, TurnoversRaisedInPlaceAddUp) {
    struct Raise {
        const char* insert;
        const char* update;  // adds :X
        const char* select;
    };
    // Each raise adds 2, then 3, to a column left at its default; 5 results only if it started at
    // 0. The defcont case counts down instead: amount starts at 10 and falls to 5, and the select
    // reports 10 - amount, again 5.
    const Raise cases[] = {
        {"insert into ansy (codeans, ny, onr) values (1, 2026, '00')",
         "update ansy set d5 = d5 + :X where codeans = 1 and ny = 2026 and onr = '00'",
         "select d5 from ansy"},
        {"insert into operm (onr, ny, dtcodeans, ktcodeans, m1) values ('00', 2026, 1, 2, 3)",
         "update operm set m7 = m7 + :X where ny = 2026 and dtcodeans = 1 and ktcodeans = 2 and onr = '00'",
         "select m7 from operm"},
        {"insert into taxes (id) values (1)", "update taxes set d3 = d3 + :X where id = 1",
         "select d3 from taxes"},
        {"insert into dogrent (id) values (1)", "update dogrent set mail_num = mail_num + :X where id = 1",
         "select mail_num from dogrent"},
        {"insert into ldogrent (part_id) values (1)",
         "update ldogrent set lixva = lixva + :X where part_id = 1", "select lixva from ldogrent"},
        {"insert into defcont (id, amount) values (1, 10)",
         "update defcont set amount = amount - :X where id = 1", "select 10 - amount from defcont"},
    };
    for (const Raise& c : cases) {
        SCOPED_TRACE(c.update);
        fb::Transaction own(db);
        own.start();
        exec(own, q(c.insert));
        // Two raises rather than one show that the second builds on the first one's stored result.
        exec(own, q(c.update), {{QStringLiteral("X"), 2}});
        exec(own, q(c.update), {{QStringLiteral("X"), 3}});
        EXPECT_DOUBLE_EQ(scalar(own, q(c.select)).toDouble(), 5.0);
        own.rollback();
    }
}

// ---------------------------------------------------------------------------------------------
// Delete rules.

TEST_F(SchemaTest, RemovingAContractTakesItsOwnRowsWithIt) {
    // Two contracts each get one row in every dependant table. Deleting contract 1 must empty its
    // rows and leave contract 2's single row in each table, so the removal follows the dogrent_id
    // rather than clearing the table.
    const char* dependants[] = {"DEPT", "DOGBLOCKED", "DOGNOTES", "INSRENT",   "PROVISIONS",     "EL",
                                "HEAT", "WATER",      "ANEKSI",   "DOGRENTCH", "DOGRENTRESTORED"};
    for (int id : {1, 2}) {
        // Ids 1 and 2 are bound in turn; each dependant row gets only its dogrent_id.
        exec(tr, QStringLiteral("insert into dogrent (id) values (:ID)"), {{QStringLiteral("ID"), id}});
        for (const char* table : dependants)
            exec(tr, QStringLiteral("insert into %1 (dogrent_id) values (:ID)").arg(q(table)),
                 {{QStringLiteral("ID"), id}});
    }
    exec(tr, QStringLiteral("delete from dogrent where id = :ID"), {{QStringLiteral("ID"), 1}});
    for (const char* table : dependants) {
        SCOPED_TRACE(table);
        // The table name is spliced into the text with arg because it cannot be bound; the id is
        // bound.
        const QString sql = QStringLiteral("select count(*) from %1 where dogrent_id = :ID").arg(q(table));
        EXPECT_EQ(count(tr, sql, {{QStringLiteral("ID"), 1}}), 0);
        EXPECT_EQ(count(tr, sql, {{QStringLiteral("ID"), 2}}), 1);
    }
}

TEST_F(SchemaTest, RemovingAFirmTakesItsRepresentativesWithIt) {
    // Same pattern for firms: two firms with one representative each, then one firm is deleted.
    for (int id : {1, 2}) {
        exec(tr, QStringLiteral("insert into customers (cust_id, name) values (:ID, :N)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("N"), q("ФИРМА")}});
        exec(tr, QStringLiteral("insert into oreg (cust_id, name) values (:ID, :N)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("N"), q("УПРАВИТЕЛ")}});
    }
    exec(tr, QStringLiteral("delete from customers where cust_id = :ID"), {{QStringLiteral("ID"), 1}});
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from oreg where cust_id = 1")), 0);
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from oreg where cust_id = 2")), 1);
}

// Documents, fees, kinds and employees are removed without looking at what refers to them.
TEST_F(SchemaTest, RowsThatOthersMerelyNameCanBeRemoved) {
    // These two rows carry bank, person, party and employee ids that are never inserted. The list
    // below then inserts and deletes in order, each delete removing a row that an earlier insert
    // names, such as the kind of obligation named by vidtaxdone or the object named by contract 1.
    exec(tr, QStringLiteral("insert into norders (order_id, bank_id, cust_id) values (1, 1, 1)"));
    exec(tr, QStringLiteral("insert into oper (order_id, ktparty_id, ucode, kindoper) values (1, 1, 1, 7)"));
    const char* removals[] = {
        "insert into licreg (id) values (1)",
        "delete from licreg where id = 1",
        "insert into empl (id) values (1)",
        "delete from empl where id = 1",
        "insert into penaltykind (id) values (20)",
        "delete from penaltykind where id = 20",
        "insert into vidtax (code) values (1)",
        "insert into vidtaxdone (vidtaxcode) values (1)",
        "delete from vidtax where code = 1",
        "insert into mobj (id) values (1)",
        "insert into dogrent (id, obj_id) values (1, 1)",
        "delete from mobj where id = 1",
        "insert into accesslv (code, name) values (2, 'X')",
        "insert into empl (id, accesslv) values (2, 2)",
        "delete from accesslv where code = 2",
        "delete from oper where order_id = 1",
        "delete from norders where order_id = 1",
    };
    // Statements run in sequence on tr, so each delete depends on the inserts before it. The last
    // two remove the document rows inserted at the start.
    for (const char* sql : removals) EXPECT_NO_THROW(exec(tr, q(sql))) << sql;
}

// ---------------------------------------------------------------------------------------------
// Views.

TEST_F(SchemaTest, ViewCfgRenamesTheConfigurationAndNamesItsPlaces) {
    struct Field {
        const char* cfgColumn;
        // Empty when the field appears in viewcfg under another name or not at all.
        const char* viewColumn;
        fb::Value value;
    };
    // RAION is shown only as the district name RRAINAME, and HASLIC not at all, so both carry an
    // empty view column and are checked separately below. The codes given to REGIONCODE,
    // NASMECODE, RAION and REMOTELOCATIONID match the lookup rows inserted next, which lets the
    // view find the names of those places.
    const std::vector<Field> fields = {
        {"INSTITUTION", "RINSTITUTION", q("Община Примерна")},
        {"DEPARTNAME", "RDEPARTNAME", q("Местни приходи")},
        {"REGIONCODE", "RREGIONCODE", q("16")},
        {"NASMECODE", "RNASMECODE", q("56784")},
        {"RAION", "", q("5678401")},  // named as RRAINAME
        {"ADDRESS", "RADDRESS", q("пл. Централен 1")},
        {"TEL", "RTEL", q("032 600 000")},
        {"BOSS", "RBOSS", q("Иван Петров")},
        {"DNOM", "RDNOM", q("BG000471504")},
        {"BULSTAT", "RBULSTAT", q("000471504")},
        {"MOL", "RMOL", q("Мария Георгиева")},
        {"REMOTELOCATIONID", "RREMOTELOCATIONID", q("03")},
        {"NYEAR", "RNYEAR", 2026},
        {"HASDDSBYLIX", "RHASDDSBYLIX", 2},
        {"HASTRASHAUTO", "RHASTRASHAUTO", 1},
        {"CODEANSTRASHACC", "RCODEANSTRASHACC", 44},
        {"HASTRASHDDS", "RHASTRASHDDS", 1},
        {"DDSRATE", "RDDSRATE", 20.0},
        {"TRASHAUTOPROMIL", "RTRASHAUTOPROMIL", 1.5},
        {"ISDDS", "RISDDS", 1},
        {"HASRENT", "RHASRENT", 1},
        {"HASRKO", "RHASRKO", 1},
        {"HASDEBTORS", "RHASDEBTORS", 1},
        {"OWNERSTATE", "ROWNERSTATE", 1},
        {"BANKACC", "RBANKACC", q("BG80BNBG96611020345678")},
        {"BANKCODE", "RBANKCODE", q("BNBGBGSD")},
        {"BANKNAME", "RBANKNAME", q("БНБ")},
        {"BANKBRANCH", "RBANKBRANCH", q("Пловдив")},
        {"BANKBIN", "RBANKBIN", q("7000")},
        {"PKOD", "RPKOD", q("4000")},
        {"ISDOGNUM", "RISDOGNUM", 1},
        {"ISDOGNUMREPEAT", "RISDOGNUMREPEAT", 1},
        {"ISBULONLYDIGIT", "RISBULONLYDIGIT", 1},
        {"ISMAIL_NUM", "RISMAIL_NUM", 1},
        {"ISDDSINMEND", "RISDDSINMEND", 1},
        {"DDSINMENDANSCODE", "RDDSINMENDANSCODE", 11},
        {"DDSKTMENDANSCODE", "RDDSKTMENDANSCODE", 12},
        {"INVFORMCHAR", "RINVFORMCHAR", q("F")},
        {"INVRAIONDELIMITER", "RINVRAIONDELIMITER", q("/")},
        {"ISSIMPLEINVINMEND", "RISSIMPLEINVINMEND", 1},
        {"INVPRO_HAS_M_DELIMITER", "RINVPRO_HAS_M_DELIMITER", 1},
        {"HASPROVISION", "RHASPROVISION", 1},
        {"PROV1309", "RPROV1309", 21},
        {"PROV491", "RPROV491", 22},
        {"PROV671", "RPROV671", 23},
        {"PROV672", "RPROV672", 24},
        {"ADDLIXDAY", "RADDLIXDAY", 1},
        {"HASLIC", "", 1},
    };
    // The lookup rows are an office, a region, a municipality, a mayoralty, a settlement linked to
    // those three by code, and a district.
    exec(tr, QStringLiteral("insert into rml (id, name) values (:ID, :N)"),
         {{QStringLiteral("ID"), q("03")}, {QStringLiteral("N"), q("Офис Север")}});
    exec(tr, QStringLiteral("insert into ek_obl (oldregioncode, name) values (:C, :N)"),
         {{QStringLiteral("C"), q("16")}, {QStringLiteral("N"), q("Пловдив")}});
    exec(tr, QStringLiteral("insert into ek_obst (obstina, name) values (:C, :N)"),
         {{QStringLiteral("C"), q("PDV22")}, {QStringLiteral("N"), q("Община Пловдив")}});
    exec(tr, QStringLiteral("insert into ek_kmet (kmetstvo, name) values (:C, :N)"),
         {{QStringLiteral("C"), q("PDV22-00")}, {QStringLiteral("N"), q("Кметство Пловдив")}});
    exec(tr,
         QStringLiteral("insert into ek_atte (ekatte, name, oldregioncode, obstina, kmetstvo) "
                        "values (:C, :N, :R, :O, :K)"),
         {{QStringLiteral("C"), q("56784")},
          {QStringLiteral("N"), q("Пловдив")},
          {QStringLiteral("R"), q("16")},
          {QStringLiteral("O"), q("PDV22")},
          {QStringLiteral("K"), q("PDV22-00")}});
    exec(tr, QStringLiteral("insert into ek_raion (raion, name) values (:C, :N)"),
         {{QStringLiteral("C"), q("5678401")}, {QStringLiteral("N"), q("Централен")}});

    // The insert is built from the field list, so a field added above is inserted and checked
    // without further edits. The first two fields give insert into cfg
    // (INSTITUTION,DEPARTNAME,...) values (:INSTITUTION,:DEPARTNAME,...).
    QStringList columns, params;
    Binds binds;
    for (const Field& f : fields) {
        columns.append(q(f.cfgColumn));
        // Parameter names repeat the column names, so each bind finds its placeholder.
        params.append(QStringLiteral(":") + q(f.cfgColumn));
        binds.emplace_back(q(f.cfgColumn), f.value);
    }
    exec(tr,
         QStringLiteral("insert into cfg (%1) values (%2)")
             .arg(columns.join(QLatin1Char(',')), params.join(QLatin1Char(','))),
         binds);

    fb::Query view(tr, QStringLiteral("select * from viewcfg"));
    view.exec();
    ASSERT_TRUE(view.next());
    for (const Field& f : fields) {
        // An empty view column is detected by its first character being the terminating zero.
        if (!*f.viewColumn || f.value.isNull())
            continue;
        SCOPED_TRACE(f.viewColumn);
        // Trimmed because fixed-width columns come back padded; numbers are compared through their
        // text form.
        EXPECT_EQ(view.value(q(f.viewColumn)).toString().trimmed(), f.value.toString());
    }
    // These six come from the lookup rows rather than from cfg, which proves that each join finds
    // its row.
    EXPECT_EQ(view.value(QStringLiteral("RREMOTELOCATIONNAME")).toString(), q("Офис Север"));
    EXPECT_EQ(view.value(QStringLiteral("ROBLASTNAME")).toString(), q("Пловдив"));
    EXPECT_EQ(view.value(QStringLiteral("REKATTENAME")).toString(), q("Пловдив"));
    EXPECT_EQ(view.value(QStringLiteral("ROBSTINANAME")).toString(), q("Община Пловдив"));
    EXPECT_EQ(view.value(QStringLiteral("RKMNAME")).toString(), q("Кметство Пловдив"));
    EXPECT_EQ(view.value(QStringLiteral("RRAINAME")).toString(), q("Централен"));
    // A second view row would mean a join repeats the configuration.
    EXPECT_FALSE(view.next()) << "one configuration row, one view row";
    view.close();
    // HASLIC is absent from the view, so its stored value is read from cfg itself.
    EXPECT_EQ(scalar(tr, QStringLiteral("select haslic from cfg")).toInt(), 1);
}

TEST_F(SchemaTest, PlainViewsNameWhatTheirRowsPointAt) {
    struct Row {
        const char* sql;
        Binds binds;
    };
    // The setup rows wire one example of each link the views resolve. Account 10 has kind of
    // partida 5 and a BIN. Kind of rent relation 1 and kind of obligation 1 point at accounts 10
    // and 11 and at kind 5. Contract 9 names person 3, object 8 and employee 4, and the object
    // names street 6 and kind 7. Employee 5 has level 99, for which no row is inserted.
    const std::vector<Row> setup = {
        {"insert into kindpart (id, num, name) values (5, '05', :N)", {{"N", q("Наеми")}}},
        {"insert into ans (code, onr, sins, subans, ans, name, partid, bin, binpar) "
         "values (10, '00', '4111', '05', '411105', :N, 5, '4404010000', '40')",
         {{"N", q("Вземания по наеми")}}},
        {"insert into ans (code, onr, sins, subans, ans, name) values (11, '00', '7042', '', '7042', :N)",
         {{"N", q("Приходи от наеми")}}},
        {"insert into vidna (code, name, ar, pr, ar7) values (1, :N, 10, 5, 11)",
         {{"N", q("Наем на магазини")}}},
        {"insert into vidtax (code, name, ar, pr, ar7, regtype) values (1, :N, 10, 5, 11, 1)",
         {{"N", q("Такса смет")}}},
        {"insert into customers (cust_id, name, egn) values (3, :N, '7501020018')",
         {{"N", q("ГЕОРГИ ГЕОРГИЕВ")}}},
        {"insert into empl (id, name, accesslv) values (4, :N, 1)", {{"N", q("Касиер Първи")}}},
        {"insert into empl (id, name, accesslv) values (5, :N, 99)", {{"N", q("Без длъжност")}}},
        {"insert into streets (id, streetallname) values (6, :N)", {{"N", q("ул. Главна")}}},
        {"insert into kindestate (id, name) values (7, :N)", {{"N", q("Магазин")}}},
        {"insert into mobj (id, obj_n, name, codeuli, kindestate) values (8, '17', :N, 6, 7)",
         {{"N", q("Магазин на ъгъла")}}},
        {"insert into dogrent (id, n_dog, codenaem, cust_id, obj_id, firstuser, lastuser) "
         "values (9, 'Д-1', 1, 3, 8, 4, 4)",
         {}},
        {"insert into norders (order_id, ref, ref_num, invoice_num) values (20, 'I1/26', 1, '1')", {}},
        {"insert into oper (order_id, ucode, kindoper, nvalue) values (20, 4, 7, 12.5)", {}},
        {"insert into cfg (prov491) values (10)", {}},
    };
    // The setup runs on tr and stays in place for all the view checks below.
    for (const Row& r : setup) exec(tr, q(r.sql), r.binds);

    struct Expect {
        const char* sql;  // one row
        const char* column;
        const char* value;
    };
    // viewvidna row 1 takes RAR_ANSNAME and RAR_BIN from account 10, RPR_NUM 05 from kind of
    // partida 5, and RAR7_ANS from account 11; the service row with code 0 must appear as well.
    // The level-1 name and the operation kind name come from the seeded rows. showempl must still
    // list employee 5 although its level has no row. The sins view must list exactly the two
    // syntheses of accounts 10 and 11.
    const Expect expected[] = {
        {"select * from viewvidna where rcode = 1", "RAR_ANSNAME", "Вземания по наеми"},
        {"select * from viewvidna where rcode = 1", "RAR_BIN", "4404010000"},
        {"select * from viewvidna where rcode = 1", "RPR_NUM", "05"},
        {"select * from viewvidna where rcode = 1", "RAR7_ANS", "7042"},
        {"select count(*) rn from viewvidna where rcode = 0", "RN", "1"},
        {"select * from viewvidtax where rcode = 1", "RPR_NAME", "Наеми"},
        {"select * from viewvidtax where rcode = 1", "RAR7_ANSNAME", "Приходи от наеми"},
        {"select * from viewdogrent where rid = 9", "RVIDNAME", "Наем на магазини"},
        {"select * from viewdogrent where rid = 9", "RCUSTNAME", "ГЕОРГИ ГЕОРГИЕВ"},
        {"select * from viewdogrent where rid = 9", "ROBJ_N", "17"},
        {"select * from viewdogrent where rid = 9", "RFIRSTUSERNAME", "Касиер Първи"},
        {"select * from viewdogrent where rid = 9", "RISBLOCKED", "0"},
        {"select * from showmobj where rid = 8", "RSTREETALLNAME", "ул. Главна"},
        {"select * from showmobj where rid = 8", "RKINDESTATENAME", "Магазин"},
        {"select * from viewprov", "RAR491_ANS", "411105"},
        {"select * from viewprov", "RPR491_NUM", "05"},
        {"select * from operhrono where rorder_id = 20", "RUSERNAME", "Касиер Първи"},
        {"select * from operhrono where rorder_id = 20", "RKINDOPERNAME", "Вътрешен документ"},
        {"select * from operhrono where rorder_id = 20", "RREF", "I1/26"},
        {"select * from showempl where rid = 4", "RACCESSLVNAME", "Администратор"},
        {"select count(*) rn from showempl where rid = 5", "RN", "1"},
        {"select count(*) rn from sins where sins in ('4111', '7042')", "RN", "2"},
        {"select count(*) rn from sins", "RN", "2"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(std::string(e.sql) + " / " + e.column);
        fb::Query view(tr, q(e.sql));
        view.exec();
        ASSERT_TRUE(view.next());
        // Each expectation reruns its query and reads the named column of the first row, trimmed.
        EXPECT_EQ(view.value(q(e.column)).toString().trimmed(), q(e.value));
    }
}

// The searches upper-case Cyrillic names with the Windows-1251 collation.
TEST_F(SchemaTest, NamesAreSearchedCaseInsensitivelyInCyrillic) {
    struct Search {
        const char* insert;  // :N is the name
        const char* column;
        const char* from;
    };
    // The cases run in order on tr. The oreg case uses the person inserted by the customers case,
    // and the viewdogrent case inserts no name at all, finding it through that same person 1.
    const Search cases[] = {
        {"insert into customers (cust_id, name) values (1, :N)", "NAME", "customers"},
        {"insert into oreg (cust_id, name) values (1, :N)", "NAME", "oreg"},
        {"insert into norders (order_id, custname) values (1, :N)", "CUSTNAME", "norders"},
        {"insert into invoices (id, suppname) values (1, :N)", "SUPPNAME", "invoices"},
        {"insert into dogrent (id, cust_id) values (1, 1)", "RCUSTNAME", "viewdogrent"},
        {"insert into mobj (id, name) values (1, :N)", "RNAME", "showmobj"},
    };
    for (const Search& s : cases) {
        SCOPED_TRACE(s.from);
        const QString insert = q(s.insert);
        // Only inserts with a :N placeholder get the name bound.
        exec(tr, insert,
             insert.contains(QStringLiteral(":N")) ? Binds{{QStringLiteral("N"), q("Иван Чолаков")}}
                                                   : Binds{});
        // The pattern is upper-case while the stored name is mixed case, so each count of 1
        // depends on upper() under the PXW_CYRL collation converting Cyrillic letters.
        const QString search =
            QStringLiteral("select count(*) from %1 where upper(%2 COLLATE PXW_CYRL) like :P")
                .arg(q(s.from), q(s.column));
        EXPECT_EQ(count(tr, search, {{QStringLiteral("P"), q("%ЧОЛАК%")}}), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// External databases.

struct ExternalShape {
    const char* kind;
    const char* tables;
    // Space-separated; empty for a template with no procedures.
    const char* procedures;
};

// A plain TEST, not the fixture: each template database is opened here. Every template must open
// in SQL dialect 1, as the monitoring table reports, and hold the listed tables (a non-empty
// column list) and procedures. SkipEmptyParts turns the remote template's empty procedure list
// into no checks.
TEST(ExternalTemplates, EachOpensWithItsTablesAndProcedures) {
    const ExternalShape shapes[] = {
        {"licences", "KINDDOC MANAGER OBJVID MYOBJ DOCS DUTIES PAIMENTS REPLICATETOACC", "GETMYOBJ"},
        {"penalty", "STREETS CUSTOMERS KINDSANCTION MASTERENT NP KINDSENDEDTO NPSENT NPPAID",
         "GETCUSTNP NPM NP_BY_ID"},
        {"penalty1", "STREETS CUSTOMERS KINDSANCTION MASTERENT NP KINDSENDEDTO NPSENT NPPAID",
         "GETCUSTNP NPM NP_BY_ID"},
        {"penalty21", "CUSTOMERS DUTIES NPPAID", "GETCUSTNP"},
        {"remote", "ANS ANSY PARTB VIDORDER NORDERS OPER COUNTERS", ""},
    };
    for (const ExternalShape& s : shapes) {
        SCOPED_TRACE(s.kind);
        fb::Database db;
        db.open(testsupport::connectParams(testsupport::freshExternalDatabase(q(s.kind))));
        fb::Transaction tr(db);
        tr.start();
        EXPECT_EQ(fb::Query(tr, QStringLiteral("select mon$sql_dialect from mon$database")).scalar().toInt(),
                  1);
        for (const QString& t : q(s.tables).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_FALSE(columnsOf(tr, t).isEmpty()) << t.toStdString();
        for (const QString& p : q(s.procedures).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            EXPECT_TRUE(procedureExists(tr, p)) << p.toStdString();
    }
}

// The remote accounting database has our ledger's shape.
TEST(ExternalTemplates, TheRemoteLedgerMatchesOurOwn) {
    // Both databases come from testsupport. shapeOf is compared table by table, so a column whose
    // type, length, nullability or sub-type differs between the ledger and the remote copy fails
    // with the table named in the trace.
    fb::Database mainDb, remoteDb;
    mainDb.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("main-for-remote"))));
    remoteDb.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("remote"))));
    fb::Transaction m(mainDb), r(remoteDb);
    m.start();
    r.start();
    for (const char* table : {"ANS", "ANSY", "PARTB", "VIDORDER", "NORDERS", "OPER", "COUNTERS"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(shapeOf(r, q(table)), shapeOf(m, q(table)));
    }
    // The remote copy also needs the seeded vidorder row with code 7 and the ORDER_ID counter.
    EXPECT_EQ(count(r, QStringLiteral("select count(*) from vidorder where code = 7")), 1);
    EXPECT_EQ(count(r, QStringLiteral("select count(*) from counters where name = 'ORDER_ID'")), 1);
}

// Follows one fee from entry to transfer. The fixture rows supply the document kind, object kind,
// object, manager and document that the duty row and the view refer to.
TEST(ExternalTemplates, LicencesOfferFeesUntilTheyAreMarkedTransferred) {
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("licences"))));
    fb::Transaction tr(db);
    tr.start();
    exec(tr, QStringLiteral("insert into kinddoc (id, name) values (2, :N)"),
         {{QStringLiteral("N"), q("Разрешение")}});
    exec(tr, QStringLiteral("insert into objvid (id, name) values (1, :N)"),
         {{QStringLiteral("N"), q("Магазин")}});
    exec(tr, QStringLiteral("insert into myobj (id, vid, name, area_sales) values (4, 1, :N, 35)"),
         {{QStringLiteral("N"), q("Павилион")}});
    exec(tr,
         QStringLiteral(
             "insert into manager (omanagers_id, name, oname, dnom) values (3, :N, :O, '7501020018')"),
         {{QStringLiteral("N"), q("ТРАКИЯ ЕООД")}, {QStringLiteral("O"), q("ПЕТЪР КОЛЕВ")}});
    exec(tr, QStringLiteral(
                 "insert into docs (id, kinddoc, docnum, omanagers_id, mobj_id) values (5, 2, '12', 3, 4)"));
    // The duty's id comes from the database through returning. The view must offer it with the
    // kind and manager names and the remaining sum, 100, not the sum to pay, 120.
    fb::Query duty(tr, QStringLiteral("insert into duties (docid, ny, sumatopay, sumaremaining) "
                                      "values (5, 2026, 120, 100) returning id"));
    duty.exec();
    const int dutyId = duty.value(0).toInt();

    fb::Query offered(tr, QStringLiteral("select * from replicatetoacc"));
    offered.exec();
    ASSERT_TRUE(offered.next());
    EXPECT_EQ(offered.value(QStringLiteral("RID")).toInt(), dutyId);
    EXPECT_EQ(offered.value(QStringLiteral("VKINDDOCNAME")).toString(), q("Разрешение"));
    EXPECT_EQ(offered.value(QStringLiteral("VOMANAGERNAME")).toString(), q("ТРАКИЯ ЕООД"));
    EXPECT_DOUBLE_EQ(offered.value(QStringLiteral("RSUMAREMAINING")).toDouble(), 100.0);
    offered.close();

    // Setting crc equal to modifylevel marks the duty as transferred; after it the view offers
    // nothing.
    exec(tr, QStringLiteral("update duties set crc = modifylevel where id = :ID"),
         {{QStringLiteral("ID"), dutyId}});
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from replicatetoacc")), 0);

    // A payment with a negative sum and its date bound as day.month.year text must be stored. The
    // id > 0 count shows the database gave it a positive id.
    exec(tr,
         QStringLiteral("insert into paiments (docid, ny, my, paidsuma, paiddate, paiddoc) "
                        "values (:D, :Y, :M, :S, :T, :R)"),
         {{QStringLiteral("D"), 5},
          {QStringLiteral("Y"), 2026},
          {QStringLiteral("M"), 2026},
          {QStringLiteral("S"), -12.5},
          {QStringLiteral("T"), QStringLiteral("05.02.2026")},
          {QStringLiteral("R"), QStringLiteral("F12/26")}});
    EXPECT_EQ(count(tr, QStringLiteral("select count(*) from paiments where id > 0")), 1);

    // getmyobj(4) must return object 4 with its kind's name and its sales area.
    fb::Query obj(tr, QStringLiteral("select * from getmyobj(:ID)"));
    obj.bind(QStringLiteral("ID"), 4).exec();
    ASSERT_TRUE(obj.next());
    EXPECT_EQ(obj.value(QStringLiteral("RVIDNAME")).toString(), q("Магазин"));
    EXPECT_DOUBLE_EQ(obj.value(QStringLiteral("RAREA_SALES")).toDouble(), 35.0);
}

// Decree numbers are text in model-0 databases and integers in model-1 ones; both
// record payments with PaidSuma = PaidSuma + x.
TEST(ExternalTemplates, PenaltyDatabasesFindDecreesAndTakePayments) {
    struct Model {
        const char* kind;
        // Text in one model and an integer in the other, bound to npnum as given.
        fb::Value number;
        const char* search;  // decree-number search of the model
        // Column of getcustnp that must be non-empty for this model.
        const char* sanctionColumn;
    };
    // Each model gets its own template database, filled with a street, a person living on it, a
    // sanction kind, a master entity, a decree of 50 to pay and a sending record, all linked by
    // the ids used in the searches.
    const Model models[] = {
        {"penalty", q("НП-12"),
         "select c.cust_id from customers c, np a where a.npnum = :N and (c.cust_id = a.cust_id)",
         "RKINDSANCTIONNAME"},
        {"penalty1", 12,
         "select c.cust_id from customers c, streets s, np a where a.npnum = :N and (c.cust_id = a.cust_id) "
         "and (s.id = c.streets)",
         "RMASTERENTSHORTNAME"},
    };
    for (const Model& m : models) {
        SCOPED_TRACE(m.kind);
        fb::Database db;
        db.open(testsupport::connectParams(testsupport::freshExternalDatabase(q(m.kind))));
        fb::Transaction tr(db);
        tr.start();
        exec(tr, QStringLiteral("insert into streets (id, streetallname) values (1, :N)"),
             {{QStringLiteral("N"), q("ул. Главна")}});
        exec(tr, QStringLiteral("insert into customers (cust_id, name, streets) values (7, :N, 1)"),
             {{QStringLiteral("N"), q("ИВАН ИВАНОВ")}});
        exec(tr, QStringLiteral("insert into kindsanction (id, name) values (1, :N)"),
             {{QStringLiteral("N"), q("Глоба")}});
        exec(tr, QStringLiteral("insert into masterent (id, shortname, name) values (1, :S, :N)"),
             {{QStringLiteral("S"), q("РУП")}, {QStringLiteral("N"), q("Районно управление")}});
        exec(tr,
             QStringLiteral("insert into np (id, npnum, cust_id, kindsanction_id, masterent_id, sumatopay) "
                            "values (3, :N, 7, 1, 1, 50)"),
             {{QStringLiteral("N"), m.number}});
        exec(tr, QStringLiteral("insert into kindsendedto (id, name) values (1, :N)"),
             {{QStringLiteral("N"), q("НАП")}});
        exec(tr,
             QStringLiteral("insert into npsent (id, np_id, sentdate, kindsendedto_id) values (1, 3, :D, 1)"),
             {{QStringLiteral("D"), QDate(2026, 1, 10)}});

        // The model's own search must find person 7 from the decree number. The penalty1 search
        // also joins the person's street, which is why a street row is inserted.
        EXPECT_EQ(scalar(tr, q(m.search), {{QStringLiteral("N"), m.number}}).toInt(), 7);

        // getcustnp lists person 7's decrees. The first in number and date order must be decree 3,
        // with its number, the model's sanction column and a validity name filled.
        fb::Query decrees(tr, QStringLiteral("select * from getcustnp(:ID) order by RnpNum, RnpDate"));
        decrees.bind(QStringLiteral("ID"), 7).exec();
        ASSERT_TRUE(decrees.next());
        EXPECT_EQ(decrees.value(QStringLiteral("RID")).toInt(), 3);
        // Compared as text, so the same check serves both text and integer decree numbers.
        EXPECT_EQ(decrees.value(QStringLiteral("RNPNUM")).toString(), m.number.toString());
        EXPECT_FALSE(decrees.value(q(m.sanctionColumn)).toString().isEmpty());
        EXPECT_FALSE(decrees.value(QStringLiteral("RISVALIDNAME")).toString().isEmpty());
        decrees.close();

        // npm(3) must name the kind the decree was sent to, and np_by_id(3) its master entity's
        // full name.
        EXPECT_EQ(
            scalar(tr, QStringLiteral("select rkindsendedtoname from npm(:ID)"), {{QStringLiteral("ID"), 3}})
                .toString(),
            q("НАП"));
        EXPECT_EQ(scalar(tr, QStringLiteral("select rmasterentname from np_by_id(:ID)"),
                         {{QStringLiteral("ID"), 3}})
                      .toString(),
                  q("Районно управление"));

        // Payments of 20, then 10, through the raising update must leave 30, which needs paidsuma
        // to start at 0 rather than null.
        for (double paid : {20.0, 10.0})
            exec(tr,
                 QStringLiteral(
                     "Update Np set PaidSuma=PaidSuma+:Paidsuma, Paiddoc=:PaidDoc, PaidDate=:PaidDate "
                     "where id=:pid"),
                 {{QStringLiteral("Paidsuma"), paid},
                  {QStringLiteral("PaidDoc"), QStringLiteral("0000000012")},
                  {QStringLiteral("PaidDate"), QDate(2026, 2, 1)},
                  {QStringLiteral("pid"), 3}});
        EXPECT_DOUBLE_EQ(scalar(tr, QStringLiteral("select paidsuma from np where id = 3")).toDouble(), 30.0);

        // The NpPaid record of the payment must get a positive id from the database.
        fb::Query paid(tr,
                       QStringLiteral("insert into NpPaid(NP_id,PaidSuma,Paiddoc,Paiddate,Order_id) "
                                      "values(:NP_id,:PaidSuma,:Paiddoc,:Paiddate,:Order_id) returning id"));
        paid.bind(QStringLiteral("NP_id"), 3)
            .bind(QStringLiteral("PaidSuma"), 30.0)
            .bind(QStringLiteral("Paiddoc"), QStringLiteral("0000000012"))
            .bind(QStringLiteral("Paiddate"), QDate(2026, 2, 1))
            .bind(QStringLiteral("Order_id"), 44)
            .exec();
        EXPECT_GT(paid.value(0).toInt(), 0);
    }
}

// The penalty21 template has its own person columns. The search joins addr and addr_num, so the
// leading space stored in addr_num produces a spaced address.
TEST(ExternalTemplates, KindTwentyOneKeepsPersonsAndDutiesOfItsOwnShape) {
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshExternalDatabase(QStringLiteral("penalty21"))));
    fb::Transaction tr(db);
    tr.start();
    exec(tr,
         QStringLiteral("insert into customers (cust_id, egn, name, typ, addr, addr_num, isalien) "
                        "values (4, '7501020018', :N, 1, :A, ' 12', 0)"),
         {{QStringLiteral("N"), q("ПЕТЪР ПЕТРОВ")}, {QStringLiteral("A"), q("ул. Главна")}});
    fb::Query found(
        tr, QStringLiteral("Select Cust_id,Egn,Bulstat,Name,regioncode,nasmecode,typ,addr||addr_num address,"
                           "isalien from Customers Where (EGN=:E) Order By name"));
    found.bind(QStringLiteral("E"), QStringLiteral("7501020018")).exec();
    ASSERT_TRUE(found.next());
    EXPECT_EQ(found.value(QStringLiteral("ADDRESS")).toString(), q("ул. Главна 12"));
    found.close();

    exec(tr, QStringLiteral("insert into duties (id, cust_id, npnum, sumatopay) values (9, 4, '9', 80)"));
    // The payment date is bound as day.month.year text and must read back as the same date, and
    // getcustnp must then report the 80 paid.
    exec(tr,
         QStringLiteral("Update duties set PaidSuma=PaidSuma+:Paidsuma, Paiddoc=:PaidDoc, PaidDate=:PaidDate "
                        "where id=:pid"),
         {{QStringLiteral("Paidsuma"), 80.0},
          {QStringLiteral("PaidDoc"), QStringLiteral("P5/26")},
          {QStringLiteral("PaidDate"), QStringLiteral("03.02.2026")},
          {QStringLiteral("pid"), 9}});
    EXPECT_EQ(scalar(tr, QStringLiteral("select paiddate from duties where id = 9")).toDate(),
              QDate(2026, 2, 3));
    EXPECT_DOUBLE_EQ(
        scalar(tr, QStringLiteral("select rpaidsuma from getcustnp(:ID)"), {{QStringLiteral("ID"), 4}})
            .toDouble(),
        80.0);
}

// ---------------------------------------------------------------------------------------------
// The demo data.

TEST(DemoData, LoadsAndLetsTheAdministratorLogInWithEveryMenuItem) {
    // Runs the demo scripts on a database from testsupport, then checks the administrator login:
    // level 1, every right non-zero, exactly one matching row.
    fb::Database db;
    db.open(testsupport::connectParams(testsupport::freshDatabase(QStringLiteral("demo"))));
    const QStringList scripts = dbschema::demoScripts(testsupport::dbSourceFolder());
    // An empty script list fails at once, so a missing demo folder is not taken for a successful
    // load.
    ASSERT_FALSE(scripts.isEmpty());
    for (const QString& path : scripts) {
        QFile script(path);
        ASSERT_TRUE(script.open(QIODevice::ReadOnly)) << path.toStdString();
        // Scripts run straight on the connection, each through its own ScriptRunner, in
        // demoScripts' name order.
        fb::ScriptRunner(db).run(QString::fromUtf8(script.readAll()), QFileInfo(path).fileName());
    }

    fb::Transaction tr(db);
    tr.start();
    fb::Query login(tr, QStringLiteral("Select * from Empl where ShortUName=:ps1 and Passw=:ps2"));
    login.bind(QStringLiteral("ps1"), QStringLiteral("ADMIN"))
        .bind(QStringLiteral("ps2"), QStringLiteral("admin"))
        .exec();
    ASSERT_TRUE(login.next());
    const QString access = login.value(QStringLiteral("MENUACCESS")).toString();
    EXPECT_EQ(login.value(QStringLiteral("ACCESSLV")).toInt(), 1);
    for (const char* right : {"CANDELETE", "CANMODIFY", "CANRESTORE", "CANDODTDOC"})
        EXPECT_NE(login.value(q(right)).toInt(), 0) << right;
    EXPECT_FALSE(login.next());
    login.close();

    // Menu ids are trimmed because the column is padded. Each must appear in the access text, the
    // same substring rule the accountant test uses.
    fb::Query menus(tr, QStringLiteral("select trim(menuid) from menus"));
    menus.exec();
    while (menus.next())
        EXPECT_TRUE(access.contains(menus.value(0).toString())) << menus.value(0).toString().toStdString();
    menus.close();

    // The demo must also fill the configuration, so viewcfg, empty in a bare database, yields a
    // row whose office id is the central office's, with a name found for it.
    fb::Query cfg(tr, QStringLiteral("select * from viewcfg"));
    cfg.exec();
    ASSERT_TRUE(cfg.next());
    EXPECT_EQ(cfg.value(QStringLiteral("RNYEAR")).toInt(), 2026);
    EXPECT_DOUBLE_EQ(cfg.value(QStringLiteral("RDDSRATE")).toDouble(), 20.0);
    EXPECT_EQ(cfg.value(QStringLiteral("RREMOTELOCATIONID")).toString(), QStringLiteral("00"));
    EXPECT_FALSE(cfg.value(QStringLiteral("RREMOTELOCATIONNAME")).toString().isEmpty());
}

}  // namespace
