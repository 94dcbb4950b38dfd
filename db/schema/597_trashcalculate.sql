/* The yearly recalculation of the household-waste fee held as obligations of a
   garbage-fee kind (VIDTAX.ISTRASH = 1), run after the prepayment period. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_TRASH_NO_YEAR 'Не е зададена финансовата година в конфигурацията';

SET TERM ^ ;

/* For every valid obligation of a garbage-fee kind with a yearly fee, not yet
   recalculated in the financial year (CFG.NYEAR): the discounted fee
   D = YEARSUMA less the kind's TRASHDISCOUNTPERC percent, to the cent. When the
   credits on the obligation's receivable partida dated 1 February to 31 March
   of the year reach D, the whole year is due in March as D; otherwise the fee
   is due in four instalments of a quarter (the cents left over in the last) in
   March, June, September and November. January and February are closed by then
   and are left. The stamp TRASHCALCULATEDATE (a day of the financial year) makes
   a second run in the same year change nothing. Works in the caller's
   transaction and takes no input (the day of the run may come with the
   transaction, see below). */
CREATE PROCEDURE TRASHCALCULATE
AS
DECLARE VARIABLE NYEAR INTEGER;
DECLARE VARIABLE DFROM DATE;
DECLARE VARIABLE DTO DATE;
DECLARE VARIABLE STAMP DATE;
DECLARE VARIABLE TID INTEGER;
DECLARE VARIABLE YS DOUBLE PRECISION;
DECLARE VARIABLE DISC DOUBLE PRECISION;
DECLARE VARIABLE PARTIDR INTEGER;
DECLARE VARIABLE CODEANSR INTEGER;
DECLARE VARIABLE DUE DOUBLE PRECISION;
DECLARE VARIABLE PAID DOUBLE PRECISION;
DECLARE VARIABLE Q DOUBLE PRECISION;
DECLARE VARIABLE QLAST DOUBLE PRECISION;
BEGIN
    SELECT FIRST 1 NYEAR FROM CFG INTO :NYEAR;
    IF (NYEAR IS NULL OR NYEAR < 1900) THEN
        EXCEPTION E_TRASH_NO_YEAR;
    DFROM = CAST(NYEAR || '-02-01' AS DATE);
    DTO = CAST(NYEAR || '-03-31' AS DATE);
    /* The day of the run (the caller's, when its transaction names one in
       ZV_TODAY), kept inside the financial year: a year's books still open in
       the next calendar year are stamped with their own last day. */
    STAMP = CAST(COALESCE(RDB$GET_CONTEXT('USER_TRANSACTION', 'ZV_TODAY'), 'TODAY') AS DATE);
    IF (EXTRACT(YEAR FROM STAMP) <> NYEAR) THEN
        STAMP = CAST(NYEAR || '-12-31' AS DATE);

    FOR SELECT T.ID, T.YEARSUMA, COALESCE(V.TRASHDISCOUNTPERC, 0), T.PARTIDR, T.CODEANSR
          FROM TAXES T
          JOIN VIDTAX V ON V.CODE = T.VIDTAX
         WHERE V.ISTRASH = 1 AND T.ISVALID = 1 AND T.YEARSUMA > 0
           AND (T.TRASHCALCULATEDATE IS NULL OR EXTRACT(YEAR FROM T.TRASHCALCULATEDATE) <> :NYEAR)
          INTO :TID, :YS, :DISC, :PARTIDR, :CODEANSR
    DO
    BEGIN
        /* To the cent, a half cent up: the fee and the discount are decimal
           amounts (82.22 / 4 = 20.555 gives 20.56), and the small addend keeps
           their product or quotient, computed a hair below the half, from
           rounding down. */
        DUE = ROUND(YS * (1 - DISC / 100) + 0.0000001, 2);
        PAID = 0;
        /* By the partida's index alone: the account's index holds every line of
           the account, and choosing it would read them all for each obligation. */
        SELECT COALESCE(SUM(O.NVALUE), 0) FROM OPER O
         WHERE O.KTPARTY_ID = :PARTIDR AND O.KTCODEANS + 0 = :CODEANSR
           AND O.DATE_R >= :DFROM AND O.DATE_R < :DTO + 1
          INTO :PAID;
        IF (PAID >= DUE - 0.005) THEN
            UPDATE TAXES SET D3 = :DUE, D4 = 0, D5 = 0, D6 = 0, D7 = 0, D8 = 0, D9 = 0, D10 = 0,
                             D11 = 0, D12 = 0, TRASHCALCULATEDATE = :STAMP,
                             MODIFYLEVEL = MODIFYLEVEL + 1
             WHERE ID = :TID;
        ELSE
        BEGIN
            Q = ROUND(YS / 4 + 0.0000001, 2);
            QLAST = ROUND(YS - 3 * Q + 0.0000001, 2);
            UPDATE TAXES SET D3 = :Q, D4 = 0, D5 = 0, D6 = :Q, D7 = 0, D8 = 0, D9 = :Q, D10 = 0,
                             D11 = :QLAST, D12 = 0, TRASHCALCULATEDATE = :STAMP,
                             MODIFYLEVEL = MODIFYLEVEL + 1
             WHERE ID = :TID;
        END
    END
END^

SET TERM ; ^
