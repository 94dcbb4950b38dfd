/* Rent documents of the desk to reverse: the flower pavilion's contract 24/2026 paid its
   rent by an invoice of this month (annulled), by an invoice of March (credited) and by a
   cash order alone of this month (annulled). Each is posted as the desk payment posts it:
   numbers from the counters, the month turnovers, the balances through the posting
   procedures, the rent partida raised and no turnover of the account pair.
   Runs after 310_rentpayment.sql. */
SET SQL DIALECT 1;

/* The fee invoices of 280_invoiceregister.sql took their document ids as numbers without
   the counter; the rent invoices are numbered after them. */
UPDATE CFG SET INVFROMNUM = 101 WHERE INVFROMNUM < 101;

SET TERM ^ ;

EXECUTE BLOCK AS
    DECLARE D TIMESTAMP;
    DECLARE KINDDOC INTEGER;
    DECLARE NM INTEGER;
    DECLARE NID INTEGER;
    DECLARE NREF INTEGER;
    DECLARE NNUM INTEGER;
    DECLARE CNUM VARCHAR(10);
    DECLARE CREF VARCHAR(10);
    DECLARE NOMN INTEGER;
    DECLARE NCONTRACT INTEGER;
    DECLARE NPARTY INTEGER;
    DECLARE CPART VARCHAR(40);
    DECLARE NCUST INTEGER;
    DECLARE CNAME VARCHAR(80);
    DECLARE CBULSTAT VARCHAR(15);
    DECLARE NCASH INTEGER;
    DECLARE NRENT INTEGER;
    DECLARE NVAT INTEGER;
    DECLARE CDT CHAR(16);
    DECLARE CKT CHAR(16);
    DECLARE SDT CHAR(4);
    DECLARE SKT CHAR(4);
    DECLARE UDT CHAR(6);
    DECLARE UKT CHAR(6);
    DECLARE NKT INTEGER;
    DECLARE NV DOUBLE PRECISION;
    DECLARE NKTPARTY INTEGER;
    DECLARE CKTPART VARCHAR(40);
    DECLARE COSN VARCHAR(80);
