/* The sales journal's test of a document against the accounts marked for it in the chart of
   accounts (ANS.SELLREPORTEX = 1): NFIND 1 when the document (NORDERS id) has a debit,
   resp. credit, line on such an account, else 0. */
SET SQL DIALECT 1;
SET TERM ^ ;

CREATE PROCEDURE DT_OPER_SELL (NORDER_ID INTEGER)
RETURNS (NFIND INTEGER)
AS
BEGIN
    NFIND = 0;
    IF (EXISTS(SELECT 1 FROM OPER O JOIN ANS A ON A.CODE = O.DTCODEANS
               WHERE O.ORDER_ID = :NORDER_ID AND A.SELLREPORTEX = 1)) THEN
        NFIND = 1;
    SUSPEND;
END^

CREATE PROCEDURE KT_OPER_SELL (NORDER_ID INTEGER)
RETURNS (NFIND INTEGER)
AS
BEGIN
    NFIND = 0;
    IF (EXISTS(SELECT 1 FROM OPER O JOIN ANS A ON A.CODE = O.KTCODEANS
               WHERE O.ORDER_ID = :NORDER_ID AND A.SELLREPORTEX = 1)) THEN
        NFIND = 1;
    SUSPEND;
END^

SET TERM ; ^
