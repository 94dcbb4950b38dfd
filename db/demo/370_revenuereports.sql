/* Documents of March 2026 for the revenue reports ("Приходни операции - детайлно"), the
   operations of an employee and the rent report program: two fee invoices on two catalogue
   items, a paid annual licence fee, and the withheld sum and the accrued interest of the
   flower pavilion's contract 24/2026 (its paid rent is in 350_rentreversal.sql). Each is
   posted as the desk posts it: numbers from the counters, the month turnovers, the balances
   through the posting procedures (a partida's with its account) and, for the fees, the
   turnover of the pair.
   Runs after 350_rentreversal.sql. */
SET SQL DIALECT 1;

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE D TIMESTAMP;
    DECLARE CLETTER CHAR(1);
    DECLARE NARTICLE INTEGER;
    DECLARE NREGTYPE INTEGER;
    DECLARE NREGID INTEGER;
    DECLARE NDEFKONT INTEGER;
    DECLARE NDT INTEGER;
    DECLARE NKT INTEGER;
    DECLARE NDTPARTY INTEGER;
    DECLARE NV DOUBLE PRECISION;
    DECLARE COSN VARCHAR(80);
    DECLARE NUSER INTEGER;
    DECLARE NID INTEGER;
    DECLARE NREF INTEGER;
    DECLARE NNUM INTEGER;
    DECLARE NOMN INTEGER;
    DECLARE NCUST INTEGER;
    DECLARE CNAME VARCHAR(80);
    DECLARE CBULSTAT VARCHAR(15);
    DECLARE CDT CHAR(16);
    DECLARE CKT CHAR(16);
    DECLARE SDT CHAR(4);
    DECLARE SKT CHAR(4);
    DECLARE UDT CHAR(6);
    DECLARE UKT CHAR(6);
    DECLARE CDTPART VARCHAR(40);
