/* The register of rent relations' own writes on one contract: its removal and the
   preparation of its overhead rows. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* Removes the contract. Its own rows (plan, annexes, notes, insurance, overheads and
   the rest) go by their foreign keys' cascades; its partidas, documents and monthly
   invoices stay, as the books need them. An id that is no contract changes nothing. */
CREATE PROCEDURE DELDOGRENT (NID INTEGER)
AS
BEGIN
    DELETE FROM DOGRENT WHERE ID = :NID;
END^

/* Makes sure the contract has its electricity, heat and water rows: a new row holds
   nothing due or paid. Nothing happens for an id that is no contract; a row inserted
   meanwhile by another desk is as good as ours. */
CREATE PROCEDURE INS_REJ (NID INTEGER)
AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM DOGRENT WHERE ID = :NID)) THEN
        EXIT;
    IF (NOT EXISTS (SELECT 1 FROM EL WHERE DOGRENT_ID = :NID)) THEN
    BEGIN
        INSERT INTO EL (DOGRENT_ID) VALUES (:NID);
        WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
        BEGIN
        END
    END
    IF (NOT EXISTS (SELECT 1 FROM HEAT WHERE DOGRENT_ID = :NID)) THEN
    BEGIN
        INSERT INTO HEAT (DOGRENT_ID) VALUES (:NID);
        WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
        BEGIN
        END
    END
    IF (NOT EXISTS (SELECT 1 FROM WATER WHERE DOGRENT_ID = :NID)) THEN
    BEGIN
        INSERT INTO WATER (DOGRENT_ID) VALUES (:NID);
        WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
        BEGIN
        END
    END
END^

SET TERM ; ^
