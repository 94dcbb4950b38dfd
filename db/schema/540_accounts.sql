/* The chart of accounts and the partidas as the registers read them: the account
   list with its balances (SMP), the partidas of an account (VIEWPART) and their
   balances (PARTS_C), and the procedures that test and remove accounts and
   partidas. Balances are compared rounded to the cent, so a residue of a double
   sum never counts as a balance. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_ANS_IN_USE 'Сметката се използва и не може да бъде премахната';
CREATE EXCEPTION E_PART_IN_USE 'Партидата се използва и не може да бъде премахната';
CREATE EXCEPTION E_NO_PART 'Няма такава партида';
CREATE EXCEPTION E_KINDPART_IN_USE 'Видът партида се използва от сметки или партиди и не може да бъде премахнат';

/* One row per account with its current figures. RDEBIT/RKREDIT are the turnover of
   the current accounting day, RDTS/RKTS the opening balance of the year, RNDEBIT/
   RNKREDIT the running turnovers and RNDTS/RNKTS the balance split into its debit
   and its credit side (one of them is 0). RPAR is the paragraph of the account's BIN. */
CREATE VIEW SMP (
    RCODE, RSINS, RSUBANS, RANS, RONR, RNAME, RHAR, RHARNAME, RACCSTATE, RPARTID, RPARTNAME,
    RKINDPARTNUM, RPAR, RISAUTOGEN, RISRENT, RBIN, RBINPAR, RVAL, RANSINTERNAL, RANSEXTERNAL,
    RSELLREPORTEX, RDEBIT, RKREDIT, RDTS, RKTS, RNDEBIT, RNKREDIT, RNDTS, RNKTS)
AS SELECT
    A.CODE, A.SINS, A.SUBANS, A.ANS, A.ONR, A.NAME, A.HAR, H.NAME, A.ACCSTATE, A.PARTID, K.NAME,
    K.NUM, B.PAR, A.ISAUTOGEN, A.ISRENT, A.BIN, A.BINPAR, A.VAL, A.ANSINTERNAL, A.ANSEXTERNAL,
    A.SELLREPORTEX, A.DEBIT, A.KREDIT, A.DTS, A.KTS, A.NDEBIT, A.NKREDIT,
    CASE WHEN ROUND(A.NSALDO, 2) < 0 THEN -ROUND(A.NSALDO, 2) ELSE 0 END,
    CASE WHEN ROUND(A.NSALDO, 2) > 0 THEN ROUND(A.NSALDO, 2) ELSE 0 END
FROM ANS A
LEFT JOIN HARSKA H ON H.CODE = A.HAR
LEFT JOIN KINDPART K ON K.ID = A.PARTID AND A.PARTID > 0
LEFT JOIN BINES B ON B.BIN = A.BIN;

/* One row per partida with its balance row. RID is the partida id (Part.ID), RRID
   its running number; RDEBIT/RKREDIT/RSALDO are the day's turnover and balance,
   RNDEBIT/RNKREDIT/RNSALDO the running ones. */
CREATE VIEW PARTS_C (
    RID, RCODEANS, RONR, RPAR, RPARTID, RCUSTNUM, RRID, RNUM, RNAME, RONRNAME, RPARTNAME,
    RCUSTNAME, RCUSTEGN, RCUSTBULSTAT, RANS, RSINS, RSUBANS, RCUST_ID, RHAR, RBIN, RBINPAR,
    RINTERNALACC, RDEBIT, RKREDIT, RSALDO, RNDEBIT, RNKREDIT, RNSALDO)
AS SELECT
    P.ID, P.CODEANS, P.ONR, P.PAR, P.PARTID, P.CUSTNUM, P.RID, P.NUM, P.NAME, R.NAME, K.NAME,
    C.NAME, C.EGN, C.BULSTAT, A.ANS, A.SINS, A.SUBANS, P.CUST_ID, A.HAR, Y.BIN, Y.BINPAR,
    A.ANSINTERNAL, COALESCE(Y.DEBIT, 0), COALESCE(Y.KREDIT, 0), COALESCE(Y.SALDO, 0),
    COALESCE(Y.NDEBIT, 0), COALESCE(Y.NKREDIT, 0), COALESCE(Y.NSALDO, 0)