BEGIN
    FOR SELECT DD, L, A, RT, RID, DK, DT, KT, DP, V, T, U FROM (
            /* fees at the desk, each row on its catalogue item */
            SELECT CAST('2026-03-09' AS TIMESTAMP) DD, 'P' L, 0 A, 0 RT, 0 RID,
                   (SELECT MIN(ID) FROM DEFCONT) DK,
                   (SELECT CODE FROM ANS WHERE ANS = '5011' AND ONR = '00') DT,
                   (SELECT CODE FROM ANS WHERE ANS = '7041' AND ONR = '00') KT, 0 DP,
                   CAST(30.0 AS DOUBLE PRECISION) V, CAST('Годишен стикер за паркиране' AS VARCHAR(80)) T,
                   (SELECT MIN(ID) FROM EMPL WHERE SHORTUNAME = 'KASA') U FROM RDB$DATABASE
            UNION ALL
            SELECT CAST('2026-03-12' AS TIMESTAMP), 'P', 0, 0, 0, (SELECT MAX(ID) FROM DEFCONT),
                   (SELECT CODE FROM ANS WHERE ANS = '5011' AND ONR = '00'),
                   (SELECT CODE FROM ANS WHERE ANS = '7041' AND ONR = '00'), 0, 6.0, 'Заверка на документ',
                   (SELECT MIN(ID) FROM EMPL WHERE SHORTUNAME = 'KASA') FROM RDB$DATABASE
            UNION ALL
            /* a paid annual licence fee */
            SELECT CAST('2026-03-16' AS TIMESTAMP), 'P', 3, 2, 1, 0,
                   (SELECT CODE FROM ANS WHERE ANS = '5011' AND ONR = '00'),
                   (SELECT CODE FROM ANS WHERE ANS = '7041' AND ONR = '00'), 0, 120.0,
                   'Годишна такса по лиценз за 2026', 1 FROM RDB$DATABASE
            UNION ALL
            /* the monthly close's withheld sum of the pavilion */
            SELECT CAST('2026-03-31' AS TIMESTAMP), 'N', 1, 1, D.ID, 0, V.AR,
                   (SELECT CODE FROM ANS WHERE ANS = '7042' AND ONR = '00'), D.PARTIDR, 150.0,
                   'Удържан наем за март 2026', 1
                FROM DOGRENT D JOIN VIDNA V ON V.CODE = D.CODENAEM WHERE D.N_DOG = '24/2026' AND V.AR > 0
            UNION ALL
            /* its accrued interest, where its kind keeps interest */
            SELECT CAST('2026-03-31' AS TIMESTAMP), 'L', 1, 1, D.ID, 0, V.AL,
                   (SELECT CODE FROM ANS WHERE ANS = '7042' AND ONR = '00'), D.PARTIDL, 2.4,
                   'Начислена лихва за март 2026', 1
                FROM DOGRENT D JOIN VIDNA V ON V.CODE = D.CODENAEM WHERE D.N_DOG = '24/2026' AND V.AL > 0)
        INTO :D, :CLETTER, :NARTICLE, :NREGTYPE, :NREGID, :NDEFKONT, :NDT, :NKT, :NDTPARTY, :NV, :COSN, :NUSER
    DO
    BEGIN
        SELECT NID FROM GETNORDERSID INTO :NID;
        SELECT NID FROM GETORDERSNUM INTO :NREF;
        SELECT NNUM FROM GETVIDORDERNUM(1) INTO :NNUM;
        NCUST = 0;
        CNAME = 'ТРАКИЯ ТРЕЙД';
        CBULSTAT = '115012340';
        SELECT FIRST 1 CUST_ID FROM CUSTOMERS WHERE BULSTAT = '115012340' INTO :NCUST;
        INSERT INTO NORDERS (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL,
                             TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, CUST_ID,
                             TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID, DEFKONT, PKO_NUM)
            VALUES ('00', :NID, 2026, 3, :D, :D, :NV, 0, :NV, 0, 0, :NNUM, :NREF, :CLETTER || :NREF || '/26',
                    :CBULSTAT, :CNAME, :CBULSTAT, :CBULSTAT, :NCUST, 1, :NUSER, :COSN, 0, 0, :NARTICLE, :NREGTYPE,
                    :NREGID, 0, IIF(:CLETTER = 'P', :NNUM, NULL));
        SELECT ANS, SINS, SUBANS FROM ANS WHERE CODE = :NDT INTO :CDT, :SDT, :UDT;
        SELECT ANS, SINS, SUBANS FROM ANS WHERE CODE = :NKT INTO :CKT, :SKT, :UKT;
        CDTPART = '';
        IF (NDTPARTY > 0) THEN
            SELECT TRIM(ONR) || ';' || TRIM(PAR) || ';' || TRIM(CUSTNUM) || ';' || TRIM(NUM) FROM PART
                WHERE ID = :NDTPARTY INTO :CDTPART;
        EXECUTE PROCEDURE ADDANSY '00', :SDT, :UDT, 2026;
        UPDATE ANSY SET D3 = D3 + :NV WHERE CODEANS = :NDT AND NY = 2026 AND ONR = '00';
        IF (NDTPARTY > 0) THEN
            EXECUTE PROCEDURE UPDATEPARTY_AND_ANS :NDTPARTY, :NV, 0, '00';
        ELSE
            EXECUTE PROCEDURE UPDATEANS :NDT, :NV, 0, '00';
        EXECUTE PROCEDURE ADDANSY '00', :SKT, :UKT, 2026;
        UPDATE ANSY SET K3 = K3 + :NV WHERE CODEANS = :NKT AND NY = 2026 AND ONR = '00';
        EXECUTE PROCEDURE UPDATEANS :NKT, :NV, 1, '00';
        SELECT NMO FROM GETMONTHOPERNUM(3) INTO :NOMN;
        INSERT INTO OPER (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, DATE_R, DATE_D,
                          UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, KTKINDPART, MEASURE,
                          AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID, DEFKONT)
            VALUES ('00', 2026, 3, :NOMN, :SDT, :CDT, :NDT, :SKT, :CKT, :NKT, :D, :D, :NUSER, :COSN, :NV, 1, :NID,
                    :CDTPART, '', IIF(:NDTPARTY > 0, 1, 0), 0, '', 1, :NV, :NDTPARTY, 0, :NDEFKONT);
        /* Documents under a rent contract keep no turnover of the account pair. */
        IF (NREGTYPE <> 1) THEN
        BEGIN
            UPDATE OPERM SET M3 = M3 + :NV
                WHERE NY = 2026 AND DTCODEANS = :NDT AND KTCODEANS = :NKT AND ONR = '00';
            IF (ROW_COUNT = 0) THEN
                INSERT INTO OPERM (ONR, NY, DTANS, DTCODEANS, KTANS, KTCODEANS, DTSINS, KTSINS, M3)
                    VALUES ('00', 2026, :CDT, :NDT, :CKT, :NKT, :SDT, :SKT, :NV);
        END
    END
END^

SET TERM ; ^
