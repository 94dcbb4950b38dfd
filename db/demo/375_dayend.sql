/* The day end's interest to try: the pavilion's rent of contract 24/2026 left unpaid (its
   monthly close document of November, posted as the close posts it), an obligation of
   contract 7/2026 that bears interest, owed in the same way, with interest accrued and not yet
   booked, and an annual licence fee that is owed. Runs after 360_obligations.sql. */
SET SQL DIALECT 1;

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE D TIMESTAMP = '2026-11-30';
    DECLARE NM INTEGER = 11;
    DECLARE NV DOUBLE PRECISION;
    DECLARE I INTEGER = 0;
    DECLARE NID INTEGER;
    DECLARE NREF INTEGER;
    DECLARE NOMN INTEGER;
    DECLARE NREG INTEGER;
    DECLARE NPARTY INTEGER;
    DECLARE CPART VARCHAR(40);
    DECLARE NCUST INTEGER;
    DECLARE CNAME VARCHAR(100);
    DECLARE CEGN VARCHAR(10);
    DECLARE CBULSTAT VARCHAR(15);
    DECLARE NDT INTEGER;
    DECLARE NKT INTEGER;
    DECLARE NKINDPART INTEGER;
    DECLARE CDT CHAR(16);
    DECLARE CKT CHAR(16);
    DECLARE SDT CHAR(4);
    DECLARE SKT CHAR(4);
    DECLARE UDT CHAR(6);
    DECLARE UKT CHAR(6);
    DECLARE COSN VARCHAR(80);
BEGIN
    WHILE (I < 2) DO
    BEGIN
        IF (I = 0) THEN
        BEGIN
            SELECT G.ID, G.PARTIDR, G.CUST_ID, G.CODEANSR, G.CODE_GR, C.NAME, C.EGN, C.BULSTAT
                FROM DOGRENT G JOIN CUSTOMERS C ON C.CUST_ID = G.CUST_ID WHERE G.N_DOG = '24/2026'
                INTO :NREG, :NPARTY, :NCUST, :NDT, :NKT, :CNAME, :CEGN, :CBULSTAT;
            NV = 650;
            COSN = 'Мес.приключване на наем за ноември';
        END
        ELSE
        BEGIN
            SELECT T.DOG_ID, T.PARTIDR, T.CUST_ID, T.CODEANSR, T.CODE_GR, C.NAME, C.EGN, C.BULSTAT
                FROM TAXES T JOIN CUSTOMERS C ON C.CUST_ID = T.CUST_ID WHERE T.ID = 4
                INTO :NREG, :NPARTY, :NCUST, :NDT, :NKT, :CNAME, :CEGN, :CBULSTAT;
            NV = 120;
            COSN = 'Мес.приключване на задължение за ноември';
        END
        SELECT TRIM(ONR) || ';' || TRIM(PAR) || ';' || TRIM(CUSTNUM) || ';' || TRIM(NUM) FROM PARTY
            WHERE PART_ID = :NPARTY INTO :CPART;
        SELECT ANS, SINS, SUBANS, PARTID FROM ANS WHERE CODE = :NDT INTO :CDT, :SDT, :UDT, :NKINDPART;
        SELECT ANS, SINS, SUBANS FROM ANS WHERE CODE = :NKT INTO :CKT, :SKT, :UKT;
        SELECT NID FROM GETNORDERSID INTO :NID;
        SELECT NID FROM GETORDERSNUM INTO :NREF;
        CNAME = TRIM(CNAME);
        INSERT INTO NORDERS (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL,
                             TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM, BULSTAT, CUST_ID,
                             TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID)
            VALUES ('00', :NID, 2026, :NM, :D, :D, :NV, 0, :NV, 0, 0, 'N' || :NREF || '/26', :NREF,
                    'N' || :NREF || '/26', :CEGN, SUBSTRING(:CNAME FROM 1 FOR 40), :CEGN, :CBULSTAT, :NCUST, 7, 1,
                    :COSN, 0, 0, 1, 1, :NREG);
        EXECUTE PROCEDURE ADDANSY '00', :SDT, :UDT, 2026;
        EXECUTE STATEMENT ('UPDATE ANSY SET D' || NM || ' = D' || NM || ' + ? WHERE CODEANS = ? AND NY = 2026 AND ONR = ''00''')
            (NV, NDT);
        EXECUTE PROCEDURE UPDATEPARTY_AND_ANS :NPARTY, :NV, 0, '00';
        EXECUTE PROCEDURE ADDANSY '00', :SKT, :UKT, 2026;
        EXECUTE STATEMENT ('UPDATE ANSY SET K' || NM || ' = K' || NM || ' + ? WHERE CODEANS = ? AND NY = 2026 AND ONR = ''00''')
            (NV, NKT);
        EXECUTE PROCEDURE UPDATEANS :NKT, :NV, 1, '00';
        SELECT NMO FROM GETMONTHOPERNUM(:NM) INTO :NOMN;
        INSERT INTO OPER (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, DATE_R, DATE_D,
                          UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART, KTKINDPART, MEASURE,
                          AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID)
            VALUES ('00', 2026, :NM, :NOMN, :SDT, :CDT, :NDT, :SKT, :CKT, :NKT, :D, :D, 1, :COSN, :NV, 7, :NID,
                    :CPART, '', 0, 0, 'Бр.', 1, :NV, :NPARTY, 0);
        I = I + 1;
    END
END^

SET TERM ; ^

/* The obligation's interest accrued up to the end of November, not yet booked. */
INSERT INTO LTAXLIX (PART_ID, LIXVA, LASTOLIX) SELECT PARTIDR, 2.40, '2026-11-30' FROM TAXES WHERE ID = 4;

/* An annual licence fee of 2026, payable by the end of October and not paid. */
INSERT INTO LICREG (ID, DUTIES_ID, DOCID, NY, KINDDOC, KINDDOCNAME, CUSTLIC_ID, CUST_ID, SUMATOPAY, PAYABLETODATE,
                    SUMALIX, DOCNUM, DOCDATE, NK, NS, NLK, NLS)
    SELECT GEN_ID(GEN_LICREG_ID, 1), 9001, 9001, 2026, 1, 'Разрешение за търговия на открито', 9001, MIN(CUST_ID),
           300, '2026-10-31', 0, 'Р-17', '15.01.2026', 0, -300, 0, 0
    FROM CUSTOMERS;
