/* The month end and the year end: the closed months of a year, the accounts' history of
   a year, the opening of a new financial year and the clearing of the marks of the old
   one's closes. The programs commit each of them whole in one transaction. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_YEAR_NOT_LATER 'Новата финансова година трябва да е след текущата! Годината вече е приключена';

SET TERM ^ ;

/* The closed months of the financial year: the row of a year exists as soon as the
   configuration names the year, however it was set (the administration program's save,
   the year end, a script). */
CREATE TRIGGER CFG_MEND_ROW FOR CFG ACTIVE AFTER INSERT OR UPDATE POSITION 0
AS
BEGIN
    IF (NEW.NYEAR IS NOT NULL AND (INSERTING OR NEW.NYEAR IS DISTINCT FROM OLD.NYEAR)) THEN
    BEGIN
        IF (NOT EXISTS (SELECT 1 FROM MEND WHERE NY = NEW.NYEAR)) THEN
            INSERT INTO MEND (NY) VALUES (NEW.NYEAR);
        WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
        BEGIN
        END
    END
END^

/* Makes the history row of every account that has none in year VY: the account's texts
   and, for the financial year, its opening balances. The month end then writes the
   month's turnovers into them. */
CREATE PROCEDURE PROC_ENDMONTH (VY INTEGER)
AS
DECLARE VARIABLE CURYEAR INTEGER;
BEGIN
    SELECT FIRST 1 NYEAR FROM CFG INTO :CURYEAR;
    INSERT INTO ANSHIST (CODE, NY, ANS, NAME, HAR, DTS, KTS)
        SELECT A.CODE, :VY, A.ANS, A.NAME, A.HAR,
               IIF(:VY = :CURYEAR, A.DTS, 0), IIF(:VY = :CURYEAR, A.KTS, 0)
          FROM ANS A
         WHERE NOT EXISTS (SELECT 1 FROM ANSHIST H WHERE H.CODE = A.CODE AND H.NY = :VY);
END^

/* Opens the financial year NNEWYEAR with DFWD its first working day. Refused unless
   NNEWYEAR is later than the configured year: the configuration row is taken first, so
   a second run or a second desk meets the year already moved (or waits for the first
   one and then does). Each partida's balance (PARTY, PARTB) becomes its opening
   balance on its side; an account's opening balances are the sums of its partidas'
   openings on each side, with the rest of the account's balance added on its side, so
   that both sides of an account kept by partidas stay visible. The turnovers of the
   year start from the openings (NDEBIT = DTS, NKREDIT = KTS), as the posting procedures
   keep them. The new year's MEND row comes with the configuration's year (CFG_MEND_ROW),
   its history rows are made here with the openings, and the last closed day moves to
   the day before DFWD when it is earlier. The day's columns belong to the day end. */
CREATE PROCEDURE PROC_ENDFINYEAR (NNEWYEAR INTEGER, DFWD DATE)
AS
DECLARE VARIABLE NCODE INTEGER;
DECLARE VARIABLE BAL DOUBLE PRECISION;
DECLARE VARIABLE PD DOUBLE PRECISION;
DECLARE VARIABLE PK DOUBLE PRECISION;
DECLARE VARIABLE DT DOUBLE PRECISION;
DECLARE VARIABLE KT DOUBLE PRECISION;
BEGIN
    UPDATE CFG SET NYEAR = :NNEWYEAR WHERE ID = 1 AND NYEAR < :NNEWYEAR;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_YEAR_NOT_LATER;

    UPDATE PARTY SET
        DTS = IIF(ROUND(NKREDIT - NDEBIT, 2) < 0, -ROUND(NKREDIT - NDEBIT, 2), 0),
        KTS = IIF(ROUND(NKREDIT - NDEBIT, 2) > 0, ROUND(NKREDIT - NDEBIT, 2), 0),
        NDEBIT = IIF(ROUND(NKREDIT - NDEBIT, 2) < 0, -ROUND(NKREDIT - NDEBIT, 2), 0),
        NKREDIT = IIF(ROUND(NKREDIT - NDEBIT, 2) > 0, ROUND(NKREDIT - NDEBIT, 2), 0),
        NSALDO = ROUND(NKREDIT - NDEBIT, 2);
    UPDATE PARTB SET
        DTS = IIF(ROUND(NKREDIT - NDEBIT, 2) < 0, -ROUND(NKREDIT - NDEBIT, 2), 0),
        KTS = IIF(ROUND(NKREDIT - NDEBIT, 2) > 0, ROUND(NKREDIT - NDEBIT, 2), 0),
        NDEBIT = IIF(ROUND(NKREDIT - NDEBIT, 2) < 0, -ROUND(NKREDIT - NDEBIT, 2), 0),
        NKREDIT = IIF(ROUND(NKREDIT - NDEBIT, 2) > 0, ROUND(NKREDIT - NDEBIT, 2), 0),
        NSALDO = ROUND(NKREDIT - NDEBIT, 2);

    FOR SELECT A.CODE, ROUND(A.NKREDIT - A.NDEBIT, 2), COALESCE(P.PD, 0), COALESCE(P.PK, 0)
          FROM ANS A
          LEFT JOIN (SELECT CODEANS, SUM(DTS) PD, SUM(KTS) PK FROM PARTY GROUP BY CODEANS) P
            ON P.CODEANS = A.CODE
          INTO :NCODE, :BAL, :PD, :PK
    DO
    BEGIN
        IF (BAL - (PK - PD) >= 0) THEN
        BEGIN
            DT = ROUND(PD, 2);
            KT = ROUND(PK + BAL - (PK - PD), 2);
        END
        ELSE
        BEGIN
            DT = ROUND(PD - (BAL - (PK - PD)), 2);
            KT = ROUND(PK, 2);
        END
        UPDATE ANS SET DTS = :DT, KTS = :KT, NDEBIT = :DT, NKREDIT = :KT, NSALDO = :KT - :DT
         WHERE CODE = :NCODE;
    END

    INSERT INTO ANSHIST (CODE, NY, ANS, NAME, HAR, DTS, KTS)
        SELECT A.CODE, :NNEWYEAR, A.ANS, A.NAME, A.HAR, A.DTS, A.KTS
          FROM ANS A
         WHERE NOT EXISTS (SELECT 1 FROM ANSHIST H WHERE H.CODE = A.CODE AND H.NY = :NNEWYEAR);

    UPDATE DAYWORKING SET LWD = :DFWD - 1 WHERE LWD < :DFWD - 1;
