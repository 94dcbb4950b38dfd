/*
 * Builds and recalculates the data of the household-waste fee tests. Write commits the config and
 * two kinds, then has one server-side block make N persons, each with a partida, an obligation and
 * payments; ReadDues turns the dues of months 3 to 12 into one text per obligation ID so two
 * readings compare directly. RecalculatePlainly and RecalculateInBlock apply the same rule: the
 * discounted yearly sum due whole in March when February–March payments cover it, otherwise
 * quarters due in months 3, 6, 9 and 11. Each recalculated row gets TRASHCALCULATEDATE and
 * MODIFYLEVEL + 1, and rows already dated are skipped, so a second run changes nothing.
 */
#include "obligations/tests/trashdata.h"

#include <QStringList>

#include "foundation/base/toolbox.h"
#include "platform/fb/database.h"
#include "platform/fb/query.h"
#include "platform/fb/script.h"
#include "platform/fb/transaction.h"

namespace trashdata {

namespace {
// The account all data is kept on; the block in Write repeats it as the literal 9001, so both must
// change together.
constexpr int kAccount = 9001;
}

// Config and the two kinds are written and committed in one transaction; the obligations are then
// made by a block run through the script runner.
void Write(fb::Database& db, int obligations) {
    fb::Transaction tr(db, fb::Isolation::ReadCommitted);
    fb::TransactionGuard guard(tr);
    // update or insert keeps CFG to its one row with ID 1 and sets the year to 2026, the year
    // every date below uses.
    fb::Query(tr,
              QStringLiteral("update or insert into CFG (ID, INSTITUTION, NYEAR) values (1, 'Община', 2026) "
                             "matching (ID)"))
        .exec();
    fb::Query(tr, QStringLiteral("insert into VIDTAX (CODE, NAME, AR, PR, AR7, REGTYPE, ISTRASH, "
                                 "TRASHDISCOUNTPERC) values (1, 'Такса битови отпадъци', :a, 1, 0, 1, 1, 5)"))
        .bind(QStringLiteral("a"), kAccount)
        .exec();
    fb::Query(tr, QStringLiteral("insert into VIDTAX (CODE, NAME, AR, PR, AR7, REGTYPE, ISTRASH, "
                                 "TRASHDISCOUNTPERC) values (2, 'Вода', :a, 1, 0, 1, 0, 5)"))
        .bind(QStringLiteral("a"), kAccount)
        .exec();
    // Yearly fees of 60.00 to 108.99 with cents, so that quarters leave a remainder; the payments
    // of January, June and October fall outside the prepayment period.
    guard.commit();
    // The number of rows goes to the block through a variable of the attachment.
    {
        // The USER_SESSION context lasts as long as the attachment, so a value set here in its own
        // committed transaction is still there when the block reads it with rdb$get_context.
        fb::Transaction ctx(db, fb::Isolation::ReadCommitted);
        fb::TransactionGuard g(ctx);
        fb::Query q(
            ctx, QStringLiteral("select rdb$set_context('USER_SESSION', 'TRASH_N', :n) from rdb$database"));
        q.bind(QStringLiteral("n"), obligations);
        q.scalar();
        g.commit();
    }
    // The rows are made by the server in one block: a statement per row would take longer than
    // what is measured.
    fb::ScriptRunner(db).run(QStringLiteral(
        "set term ^ ;\n"
        "execute block as\n"
        "declare variable N integer;\n"
        "declare variable A integer = 9001;\n"
        "declare variable I integer = 1;\n"
        "declare variable YS double precision;\n"
        "declare variable DISC double precision;\n"
        "begin\n"
        "  N = cast(rdb$get_context('USER_SESSION', 'TRASH_N') as integer);\n"
        "  while (I <= N) do begin\n"
        "    YS = 60 + mod(I, 49) + mod(I, 100) / 100.0;\n"
        "    DISC = round(YS * 0.95 + 0.0000001, 2);\n"
        "    insert into PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)\n"
        "      values (:I, :A, '00', '01', 1, lpad(:I, 6, '0'), 1, '01', 'Лице ' || :I, :I);\n"
        "    insert into TAXES (ID, DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISVALID, CODEANSR,\n"
        "        PARTIDR, YEARSUMA, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12)\n"
        "      values (:I, iif(mod(:I, 2) = 0, :I, 0), :I, iif(mod(:I, 10) = 0, 2, 1),\n"
        "        iif(mod(:I, 2) = 0, 1, 4), '00', 1, :A, :I, :YS,\n"
        "        5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5);\n"
        "    insert into OPER (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE)\n"
        "      values (gen_id(GEN_OPER_ID, 1), 2026, 1, :A, :I, '2026-01-20', 5);\n"
        "    if (mod(:I, 3) = 0) then\n"
        "      insert into OPER (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE)\n"
        "        values (gen_id(GEN_OPER_ID, 1), 2026, 2, :A, :I, '2026-02-14', :DISC);\n"
        "    else if (mod(:I, 3) = 1) then\n"
        "      insert into OPER (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE)\n"
        "        values (gen_id(GEN_OPER_ID, 1), 2026, 3, :A, :I, '2026-03-31', :DISC - 1);\n"
        "    insert into OPER (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE)\n"
        "      values (gen_id(GEN_OPER_ID, 1), 2026, 6, :A, :I, '2026-06-10', 20);\n"
        "    insert into OPER (ID, NY, NM, KTCODEANS, KTPARTY_ID, DATE_R, NVALUE)\n"
        "      values (gen_id(GEN_OPER_ID, 1), 2026, 10, :A, :I, '2026-10-10', 20);\n"
        "    I = I + 1;\n"
        "  end\n"
        "end^\n"
        "set term ; ^\n"));
}

// Query columns 1 to 10 are D3 to D12, hence value(m - 2); D1 and D2 are not read. The short row
// for I = 1 reads "15.25|0.00|0.00|15.25|0.00|0.00|15.25|0.00|15.26|0.00".
Dues ReadDues(fb::Transaction& tr) {
    fb::Query q(
        tr, QStringLiteral("select ID, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12 from TAXES order by ID"));
    q.exec();
    Dues out;
    while (q.next()) {
        QStringList d;
        for (int m = 3; m <= 12; ++m) d << QString::number(q.value(m - 2).toDouble(), 'f', 2);
        out[q.value(0).toInt()] = d.join(QLatin1Char('|'));
    }
    return out;
}

// Applies the rule in C++ within the caller's transaction and returns how many obligations it
// changed. Payments are summed per partida on kAccount alone, which agrees with the block's
// per-obligation account match because all data uses that one account.
int RecalculatePlainly(fb::Transaction& tr) {
    std::map<int, double> paid;
    fb::Query credits(tr, QStringLiteral("select O.KTPARTY_ID, sum(O.NVALUE) from OPER O where O.DATE_R >= "
                                         "'2026-02-01' and O.DATE_R < '2026-04-01' and O.KTCODEANS = :a "
                                         "group by O.KTPARTY_ID"));
    credits.bind(QStringLiteral("a"), kAccount).exec();
    while (credits.next()) paid[credits.value(0).toInt()] = credits.value(1).toDouble();
    struct Row {
        int id;
        double yearSuma, discount;
        int partid;
    };
    std::vector<Row> rows;
    fb::Query list(tr,
                   QStringLiteral("select T.ID, T.YEARSUMA, V.TRASHDISCOUNTPERC, T.PARTIDR from TAXES T join "
                                  "VIDTAX V on V.CODE = T.VIDTAX where V.ISTRASH = 1 and T.ISVALID = 1 and "
                                  "T.YEARSUMA > 0 and T.TRASHCALCULATEDATE is null"));
    list.exec();
    while (list.next())
        rows.push_back({list.value(0).toInt(), list.value(1).toDouble(), list.value(2).toDouble(),
                        list.value(3).toInt()});
    fb::Query up(
        tr, QStringLiteral("update TAXES set D3 = :d3, D4 = 0, D5 = 0, D6 = :d6, D7 = 0, D8 = 0, D9 = :d9, "
                           "D10 = 0, D11 = :d11, D12 = 0, TRASHCALCULATEDATE = '2026-03-31', "
                           "MODIFYLEVEL = MODIFYLEVEL + 1 where ID = :id"));
    // A half cent of the decimal amount goes up, as the procedure rounds.
    const auto cents = [](double x) { return Round2(x + 0.0000001); };
    for (const Row& r : rows) {
        const double due = cents(r.yearSuma * (1 - r.discount / 100));
        // A partida with no payment between 1 February and 31 March is absent from paid and goes
        // to instalments.
        const auto p = paid.find(r.partid);
        // The half-cent margin absorbs double rounding: for a due of 57.96, a payment of 57.96
        // covers it, while 56.96 does not.
        if (p != paid.end() && p->second >= due - 0.005) {
            up.bind(QStringLiteral("d3"), due)
                .bind(QStringLiteral("d6"), 0.0)
                .bind(QStringLiteral("d9"), 0.0);
            up.bind(QStringLiteral("d11"), 0.0);
        } else {
            // For 61.01, a quarter is 15.2525, rounded to 15.25 for March, June and September, and
            // November takes 61.01 − 45.75 = 15.26, so the four add up to the year.
            const double q = cents(r.yearSuma / 4);
            up.bind(QStringLiteral("d3"), q).bind(QStringLiteral("d6"), q).bind(QStringLiteral("d9"), q);
            up.bind(QStringLiteral("d11"), cents(r.yearSuma - 3 * q));
        }
        // Every value of up is bound again for each row, so nothing carries over from the row
        // before.
        up.bind(QStringLiteral("id"), r.id).exec();
    }
    return static_cast<int>(rows.size());
}

// Applies the same rule as RecalculatePlainly in one server-side block; payments are summed per
// obligation on its own partida and account within the same two months, and a missing discount
// counts as 0.
void RecalculateInBlock(fb::Database& db) {
    fb::ScriptRunner(db).run(QStringLiteral(
        "set term ^ ;\n"
        "execute block as\n"
        "declare variable TID integer;\n"
        "declare variable YS double precision;\n"
        "declare variable DISC double precision;\n"
        "declare variable PAID double precision;\n"
        "declare variable DUE double precision;\n"
        "declare variable Q double precision;\n"
        "begin\n"
        "  for select T.ID, T.YEARSUMA, coalesce(V.TRASHDISCOUNTPERC, 0),\n"
        "      (select coalesce(sum(O.NVALUE), 0) from OPER O where O.KTPARTY_ID = T.PARTIDR\n"
        "        and O.KTCODEANS + 0 = T.CODEANSR and O.DATE_R >= '2026-02-01' and O.DATE_R < '2026-04-01')\n"
        "    from TAXES T join VIDTAX V on V.CODE = T.VIDTAX\n"
        "    where V.ISTRASH = 1 and T.ISVALID = 1 and T.YEARSUMA > 0 and T.TRASHCALCULATEDATE is null\n"
        "    into :TID, :YS, :DISC, :PAID do\n"
        "  begin\n"
        "    DUE = round(YS * (1 - DISC / 100) + 0.0000001, 2);\n"
        "    if (PAID >= DUE - 0.005) then\n"
        "      update TAXES set D3 = :DUE, D4 = 0, D5 = 0, D6 = 0, D7 = 0, D8 = 0, D9 = 0, D10 = 0,\n"
        "        D11 = 0, D12 = 0, TRASHCALCULATEDATE = '2026-03-31', MODIFYLEVEL = MODIFYLEVEL + 1\n"
        "        where ID = :TID;\n"
        "    else begin\n"
        "      Q = round(YS / 4 + 0.0000001, 2);\n"
        "      update TAXES set D3 = :Q, D4 = 0, D5 = 0, D6 = :Q, D7 = 0, D8 = 0, D9 = :Q, D10 = 0,\n"
        "        D11 = round(:YS - 3 * :Q + 0.0000001, 2), D12 = 0, TRASHCALCULATEDATE = '2026-03-31',\n"
        "        MODIFYLEVEL = MODIFYLEVEL + 1 where ID = :TID;\n"
        "    end\n"
        "  end\n"
        "end^\n"
        "set term ; ^\n"));
}

}  // namespace trashdata
