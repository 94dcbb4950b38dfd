/* The figures of the general ledger and the turnover sheets. Every report selects the
   operations by their day of posting (OPER.DATE_D), like the chronological list and the
   account journal, so that all ledger reports agree. The balance at the first day of a
   period is the account's opening balance of the year (ANS.DTS - ANS.KTS) plus the
   operations of that year before the day; the turnovers are read from OPER alone, since
   many families of documents write no OPERM row. Balances are split into a debit and a
   credit side after rounding to the cent, so a residue of a double sum is no balance.
   The end day counts whole: an operation stored with a time of day is not dropped. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* One row per account with an opening balance or operations in the year up to D2:
   RBEFORE the debit balance (credit negative) at the start of D1, RND and RNK the
   turnovers of D1..D2. The operations are read in one pass and summed by account; the
   account is then found by its key, so no account makes the operations be read again. */
CREATE PROCEDURE ACCOUNTTURNOVERS (D1 DATE, D2 DATE)
RETURNS (RCODE INTEGER, RSINS CHAR(4), RANS CHAR(16), RNAME VARCHAR(70),
         RBEFORE DOUBLE PRECISION, RND DOUBLE PRECISION, RNK DOUBLE PRECISION)
AS
DECLARE VARIABLE Y0 DATE;
DECLARE VARIABLE B DOUBLE PRECISION;
DECLARE VARIABLE OPENING DOUBLE PRECISION;
BEGIN
    Y0 = D1 - EXTRACT(YEARDAY FROM D1);
    FOR SELECT X.C, SUM(X.B), SUM(X.D), SUM(X.K)
          FROM (SELECT O.DTCODEANS C,
                       IIF(O.DATE_D < :D1, O.NVALUE, CAST(0 AS DOUBLE PRECISION)) B,
                       IIF(O.DATE_D < :D1, CAST(0 AS DOUBLE PRECISION), O.NVALUE) D,
                       CAST(0 AS DOUBLE PRECISION) K
                  FROM OPER O
                 WHERE O.DATE_D >= :Y0 AND O.DATE_D < :D2 + 1
                UNION ALL
                SELECT O.KTCODEANS,
                       IIF(O.DATE_D < :D1, -O.NVALUE, CAST(0 AS DOUBLE PRECISION)),
                       CAST(0 AS DOUBLE PRECISION),
                       IIF(O.DATE_D < :D1, CAST(0 AS DOUBLE PRECISION), O.NVALUE)
                  FROM OPER O
                 WHERE O.DATE_D >= :Y0 AND O.DATE_D < :D2 + 1) X
         GROUP BY X.C
          INTO :RCODE, :B, :RND, :RNK
    DO BEGIN
        OPENING = NULL;
        SELECT SINS, ANS, NAME, DTS - KTS FROM ANS WHERE CODE = :RCODE
          INTO :RSINS, :RANS, :RNAME, :OPENING;
        IF (OPENING IS NOT NULL) THEN BEGIN
            RBEFORE = OPENING + B;
            SUSPEND;
        END
    END
    /* The accounts with an opening balance and no operation in the year up to D2. */
    RND = 0;
    RNK = 0;
    FOR SELECT A.CODE, A.SINS, A.ANS, A.NAME, A.DTS - A.KTS
          FROM ANS A
         WHERE (A.DTS <> 0 OR A.KTS <> 0)
           AND NOT EXISTS (SELECT 1 FROM OPER O WHERE O.DTCODEANS = A.CODE
                              AND O.DATE_D >= :Y0 AND O.DATE_D < :D2 + 1)
           AND NOT EXISTS (SELECT 1 FROM OPER O WHERE O.KTCODEANS = A.CODE
                              AND O.DATE_D >= :Y0 AND O.DATE_D < :D2 + 1)
          INTO :RCODE, :RSINS, :RANS, :RNAME, :RBEFORE
    DO
        SUSPEND;
END^

/* The accounts of the general ledger: the turnovers of the period and the balance at
   its end, one row per account that has any of them, in the order of the accounts. */
CREATE PROCEDURE MASTERBOOK (D1 DATE, D2 DATE)
RETURNS (RCODE INTEGER, RSINS CHAR(4), RANS CHAR(16), RNAME VARCHAR(70),
         RND DOUBLE PRECISION, RNK DOUBLE PRECISION,
         RSDD DOUBLE PRECISION, RSDK DOUBLE PRECISION)
