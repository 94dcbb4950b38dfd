/* Opening balances of the partidas of an obligation. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_TAX_SALDO_LOADED 'По партидата вече има заредени салда или обороти';

SET TERM ^ ;

/* Adds an amount to the opening debit (NKINDUPDATE 0) or credit (1) balance of a partida
   (Part.ID) and of its account, and to their turnover and running balance with it, as
   RENTFIRSTSALDO does. Loaded once: a partida that already has a turnover (rounded to the
   stotinka) is refused. The update itself takes the row, so a second desk loading the same
   partida waits for the first and, once it has committed, is refused here. */
CREATE PROCEDURE TAXFIRSTSALDO (NID INTEGER, NSUMA DOUBLE PRECISION, NKINDUPDATE INTEGER, CONR CHAR(2))
AS
DECLARE VARIABLE NCODE INTEGER;
BEGIN
    IF (EXISTS(SELECT 1 FROM PARTY WHERE PART_ID = :NID
                  AND (ABS(NDEBIT) >= 0.005 OR ABS(NKREDIT) >= 0.005))) THEN
        EXCEPTION E_TAX_SALDO_LOADED;
    IF (NKINDUPDATE = 0) THEN
        UPDATE PARTY SET DTS = DTS + :NSUMA, NDEBIT = NDEBIT + :NSUMA, NSALDO = NSALDO - :NSUMA,
                         DEBIT = DEBIT + :NSUMA, SALDO = SALDO - :NSUMA
         WHERE PART_ID = :NID AND ABS(NDEBIT) < 0.005 AND ABS(NKREDIT) < 0.005
        RETURNING CODEANS INTO :NCODE;
    ELSE
        UPDATE PARTY SET KTS = KTS + :NSUMA, NKREDIT = NKREDIT + :NSUMA, NSALDO = NSALDO + :NSUMA,
                         KREDIT = KREDIT + :NSUMA, SALDO = SALDO + :NSUMA
         WHERE PART_ID = :NID AND ABS(NDEBIT) < 0.005 AND ABS(NKREDIT) < 0.005
        RETURNING CODEANS INTO :NCODE;
    IF (NCODE IS NULL) THEN
    BEGIN
        IF (EXISTS(SELECT 1 FROM PARTY WHERE PART_ID = :NID)) THEN
            EXCEPTION E_TAX_SALDO_LOADED;
        EXCEPTION E_NO_PARTY;
    END
    IF (NKINDUPDATE = 0) THEN
        UPDATE ANS SET DTS = DTS + :NSUMA, NDEBIT = NDEBIT + :NSUMA, NSALDO = NSALDO - :NSUMA,
                       DEBIT = DEBIT + :NSUMA, SALDO = SALDO - :NSUMA
         WHERE CODE = :NCODE;
    ELSE
        UPDATE ANS SET KTS = KTS + :NSUMA, NKREDIT = NKREDIT + :NSUMA, NSALDO = NSALDO + :NSUMA,
                       KREDIT = KREDIT + :NSUMA, SALDO = SALDO + :NSUMA
         WHERE CODE = :NCODE;
    IF (ROW_COUNT = 0) THEN EXCEPTION E_NO_ACCOUNT;
END^

SET TERM ; ^
