/* Balances of the partidas of persons (Party) and of their accounts. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_NO_PARTY 'Няма ред за салдо на партидата';

SET TERM ^ ;

/* Adds an amount to a partida's (Part.ID) debit or credit turnover and balance, and to its account's. */
CREATE PROCEDURE UPDATEPARTY_AND_ANS (NID INTEGER, NSUMA DOUBLE PRECISION, NKINDUPDATE INTEGER, CONR CHAR(2))
AS
DECLARE VARIABLE NCODE INTEGER;
DECLARE VARIABLE NSIDE INTEGER;
BEGIN
    /* The side's turnovers (Ansy, Oper, OperM) go to the account ADDANSY prepared for
       it; a partida of another account would raise a different account's balance. */
    NSIDE = RDB$GET_CONTEXT('USER_TRANSACTION', 'POSTING_SIDE_CODEANS');
    IF (NSIDE IS NOT NULL) THEN
    BEGIN
        SELECT CODEANS FROM PARTY WHERE PART_ID = :NID INTO :NCODE;
        IF (NCODE IS NOT NULL AND NCODE <> NSIDE) THEN
            EXCEPTION E_PART_OF_OTHER_ACCOUNT 'Партида ' || NID || ' е открита по друга сметка, а не по сметката на операцията';
        NCODE = NULL;
    END
    IF (NKINDUPDATE = 0) THEN
        UPDATE PARTY SET NDEBIT = NDEBIT + :NSUMA, NSALDO = NSALDO - :NSUMA,
                         DEBIT = DEBIT + :NSUMA, SALDO = SALDO - :NSUMA
         WHERE PART_ID = :NID
        RETURNING CODEANS INTO :NCODE;
    ELSE
        UPDATE PARTY SET NKREDIT = NKREDIT + :NSUMA, NSALDO = NSALDO + :NSUMA,
                         KREDIT = KREDIT + :NSUMA, SALDO = SALDO + :NSUMA
         WHERE PART_ID = :NID
        RETURNING CODEANS INTO :NCODE;
    IF (NCODE IS NULL) THEN EXCEPTION E_NO_PARTY;
    EXECUTE PROCEDURE UPDATEANS (:NCODE, :NSUMA, :NKINDUPDATE, :CONR);
END^

SET TERM ; ^
