/* Demo data of the obligations of obliged persons: the kind "Такса пазарно място"
   of register type 4 (no interest, due by the 25th of every month) and an
   obligation of it for the first person with an EGN, opened with its receivable
   partida as the opening form opens it. Nothing is accrued: a newcomer opens
   the register, accrues a month and prints its payment notice. */
SET SQL DIALECT 1;

INSERT INTO VIDTAX (CODE, NAME, NDEF, ADEF, NR, AR, PR, AL, PL, AR7, AL7, HASL, HASDDS, PERMONTH, MONTHDATE,
                    REGTYPE)
    VALUES ((SELECT COALESCE(MAX(CODE), 0) + 1 FROM VIDTAX), 'Такса пазарно място', '', '', 0,
            (SELECT CODE FROM ANS WHERE ANS = '411201'), (SELECT ID FROM KINDPART WHERE NUM = '01'), 0, 0,
            (SELECT CODE FROM ANS WHERE ANS = '7041'), 0, 0, 0, 1, 25, 4);

INSERT INTO PART (ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NUM, NAME, CUST_ID)
    SELECT (SELECT PART_ID FROM UNIQ_ID) + 1, A.CODE, '00', '01', A.PARTID,
           LPAD(CAST(C.CUST_ID AS VARCHAR(10)), 6, '0'),
           (SELECT COALESCE(MAX(P.RID), 0) + 1 FROM PART P WHERE P.CODEANS = A.CODE AND P.CUST_ID = C.CUST_ID
               AND P.ONR = '00' AND P.PAR = '01'),
           '00', TRIM(C.NAME), C.CUST_ID
    FROM ANS A, CUSTOMERS C
    WHERE A.ANS = '411201' AND C.CUST_ID = (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN > '');
UPDATE PART SET NUM = LPAD(CAST(RID AS VARCHAR(2)), 2, '0') WHERE ID > (SELECT PART_ID FROM UNIQ_ID);
INSERT INTO PARTY (PART_ID, CODEANS, ONR, PAR, PARTID, CUSTNUM, RID, NAME, NUM, CUST_ID, BIN, BINPAR)
    SELECT P.ID, P.CODEANS, P.ONR, P.PAR, P.PARTID, P.CUSTNUM, P.RID, P.NAME, P.NUM, P.CUST_ID, A.BIN, A.BINPAR
    FROM PART P JOIN ANS A ON A.CODE = P.CODEANS
    WHERE P.ID > (SELECT PART_ID FROM UNIQ_ID);
UPDATE UNIQ_ID SET PART_ID = PART_ID + 1;

INSERT INTO TAXES (DOG_ID, CUST_ID, VIDTAX, REGTYPE, ONR, ISSTOPED, ISDDS, ISOLIX, CODEANSR, CODEANSL,
                   PARTIDR, PARTIDL, CODE_GR, CODE_GL, ISVALID)
    SELECT 0, C.CUST_ID, V.CODE, 4, '00', 0, V.HASDDS, V.HASL, V.AR, V.AL,
           (SELECT MAX(P.ID) FROM PART P WHERE P.CODEANS = V.AR AND P.CUST_ID = C.CUST_ID), 0,
           V.AR7, V.AL7, 1
    FROM CUSTOMERS C, VIDTAX V
    WHERE C.CUST_ID = (SELECT MIN(CUST_ID) FROM CUSTOMERS WHERE EGN > '') AND V.NAME = 'Такса пазарно място';