BEGIN
    SELECT D.ID, D.PARTIDR, D.CUST_ID, C.NAME, C.BULSTAT
        FROM DOGRENT D JOIN CUSTOMERS C ON C.CUST_ID = D.CUST_ID WHERE D.N_DOG = '24/2026'
        INTO :NCONTRACT, :NPARTY, :NCUST, :CNAME, :CBULSTAT;
    SELECT TRIM(ONR) || ';' || TRIM(PAR) || ';' || TRIM(CUSTNUM) || ';' || TRIM(NUM) FROM PART WHERE ID = :NPARTY
        INTO :CPART;
    SELECT CODE FROM ANS WHERE ANS = '5011' AND ONR = '00' INTO :NCASH;
    SELECT CODE FROM ANS WHERE ANS = '411101' AND ONR = '00' INTO :NRENT;
    SELECT CODE FROM ANS WHERE ANS = '4532' AND ONR = '00' INTO :NVAT;
    FOR SELECT DD, K FROM (
            SELECT CAST('2026-' || LPAD(EXTRACT(MONTH FROM CURRENT_TIMESTAMP), 2, '0') || '-01' AS TIMESTAMP) DD, 0 K
                FROM RDB$DATABASE
            UNION ALL SELECT CAST('2026-03-10' AS TIMESTAMP) DD, 0 K FROM RDB$DATABASE
            UNION ALL SELECT CAST('2026-' || LPAD(EXTRACT(MONTH FROM CURRENT_TIMESTAMP), 2, '0') || '-02' AS TIMESTAMP) DD,
                             1 K FROM RDB$DATABASE)
        INTO :D, :KINDDOC
    DO
    BEGIN
        NM = EXTRACT(MONTH FROM D);
        SELECT NID FROM GETNORDERSID INTO :NID;
        SELECT NID FROM GETORDERSNUM INTO :NREF;
        IF (KINDDOC = 0) THEN
        BEGIN
            SELECT NNUMINVOICE FROM GETNUMINVOICE INTO :NNUM;
            CNUM = LPAD(NNUM, 10, '0');
            CREF = 'F' || NREF || '/26';
        END
        ELSE
        BEGIN
            SELECT NNUM FROM GETVIDORDERNUM(1) INTO :NNUM;
            CNUM = NNUM;
            CREF = 'P' || NREF || '/26';
        END
        INSERT INTO NORDERS (ONR, ORDER_ID, NY, NM, DATE_O, DATE_R, AMAUNT_ITEMS, AMAUNT_DDS, AMAUNT_TOTAL,
                             AMAUNT_DDS_BASE, TAXRATE, DDSRATE, INVOICE_NUM, REF_NUM, REF, EGN, CUSTNAME, DNOM,
                             BULSTAT, CUST_ID, TYPE_O, UCODE, OSN, KLI_ID, KINDPAIMENT, ARTICLEID, REGTYPE, REGID,
                             VIDDOCID, PKO_NUM)
            VALUES ('00', :NID, 2026, :NM, :D, :D, 100.0, 20.0, 120.0, 100.0, 0, 20.0, :CNUM, :NREF, :CREF,
                    :CBULSTAT, SUBSTRING(:CNAME FROM 1 FOR 40), :CBULSTAT, :CBULSTAT, :NCUST,
                    IIF(:KINDDOC = 0, 5, 1), 1, 'Наем по договор 24/2026', 0, 0, 1, 1, :NCONTRACT, 20,
                    IIF(:KINDDOC = 0, NULL, :CNUM));
        FOR SELECT KT, V, P, T FROM (
                SELECT :NRENT KT, CAST(100.0 AS DOUBLE PRECISION) V, :NPARTY P, CAST('Наем' AS VARCHAR(80)) T
                    FROM RDB$DATABASE
                UNION ALL SELECT :NVAT KT, CAST(20.0 AS DOUBLE PRECISION) V, 0 P,
                                 CAST('Начислен ДДС на прод.' AS VARCHAR(80)) T FROM RDB$DATABASE)
            INTO :NKT, :NV, :NKTPARTY, :COSN
        DO
        BEGIN
            SELECT ANS, SINS, SUBANS FROM ANS WHERE CODE = :NCASH INTO :CDT, :SDT, :UDT;
            SELECT ANS, SINS, SUBANS FROM ANS WHERE CODE = :NKT INTO :CKT, :SKT, :UKT;
            CKTPART = IIF(NKTPARTY = 0, '', CPART);
            EXECUTE PROCEDURE ADDANSY '00', :SDT, :UDT, 2026;
            EXECUTE STATEMENT ('UPDATE ANSY SET D' || NM || ' = D' || NM || ' + ? WHERE CODEANS = ? AND NY = 2026 AND ONR = ''00''')
                (NV, NCASH);
            EXECUTE PROCEDURE UPDATEANS :NCASH, :NV, 0, '00';
            EXECUTE PROCEDURE ADDANSY '00', :SKT, :UKT, 2026;
            EXECUTE STATEMENT ('UPDATE ANSY SET K' || NM || ' = K' || NM || ' + ? WHERE CODEANS = ? AND NY = 2026 AND ONR = ''00''')
                (NV, NKT);
            IF (NKTPARTY = 0) THEN
                EXECUTE PROCEDURE UPDATEANS :NKT, :NV, 1, '00';
            ELSE
                EXECUTE PROCEDURE UPDATEPARTY_AND_ANS :NKTPARTY, :NV, 1, '00';
            SELECT NMO FROM GETMONTHOPERNUM(:NM) INTO :NOMN;
            INSERT INTO OPER (ONR, NY, NM, OMN, DTSINS, DTANS, DTCODEANS, KTSINS, KTANS, KTCODEANS, DATE_R,
                              DATE_D, UCODE, OSN, NVALUE, KINDOPER, ORDER_ID, DTPART, KTPART, DTKINDPART,
                              KTKINDPART, MEASURE, AMOUNT, PRICE, DTPARTY_ID, KTPARTY_ID, DDS_RATE, DDS_BASE)
                VALUES ('00', 2026, :NM, :NOMN, :SDT, :CDT, :NCASH, :SKT, :CKT, :NKT, :D, :D, 1, :COSN, :NV,
                        IIF(:KINDDOC = 0, 5, 1), :NID, '', :CKTPART, 0, 0, IIF(:NKTPARTY = 0, '', 'Бр'),
                        IIF(:NKTPARTY = 0, 0, 1), :NV, 0, :NKTPARTY, IIF(:NKTPARTY = 0, 0, 20),
                        IIF(:NKTPARTY = 0, 0, 100));
        END
        IF (KINDDOC = 0) THEN
            INSERT INTO INVOICES (ONR, ORDER_ID, NY, NM, MASTERDEAL, VIDDOCID, DANTYPE, INVNUM, INVDATE, REGNUM,
                                  DATE_R, EGN, SUPPNAME, DNOM, BULSTAT, SUPPID, CUST_ID, AMOUNT_ITEMS, AMOUNT_DDS,
                                  AMOUNT_TOTAL, AMOUNT_DDS_BASE, DDSRATE, OSN, ISVALID, ISPAID, ISSENT,
                                  KINDPAYMENT)
                VALUES ('00', :NID, 2026, :NM, 1, 20, '01', :CNUM, :D, :CREF, :D, :CBULSTAT,
                        SUBSTRING(:CNAME FROM 1 FOR 50), :CBULSTAT, :CBULSTAT, :NCUST, :NCUST, 100.0, 20.0, 120.0,
                        100.0, 20.0, 'Наем по договор 24/2026', 1, 1, 0, 0);
    END
END^

SET TERM ; ^