END^

/* Clears the marks of the old year's closes, once the configuration names the new year:
   the month and invoice dates of every kind of rent relation, and the closed months of
   the kinds of obligations dated before the new year (or not dated at all); a month
   already closed in the new year keeps its mark. */
CREATE PROCEDURE ENDYEARVIDNA
AS
DECLARE VARIABLE NEWFIRST DATE;
BEGIN
    SELECT FIRST 1 CAST(NYEAR || '-01-01' AS DATE) FROM CFG INTO :NEWFIRST;
    UPDATE VIDNA SET M1 = NULL, M2 = NULL, M3 = NULL, M4 = NULL, M5 = NULL, M6 = NULL,
                     M7 = NULL, M8 = NULL, M9 = NULL, M10 = NULL, M11 = NULL, M12 = NULL,
                     I1 = NULL, I2 = NULL, I3 = NULL, I4 = NULL, I5 = NULL, I6 = NULL,
                     I7 = NULL, I8 = NULL, I9 = NULL, I10 = NULL, I11 = NULL, I12 = NULL;
    UPDATE VIDTAXDONE SET M1 = 0, D1 = NULL, U1 = NULL
     WHERE (COALESCE(M1, 0) <> 0 OR D1 IS NOT NULL) AND (D1 IS NULL OR D1 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M2 = 0, D2 = NULL, U2 = NULL
     WHERE (COALESCE(M2, 0) <> 0 OR D2 IS NOT NULL) AND (D2 IS NULL OR D2 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M3 = 0, D3 = NULL, U3 = NULL
     WHERE (COALESCE(M3, 0) <> 0 OR D3 IS NOT NULL) AND (D3 IS NULL OR D3 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M4 = 0, D4 = NULL, U4 = NULL
     WHERE (COALESCE(M4, 0) <> 0 OR D4 IS NOT NULL) AND (D4 IS NULL OR D4 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M5 = 0, D5 = NULL, U5 = NULL
     WHERE (COALESCE(M5, 0) <> 0 OR D5 IS NOT NULL) AND (D5 IS NULL OR D5 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M6 = 0, D6 = NULL, U6 = NULL
     WHERE (COALESCE(M6, 0) <> 0 OR D6 IS NOT NULL) AND (D6 IS NULL OR D6 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M7 = 0, D7 = NULL, U7 = NULL
     WHERE (COALESCE(M7, 0) <> 0 OR D7 IS NOT NULL) AND (D7 IS NULL OR D7 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M8 = 0, D8 = NULL, U8 = NULL
     WHERE (COALESCE(M8, 0) <> 0 OR D8 IS NOT NULL) AND (D8 IS NULL OR D8 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M9 = 0, D9 = NULL, U9 = NULL
     WHERE (COALESCE(M9, 0) <> 0 OR D9 IS NOT NULL) AND (D9 IS NULL OR D9 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M10 = 0, D10 = NULL, U10 = NULL
     WHERE (COALESCE(M10, 0) <> 0 OR D10 IS NOT NULL) AND (D10 IS NULL OR D10 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M11 = 0, D11 = NULL, U11 = NULL
     WHERE (COALESCE(M11, 0) <> 0 OR D11 IS NOT NULL) AND (D11 IS NULL OR D11 < :NEWFIRST);
    UPDATE VIDTAXDONE SET M12 = 0, D12 = NULL, U12 = NULL
     WHERE (COALESCE(M12, 0) <> 0 OR D12 IS NOT NULL) AND (D12 IS NULL OR D12 < :NEWFIRST);
END^

SET TERM ; ^
