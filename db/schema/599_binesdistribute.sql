/* The turnovers and balances of the accounts gathered by budget code (BIN) and its
   paragraph, as the BIN distribution and the text-printer reports read them. Only
   accounts that name a BIN take part. RDT/RKT/RSD are the turnover of the current
   accounting day and its balance, RNDT/RNKT/RNSD the running ones; a balance is, as the
   accounts hold it, credit minus debit. RPAR and RNAME come from the BIN register and
   are empty for a BIN it does not hold. */
SET SQL DIALECT 1;

SET TERM ^ ;

CREATE PROCEDURE BINESDISTRIBUTE
RETURNS (
    RBIN VARCHAR(10), RPARBIN VARCHAR(2), RPAR VARCHAR(6), RNAME VARCHAR(80),
    RDT DOUBLE PRECISION, RKT DOUBLE PRECISION, RSD DOUBLE PRECISION,
    RNDT DOUBLE PRECISION, RNKT DOUBLE PRECISION, RNSD DOUBLE PRECISION)
AS
BEGIN
    FOR SELECT TRIM(A.BIN), COALESCE(TRIM(A.BINPAR), ''),
               SUM(A.DEBIT), SUM(A.KREDIT), SUM(A.SALDO),
               SUM(A.NDEBIT), SUM(A.NKREDIT), SUM(A.NSALDO)
          FROM ANS A
         WHERE A.BIN IS NOT NULL AND TRIM(A.BIN) <> ''
         GROUP BY 1, 2
         ORDER BY 1, 2
          INTO :RBIN, :RPARBIN, :RDT, :RKT, :RSD, :RNDT, :RNKT, :RNSD
    DO
    BEGIN
        RPAR = '';
        RNAME = '';
        SELECT COALESCE(B.PAR, ''), COALESCE(B.NAME, '') FROM BINES B WHERE B.BIN = :RBIN
          INTO :RPAR, :RNAME;
        RDT = ROUND(RDT, 2);
        RKT = ROUND(RKT, 2);
        RSD = ROUND(RSD, 2);
        RNDT = ROUND(RNDT, 2);
        RNKT = ROUND(RNKT, 2);
        RNSD = ROUND(RNSD, 2);
        SUSPEND;
    END
END^

SET TERM ; ^
