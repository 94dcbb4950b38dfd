/* The posting procedures: turnovers and balances of accounts and partidas change
   only here. NSALDO is credit minus debit, so a debit balance is negative; the day
   columns DEBIT, KREDIT and SALDO collect the turnover of the current accounting day. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_NO_ACCOUNT 'Няма такава сметка в сметкоплана';

SET TERM ^ ;

/* Makes sure the account has its row for the year and office. A sub-account left
   null is the same as an empty one, as ACCEXISTS counts them. */
CREATE PROCEDURE ADDANSY (CONR CHAR(2), CSINS CHAR(4), CSUBANS CHAR(6), NYEAR INTEGER)
AS
DECLARE VARIABLE NCODE INTEGER;
DECLARE VARIABLE CSUB CHAR(6);
BEGIN
    SELECT FIRST 1 CODE, SUBANS FROM ANS
     WHERE ONR = :CONR AND SINS = :CSINS AND COALESCE(SUBANS, '') = COALESCE(:CSUBANS, '')
     ORDER BY CODE
      INTO :NCODE, :CSUB;
    IF (NCODE IS NULL) THEN
        SELECT FIRST 1 CODE, SUBANS FROM ANS
         WHERE SINS = :CSINS AND COALESCE(SUBANS, '') = COALESCE(:CSUBANS, '')
         ORDER BY CODE
          INTO :NCODE, :CSUB;
    IF (NCODE IS NULL) THEN EXCEPTION E_NO_ACCOUNT;
    IF (NOT EXISTS (SELECT 1 FROM ANSY WHERE CODEANS = :NCODE AND NY = :NYEAR AND ONR = :CONR)) THEN
        INSERT INTO ANSY (CODEANS, NY, ONR, SINS, SUBANS) VALUES (:NCODE, :NYEAR, :CONR, :CSINS, :CSUB);
END^

/* Adds an amount to an account's debit (NKINDUPDATE 0) or credit (1) turnover and balance. */
CREATE PROCEDURE UPDATEANS (NCODE INTEGER, NSUMA DOUBLE PRECISION, NKINDUPDATE INTEGER, CONR CHAR(2))
AS
BEGIN
    IF (NKINDUPDATE = 0) THEN
        UPDATE ANS SET NDEBIT = NDEBIT + :NSUMA, NSALDO = NSALDO - :NSUMA,
                       DEBIT = DEBIT + :NSUMA, SALDO = SALDO - :NSUMA
         WHERE CODE = :NCODE;
    ELSE
        UPDATE ANS SET NKREDIT = NKREDIT + :NSUMA, NSALDO = NSALDO + :NSUMA,
                       KREDIT = KREDIT + :NSUMA, SALDO = SALDO + :NSUMA
         WHERE CODE = :NCODE;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_NO_ACCOUNT;
END^

SET TERM ; ^
