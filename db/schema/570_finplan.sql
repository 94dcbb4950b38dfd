/* The yearly financial plan of a rent contract and what the contract's text
   sheet reads besides the contract's own accounts. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* Makes sure the contract has its plan row: a new row holds 0 in every month
   and the configured financial year. Nothing happens for an id that is no
   contract. A row inserted meanwhile by another desk is as good as ours. */
CREATE PROCEDURE INSDEPT (NDOGRENT_ID INTEGER)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM DOGRENT WHERE ID = :NDOGRENT_ID)
        AND NOT EXISTS (SELECT 1 FROM DEPT WHERE DOGRENT_ID = :NDOGRENT_ID)) THEN
    BEGIN
        INSERT INTO DEPT (DOGRENT_ID, NY)
            VALUES (:NDOGRENT_ID, (SELECT FIRST 1 NYEAR FROM CFG));
        WHEN GDSCODE UNIQUE_KEY_VIOLATION DO
        BEGIN
        END
    END
END^

/* The obligations of one register kind (NREGTYPE) tied to a contract, with the
   name of their kind and their two partidas. */
CREATE PROCEDURE VIEWTAXESBYDOG_ID (NDOG_ID INTEGER, NREGTYPE INTEGER)
RETURNS (
    RID INTEGER, RVIDTAX INTEGER, RVIDNAME VARCHAR(60), RCUST_ID INTEGER, RISSTOPED SMALLINT,
    RPARTIDR INTEGER, RPARTIDL INTEGER)
AS
BEGIN
    FOR SELECT T.ID, T.VIDTAX, V.NAME, T.CUST_ID, T.ISSTOPED, T.PARTIDR, T.PARTIDL
          FROM TAXES T
          LEFT JOIN VIDTAX V ON V.CODE = T.VIDTAX
         WHERE T.DOG_ID = :NDOG_ID AND T.REGTYPE = :NREGTYPE
         ORDER BY T.ID
          INTO :RID, :RVIDTAX, :RVIDNAME, :RCUST_ID, :RISSTOPED, :RPARTIDR, :RPARTIDL
    DO
        SUSPEND;
END^

/* The turnovers and balance of one partida since the opening of the year:
   no row when the partida has no balance row. RNSALDO is credit minus debit. */
CREATE PROCEDURE PART_ACC_PERSONAL (NID INTEGER)
RETURNS (
    RPART_ID INTEGER, RNDEBIT DOUBLE PRECISION, RNKREDIT DOUBLE PRECISION, RNSALDO DOUBLE PRECISION,
    RDTS DOUBLE PRECISION, RKTS DOUBLE PRECISION)
AS
BEGIN
    FOR SELECT PART_ID, NDEBIT, NKREDIT, NSALDO, DTS, KTS
          FROM PARTY
         WHERE PART_ID = :NID
          INTO :RPART_ID, :RNDEBIT, :RNKREDIT, :RNSALDO, :RDTS, :RKTS
    DO
        SUSPEND;
END^

SET TERM ; ^
