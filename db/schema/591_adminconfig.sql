/* Reading procedures of the administration program's configuration window. */
SET SQL DIALECT 1;

SET TERM ^ ;

/* The settlements of one region, for the choice of the institution's settlement:
   the code, the name, the name with the kind prefix ("гр. Пловдив") and the prefix
   alone. The municipality's name tells apart villages of the same name. */
CREATE PROCEDURE NASMEBYOBL (COBL VARCHAR(3))
RETURNS (
    REKATTE VARCHAR(5), RNAME VARCHAR(40), RNASMENAME VARCHAR(60), RT_V_M VARCHAR(5),
    ROBSTINANAME VARCHAR(40))
AS
BEGIN
    FOR SELECT A.EKATTE, A.NAME, TRIM(COALESCE(A.T_V_M, '') || ' ' || COALESCE(A.NAME, '')), A.T_V_M,
               M.NAME
          FROM EK_ATTE A
          LEFT JOIN EK_OBST M ON M.OBSTINA = A.OBSTINA
         WHERE A.OLDREGIONCODE = :COBL
          INTO :REKATTE, :RNAME, :RNASMENAME, :RT_V_M, :ROBSTINANAME
    DO SUSPEND;
END^

SET TERM ; ^