AS
DECLARE VARIABLE BEFORE DOUBLE PRECISION;
DECLARE VARIABLE S DOUBLE PRECISION;
BEGIN
    FOR SELECT RCODE, RSINS, RANS, RNAME, RBEFORE, RND, RNK
          FROM ACCOUNTTURNOVERS(:D1, :D2)
         ORDER BY RANS, RCODE
          INTO :RCODE, :RSINS, :RANS, :RNAME, :BEFORE, :RND, :RNK
    DO BEGIN
        S = ROUND(BEFORE + RND - RNK, 2);
        RSDD = IIF(S > 0, S, 0);
        RSDK = IIF(S < 0, -S, 0);
        IF (ROUND(RND, 2) <> 0 OR ROUND(RNK, 2) <> 0 OR S <> 0) THEN
            SUSPEND;
    END
END^

/* The corresponding accounts of account N in the period, typed by the counterpart's side:
   "DT" rows where N was credited (RND the sum against the debited account, which the
   ledger prints under N's credit turnover), then "KT" rows where N was debited (RNK the
   sum against the credited account, under N's debit turnover). The account's key picks
   the operations; the dates only filter them (DATE_D + 0), or a period of a whole year
   would read every operation of it for each account. */
CREATE PROCEDURE DETAILBOOK (D1 DATE, D2 DATE, N INTEGER)
RETURNS (RCODE INTEGER, RANS CHAR(16), RTYPE CHAR(2), RND DOUBLE PRECISION, RNK DOUBLE PRECISION)
AS
BEGIN
    RTYPE = 'DT';
    RNK = 0;
    FOR SELECT O.DTCODEANS, MAX(O.DTANS), SUM(O.NVALUE)
          FROM OPER O
         WHERE O.KTCODEANS = :N AND O.DATE_D + 0 >= :D1 AND O.DATE_D + 0 < :D2 + 1
         GROUP BY O.DTCODEANS
         ORDER BY 2
          INTO :RCODE, :RANS, :RND
    DO
        SUSPEND;
    RTYPE = 'KT';
    RND = 0;
    FOR SELECT O.KTCODEANS, MAX(O.KTANS), SUM(O.NVALUE)
          FROM OPER O
         WHERE O.DTCODEANS = :N AND O.DATE_D + 0 >= :D1 AND O.DATE_D + 0 < :D2 + 1
         GROUP BY O.KTCODEANS
         ORDER BY 2
          INTO :RCODE, :RANS, :RNK
    DO
        SUSPEND;
END^

/* The analytic turnover sheet: one row per account with turnovers in the period or a
   balance at its end. */
CREATE PROCEDURE ANALITICA (D1 DATE, D2 DATE)
RETURNS (RSINS CHAR(4), RANS CHAR(16), RNAMEANS VARCHAR(70),
         RNDEBIT DOUBLE PRECISION, RNKREDIT DOUBLE PRECISION,
         RSDEBIT DOUBLE PRECISION, RSKREDIT DOUBLE PRECISION)
AS
DECLARE VARIABLE RCODE INTEGER;
BEGIN
    FOR SELECT RCODE, RSINS, RANS, RNAME, RND, RNK, RSDD, RSDK
          FROM MASTERBOOK(:D1, :D2)
          INTO :RCODE, :RSINS, :RANS, :RNAMEANS, :RNDEBIT, :RNKREDIT, :RSDEBIT, :RSKREDIT
    DO
        SUSPEND;
END^

/* The synthetic turnover sheet: the accounts summed by synthetic account, whose balance
   is the net of its accounts' balances. The name is that of the synthetic-level account
   (no sub-account), else of its first account. */
CREATE PROCEDURE SINTETICA (D1 DATE, D2 DATE)
RETURNS (RSINS CHAR(4), RNAMESINS VARCHAR(70),
         RNDEBIT DOUBLE PRECISION, RNKREDIT DOUBLE PRECISION,
         RSDEBIT DOUBLE PRECISION, RSKREDIT DOUBLE PRECISION)
AS
DECLARE VARIABLE BEFORE DOUBLE PRECISION;
DECLARE VARIABLE S DOUBLE PRECISION;
BEGIN
    FOR SELECT RSINS, SUM(RBEFORE), SUM(RND), SUM(RNK)
          FROM ACCOUNTTURNOVERS(:D1, :D2)
         GROUP BY RSINS
         ORDER BY RSINS
          INTO :RSINS, :BEFORE, :RNDEBIT, :RNKREDIT
    DO BEGIN
        S = ROUND(BEFORE + RNDEBIT - RNKREDIT, 2);
        RSDEBIT = IIF(S > 0, S, 0);
        RSKREDIT = IIF(S < 0, -S, 0);
        IF (ROUND(RNDEBIT, 2) <> 0 OR ROUND(RNKREDIT, 2) <> 0 OR S <> 0) THEN BEGIN
            RNAMESINS = NULL;
            SELECT FIRST 1 NAME FROM ANS
             WHERE SINS = :RSINS
             ORDER BY IIF(COALESCE(TRIM(SUBANS), '') = '', 0, 1), ANS, CODE
              INTO :RNAMESINS;
            SUSPEND;
        END
    END
END^

SET TERM ; ^
