/* Opening balances of the partidas of a rent contract. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* Adds an amount to the opening debit (NKINDUPDATE 0) or credit (1) balance of a partida
   (Part.ID) and of its account, and to their turnover and running balance with it: a partida
   with no other operation keeps NDEBIT = DTS and NKREDIT = KTS, and the turnovers over the
   opening balances still equal what the ledger's lines add up to. A negative amount takes an
   opening balance away again. CONR is the office code, as for the posting procedures. */
CREATE PROCEDURE RENTFIRSTSALDO (NID INTEGER, NSUMA DOUBLE PRECISION, NKINDUPDATE INTEGER, CONR CHAR(2))
AS
DECLARE VARIABLE NCODE INTEGER;
BEGIN
    IF (NKINDUPDATE = 0) THEN
        UPDATE PARTY SET DTS = DTS + :NSUMA, NDEBIT = NDEBIT + :NSUMA, NSALDO = NSALDO - :NSUMA,
                         DEBIT = DEBIT + :NSUMA, SALDO = SALDO - :NSUMA
         WHERE PART_ID = :NID
        RETURNING CODEANS INTO :NCODE;
    ELSE
        UPDATE PARTY SET KTS = KTS + :NSUMA, NKREDIT = NKREDIT + :NSUMA, NSALDO = NSALDO + :NSUMA,
                         KREDIT = KREDIT + :NSUMA, SALDO = SALDO + :NSUMA
         WHERE PART_ID = :NID
        RETURNING CODEANS INTO :NCODE;
    IF (NCODE IS NULL) THEN EXCEPTION E_NO_PARTY;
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