FROM PART P
LEFT JOIN PARTY Y ON Y.PART_ID = P.ID
LEFT JOIN ANS A ON A.CODE = P.CODEANS
LEFT JOIN KINDPART K ON K.ID = P.PARTID
LEFT JOIN CUSTOMERS C ON C.CUST_ID = P.CUST_ID
LEFT JOIN RML R ON R.ID = P.ONR;

SET TERM ^ ;

/* The number of accounts of the office with this synthetic account and sub-account. */
CREATE PROCEDURE ACCEXISTS (CONR CHAR(2), CSINS CHAR(4), CSUBANS CHAR(6))
RETURNS (NBR INTEGER)
AS
BEGIN
    SELECT COUNT(*) FROM ANS
     WHERE ONR = :CONR AND SINS = :CSINS AND COALESCE(SUBANS, '') = COALESCE(:CSUBANS, '')
      INTO :NBR;
    SUSPEND;
END^

/* Removes an account with its row of the year. An account with turnovers, or one
   that accounting lines, partidas, catalogue items or rent contracts name, is refused
   here too, so that a removal racing another desk's work can never leave them
   pointing nowhere. Turnovers that net to zero still leave their lines. */
CREATE PROCEDURE DELANS (CONR CHAR(2), NCODE INTEGER, NYEAR INTEGER)
AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ANS WHERE CODE = :NCODE
                   AND (ROUND(NDEBIT, 2) <> 0 OR ROUND(NKREDIT, 2) <> 0))) THEN
        EXCEPTION E_ANS_IN_USE 'Сметката е с ненулеви обороти';
    IF (EXISTS (SELECT 1 FROM OPER WHERE DTCODEANS = :NCODE)
        OR EXISTS (SELECT 1 FROM OPER WHERE KTCODEANS = :NCODE)) THEN
        EXCEPTION E_ANS_IN_USE 'По сметката има счетоводни операции';
    IF (EXISTS (SELECT 1 FROM PART WHERE CODEANS = :NCODE)) THEN
        EXCEPTION E_ANS_IN_USE 'По сметката има открити партиди';
    IF (EXISTS (SELECT 1 FROM DEFCONT WHERE CODEANS = :NCODE)) THEN
        EXCEPTION E_ANS_IN_USE 'Сметката е включена в контировка';
    IF (EXISTS (SELECT 1 FROM DOGRENT WHERE CODEANSR = :NCODE OR CODEANSL = :NCODE
                   OR CODE_GR = :NCODE OR CODE_GL = :NCODE)) THEN
        EXCEPTION E_ANS_IN_USE 'Сметката е включена към договор за наем';
    DELETE FROM ANSY WHERE CODEANS = :NCODE AND NY = :NYEAR AND ONR = :CONR;
    DELETE FROM ANS WHERE CODE = :NCODE AND ONR = :CONR;
END^

/* The partidas of an account with their kind, person and office names. RID is the
   partida id. */
CREATE PROCEDURE VIEWPART (PCODEANS INTEGER)
RETURNS (
    RID INTEGER, RCODEANS INTEGER, RONR CHAR(2), RPAR CHAR(2), RCUSTNUM VARCHAR(10), RNUM CHAR(2),
    RNAME VARCHAR(70), RSINS CHAR(4), RSUBANS CHAR(6), RPARTNAME VARCHAR(80), RCUSTNAME VARCHAR(100),
    RCUSTEGN VARCHAR(10), RCUSTBULSTAT VARCHAR(15), RONRNAME VARCHAR(80))
