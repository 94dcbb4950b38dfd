/* Invoice and protocol numbers from the ranges of the configuration row, raised
   inside the caller's transaction like the other counters. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* The next invoice number from the configured range; 0 when the range is used up. */
CREATE PROCEDURE GETNUMINVOICE
RETURNS (NNUMINVOICE INTEGER)
AS
BEGIN
    UPDATE CFG SET INVFROMNUM = INVFROMNUM + 1
     WHERE ID = 1 AND INVFROMNUM > 0 AND (INVTONUM IS NULL OR INVFROMNUM <= INVTONUM)
    RETURNING OLD.INVFROMNUM INTO :NNUMINVOICE;
    NNUMINVOICE = COALESCE(NNUMINVOICE, 0);
    SUSPEND;
END^

/* The next annulment-protocol number from the configured range; 0 when used up. */
CREATE PROCEDURE GETNUMPROT
RETURNS (NNUMPROT INTEGER)
AS
BEGIN
    UPDATE CFG SET PROTFROMNUM = PROTFROMNUM + 1
     WHERE ID = 1 AND PROTFROMNUM > 0 AND (PROTTONUM IS NULL OR PROTFROMNUM <= PROTTONUM)
    RETURNING OLD.PROTFROMNUM INTO :NNUMPROT;
    NNUMPROT = COALESCE(NNUMPROT, 0);
    SUSPEND;
END^

SET TERM ; ^
