/* The day end: the contracts and obligations that bear interest with their
   accrued, not yet booked interest, the procedures that give each of them its
   row of accrued interest, and the close of the accounting day. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_DAYEND_BEFORE_LWD 'Невъзможна дата на приключване на деня: Въведената от Вас дата предхожда последно приключена счетоводна дата';
CREATE EXCEPTION E_DAYEND_NEW_BEFORE 'Невъзможна дата за следващ счетоводен период: Въведената от Вас нова счетоводна дата предхожда датата на приключване';

/* The rent contracts that bear interest and have their row in LDOGRENT: the
   balance of the rent partida (negative while owed), the kind's interest, the
   interest partida and account, the tenant and the accrued interest. */
CREATE VIEW VIEWDOGRENT_TO_OLIX (
    RID, RN_DOG, RDATE_OK, RPARTIDR, RPARTIDL, RCODE_GL, RR_SD, RKINDINTEREST, RINTERESTPERYEAR,
    RCUST_ID, RCUSTNAME, RCUSTEGN, RCUSTBULSTAT, RLIXVA, RLASTOLIX)
AS
SELECT D.ID, D.N_DOG, D.DATE_OK, D.PARTIDR, D.PARTIDL, D.CODE_GL, COALESCE(P.NSALDO, 0),
       COALESCE(V.KINDINTEREST, 0), COALESCE(V.INTERESTPERYEAR, 0),
       D.CUST_ID, C.NAME, C.EGN, C.BULSTAT, L.LIXVA, L.LASTOLIX
  FROM DOGRENT D
  JOIN LDOGRENT L ON L.PART_ID = D.PARTIDR
  LEFT JOIN PARTY P ON P.PART_ID = D.PARTIDR
  LEFT JOIN VIDNA V ON V.CODE = D.CODENAEM
  LEFT JOIN CUSTOMERS C ON C.CUST_ID = D.CUST_ID
 WHERE D.ISOLIX = 1 AND D.PARTIDR > 0;

/* The obligations (other financial relations) that bear interest and have their
   row in LTAXLIX, with the kind's name and the contract of a contract's
   obligation (an obliged person's shows the obligation's id). */
CREATE VIEW VIEW_TAX_TO_OLIX (
    RID, RN_DOG, RDATE_OK, RVIDNAME, RPARTIDR, RPARTIDL, RCODE_GL, RR_SD,
    RCUST_ID, RCUSTNAME, RCUSTEGN, RCUSTBULSTAT, RLIXVA, RLASTOLIX)
AS
SELECT T.ID, COALESCE(D.N_DOG, CAST(T.ID AS VARCHAR(15))), D.DATE_OK, V.NAME, T.PARTIDR, T.PARTIDL,
       T.CODE_GL, COALESCE(P.NSALDO, 0), T.CUST_ID, C.NAME, C.EGN, C.BULSTAT, L.LIXVA, L.LASTOLIX
  FROM TAXES T
  JOIN LTAXLIX L ON L.PART_ID = T.PARTIDR
  LEFT JOIN DOGRENT D ON D.ID = T.DOG_ID AND T.DOG_ID > 0
  LEFT JOIN VIDTAX V ON V.CODE = T.VIDTAX
  LEFT JOIN PARTY P ON P.PART_ID = T.PARTIDR
  LEFT JOIN CUSTOMERS C ON C.CUST_ID = T.CUST_ID
 WHERE T.ISOLIX = 1 AND T.ISVALID = 1 AND T.PARTIDR > 0;

SET TERM ^ ;

/* Gives every rent contract that bears interest its row of accrued interest; a
   new row has no day of last accrual yet. */
CREATE PROCEDURE UPDDOGRENTOLIX
AS
BEGIN
    INSERT INTO LDOGRENT (PART_ID, LIXVA, LASTOLIX)
    SELECT DISTINCT D.PARTIDR, 0, NULL
      FROM DOGRENT D
     WHERE D.ISOLIX = 1 AND D.PARTIDR > 0
       AND NOT EXISTS (SELECT 1 FROM LDOGRENT L WHERE L.PART_ID = D.PARTIDR);
END^

/* The same for the obligations that bear interest. */
CREATE PROCEDURE UPDTAX_TO_OLIX
AS
BEGIN
    INSERT INTO LTAXLIX (PART_ID, LIXVA, LASTOLIX)
    SELECT DISTINCT T.PARTIDR, 0, NULL
      FROM TAXES T
     WHERE T.ISOLIX = 1 AND T.ISVALID = 1 AND T.PARTIDR > 0
       AND NOT EXISTS (SELECT 1 FROM LTAXLIX L WHERE L.PART_ID = T.PARTIDR);
END^

/* Closes the accounting day DLWD: the day turnovers of accounts and partidas are
   zeroed for the new day and DLWD becomes the last closed day. A day before the
   last closed one is refused. The same day closed again zeroes nothing: the day
   columns then hold what was posted since that day was first closed, which
   belongs to the new day. */
CREATE PROCEDURE ENDDAY (DLWD DATE, DNWD DATE)
AS
DECLARE VARIABLE LWD DATE;
BEGIN
    IF (DNWD < DLWD) THEN EXCEPTION E_DAYEND_NEW_BEFORE;
    /* The row is locked first, so two closes of the day follow one another. */
    UPDATE DAYWORKING SET LWD = LWD WHERE ID = 1;
    SELECT LWD FROM DAYWORKING WHERE ID = 1 INTO :LWD;
    IF (LWD IS NOT NULL AND DLWD < LWD) THEN EXCEPTION E_DAYEND_BEFORE_LWD;
    IF (LWD IS NULL OR DLWD > LWD) THEN
    BEGIN
        UPDATE ANS SET DEBIT = 0, KREDIT = 0, SALDO = 0
         WHERE DEBIT <> 0 OR KREDIT <> 0 OR SALDO <> 0;
        UPDATE PARTY SET DEBIT = 0, KREDIT = 0, SALDO = 0
         WHERE DEBIT <> 0 OR KREDIT <> 0 OR SALDO <> 0;
    END
    UPDATE DAYWORKING SET LWD = :DLWD WHERE ID = 1;
END^

SET TERM ; ^