AS
BEGIN
    FOR SELECT P.ID, P.CODEANS, P.ONR, P.PAR, P.CUSTNUM, P.NUM, P.NAME, A.SINS, A.SUBANS, K.NAME,
               C.NAME, C.EGN, C.BULSTAT, R.NAME
          FROM PART P
          LEFT JOIN ANS A ON A.CODE = P.CODEANS
          LEFT JOIN KINDPART K ON K.ID = P.PARTID
          LEFT JOIN CUSTOMERS C ON C.CUST_ID = P.CUST_ID
          LEFT JOIN RML R ON R.ID = P.ONR
         WHERE P.CODEANS = :PCODEANS
         ORDER BY P.CUSTNUM, P.RID
          INTO :RID, :RCODEANS, :RONR, :RPAR, :RCUSTNUM, :RNUM, :RNAME, :RSINS, :RSUBANS, :RPARTNAME,
               :RCUSTNAME, :RCUSTEGN, :RCUSTBULSTAT, :RONRNAME
    DO
        SUSPEND;
END^

/* Whether a partida may be removed: 0 yes; 1 it has turnovers or an opening
   balance, or accounting lines name it; 2 a rent contract or an obligation keeps it
   as its partida. */
CREATE PROCEDURE ENABLEDELPART (CONR CHAR(2), NCODEANS INTEGER, NPART_ID INTEGER)
RETURNS (NENABLED INTEGER)
AS
BEGIN
    NENABLED = 0;
    IF (EXISTS (SELECT 1 FROM PARTY WHERE PART_ID = :NPART_ID
                   AND (ROUND(NDEBIT, 2) <> 0 OR ROUND(NKREDIT, 2) <> 0 OR ROUND(DTS, 2) <> 0
                        OR ROUND(KTS, 2) <> 0 OR ROUND(DEBIT, 2) <> 0 OR ROUND(KREDIT, 2) <> 0))) THEN
        NENABLED = 1;
    ELSE IF (EXISTS (SELECT 1 FROM OPER WHERE DTPARTY_ID = :NPART_ID AND DTCODEANS = :NCODEANS)
             OR EXISTS (SELECT 1 FROM OPER WHERE KTPARTY_ID = :NPART_ID AND KTCODEANS = :NCODEANS)) THEN
        NENABLED = 1;
    ELSE IF (EXISTS (SELECT 1 FROM DOGRENT WHERE PARTIDR = :NPART_ID OR PARTIDL = :NPART_ID)
             OR EXISTS (SELECT 1 FROM TAXES WHERE PARTIDR = :NPART_ID OR PARTIDL = :NPART_ID)) THEN
        NENABLED = 2;
    SUSPEND;
END^

/* Removes a partida of the office with its balance row; refused while the test above
   does not allow it, and when the office has no such partida of the account. */
CREATE PROCEDURE DELPART (CONR CHAR(2), NCODEANS INTEGER, NPART_ID INTEGER)
AS
DECLARE VARIABLE NENABLED INTEGER;
BEGIN
    SELECT NENABLED FROM ENABLEDELPART (:CONR, :NCODEANS, :NPART_ID) INTO :NENABLED;
    IF (NENABLED <> 0) THEN EXCEPTION E_PART_IN_USE;
    IF (NOT EXISTS (SELECT 1 FROM PART WHERE ID = :NPART_ID AND CODEANS = :NCODEANS AND ONR = :CONR)) THEN
        EXCEPTION E_NO_PART;
    DELETE FROM PARTY WHERE PART_ID = :NPART_ID;
    DELETE FROM PART WHERE ID = :NPART_ID;
END^

/* A kind of partida stays while an account or a partida is of that kind. */
CREATE TRIGGER BD_KINDPART FOR KINDPART ACTIVE BEFORE DELETE POSITION 0 AS
BEGIN
    IF (EXISTS (SELECT 1 FROM ANS WHERE PARTID = OLD.ID)
        OR EXISTS (SELECT 1 FROM PART WHERE PARTID = OLD.ID)) THEN
        EXCEPTION E_KINDPART_IN_USE;
END^

SET TERM ; ^
