/* Numbering procedures of documents, operations and kinds of order (also in the
   remote accounting database). Each raises a counter row inside the caller's transaction
   and hands back the number: two desks can never get the same number (the second
   waits for the first's row), and a rolled-back posting gives its number back. */
SET SQL DIALECT 1;

CREATE EXCEPTION E_BAD_MONTH 'Невалиден месец за номер на операция';

SET TERM ^ ;

/* The next document id (Norders.ORDER_ID). */
CREATE PROCEDURE GETNORDERSID
RETURNS (NID INTEGER)
AS
BEGIN
    UPDATE COUNTERS SET NUM = NUM + 1 WHERE NAME = 'ORDER_ID' RETURNING NUM INTO :NID;
    IF (NID IS NULL) THEN
    BEGIN
        INSERT INTO COUNTERS (NAME, NUM) VALUES ('ORDER_ID', 1);
        NID = 1;
    END
    SUSPEND;
END^

/* The next orders number, the number in a document's reference. */
CREATE PROCEDURE GETORDERSNUM
RETURNS (NID INTEGER)
AS
BEGIN
    UPDATE COUNTERS SET NUM = NUM + 1 WHERE NAME = 'ORDERS_NUM' RETURNING NUM INTO :NID;
    IF (NID IS NULL) THEN
    BEGIN
        INSERT INTO COUNTERS (NAME, NUM) VALUES ('ORDERS_NUM', 1);
        NID = 1;
    END
    SUSPEND;
END^

/* The next operation number of a month (Oper.OMN). */
CREATE PROCEDURE GETMONTHOPERNUM (NMONTH INTEGER)
RETURNS (NMO INTEGER)
AS
DECLARE VARIABLE CNAME VARCHAR(20);
BEGIN
    IF (NMONTH IS NULL OR NMONTH < 1 OR NMONTH > 12) THEN EXCEPTION E_BAD_MONTH;
    CNAME = 'OMN' || NMONTH;
    UPDATE COUNTERS SET NUM = NUM + 1 WHERE NAME = :CNAME RETURNING NUM INTO :NMO;
    IF (NMO IS NULL) THEN
    BEGIN
        INSERT INTO COUNTERS (NAME, NUM) VALUES (:CNAME, 1);
        NMO = 1;
    END
    SUSPEND;
END^

/* The next number of a kind of order (1 cash receipt order, 7 internal document, ...). */
CREATE PROCEDURE GETVIDORDERNUM (NCODE INTEGER)
RETURNS (NNUM INTEGER)
AS
BEGIN
    UPDATE VIDORDER SET NUM = NUM + 1 WHERE CODE = :NCODE RETURNING NUM INTO :NNUM;
    IF (NNUM IS NULL) THEN
    BEGIN
        INSERT INTO VIDORDER (CODE, NUM) VALUES (:NCODE, 1);
        NNUM = 1;
    END
    SUSPEND;
END^

SET TERM ; ^
